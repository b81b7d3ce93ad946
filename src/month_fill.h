#pragma once
// Bringing a month on record in line with the recurring payments: what would change, and doing it.

#include <cstdint>
#include <string>
#include <vector>

#include "database.h"

namespace paylune {

/// An unpaid entry whose recurring payment no longer gives the month an entry, and why:
/// "deleted", "inactive", "ended YYYY-MM" or "starts YYYY-MM".
struct FillRemoval {
    MonthEntry entry;
    std::string reason;
    bool operator==(const FillRemoval&) const = default;
};

/// What updating a month from the recurring payments would add and remove.
struct MonthFillPlan {
    std::int64_t month_id = 0;
    /// Active payments that apply to the month and have no entry in it, in the month's display order.
    std::vector<RecurringPayment> additions;
    /// In the month's display order.
    std::vector<FillRemoval> removals;
    bool empty() const { return additions.empty() && removals.empty(); }
    bool operator==(const MonthFillPlan&) const = default;
};

/// The plan was read before the month or its payments changed: nothing was written.
class MonthFillOutdated : public StoreError {
public:
    MonthFillOutdated();
};

/// What updating the month from the recurring payments would change; writes nothing.
MonthFillPlan plan_month_fill(std::int64_t month_id);

/// Adds and removes exactly the rows of chosen (a plan, or part of one) in one transaction. Every row
/// must still be in the month's plan as it was read, or MonthFillOutdated is thrown and nothing changes.
/// Gives the ids of the entries added, in the order of chosen.additions.
std::vector<std::int64_t> apply_month_fill(const MonthFillPlan& chosen);

} // namespace paylune
