/*
 * Builds and recognises the names that replacements are written under. Building and matching both
 * shorten the target through target_part, so an entry made for a very long target is still matched
 * to it. The random part is drawn separately and handed in by the caller.
 */
#include "unfinished_names.h"

#include <algorithm>
#include <random>

namespace vellaro {
namespace {

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t longest_entry = 255;
// 227 bytes with these sizes: 255 less the dot, 8 random characters and the 19-byte suffix.
constexpr std::size_t longest_target_part =
    longest_entry - 1 - unfinished_random_size - unfinished_suffix.size();

bool is_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The target's part of the entry: whole, or cut before a UTF-8 character that would not fit.
std::string_view target_part(std::string_view target) {
    if (target.size() <= longest_target_part) return target;
    // target[size] is the first byte left out; a continuation byte there means a split character,
    // so one held in bytes 226 and 227 moves the cut back to 226.
    std::size_t size = longest_target_part;
    while (size > 0 && is_continuation(target[size])) --size;
    return target.substr(0, size);
}

}  // namespace

std::string unfinished_random_part() {
    std::random_device source;
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string part(unfinished_random_size, ' ');
    for (char& c : part) c = alphabet[pick(source)];
    return part;
}

std::string unfinished_entry(std::string_view target, std::string_view random_part) {
    std::string entry(target_part(target));
    entry += '.';
    entry += random_part;
    entry += unfinished_suffix;
    return entry;
}

bool is_unfinished_entry_of(std::string_view entry, std::string_view target) {
    if (entry.size() == target.size() + unfinished_suffix.size() && entry.starts_with(target) &&
        entry.ends_with(unfinished_suffix)) {
        return true;
    }
    const std::string_view part = target_part(target);
    // Length is compared first, which keeps entry[part.size()] within the entry.
    if (entry.size() != part.size() + 1 + unfinished_random_size + unfinished_suffix.size() ||
        !entry.starts_with(part) || entry[part.size()] != '.' ||
        !entry.ends_with(unfinished_suffix)) {
        return false;
    }
    const std::string_view random = entry.substr(part.size() + 1, unfinished_random_size);
    return std::all_of(random.begin(), random.end(),
                       [](char c) { return alphabet.find(c) != std::string_view::npos; });
}

}  // namespace vellaro
