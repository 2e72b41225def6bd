#include "conversion/file_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "tests/support/test_files.h"
#include "vellaro/failure.h"

namespace vellaro {
namespace {

namespace fs = std::filesystem;
using testing::Handle;
using testing::open_existing;

// "città €.txt" and "α.tx2", as the program holds them and as Windows names them.
const std::string utf8_input = "citt\xC3\xA0 \xE2\x82\xAC.txt";
const std::wstring wide_input = L"citt\u00E0 \u20AC.txt";
const std::string utf8_output = "\xCE\xB1.tx2";
const std::wstring wide_output = L"\u03B1.tx2";

std::string read_all(InputFile& input) {
    std::string text;
    char block[64];
    while (std::size_t count = input.read(block, sizeof block)) text.append(block, count);
    return text;
}

int failure_code(auto action) {
    try {
        action();
    } catch (const FileFailure& failure) {
        return failure.code();
    }
    return 0;
}

class Win32Files : public ::testing::Test {
  protected:
    // The folder's own name is plain ASCII, so its narrow form is also its UTF-8 form.
    std::string utf8(const std::string& name) const { return dir.path().string() + "\\" + name; }
    fs::path make(const fs::path& name, const std::string& bytes) {
        fs::path path = dir.path() / name;
        testing::write_path(path, bytes);
        return path;
    }
    // An open input for the calls that need one, in a file of its own.
    InputFile placeholder_input() { return InputFile::open(NamedFile{utf8("any.txt")}); }

