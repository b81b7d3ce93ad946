#pragma once
// The calendar month as every part of the program counts it: its key "YYYY-MM", its neighbours, the
// distance between two months and its English name.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace paylune {

/// English month names, index 1 to 12 (index 0 is empty).
inline constexpr std::array<std::string_view, 13> MONTH_NAMES = {
    "",     "January", "February",  "March",   "April",    "May",      "June",
    "July", "August",  "September", "October", "November", "December",
};

/// The years the dashboard steps through. Inside them every key has four year digits, so the text order
/// of keys (which the store compares) is the calendar order: "10000-01" would sort before "2026-06".
inline constexpr std::int64_t FIRST_STEP_YEAR = 1000;
inline constexpr std::int64_t LAST_STEP_YEAR = 9999;

struct YearMonth {
    std::int64_t year = 0;
    std::int64_t month = 0; ///< 1 to 12
    auto operator<=>(const YearMonth&) const = default;
};

/// Whether the month is 1 to 12 of a year from FIRST_STEP_YEAR to LAST_STEP_YEAR.
bool within_step_years(YearMonth month);

/// "YYYY-MM": the year in at least four digits, the month in two ("2025-06", "0999-12").
std::string month_key(std::int64_t year, std::int64_t month);
std::string month_key(YearMonth month);

/// Reads text of two whole numbers around one "-" (each may have a sign and surrounding white space);
/// absent otherwise. The numbers are not range-checked: a stored key may hold anything.
std::optional<YearMonth> read_month_key(std::string_view text);

/// The month before, or absent when that would leave FIRST_STEP_YEAR to LAST_STEP_YEAR.
std::optional<YearMonth> previous_month(YearMonth month);
/// The month after, or absent when that would leave FIRST_STEP_YEAR to LAST_STEP_YEAR.
std::optional<YearMonth> next_month(YearMonth month);

/// Whole months from `from` to `to` (negative when `to` is earlier), for any 64-bit year; a distance
/// beyond the 64-bit range is held at its edge.
std::int64_t months_between(YearMonth from, YearMonth to);

/// The English name of month 1 to 12; absent for any other number. Callers choose what stands in:
/// the history shows the number itself, a report refuses the month.
std::optional<std::string_view> month_name(std::int64_t month);

} // namespace paylune
