// The conversion's host reads every setting from the form when it is asked for it.
#include "ui/form/form_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace vellaro::form {
namespace {

// Stands in for the window: a test sets the fields as a user would fill in the form, and reads in
// `shown` the boxes that came up, in order.
struct FakeView final : FormView {
    std::string input = "in.txt", output = "out.tx2", period = "5";
    bool last_bar = true;
    bool answer = false;
    std::vector<std::string> shown;

    // Puts a box into one string, so that kind, caption, text and order are compared at once: '?'
    // with "Conferma" and "Ancora?" becomes "?Conferma:Ancora?".
    void record(char box, std::string_view text, std::string_view caption) {
        std::string entry(1, box);
        shown.push_back(entry.append(caption).append(":").append(text));
    }

    std::string input_name() override { return input; }
    std::string output_name() override { return output; }
    std::string period_text() override { return period; }
    bool last_bar_checked() override { return last_bar; }
    bool ask_yes_no(std::string_view text, std::string_view caption) override {
        record('?', text, caption);
        return answer;
    }
    void inform(std::string_view text, std::string_view caption) override {
        record('i', text, caption);
    }
};

TEST(FormHost, ReadsEachSettingWhenAskedAndPassesTheBoxesOn) {
    FakeView view;
    FormHost host(view);
    // Set after the host was built: a host that had copied the settings in its constructor would
    // still give "in.txt". The bytes outside ASCII must come through unchanged.
    view.input = "C:\\dati\\citt\xC3\xA0.txt";
    EXPECT_EQ(host.input_file().name, view.input);
    EXPECT_FALSE(host.input_file().standard_stream);
    view.output = "x.tx2";
    EXPECT_EQ(host.output_file().name, "x.tx2");
    view.period = "12";
    EXPECT_EQ(host.period_minutes(), 12);
    // Text that is no number gives a period of 0 and does not throw.
    view.period = "dodici";
    EXPECT_EQ(host.period_minutes(), 0);
    view.last_bar = false;
    EXPECT_FALSE(host.last_bar_wanted());

    // The view answers no first and yes next, so a host that returned a fixed answer would fail
    // one of the two checks.
    EXPECT_FALSE(host.ask_yes_no("Sovrascrivere?", "Conferma"));
    view.answer = true;
    EXPECT_TRUE(host.ask_yes_no("Ancora?", "Conferma"));
    host.inform("Fatto", "Fine");
    EXPECT_EQ(view.shown, (std::vector<std::string>{"?Conferma:Sovrascrivere?", "?Conferma:Ancora?",
                                                    "iFine:Fatto"}));
}

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// The first line of the inputs below, which makes the first data line number 2 in the messages.
// The output's own header has other columns.
const std::string header = "ticker\tdate\ttime\tprice\tvol\r\n";

// The names in a folder, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives its entries in no set order, so they are sorted before a test
    // compares them with a list.
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets a new folder and view. The two paths are only names at first: a test writes the
// input itself, and an old output only where it needs one.
class FormConvert : public ::testing::Test {
  protected:
    FormConvert() {
        view.input = dir.file("in.txt");
        view.output = dir.file("out.tx2");
        // FakeView says no by default; yes lets a run go past the overwrite question to what is
        // tested here.
        view.answer = true;
        // Leaves out the bar still open when the input ends, so the expected outputs hold closed
        // bars only.
        view.last_bar = false;
    }

    // The error box's text of the run, or "<none>" when it did not fail.
    std::string run() {
        // Catches everything, so that what the user would read can be compared as text, whatever
        // was thrown. error_box_text takes no argument, so it is called inside the handler, while
        // the exception is still the current one.
        try {
            convert(view, layout_code);
        } catch (...) {
            return error_box_text();
        }
        return "<none>";
    }

    testing::TempDir dir;
    FakeView view;
    std::uint8_t layout_code = 0;
};

// A failed run leaves an existing output as it was, creates none, and leaves nothing beside
// it; a data line's failure gives its line beneath the message.
TEST_F(FormConvert, FailedRunKeepsTheOutputAsItWas) {
    struct Case {
        const char* name;
        std::string input;
        const char* period;
        std::string error;
    };
    const Case cases[] = {
        {"a bad data line", header + "ABC\tD1\t0930\t10\t100\r\nABC\tD1\t0931\tx\t200\r\n", "5",
         "'x' is not a valid floating point value.\nRiga 3."},
        {"a period of 2000", header + "ABC\tD1\t0930\t10\t100\r\n", "2000",
         "Invalid argument to time encode."},
        {"an unrecognised layout", "Data;Ora\r\n", "5", "Il file non ha un formato accettabile."},
    };
    for (const Case& c : cases) {
        for (const bool existed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (existed ? ", old output" : ", no output"));
            // Removing a file that is not there is no error, so this works on the first pass too.
            // It clears what the pass before left.
            fs::remove(view.output);
            if (existed) write_file(view.output, "vecchio");
            write_file(view.input, c.input);
            view.period = c.period;
            // The view lives through all the passes, so old boxes would otherwise be counted with
            // this run's.
            view.shown.clear();
            EXPECT_EQ(run(), c.error);
            if (existed) {
                // The question was answered yes, and still the old text must be there: consent
                // alone does not touch the file.
                EXPECT_EQ(read_file(view.output), "vecchio");
                EXPECT_EQ(
                    view.shown,
                    (std::vector<std::string>{"?Confermare:Il file " + view.output +
                                              " esiste gi\xC3\xA0. Si desidera sovrascriverlo?"}));
            } else {
                // With nothing to overwrite there is no question, and the failure comes back from
                // run() without passing through the view.
                EXPECT_TRUE(view.shown.empty());
            }
            // Listing the whole folder also catches a partly written file left under a name the
            // test does not know.
            const std::vector<std::string> expected_names =
                existed ? std::vector<std::string>{"in.txt", "out.tx2"}
                        : std::vector<std::string>{"in.txt"};
            EXPECT_EQ(names_in(dir.path()), expected_names);
        }
    }
}

