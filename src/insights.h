#pragma once
// Answers worked out from what the store holds: when a debt is cleared and when a bill is due.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "database.h"

namespace paylune {

/// When a balance is cleared at a payment's amount, the current month's payment counted as the first.
struct DebtProjection {
    double balance = 0;
    double amount = 0;
    std::int64_t months_left = 0; ///< the balance over the amount, rounded up
    std::int64_t cleared_in = 0;  ///< month_index of the month that clears it
    bool beyond_reach = false;    ///< more than MAX_PROJECTED_MONTHS: no month is named
    /// With a readable last payment month: the month, and what paying through it leaves.
    std::optional<std::int64_t> last_month;
    double still_owed = 0;     ///< the last month comes too early
    double more_than_owed = 0; ///< the last month comes after the month that clears it
    bool operator==(const DebtProjection&) const = default;
};

/// A thousand years: a projection further out names no month.
inline constexpr std::int64_t MAX_PROJECTED_MONTHS = 12'000;

/// The projection for a balance above 0 paid at an amount above 0; absent otherwise.
std::optional<DebtProjection> project_debt(std::optional<double> balance, double amount,
                                           const std::optional<std::string>& end_month,
                                           const LocalTime& today);
/// The projection of a recurring payment's outstanding balance at its amount and last payment month.
std::optional<DebtProjection> project_debt(const RecurringPayment& payment, const LocalTime& today);
/// The projection in lines of text, as the Balance tooltip and the history dialog show it.
std::vector<std::string> projection_lines(const DebtProjection& projection);

/// When an unpaid entry with a day falls due, said against today: "Due in 3 days", "Due today",
/// "Overdue by 2 days" in the current month, "Unpaid, was due 30 April 2025" in a month before it;
/// absent for a paid entry, an entry without a day and a month after the current one.
std::optional<std::string> due_text(const MonthEntry& entry, std::int64_t year, std::int64_t month,
                                    const LocalTime& today);

} // namespace paylune
