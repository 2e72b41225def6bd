// Bad input at scale through vellaro-convert, each in a process of its own whose peak
// memory is measured: huge lines, a million blank lines, a million lines with a bad last
// field, binary garbage. Each must end with its message or its output, never a crash.
// Inputs are written and compared in blocks, so that the test process stays small: a
// child's peak size counts the parent's pages that it starts with.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fault_files.h"
#include "tests/support/regex.h"

namespace vellaro::faults {
namespace {

using testing::read_file;
using testing::TempDir;

constexpr long megabyte = 1024 * 1024;

#if defined(__SANITIZE_ADDRESS__)
// Shadow memory and the quarantine of freed blocks come on top.
constexpr long sanitizer_factor = 4;
#else
constexpr long sanitizer_factor = 1;
#endif

struct Finished {
    bool exited = false;
    int status = -1;
    long peak_bytes = 0;
    std::string error_text;
};

// Runs vellaro-convert with its standard error in a file; its peak resident size comes
// from the kernel's accounting of that one child.
void limit_endless_run() {
    const rlimit seconds{30, 30};
    const rlimit bytes{256 * megabyte, 256 * megabyte};
    if (::setrlimit(RLIMIT_CPU, &seconds) != 0) ::_exit(126);
    if (sanitizer_factor == 1 && ::setrlimit(RLIMIT_AS, &bytes) != 0) ::_exit(126);
}

// With `endless`, the child may map no more than 256 MB and use no more than 30 s of
// processor time, so that a run that would hold or read all of an endless input ends
// instead of running on (no address limit under the sanitizers, which map far more).
Finished run_convert(const TempDir& dir, std::vector<std::string> arguments, bool endless = false) {
    const std::string error_path = dir.file("stderr.txt");
    std::vector<char*> argv{const_cast<char*>(VELLARO_CONVERT)};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        int error = ::open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(error, STDERR_FILENO);
        if (endless) limit_endless_run();
        ::execv(VELLARO_CONVERT, argv.data());
        ::_exit(127);
    }
    Finished finished;
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return finished;
    finished.exited = WIFEXITED(status);
    finished.status = finished.exited ? WEXITSTATUS(status) : -WTERMSIG(status);
    finished.peak_bytes = usage.ru_maxrss * 1024L;
    finished.error_text = read_file(error_path);
    return finished;
}

void write_repeated(std::ostream& out, char c, long count) {
    const std::string block(megabyte, c);
    for (; count >= megabyte; count -= megabyte) out.write(block.data(), megabyte);
    out.write(block.data(), count);
}

// A 64-bit FNV-1a digest of a file, read in blocks.
std::uint64_t digest(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> block(megabyte);
    std::uint64_t hash = 14695981039346656037ULL;
    while (in.read(block.data(), megabyte) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            hash = (hash ^ static_cast<unsigned char>(block[i])) * 1099511628211ULL;
        }
    }
    return hash;
}

using Writer = void (*)(std::ostream&);

enum class Expect { text, copy_of_input };

struct ScaleCase {
    const char* name;
    Writer good_part;     // what a successful run reads
    std::string tail;     // a bad last line, if any
    std::string message;  // shown after "vellaro-convert: <input>: "; empty: success
    Expect expect;
    std::string text;          // the output, for Expect::text
    long memory_allowed;       // peak resident bytes without sanitizers
    std::string warning = {};  // shown after "vellaro-convert: <input>: avviso: "
};

void PrintTo(const ScaleCase& c, std::ostream* out) {
    *out << c.name;
}

const std::string ticker_header = "ticker\tdate----\ttime--\topen\thigh\tlow\tclose\tvol\r\n";

void blank_lines(std::ostream& out) {
    for (int i = 0; i < 1'000'000; ++i) out << "\r\n";
}

void header_then_blank_lines(std::ostream& out) {
    out << ticker_header_line();
    blank_lines(out);
}

void million_ticks(std::ostream& out) {
    const std::string day = ticker_lines(0, 1440);
    out << ticker_header_line();
    for (int i = 0; i < 1'000'000 / 1440; ++i) out << day;
    out << ticker_lines(0, 1'000'000 % 1440);
}

