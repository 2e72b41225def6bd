#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "cli/process_setup.h"
#include "vellaro/unfinished_outputs.h"
#include "vellaro/wide_text.h"

namespace vellaro::cli {
namespace {

// Ctrl+C, Ctrl+Break or a closed console: the system calls this on a thread of its own,
// then ends the process, which is to leave no unfinished output behind.
BOOL WINAPI on_console_stop(DWORD) {
    remove_unfinished_outputs();
    return FALSE;
}

}  // namespace

// The messages are UTF-8: the console shows them so while the command runs, and gets its
// own code pages back afterwards. Without a console both calls fail and change nothing.
ProcessSetup::ProcessSetup()
    : saved_input_code_page_(::GetConsoleCP()), saved_output_code_page_(::GetConsoleOutputCP()) {
    if (saved_input_code_page_ != 0) ::SetConsoleCP(CP_UTF8);
    if (saved_output_code_page_ != 0) ::SetConsoleOutputCP(CP_UTF8);
    ::SetConsoleCtrlHandler(on_console_stop, TRUE);
}

ProcessSetup::~ProcessSetup() {
    if (saved_input_code_page_ != 0) ::SetConsoleCP(saved_input_code_page_);
    if (saved_output_code_page_ != 0) ::SetConsoleOutputCP(saved_output_code_page_);
}

// argv is in the ANSI code page, which cannot hold every name: the wide command line can.
std::vector<std::string> ProcessSetup::arguments(int argc, char** argv) const {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> result;
    for (int i = 1; i < count; ++i) result.push_back(to_utf8(wide[i]));
    ::LocalFree(wide);
    return result;
}

bool ProcessSetup::input_is_terminal() const {
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    return ::GetFileType(input) == FILE_TYPE_CHAR && ::GetConsoleMode(input, &mode);
}

}  // namespace vellaro::cli
