#pragma once
// The --match-statement command: the matches a statement proposes for a month, printed for scripts.

#include <filesystem>
#include <ostream>
#include <string>

#include "statement.h"
#include "statement_match.h"

namespace paylune {

/// The amount with two decimals and "." whatever the locale: 12.5 gives "12.50".
std::string plain_amount(double amount);

/// The tab-separated lines of a match: per proposed match "id, name, YYYY-MM-DD, amount, payee, sure|unsure",
/// then per line of money out left unmatched "-, YYYY-MM-DD, amount, payee". Tabs and line breaks inside
/// names become spaces.
std::string match_report(const std::vector<MonthEntry>& entries, const BankStatement& statement,
                         const StatementMatch& match);

/// Reads the statement and prints the proposed matches for the month key "YYYY-MM" of the store file db,
/// changing nothing (neither the month nor the file is created). 0 on success; otherwise a one-line
/// message on err and a non-zero status. Points the store at db.
int match_statement_command(const std::filesystem::path& db, const std::string& file,
                            const std::string& month_key, std::ostream& out, std::ostream& err);

} // namespace paylune
