#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "file_access.h"
#include "system_errors.h"
#include "unfinished_names.h"
#include "unfinished_outputs.h"
#include "vellaro/failure.h"

namespace vellaro {
namespace {

constexpr int sharing_violation = 32;

// The folder a path's last part is in, and that part.
std::string folder_of(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
}

std::string entry_of(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// ENOENT means a missing file, or a missing folder on the way to it.
[[noreturn]] void throw_missing(const std::string& name) {
    if (name.find('/') == std::string::npos) throw FileFailure(2);
    struct stat info;
    const bool folder_exists = ::stat(folder_of(name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    throw FileFailure(folder_exists ? 2 : 3);
}

// Closes the descriptor unless released; keeps a failed open from leaking it.
class DescriptorGuard {
  public:
    explicit DescriptorGuard(int descriptor) : descriptor_(descriptor) {}
    ~DescriptorGuard() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    DescriptorGuard(const DescriptorGuard&) = delete;
    DescriptorGuard& operator=(const DescriptorGuard&) = delete;
    int get() const { return descriptor_; }
    int release() { return std::exchange(descriptor_, -1); }

  private:
    int descriptor_;
};

// A copy of the descriptor numbered past the standard streams. EINVAL means the limit of
// open files allows no descriptor past them.
int duplicate_standard(int descriptor) {
    int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    if (copy < 0) throw_system_error(errno == EINVAL ? EMFILE : errno);
    return copy;
}

// The descriptor a standard stream stands for: the one its name gave, or the direction's.
int stream_descriptor(const NamedFile& file, int direction) {
    return file.descriptor >= 0 ? file.descriptor : direction;
}

// A file opened while a standard stream is closed takes its number, and what the program
// writes to that stream, such as another input's message, would go into the file.
int past_standard_streams(int descriptor) {
    if (descriptor < 0 || descriptor > STDERR_FILENO) return descriptor;
    DescriptorGuard low(descriptor);
    return duplicate_standard(descriptor);
}

struct stat file_status(int descriptor) {
    struct stat info;
    if (::fstat(descriptor, &info) != 0) throw_system_error(errno);
    return info;
}

// Windows shares an open input for reading and an open output with nobody: advisory
// locks give the same between processes that take them. Only regular files are locked,
// so that two runs may write to a device such as /dev/null at once.
void lock_or_refuse(int descriptor, int operation) {
    if (::flock(descriptor, operation | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        throw FileFailure(sharing_violation);
    }
}

void close_descriptor(int& descriptor) {
    if (descriptor < 0) return;
    int result = ::close(std::exchange(descriptor, -1));
    if (result != 0 && errno != EINTR) throw_system_error(errno);
}

// Another user's link in a folder that others may write to is not followed: whoever made it
// would choose what this run replaces, which the system itself refuses when it opens a name
// through such a link. The folder's owner may make links in it.
void refuse_foreign_link(const std::string& path, const struct stat& link) {
    if (link.st_uid == ::geteuid()) return;
    struct stat folder;
    if (::stat(folder_of(path).c_str(), &folder) != 0) throw_system_error(errno);
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) == 0 || link.st_uid == folder.st_uid) return;
    throw Failure(
        "Il file è un collegamento di un altro utente in una cartella condivisa, "
        "che non viene seguito",
        true);
}

// The file a name stands for: for a link, the file it links to, link after link, with what
// the system says of it in `info`; `exists` is false where there is none. A name whose last
// link leads to nothing is refused: a new file is not made where the user named a link.
std::string linked_file(const std::string& name, struct stat& info, bool& exists) {
    std::string path = name;
    for (int links = 0;; ++links) {
        exists = ::lstat(path.c_str(), &info) == 0;
        if (!exists) {
            if (links > 0 && errno == ENOENT) {
                throw Failure("Il file è un collegamento a un file che non esiste", true);
            }
            return path;
        }
        if (!S_ISLNK(info.st_mode)) return path;
        if (links == 40) throw_system_error(ELOOP);
        refuse_foreign_link(path, info);
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length < 0) throw_system_error(errno);
        if (static_cast<std::size_t>(length) == sizeof target) throw_system_error(ENAMETOOLONG);
        const std::string_view link(target, static_cast<std::size_t>(length));
        const std::size_t slash = path.find_last_of('/');
        const bool relative = link.empty() || link.front() != '/';
        path = (relative && slash != std::string::npos ? path.substr(0, slash + 1) : "") +
               std::string(link);
    }
}

// The folder the output is in, held open so that its replacement is made, put in place or
// removed there even if the folder is renamed meanwhile. Read access, where the user has it,
// lets it be listed and written to the disk.
int open_folder(const std::string& folder) {
    int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0 && errno == EACCES) {
        descriptor = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (descriptor < 0) throw_system_error(errno == ENOENT ? ENOTDIR : errno);
    return past_standard_streams(descriptor);
}

// The regular file a replacement replaces, opened to be held locked while the run writes
// its replacement; -1 when there is none. Opening it refuses, as create() would, an
// output the user may not write, the open input and an output another run writes; a link
// put in its place since it was looked up is refused too.
int open_replaced(int folder, const std::string& entry, const struct stat& input,
                  struct stat& info) {
    int descriptor = ::openat(folder, entry.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT) return -1;
        throw_system_error(errno);
    }
    DescriptorGuard guard(past_standard_streams(descriptor));
    info = file_status(guard.get());
    if (info.st_dev == input.st_dev && info.st_ino == input.st_ino) {
        throw FileFailure(sharing_violation);
    }
    lock_or_refuse(guard.get(), LOCK_EX);
    return guard.release();
}

// A replacement left by a run of this user that was killed: a regular file of ours that no
// run holds locked. It is only opened for reading, to test the lock, and then removed.
void remove_if_stale(int folder, const char* entry) {
    struct stat named;
    if (::fstatat(folder, entry, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
        named.st_uid != ::geteuid()) {
        return;
    }
    DescriptorGuard probe(::openat(folder, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened;
    if (probe.get() < 0 || ::flock(probe.get(), LOCK_EX | LOCK_NB) != 0 ||
        ::fstat(probe.get(), &opened) != 0 || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino) {
        return;
    }
    ::unlinkat(folder, entry, 0);
}

// Clears what killed runs of this user left beside the target, as far as the folder may be
// listed; another user's files are left alone.
void remove_stale_unfinished(int folder, const std::string& target) {
    const int listing = ::fcntl(folder, F_DUPFD_CLOEXEC, 3);
    if (listing < 0) return;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return;
    }
    ::rewinddir(entries);
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(entries)) {
        if (is_unfinished_entry_of(entry->d_name, target)) stale.emplace_back(entry->d_name);
    }
    ::closedir(entries);
    for (const std::string& entry : stale) remove_if_stale(folder, entry.c_str());
}

// Whether the folder's entry is still the open file: a stale-file clean-up of another run
// of ours may have taken it between its creation and our lock.
bool still_named(int folder, const std::string& entry, int descriptor) {
    struct stat named;
    const struct stat mine = file_status(descriptor);
    return ::fstatat(folder, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == mine.st_dev && named.st_ino == mine.st_ino;
}

// Creates the replacement's own file under a new random name, noted for removal on a
// signal, and locks it as in use. O_EXCL with O_NOFOLLOW makes a new file or fails, so
// nothing another user put there, file or link, is ever written to.
int create_unfinished(int folder, const std::string& target, std::string& entry) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        entry = unfinished_entry(target, unfinished_random_part());
        note_unfinished(UnfinishedFile{folder, entry});
        const int made = ::openat(folder, entry.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (made < 0) {
            const int error = errno;
            forget_unfinished(entry);
            if (error == EEXIST) continue;
            throw_system_error(error == ENOENT ? ENOTDIR : error);
        }
        try {
            DescriptorGuard guard(past_standard_streams(made));
            const bool locked =
                ::flock(guard.get(), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
            const bool named = still_named(folder, entry, guard.get());
            if (locked && named) return guard.release();
            if (named) ::unlinkat(folder, entry.c_str(), 0);
        } catch (...) {
            ::unlinkat(folder, entry.c_str(), 0);
            forget_unfinished(entry);
            throw;
        }
        forget_unfinished(entry);
    }
    throw FileFailure(sharing_violation);
}

// The replacement gets the replaced file's permission bits, and its owner and group where
// the system lets us give them.
void take_permissions(int descriptor, const struct stat& replaced) {
    if (::fchown(descriptor, replaced.st_uid, replaced.st_gid) != 0) {
        (void)!::fchown(descriptor, static_cast<uid_t>(-1), replaced.st_gid);
    }
    if (::fchmod(descriptor, replaced.st_mode & 07777) != 0) throw_system_error(errno);
}

// Writes the folder's entries to the disk, so that a replacement put in place stays there.
void sync_folder(int folder) {
    DescriptorGuard guard(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (guard.get() < 0 || ::fsync(guard.get()) != 0) throw_system_error(errno);
}

bool is_character_device(const char* name, dev_t device) {
    struct stat info;
    return ::stat(name, &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == device;
}

// /dev/null, or the user's terminal: the controlling one or one a standard stream is on.
// Told without opening the device, which for some devices is an action of its own.
bool null_or_terminal(dev_t device) {
    if (is_character_device("/dev/null", device) || is_character_device("/dev/tty", device)) {
        return true;
    }
    for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
        struct stat info;
        if (::isatty(stream) && ::fstat(stream, &info) == 0 && S_ISCHR(info.st_mode) &&
            info.st_rdev == device) {
            return true;
        }
    }
    return false;
}

// Whether writing there may write over what it holds: a regular file or a device such as
// a disk. A pipe, a socket, the terminal and /dev/null hold nothing to lose.
bool holds_data(const struct stat& info) {
    if (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode)) return true;
    return S_ISCHR(info.st_mode) && !null_or_terminal(info.st_rdev);
}
}  // namespace

bool is_existing_file(const NamedFile& file) {
    if (file.standard_stream || file.name.empty()) return false;
    struct stat info;
    return ::stat(file.name.c_str(), &info) == 0 && holds_data(info);
}

InputFile::InputFile(int descriptor, bool regular) : descriptor_(descriptor), regular_(regular) {}

InputFile::InputFile(InputFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      regular_(other.regular_),
      device_(other.device_),
      inode_(other.inode_),
      size_(other.size_) {}

InputFile::~InputFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

InputFile InputFile::open(const NamedFile& file) {
    if (!file.standard_stream && file.name.empty()) throw FileFailure(2);
    int descriptor = file.standard_stream
                         ? duplicate_standard(stream_descriptor(file, STDIN_FILENO))
                         : ::open(file.name.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT) throw_missing(file.name);
        throw_system_error(errno);
    }
    descriptor = past_standard_streams(descriptor);
    DescriptorGuard guard(descriptor);
    struct stat info = file_status(descriptor);
    if (S_ISDIR(info.st_mode)) throw FileFailure(5);
    bool regular = S_ISREG(info.st_mode);
    if (regular && !file.standard_stream) lock_or_refuse(descriptor, LOCK_SH);
    InputFile input(guard.release(), regular && !file.standard_stream);
    input.device_ = info.st_dev;
    input.inode_ = info.st_ino;
    if (regular) input.size_ = static_cast<unsigned long long>(info.st_size);
    return input;
}

unsigned long long InputFile::size_when_opened() const noexcept {
    return size_;
}

// Known since opening, when the file was looked at anyway.
unsigned long long InputFile::size_now() const noexcept {
    return regular_ ? size_ : 0;
}

std::size_t InputFile::read(char* data, std::size_t size) {
    for (;;) {
        ssize_t count = ::read(descriptor_, data, size);
        if (count == 0) fail_if_ended_early(::lseek(descriptor_, 0, SEEK_CUR));
        if (count >= 0) return static_cast<std::size_t>(count);
        if (errno != EINTR) throw_system_error(errno);
    }
}

// Another program may truncate a regular file while it is read, which the shared lock does
// not prevent: its end, met at offset `end`, then comes before the size it had when opened,
// and what was read would convert to a partial output without a word. No call is made to
// learn the size again: reading up to the end, the offset reached is past what is left.
void InputFile::fail_if_ended_early(long long end) const {
    if (size_ == 0 || end < 0 || static_cast<unsigned long long>(end) >= size_) return;
    constexpr int handle_eof = 38;  // the Windows code of an end of file that came early
    throw FileFailure("Il file di ingresso si è accorciato mentre veniva letto", handle_eof);
}

bool InputFile::reads_at_offsets() const noexcept {
    return regular_;
}

std::size_t InputFile::read_at(char* data, std::size_t size, unsigned long long offset) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t count =
            ::pread(descriptor_, data + done, size - done, static_cast<off_t>(offset + done));
        if (count == 0) {
            fail_if_ended_early(static_cast<long long>(offset + done));
            break;
        }
        if (count > 0) {
            done += static_cast<std::size_t>(count);
        } else if (errno != EINTR) {
            throw_system_error(errno);
        }
    }
    return done;
}

void InputFile::close() {
    close_descriptor(descriptor_);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      old_descriptor_(std::exchange(other.old_descriptor_, -1)),
      folder_(std::exchange(other.folder_, -1)),
      unfinished_(std::move(other.unfinished_)),
      target_(std::move(other.target_)) {
    other.unfinished_.clear();
}

OutputFile::~OutputFile() {
    discard();
    if (descriptor_ >= 0) ::close(descriptor_);
    if (folder_ >= 0) ::close(folder_);
}

OutputFile OutputFile::create(const NamedFile& file, const InputFile& input) {
    if (!file.standard_stream && file.name.empty()) throw FileFailure(3);
    // Not truncated on opening: the name may turn out to be the input's.
    int descriptor = file.standard_stream
                         ? duplicate_standard(stream_descriptor(file, STDOUT_FILENO))
                         : ::open(file.name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0) throw_system_error(errno == ENOENT ? ENOTDIR : errno);
    descriptor = past_standard_streams(descriptor);
    DescriptorGuard guard(descriptor);
    struct stat info = file_status(descriptor);
    bool same_as_input = info.st_dev == input.device_ && info.st_ino == input.inode_;
    if (S_ISREG(info.st_mode)) {
        if (same_as_input) throw FileFailure(sharing_violation);
        if (!file.standard_stream) {
            lock_or_refuse(descriptor, LOCK_EX);
            // A truncation costs the file system tens of microseconds even with nothing to
            // cut: one left empty is spared. An empty one's size is taken again now that it
            // is ours, since another run may have written to it since it was opened.
            const bool empty = info.st_size == 0 && file_status(descriptor).st_size == 0;
            if (!empty && ::ftruncate(descriptor, 0) != 0) throw_system_error(errno);
        }
    }
    OutputFile output;
    output.descriptor_ = guard.release();
    return output;
}

void OutputFile::write(const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t count = ::write(descriptor_, data, size);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw_system_error(errno);
        }
        data += count;
        size -= static_cast<std::size_t>(count);
    }
}

