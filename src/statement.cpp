/*
 * Turns the bytes of a bank statement into dated, signed transaction lines. The file extension
 * picks the format; CSV text is checked for valid UTF-8, split into records, searched for a
 * heading row, given a column mapping and converted row by row. Record texts and their file line
 * numbers travel in two parallel vectors, which lets an error name a line. The date and amount
 * parsers return an empty optional for text they cannot read, because they also serve to guess
 * columns; the steps that need a value turn that into a StatementError, which stops the whole
 * statement.
 */
#include "statement.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "money.h"
#include "statement_text.h"
#include "text.h"

namespace paylune {
namespace {

using statement_text::fold;
using statement_text::line_of_offset;

constexpr std::string_view BOM = "\xEF\xBB\xBF";
constexpr std::string_view POUND = "\xC2\xA3";

// Compares with the ASCII range, so the locale has no influence and no byte of a multi-byte
// character counts as a digit.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
// Empty text gives false, which lets callers reject an empty part without a separate test.
bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), is_digit);
}

// from_chars leaves value alone when it fails, so empty or overflowing text gives 0. Callers in
// the date code pass at most four digits, which keeps overflow out of reach.
int to_int(std::string_view digits) {
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

std::string line_prefix(int line) {
    return "Line " + std::to_string(line) + ": ";
}

// ---- CSV records ----

class CsvReader {
public:
    // Holds a view of the text, not a copy, so the text must outlive the reader.
    explicit CsvReader(std::string_view text) : _text(text) {}

    // Moves the table out, so a reader serves for one call. A final line break adds no extra
    // record, because the loop ends once the position reaches the end of the text.
    CsvTable read() {
        while (_at < _text.size())
            read_record();
        return std::move(_table);
    }

private:
    // Reads the current character without a bounds check; the caller must know that _at is inside
    // the text.
    bool at_line_end() const { return _text[_at] == '\n' || _text[_at] == '\r'; }

    // Steps over CRLF, LF or a lone CR as one line end, so the line number grows by one whichever
    // the file uses.
    void skip_line_end() {
        if (_text[_at] == '\r' && _at + 1 < _text.size() && _text[_at + 1] == '\n') ++_at;
        ++_at;
        ++_line;
    }

    // Collects fields until a line end or the end of the text. After a comma the loop always reads
    // another field, so "a,b," gives three fields, the last one empty.
    void read_record() {
        // Taken before the fields are read, because a quoted field may move _line past the line
        // where the record starts.
        const int first_line = _line;
        std::vector<std::string> fields;
        while (true) {
            fields.push_back(read_field());
            if (_at >= _text.size()) break;
            if (_text[_at] == ',') {
                ++_at;
                continue;
            }
            // read_field stops at the end of the text, a comma or a line end, and the first two
            // are handled above, so a line end must be here.
            skip_line_end();
            break;
        }
        if (fields.size() == 1 && trimmed(fields[0]).empty()) return; // a blank line
        _table.rows.push_back(std::move(fields));
        _table.lines.push_back(first_line);
    }

    // Looks past leading spaces for a quote without moving _at. A quoted field loses those spaces;
    // a plain one is read from its first character and keeps them until a later step trims.
    std::string read_field() {
        std::size_t start = _at;
        while (start < _text.size() && _text[start] == ' ')
            ++start;
        if (start < _text.size() && _text[start] == '"') {
            _at = start + 1;
            return read_quoted();
        }
        std::string field;
        while (_at < _text.size() && _text[_at] != ',' && !at_line_end())
            field += _text[_at++];
        return field;
    }

    // Starts just after the opening quote and leaves _at on a comma, a line end or the end of the
    // text, as read_record expects. The characters "a ""b"", c" in the file become the single
    // field a "b", c.
    std::string read_quoted() {
        // A missing closing quote is noticed at the end of the text, perhaps many lines on, so the
        // message names the line where the field opened.
        const int opened = _line;
        std::string field;
        while (true) {
            if (_at >= _text.size())
                throw StatementError(line_prefix(opened) + "a quoted field is never closed.");
            char c = _text[_at];
            if (c == '"') {
                // A doubled quote stands for one quote character and keeps the field open; a
                // single one closes it.
                if (_at + 1 < _text.size() && _text[_at + 1] == '"') {
                    field += '"';
                    _at += 2;
                    continue;
                }
                ++_at;
                break;
            }
            if (c == '\n' || c == '\r') {
                // A line break inside quotes belongs to the field; count it as one, CRLF included.
                if (c == '\r' && _at + 1 < _text.size() && _text[_at + 1] == '\n') ++_at;
                field += '\n';
                ++_at;
                ++_line;
                continue;
            }
            field += c;
            ++_at;
        }
        // Spaces between the closing quote and the next comma or line end are dropped; other text
        // there is an error rather than a guess at what was meant.
        while (_at < _text.size() && _text[_at] == ' ')
            ++_at;
        if (_at < _text.size() && _text[_at] != ',' && !at_line_end())
            throw StatementError(line_prefix(_line) + "text follows the closing quote of a field.");
        return field;
    }

    std::string_view _text;
    std::size_t _at = 0;
    // Counts line breaks in the file, those inside quotes included, so it can run ahead of the
    // number of records.
    int _line = 1;
    CsvTable _table;
};

// ---- headings ----

enum class Role { date, description, amount, paid_out, paid_in };

struct Heading {
    Role role;
    std::string_view text; ///< folded: lower case, punctuation as single spaces
    int rank;              ///< lower wins when two columns claim a role
};

// Texts are matched whole against a folded heading, so a new entry must be written in folded form.
// The array size must equal the number of entries: a larger one would leave entries with empty
// text, and these would match an empty heading as a date.
constexpr std::array<Heading, 31> HEADINGS = {{
    {Role::date, "date", 0},
    {Role::date, "transaction date", 0},
    {Role::date, "posting date", 1},
    {Role::date, "posted date", 1},
    {Role::date, "date posted", 1},
    {Role::date, "value date", 2},
    {Role::description, "description", 0},
    {Role::description, "transaction description", 0},
    {Role::description, "details", 1},
    {Role::description, "transaction details", 1},
    {Role::description, "payee", 2},
    {Role::description, "name", 2},
    {Role::description, "narrative", 3},
    {Role::description, "merchant", 3},
    {Role::description, "memo", 4},
    {Role::description, "reference", 5},
    {Role::amount, "amount", 0},
    {Role::amount, "value", 1},
    {Role::amount, "transaction amount", 0},
    {Role::paid_out, "debit", 0},
    {Role::paid_out, "debit amount", 0},
    {Role::paid_out, "paid out", 0},
    {Role::paid_out, "money out", 0},
    {Role::paid_out, "out", 1},
    {Role::paid_out, "withdrawals", 1},
    {Role::paid_in, "credit", 0},
    {Role::paid_in, "credit amount", 0},
    {Role::paid_in, "paid in", 0},
    {Role::paid_in, "money in", 0},
    {Role::paid_in, "in", 1},
    {Role::paid_in, "deposits", 1},
}};

/// The heading without a currency note: "Amount (GBP)" and "Paid out £" read as "amount", "paid out".
std::string heading_key(std::string_view heading) {
    std::string folded = fold(heading);
    for (std::string_view note : {" gbp", " £"}) {
        // The strict size test keeps a heading that is nothing but a note from becoming empty.
        // "amount gbp" has 10 bytes and loses 4, which leaves "amount".
        if (folded.size() > note.size() && folded.ends_with(note)) folded.resize(folded.size() - note.size());
    }
    return folded;
}

// Returns a pointer into the constant table, valid for the whole run, or null for a heading the
// table does not hold.
const Heading* known_heading(std::string_view heading) {
    const std::string key = heading_key(heading);
    for (const Heading& h : HEADINGS)
        if (h.text == key) return &h;
    return nullptr;
}

// Gives a reference into the mapping, so detect_mapping can assign a column by role. The return
// after the switch serves a value outside the enumeration.
int& role_slot(ColumnMapping& mapping, Role role) {
    switch (role) {
    case Role::date:
        return mapping.date;
    case Role::description:
        return mapping.description;
    case Role::amount:
        return mapping.amount;
    case Role::paid_out:
        return mapping.paid_out;
    case Role::paid_in:
        return mapping.paid_in;
    }
    return mapping.paid_in;
}

// Needs both a date and a money heading in one row, so a line of account details with a lone
// "Date" or "Name" above the table is passed over. A paid-in heading does not count, since a
// mapping cannot stand on that column alone.
bool looks_like_heading_row(const std::vector<std::string>& row) {
    bool date = false, money = false;
    for (const std::string& cell : row) {
        const Heading* h = known_heading(cell);
        if (!h) continue;
        date = date || h->role == Role::date;
        money = money || h->role == Role::amount || h->role == Role::paid_out;
    }
    return date && money;
}

// ---- guessing columns from their content ----

template <typename Reads>
bool column_reads_as(const CsvTable& table, std::size_t first_row, int column, Reads reads) {
    // Counts cells that hold text; blank and missing ones neither speak for the column nor use up
    // the sample of 50. One cell that does not read rules the column out, and a column with no
    // text at all does not qualify.
    int seen = 0;
    for (std::size_t r = first_row; r < table.rows.size() && seen < 50; ++r) {
        const auto& row = table.rows[r];
        if (column >= static_cast<int>(row.size())) continue;
        const std::string cell = trimmed(row[column]);
        if (cell.empty()) continue;
        if (!reads(cell)) return false;
        ++seen;
    }
    return seen > 0;
}

// The order matters: the date is settled first, then the amount, then the description, each
// skipping the columns already taken. For rows like 01/12/2026, Shop, -12.50, 100.00 the date is
// column 0, the amount column 2 and the description column 1; the running total in column 3 loses
// because the leftmost column that reads wins. Paid-out and paid-in stay unset.
ColumnMapping guess_from_content(const CsvTable& table, std::size_t first_row, std::size_t columns) {
    ColumnMapping guess;
    const int count = static_cast<int>(columns);
    for (int c = 0; c < count && guess.date < 0; ++c)
        if (column_reads_as(table, first_row, c,
                            [](const std::string& s) { return parse_statement_date(s).has_value(); }))
            guess.date = c;
    for (int c = 0; c < count && guess.amount < 0; ++c)
        if (c != guess.date && column_reads_as(table, first_row, c, [](const std::string& s) {
                return parse_statement_amount(s).has_value();
            }))
            guess.amount = c;
    for (int c = 0; c < count && guess.description < 0; ++c)
        if (c != guess.date && c != guess.amount &&
            column_reads_as(table, first_row, c,
                            [](const std::string& s) { return !parse_statement_amount(s); }))
            guess.description = c;
    return guess;
}

/// Roles the headings left without a column take the guessed column, when no other role holds it.
void fill_from_guess(ColumnMapping& mapping, const ColumnMapping& guess) {
    // Captures the mapping by reference, so each check below also sees the columns filled just
    // before it.
    auto used = [&mapping](int c) {
        return c == mapping.date || c == mapping.description || c == mapping.amount ||
               c == mapping.paid_out || c == mapping.paid_in;
    };
    if (mapping.date < 0 && guess.date >= 0 && !used(guess.date)) mapping.date = guess.date;
    if (mapping.description < 0 && guess.description >= 0 && !used(guess.description))
        mapping.description = guess.description;
    // A paid-out column already supplies the money, so a guessed amount is taken only when both
    // are missing.
    if (mapping.amount < 0 && mapping.paid_out < 0 && guess.amount >= 0 && !used(guess.amount))
        mapping.amount = guess.amount;
}

std::size_t widest_row(const CsvTable& table) {
    std::size_t widest = 0;
    for (const auto& row : table.rows)
        widest = std::max(widest, row.size());
    return widest;
}

std::string joined_headings(const std::vector<std::string>& headings) {
    std::string out;
    for (const std::string& h : headings)
        out += (out.empty() ? "" : ", ") + trimmed(h);
    return out;
}

// ---- rows to lines ----

std::string cell_at(const std::vector<std::string>& row, int column) {
    if (column < 0 || column >= static_cast<int>(row.size())) return {};
    return trimmed(row[column]);
}

/// Line breaks and runs of white space inside a description become single spaces.
std::string one_line(std::string_view text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // A space is only remembered here and written before the next visible character, so
            // none appears at the start or the end.
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

/// Text for a message: one line, control characters as U+FFFD, at most `limit` characters.
std::string printable(std::string_view text, std::size_t limit) {
    std::string line;
    // one_line has already turned tabs and line breaks into spaces, so what is replaced here are
    // the other control characters.
    for (char c : one_line(text)) {
        const auto u = static_cast<unsigned char>(c);
        line += (u < 0x20 || u == 0x7F) ? std::string("\xEF\xBF\xBD") : std::string(1, c);
    }
    // The ellipsis takes one place of the limit, hence limit - 1; a limit of 0 would wrap around.
    return char_count(line) > limit ? first_chars(line, limit - 1) + "…" : line;
}

std::string in_quotes(std::string_view cell) {
    return "\"" + printable(cell, 40) + "\"";
}

// Tells a blank cell, which gives no value, from text that is not an amount, which throws. The
// callers decide whether a missing value matters.
std::optional<double> money_cell(const std::vector<std::string>& row, int column, int line) {
    const std::string cell = cell_at(row, column);
    if (cell.empty()) return std::nullopt;
    std::optional<double> value = parse_statement_amount(cell);
    if (!value) throw StatementError(line_prefix(line) + in_quotes(cell) + " is not an amount.");
    return value;
}

std::optional<double> signed_amount(const std::vector<std::string>& row, const ColumnMapping& mapping,
                                    int line) {
    // A paid-out column takes precedence over a signed amount column.
    if (mapping.paid_out < 0) return money_cell(row, mapping.amount, line);
    std::optional<double> out = money_cell(row, mapping.paid_out, line);
    std::optional<double> in = money_cell(row, mapping.paid_in, line);
    // Both cells blank means no amount, which differs from a zero. Otherwise a blank side counts
    // as 0: 25.00 paid out alone gives -25, and 100.00 paid in alone gives 100.
    if (!out && !in) return std::nullopt;
    // Some banks write money out as a negative figure in the paid-out column: it goes out either way.
    return (in ? std::fabs(*in) : 0.0) - (out ? std::fabs(*out) : 0.0);
}

bool row_is_blank(const std::vector<std::string>& row) {
    return std::all_of(row.begin(), row.end(), [](const std::string& cell) { return trimmed(cell).empty(); });
}

bool days_fit(int year, int month, int day) {
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // February gains a day in a leap year: 2000 divides by 400 and has 29 days, 1900 divides by
    // 100 but not by 400 and has 28. The month was checked above, so the index stays within the
    // table.
    return day <= DAYS[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The one place where a parsed CivilDate is built, so a date from parse_statement_date is a real
// calendar day from 1900 to 2100.
std::optional<CivilDate> checked_date(int year, int month, int day) {
    if (year < 1900 || year > 2100 || !days_fit(year, month, day)) return std::nullopt;
    return CivilDate{year, month, day};
}

// Returns 1 to 12, or 0 for no match. A full name or its first three letters will do; "sept" has
// four and needs its own test.
int month_from_name(std::string_view name) {
    static constexpr std::array<std::string_view, 12> NAMES = {
        "january", "february", "march",     "april",   "may",      "june",
        "july",    "august",   "september", "october", "november", "december"};
    const std::string lower = fold(name);
    if (lower == "sept") return 9;
    for (std::size_t i = 0; i < NAMES.size(); ++i)
        if (lower == NAMES[i] || (lower.size() == 3 && NAMES[i].starts_with(lower)))
            return static_cast<int>(i) + 1;
    return 0;
}

// Keeps empty parts, so n separators give n + 1 parts and "1//26" gives an empty middle one. The
// result holds at least one part, and the parts are views into the text, which must outlive them.
std::vector<std::string_view> split_on(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find_first_of(separators, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// Two digits mean this century, so "26" gives 2026 and "99" gives 2099.
int full_year(std::string_view digits) {
    return digits.size() == 2 ? 2000 + to_int(digits) : to_int(digits);
}

// The first group has one to three digits and each later one exactly three: "1,234,567" passes,
// while "12,34" and ",234" do not. This keeps a decimal comma from being read as a thousands mark.
bool is_thousands_grouped(std::string_view whole) {
    std::vector<std::string_view> groups = split_on(whole, ",");
    if (groups[0].empty() || groups[0].size() > 3 || !all_digits(groups[0])) return false;
    for (std::size_t i = 1; i < groups.size(); ++i)
        if (groups[i].size() != 3 || !all_digits(groups[i])) return false;
    return true;
}

std::string without_pound(std::string_view text) {
    std::string out(text);
    if (std::string_view(out).starts_with(POUND)) out.erase(0, POUND.size());
    return out;
}

} // namespace

std::string iso_date(const CivilDate& date) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year, date.month, date.day);
    return buffer;
}

// Decodes each character and returns the offset of its lead byte if it is malformed. For E2 82 AC
// the lead gives 2, the next byte makes 0x82 and the last 0x20AC, which is at least the 0x800 a
// three-byte form needs.
std::optional<std::size_t> first_invalid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        const unsigned char lead = byte(i);
        std::size_t extra = 0;
        unsigned min = 0, code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1, min = 0x80, code = lead & 0x1Fu;
        else if (lead >= 0xE0 && lead <= 0xEF)
            extra = 2, min = 0x800, code = lead & 0x0Fu;
        else if (lead >= 0xF0 && lead <= 0xF4)
            extra = 3, min = 0x10000, code = lead & 0x07u;
        else
            return i;
        // A character cut off by the end of the text is reported at its lead byte, before any byte
        // past the end is read.
        if (i + extra >= text.size()) return i;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) return i;
            code = (code << 6) | (byte(i + k) & 0x3Fu);
        }
        // Refuses values written with more bytes than they need, values above the Unicode range
        // and the surrogates, none of which are valid in UTF-8 even when the byte pattern fits.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return i;
        i += extra + 1;
    }
    return std::nullopt;
}