    testing::TempDir dir;
};

TEST_F(Win32Files, Utf8NamesReachTheSystemAsTheSameName) {
    make(wide_input, "ticker\r\n");
    make(L"any.txt", "");
    NamedFile input{utf8(utf8_input)};
    EXPECT_TRUE(is_existing_file(input));
    InputFile in = InputFile::open(input);
    EXPECT_EQ(read_all(in), "ticker\r\n");

    InputFile other = placeholder_input();
    OutputFile out = OutputFile::create(NamedFile{utf8(utf8_output)}, other);
    out.write("x\r\n", 3);
    out.close();
    EXPECT_EQ(testing::read_path(dir.path() / wide_output), "x\r\n");

    // No file can have a name that is not UTF-8: the system's code for it is shown.
    NamedFile broken{utf8("bad\xFF.txt")};
    EXPECT_FALSE(is_existing_file(broken));
    EXPECT_EQ(failure_code([&] { InputFile::open(broken); }), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(failure_code([&] { OutputFile::create(broken, other); }),
              ERROR_NO_UNICODE_TRANSLATION);
}

TEST_F(Win32Files, OnlyAnExistingFileCountsAsAFile) {
    make(L"file.txt", "");
    fs::create_directory(dir.path() / "folder");
    EXPECT_TRUE(is_existing_file(NamedFile{utf8("file.txt")}));
    for (const std::string& name :
         {utf8("folder"), utf8("missing.txt"), utf8("no\\file.txt"), std::string()}) {
        EXPECT_FALSE(is_existing_file(NamedFile{name})) << name;
    }
    EXPECT_FALSE(is_existing_file(NamedFile{"", true}));
}

// While the run holds its files, others may read them but nobody may write to them.
TEST_F(Win32Files, OpenFilesLetOthersReadButNotWrite) {
    fs::path in_path = make(L"in.txt", "ticker\r\n");
    fs::path out_path = dir.path() / L"out.tx2";
    InputFile in = InputFile::open(NamedFile{utf8("in.txt")});
    OutputFile out = OutputFile::create(NamedFile{utf8("out.tx2")}, in);
    struct Case {
        const fs::path& path;
        DWORD access;
        DWORD share;
        DWORD error;
    };
    const DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const Case cases[] = {
        {in_path, GENERIC_READ, FILE_SHARE_READ, 0},
        {in_path, GENERIC_WRITE, share_all, ERROR_SHARING_VIOLATION},
        {out_path, GENERIC_READ, share_all, 0},
        {out_path, GENERIC_READ, FILE_SHARE_READ, ERROR_SHARING_VIOLATION},
        {out_path, GENERIC_WRITE, share_all, ERROR_SHARING_VIOLATION},
    };
    for (const Case& c : cases) {
        DWORD error = 0;
        open_existing(c.path, c.access, c.share, &error);
        EXPECT_EQ(error, c.error) << c.path.string() << " " << c.access << " " << c.share;
    }
}

// A file that another program holds: the open fails with the system's own code and a
// refused output keeps its bytes.
TEST_F(Win32Files, FilesHeldByOthersAreRefusedWithTheSystemsCode) {
    struct Case {
        DWORD access;
        DWORD share;
        int input_code;
        int output_code;
    };
    const DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE;
    const Case cases[] = {
        {GENERIC_WRITE, FILE_SHARE_READ, 32, 32},
        {GENERIC_READ, FILE_SHARE_READ, 0, 32},
        {GENERIC_READ, share_all, 0, 0},
        {GENERIC_READ | GENERIC_WRITE, share_all, 32, 32},
    };
    make(L"any.txt", "");
    InputFile other = placeholder_input();
    for (const Case& c : cases) {
        fs::path path = make(L"held.txt", "kept\r\n");
        Handle held = open_existing(path, c.access, c.share);
        ASSERT_TRUE(held) << ::GetLastError();
        NamedFile file{utf8("held.txt")};
        SCOPED_TRACE(::testing::Message() << c.access << " " << c.share);
        EXPECT_EQ(failure_code([&] { InputFile::open(file); }), c.input_code);
        EXPECT_EQ(failure_code([&] { OutputFile::create(file, other); }), c.output_code);
        EXPECT_EQ(fs::file_size(path), c.output_code == 0 ? 0u : 6u);
    }
}

// A replacement is written beside the file it replaces, which stands until the complete
// replacement takes its place; one that is not committed goes, and the old file stays.
TEST_F(Win32Files, AReplacementTakesThePlaceOfTheOldFileOnlyWhenCommitted) {
    make(L"any.txt", "");
    InputFile input = placeholder_input();
    const fs::path old_file = make(L"out.tx2", "old\r\n");
    const std::string name = utf8("out.tx2");
    {
        OutputFile dropped = OutputFile::create_replacement(NamedFile{name}, input);
        dropped.write("new\r\n", 5);
        EXPECT_EQ(testing::unfinished_files_of(old_file).size(), 1u);
    }
    EXPECT_EQ(testing::read_path(old_file), "old\r\n");
    EXPECT_TRUE(testing::unfinished_files_of(old_file).empty());
    OutputFile output = OutputFile::create_replacement(NamedFile{name}, input);
    output.write("new\r\n", 5);
    EXPECT_EQ(testing::read_path(old_file), "old\r\n");
    output.commit();
    EXPECT_EQ(testing::read_path(old_file), "new\r\n");
    EXPECT_TRUE(testing::unfinished_files_of(old_file).empty());
}

// What a killed run of this user left beside the output goes; a file in use, and a file
// at a name the program would not make, stay.
TEST_F(Win32Files, LeftoversOfKilledRunsGoAndFilesInUseStay) {
    make(L"any.txt", "");
    InputFile input = placeholder_input();
    const fs::path old_file = make(L"out.tx2", "old\r\n");
    const fs::path stale = make(L"out.tx2.Ab3dEf9H.vellaro-incompleto", "half");
    const fs::path fixed = make(L"out.tx2.vellaro-incompleto", "half");
    const fs::path held = make(L"out.tx2.Held0000.vellaro-incompleto", "half");
    const fs::path other = make(L"out.tx2.Ab3d.vellaro-incompleto", "half");
    Handle holding = open_existing(held, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE);
    ASSERT_TRUE(holding) << ::GetLastError();
    OutputFile output = OutputFile::create_replacement(NamedFile{utf8("out.tx2")}, input);
    output.write("new\r\n", 5);
    output.commit();
    ::CloseHandle(holding.release());  // a file marked for deletion goes with its last handle
    EXPECT_EQ(testing::read_path(old_file), "new\r\n");
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(fixed));
    EXPECT_EQ(testing::read_path(held), "half");
    EXPECT_EQ(testing::read_path(other), "half");
}

// The input opened with the standard input as `handle`, which is put back then.
InputFile open_standard_input(HANDLE handle) {
    struct PutBack {
        HANDLE saved = ::GetStdHandle(STD_INPUT_HANDLE);
        ~PutBack() { ::SetStdHandle(STD_INPUT_HANDLE, saved); }
    } put_back;
    ::SetStdHandle(STD_INPUT_HANDLE, handle);
    return InputFile::open(NamedFile{"", true});
}

// Only a disk file opened by name is read at offsets: a named pipe or a device has none,
// and a standard input need not start at its file's start, from which offsets count.
TEST_F(Win32Files, OnlyADiskFileOpenedByNameIsReadAtOffsets) {
    make(L"in.txt", "ticker\r\n");
    const std::string pipe_name =
        "\\\\.\\pipe\\vellaro-test-" + std::to_string(::GetCurrentProcessId());
    Handle server(::CreateNamedPipeA(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1,
                                     4096, 4096, 0, nullptr));
    ASSERT_TRUE(server) << ::GetLastError();
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 0));
    Handle pipe_read(read_end), pipe_write(write_end);
    struct Case {
        const char* what;
        bool at_offsets;
        std::function<InputFile()> open;
    };
    const Case cases[] = {
        {"a disk file by name", true, [&] { return InputFile::open(NamedFile{utf8("in.txt")}); }},
        {"the NUL device by name", false, [] { return InputFile::open(NamedFile{"NUL"}); }},
        {"a named pipe by name", false, [&] { return InputFile::open(NamedFile{pipe_name}); }},
        {"a pipe as the standard input", false,
         [&] { return open_standard_input(pipe_read.get()); }},
        {"a disk file as the standard input", false,
         [&] {
             Handle file = open_existing(dir.path() / L"in.txt", GENERIC_READ, FILE_SHARE_READ);
             return open_standard_input(file.get());
         }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.open().reads_at_offsets(), c.at_offsets) << c.what;
    }
}