// An output that is the input, or a folder, is refused as before the run wrote beside its
// output: the input is unchanged, and a folder is not asked about.
TEST_F(FormConvert, OutputThatIsTheInputOrAFolderIsRefused) {
    const std::string input = header + "ABC\tD1\t0930\t10\t100\r\n";
    write_file(view.input, input);
    // The same path for both: the file exists, so the overwrite question comes first, and the run
    // is refused even though the answer is yes.
    view.output = view.input;
    EXPECT_EQ(run(), "I/O error 32.");
    // The one box is counted without comparing its text.
    EXPECT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(read_file(view.input), input);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"in.txt"});

    // The second half starts from no boxes, so that the emptiness check below speaks of the folder
    // alone.
    view.shown.clear();
    view.output = dir.file("cartella");
    fs::create_directory(view.output);
    EXPECT_EQ(run(), "File access denied.");
    // Unlike an existing file, a folder is refused before the overwrite question.
    EXPECT_TRUE(view.shown.empty());
    EXPECT_TRUE(fs::is_empty(view.output));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"cartella", "in.txt"}));
}

// A complete run puts its output in the old one's place, after the completion box.
TEST_F(FormConvert, CompleteRunReplacesTheOutput) {
    // With the default period of 5 minutes, the ticks at 0930 and 0931 form the bar stamped
    // 093500: open 10, high 11, low 10, close 11, volume 100 + 200 = 300. The tick at 0936 belongs
    // to the next bar, which is still open at the end and is left out.
    write_file(view.input, header +
                               "ABC\tD1\t0930\t10\t100\r\nABC\tD1\t0931\t11\t200\r\n"
                               "ABC\tD1\t0936\t12\t300\r\n");
    write_file(view.output, "vecchio");
    EXPECT_EQ(run(), "<none>");
    // Only the last box is looked at, since the overwrite question comes before it. The space
    // after the full stop is part of the text.
    EXPECT_EQ(view.shown.back(), "iInformazioni:Operazione completata. ");
    EXPECT_EQ(read_file(view.output),
              "ticker\tdate----\ttime--\topen\thigh\tlow\tclose\tvol\r\n"
              "ABC\tD1\t093500\t10,0000\t11,0000\t10,0000\t11,0000\t300\r\n");
    // Checks that the replacement left no second file behind.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"in.txt", "out.tx2"}));
}

// The completion box says, beneath its own line, what the run warns of; lines that end with
// LF alone are told what reads them, with no option the window lacks.
TEST_F(FormConvert, CompletionBoxTellsTheWarnings) {
    struct Case {
        const char* name;
        std::string input;
        std::string shown;
    };
    const Case cases[] = {
        {"lines that end with LF alone", "ticker\tdate\ttime\tprice\tvol\nABC\tD1\t0930\t10\t100\n",
         "Operazione completata. \n\n"
         "Avviso: le righe finiscono con LF senza CR, e il file si legge come una riga sola: "
         "convertirlo con vellaro-convert --lf o nella pagina web, che leggono anche un LF da "
         "solo come fine riga."},
        {"two dates and a time backwards",
         header + "ABC\tD1\t0930\t10\t100\r\nABC\tD2\t0931\t11\t200\r\n"
                  "ABC\tD2\t0929\t12\t300\r\n",
         "Operazione completata. \n\n"
         "Avviso: le quotazioni hanno pi\xC3\xB9 di una data (la data cambia 1 volta): le barre "
         "si formano per ora del giorno, senza distinguere i giorni.\n"
         "Avviso: l'ora torna indietro 1 volta, la prima alla riga 4: le quotazioni non sono in "
         "ordine di tempo."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(view.input, c.input);
        // Without an old output no question is asked, so the completion box must be the only entry
        // in `shown`.
        fs::remove(view.output);
        view.shown.clear();
        // Warnings do not make a run fail: it ends as a success and they appear only in the box.
        EXPECT_EQ(run(), "<none>");
        EXPECT_EQ(view.shown, std::vector<std::string>{"iInformazioni:" + c.shown});
    }
}

}  // namespace
}  // namespace vellaro::form
