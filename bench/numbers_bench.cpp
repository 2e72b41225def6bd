// Microbenchmarks of the per-line work: the number routines and the cutting of whole lines,
// on texts shaped like those of the generated inputs.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "conversion/cutting/kernel.h"
#include "conversion/layouts.h"
#include "conversion/numbers.h"
#include "vellaro/failure.h"

namespace {

using vellaro::Layout;

// Splits a price held in ten-thousandths: 251234 with ',' gives "25,1234", and 100007 gives
// "10,0007", its remainder 7 padded with three zeros. The remainder is at most 9999, so it has one
// to four digits and the padding length can't go below zero.
std::string four_decimals(unsigned ten_thousandths, char separator) {
    std::string digits = std::to_string(ten_thousandths % 10000);
    return std::to_string(ten_thousandths / 10000) + separator +
           std::string(4 - digits.size(), '0') + digits;
}

// Varied texts so that no branch learns a single length.
std::vector<std::string> prices(char separator) {
    // The fixed seed gives the same texts on every call and every run, so timings can be compared.
    // The values run from 100000 to 399999, that is 10.0000 to 39.9999.
    std::mt19937 random(1);
    std::vector<std::string> texts;
    for (int i = 0; i < 4096; ++i)
        texts.push_back(four_decimals(100000 + random() % 300000, separator));
    return texts;
}

std::vector<std::string> volumes() {
    // Whole numbers from 1 to 5000, so one to four digits, again from a fixed seed.
    std::mt19937 random(2);
    std::vector<std::string> texts;
    for (int i = 0; i < 4096; ++i) texts.push_back(std::to_string(1 + random() % 5000));
    return texts;
}

// Line i's time: one that changes at every line, or, as in a day's file, every 64 lines.
std::string changing_time(std::size_t i) {
    return std::to_string(1000 + i % 7 * 100 + i % 60);
}

std::string minute_time(std::size_t i) {
    const std::size_t minute = 10 * 60 + i / 64;
    char time[8];
    std::snprintf(time, sizeof time, "%02zu%02zu", minute / 60 % 24, minute % 60);
    return time;
}

std::vector<std::string> ticker_lines(std::string (*time_of)(std::size_t) = changing_time) {
    std::vector<std::string> lines;
    auto price = prices(',');
    auto volume = volumes();
    // One index serves both lists, which relies on prices() and volumes() making the same number
    // of texts.
    for (std::size_t i = 0; i < price.size(); ++i) {
        lines.push_back("FTMIB\t20240315\t" + time_of(i) + '\t' + price[i] + '\t' + volume[i]);
    }
    return lines;
}

std::vector<std::string> quoted_lines() {
    std::vector<std::string> lines;
    auto price = prices('.');
    auto volume = volumes();
    for (std::size_t i = 0; i < price.size(); ++i) {
        // Adding 10 keeps minutes (10 to 59) and seconds (10 to 58) at two digits without padding.
        lines.push_back("\"15032024 10:" + std::to_string(10 + i % 50) + ":" +
                        std::to_string(10 + i % 49) + "\",\"" + price[i] + "\",\"" + volume[i] +
                        "\"");
    }
    return lines;
}

// The callers build the texts before the timed loop, so only the parsing is measured. The texts
// must not be empty, since the index wraps with a modulo by their count.
void run_decimals(benchmark::State& state, const std::vector<std::string>& texts, char separator) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vellaro::parse_decimal(texts[i++ % texts.size()], separator));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ParseDecimalPrice(benchmark::State& state) {
    run_decimals(state, prices(','), ',');
}
BENCHMARK(BM_ParseDecimalPrice);

void BM_ParseDecimalVolume(benchmark::State& state) {
    run_decimals(state, volumes(), ',');
}
BENCHMARK(BM_ParseDecimalVolume);

void BM_ParseIntOrZero(benchmark::State& state) {
    const std::vector<std::string> texts = {"09", "17", "30", "05", "12", "59"};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vellaro::parse_int_or_zero(texts[i++ % texts.size()]));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseIntOrZero);

