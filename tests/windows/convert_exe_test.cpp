// vellaro-convert.exe run as a Windows process, in a folder of its own, with relative names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"
#include "tests/support/test_files.h"

namespace vellaro {
namespace {

namespace fs = std::filesystem;
using testing::Handle;
using testing::read_path;

const std::string ticker_input = "ticker\tx\r\nABC\tD1\t0930\t10\t100\r\nABC\tD1\t0940\t11\t7\r\n";
const std::string ticker_output =
    "ticker\tdate----\ttime--\topen\thigh\tlow\tclose\tvol\r\n"
    "ABC\tD1\t093500\t10,0000\t10,0000\t10,0000\t10,0000\t100\r\n"
    "ABC\tD1\t094000\t11,0000\t11,0000\t11,0000\t11,0000\t7\r\n";

// Paths given at build time may be drive-relative ("/..."): they are fixed to the drive
// the test starts on, before any program runs in another folder.
fs::path built_path(const char* path) {
    return fs::absolute(fs::path(path));
}

struct Finished {
    DWORD exit_code = 0;
    std::string output;  // standard output and error together
};

void pipe(Handle& read_end, Handle& write_end, bool child_reads) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    ASSERT_TRUE(::CreatePipe(&read, &write, &inherit, 1 << 16));
    read_end = Handle(read);
    write_end = Handle(write);
    ::SetHandleInformation(child_reads ? write : read, HANDLE_FLAG_INHERIT, 0);
}

std::string read_to_end(HANDLE handle) {
    std::string text;
    char block[4096];
    DWORD count = 0;
    while (::ReadFile(handle, block, sizeof block, &count, nullptr) && count > 0) {
        text.append(block, count);
    }
    return text;
}

// Runs the command in the folder with the arguments and `input` on its standard input.
Finished run_convert(const fs::path& folder, const std::wstring& arguments,
                     std::string_view input = {}) {
    static const fs::path program = built_path(VELLARO_CONVERT);
    Handle in_read, in_write, out_read, out_write;
    pipe(in_read, in_write, true);
    pipe(out_read, out_write, false);
    DWORD written = 0;
    ::WriteFile(in_write.get(), input.data(), DWORD(input.size()), &written, nullptr);
    in_write = Handle();

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_read.get();
    startup.hStdOutput = out_write.get();
    startup.hStdError = out_write.get();
    std::wstring command_line = L"\"" + program.wstring() + L"\" " + arguments;
    PROCESS_INFORMATION started{};
    Finished finished;
    if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                          folder.c_str(), &startup, &started)) {
        ADD_FAILURE() << "cannot start " << program.string() << ": error " << ::GetLastError();
        return finished;
    }
    Handle process(started.hProcess), thread(started.hThread);
    out_write = Handle();
    finished.output = read_to_end(out_read.get());
    ::WaitForSingleObject(process.get(), INFINITE);
    ::GetExitCodeProcess(process.get(), &finished.exit_code);
    return finished;
}

class ConvertExe : public ::testing::Test {
  protected:
    void put(const fs::path& name, std::string_view bytes) {
        testing::write_path(dir.path() / name, bytes);
    }
    std::string get(const fs::path& name) { return testing::read_path(dir.path() / name); }

    testing::TempDir dir;
};

// The examples convert, each to its default .tx2 name, to exactly the bytes that the
// engine's own build writes for them on Linux (kept in examples/expected).
TEST_F(ConvertExe, ThreeLayoutsMatchTheLinuxOutputsByteForByte) {
    const fs::path examples = built_path(VELLARO_EXAMPLES);
    for (const char* name : {"quoted", "ticker", "desc"}) {
        put(std::string(name) + ".txt", read_path(examples / (std::string(name) + ".txt")));
    }
    Finished run = run_convert(dir.path(), L"quoted.txt ticker.txt desc.txt");
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(run.output, "");
    for (const char* name : {"quoted", "ticker", "desc"}) {
        EXPECT_EQ(get(std::string(name) + ".tx2"),
                  read_path(examples / "expected" / (std::string(name) + ".tx2")))
            << name;
    }
}

TEST_F(ConvertExe, Utf8NamesAndStandardStreams) {
    put(L"citt\u00E0 \u20AC.txt", ticker_input);
    Finished run = run_convert(dir.path(), L"\"citt\u00E0 \u20AC.txt\"");
    EXPECT_EQ(run.exit_code, 0u) << run.output;
    EXPECT_EQ(get(L"citt\u00E0 \u20AC.tx2"), ticker_output);

    // Written to standard output byte for byte: no text-mode line ends are added.
    run = run_convert(dir.path(), L"-", ticker_input);
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(run.output, ticker_output);
}

