/*
 * Turns the command line into Options in one pass from left to right, throwing UsageError for what
 * it cannot accept. parse_options takes each argument from a cursor and sorts it into inputs and
 * options. apply_option hands the same cursor to value_of, which may take the following argument
 * as a value, so the loop never sees that one. A repeated option overwrites the earlier value, and
 * checks that need the whole line come after the loop.
 */
#include "cli/options.h"

#include "cli/shown_name.h"

#include <charconv>
#include <string_view>

namespace vellaro::cli {
namespace {

// A whole number of minutes shorter than a day, which is all a bar can last: refused here,
// before any output is written.
int parse_period(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    // The number must fill the whole text: "5m" stops short of the end, and one too large for an
    // int sets the error. "1439" passes, "1440" does not.
    if (text.empty() || ptr != end || error != std::errc() || value < 1 || value > 1439) {
        throw UsageError("periodo non valido: '" + shown_name(text) +
                         "' (serve un numero intero di minuti da 1 a 1439)");
    }
    return value;
}

class ArgumentCursor {
  public:
    explicit ArgumentCursor(const std::vector<std::string>& arguments) : arguments_(arguments) {}
    bool done() const { return next_ >= arguments_.size(); }
    // Call only when done() is false. The reference points into the caller's vector, so it stays
    // valid as the cursor moves on.
    const std::string& take() { return arguments_[next_++]; }

    // The value of an option given as "-p5", "--period=5", "-p 5" or "--period 5".
    std::optional<std::string> value_of(const std::string& argument, std::string_view short_name,
                                        std::string_view long_name) {
        if (argument == short_name || argument == long_name) {
            if (done()) throw UsageError("l'opzione " + argument + " richiede un valore");
            // The next argument is the value whatever it looks like: "-o -q" names the output
            // "-q".
            return take();
        }
        std::string glued_long = std::string(long_name) + '=';
        // "--period=" gives an empty value, not a missing one, and parse_period refuses it.
        if (argument.starts_with(glued_long)) return argument.substr(glued_long.size());
        if (argument.starts_with(short_name) && !argument.starts_with("--")) {
            // Only the long form drops a "=": "-p=5" gives "=5", which parse_period refuses.
            return argument.substr(short_name.size());
        }
        return std::nullopt;
    }

  private:
    const std::vector<std::string>& arguments_;
    std::size_t next_ = 0;
};

// Handles one option; false when the argument is not an option this command knows.
bool apply_option(const std::string& argument, ArgumentCursor& cursor, Options& options) {
    if (argument == "--help") {
        options.help = true;
    } else if (argument == "--version") {
        options.version = true;
    } else if (argument == "-y" || argument == "--yes") {
        options.overwrite = true;
    } else if (argument == "-q" || argument == "--quiet") {
        options.quiet = true;
    } else if (argument == "-v" || argument == "--verbose") {
        options.verbose = true;
    } else if (argument == "--lf") {
        options.lone_lf = true;
    } else if (argument == "--sync") {
        options.sync = true;
    } else if (argument == "--last-bar") {
        options.last_bar = true;
    } else if (argument == "--no-last-bar") {
        options.last_bar = false;
    } else if (auto period = cursor.value_of(argument, "-p", "--period")) {
        options.period_minutes = parse_period(*period);
    } else if (auto output = cursor.value_of(argument, "-o", "--output")) {
        options.output = *output;
    } else {
        return false;
    }
    return true;
}

}  // namespace

Options parse_options(const std::vector<std::string>& arguments) {
    Options options;
    ArgumentCursor cursor(arguments);
    bool options_ended = false;
    while (!cursor.done()) {
        const std::string& argument = cursor.take();
        // A lone "-" is an input, not an option. After "--" everything is an input, so "-- -q"
        // adds one named "-q".
        if (options_ended || argument == "-" || !argument.starts_with('-')) {
            options.inputs.push_back(argument);
        } else if (argument == "--") {
            options_ended = true;
        } else if (!apply_option(argument, cursor, options)) {
            throw UsageError("opzione non riconosciuta: " + shown_name(argument));
        }
    }
    // These two need no input, but a bad option anywhere on the line has already thrown.
    if (options.help || options.version) return options;
    if (options.inputs.empty()) throw UsageError("manca il file di ingresso");
    if (options.output && options.inputs.size() > 1) {
        throw UsageError("l'opzione -o vale per un solo file di ingresso");
    }
    return options;
}

}  // namespace vellaro::cli