const ScaleCase scale_cases[] = {
    {"HundredMegabyteFirstLine",
     [](std::ostream& out) {
         out << "\"Date";
         write_repeated(out, 'x', 100 * megabyte);
         out << "\r\n";
     },
     "", "", Expect::copy_of_input, "", 16 * megabyte},
    {"HundredMegabyteTickerFirstLine",
     [](std::ostream& out) {
         out << "ticker\t";
         write_repeated(out, 'x', 100 * megabyte);
         out << "\r\nABC\tD1\t0930\t12,5\t300\r\nABC\tD1\t0940\t13\t1\r\n";
     },
     "", "", Expect::text,
     ticker_header + "ABC\tD1\t093500\t12,5000\t12,5000\t12,5000\t12,5000\t300\r\n", 16 * megabyte},
    {"HundredMegabyteDataLine",  // a price padded with blanks: a field longer than is kept
     [](std::ostream& out) {
         out << ticker_header_line() << "ABC\tD1\t0930\t12,5";
         write_repeated(out, ' ', 100 * megabyte);
         out << "\t300\r\nABC\tD1\t0940\t13\t1\r\n";
     },
     "", "riga 2: I campi della riga superano i 131072 caratteri.", Expect::text, "",
     16 * megabyte},
    {"HundredMegabyteQuotedLineAfterItsFields",
     [](std::ostream& out) {
         out << "\"Date\r\n\"D1234567 09:30:00\",\"12.5\",";
         write_repeated(out, 'x', 100 * megabyte);
         out << "\r\n\"D1234567 09:40:00\",\"13\",\"1\"\r\n";  // finishes the long line's bar
     },
     "", "", Expect::text,
     "\"Date\r\n\"D1234567 09:35:00\",\"12.5000\",\"12.5000\",\"12.5000\",\"12.5000\"\r\n",
     16 * megabyte},
    {"MillionBlankLines", blank_lines, "", "Il file non ha un formato accettabile.", Expect::text,
     "", 16 * megabyte},
    {"HeaderThenMillionBlankLines", header_then_blank_lines, "",
     "riga 2: '' is not a valid floating point value.", Expect::text, ticker_header, 16 * megabyte},
    {"HeaderThenMillionLineFeeds",
     [](std::ostream& out) {
         out << "ticker\tx\n";
         write_repeated(out, '\n', 1'000'000);
     },
     "", "", Expect::text, ticker_header, 16 * megabyte,
     "le righe finiscono con LF senza CR, e il file si legge come una riga sola: convertirlo "
     "con --lf, che legge anche un LF da solo come fine riga"},
    {"MillionLinesWithABadLastField", million_ticks, "ABC\tD1\t0930\t1\t1x\r\n",
     "riga 1000002: '1x' is not a valid floating point value.", Expect::text, "", 16 * megabyte},
};

class Scale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(Scale, EndsWithItsMessageOrOutputWithinBoundedMemory) {
    const ScaleCase& c = GetParam();
    TempDir dir;
    const std::string input_path = dir.file("in.txt");
    const std::string output_path = dir.file("out.tx2");
    {
        std::ofstream input(input_path, std::ios::binary);
        c.good_part(input);
        input << c.tail;
    }
    const std::uint64_t input_digest = digest(input_path);

    Finished run = run_convert(dir, {"--no-last-bar", "-o", output_path, input_path});

    ASSERT_TRUE(run.exited) << "ended by signal " << -run.status;
    const bool fails = !c.message.empty();
    EXPECT_EQ(run.status, fails ? 1 : 0);
    const std::string said = fails ? c.message : c.warning.empty() ? "" : "avviso: " + c.warning;
    EXPECT_EQ(run.error_text,
              said.empty() ? "" : "vellaro-convert: " + input_path + ": " + said + "\n");
    EXPECT_EQ(digest(input_path), input_digest) << "the input changed";
    EXPECT_LT(run.peak_bytes, c.memory_allowed * sanitizer_factor)
        << "peak " << run.peak_bytes / megabyte << " MB";
    // A failed command leaves no output where there was none.
    if (fails) {
        EXPECT_EQ(describe_path(output_path), "absent");
        return;
    }
    switch (c.expect) {
        case Expect::text:
            EXPECT_TRUE(read_file(output_path) == c.text);
            break;
        case Expect::copy_of_input:
            EXPECT_EQ(digest(output_path), input_digest);
            break;
    }
}

// An endless input whose first bytes are no layout's: it fails as soon as they are read.
TEST(ScaleEndless, InputOfNoLayoutFailsAtOnce) {
    TempDir dir;
    Finished run = run_convert(dir, {"-y", "-o", dir.file("out.tx2"), "/dev/zero"}, true);
    ASSERT_TRUE(run.exited) << "ended by signal " << -run.status;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error_text,
              "vellaro-convert: /dev/zero: Il file non ha un formato accettabile.\n");
    EXPECT_LT(run.peak_bytes, 16 * megabyte * sanitizer_factor);
}

INSTANTIATE_TEST_SUITE_P(Faults, Scale, ::testing::ValuesIn(scale_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Random bytes, alone or after each layout's first line: one of the system's messages or
// an output, never a crash.
TEST(Scale, BinaryGarbageEndsWithAMessageOrAnOutput) {
    TempDir dir;
    const std::string input_path = dir.file("in.txt");
    for (std::string first : {"", "ticker\tx\r\n", "desc\tx\r\n", "\"Date\r\n"}) {
        {
            std::ofstream input(input_path, std::ios::binary);
            input << first;
            std::mt19937_64 random(20240607);
            std::string block(megabyte, '\0');
            for (int i = 0; i < 16; ++i) {
                for (char& c : block) c = static_cast<char>(random());
                input << block;
            }
        }
        Finished run = run_convert(dir, {"-y", "-o", dir.file("out.tx2"), input_path});

        ASSERT_TRUE(run.exited) << "ended by signal " << -run.status << " after " << first;
        EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status;
        const std::string prefix = "vellaro-convert: " + input_path + ": ";
        if (run.status == 1) {
            ASSERT_EQ(run.error_text.substr(0, prefix.size()), prefix);
            std::string message = run.error_text.substr(prefix.size());
            // A data line's failure names the line.
            static const std::regex line_named("^riga [1-9][0-9]*: ");
            message = std::regex_replace(message, line_named, "",
                                         std::regex_constants::format_first_only);
            bool known = message == "Il file non ha un formato accettabile.\n" ||
                         message == "Invalid argument to time encode.\n" ||
                         (message.starts_with('\'') && message.ends_with('\n'));
            EXPECT_TRUE(known) << message.substr(0, 200);
        }
        EXPECT_LT(run.peak_bytes, 64 * megabyte * sanitizer_factor)
            << "peak " << run.peak_bytes / megabyte << " MB";
    }
}

}  // namespace
}  // namespace vellaro::faults
