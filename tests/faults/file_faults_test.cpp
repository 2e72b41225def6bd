// File system faults, each through the run's interface and through vellaro-convert: the
// message, the input byte for byte, what the output holds, the decimal separator and the
// open descriptors afterwards.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "child_run.h"
#include "conversion/file_access.h"
#include "fault_files.h"

namespace vellaro::faults {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

const std::string kept = "kept output\r\n";

// One fault: the files set up for it and what the run must leave.
struct Scenario {
    Settings settings;
    Limits limits;
    std::string message;
    std::string output_after;         // as describe_path gives it
    int questions = 0;                // asked by the run's interface
    std::string command_shown;        // what the command shows instead, where it differs
    std::shared_ptr<const int> held;  // a lock that this process holds during the run
};

struct Fault {
    const char* name;
    std::function<Scenario(const TempDir&)> prepare;
};

void PrintTo(const Fault& fault, std::ostream* out) {
    *out << fault.name;
}

// The usual files: a small ticker input and an output name next to it.
Scenario plain(const TempDir& dir, std::string message, std::string output_after = "absent") {
    Scenario s;
    s.settings.input = dir.file("in.txt");
    s.settings.output = dir.file("out.tx2");
    write_file(s.settings.input, ticker_header_line() + ticker_lines(540, 12));
    s.message = std::move(message);
    s.output_after = std::move(output_after);
    return s;
}

// As plain, with an existing output that the run must leave as it is.
Scenario with_kept_output(const TempDir& dir, std::string message) {
    Scenario s = plain(dir, std::move(message), "file:" + kept);
    write_file(s.settings.output, kept);
    s.questions = 1;
    return s;
}

// Lets the unprivileged user of a dropped-rights run into the folder.
void open_folder_to_all(const TempDir& dir) {
    fs::permissions(dir.path(), fs::perms::all);
}

// The run refuses to write its input; the command refuses such a command line before any
// run starts.
Scenario same_file_as_input(const TempDir& dir, const std::string& output) {
    Scenario s = plain(dir, "I/O error 32");
    s.settings.output = output;
    s.output_after = describe_path(s.settings.input);
    s.questions = 1;
    s.command_shown = "vellaro-convert: '" + output + "', il file di uscita di '" +
                      s.settings.input + "', è anche il file di ingresso '" + s.settings.input +
                      "'\nUsare 'vellaro-convert --help' per le istruzioni.\n";
    return s;
}

// The file locked as another run locks its input (LOCK_SH) or its output (LOCK_EX), by
// this process while the run goes on in its child.
std::shared_ptr<const int> held_by_another_run(const std::string& path, int operation) {
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0 || ::flock(descriptor, operation | LOCK_NB) != 0) {
        throw std::runtime_error("cannot lock " + path + ": " + std::strerror(errno));
    }
    return std::shared_ptr<const int>(new int(descriptor), [](const int* held) {
        ::close(*held);
        delete held;
    });
}

// A name that a file system refuses: one part longer than 255 bytes.
std::string too_long_name(const TempDir& dir) {
    return dir.file(std::string(300, 'n') + ".txt");
}

// Two links that lead to each other.
std::string link_loop(const TempDir& dir) {
    fs::create_symlink("loop-b", dir.file("loop-a"));
    fs::create_symlink("loop-a", dir.file("loop-b"));
    return dir.file("loop-a");
}

// A local socket's name, which open() refuses whatever the rights.
std::string socket_name(const TempDir& dir) {
    std::string name = dir.file("socket");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= sizeof address.sun_path) throw std::runtime_error("socket name too long");
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool bound = descriptor >= 0 && ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address),
                                           sizeof address) == 0;
    if (descriptor >= 0) ::close(descriptor);
    if (!bound) throw std::runtime_error("cannot make " + name + ": " + std::strerror(errno));
    return name;
}