// Every refused run reports the system's code behind its message, and neither the input
// nor an existing output loses a byte.
TEST_F(ConvertExe, FailuresShowTheSystemsCodeAndKeepTheFiles) {
    struct Case {
        const wchar_t* arguments;
        const char* message;
        const wchar_t* held = nullptr;  // a file another program holds open for writing
    };
    const Case cases[] = {
        {L"missing.txt", "missing.txt: File not found"},
        {L"mancante\u00E8.txt", "mancante\xC3\xA8.txt: File not found"},
        {L"nofolder\\in.txt", "nofolder\\in.txt: Invalid filename"},
        {L"-o nofolder\\out.tx2 in.txt", "nofolder\\out.tx2: Invalid filename"},
        {L"-o folder in.txt", "folder: File access denied"},
        {L"folder", "folder: File access denied"},
        {L"-y in.txt", "in.txt: I/O error 32", L"in.txt"},
        {L"-y in.txt", "in.tx2: I/O error 32", L"in.tx2"},
    };
    put("in.txt", ticker_input);
    put("in.tx2", "old\r\n");
    fs::create_directory(dir.path() / "folder");
    // The output as one of the inputs, by any spelling, is refused before any run.
    const std::string refused =
        " \xC3\xA8 anche il file di ingresso 'in.txt'\r\n"
        "Usare 'vellaro-convert --help' per le istruzioni.\r\n";
    for (const auto& [arguments, output] :
         {std::pair{L"-y -o in.txt in.txt", "in.txt"}, {L"-y -o .\\IN.TXT in.txt", ".\\IN.TXT"}}) {
        Finished run = run_convert(dir.path(), arguments);
        EXPECT_EQ(run.exit_code, 2u) << output;
        EXPECT_EQ(run.output, std::string("vellaro-convert: '") + output +
                                  "', il file di uscita di 'in.txt'," + refused);
    }
    for (const Case& c : cases) {
        Handle held;
        if (c.held != nullptr) {
            held = testing::open_existing(dir.path() / c.held, GENERIC_WRITE, FILE_SHARE_READ);
            ASSERT_TRUE(held);
        }
        Finished run = run_convert(dir.path(), c.arguments);
        EXPECT_EQ(run.exit_code, 1u) << c.message;
        EXPECT_EQ(run.output, std::string("vellaro-convert: ") + c.message + ".\r\n");
        EXPECT_EQ(get("in.txt"), ticker_input) << c.message;
        EXPECT_EQ(get("in.tx2"), "old\r\n") << c.message;
    }
}

bool under_wine() {
    HMODULE system = ::GetModuleHandleW(L"ntdll.dll");
    return system != nullptr && ::GetProcAddress(system, "wine_get_version") != nullptr;
}

// A day of ticks, a bar a minute: more output than the writer's buffer holds.
std::string whole_day_input() {
    std::string text = "ticker\tx\r\n";
    char line[64];
    for (int minute = 0; minute < 1440; ++minute) {
        std::snprintf(line, sizeof line, "ABC\tD1\t%02d%02d\t%d\t%d\r\n", minute / 60, minute % 60,
                      10 + minute % 7, 100 + minute);
        text += line;
    }
    return text;
}

// Faults of the system itself, as far as Wine shows them. A missing share is reported by
// Wine as a missing folder, by Windows with a network code of its own.
TEST_F(ConvertExe, SystemFaultsShowTheSystemsCodeAndKeepTheFiles) {
    struct Case {
        std::wstring arguments;
        std::vector<std::string> messages;  // any one of them
    };
    const std::wstring share = L"\\\\nosuchhost.invalid\\share\\";
    std::vector<Case> cases = {
        {L"-y -o bad?.tx2 in.txt", {"bad?.tx2: I/O error 123"}},
        {L"-y -o " + share + L"out.tx2 in.txt",
         {"\\\\nosuchhost.invalid\\share\\out.tx2: Invalid filename",
          "\\\\nosuchhost.invalid\\share\\out.tx2: I/O error 53",
          "\\\\nosuchhost.invalid\\share\\out.tx2: I/O error 67"}},
        {share + L"in.txt",
         {"\\\\nosuchhost.invalid\\share\\in.txt: Invalid filename",
          "\\\\nosuchhost.invalid\\share\\in.txt: I/O error 53",
          "\\\\nosuchhost.invalid\\share\\in.txt: I/O error 67"}},
    };
    // Wine's drive for the Linux root: /dev/full, a file there, fills up at the first write;
    // its replacement, to be written beside it, is one Wine may refuse to create in /dev.
    if (under_wine()) {
        cases.push_back({L"-y -p 1 -o Z:\\dev\\full in.txt",
                         {"Z:\\dev\\full: I/O error 112", "Z:\\dev\\full: File access denied"}});
    }
    const std::string input = whole_day_input();
    put("in.txt", input);
    for (const Case& c : cases) {
        SCOPED_TRACE(fs::path(c.arguments).string());
        Finished run = run_convert(dir.path(), c.arguments);
        EXPECT_EQ(run.exit_code, 1u);
        std::vector<std::string> shown;
        for (const std::string& message : c.messages) {
            shown.push_back("vellaro-convert: " + message + ".\r\n");
        }
        EXPECT_NE(std::find(shown.begin(), shown.end(), run.output), shown.end()) << run.output;
        EXPECT_EQ(get("in.txt"), input);
    }
    EXPECT_FALSE(fs::exists(dir.path() / "bad.tx2"));
}

// A file with the read-only attribute is refused as an output, and keeps its bytes.
TEST_F(ConvertExe, ReadOnlyOutputIsRefused) {
    put("in.txt", ticker_input);
    put("in.tx2", "old\r\n");
    const fs::path output = dir.path() / "in.tx2";
    ASSERT_TRUE(::SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_READONLY));
    struct Writable {
        const fs::path& path;
        ~Writable() { ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL); }
    } writable_afterwards{output};
    if (testing::open_existing(output, GENERIC_WRITE, FILE_SHARE_READ)) {
        GTEST_SKIP() << "this system lets a read-only file be written (Wine run as root)";
    }
    Finished run = run_convert(dir.path(), L"-y in.txt");
    EXPECT_EQ(run.exit_code, 1u);
    EXPECT_EQ(run.output, "vellaro-convert: in.tx2: File access denied.\r\n");
    EXPECT_EQ(get("in.tx2"), "old\r\n");
}

}  // namespace
}  // namespace vellaro
