#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace paylune {

/// "£1,234.50", "£-12.50", "£0.00".
std::string money_text(double amount);
/// The amount with comma thousands separators and two decimals, no pound sign: "1,234.50", "-12.50".
std::string grouped_amount(double amount);
/// Two decimals, no separators, no pound sign: 1234.5 gives "1234.50".
std::string two_decimals(double amount);

/// The largest amount, either side of zero, that any amount field accepts: a trillion pounds.
inline constexpr double MAX_AMOUNT = 1'000'000'000'000.0;

/// Reads typed money: every "£" and "," removed, then a finite decimal with optional sign and
/// surrounding white space, no larger than MAX_AMOUNT either side of zero. Absent when it does not read.
/// Neither reading nor the money texts above depend on the process locale.
std::optional<double> parse_amount(std::string_view text);
/// Reads a whole decimal number with optional sign and surrounding white space.
std::optional<std::int64_t> parse_whole(std::string_view text);

/// What the month-key reader made of a typed month.
struct MonthKeyReading {
    bool acceptable = false;
    std::optional<std::string> key; ///< "YYYY-MM", absent for a blank field
    bool operator==(const MonthKeyReading&) const = default;
};
/// Reads "YYYY-MM" (year 1900 to 2100, month 1 to 12); blank text is acceptable and absent.
MonthKeyReading _parse_month(std::string_view text);

/// Text trimmed of surrounding white space.
std::string trimmed(std::string_view text);

} // namespace paylune
