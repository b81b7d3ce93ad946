#include "text.h"

namespace paylune {
namespace {

bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte offset at which the (n+1)-th character starts, or the text's size.
std::size_t byte_offset_of_char(std::string_view text, std::size_t n) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_continuation(text[i]) && i > 0) continue;
        if (seen == n) return i;
        ++seen;
    }
    return text.size();
}

constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

struct ByteRange {
    unsigned char low;
    unsigned char high;
};

/// How many bytes follow a lead byte, and the range its second byte must fall in (which rules out
/// overlong forms, surrogates and code points above U+10FFFF); 0 for a byte that cannot lead.
std::size_t continuation_count(unsigned char lead, ByteRange& second) {
    second = {0x80, 0xBF};
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead == 0xE0) second = {0xA0, 0xBF};
    if (lead == 0xED) second = {0x80, 0x9F};
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead == 0xF0) second = {0x90, 0xBF};
    if (lead == 0xF4) second = {0x80, 0x8F};
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return 0;
}

/// Length of the well-formed sequence at the start of text, or minus the length of its ill-formed
/// start (at least one byte).
std::ptrdiff_t sequence_length(std::string_view text) {
    ByteRange range{};
    std::size_t following = continuation_count(static_cast<unsigned char>(text[0]), range);
    if (following == 0) return -1;
    for (std::size_t k = 1; k <= following; ++k) {
        if (k >= text.size()) return -static_cast<std::ptrdiff_t>(k);
        auto byte = static_cast<unsigned char>(text[k]);
        if (byte < range.low || byte > range.high) return -static_cast<std::ptrdiff_t>(k);
        range = {0x80, 0xBF};
    }
    return static_cast<std::ptrdiff_t>(following + 1);
}

} // namespace

std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        auto lead = static_cast<unsigned char>(text[0]);
        if (lead < 0x80) {
            if (lead != 0) out += text[0];
            text.remove_prefix(1);
            continue;
        }
        std::ptrdiff_t length = sequence_length(text);
        if (length > 0) {
            out += text.substr(0, static_cast<std::size_t>(length));
            text.remove_prefix(static_cast<std::size_t>(length));
        } else {
            out += REPLACEMENT_CHARACTER;
            text.remove_prefix(static_cast<std::size_t>(-length));
        }
    }
    return out;
}

std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 0 || !is_continuation(text[i])) ++count;
    }
    return count;
}

std::string first_chars(std::string_view text, std::size_t n) {
    return std::string(text.substr(0, byte_offset_of_char(text, n)));
}

std::string pad_right(std::string_view text, std::size_t width) {
    std::size_t length = char_count(text);
    std::string out(text);
    if (length < width) out.append(width - length, ' ');
    return out;
}

std::string pad_left(std::string_view text, std::size_t width) {
    std::size_t length = char_count(text);
    std::string out;
    if (length < width) out.assign(width - length, ' ');
    out += text;
    return out;
}

std::string cut_or_fill(std::string_view text, std::size_t width) {
    return pad_right(first_chars(text, width), width);
}

std::string upper_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

} // namespace paylune
