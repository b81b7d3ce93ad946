/*
 * Matches a statement file against the entries of one month and prints the result as tab-separated
 * text. The command checks the month, selects the store, looks up the month, reads the statement
 * and hands entries and lines to the matcher, whose result match_report formats. It returns 0 on
 * success, 1 when the month, the statement or the store fails, and 2 for a badly written month.
 */
#include "statement_command.h"

#include <charconv>
#include <map>

#include "money.h"
#include "statement_store.h"

namespace paylune {
namespace {

// Tabs separate columns and line breaks separate records in the report, so either one inside a
// name or description would break its layout.
std::string field(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

std::string one_line_message(std::string_view text) {
    return field(text);
}

} // namespace

std::string plain_amount(double amount) {
    // The largest double has 309 digits before the point; with a sign, the point and two decimals
    // it still fits. to_chars ignores the locale, so the decimal mark is a point.
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::fixed, 2);
    if (error != std::errc()) return "0.00";
    return std::string(buffer, end);
}

std::string match_report(const std::vector<MonthEntry>& entries, const BankStatement& statement,
                         const StatementMatch& match) {
    // Holds pointers into entries, which must stay unchanged while the report is built.
    std::map<std::int64_t, const MonthEntry*> by_id;
    for (const MonthEntry& entry : entries)
        by_id[entry.id] = &entry;
    std::string report;
    for (const ProposedMatch& m : match.matches) {
        // m.line is an index into statement.lines, not a line number of the file.
        const StatementLine& line = statement.lines[m.line];
        // at() throws if a match names an entry that is not in the list, rather than writing a row
        // with no name.
        report += std::to_string(m.entry_id) + "\t" + field(by_id.at(m.entry_id)->name) + "\t" +
                  iso_date(line.date) + "\t" + plain_amount(m.paid) + "\t" + field(line.description) + "\t" +
                  (m.sure ? "sure" : "unsure") + "\n";
    }
    for (std::size_t l : match.unmatched_lines) {
        const StatementLine& line = statement.lines[l];
        // An unmatched line starts with "-" in place of an entry id. The sign is turned round, so
        // 12.50 going out, stored as -12.5, prints as 12.50.
        report += "-\t" + iso_date(line.date) + "\t" + plain_amount(-line.amount) + "\t" +
                  field(line.description) + "\n";
    }
    return report;
}

int match_statement_command(const std::filesystem::path& db, const std::string& file,
                            const std::string& month_key, std::ostream& out, std::ostream& err) {
    const MonthKeyReading reading = _parse_month(month_key);
    if (!reading.acceptable || !reading.key) {
        err << "The month must be written YYYY-MM: " << one_line_message(month_key) << "\n";
        return 2;
    }
    const int year = std::stoi(reading.key->substr(0, 4));
    const int month = std::stoi(reading.key->substr(5, 2));
    set_db_path(db);
    try {
        std::optional<MonthRecord> record = find_month_on_record(year, month);
        if (!record) {
            err << "No month on record for " << *reading.key << ".\n";
            return 1;
        }
        const BankStatement statement = read_statement(file);
        const std::vector<MonthEntry> entries = get_month_entries(record->id);
        // The report is complete before any of it is written, so a failure while matching or
        // formatting leaves out untouched.
        out << match_report(entries, statement, match_statement(entries, statement.lines, year, month));
        return 0;
    } catch (const StatementError& failure) {
        // StatementError is itself a std::exception, so this handler must come before the general
        // one to name the file instead of the store.
        err << one_line_message(file) << ": " << one_line_message(failure.what()) << "\n";
    } catch (const std::exception& failure) {
        err << "Cannot read the store: " << one_line_message(failure.what()) << "\n";
    }
    return 1;
}

} // namespace paylune