std::optional<CivilDate> parse_statement_date(std::string_view text) {
    const std::string date = one_line(text);
    // A day, a full month name and a four-digit year come to 17 characters at most, as in 30
    // September 2026, so longer text is turned away early.
    if (date.size() > 20) return std::nullopt;
    // One kind of separator is chosen for the whole text: a slash first, then a dot, and otherwise
    // hyphens and spaces together. Mixed forms such as 01/12.2026 therefore do not give three
    // parts.
    std::vector<std::string_view> parts = split_on(
        date, date.find('/') != std::string::npos ? "/" : (date.find('.') != std::string::npos ? "." : "- "));
    if (parts.size() != 3) return std::nullopt;
    // Four leading digits settle that the year comes first, whatever the separator; otherwise the
    // day does. 03/04/2026 is thus 3 April.
    if (parts[0].size() == 4 && all_digits(parts[0])) { // YYYY-MM-DD
        if (!all_digits(parts[1]) || !all_digits(parts[2]) || parts[1].size() > 2 || parts[2].size() > 2)
            return std::nullopt;
        return checked_date(to_int(parts[0]), to_int(parts[1]), to_int(parts[2]));
    }
    if (!all_digits(parts[0]) || parts[0].size() > 2 || !all_digits(parts[2]) ||
        (parts[2].size() != 2 && parts[2].size() != 4))
        return std::nullopt;
    const int month =
        all_digits(parts[1]) && parts[1].size() <= 2 ? to_int(parts[1]) : month_from_name(parts[1]);
    if (month == 0) return std::nullopt;
    return checked_date(full_year(parts[2]), month, to_int(parts[0]));
}

