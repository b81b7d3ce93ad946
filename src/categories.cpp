/*
 * Turns category keys into display text and labels back into keys through the shared table, each
 * function with its own fallback when the lookup fails.
 */
#include "categories.h"

namespace paylune {
namespace {

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Bytes of a multi-byte UTF-8 character are taken as letters, so "café" stays one word.
bool is_letter(char c) {
    // The cast matters where char is signed: these bytes are negative there and would never reach
    // 0x80.
    return is_ascii_letter(c) || static_cast<unsigned char>(c) >= 0x80;
}

char to_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char to_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string category_display(std::string_view key) {
    if (auto found = CAT_MAP.find(key)) return std::string(*found);
    std::string out;
    bool in_word = false;
    for (char c : key) {
        if (c == '_') c = ' ';
        // in_word still describes the previous character here. A digit ends a word, so tier2plan
        // becomes Tier2Plan.
        out += is_letter(c) ? (in_word ? to_lower(c) : to_upper(c)) : c;
        in_word = is_letter(c);
    }
    return out;
}

std::string category_form_label(std::string_view key) {
    return std::string(CAT_MAP.find(key).value_or(CAT_MAP.at(FALLBACK_CATEGORY)));
}

std::string category_key_for_label(std::string_view label) {
    return std::string(CAT_RMAP.find(label).value_or(FALLBACK_CATEGORY));
}

} // namespace paylune