// Reads at offsets give the file's bytes there, fewer at its end and none past it, in any
// order and from several threads at once on the one handle.
TEST_F(Win32Files, ReadsAtOffsetsGiveTheFilesBytesThere) {
    std::string bytes(1 << 20, '\0');
    std::minstd_rand random(7);
    for (char& byte : bytes) byte = static_cast<char>(random());
    make(L"in.txt", bytes);
    InputFile input = InputFile::open(NamedFile{utf8("in.txt")});
    ASSERT_TRUE(input.reads_at_offsets());
    const std::size_t size = bytes.size();
    const struct {
        std::size_t offset;
        std::size_t wanted;
        std::size_t got;
    } cases[] = {
        {size - 100, 64, 64},
        {0, 64, 64},
        {12'345, 70'000, 70'000},
        {size - 10, 64, 10},
        {size, 64, 0},
        {size + 5000, 64, 0},
        {5, 0, 0},
        {0, size + 1, size},
    };
    for (const auto& c : cases) {
        std::string got(c.wanted, '\0');
        EXPECT_EQ(input.read_at(got.data(), c.wanted, c.offset), c.got) << c.offset;
        EXPECT_TRUE(got.substr(0, c.got) == bytes.substr(std::min(c.offset, size), c.got))
            << c.offset;
    }
    constexpr std::size_t block = 64 * 1024;
    constexpr unsigned threads = 8;
    std::vector<std::string> read(size / block, std::string(block, '\0'));
    {
        std::vector<std::jthread> readers;
        for (unsigned t = 0; t < threads; ++t) {
            readers.emplace_back([&, t] {
                for (std::size_t k = t; k < read.size(); k += threads) {
                    input.read_at(read[k].data(), block, k * block);
                }
            });
        }
    }
    for (std::size_t k = 0; k < read.size(); ++k) {
        EXPECT_TRUE(read[k] == bytes.substr(k * block, block)) << "block " << k;
    }
}

// Wine shows Linux's /dev/full as a file on its Z: drive: every write finds the disk full.
TEST_F(Win32Files, AWriteToAFullDiskFailsWithTheSystemsCode) {
    HMODULE system = ::GetModuleHandleW(L"ntdll.dll");
    if (system == nullptr || ::GetProcAddress(system, "wine_get_version") == nullptr) {
        GTEST_SKIP() << "only Wine has a full disk at hand";
    }
    make(L"any.txt", "");
    InputFile input = placeholder_input();
    OutputFile output = OutputFile::create(NamedFile{"Z:\\dev\\full"}, input);
    EXPECT_EQ(failure_code([&] { output.write("x\r\n", 3); }), ERROR_DISK_FULL);
}

}  // namespace
}  // namespace vellaro
