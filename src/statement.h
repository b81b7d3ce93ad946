#pragma once
// Bank statements read from a file: CSV in the common UK layouts, OFX and QFX. Every line keeps the
// line of the file it came from, so a fault can be named where the user can find it.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace paylune {

/// A statement the reader refuses; what() names the line and the problem in one sentence.
class StatementError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Statements larger than this are refused before they are read.
inline constexpr std::uintmax_t MAX_STATEMENT_BYTES = 10 * 1024 * 1024;

struct CivilDate {
    int year = 0;
    int month = 0; ///< 1 to 12
    int day = 0;   ///< 1 to the length of the month
    auto operator<=>(const CivilDate&) const = default;
};

/// "YYYY-MM-DD".
std::string iso_date(const CivilDate& date);

/// One transaction of the statement.
struct StatementLine {
    int line = 0; ///< line of the file where it starts, from 1
    CivilDate date;
    double amount = 0; ///< signed: negative for money going out
    std::string description;
    bool operator==(const StatementLine&) const = default;
};

/// Which CSV column holds what; -1 for none. A usable mapping has a date, a description, and either a
/// signed amount or a paid-out column (a paid-in column is optional beside it).
struct ColumnMapping {
    int date = -1;
    int description = -1;
    int amount = -1;
    int paid_out = -1;
    int paid_in = -1;
    bool operator==(const ColumnMapping&) const = default;
};

/// The records of a CSV file and the line each starts on.
struct CsvTable {
    std::vector<std::vector<std::string>> rows;
    std::vector<int> lines;
};

enum class StatementFormat { csv, ofx };

struct BankStatement {
    StatementFormat format = StatementFormat::csv;
    std::vector<StatementLine> lines;
    // CSV only: the records after the heading row, its headings and the mapping in use.
    CsvTable table;
    std::vector<std::string> headings;
    ColumnMapping mapping;
    bool mapping_sure = true; ///< false when the mapping is a guess the user should check
};

/// Reads a statement file: .ofx and .qfx as OFX, anything else as CSV. Throws StatementError.
BankStatement read_statement(const std::filesystem::path& file);
/// Reads CSV statement text.
BankStatement read_csv_statement(std::string_view text);
/// Reads an OFX or QFX file through libofx.
BankStatement read_ofx_statement(const std::filesystem::path& file);

/// Splits CSV text into records: quoted fields with "" for a quote, commas and line breaks inside
/// quotes, CRLF or LF, a UTF-8 byte-order mark. Throws StatementError for a broken quote.
CsvTable parse_csv(std::string_view text);
/// The mapping the headings suggest, and whether every column was found by a known heading.
ColumnMapping detect_mapping(const std::vector<std::string>& headings, bool& sure);
/// The statement lines of the records under a mapping; blank records are skipped.
/// Throws StatementError naming the line for a date or amount that does not read.
std::vector<StatementLine> apply_mapping(const CsvTable& table, const ColumnMapping& mapping);
/// Why a mapping cannot be used, or empty when it can.
std::string mapping_problem(const ColumnMapping& mapping, std::size_t columns);

/// DD/MM/YYYY, D/M/YY (20YY), YYYY-MM-DD and "01 Dec 2026" (or December, or 01-Dec-2026).
std::optional<CivilDate> parse_statement_date(std::string_view text);
/// "£1,234.50", "-12.50", "(12.50)" (negative), "+3"; blank text is absent, as is anything else.
std::optional<double> parse_statement_amount(std::string_view text);

/// Whether bytes are well-formed UTF-8; the offset of the first bad byte otherwise.
std::optional<std::size_t> first_invalid_utf8(std::string_view text);

} // namespace paylune
