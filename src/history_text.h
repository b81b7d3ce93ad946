#pragma once
// The texts the history screen shows for a month: its title and the detail beside the month list.

#include <string>
#include <vector>

#include "records.h"

namespace paylune {

/// "June 2025"; a stored month outside 1 to 12 shows its number in place of a name ("13 2025").
std::string history_month_title(const MonthRecord& month);

/// The detail of one month: the summary figures, a rule, "PAYMENTS", a rule, then a line per entry in the
/// order given. Lines are joined by "\n", with no line break at the end.
std::string history_detail_text(const MonthSummary& summary, const std::vector<MonthEntry>& entries);

} // namespace paylune
