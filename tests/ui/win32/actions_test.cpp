// What the window does: browsing, converting through the convert button, showing failures.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "vellaro/decimal_separator.h"
#include "tests/support/test_files.h"
#include "tests/windows/files.h"
#include "ui/win32/application.h"
#include "window_fixture.h"

namespace vellaro::ui::testing {
namespace {

namespace fs = std::filesystem;
using vellaro::testing::read_path;
using vellaro::testing::write_path;

// In 5 minutes the ticks of 0930 and 0931 share the bar 093500: open 10, high 11, low 10, close
// 11, volume 100 + 200 = 300. The rows end with CR LF because LF alone does not end a line for the
// window's conversion. The tick at 14,25 is in the last bar, which ticker_output lacks.
const std::string ticker_input =
    "ticker\tdate\ttime\tprice\tvol\r\n"
    "ABC\tD1\t0930\t10\t100\r\n"
    "ABC\tD1\t0931\t11\t200\r\n"
    "ABC\tD1\t0950\t12\t300\r\n"
    "ABC\tD1\t0951\t13\t400\r\n"
    "ABC\tD2\t0952\t14,25\t500\r\n";

// The bars of ticker_input in 5 minutes, without the last one.
const std::string ticker_output =
    "ticker\tdate----\ttime--\topen\thigh\tlow\tclose\tvol\r\n"
    "ABC\tD1\t093500\t10,0000\t11,0000\t10,0000\t11,0000\t300\r\n"
    "ABC\tD1\t094000\t12,0000\t12,0000\t12,0000\t12,0000\t300\r\n"
    "ABC\tD2\t094500\t13,0000\t13,0000\t13,0000\t13,0000\t400\r\n";

class Actions : public WindowTest {
  protected:
    // The # is found in no input or expected output, so a run that leaves its own separator behind
    // is caught by comparing with it afterwards.
    Actions() { set_decimal_separator('#'); }

    ShownBox box(ShownBox::Kind kind, const std::wstring& text, const std::wstring& caption) {
        return {kind, text, caption, form->window(), true};
    }
    // The completion box of ticker_input: its own line, then the warning of the two dates
    // first; what else its ticks warn of is the engine's tests' to check.
    bool is_ticker_completion(const ShownBox& shown) {
        const std::wstring told =
            L"Operazione completata. \n\nAvviso: le quotazioni hanno pi\u00F9 di una data (la "
            L"data cambia 1 volta): le barre si formano per ora del giorno, senza distinguere i "
            L"giorni.";
        // The expected box borrows the shown text, so this comparison covers everything but the
        // text, which is checked by its beginning and its rest.
        ShownBox expected = box(ShownBox::Kind::information, shown.text, L"Informazioni");
        // substr throws when it starts past the end, so the start is held to the size: a shorter
        // text gives an empty rest and then fails starts_with.
        const std::wstring rest = shown.text.substr(std::min(told.size(), shown.text.size()));
        return shown == expected && shown.text.starts_with(told) &&
               (rest.empty() || rest.starts_with(L"\nAvviso: "));
    }
    ShownBox error(const std::wstring& text) {
        return box(ShownBox::Kind::error, text, L"window_tests");
    }
    // The callers look at the boxes and files right after this, so the click must return only once
    // the run is over.
    void convert_between(const fs::path& input, const fs::path& output) {
        set_text("EditIn", input.wstring());
        set_text("EditOut", output.wstring());
        click("BtnConverti");
    }

