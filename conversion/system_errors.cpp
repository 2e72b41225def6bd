#include "system_errors.h"

#include <cerrno>

#include "vellaro/failure.h"

namespace vellaro {

// Where Windows has an error that plainly means the same, its code is shown; anything
// else is reported as ERROR_GEN_FAILURE (31).
//
//   errno                          Windows code
//   ENOENT                          2  ERROR_FILE_NOT_FOUND (3 for a missing folder: see callers)
//   ENOTDIR                         3  ERROR_PATH_NOT_FOUND
//   EMFILE, ENFILE                  4  ERROR_TOO_MANY_OPEN_FILES
//   EACCES, EPERM, EISDIR           5  ERROR_ACCESS_DENIED
//   EBADF                           6  ERROR_INVALID_HANDLE
//   ENOMEM                          8  ERROR_NOT_ENOUGH_MEMORY
//   EXDEV                          17  ERROR_NOT_SAME_DEVICE
//   EROFS                          19  ERROR_WRITE_PROTECT
//   EBUSY, ETXTBSY, EWOULDBLOCK    32  ERROR_SHARING_VIOLATION
//   EEXIST                         80  ERROR_FILE_EXISTS
//   EINVAL                         87  ERROR_INVALID_PARAMETER
//   EPIPE                         109  ERROR_BROKEN_PIPE
//   ENOSPC, EDQUOT                112  ERROR_DISK_FULL
//   ENAMETOOLONG                  206  ERROR_FILENAME_EXCED_RANGE
//   EFBIG                         223  ERROR_FILE_TOO_LARGE
//   EIO                          1117  ERROR_IO_DEVICE
//   ELOOP                        1921  ERROR_CANT_RESOLVE_FILENAME
int windows_error_code(int errno_value) noexcept {
    switch (errno_value) {
        case ENOENT:
            return 2;
        case ENOTDIR:
            return 3;
        case EMFILE:
        case ENFILE:
            return 4;
        case EACCES:
        case EPERM:
        case EISDIR:
            return 5;
        case EBADF:
            return 6;
        case ENOMEM:
            return 8;
        case EXDEV:
            return 17;
        case EROFS:
            return 19;
        case EBUSY:
        case ETXTBSY:
        case EWOULDBLOCK:
            return 32;
        case EEXIST:
            return 80;
        case EINVAL:
            return 87;
        case EPIPE:
            return 109;
        case ENOSPC:
        case EDQUOT:
            return 112;
        case ENAMETOOLONG:
            return 206;
        case EFBIG:
            return 223;
        case EIO:
            return 1117;
        case ELOOP:
            return 1921;
        default:
            return 31;
    }
}

void throw_system_error(int errno_value) {
    throw FileFailure(windows_error_code(errno_value));
}

}  // namespace vellaro
