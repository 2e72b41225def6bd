/*
 * Builds ticker inputs as text and turns the state of paths into plain strings, so that a test can
 * compare files before and after a run by equality. The reference output comes from a real
 * conversion made in the calling process, not from stored data.
 */
#include "fault_files.h"
#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>

#include "tests/support/scripted_host.h"

namespace vellaro::faults {

std::string ticker_lines(int first_minute, int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) {
        // Wraps past midnight, 1439 being followed by 0, while the date column stays D1.
        int minute = (first_minute + i) % 1440;
        char line[64];
        // The price grows by 0,01 a line: i = 250 gives 12,50 with volume 350.
        std::snprintf(line, sizeof line, "ABC\tD1\t%02d%02d\t%d,%02d\t%d\r\n", minute / 60,
                      minute % 60, 10 + i / 100, i % 100, 100 + i);
        lines += line;
    }
    return lines;
}

const std::string& ticker_header_line() {
    static const std::string header = "ticker\tdate\ttime\tprice\tvol\r\n";
    return header;
}

std::string whole_day_input() {
    return ticker_header_line() + ticker_lines(0, 1440);
}

std::string describe_path(const std::string& path) {
    struct stat info;
    // stat follows links, so a dangling link or a link loop also counts as absent.
    if (::stat(path.c_str(), &info) != 0) return "absent";
    if (S_ISDIR(info.st_mode)) return "folder";
    if (!S_ISREG(info.st_mode)) return "device";
    return "file:" + testing::read_file(path);
}

std::vector<std::string> folder_entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order; sorting makes lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string converted(const std::string& input, int period, bool last_bar) {
    testing::TempDir dir;
    testing::ScriptedHost host;
    host.input = dir.file("in.txt");
    host.output = dir.file("out.tx2");
    host.period = period;
    host.last_bar = last_bar;
    testing::write_file(host.input, input);
    std::uint8_t layout_code = 0;
    std::string failure = host.run(layout_code);
    // Throws rather than returning a partial output that a test would take as the reference.
    if (!failure.empty()) throw std::runtime_error("reference conversion failed: " + failure);
    return testing::read_file(host.output);
}

}  // namespace vellaro::faults
