// Writes a large quote file for the benchmarks: one trading day, 09:00 to 17:30, ticks
// spread evenly over it, prices with four decimals on a random walk, integer volumes.
//
//   make_quotes ticker|quoted SIZE OUTPUT [--lf | --line-bytes N]
//
// SIZE is in megabytes, or in kilobytes with a k after it (200k).
// --lf ends lines with LF alone, which the converter reads as one single line.
// --line-bytes N makes ticker lines of about N bytes instead of about 34: below that, a
// one-letter name and date, whole prices and one-digit volumes (15 bytes at the least);
// above it, a longer name.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <string_view>

namespace {

constexpr int first_second = 9 * 3600;
constexpr int last_second = 17 * 3600 + 30 * 60 + 59;

struct Options {
    bool quoted = false;
    std::uint64_t bytes = 0;
    const char* output = nullptr;
    bool lf_only = false;
    std::size_t line_bytes = 34;
};

struct CloseFile {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// Builds one line at a time into a fixed buffer; no allocation per line.
class LineBuffer {
  public:
    void clear() { size_ = 0; }
    void text(std::string_view text) {
        for (char c : text) data_[size_++] = c;
    }
    void number(std::uint64_t value, int width = 0) {
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        for (int pad = width - static_cast<int>(end - digits); pad > 0; --pad) data_[size_++] = '0';
        text({digits, static_cast<std::size_t>(end - digits)});
    }
    // A price held in ten-thousandths, with exactly four decimals.
    void price(std::uint64_t ten_thousandths, char separator) {
        number(ten_thousandths / 10000);
        data_[size_++] = separator;
        number(ten_thousandths % 10000, 4);
    }
    std::string_view view() const { return {data_, size_}; }

  private:
    char data_[128];
    std::size_t size_ = 0;
};

// Prices wander by a few ten-thousandths per tick and stay within a plausible band.
class Market {
  public:
    std::uint64_t next_price() {
        int step = static_cast<int>(random_() % 7) - 3;
        price_ += step;
        if (price_ < 100000) price_ = 100000;
        if (price_ > 400000) price_ = 400000;
        return static_cast<std::uint64_t>(price_);
    }
    std::uint64_t next_volume() { return 1 + random_() % 50 * (random_() % 4 == 0 ? 100 : 10); }

  private:
    std::mt19937_64 random_{20240315};
    long price_ = 251234;  // 25,1234
};

void ticker_line(LineBuffer& line, Market& market, int second, std::size_t line_bytes) {
    const bool short_line = line_bytes < 34;
    if (short_line) {
        line.text("A\t1\t");
    } else {
        line.text("FTMIB");
        for (std::size_t i = 33; i < line_bytes && line_bytes > 34; ++i) line.text("X");
        line.text("\t20240315\t");
    }
    line.number(static_cast<unsigned>(second / 3600), 2);
    line.number(static_cast<unsigned>(second / 60 % 60), 2);
    line.text("\t");
    if (short_line) {
        line.number(market.next_price() / 10000);
        line.text("\t");
        line.number(1 + market.next_volume() % 9);
    } else {
        line.price(market.next_price(), ',');
        line.text("\t");
        line.number(market.next_volume());
    }
}

void quoted_line(LineBuffer& line, Market& market, int second) {
    line.text("\"15032024 ");
    line.number(static_cast<unsigned>(second / 3600), 2);
    line.text(":");
    line.number(static_cast<unsigned>(second / 60 % 60), 2);
    line.text(":");
    line.number(static_cast<unsigned>(second % 60), 2);
    line.text("\",\"");
    line.price(market.next_price(), '.');
    line.text("\",\"");
    line.number(market.next_volume());
    line.text("\"");
}

bool parse_options(int argc, char** argv, Options& options) {
    if (argc < 4 || argc > 6) return false;
    std::string_view layout = argv[1];
    if (layout != "ticker" && layout != "quoted") return false;
    options.quoted = layout == "quoted";
    std::string_view size = argv[2];
    std::uint64_t unit = 1000 * 1000;
    if (size.ends_with('k')) {
        size.remove_suffix(1);
        unit = 1000;
    }
    auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), options.bytes);
    if (error != std::errc() || end != size.data() + size.size()) return false;
    options.bytes *= unit;
    options.output = argv[3];
    if (argc == 5) {
        if (std::string_view(argv[4]) != "--lf") return false;
        options.lf_only = true;
    }
    if (argc == 6) {
        std::string_view bytes = argv[5];
        if (std::string_view(argv[4]) != "--line-bytes" || options.quoted) return false;
        auto [at, failed] =
            std::from_chars(bytes.data(), bytes.data() + bytes.size(), options.line_bytes);
        if (failed != std::errc() || at != bytes.data() + bytes.size()) return false;
        if (options.line_bytes > 120) return false;
    }
    return true;
}

bool generate(const Options& options, std::FILE* out) {
    const std::string_view line_end = options.lf_only ? "\n" : "\r\n";
    std::string_view header =
        options.quoted ? "\"Date\",\"Price\",\"Volume\"" : "ticker\tdate\ttime\tprice\tvolume";
    std::fwrite(header.data(), 1, header.size(), out);
    std::fwrite(line_end.data(), 1, line_end.size(), out);
    Market market;
    LineBuffer line;
    const std::uint64_t seconds = last_second - first_second + 1;
    for (std::uint64_t written = header.size(); written < options.bytes;) {
        int second = first_second + static_cast<int>(written * seconds / options.bytes);
        line.clear();
        if (options.quoted) {
            quoted_line(line, market, second);
        } else {
            ticker_line(line, market, second, options.line_bytes);
        }
        line.text(line_end);
        std::fwrite(line.view().data(), 1, line.view().size(), out);
        written += line.view().size();
    }
    return std::ferror(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fputs("usage: make_quotes ticker|quoted SIZE OUTPUT [--lf | --line-bytes N]\n",
                   stderr);
        return 2;
    }
    File out(std::fopen(options.output, "wb"));
    if (!out) {
        std::perror(options.output);
        return 1;
    }
    static char buffer[1 << 20];
    std::setvbuf(out.get(), buffer, _IOFBF, sizeof buffer);
    bool written = generate(options, out.get());
    if (std::fclose(out.release()) != 0 || !written) {
        std::perror(options.output);
        return 1;
    }
    return 0;
}