void run_cuts(benchmark::State& state, const std::vector<std::string>& lines,
              const Layout& layout) {
    std::size_t i = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string& line = lines[i++ % lines.size()];
        benchmark::DoNotOptimize(layout.cut(line));
        // The two extra bytes stand for the CR LF that these lines lack, so the byte rate compares
        // with that of the block benchmarks, whose text includes it.
        bytes += line.size() + 2;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_CutTickerLine(benchmark::State& state) {
    run_cuts(state, ticker_lines(), vellaro::ticker_layout);
}
BENCHMARK(BM_CutTickerLine);

void BM_CutQuotedLine(benchmark::State& state) {
    run_cuts(state, quoted_lines(), vellaro::quoted_layout);
}
BENCHMARK(BM_CutQuotedLine);

// A block of lines as the reader hands it to the cutting, CR LF line ends included.
std::string block_of(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

void run_block_cuts(benchmark::State& state, const std::vector<std::string>& lines,
                    const Layout& layout, const vellaro::CuttingKernel& kernel) {
    const std::string text = block_of(lines);
    vellaro::TickList ticks;
    for (auto _ : state) {
        // Without this, the ticks of every pass would pile up in the one list that all passes
        // share.
        ticks.clear();
        kernel.cut_lines(layout, text, ticks);
        benchmark::DoNotOptimize(ticks.data());
    }
    // One iteration cuts the whole block, so the items are lines: 4096 of them per pass with the
    // generated inputs.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Block cuts with each kernel this processor runs, or with the one VELLARO_KERNEL names.
void register_block_cuts() {
    std::vector<const vellaro::CuttingKernel*> kernels = vellaro::supported_kernels();
    // The named kernel replaces the whole list. A name that is refused throws a Failure, which
    // main reports.
    if (const char* name = std::getenv("VELLARO_KERNEL")) kernels = {&vellaro::kernel_named(name)};
    for (const vellaro::CuttingKernel* kernel : kernels) {
        // Appended, not added: g++ 12 warns falsely of an overlap in the sum of two strings.
        std::string ticker_name = "BM_CutTickerBlock/";
        ticker_name.append(kernel->name);
        std::string minute_name = "BM_CutTickerMinuteBlock/";
        minute_name.append(kernel->name);
        std::string quoted_name = "BM_CutQuotedBlock/";
        quoted_name.append(kernel->name);
        // The lambda copies the pointer because it runs only later, from RunSpecifiedBenchmarks,
        // when this loop's variable is gone.
        benchmark::RegisterBenchmark(ticker_name.c_str(), [kernel](benchmark::State& state) {
            run_block_cuts(state, ticker_lines(), vellaro::ticker_layout, *kernel);
        });
        benchmark::RegisterBenchmark(minute_name.c_str(), [kernel](benchmark::State& state) {
            // Differs from the benchmark above only in its times, so the gap between the two shows
            // what runs of equal times change.
            run_block_cuts(state, ticker_lines(minute_time), vellaro::ticker_layout, *kernel);
        });
        benchmark::RegisterBenchmark(quoted_name.c_str(), [kernel](benchmark::State& state) {
            run_block_cuts(state, quoted_lines(), vellaro::quoted_layout, *kernel);
        });
    }
}

void BM_AppendFixed(benchmark::State& state) {
    std::string out;
    double value = 25.1234;
    for (auto _ : state) {
        out.clear();
        vellaro::append_fixed(out, value, 4, ',');
        benchmark::DoNotOptimize(out.data());
        // Moves the last written decimal, 25.1234 to 25.1235, so that successive passes don't
        // format the same number.
        value += 0.0001;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendFixed);

}  // namespace

int main(int argc, char** argv) {
    try {
        // Must come before the run below, which sees only registered benchmarks; those under
        // BENCHMARK register themselves before main starts.
        register_block_cuts();
    } catch (const vellaro::Failure& failure) {
        std::cerr << "numbers_bench: VELLARO_KERNEL: " << failure.what() << "\n";
        return 2;
    }
    // Takes the library's own flags out of argv, so whatever the next check still finds there is
    // unknown and ends the program with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
