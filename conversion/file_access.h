#pragma once

#include <cstddef>
#include <string>

#include "vellaro/named_file.h"

namespace vellaro {

// True when a file (not a folder) of that name exists.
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

    // Reads up to size bytes; 0 only at the end of the file.
    std::size_t read(char* data, std::size_t size);
    void close();

    // The size of a regular file when it was opened; 0 when not known.
    unsigned long long size_when_opened() const noexcept;

  private:
    friend class OutputFile;
#ifdef _WIN32
    explicit InputFile(void* handle) : handle_(handle) {}

    void* handle_;  // a HANDLE
#else
    InputFile(int descriptor, bool lockable);

    int descriptor_;
    bool regular_;
    unsigned long long device_ = 0;
    unsigned long long inode_ = 0;
    unsigned long long size_ = 0;
#endif
};

// An output file created for writing, shared for reading only while open.
class OutputFile {
  public:
    // Fails with "Invalid filename" for an empty name and with "I/O error 32" when the name
    // denotes the open input (by any path or link); only then is a regular file truncated.
    static OutputFile create(const NamedFile& file, const InputFile& input);

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    ~OutputFile();

    // Writes all of data or fails.
    void write(const char* data, std::size_t size);
    void close();

  private:
#ifdef _WIN32
    explicit OutputFile(void* handle) : handle_(handle) {}
    void* handle_;  // a HANDLE
#else
    explicit OutputFile(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
#endif
};

}  // namespace vellaro
