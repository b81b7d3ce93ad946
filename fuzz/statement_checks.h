/*
 * Holds the rules for both outcomes of reading a statement. A refusal goes to check_refusal; an
 * accepted statement goes to check_statement and then to check_matching. That order matters,
 * because check_matching takes the first line as it comes and check_statement aborts on a
 * statement without lines.
 */
#pragma once
// What every statement the readers accept must hold, and what matching it against a month must keep.

#include <cmath>
#include <set>
#include <string>

#include "checks.h"
#include "statement.h"
#include "statement_match.h"

namespace paylune::fuzz {

inline void check_refusal(const StatementError& refused, std::string_view input) {
    const std::string message = refused.what();
    require(!message.empty() && message.back() == '.', "a refusal is one sentence", input);
    require(message.starts_with("Line ") || message.starts_with("The ") || message.starts_with("Cannot "),
            "a refusal names the line or the file", input);
    require(is_valid_utf8(message), "a refusal is UTF-8 text", input);
}

inline void check_statement(const BankStatement& statement, std::string_view input) {
    require(!statement.lines.empty(), "an accepted statement has lines", input);
    int previous = 0;
    for (const StatementLine& line : statement.lines) {
        // Equal numbers pass, so two entries may come from one line of the file; a number that
        // goes back, or is below 1, breaks the rule.
        require(line.line >= 1 && line.line >= previous, "lines come in file order", input);
        previous = line.line;
        // The date is written as ISO text and parsed again; a day the parser refuses or reads as
        // another does not compare equal.
        require(parse_statement_date(iso_date(line.date)) == line.date, "a line's date is a real date",
                input);
        require(std::isfinite(line.amount), "a line's amount is finite", input);
        require(is_valid_utf8(line.description), "a description is UTF-8 text", input);
        require(line.description.find_first_of("\r\n") == std::string::npos, "a description is one line",
                input);
    }
}

/// Matches the statement against entries made from its own lines, in the month of its first line.
inline void check_matching(const BankStatement& statement, std::string_view input) {
    std::vector<MonthEntry> entries;
    for (std::size_t i = 0; i < statement.lines.size() && i < 8; ++i) {
        MonthEntry entry;
        entry.id = static_cast<std::int64_t>(i) + 1;
        entry.name = statement.lines[i].description;
        // The sign is dropped, so a line paying in 12.50 also gets an entry of 12.50, which tempts
        // the matcher to pair it with incoming money.
        entry.amount = std::fabs(statement.lines[i].amount);
        entry.category = i % 2 ? "variable" : "direct_debit";
        entry.day_of_month = statement.lines[i].date.day;
        // The fourth entry, with id 4, is the one already paid; the check on id 4 below relies on
        // this.
        entry.is_paid = i == 3 ? 1 : 0;
        entries.push_back(entry);
    }
    const CivilDate month = statement.lines[0].date;
    const StatementMatch match = match_statement(entries, statement.lines, month.year, month.month);
    std::set<std::int64_t> taken_entries;
    std::set<std::size_t> taken_lines;
    for (const ProposedMatch& m : match.matches) {
        require(taken_entries.insert(m.entry_id).second, "an entry is matched at most once", input);
        require(taken_lines.insert(m.line).second, "a line is matched at most once", input);
        require(m.entry_id != 4, "a paid entry is never matched", input);
        // An index past the last line makes at() throw instead of reading beyond the lines.
        const StatementLine& line = statement.lines.at(m.line);
        // The comparison is exact: a line of -12.50 must give a paid amount of 12.50.
        require(line.amount < 0 && m.paid == -line.amount, "only money going out is matched", input);
        require(line.date.year == month.year && line.date.month == month.month,
                "only lines of the month match", input);
    }
    for (std::size_t l : match.unmatched_lines)
        require(!taken_lines.count(l), "an unmatched line is not also matched", input);
}

} // namespace paylune::fuzz
