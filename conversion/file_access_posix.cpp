#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "file_access.h"
#include "system_errors.h"
#include "vellaro/failure.h"

namespace vellaro {
namespace {

constexpr int sharing_violation = 32;

// ENOENT means a missing file, or a missing folder on the way to it.
[[noreturn]] void throw_missing(const std::string& name) {
    size_t slash = name.find_last_of('/');
    if (slash == std::string::npos) throw FileFailure(2);
    std::string folder = slash == 0 ? "/" : name.substr(0, slash);
    struct stat info;
    bool folder_exists = ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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

}  // namespace

bool is_existing_file(const NamedFile& file) {
    if (file.standard_stream || file.name.empty()) return false;
    struct stat info;
    return ::stat(file.name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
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
    int descriptor = file.standard_stream ? duplicate_standard(STDIN_FILENO)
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
    InputFile input(guard.release(), regular);
    input.device_ = info.st_dev;
    input.inode_ = info.st_ino;
    if (regular) input.size_ = static_cast<unsigned long long>(info.st_size);
    return input;
}

unsigned long long InputFile::size_when_opened() const noexcept {
    return size_;
}

std::size_t InputFile::read(char* data, std::size_t size) {
    for (;;) {
        ssize_t count = ::read(descriptor_, data, size);
        if (count >= 0) return static_cast<std::size_t>(count);
        if (errno != EINTR) throw_system_error(errno);
    }
}

void InputFile::close() {
    close_descriptor(descriptor_);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

OutputFile::~OutputFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

OutputFile OutputFile::create(const NamedFile& file, const InputFile& input) {
    if (!file.standard_stream && file.name.empty()) throw FileFailure(3);
    // Not truncated on opening: the name may turn out to be the input's.
    int descriptor = file.standard_stream
                         ? duplicate_standard(STDOUT_FILENO)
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
    return OutputFile(guard.release());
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

void OutputFile::close() {
    close_descriptor(descriptor_);
}

}  // namespace vellaro
