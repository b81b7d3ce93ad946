#pragma once
// The plan crash_writer follows and test_crash_safety checks the file against.

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace paylune::crash_plan {

inline constexpr int PAYMENTS = 4;
inline constexpr int ADDED_PER_MONTH = 2;
inline constexpr std::int64_t FIRST_YEAR = 2000;

inline std::string payment_name(int n) {
    return "payment " + std::to_string(n);
}
inline double payment_amount(int n) {
    return 10.0 * n + 0.25;
}
inline std::string payment_category(int n) {
    static const char* const KEYS[] = {"direct_debit", "credit_card", "loan", "other"};
    return KEYS[(n - 1) % 4];
}

inline std::string key_of(std::int64_t year, std::int64_t month) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld", static_cast<long long>(year),
                  static_cast<long long>(month));
    return buffer;
}

/// "added YYYY-MM N": an entry added by hand to that month (copies keep the name of their first month).
inline std::string added_name(const std::string& key, int n) {
    return "added " + key + " " + std::to_string(n);
}
inline bool is_added_in(const std::string& name, const std::string& key) {
    return name.rfind("added " + key + " ", 0) == 0;
}
inline double added_amount(std::int64_t month, int n) {
    return static_cast<double>(month) + n + 0.5;
}
inline double income_of(std::int64_t month) {
    return 1000.25 + static_cast<double>(month);
}

/// The month the writer opens after (year, month): the next one, but one is skipped after months 4, 8, 12.
inline std::pair<std::int64_t, std::int64_t> month_after(std::int64_t year, std::int64_t month) {
    std::int64_t step = month % 4 == 0 ? 2 : 1;
    std::int64_t index = year * 12 + (month - 1) + step;
    return {index / 12, index % 12 + 1};
}

} // namespace paylune::crash_plan