    vellaro::testing::TempDir dir;
};

TEST_F(Actions, BrowsingForTheInputFillsOnlyAnEmptyOutput) {
    struct Case {
        const wchar_t* chosen;
        const wchar_t* before;
        const wchar_t* after;
    };
    // In C:\d.2004\titolo the dot belongs to the folder, so .tx2 is added to the name instead of
    // replacing what follows the dot. The last row starts with an output name, which stays.
    const Case cases[] = {
        {L"C:\\dati\\titolo.txt", L"", L"C:\\dati\\titolo.tx2"},
        {L"C:\\d.2004\\titolo", L"", L"C:\\d.2004\\titolo.tx2"},
        {L"C:\\dati\\citt\u00E0 \u0434.txt", L"", L"C:\\dati\\citt\u00E0 \u0434.tx2"},
        {L"C:\\dati\\titolo.txt", L"D:\\altro\\x.out", L"D:\\altro\\x.out"},
    };
    for (const Case& c : cases) {
        // The window is shared by the rows: without this, the output filled in by one row would
        // stop the next from filling it.
        set_text("EditOut", c.before);
        dialogs.file_answers = {c.chosen};
        click("BtnSfogliaIn");
        EXPECT_EQ(text("EditIn"), c.chosen);
        EXPECT_EQ(text("EditOut"), c.after);
    }
}

// Both dialogs start in the executable's folder and then offer the previous choice;
// cancelling changes nothing.
TEST_F(Actions, BrowseDialogsRememberTheirChoice) {
    // One answer for each click below: a name confirms the dialog, an empty text cancels it.
    dialogs.file_answers = {L"C:\\dati\\a.txt", L"", L"C:\\dati\\b.tx2", L""};
    click("BtnSfogliaIn");
    click("BtnSfogliaIn");
    set_text("EditOut", L"");
    click("BtnSfogliaOut");
    click("BtnSfogliaOut");
    EXPECT_EQ(text("EditIn"), L"C:\\dati\\a.txt");
    EXPECT_EQ(text("EditOut"), L"C:\\dati\\b.tx2");
    const auto& run = dialogs.file_dialogs;
    ASSERT_EQ(run.size(), 4u);
    const std::vector<FileDialog::Kind> kinds = {run[0].kind, run[1].kind, run[2].kind,
                                                 run[3].kind};
    EXPECT_EQ(kinds, (std::vector{FileDialog::Kind::open, FileDialog::Kind::open,
                                  FileDialog::Kind::save, FileDialog::Kind::save}));
    // Each entry keeps the name offered when the dialog opened, so a choice shows up one run
    // later: a.txt is chosen in run 0 and offered in run 1.
    const std::vector<std::wstring> offered = {run[0].file_name, run[1].file_name, run[2].file_name,
                                               run[3].file_name};
    EXPECT_EQ(offered,
              (std::vector<std::wstring>{L"", L"C:\\dati\\a.txt", L"", L"C:\\dati\\b.tx2"}));
    const fs::path folder = fs::path(executable_path()).parent_path();
    // The starting folder stays the executable's even after a file in C:\dati was chosen.
    for (const FileDialog& dialog : run) EXPECT_EQ(fs::path(dialog.initial_dir), folder);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// An existing output is kept on No and overwritten on Yes; the run reads the boxes'
// names, the period and the check box, and puts the separator back. Names outside the
// ANSI code page reach the file system whole.
TEST_F(Actions, ConvertAnsweringNoThenYes) {
    const fs::path input = dir.path() / L"\u0434\u0430\u043D\u043D\u044B\u0435.txt";
    const fs::path output = dir.path() / L"\u03A9 out.tx2";
    write_path(input, ticker_input);
    write_path(output, "vecchio");
    ::SendMessageW(control("CheckBoxUltimaBarra"), BM_SETCHECK, BST_UNCHECKED, 0);
    const ShownBox question =
        box(ShownBox::Kind::question,
            L"Il file " + output.wstring() + L" esiste gi\u00E0. Si desidera sovrascriverlo?",
            L"Confermare");

    dialogs.answer_yes = false;
    convert_between(input, output);
    EXPECT_EQ(dialogs.boxes, std::vector{question});
    EXPECT_EQ(read_path(output), "vecchio");

    dialogs.boxes.clear();
    dialogs.answer_yes = true;
    convert_between(input, output);
    // Checked first because front and back need a box to be there; Yes gives the question and then
    // the completion.
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes.front(), question);
    EXPECT_TRUE(is_ticker_completion(dialogs.boxes.back()))
        << ::testing::PrintToString(dialogs.boxes.back());
    EXPECT_EQ(read_path(output), ticker_output);
    // The run reads 14,25 and writes 10,0000 with a comma, yet the separator set by the fixture is
    // back afterwards.
    EXPECT_EQ(decimal_separator(), '#');
    // LoadCursor with no instance returns the shared system cursor, so equal handles mean the
    // arrow is showing.
    EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, IDC_ARROW));
}

