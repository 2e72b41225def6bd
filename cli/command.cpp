#include "cli/command.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <optional>
#include <ostream>
#include <thread>
#include <unordered_map>

#include "cli/inputs_side_by_side.h"
#include "cli/options.h"
#include "cli/shown_name.h"
#include "cli/side_by_side.h"
#include "cli/stream_names.h"
#include "vellaro/conversion_run.h"
#include "vellaro/cores.h"
#include "vellaro/cutting_kernels.h"
#include "vellaro/failure.h"
#include "vellaro/file_names.h"
#include "vellaro/run_report.h"
#include "vellaro/shown_text.h"
#include "vellaro_version.h"

namespace vellaro::cli {
namespace {

constexpr const char* program = "vellaro-convert";
constexpr const char* standard_name = "-";
constexpr const char* lone_lf_advice =
    "convertirlo con --lf, che legge anche un LF da solo come fine riga";

constexpr const char* help_text =
    "Uso: vellaro-convert [-p N | --period N] [--last-bar | --no-last-bar] [-y | --yes]\n"
    "                     [-q] [-v] [--lf] [--sync] [-o USCITA] INGRESSO...\n"
    "Converte file di quotazioni intraday in file di barre OHLC.\n"
    "\n"
    "  -p, --period N    durata delle barre in minuti, da 1 a 1439 (predefinita: 5)\n"
    "      --last-bar    scrive anche l'ultima barra, se incompleta (predefinito)\n"
    "      --no-last-bar non scrive l'ultima barra incompleta\n"
    "  -y, --yes         sovrascrive i file di uscita esistenti senza chiedere\n"
    "  -q, --quiet       non stampa gli avvisi\n"
    "  -v, --verbose     stampa un riepilogo di ogni ingresso convertito\n"
    "      --lf          legge anche un LF da solo come fine riga\n"
    "      --sync        scrive ogni uscita sul disco prima di sostituire la vecchia\n"
    "  -o, --output USCITA\n"
    "                    file da generare (con un solo INGRESSO)\n"
    "      --help        mostra questo aiuto ed esce\n"
    "      --version     mostra la versione ed esce\n"
    "\n"
    "Senza -o, ogni INGRESSO genera il file con lo stesso nome ed estensione .tx2.\n"
    "Il nome - indica l'ingresso o l'uscita standard; /dev/stdin, /dev/stdout,\n"
    "/dev/stderr e /dev/fd/N indicano il descrittore com'è, senza sostituire il file.\n"
    "Un dispositivo, tranne il terminale e /dev/null, si scrive solo con --yes o\n"
    "dopo la risposta s, come un file di uscita esistente.\n"
    "Un file di uscita esistente viene sostituito solo da uno nuovo completo,\n"
    "scritto accanto (USCITA.XXXXXXXX.vellaro-incompleto): dopo un errore o\n"
    "un'interruzione resta com'era. Un file di uscita che è anche un file di\n"
    "ingresso, o scritto da due ingressi, è un errore della riga di comando: non si\n"
    "converte nulla.\n"
    "Gli avvisi (righe che finiscono con LF, un LF dentro una riga, prezzi senza\n"
    "virgolette o senza cifre, orari senza cifre o senza due cifre per ora e minuti, un\n"
    "Ctrl-Z prima della fine, più date, orari che tornano indietro, più nomi, un salto\n"
    "più lungo del periodo, barre senza quotazioni) non cambiano né lo stato di\n"
    "uscita né i byte scritti.\n"
    "Stato di uscita: 0 se tutte le conversioni riescono, 1 se una fallisce,\n"
    "2 se la riga di comando non è valida.\n"
    "\n"
    "La variabile d'ambiente VELLARO_KERNEL sceglie come tagliare le righe, per prove\n"
    "e misure: line-by-line, scanner o avx2 (predefinito: il più veloce disponibile).\n";

// "-" and a name of an open descriptor name a standard stream, used as it stands: written
// where it points, appended to where it appends, never truncated or replaced.
NamedFile named_file(const std::string& name) {
    if (name == standard_name) return NamedFile{name, true};
    if (const std::optional<int> descriptor = named_descriptor(name)) {
        return NamedFile{name, true, *descriptor};
    }
    return NamedFile{name};
}

// Whether the input is read from standard input, where the answer to a question would be.
bool reads_standard_input(const std::string& input) {
    const NamedFile file = named_file(input);
    return file.standard_stream && file.descriptor <= 0;
}

bool is_yes(std::string answer) {
    auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r'; };
    answer.erase(answer.begin(), std::find_if_not(answer.begin(), answer.end(), blank));
    answer.erase(std::find_if_not(answer.rbegin(), answer.rend(), blank).base(), answer.end());
    std::transform(answer.begin(), answer.end(), answer.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    for (const char* yes : {"s", "si", "s\xC3\xAC", "s\xC3\x8C", "y", "yes"}) {
        if (answer == yes) return true;
    }
    return false;
}

// The output an input is converted to: -o's, standard output for a standard stream (which
// has no name to give .tx2), or the input's name with .tx2.
std::string output_name(const Options& options, const std::string& input) {
    if (options.output) return *options.output;
    if (named_file(input).standard_stream) return standard_name;
    return replace_extension(input, ".tx2");
}

// What the file system says of each input and of the output it would write, looked up once
// for the checks and the side-by-side plan.
struct CommandNames {
    std::vector<NameOnDisk> inputs;
    std::vector<NameOnDisk> outputs;
};

// A standard stream is no name on disk. A descriptor that is not open is refused now: one
// the run opens could take its number.
NameOnDisk look_up(const std::string& name, FolderNotes& notes) {
    const NamedFile file = named_file(name);
    if (!file.standard_stream) return look_up_name(name, &notes);
    if (file.descriptor >= 0 && !is_open_descriptor(file.descriptor)) {
        throw UsageError("'" + shown_name(name) + "' indica il descrittore " +
                         std::to_string(file.descriptor) + ", che non è aperto");
    }
    return {};
}

CommandNames look_up_names(const Options& options) {
    CommandNames names;
    FolderNotes notes;
    for (const std::string& input : options.inputs) {
        names.inputs.push_back(look_up(input, notes));
        names.outputs.push_back(look_up(output_name(options, input), notes));
    }
    return names;
}

// Refuses, before anything is written, a command that would write over one of its own
// inputs or write one output twice. An identity is empty for a standard stream.
void check_names(const Options& options, const CommandNames& names) {
    const std::vector<std::string>& inputs = options.inputs;
    std::unordered_map<std::string, std::size_t> input_of;  // identity -> input
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string& identity = names.inputs[i].identity;
        if (!identity.empty()) input_of.emplace(identity, i);
    }
    std::unordered_map<std::string, std::size_t> writer_of;  // identity -> input
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string output = output_name(options, inputs[i]);
        const std::string& identity = names.outputs[i].identity;
        if (identity.empty()) continue;
        if (auto read = input_of.find(identity); read != input_of.end()) {
            throw UsageError("'" + shown_name(output) + "', il file di uscita di '" +
                             shown_name(inputs[i]) + "', è anche il file di ingresso '" +
                             shown_name(inputs[read->second]) + "'");
        }
        if (auto [first, added] = writer_of.emplace(identity, i); !added) {
            throw UsageError("'" + shown_name(inputs[first->second]) + "' e '" +
                             shown_name(inputs[i]) + "' scriverebbero lo stesso file di uscita '" +
                             shown_name(output) + "'");
        }
    }
}

// One input's conversion, answering the run's questions from the command line.
class CommandHost : public ConversionHost {
  public:
    CommandHost(const Options& options, const std::string& input, const NameOnDisk& output,
                Console& console)
        : options_(options), input_(input), output_(output), console_(console) {}