// Peels off the outer marks in turn: brackets, a pound sign, a sign, then a pound sign again, so
// "£-5" and "-£5" both give -5. For "(£1,234.50)" the brackets set negative, the pound and the
// comma go, and "1234.50" becomes -1234.5.
std::optional<double> parse_statement_amount(std::string_view text) {
    std::string s = trimmed(text);
    bool negative = false;
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        negative = true;
        s = trimmed(std::string_view(s).substr(1, s.size() - 2));
    }
    s = trimmed(without_pound(s));
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        if (negative && s[0] == '-') return std::nullopt; // "(-5)" says minus twice
        negative = negative || s[0] == '-';
        s = trimmed(without_pound(std::string_view(s).substr(1)));
    }
    const std::size_t point = s.find('.');
    std::string whole = s.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : s.substr(point + 1);
    // A point must be followed by digits, so "5." is refused, while ".50" passes and gains a
    // leading zero below.
    if (point != std::string::npos && !all_digits(fraction)) return std::nullopt;
    if (whole.find(',') != std::string::npos) {
        if (!is_thousands_grouped(whole)) return std::nullopt;
        whole.erase(std::remove(whole.begin(), whole.end(), ','), whole.end());
    }
    if (whole.empty() && fraction.empty()) return std::nullopt;
    if (!whole.empty() && !all_digits(whole)) return std::nullopt;
    const std::string literal = (whole.empty() ? "0" : whole) + (fraction.empty() ? "" : "." + fraction);
    double value = 0;
    auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    // The whole literal must be consumed and the result finite; a number too large for a double
    // counts as unreadable.
    if (error != std::errc() || end != literal.data() + literal.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

// Drops the byte-order mark first; left in, it would stick to the first heading and keep it from
// being recognised.
CsvTable parse_csv(std::string_view text) {
    if (text.starts_with(BOM)) text.remove_prefix(BOM.size());
    return CsvReader(text).read();
}

ColumnMapping detect_mapping(const std::vector<std::string>& headings, bool& sure) {
    ColumnMapping mapping;
    // One slot per Role, indexed by its numeric value, so a new role needs a larger array. The
    // starting rank of 1000 lies above every rank in HEADINGS.
    std::array<int, 5> best_rank;
    best_rank.fill(1000);
    sure = true;
    for (int c = 0; c < static_cast<int>(headings.size()); ++c) {
        const Heading* h = known_heading(headings[c]);
        if (!h) continue;
        int& rank = best_rank[static_cast<std::size_t>(h->role)];
        // A better rank replaces an earlier column: with "Value date" (2) before "Transaction
        // date" (0), the second takes the role and sure is unaffected.
        if (h->rank < rank) {
            rank = h->rank;
            role_slot(mapping, h->role) = c;
        } else if (h->rank == rank) {
            sure = false; // two columns claim the same role equally: the first is kept, the user checks
        }
    }
    // Keeps one source of money: a paid-out column displaces a signed amount, and without one the
    // paid-in column is dropped.
    if (mapping.paid_out >= 0)
        mapping.amount = -1;
    else
        mapping.paid_in = -1; // a paid-in column alone says nothing of money going out
    if (!mapping_problem(mapping, headings.size()).empty()) sure = false;
    return mapping;
}

std::string mapping_problem(const ColumnMapping& mapping, std::size_t columns) {
    const int count = static_cast<int>(columns);
    // -1 passes as "not chosen"; the checks below decide which roles may stay unset.
    auto in_range = [count](int c) { return c >= -1 && c < count; };
    if (!in_range(mapping.date) || !in_range(mapping.description) || !in_range(mapping.amount) ||
        !in_range(mapping.paid_out) || !in_range(mapping.paid_in))
        return "A chosen column is not in the file.";
    if (mapping.date < 0) return "Choose the column that holds the date.";
    if (mapping.description < 0) return "Choose the column that holds the description.";
    if (mapping.amount < 0 && mapping.paid_out < 0)
        return "Choose the column that holds the amount or the money paid out.";
    // Unset roles are left out, or two values of -1 would look like a column chosen twice. Sorting
    // brings equal columns side by side for adjacent_find.
    std::vector<int> used;
    for (int c : {mapping.date, mapping.description, mapping.amount, mapping.paid_out, mapping.paid_in})
        if (c >= 0) used.push_back(c);
    std::sort(used.begin(), used.end());
    if (std::adjacent_find(used.begin(), used.end()) != used.end())
        return "One column is chosen for two things.";
    return {};
}

std::vector<StatementLine> apply_mapping(const CsvTable& table, const ColumnMapping& mapping) {
    // Rows may stop short of the headings; a missing cell reads as blank.
    if (std::string problem = mapping_problem(mapping, std::numeric_limits<int>::max()); !problem.empty())
        throw StatementError(problem);
    std::vector<StatementLine> lines;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        const int line = table.lines[r];
        if (row_is_blank(row)) continue;
        const std::string date_text = cell_at(row, mapping.date);
        // Read before the date is examined, so text in a money column that is not an amount is an
        // error even on a row without a date.
        std::optional<double> amount = signed_amount(row, mapping, line);
        if (date_text.empty() && !amount) continue; // a note or a balance row between transactions
        if (date_text.empty()) throw StatementError(line_prefix(line) + "the transaction has no date.");
        std::optional<CivilDate> date = parse_statement_date(date_text);
        if (!date)
            throw StatementError(line_prefix(line) + in_quotes(date_text) +
                                 " is not a date (use DD/MM/YYYY, YYYY-MM-DD or 01 Dec 2026).");
        if (!amount) throw StatementError(line_prefix(line) + "the transaction has no amount.");
        lines.push_back({line, *date, *amount, one_line(cell_at(row, mapping.description))});
    }
    return lines;
}