const Fault faults[] = {
    {"OutputOnAFullDevice",
     [](const TempDir& dir) {
         Scenario s = plain(dir, "I/O error 112", "device");
         s.settings.output = "/dev/full";
         s.questions = 1;  // a device that may hold data
         return s;
     }},
    {"OutputOnAFullDeviceBeyondTheBuffer",
     [](const TempDir& dir) {
         Scenario s = plain(dir, "I/O error 112", "device");
         write_file(s.settings.input, whole_day_input());
         s.settings.output = "/dev/full";
         s.questions = 1;  // a device that may hold data
         s.settings.period = 1;
         return s;
     }},
    {"ReadOnlyOutput",
     [](const TempDir& dir) {
         Scenario s = with_kept_output(dir, "File access denied");
         fs::permissions(s.settings.output,
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         open_folder_to_all(dir);
         s.limits.as_nobody = true;
         return s;
     }},
    {"OutputNamesAFolder",
     [](const TempDir& dir) {
         Scenario s = plain(dir, "File access denied", "folder");
         fs::create_directory(s.settings.output);
         return s;
     }},
    // The input is readable: the message names the output.
    {"OutputInAFolderTheUserMayNotWrite",
     [](const TempDir& dir) {
         Scenario s = plain(dir, "File access denied");
         fs::create_directory(dir.file("closed"));
         s.settings.output = dir.file("closed/out.tx2");
         fs::permissions(dir.file("closed"), fs::perms::owner_read | fs::perms::owner_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);
         open_folder_to_all(dir);
         s.limits.as_nobody = true;
         return s;
     }},
    {"OutputInAMissingFolder",
     [](const TempDir& dir) {
         Scenario s = plain(dir, "Invalid filename");
         s.settings.output = dir.file("missing/out.tx2");
         return s;
     }},
    {"InputMissing",
     [](const TempDir& dir) {
         Scenario s = with_kept_output(dir, "File not found");
         fs::remove(s.settings.input);
         return s;
     }},
    {"InputInAMissingFolder",
     [](const TempDir& dir) {
         Scenario s = with_kept_output(dir, "Invalid filename");
         s.settings.input = dir.file("missing/in.txt");
         return s;
     }},
    {"InputNamesAFolder",
     [](const TempDir& dir) {
         Scenario s = with_kept_output(dir, "File access denied");
         s.settings.input = dir.path().string();
         return s;
     }},
    {"InputWithoutReadPermission",
     [](const TempDir& dir) {
         Scenario s = with_kept_output(dir, "File access denied");
         fs::permissions(s.settings.input, fs::perms::none);
         open_folder_to_all(dir);
         s.limits.as_nobody = true;
         return s;
     }},
    {"OutputIsTheInputByName",
     [](const TempDir& dir) { return same_file_as_input(dir, dir.file("in.txt")); }},
    {"OutputIsTheInputBySymbolicLink",
     [](const TempDir& dir) {
         fs::create_symlink("in.txt", dir.file("link.tx2"));
         return same_file_as_input(dir, dir.file("link.tx2"));
     }},
    {"OutputIsTheInputByHardLink",
     [](const TempDir& dir) {
         Scenario s = same_file_as_input(dir, dir.file("hard.tx2"));
         fs::create_hard_link(s.settings.input, s.settings.output);
         return s;
     }},
    {"OutputIsTheInputByAnotherPath",
     [](const TempDir& dir) {
         fs::create_directory(dir.file("sub"));
         return same_file_as_input(dir, dir.file("sub/.././in.txt"));
     }},
    // A standard input is not locked: only the check of the file itself refuses these.
    {"OutputIsTheInputOnStandardInput",
     [](const TempDir& dir) {
         Scenario s = same_file_as_input(dir, dir.file("in.txt"));
         s.settings.standard_input = s.settings.input;
         s.settings.input = "-";
         s.command_shown.clear();  // no name to check before the run
         return s;
     }},
    {"StandardOutputAppendsToTheInput",
     [](const TempDir& dir) {
         Scenario s = same_file_as_input(dir, "-");
         s.settings.standard_output = s.settings.input;
         s.questions = 0;
         s.command_shown.clear();
         return s;
     }},
    // Two runs at once: one may not write what the other reads or writes.
    {"OutputReadByAnotherRun",
     [](const TempDir& dir) {
         Scenario s = with_kept_output(dir, "I/O error 32");
         s.held = held_by_another_run(s.settings.output, LOCK_SH);
         return s;
     }},
    {"OutputWrittenByAnotherRun",
     [](const TempDir& dir) {
         Scenario s = with_kept_output(dir, "I/O error 32");
         s.held = held_by_another_run(s.settings.output, LOCK_EX);
         return s;
     }},
    {"InputWrittenByAnotherRun",
     [](const TempDir& dir) {
         Scenario s = with_kept_output(dir, "I/O error 32");
         s.held = held_by_another_run(s.settings.input, LOCK_EX);
         return s;
     }},
    {"OutputNameTooLong",
     [](const TempDir& dir) {
         Scenario s = plain(dir, "I/O error 206");
         s.settings.output = too_long_name(dir);
         return s;
     }},
    {"InputNameTooLong",
     [](const TempDir& dir) {
         Scenario s = with_kept_output(dir, "I/O error 206");
         s.settings.input = too_long_name(dir);
         return s;
     }},
    {"OutputThroughALinkLoop",
     [](const TempDir& dir) {
         Scenario s = plain(dir, "I/O error 1921");
         s.settings.output = link_loop(dir);
         return s;
     }},
    {"InputThroughALinkLoop",
     [](const TempDir& dir) {
         Scenario s = with_kept_output(dir, "I/O error 1921");
         s.settings.input = link_loop(dir);
         return s;
     }},
    // Any error without a Windows counterpart: here ENXIO.
    {"OutputNamesASocket",
     [](const TempDir& dir) {
         Scenario s = plain(dir, "I/O error 31", "device");
         s.settings.output = socket_name(dir);
         return s;
     }},
    {"InputNamesASocket",
     [](const TempDir& dir) {
         Scenario s = with_kept_output(dir, "I/O error 31");
         s.settings.input = socket_name(dir);
         return s;
     }},
    // A name without a folder, or in the root folder, has a folder that exists.
    {"InputMissingByARelativeName",
     [](const TempDir& dir) {
         Scenario s = with_kept_output(dir, "File not found");
         s.settings.input = "missing.txt";
         s.settings.working_folder = dir.path().string();
         return s;
     }},
    {"InputMissingInTheRootFolder",
     [](const TempDir& dir) {
         Scenario s = with_kept_output(dir, "File not found");
         s.settings.input = "/vellaro-missing-input.txt";
         return s;
     }},
    {"StandardInputClosed",
     [](const TempDir& dir) {
         Scenario s = with_kept_output(dir, "I/O error 6");
         s.settings.input = "-";
         s.limits.standard_input_closed = true;
         return s;
     }},
    {"TooManyOpenFilesForTheStandardInput",
     [](const TempDir& dir) {
         Scenario s = with_kept_output(dir, "Too many open files");
         s.settings.standard_input = s.settings.input;
         s.settings.input = "-";
         s.limits.open_files_allowed = 0;
         return s;
     }},
    {"TooManyOpenFilesForTheInput",
     [](const TempDir& dir) {
         Scenario s = with_kept_output(dir, "Too many open files");
         s.limits.open_files_allowed = 0;
         return s;
     }},
    {"TooManyOpenFilesForTheOutput",
     [](const TempDir& dir) {
         Scenario s = with_kept_output(dir, "Too many open files");
         s.limits.open_files_allowed = 1;
         return s;
     }},
};

// about_output: the command names the output for the failure.
void expect_clean_failure(const Outcome& outcome, Route route, const Settings& settings,
                          const std::string& message, bool about_output,
                          const std::string& command_shown = {}) {
    ASSERT_TRUE(outcome.child_ended_cleanly);
    if (route == Route::command && !command_shown.empty()) {
        EXPECT_EQ(outcome.shown, command_shown);
    } else {
        EXPECT_EQ(outcome.shown, shown_failure(route, settings, message, about_output));
    }
    EXPECT_FALSE(outcome.completed) << "reported as done";
    EXPECT_EQ(outcome.separator_after, outside_separator) << "decimal separator not put back";
    EXPECT_GT(outcome.descriptors_before, 0) << "/proc/self/fd could not be read";
    EXPECT_EQ(outcome.descriptors_after, outcome.descriptors_before) << "a file was left open";
}

// The file that a name stands for: "-" names the standard stream's file.
const std::string& file_behind(const std::string& name, const std::string& standard_stream) {
    return name == "-" ? standard_stream : name;
}

class FileFault : public ::testing::TestWithParam<std::tuple<Fault, Route>> {};

TEST_P(FileFault, FailsWithItsMessageAndLeavesTheFilesAsTheyWere) {
    const auto& [fault, route] = GetParam();
    TempDir dir;
    Scenario s = fault.prepare(dir);
    const std::string input = file_behind(s.settings.input, s.settings.standard_input);
    const std::string output = file_behind(s.settings.output, s.settings.standard_output);
    const std::string input_before = describe_path(input);

    Outcome outcome = convert_in_child(route, s.settings, s.limits);

    // The faults of the output are the ones named so.
    const bool about_output = std::string_view(fault.name).find("Output") != std::string::npos;
    expect_clean_failure(outcome, route, s.settings, s.message, about_output, s.command_shown);
    EXPECT_EQ(describe_path(input), input_before) << "the input changed";
    EXPECT_EQ(describe_path(output), s.output_after);
    if (route == Route::run) {
        EXPECT_EQ(outcome.questions, s.questions);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FileFault,
                         ::testing::Combine(::testing::ValuesIn(faults),
                                            ::testing::Values(Route::run, Route::command)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    route_name(std::get<1>(info.param));
                         });

// A tmpfs of a few pages, mounted for one test and taken away after it.
class SmallFileSystem {
  public:
    explicit SmallFileSystem(const std::string& folder, unsigned long flags = 0) : folder_(folder) {
        fs::create_directory(folder_);
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", flags, "size=64k,mode=0777") == 0;
        if (!mounted_) error_ = std::strerror(errno);
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    // Takes all the space that is left.
    void fill() const {
        std::ofstream filler(folder_ + "/filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size())) {
        }
    }

  private:
    std::string folder_;
    bool mounted_ = false;
    std::string error_;
};

// How the space for the output runs out: a small file system (tmpfs, which only root may
// mount) or a limit on the size of the files the run writes (for anyone).
struct NoSpace {
    const char* name;
    bool small_file_system;
    bool filled_first;  // nothing at all fits
    const char* message;
};

const NoSpace no_space_cases[] = {
    {"FullFileSystemFilledByTheOutput", true, false, "I/O error 112"},
    {"FullFileSystemFilledFirst", true, true, "I/O error 112"},
    {"FileSizeLimitReachedByTheOutput", false, false, "I/O error 223"},
    {"FileSizeLimitOfNothing", false, true, "I/O error 223"},
};

void PrintTo(const NoSpace& no_space, std::ostream* out) {
    *out << no_space.name;
}

class FileFaultByRoute : public ::testing::TestWithParam<Route> {};

class NoSpaceLeft : public ::testing::TestWithParam<std::tuple<NoSpace, Route>> {};

// The window's output holds what fitted: a part from the start of what a successful run
// writes. The command's replacement never takes the old output's place, and goes.
TEST_P(NoSpaceLeft, FailsKeepingTheStartOfTheOutput) {
    const auto& [no_space, route] = GetParam();
    TempDir dir;
    Limits limits;
    std::string folder = dir.path().string();
    std::optional<SmallFileSystem> small;
    const std::string old_output = "an older output\r\n";
    if (no_space.small_file_system) {
        folder = dir.file("small");
        small.emplace(folder);
        if (!small->mounted()) {
            GTEST_SKIP() << "no tmpfs can be mounted here (" << small->error()
                         << "); the FileSizeLimit cases check the same without one";
        }
        if (route == Route::command) write_file(folder + "/out.tx2", old_output);
        if (no_space.filled_first) small->fill();
    } else {
        limits.file_size_allowed = no_space.filled_first ? 0 : 20000;
        if (route == Route::command) write_file(folder + "/out.tx2", old_output);
    }
    Settings settings{dir.file("in.txt"), folder + "/out.tx2", 1, true};
    const std::string input = whole_day_input();
    write_file(settings.input, input);
    const std::string whole_output = converted(input, 1, true);
    auto free_blocks = [&] {
        struct statvfs info {};
        return ::statvfs(folder.c_str(), &info) == 0 ? info.f_bfree : 0;
    };
    const auto free_before = free_blocks();

    Outcome outcome = convert_in_child(route, settings, limits);

    expect_clean_failure(outcome, route, settings, no_space.message, true);
    EXPECT_EQ(describe_path(settings.input), "file:" + input);
    std::string written = testing::read_file(settings.output);
    if (route == Route::command) {
        EXPECT_EQ(written, old_output);
        EXPECT_TRUE(testing::unfinished_files_of(settings.output).empty());
        if (small) {
            EXPECT_EQ(free_blocks(), free_before) << "the space the run took stays taken";
        }
        return;
    }
    EXPECT_LT(written.size(), whole_output.size());
    EXPECT_EQ(written, whole_output.substr(0, written.size()));
    if (no_space.filled_first && !no_space.small_file_system) {
        EXPECT_EQ(written, "");
    } else if (!no_space.filled_first) {
        EXPECT_GT(written.size(), 0u) << "nothing fitted in the space there was";
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, NoSpaceLeft,
                         ::testing::Combine(::testing::ValuesIn(no_space_cases),
                                            ::testing::Values(Route::run, Route::command)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    route_name(std::get<1>(info.param));
                         });

// A write-protected disk: EROFS, shown as ERROR_WRITE_PROTECT.
TEST_P(FileFaultByRoute, OutputOnAReadOnlyFileSystem) {
    TempDir dir;
    SmallFileSystem read_only(dir.file("read-only"), MS_RDONLY);
    if (!read_only.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << read_only.error();
    Scenario s = plain(dir, "I/O error 19");
    s.settings.output = dir.file("read-only/out.tx2");
    Outcome outcome = convert_in_child(GetParam(), s.settings, s.limits);
    expect_clean_failure(outcome, GetParam(), s.settings, s.message, true);
    EXPECT_EQ(describe_path(s.settings.output), "absent");
}

INSTANTIATE_TEST_SUITE_P(Faults, FileFaultByRoute, ::testing::Values(Route::run, Route::command),
                         [](const auto& info) { return route_name(info.param); });

}  // namespace
}  // namespace vellaro::faults
