/*
 * Does the arithmetic on year and month pairs: key text out and in, single steps, distances and
 * names. Steps are held to the range of within_step_years, while keys and distances take any
 * 64-bit numbers. read_month_key relies on parse_whole for its numbers and leaves range checks to
 * its callers.
 */
#include "month.h"

#include <cstdio>
#include <limits>

#include "money.h"

namespace paylune {
namespace {

std::optional<YearMonth> if_within_step_years(YearMonth month) {
    if (!within_step_years(month)) return std::nullopt;
    return month;
}

} // namespace

bool within_step_years(YearMonth month) {
    return month.year >= FIRST_STEP_YEAR && month.year <= LAST_STEP_YEAR && month.month >= 1 &&
           month.month <= 12;
}

std::string month_key(std::int64_t year, std::int64_t month) {
    // Two 64-bit numbers of up to 20 characters each, the dash and the terminator need 42 bytes.
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld", static_cast<long long>(year),
                  static_cast<long long>(month));
    return buffer;
}

std::string month_key(YearMonth month) {
    return month_key(month.year, month.month);
}

std::optional<YearMonth> read_month_key(std::string_view text) {
    const std::size_t dash = text.find('-');
    // The one dash is the separator, so "2025-06-01" is refused and neither number can carry a
    // minus.
    if (dash == std::string_view::npos || text.find('-', dash + 1) != std::string_view::npos)
        return std::nullopt;
    const std::optional<std::int64_t> year = parse_whole(text.substr(0, dash));
    const std::optional<std::int64_t> month = parse_whole(text.substr(dash + 1));
    if (!year || !month) return std::nullopt;
    return YearMonth{*year, *month};
}

std::optional<YearMonth> previous_month(YearMonth month) {
    // Checking before the move also keeps the year arithmetic below from overflowing on an extreme
    // year.
    if (!within_step_years(month)) return std::nullopt;
    return if_within_step_years(month.month > 1 ? YearMonth{month.year, month.month - 1}
                                                : YearMonth{month.year - 1, 12});
}

std::optional<YearMonth> next_month(YearMonth month) {
    if (!within_step_years(month)) return std::nullopt;
    // December rolls over: 2025-12 gives 2026-01, while 9999-12 gives 10000-01, which the second
    // check turns into absent.
    return if_within_step_years(month.month < 12 ? YearMonth{month.year, month.month + 1}
                                                 : YearMonth{month.year + 1, 1});
}

std::int64_t months_between(YearMonth from, YearMonth to) {
    // Wide arithmetic: a stored year can be any 64-bit number.
    const __int128 months =
        (static_cast<__int128>(to.year) - from.year) * 12 + (static_cast<__int128>(to.month) - from.month);
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    if (months > most) return most;
    if (months < least) return least;
    return static_cast<std::int64_t>(months);
}

std::optional<std::string_view> month_name(std::int64_t month) {
    if (month < 1 || month > 12) return std::nullopt;
    return MONTH_NAMES[static_cast<std::size_t>(month)];
}

} // namespace paylune