    NamedFile input_file() override { return named_file(input_); }
    NamedFile output_file() override { return named_file(output_name(options_, input_)); }
    int period_minutes() override { return options_.period_minutes; }
    bool last_bar_wanted() override { return options_.last_bar; }

    bool ask_yes_no(std::string_view text, std::string_view) override {
        asked_ = true;
        if (options_.overwrite) return confirmed_ = true;
        if (!console_.interactive || reads_standard_input(input_)) return false;
        console_.err << text << " [s/N] " << std::flush;
        std::string answer;
        std::getline(console_.in, answer);
        return confirmed_ = is_yes(answer);
    }
    void inform(std::string_view, std::string_view) override {}

    // Why the run ended without converting, when an existing output was kept.
    std::string refusal() const {
        if (!asked_ || confirmed_) return {};
        const bool device = output_.kind == NameOnDisk::Kind::device;
        if (options_.overwrite || (console_.interactive && !reads_standard_input(input_))) {
            return device ? "il file di uscita è un dispositivo e non è stato scritto"
                          : "il file di uscita esiste già e non è stato sovrascritto";
        }
        return device ? "il file di uscita è un dispositivo (usare --yes per scriverci)"
                      : "il file di uscita esiste già (usare --yes per sovrascriverlo)";
    }

  private:
    const Options& options_;
    const std::string& input_;
    const NameOnDisk& output_;
    Console& console_;
    bool asked_ = false;
    bool confirmed_ = false;
};

// "NAME: MESSAGE" of a failure, with the input line that failed where there is one.
std::string failure_line(const std::string& name, std::uint64_t line, std::string_view message) {
    const std::string where = line == 0 ? "" : "riga " + std::to_string(line) + ": ";
    return shown_name(name) + ": " + where + with_full_stop(message);
}

// "1 riga letta", "2 righe lette".
std::string counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "NAME: 120 righe lette, 24 barre scritte, dal D 09:30 al D 11:29, in 0,002 s"
std::string summary_line(const std::string& input, const RunReport& report, double seconds) {
    std::string line = shown_name(input) + ": " +
                       counted(report.lines_read, "riga letta", "righe lette") + ", " +
                       counted(report.bars_written, "barra scritta", "barre scritte") + ", ";
    if (report.first_tick && report.last_tick) {
        line += "dal " + shown_field(report.first_tick->date) + " " +
                clock_text(*report.first_tick) + " al " + shown_field(report.last_tick->date) + " " +
                clock_text(*report.last_tick);
    } else {
        line += "nessuna quotazione";
    }
    char taken[32];
    std::snprintf(taken, sizeof taken, "%.3f", seconds);
    std::string shown_seconds = taken;
    std::replace(shown_seconds.begin(), shown_seconds.end(), '.', ',');  // Italian decimals
    return line + ", in " + shown_seconds + " s";
}

RunOptions run_options_for(const Options& options, SeparatorUse separator_use) {
    RunOptions run_options;
    run_options.separator_use = separator_use;
    run_options.kernel = options.kernel;
    run_options.placement = OutputPlacement::whole;
    run_options.sync_to_disk = options.sync;
    run_options.lone_lf_ends_line = options.lone_lf;
    return run_options;
}

// What a converted input tells: its warnings, unless silenced, and its summary if asked.
void tell_converted(const Options& options, const std::string& input, const RunReport& report,
                    double seconds, InputOutcome& outcome) {
    if (!options.quiet) {
        for (const std::string& warning : warning_lines(report, lone_lf_advice)) {
            outcome.lines.push_back(shown_name(input) + ": avviso: " + warning);
        }
    }
    if (options.verbose) outcome.lines.push_back(summary_line(input, report, seconds));
}

// Converts one input. A failure of the output names the output, any other the input.
InputOutcome convert_input(const Options& options, const std::string& input,
                           const NameOnDisk& output, Console& console, RunBuffers& buffers,
                           SeparatorUse separator_use) {
    CommandHost host(options, input, output, console);
    std::uint8_t layout_code = 0;
    RunReport report;
    InputOutcome outcome;
    try {
        const auto start = std::chrono::steady_clock::now();
        // Silenced and not asked for a summary, a run need not watch its ticks' order.
        const bool told = !options.quiet || options.verbose;
        run_conversion(host, layout_code, buffers, run_options_for(options, separator_use),
                       told ? &report : nullptr);
        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
        const std::string refusal = host.refusal();
        outcome.converted = refusal.empty();
        if (!outcome.converted) {
            outcome.lines.push_back(failure_line(input, 0, refusal));
        } else {
            tell_converted(options, input, report, taken.count(), outcome);
        }
    } catch (const Failure& failure) {
        const std::string& name = failure.about_output() ? output_name(options, input) : input;
        outcome.lines.push_back(failure_line(name, failure.line(), failure.message()));
    } catch (...) {
        outcome.lines.push_back(failure_line(input, 0, current_failure_message()));
    }
    return outcome;
}

// Where inputs may go side by side: the question on an existing output must be answered
// without the user, one at a time in input order.
std::vector<bool> side_by_side_plan(const Options& options, const Console& console,
                                    const CommandNames& names) {
    const std::vector<std::string>& inputs = options.inputs;
    if (inputs.size() < 2 || options.output || (console.interactive && !options.overwrite)) {
        return std::vector<bool>(inputs.size(), false);
    }
    return side_by_side_inputs(names.inputs, names.outputs);
}

// Threads for inputs side by side: four times the cores, since a run often waits on the
// disk (truncating an output waits for its old pages' writeback or their discard, closing a
// new one may start its writeback), but at most eight, each with buffers of about a
// megabyte, and no more than the limit on open files lets hold theirs.
unsigned side_by_side_workers() {
    return std::min({4 * usable_cores(), 8u, runs_within_open_file_limit()});
}

// Converts every input in order, those the plan allows side by side with their neighbours;
// failures are reported in input order. True when all were converted.
bool convert_all(const Options& options, Console& console, const CommandNames& names) {
    const std::vector<std::string>& inputs = options.inputs;
    const std::vector<bool> beside = side_by_side_plan(options, console, names);
    const unsigned workers = side_by_side_workers();
    bool all_converted = true;
    auto report = [&](std::size_t, const InputOutcome& outcome) {
        for (const std::string& line : outcome.lines)
            console.err << program << ": " << line << '\n';
        all_converted = all_converted && outcome.converted;
    };
    RunBuffers buffers;  // one input after another, in the same memory
    for (std::size_t i = 0; i < inputs.size();) {
        std::size_t end = i;
        while (end < inputs.size() && beside[end]) ++end;
        if (end - i >= 2 && workers >= 2) {
            auto convert = [&](std::size_t k, RunBuffers& own) {
                return convert_input(options, inputs[k], names.outputs[k], console, own,
                                     SeparatorUse::this_run_only);
            };
            convert_side_by_side(i, end, workers, buffers, convert, report);
            i = end;
        } else {
            report(i, convert_input(options, inputs[i], names.outputs[i], console, buffers,
                                    SeparatorUse::process_wide));
            ++i;
        }
    }
    return all_converted;
}

// The kernel VELLARO_KERNEL names; a wrong name is a usage error.
const CuttingKernel& chosen_kernel(std::string_view name) {
    try {
        return kernel_named(name);
    } catch (const Failure& failure) {
        throw UsageError("VELLARO_KERNEL: " + std::string(failure.what()));
    }
}

}  // namespace

int run_command(const std::vector<std::string>& arguments, Console& console,
                const char* kernel_setting) {
    Options options;
    CommandNames names;
    try {
        options = parse_options(arguments);
        if (kernel_setting) options.kernel = &chosen_kernel(kernel_setting);
        if (!options.help && !options.version) {
            names = look_up_names(options);
            check_names(options, names);
        }
    } catch (const UsageError& error) {
        console.err << program << ": " << error.what() << "\n"
                    << "Usare '" << program << " --help' per le istruzioni.\n";
        return 2;
    }
    if (options.help || options.version) {
        if (options.help) {
            console.out << help_text;
        } else {
            console.out << program << " " VELLARO_VERSION "\n";
        }
        // Standard output full or closed: what was asked for was not shown.
        if (!console.out.flush()) {
            console.err << program << ": impossibile scrivere sull'uscita standard\n";
            return 1;
        }
        return 0;
    }
    return convert_all(options, console, names) ? 0 : 1;
}

}  // namespace vellaro::cli
