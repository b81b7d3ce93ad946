#pragma once
// The store side of a statement import: finding a month without opening it, and applying what the user
// checked in one transaction.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database.h"

namespace paylune {

/// An entry the statement shows paid: the amount that went out and the day it went.
struct StatementPayment {
    std::int64_t entry_id = 0;
    double amount_paid = 0;
    std::string date_paid; ///< "YYYY-MM-DD"
    bool operator==(const StatementPayment&) const = default;
};

/// Money out that no entry expected, added to the month as an entry already paid.
struct StatementNewEntry {
    std::string name;
    double amount = 0;
    std::string category;
    std::optional<std::int64_t> day_of_month;
    std::string date_paid; ///< "YYYY-MM-DD"
    bool operator==(const StatementNewEntry&) const = default;
};

/// What the user checked in the review.
struct StatementApply {
    std::vector<StatementPayment> payments;
    std::vector<StatementNewEntry> new_entries;
    bool operator==(const StatementApply&) const = default;
};

/// What applying did. An entry found paid already (by another program since the review) is left as it is.
struct StatementApplied {
    int marked_paid = 0;
    int already_paid = 0;
    int added = 0;
    bool operator==(const StatementApplied&) const = default;
};

/// Marks the payments' entries paid and adds the new entries, all in one transaction: a failure changes
/// nothing. An entry that is not of the month is refused with a StoreError. added_ids, when given, gets
/// the ids of the entries added.
StatementApplied apply_statement(std::int64_t month_id, const StatementApply& checked,
                                 std::vector<std::int64_t>* added_ids = nullptr);

/// The month's record when it is on record; never creates the month, nor the store file.
std::optional<MonthRecord> find_month_on_record(std::int64_t year, std::int64_t month);

} // namespace paylune
