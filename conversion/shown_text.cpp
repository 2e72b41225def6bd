#include "vellaro/shown_text.h"

namespace vellaro {
namespace {

// One character of a text as a message shows it: the bytes it takes in the text, and
// either those bytes themselves or their escape.
struct ShownPiece {
    std::size_t bytes = 1;
    bool escaped = false;
    char escape[8] = {};  // "\n", or one "\xHH" for each byte
    std::size_t escape_size = 0;
};

bool is_continuation(unsigned char byte) noexcept {
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence that starts text, or 0 when none does.
std::size_t utf8_length(std::string_view text) noexcept {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length || at(1) < low || at(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!is_continuation(at(i))) return 0;
    }
    return length;
}

void append_hex_escape(ShownPiece& piece, unsigned char byte) noexcept {
    static constexpr char hex[] = "0123456789ABCDEF";
    char* out = piece.escape + piece.escape_size;
    out[0] = '\\';
    out[1] = 'x';
    out[2] = hex[byte >> 4];
    out[3] = hex[byte & 15];
    piece.escape_size += 4;
}

// The first character of a non-empty text.
ShownPiece first_piece(std::string_view text) noexcept {
    ShownPiece piece;
    const auto byte = static_cast<unsigned char>(text[0]);
    const char* named = byte == '\n' ? "\\n" : byte == '\r' ? "\\r" : byte == '\t' ? "\\t" : "";
    if (*named != '\0') {
        piece.escaped = true;
        piece.escape[0] = named[0];
        piece.escape[1] = named[1];
        piece.escape_size = 2;
        return piece;
    }
    const std::size_t length = utf8_length(text);
    // U+0080 to U+009F are controls too: some terminals act on them as on ESC [.
    const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0;
    if (length == 0 || c1 || byte < 0x20 || byte == 0x7F) {
        piece.bytes = c1 ? 2 : 1;
        piece.escaped = true;
        for (std::size_t i = 0; i < piece.bytes; ++i) {
            append_hex_escape(piece, static_cast<unsigned char>(text[i]));
        }
        return piece;
    }
    piece.bytes = length;
    return piece;
}

void append_piece(std::string& out, std::string_view text, const ShownPiece& piece) {
    if (piece.escaped) {
        out.append(piece.escape, piece.escape_size);
    } else {
        out.append(text.data(), piece.bytes);
    }
}

}  // namespace

std::string shown_text(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        const ShownPiece piece = first_piece(text);
        append_piece(shown, text, piece);
        text.remove_prefix(piece.bytes);
    }
    return shown;
}

void append_shown_field(std::string& out, std::string_view field) {
    std::size_t shown = 0;
    while (!field.empty()) {
        const ShownPiece piece = first_piece(field);
        const std::size_t characters = piece.escaped ? piece.escape_size : 1;
        if (shown + characters > shown_field_limit) {
            out += "\xE2\x80\xA6";  // …
            return;
        }
        shown += characters;
        append_piece(out, field, piece);
        field.remove_prefix(piece.bytes);
    }
}

std::string shown_field(std::string_view field) {
    std::string shown;
    append_shown_field(shown, field);
    return shown;
}

}  // namespace vellaro
