#include "categories.h"

namespace paylune {
namespace {

std::vector<std::string> labels_of(const std::vector<std::pair<std::string, std::string>>& categories) {
    std::vector<std::string> labels;
    for (const auto& [key, label] : categories) labels.push_back(label);
    return labels;
}

std::map<std::string, std::string>
key_to_label(const std::vector<std::pair<std::string, std::string>>& categories) {
    return {categories.begin(), categories.end()};
}

std::map<std::string, std::string>
label_to_key(const std::vector<std::pair<std::string, std::string>>& categories) {
    std::map<std::string, std::string> map;
    for (const auto& [key, label] : categories) map.emplace(label, key);
    return map;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Bytes of a multi-byte UTF-8 character are taken as letters, so "café" stays one word.
bool is_letter(char c) { return is_ascii_letter(c) || static_cast<unsigned char>(c) >= 0x80; }

char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

const std::vector<std::pair<std::string, std::string>> CATEGORIES = {
    {"direct_debit", "Direct Debit"}, {"credit_card", "Credit Card"}, {"loan", "Loan / Debt"},
    {"variable", "Variable"},         {"other", "Other"},
};
const std::vector<std::string> CAT_LABELS = labels_of(CATEGORIES);
const std::map<std::string, std::string> CAT_MAP = key_to_label(CATEGORIES);
const std::map<std::string, std::string> CAT_RMAP = label_to_key(CATEGORIES);

const std::array<std::string, 13> MONTH_NAMES = {
    "",     "January", "February",  "March",   "April",    "May",     "June",
    "July", "August",  "September", "October", "November", "December",
};

std::string category_display(std::string_view key) {
    if (auto found = CAT_MAP.find(std::string(key)); found != CAT_MAP.end()) return found->second;
    std::string out;
    bool in_word = false;
    for (char c : key) {
        if (c == '_') c = ' ';
        out += is_letter(c) ? (in_word ? to_lower(c) : to_upper(c)) : c;
        in_word = is_letter(c);
    }
    return out;
}

std::string category_form_label(std::string_view key) {
    auto found = CAT_MAP.find(std::string(key));
    return found != CAT_MAP.end() ? found->second : "Other";
}

std::string category_key_for_label(std::string_view label) {
    auto found = CAT_RMAP.find(std::string(label));
    return found != CAT_RMAP.end() ? found->second : "other";
}

} // namespace paylune
