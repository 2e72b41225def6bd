// The program's resources, which the tests link as Vellaro.exe does: icon, version and the
// manifest that asks for common controls 6.
#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

#include "ui/win32/application.h"
#include "vellaro_version.h"

namespace vellaro::ui {
namespace {

std::wstring version_value(const std::vector<char>& info, const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\041004B0\\") + name;
    if (!::VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) return {};
    return static_cast<const wchar_t*>(value);
}

TEST(Resources, IconVersionAndCommonControls) {
    EXPECT_NE(::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1)), nullptr);

    const std::wstring program = executable_path();
    const DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(program.c_str(), 0, size, info.data()));
    EXPECT_EQ(version_value(info, L"ProductName"), L"Vellaro");
    EXPECT_EQ(version_value(info, L"ProductVersion"), L"" VELLARO_VERSION);
    EXPECT_EQ(version_value(info, L"FileDescription"),
              L"Conversione di quotazioni intraday in barre OHLC");

    // Version 6 of the common controls is the side-by-side one, loaded only for a program
    // whose manifest asks for it.
    HMODULE controls = ::GetModuleHandleW(L"comctl32.dll");
    ASSERT_NE(controls, nullptr);
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(controls, path, MAX_PATH);
    std::wstring loaded = path;
    for (wchar_t& c : loaded) c = static_cast<wchar_t>(std::towlower(c));
    EXPECT_NE(loaded.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6."),
              std::wstring::npos)
        << "loaded " << std::string(loaded.begin(), loaded.end());
}

}  // namespace
}  // namespace vellaro::ui
