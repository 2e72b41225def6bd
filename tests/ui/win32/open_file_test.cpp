// Opening a file in the window without browsing: dropped on it, or named on the command line.
#include <cstring>
#include <string>
#include <vector>

#include "vellaro/wide_text.h"
#include "window_fixture.h"
// After windows.h, as the window includes it.
#include <shlobj.h>

namespace vellaro::ui::testing {
namespace {

// A drop as the shell hands it to the window: its names, each ended by a null, and one more.
HDROP drop_of(const std::vector<std::wstring>& names) {
    std::wstring list;
    for (const std::wstring& name : names) list.append(name).push_back(L'\0');
    list.push_back(L'\0');
    const std::size_t bytes = list.size() * sizeof(wchar_t);
    HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + bytes);
    auto* header = static_cast<DROPFILES*>(::GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(), bytes);
    ::GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

using OpenFile = WindowTest;

// The first file of a drop fills step 1 as browsing does; the open dialog then offers it.
TEST_F(OpenFile, ADroppedFileFillsTheInput) {
    ASSERT_TRUE(::GetWindowLongPtrW(form->window(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    struct Case {
        std::vector<std::wstring> dropped;
        const wchar_t* before;
        const wchar_t* input;
        const wchar_t* output;
    };
    const Case cases[] = {
        {{L"C:\\dati\\titolo.txt"}, L"", L"C:\\dati\\titolo.txt", L"C:\\dati\\titolo.tx2"},
        {{L"C:\\dati\\citt\u00E0 \u0434.txt", L"C:\\dati\\b.txt"},
         L"",
         L"C:\\dati\\citt\u00E0 \u0434.txt",
         L"C:\\dati\\citt\u00E0 \u0434.tx2"},
        {{L"C:\\dati\\c.txt"}, L"D:\\altro\\x.out", L"C:\\dati\\c.txt", L"D:\\altro\\x.out"},
        {{}, L"", L"", L""},
    };
    for (const Case& c : cases) {
        set_text("EditIn", L"");
        set_text("EditOut", c.before);
        form->OpenDialog1.file_name.clear();
        ::SendMessageW(form->window(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop_of(c.dropped)),
                       0);
        pump();
        EXPECT_EQ(text("EditIn"), c.input) << c.input;
        EXPECT_EQ(text("EditOut"), c.output) << c.input;
        EXPECT_EQ(form->OpenDialog1.file_name, c.input);
    }
    EXPECT_TRUE(dialogs.file_dialogs.empty());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The file named on the command line fills step 1 as browsing does, its name made full.
TEST_F(OpenFile, TheCommandLinesFileFillsTheInput) {
    std::wstring here(MAX_PATH, L'\0');
    here.resize(::GetCurrentDirectoryW(MAX_PATH, here.data()));
    if (here.back() != L'\\') here.push_back(L'\\');
    struct Case {
        std::vector<std::wstring> arguments;
        std::wstring input;
        std::wstring output;
    };
    const Case cases[] = {
        {{}, L"", L""},
        {{L"C:\\dati\\titolo.txt"}, L"C:\\dati\\titolo.txt", L"C:\\dati\\titolo.tx2"},
        {{L"--help", L"dati\\t.txt"}, here + L"dati\\t.txt", here + L"dati\\t.tx2"},
        {{L"--help"}, L"", L""},
    };
    for (const Case& c : cases) {
        TFormVellaro started(application, dialogs, c.arguments);
        EXPECT_EQ(to_wide(text_of(started.control("EditIn"))), c.input);
        EXPECT_EQ(to_wide(text_of(started.control("EditOut"))), c.output);
        EXPECT_EQ(started.OpenDialog1.file_name, c.input);
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
}  // namespace vellaro::ui::testing