BankStatement read_csv_statement(std::string_view text) {
    // Catches text of white space alone, with or without a byte-order mark, before the records are
    // split.
    if (trimmed(text.starts_with(BOM) ? text.substr(BOM.size()) : text).empty())
        throw StatementError("The file is empty.");
    if (std::optional<std::size_t> bad = first_invalid_utf8(text))
        throw StatementError(line_prefix(line_of_offset(text, *bad)) + "the text is not valid UTF-8.");
    BankStatement statement;
    statement.format = StatementFormat::csv;
    CsvTable all = parse_csv(text);
    if (all.rows.empty()) throw StatementError("The file is empty.");
    const std::size_t columns = widest_row(all);
    // Uses the widest row, since title lines above the table may have fewer cells than the
    // transactions.
    if (columns < 3)
        throw StatementError(line_prefix(all.lines[0]) +
                             "this is not a bank statement: a statement has at least a date, a description "
                             "and an amount on each line.");

    std::size_t heading_row = 0;
    // Looks at no more than the first 15 records, which leaves room for account details above the
    // headings.
    const std::size_t search = std::min<std::size_t>(all.rows.size(), 15);
    while (heading_row < search && !looks_like_heading_row(all.rows[heading_row]))
        ++heading_row;
    const bool headed = heading_row < search;
    // Points back at a real row, because the error messages below use heading_row as an index.
    if (!headed) heading_row = 0;
    // Without known headings the first row is still a heading row unless it already holds a date.
    const bool first_is_data =
        !headed && std::any_of(all.rows[0].begin(), all.rows[0].end(),
                               [](const std::string& c) { return parse_statement_date(c).has_value(); });
    // With headings at index 3 the data starts at 4. Without known headings it starts at 0 if the
    // first row holds a date and at 1 if not.
    const std::size_t first_data = first_is_data ? 0 : heading_row + 1;
    if (first_is_data)
        for (std::size_t c = 0; c < columns; ++c)
            statement.headings.push_back("Column " + std::to_string(c + 1));
    else
        statement.headings = all.rows[heading_row];
    // Gives unnamed columns an empty heading, so there is one heading for each column index.
    // columns is the widest row, so no heading is cut off.
    statement.headings.resize(columns);

    if (headed) {
        statement.mapping = detect_mapping(statement.headings, statement.mapping_sure);
        // Guessing fills gaps only when the headings do not suffice. detect_mapping has then
        // already cleared mapping_sure, so the result stays marked for the user to check.
        if (!mapping_problem(statement.mapping, columns).empty())
            fill_from_guess(statement.mapping, guess_from_content(all, first_data, columns));
    } else {
        statement.mapping = guess_from_content(all, first_data, columns);
        statement.mapping_sure = false;
    }
    if (!mapping_problem(statement.mapping, columns).empty())
        throw StatementError(
            line_prefix(all.lines[heading_row]) +
            "the columns cannot be matched to a date, a description and an amount (headings: " +
            printable(joined_headings(all.rows[heading_row]), 120) + ").");
    // Rows and line numbers are cut at the same index; apply_mapping relies on the two staying in
    // step.
    statement.table.rows.assign(all.rows.begin() + static_cast<std::ptrdiff_t>(first_data), all.rows.end());
    statement.table.lines.assign(all.lines.begin() + static_cast<std::ptrdiff_t>(first_data),
                                 all.lines.end());
    if (statement.table.rows.empty())
        throw StatementError(line_prefix(all.lines[heading_row]) + "no transactions follow the headings.");
    statement.lines = apply_mapping(statement.table, statement.mapping);
    // Rows can exist and still yield nothing, when each is blank or lacks both a date and an
    // amount.
    if (statement.lines.empty())
        throw StatementError(line_prefix(all.lines[heading_row]) + "no transactions follow the headings.");
    return statement;
}