// Each failure shows in the error box under the program's title, and the window stays as
// it was; the next conversion works.
TEST_F(Actions, FailuresShowInTheErrorBoxAndKeepTheWindow) {
    struct Case {
        const char* name;
        std::string content;  // empty: no input file
        const wchar_t* period;
        std::wstring message;
        bool held = false;    // another program holds the input open for writing
        bool folder = false;  // the input is a folder
    };
    const Case cases[] = {
        {"missing input", "", L"5", L"File not found."},
        {"a period of 2000", ticker_input, L"2000", L"Invalid argument to time encode."},
        {"a message with its full stop", "Data;Ora\r\n", L"5",
         L"Il file non ha un formato accettabile."},
        {"a message that is not ASCII", "<ticker>,<date>\r\n", L"5",
         L"Il formato MetaStock ASCII non \u00E8 supportato."},
        {"a price that would clear a terminal",
         "ticker\tx\r\nABC\tD1\t0930\t1\n\x1B[2J\x07\t100\r\n", L"5",
         L"'1\\n\\x1B[2J\\x07' is not a valid floating point value.\nRiga 2."},
        {"a folder as input", "", L"5", L"File access denied.", false, true},
        {"an input held by another writer", ticker_input, L"5", L"I/O error 32.", true},
    };
    const fs::path input = dir.path() / "in.txt";
    const fs::path output = dir.path() / "out.tx2";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.boxes.clear();
        // The case before may have left a file or a folder under this name; remove_all takes
        // either, and a missing one too.
        fs::remove_all(input);
        if (fs::exists(output)) fs::remove(output);
        if (!c.content.empty()) write_path(input, c.content);
        if (c.folder) fs::create_directory(input);
        // Declared inside the loop so that the input is let go before the next case removes it.
        vellaro::testing::Handle held;
        // The holder lets others read, so opening fails with 32, the Windows sharing violation,
        // because the reader does not accept a writer beside it.
        if (c.held) held = vellaro::testing::open_existing(input, GENERIC_WRITE, FILE_SHARE_READ);
        set_text("SpinEditPeriodo", c.period);
        dialogs.answer_yes = true;
        convert_between(input, output);

        ASSERT_FALSE(dialogs.boxes.empty());
        EXPECT_EQ(dialogs.boxes.back(), error(c.message));
        EXPECT_EQ(decimal_separator(), '#');
        EXPECT_TRUE(::IsWindowVisible(form->window()));
        EXPECT_TRUE(::IsWindowEnabled(form->window()));
        EXPECT_EQ(text("EditIn"), input.wstring());
        EXPECT_EQ(text("EditOut"), output.wstring());
        EXPECT_EQ(text("SpinEditPeriodo"), c.period);
    }
    // With no output left there is no question, so a good run shows exactly one box.
    fs::remove(output);
    fs::remove_all(input);
    write_path(input, ticker_input);
    set_text("SpinEditPeriodo", L"5");
    dialogs.boxes.clear();
    convert_between(input, output);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(is_ticker_completion(dialogs.boxes.front()))
        << ::testing::PrintToString(dialogs.boxes.front());
}

// The names in a folder, sorted.
std::vector<std::wstring> names_in(const fs::path& folder) {
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().wstring());
    }
    // A directory iterator gives no set order.
    std::sort(names.begin(), names.end());
    return names;
}

// After a failure an existing output is as it was, none is created, and nothing is left
// beside it.
TEST_F(Actions, FailedRunKeepsTheOutput) {
    struct Case {
        const char* name;
        std::string content;
        const wchar_t* period;
        std::wstring message;
    };
    const Case cases[] = {
        {"a bad data line", "ticker\tx\r\nABC\tD1\t0930\t1\t100\r\nABC\tD1\t0931\tx\t1\r\n", L"5",
         L"'x' is not a valid floating point value.\nRiga 3."},
        {"a period of 2000", ticker_input, L"2000", L"Invalid argument to time encode."},
    };
    const fs::path input = dir.path() / "in.txt";
    const fs::path output = dir.path() / "out.tx2";
    for (const Case& c : cases) {
        for (const bool existed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (existed ? ", old output" : ", no output"));
            dialogs.boxes.clear();
            write_path(input, c.content);
            // Removing a file that is not there returns false and does not throw.
            fs::remove(output);
            if (existed) write_path(output, "vecchio");
            set_text("SpinEditPeriodo", c.period);
            // With an old output the question comes first, and No would end the run before it
            // could fail.
            dialogs.answer_yes = true;
            convert_between(input, output);

            ASSERT_FALSE(dialogs.boxes.empty());
            EXPECT_EQ(dialogs.boxes.back(), error(c.message));
            if (existed) {
                EXPECT_EQ(read_path(output), "vecchio");
            }
            // The whole folder is compared, so a temporary file left by the run would show as an
            // extra name.
            const std::vector<std::wstring> expected =
                existed ? std::vector<std::wstring>{L"in.txt", L"out.tx2"}
                        : std::vector<std::wstring>{L"in.txt"};
            EXPECT_EQ(names_in(dir.path()), expected);
        }
    }
}

// A file whose lines end with LF alone is converted as one line, and the completion box
// says so and what reads it.
TEST_F(Actions, CompletionTellsTheWarnings) {
    const fs::path input = dir.path() / "in.txt";
    write_path(input, "ticker\tdate\ttime\tprice\tvol\nABC\tD1\t0930\t10\t100\n");
    ::SendMessageW(control("CheckBoxUltimaBarra"), BM_SETCHECK, BST_UNCHECKED, 0);
    // The folder is new, so no output exists and no question joins the one box expected.
    convert_between(input, dir.path() / "out.tx2");
    EXPECT_EQ(dialogs.boxes,
              std::vector{box(ShownBox::Kind::information,
                              L"Operazione completata. \n\nAvviso: le righe finiscono con LF senza "
                              L"CR, e il file si legge come una riga sola: convertirlo con "
                              L"vellaro-convert --lf o nella pagina web, che leggono anche un LF "
                              L"da solo come fine riga.",
                              L"Informazioni")});
}

}  // namespace
}  // namespace vellaro::ui::testing
