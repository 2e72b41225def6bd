#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <utility>

#include "file_access.h"
#include "system_errors.h"
#include "unfinished_outputs.h"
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

// The regular file a replacement replaces, opened to be held locked while the run writes
// its replacement; -1 when there is none. Opening it refuses, as create() would, an
// output the user may not write, the open input and an output another run writes.
int open_replaced(const std::string& target, const struct stat& input, struct stat& info) {
    int descriptor = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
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

// Locks the file as ours and empties it, when the name still stands for it.
bool owned_in_place(int descriptor, const std::string& name) {
    lock_or_refuse(descriptor, LOCK_EX);
    const struct stat mine = file_status(descriptor);
    struct stat named;
    if (::lstat(name.c_str(), &named) != 0 || named.st_dev != mine.st_dev ||
        named.st_ino != mine.st_ino) {
        return false;
    }
    if (mine.st_size != 0 && ::ftruncate(descriptor, 0) != 0) throw_system_error(errno);
    return true;
}

// Opens the replacement's name: a file of our own making where there was none (`created`),
// else the one there, O_NOFOLLOW refusing a link in its place.
int open_or_create(const std::string& name, bool& created) {
    constexpr int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC;
    int descriptor = ::open(name.c_str(), flags | O_CREAT | O_EXCL, 0666);
    created = descriptor >= 0;
    if (descriptor < 0 && errno != EEXIST) throw_system_error(errno == ENOENT ? ENOTDIR : errno);
    if (descriptor < 0) descriptor = ::open(name.c_str(), flags);
    if (descriptor < 0 && errno != ENOENT) throw_system_error(errno);
    return descriptor < 0 ? -1 : past_standard_streams(descriptor);
}

// The replacement's own file, locked as ours. One left by a run that was killed is taken
// over and emptied; one another run is writing refuses us. A name that another run put in
// place or removed before we locked it is opened again. One we made and could not make
// ours is removed, unless another run has locked it since.
int open_unfinished(const std::string& name) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        bool created = false;
        DescriptorGuard guard(open_or_create(name, created));
        if (guard.get() < 0) continue;  // removed between the two opens
        try {
            if (!owned_in_place(guard.get(), name)) continue;
        } catch (const FileFailure& failure) {
            if (created && failure.code() != sharing_violation) ::unlink(name.c_str());
            throw;
        }
        return guard.release();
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
void sync_folder_of(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : name.substr(0, slash);
    DescriptorGuard guard(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (guard.get() < 0 || ::fsync(guard.get()) != 0) throw_system_error(errno);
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
    InputFile input(guard.release(), regular && !file.standard_stream);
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

bool InputFile::reads_at_offsets() const noexcept {
    return regular_;
}

std::size_t InputFile::read_at(char* data, std::size_t size, unsigned long long offset) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t count =
            ::pread(descriptor_, data + done, size - done, static_cast<off_t>(offset + done));
        if (count == 0) break;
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
      unfinished_(std::move(other.unfinished_)),
      target_(std::move(other.target_)) {
    other.unfinished_.clear();
}

OutputFile::~OutputFile() {
    discard();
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

std::string unfinished_name(const std::string& target) {
    return target + ".vellaro-incompleto";
}

OutputFile OutputFile::create_replacement(const NamedFile& file, const InputFile& input) {
    if (file.standard_stream || file.name.empty()) return create(file, input);
    struct stat found {};
    bool exists = false;
    const std::string target = linked_file(file.name, found, exists);
    if (exists && !S_ISREG(found.st_mode)) {
        return create(NamedFile{target}, input);  // a device, a pipe, or a folder to refuse
    }
    struct stat input_identity {};
    input_identity.st_dev = static_cast<dev_t>(input.device_);
    input_identity.st_ino = static_cast<ino_t>(input.inode_);
    struct stat replaced {};
    DescriptorGuard old(exists ? open_replaced(target, input_identity, replaced) : -1);
    OutputFile output;
    output.target_ = target;
    output.old_descriptor_ = old.release();
    std::string unfinished = unfinished_name(target);
    note_unfinished(unfinished);
    try {
        output.descriptor_ = open_unfinished(unfinished);
    } catch (...) {
        forget_unfinished(unfinished);
        throw;
    }
    output.unfinished_ = std::move(unfinished);
    if (output.old_descriptor_ >= 0) take_permissions(output.descriptor_, replaced);
    return output;
}

// The replacement is put in place while still open and locked, so that no other run can
// take its name over in between.
void OutputFile::commit(bool to_disk) {
    if (unfinished_.empty()) return close();
    if (to_disk && ::fsync(descriptor_) != 0) throw_system_error(errno);
    if (::rename(unfinished_.c_str(), target_.c_str()) != 0) throw_system_error(errno);
    forget_unfinished(unfinished_);
    unfinished_.clear();
    if (to_disk) sync_folder_of(target_);
    close();
}

void OutputFile::close() {
    discard();
    close_descriptor(descriptor_);
}

void OutputFile::discard() noexcept {
    if (!unfinished_.empty()) {
        ::unlink(unfinished_.c_str());
        forget_unfinished(unfinished_);
        unfinished_.clear();
    }
    if (old_descriptor_ >= 0) ::close(std::exchange(old_descriptor_, -1));
}

void remove_file_now(const std::string& name) noexcept {
    ::unlink(name.c_str());
}

}  // namespace vellaro
