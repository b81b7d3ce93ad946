#include "text.h"

namespace paylune {
namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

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

} // namespace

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