OutputFile OutputFile::create_replacement(const NamedFile& file, const InputFile& input) {
    if (file.standard_stream || file.name.empty()) return create(file, input);
    struct stat found {};
    bool exists = false;
    const std::string target = linked_file(file.name, found, exists);
    if (exists && !S_ISREG(found.st_mode)) {
        return create(NamedFile{target}, input);  // a device, a pipe, or a folder to refuse
    }
    OutputFile output;
    output.folder_ = open_folder(folder_of(target));
    output.target_ = entry_of(target);
    struct stat input_identity {};
    input_identity.st_dev = static_cast<dev_t>(input.device_);
    input_identity.st_ino = static_cast<ino_t>(input.inode_);
    struct stat replaced {};
    if (exists) {
        output.old_descriptor_ =
            open_replaced(output.folder_, output.target_, input_identity, replaced);
    }
    remove_stale_unfinished(output.folder_, output.target_);
    std::string unfinished;
    output.descriptor_ = create_unfinished(output.folder_, output.target_, unfinished);
    output.unfinished_ = std::move(unfinished);
    if (output.old_descriptor_ >= 0) take_permissions(output.descriptor_, replaced);
    return output;
}

// The replacement is put in place while still open and locked, so that no other run can
// take its name over in between.
void OutputFile::commit(bool to_disk) {
    if (unfinished_.empty()) return close();
    if (to_disk && ::fsync(descriptor_) != 0) throw_system_error(errno);
    if (::renameat(folder_, unfinished_.c_str(), folder_, target_.c_str()) != 0) {
        throw_system_error(errno);
    }
    forget_unfinished(unfinished_);
    unfinished_.clear();
    if (to_disk) sync_folder(folder_);
    close();
}

// The folder is let go last, and a failure to close it, which loses nothing, is not one
// of the output's.
void OutputFile::close() {
    discard();
    const int folder = std::exchange(folder_, -1);
    try {
        close_descriptor(descriptor_);
    } catch (...) {
        if (folder >= 0) ::close(folder);
        throw;
    }
    if (folder >= 0) ::close(folder);
}

// The registry forgets the name before the folder's descriptor goes, so that a signal's
// clean-up never uses a descriptor since reused.
void OutputFile::discard() noexcept {
    if (!unfinished_.empty()) {
        ::unlinkat(folder_, unfinished_.c_str(), 0);
        forget_unfinished(unfinished_);
        unfinished_.clear();
    }
    if (old_descriptor_ >= 0) ::close(std::exchange(old_descriptor_, -1));
}

void remove_file_now(const UnfinishedFile& file) noexcept {
    ::unlinkat(file.folder, file.name.c_str(), 0);
}

}  // namespace vellaro
