/*
 * Reduces text to plain words for comparing and finds line numbers, byte by byte and without a
 * locale. words splits what fold returns, so both agree on what a word is.
 */
#include "statement_text.h"

namespace paylune::statement_text {
namespace {

bool is_word_byte(char c) {
    // char may be signed, and then bytes from 0x80 up would compare as negative.
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || u >= 0x80;
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string fold(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool gap = false;
    for (char c : text) {
        if (!is_word_byte(c)) {
            // The space is only noted here and written before the next word byte, so none leads or
            // trails: " A--b. " gives "a b".
            gap = !out.empty();
            continue;
        }
        if (gap) out += ' ';
        gap = false;
        out += lower(c);
    }
    return out;
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    const std::string folded = fold(text);
    std::size_t start = 0;
    while (start < folded.size()) {
        std::size_t end = folded.find(' ', start);
        if (end == std::string::npos) end = folded.size();
        out.push_back(folded.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

int line_of_offset(std::string_view text, std::size_t offset) {
    int line = 1;
    // An offset past the end gives the last line. The CR of a CRLF is passed over and its LF
    // counted.
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n')
            ++line;
        else if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))
            ++line;
    }
    return line;
}

} // namespace paylune::statement_text
