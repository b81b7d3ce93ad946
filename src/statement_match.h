#pragma once
// Which unpaid entries of a month a statement pays: a pure function over the entries and the lines.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "database.h"
#include "statement.h"

namespace paylune {

/// How far the amount that went out may be from the scheduled amount, as a fraction of it:
/// 10 % for the variable category, none for the others.
double amount_tolerance(std::string_view category);
/// How much of the entry's name the line's description holds, from 0 to 1: words compared without
/// case or punctuation ("Council Tax" against "COUNCIL TAX DD" gives 1).
double name_overlap(std::string_view entry_name, std::string_view description);

/// One entry and the statement line proposed as its payment.
struct ProposedMatch {
    std::int64_t entry_id = 0;
    std::size_t line = 0; ///< index into the statement's lines
    double paid = 0;      ///< the amount that went out, positive
    bool sure = false;    ///< the name fits, and no other pairing scores the same
    bool operator==(const ProposedMatch&) const = default;
};

struct StatementMatch {
    std::vector<ProposedMatch> matches;          ///< in the order of the entries
    std::vector<std::int64_t> unmatched_entries; ///< unpaid entries no line pays, in entry order
    std::vector<std::size_t> unmatched_lines; ///< money out in the month that no entry takes, in file order
    std::vector<std::size_t> outside_month;   ///< money out dated in another month, never matched
    bool operator==(const StatementMatch&) const = default;
};

/// Pairs each unpaid entry of the month with at most one line of money going out in that month, and each
/// line with at most one entry, so that the pairs' scores (amount first, then name, then the day) add up
/// to the most. Paid entries and money coming in take no part.
StatementMatch match_statement(const std::vector<MonthEntry>& entries,
                               const std::vector<StatementLine>& lines, int year, int month);

} // namespace paylune
