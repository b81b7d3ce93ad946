#include "money.h"

#include "month.h"

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace paylune {
namespace {

constexpr std::string_view POUND = "\xC2\xA3";
constexpr std::string_view WHITE_SPACE = " \t\n\r\f\v";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Commas between every three digits of the leading digit run ("1234567.50" gives "1,234,567.50").
std::string with_thousands(const std::string& plain) {
    std::size_t start = (!plain.empty() && plain[0] == '-') ? 1 : 0;
    std::size_t end = start;
    while (end < plain.size() && is_digit(plain[end])) ++end;
    std::string out = plain.substr(0, start);
    for (std::size_t i = start; i < end; ++i) {
        if (i > start && (end - i) % 3 == 0) out += ',';
        out += plain[i];
    }
    out += plain.substr(end);
    return out;
}

std::string without_pound_and_commas(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, POUND.size()) == POUND) {
            i += POUND.size() - 1;
        } else if (text[i] != ',') {
            out += text[i];
        }
    }
    return out;
}

std::size_t skip_digits(std::string_view s, std::size_t i) {
    while (i < s.size() && is_digit(s[i])) ++i;
    return i;
}

// [sign] (digits [. digits] | . digits) [(e|E) [sign] digits], nothing else.
bool is_decimal_literal(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t int_end = skip_digits(s, i);
    bool has_digits = int_end > i;
    i = int_end;
    if (i < s.size() && s[i] == '.') {
        std::size_t frac_end = skip_digits(s, i + 1);
        has_digits = has_digits || frac_end > i + 1;
        i = frac_end;
    }
    if (!has_digits) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp_end = skip_digits(s, i);
        if (exp_end == i) return false;
        i = exp_end;
    }
    return i == s.size();
}

// strtod honours the process locale, which the GUI sets from the user's: read with the C locale.
double read_c_locale_double(const std::string& literal) {
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(literal.c_str(), nullptr, c_locale);
}

} // namespace

std::string two_decimals(double amount) {
    char buffer[400];
    int n = std::snprintf(buffer, sizeof buffer, "%.2f", amount);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<std::size_t>(n));
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), "%.2f", amount);
    big.resize(static_cast<std::size_t>(n));
    return big;
}

std::string grouped_amount(double amount) { return with_thousands(two_decimals(amount)); }

std::string money_text(double amount) { return std::string(POUND) + grouped_amount(amount); }

std::string trimmed(std::string_view text) {
    std::size_t first = text.find_first_not_of(WHITE_SPACE);
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(WHITE_SPACE);
    return std::string(text.substr(first, last - first + 1));
}

std::optional<double> parse_amount(std::string_view text) {
    std::string literal = trimmed(without_pound_and_commas(text));
    if (!is_decimal_literal(literal)) return std::nullopt;
    double value = read_c_locale_double(literal);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int64_t> parse_whole(std::string_view text) {
    std::string literal = trimmed(text);
    std::size_t i = (!literal.empty() && (literal[0] == '+' || literal[0] == '-')) ? 1 : 0;
    if (i == literal.size() || skip_digits(literal, i) != literal.size()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(literal.c_str(), &end, 10);
    if (errno == ERANGE) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

MonthKeyReading _parse_month(std::string_view text) {
    std::string key = trimmed(text);
    if (key.empty()) return {true, std::nullopt};
    // A leading minus would have been a second "-"; only "+" may stand before the digits.
    const std::optional<YearMonth> month = read_month_key(key);
    if (!month || month->month < 1 || month->month > 12 || month->year < 1900 || month->year > 2100) return {};
    return {true, month_key(*month)};
}

} // namespace paylune
