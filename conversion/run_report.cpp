/*
 * Turns what a RunReport recorded about a conversion into Italian warnings, one string for each
 * finding. warning_lines builds the list in a fixed order: it tests some findings itself and
 * passes the list to the add_ helpers, which append to it or leave it alone. The small helpers at
 * the top choose singular or plural and word the line positions. The report is only read and no
 * state is kept between calls, so a report without findings gives an empty list.
 */
#include "vellaro/run_report.h"

#include <cstdio>
#include <utility>

#include "vellaro/shown_text.h"

namespace vellaro {
namespace {

// The singular is for exactly 1, so 0 would read "0 volte".
std::string times(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " volta" : " volte");
}

std::string lines(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " riga" : " righe");
}

// "alla riga M", or "in N righe, la prima alla riga M".
std::string where(const LinesOfKind& kind) {
    // The count must be at least 1, which the callers test first, since first_line is quoted
    // whatever the count. A count of 3 with first_line 12 gives "in 3 righe, la prima alla riga
    // 12"; a count of 1 gives just "alla riga 12".
    const std::string first = "alla riga " + std::to_string(kind.first_line);
    if (kind.count == 1) return first;
    return "in " + lines(kind.count) + ", la prima " + first;
}

// Each kind is tested on its own, so one report can add several of these warnings, in the order of
// the tests.
void add_odd_lines(std::vector<std::string>& warnings, const RunReport& report,
                   std::string_view lone_lf_advice) {
    if (report.lone_lf_lines.count > 0) {
        warnings.push_back("un LF senza CR, " + where(report.lone_lf_lines) +
                           ", non termina la riga, e quel che lo segue si legge come parte di "
                           "essa: " +
                           std::string(lone_lf_advice));
    }
    if (report.unquoted_prices.count > 0) {
        warnings.push_back("un prezzo senza virgolette, o con la virgola decimale, " +
                           where(report.unquoted_prices) +
                           ": se ne legge il testo senza il primo e l'ultimo carattere");
    }
    if (report.prices_without_digits.count > 0) {
        warnings.push_back("un prezzo senza cifre " + where(report.prices_without_digits) +
                           ": vale 0");
    }
    if (report.times_without_digits.count > 0) {
        warnings.push_back("un orario senza cifre " + where(report.times_without_digits) +
                           ": vale 00:00");
    }
    if (report.times_not_in_form.count > 0) {
        // The layout picks both the form named at the start and the advice at the end, so the two
        // choices must stay in step. Only the first such time is shown, which the wording says
        // when there are more lines than one.
        warnings.push_back(
            (report.quoted_layout
                 ? "un orario senza due cifre per l'ora e due per i minuti (HH:MM) "
                 : "un orario che non comincia con quattro cifre (HHMM) ") +
            where(report.times_not_in_form) +
            (report.times_not_in_form.count == 1 ? ": si legge " : ": il primo si legge ") +
            clock_text(report.first_time_not_in_form) +
            (report.quoted_layout ? "; scrivere gli orari come 09:30:00"
                                  : "; scrivere ore e minuti con due cifre ciascuno, senza "
                                    "separatori (0930)"));
    }
    if (report.ctrl_z_before_end) {
        // The byte count is exact only when all_bytes_after_ctrl_z is set; otherwise it is a lower
        // bound, worded "almeno".
        warnings.push_back(
            "un Ctrl-Z dopo la riga " + std::to_string(report.lines_read) +
            " termina il file: " + (report.all_bytes_after_ctrl_z ? "i " : "almeno ") +
            std::to_string(report.bytes_after_ctrl_z) +
            " byte che lo seguono non sono stati letti");
    }
}

// Adds one warning at most. Both names come from the input, so they go through append_shown_field,
// which escapes control characters and cuts long names short with an ellipsis.
void add_names(std::vector<std::string>& warnings, const RunReport& report) {
    if (!report.second_name) return;
    std::string line = "più di un nome nel file: '";
    append_shown_field(line, report.first_name);
    line += "' e, dalla riga " + std::to_string(report.second_name_line) + ", '";
    append_shown_field(line, *report.second_name);
    line +=
        "': le loro quotazioni si mescolano nelle stesse barre; mettere ogni nome in un file a sé";
    warnings.push_back(std::move(line));
}

void add_lag(std::vector<std::string>& warnings, const RunReport& report) {
    if (!report.first_lag) return;
    const RunReport::Lag& lag = *report.first_lag;
    // The minutes are printed as recorded, not worked out from the two clock times shown beside
    // them.
    warnings.push_back(
        "la quotazione delle " + clock_text(lag.tick) + " alla riga " + std::to_string(lag.line) +
        " viene " + std::to_string(lag.minutes) + (lag.minutes == 1 ? " minuto" : " minuti") +
        " dopo la fine della barra delle " + clock_text(lag.bar_end) +
        ", più di un periodo: le barre che seguono portano orari anteriori a quelli delle loro "
        "quotazioni; per barre all'ora delle quotazioni, convertire a parte le quotazioni da "
        "quella riga in poi");
}

}  // namespace

// The remainders keep each part to two digits, so the five characters and their terminator fit the
// buffer: 9 and 5 give "09:05", and an hour of 123 would show as 23.
std::string clock_text(const TickMoment& moment) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u", moment.hour % 100, moment.minute % 100);
    return text;
}

std::vector<std::string> warning_lines(const RunReport& report, std::string_view lone_lf_advice) {
    // Within this function the vector hides the helper lines(), which cannot be called here by its
    // plain name.
    std::vector<std::string> lines;
    if (report.lone_lf_in_first_line) {
        lines.push_back(
            "le righe finiscono con LF senza CR, e il file si legge come una riga sola: " +
            std::string(lone_lf_advice));
    }
    // The number shown is of changes, not of distinct dates.
    if (report.date_changes > 0) {
        lines.push_back("le quotazioni hanno più di una data (la data cambia " +
                        times(report.date_changes) +
                        "): le barre si formano per ora del giorno, senza distinguere i giorni");
    }
    if (report.times_backwards > 0) {
        lines.push_back("l'ora torna indietro " + times(report.times_backwards) +
                        ", la prima alla riga " + std::to_string(report.first_line_backwards) +
                        ": le quotazioni non sono in ordine di tempo");
    }
    add_names(lines, report);
    add_lag(lines, report);
    add_odd_lines(lines, report, lone_lf_advice);
    if (report.empty_bar_written) {
        lines.push_back("è stata scritta una barra senza quotazioni: i suoi prezzi valgono -1");
    }
    return lines;
}

}  // namespace vellaro
