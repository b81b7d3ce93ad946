/*
 * Formats amounts as pound text and reads typed text back into amounts, whole numbers and month
 * keys. On the way out the digits come from to_chars, then gain commas, then the pound sign, each
 * function wrapping the one before. On the way in an amount is stripped, trimmed and checked
 * against a strict grammar before it is converted. Text that does not read gives an absent value,
 * or an unacceptable month reading, rather than an exception. Month keys are split by
 * read_month_key, which in turn reads its two numbers with parse_whole here.
 */
#include "money.h"

#include "month.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

namespace paylune {
namespace {

constexpr std::string_view POUND = "\xC2\xA3";
constexpr std::string_view WHITE_SPACE = " \t\n\r\f\v";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Commas between every three digits of the leading digit run ("1234567.50" gives "1,234,567.50").
std::string with_thousands(const std::string& plain) {
    // The minus is stepped over so that it is not counted as a digit: "-123456.00" gives
    // "-123,456.00".
    std::size_t start = (!plain.empty() && plain[0] == '-') ? 1 : 0;
    std::size_t end = start;
    while (end < plain.size() && is_digit(plain[end]))
        ++end;
    std::string out = plain.substr(0, start);
    for (std::size_t i = start; i < end; ++i) {
        // A comma goes in wherever a multiple of three digits is left: for "1234567" that is
        // before index 1 (six left) and index 4 (three left). The test on start stops "123456"
        // from opening with a comma.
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
        // The pound sign is two bytes in UTF-8 and must match as a pair. Skipping one byte here
        // and one in the loop header passes both.
        if (text.substr(i, POUND.size()) == POUND) {
            i += POUND.size() - 1;
        } else if (text[i] != ',') {
            out += text[i];
        }
    }
    return out;
}

std::size_t skip_digits(std::string_view s, std::size_t i) {
    while (i < s.size() && is_digit(s[i]))
        ++i;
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
    // "5." and ".5" pass, a lone "." does not.
    if (!has_digits) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exp_end = skip_digits(s, i);
        // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
        if (exp_end == i) return false;
        i = exp_end;
    }
    return i == s.size();
}

// Whether a decimal literal that is out of the double range stands for a number below one, one that
// underflows rather than overflows: the place of its first significant digit plus its exponent.
bool underflows(std::string_view literal) {
    std::size_t i = (!literal.empty() && (literal[0] == '+' || literal[0] == '-')) ? 1 : 0;
    // The value is 0.d × 10^place with d starting at the first non-zero digit: "12.5" has place 2,
    // "0.001" has place -2. With the exponent added, "1e400" comes to 401 and overflows,
    // "0.001e-400" comes to -402 and underflows.
    long long place = 0;
    bool significant = false;
    bool after_point = false;
    for (; i < literal.size() && literal[i] != 'e' && literal[i] != 'E'; ++i) {
        if (literal[i] == '.') {
            after_point = true;
        } else if (!significant && literal[i] == '0') {
            if (after_point) --place;
        } else {
            significant = true;
            if (!after_point) ++place;
        }
    }
    if (!significant) return true;
    long long exponent = 0;
    std::string_view rest = i < literal.size() ? literal.substr(i + 1) : std::string_view{};
    bool negative = !rest.empty() && rest[0] == '-';
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) rest.remove_prefix(1);
    // The cap keeps a very long exponent from overflowing the sum.
    for (char c : rest)
        exponent = std::min(exponent * 10 + (c - '0'), 1'000'000LL);
    return place + (negative ? -exponent : exponent) <= 0;
}

// from_chars reads the C form whatever the process locale says; it takes no leading plus sign.
std::optional<double> read_double(std::string_view literal) {
    bool negative = !literal.empty() && literal[0] == '-';
    std::string_view digits = literal;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    double value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars reports the same error for too large and too small and leaves value alone. So
    // "1e-400" is made 0 here, while "1e400" falls through to absent.
    if (error == std::errc::result_out_of_range && underflows(digits)) {
        value = 0;
    } else if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

} // namespace

std::string two_decimals(double amount) {
    // The largest double has 309 digits before the point; to_chars ignores the process locale.
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::fixed, 2);
    if (error != std::errc()) return {};
    // to_chars writes no terminating zero, so the text ends at the pointer it returned.
    return std::string(buffer, end);
}

std::string grouped_amount(double amount) {
    return with_thousands(two_decimals(amount));
}

std::string money_text(double amount) {
    return std::string(POUND) + grouped_amount(amount);
}

std::string trimmed(std::string_view text) {
    std::size_t first = text.find_first_not_of(WHITE_SPACE);
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(WHITE_SPACE);
    return std::string(text.substr(first, last - first + 1));
}

std::optional<double> parse_amount(std::string_view text) {
    // Trimming comes second because taking out the pound sign can bare a space: "£ 12" becomes "
    // 12", then "12".
    std::string literal = trimmed(without_pound_and_commas(text));
    // from_chars alone would take "inf" and "nan"; the grammar check turns them away first.
    if (!is_decimal_literal(literal)) return std::nullopt;
    std::optional<double> value = read_double(literal);
    if (!value || !std::isfinite(*value) || std::fabs(*value) > MAX_AMOUNT) return std::nullopt;
    return value;
}

std::optional<std::int64_t> parse_whole(std::string_view text) {
    std::string literal = trimmed(text);
    std::string_view digits = literal;
    bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    // Only digits may remain, so a second sign, an inner space or a decimal point is refused.
    if (digits.empty() || skip_digits(digits, 0) != digits.size()) return std::nullopt;
    // Read as a magnitude first so that the most negative number reads too.
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // The negative side reaches one further: 9223372036854775808 is accepted after a minus and
    // refused without one.
    if (magnitude > most + (negative ? 1 : 0)) return std::nullopt;
    // The subtraction is done unsigned, where it wraps, because negating the lowest 64-bit value
    // as a signed number would overflow.
    if (negative) return static_cast<std::int64_t>(0 - magnitude);
    return static_cast<std::int64_t>(magnitude);
}

MonthKeyReading _parse_month(std::string_view text) {
    std::string key = trimmed(text);
    if (key.empty()) return {true, std::nullopt};
    // A leading minus would have been a second "-"; only "+" may stand before the digits.
    const std::optional<YearMonth> month = read_month_key(key);
    if (!month || month->month < 1 || month->month > 12 || month->year < 1900 || month->year > 2100)
        return {};
    // The key is rebuilt from the numbers, so "2025-6" and "2025 - 06" both come out as "2025-06".
    return {true, month_key(*month)};
}

} // namespace paylune