std::string read_statement_bytes(const std::filesystem::path& file) {
    std::error_code error;
    // The error_code overloads do not throw for file system errors, so a missing file becomes a
    // StatementError like other refusals.
    if (!std::filesystem::is_regular_file(file, error))
        throw StatementError("Cannot read " + file.string() + ": " +
                             (error ? error.message() : "it is not a file") + ".");
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) throw StatementError("Cannot read " + file.string() + ": " + error.message() + ".");
    if (size == 0) throw StatementError("The file is empty.");
    // Checked from the reported size, before any content is loaded into memory.
    if (size > MAX_STATEMENT_BYTES)
        throw StatementError("The file is " + std::to_string(size / (1024 * 1024)) +
                             " MB; a statement larger than 10 MB is not read.");
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A failed open sets the fail bit without the end-of-file bit, which is the case caught here.
    if (!in.good() && !in.eof()) throw StatementError("Cannot read " + file.string() + ".");
    return bytes;
}

BankStatement read_statement(const std::filesystem::path& file) {
    // The names compared below are lower case and have no dot, so the choice relies on fold to
    // bring the extension into that form.
    const std::string extension = fold(file.extension().string());
    if (extension == "ofx" || extension == "qfx") return read_ofx_statement(file);
    return read_csv_statement(read_statement_bytes(file));
}

} // namespace paylune
