#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "vellaro/named_file.h"

namespace vellaro {

// True when a file (not a folder) of that name exists whose bytes writing would go over: a
// regular file, or a device other than a terminal or /dev/null (on Windows, a file).
bool is_existing_file(const NamedFile& file);

// An input file opened for reading, shared for reading only while open. Every failure is
// a FileFailure with the Windows-style code of the matching system error.
class InputFile {
  public:
    // Fails with "File not found" for an empty name and "File access denied" for a folder.
    static InputFile open(const NamedFile& file);

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    ~InputFile();

    // Reads up to size bytes; 0 only at the end of the file. A regular file found shorter at
    // its end than when it was opened was cut while it was read, and fails.
    std::size_t read(char* data, std::size_t size);
    // Whether read_at may be used: a regular file (on Windows, a disk file) opened by name,
    // whose offsets count from its start.
    bool reads_at_offsets() const noexcept;
    // Reads up to size bytes from offset on, so that threads may read at once; fewer only at
    // the end of the file, where it fails as read() does for a file cut meanwhile. On Windows it
    // moves the file's position, so read() is not called after it.
    std::size_t read_at(char* data, std::size_t size, unsigned long long offset);
    void close();

    // The size of a regular file when it was opened; 0 when not known.
    unsigned long long size_when_opened() const noexcept;
    // The size of a file read at offsets, as the system tells it now where it was not asked
    // at opening (on Windows); 0 when not known. For what a Ctrl-Z left unread.
    unsigned long long size_now() const noexcept;

    // Where a Ctrl-Z ended the input, as its readers note it (threads among them): its offset
    // from where reading started, the first in the file kept, and how many bytes after it the
    // read that found it brought.
    void note_ctrl_z(unsigned long long offset, std::size_t read_after) noexcept {
        unsigned long long noted = ctrl_z_at_;
        while (offset < noted && !ctrl_z_at_.compare_exchange_weak(noted, offset)) {
        }
        if (offset <= noted) read_after_ctrl_z_ = read_after;
    }
    bool ended_at_ctrl_z() const noexcept { return ctrl_z_at_ != no_ctrl_z; }
    unsigned long long ctrl_z_offset() const noexcept { return ctrl_z_at_; }
    std::size_t read_after_ctrl_z() const noexcept { return read_after_ctrl_z_; }

  private:
    static constexpr unsigned long long no_ctrl_z = ~0ull;
    std::atomic<unsigned long long> ctrl_z_at_ = no_ctrl_z;
    std::atomic<std::size_t> read_after_ctrl_z_ = 0;

    friend class OutputFile;
#ifdef _WIN32
    InputFile(void* handle, bool disk) : handle_(handle), disk_(disk) {}

    void* handle_;  // a HANDLE
    bool disk_;     // a disk file opened by name
#else
    InputFile(int descriptor, bool lockable);
    void fail_if_ended_early(long long end) const;

    int descriptor_;
    bool regular_;  // a regular file opened by name
    unsigned long long device_ = 0;
    unsigned long long inode_ = 0;
    unsigned long long size_ = 0;
#endif
};

// An output file created for writing, shared for reading only while open.
//
// Created by create(), it is the named file itself, truncated at once. Created by
// create_replacement(), a regular file is written beside it, under a new name of its own
// (unfinished_names.h), and put in its place by commit(): until then the old file, or its
// absence, stands, and an uncommitted replacement is removed when the object goes. A name
// that is a link is the file it links to, unless another user made the link in a folder
// others may write to; a device or a pipe is written to as it is.
class OutputFile {
  public:
    // Fails with "Invalid filename" for an empty name and with "I/O error 32" when the name
    // denotes the open input (by any path or link); only then is a regular file truncated.
    static OutputFile create(const NamedFile& file, const InputFile& input);
    // Fails as create() does, and as well when the name is a link to nothing or another
    // user's link in a shared folder, and with "I/O error 32" when another run is replacing
    // the same file. Replacements that killed runs of this user left beside it go first.
    static OutputFile create_replacement(const NamedFile& file, const InputFile& input);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    ~OutputFile();

    // Writes all of data or fails.
    void write(const char* data, std::size_t size);
    // Puts a complete replacement in the output's place and closes it; only closes an
    // output written in place. `to_disk` first has the system write its bytes to the disk.
    void commit(bool to_disk = false);
    // Closes the output; a replacement not yet committed is removed.
    void close();

  private:
    OutputFile() = default;
    void discard() noexcept;

#ifdef _WIN32
    void* handle_ = reinterpret_cast<void*>(-1);  // a HANDLE
    void* old_handle_ = reinterpret_cast<void*>(-1);
#else
    int descriptor_ = -1;
    int old_descriptor_ = -1;  // the replaced file, held locked while its replacement is written
    int folder_ = -1;          // the folder a replacement is written in
#endif
    // A replacement's own name (on POSIX within folder_, on Windows the whole path); empty
    // for an output written in place.
    std::string unfinished_;
    std::string target_;  // the name a replacement takes, as unfinished_ is given
};

}  // namespace vellaro
