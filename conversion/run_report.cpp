#include "vellaro/run_report.h"

#include <cstdio>

namespace vellaro {
namespace {

std::string times(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " volta" : " volte");
}

}  // namespace

std::string clock_text(const TickMoment& moment) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u", moment.hour % 100, moment.minute % 100);
    return text;
}

std::vector<std::string> warning_lines(const RunReport& report, std::string_view lone_lf_advice) {
    std::vector<std::string> lines;
    if (report.lone_lf_in_first_line) {
        lines.push_back(
            "le righe finiscono con LF senza CR, e il file si legge come una riga sola: " +
            std::string(lone_lf_advice));
    }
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
    if (report.empty_bar_written) {
        lines.push_back("è stata scritta una barra senza quotazioni: i suoi prezzi valgono -1");
    }
    return lines;
}

}  // namespace vellaro
