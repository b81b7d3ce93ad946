/*
 * Turns a month's record, entries and summary into a plain-text report or an HTML page and writes
 * the result to a path. compose_txt and compose_html build the whole document in memory as a list
 * of lines, taking their groups from _group and their amounts from _fmt, and joined_lines makes
 * one string of it. export_txt and export_html hand that string to write_report, so a month number
 * that has no name throws before the target is touched. format_for_path is separate from this flow
 * and picks a format from a file name alone.
 */
#include "export.h"

#include <algorithm>
#include <cctype>

#include "categories.h"
#include "clock.h"
#include "file_write.h"
#include "money.h"
#include "text.h"

namespace paylune::report {

namespace {

#ifdef _WIN32
// The break is part of the composed string, so the same month gives different bytes on Windows and
// elsewhere.
constexpr std::string_view LINE_BREAK = "\r\n";
#else
constexpr std::string_view LINE_BREAK = "\n";
#endif

// Counted in characters: the width of the rules and of the centred header, and also what the fixed
// columns of text_entry_line add up to.
constexpr std::size_t TEXT_WIDTH = 58;
std::string rule() {
    return std::string(TEXT_WIDTH, '=');
}

// Breaks go between lines and not after the last, so a report ends without one; an empty element
// becomes a blank line.
std::string joined_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += LINE_BREAK;
        out += lines[i];
    }
    return out;
}

// The store check runs before any writing starts. A FileWriteError is rethrown as an ExportError
// with the same text, so callers can treat both refusals alike; other exceptions pass through
// unchanged.
void write_report(const std::filesystem::path& filepath, const std::string& bytes) {
    refuse_store_files(filepath);
    try {
        write_file_atomically(filepath, bytes);
    } catch (const FileWriteError& failure) {
        throw ExportError(failure.what());
    }
}

// A missing day and a stored 0 both give an empty string; the text report then fills the column
// with spaces and the HTML page shows a dash.
std::string day_text(const MonthEntry& entry) {
    if (!entry.day_of_month || *entry.day_of_month == 0) return {};
    return "Day " + std::to_string(*entry.day_of_month);
}

// Another program may have stored bytes that are no UTF-8, or a NUL: the reports stay UTF-8 text.
std::string date_paid_text(const MonthEntry& entry) {
    return valid_utf8(entry.date_paid.value_or(""));
}

// --- text report ---

std::string centred(const std::string& text, std::size_t width) {
    std::size_t length = char_count(text);
    if (length >= width) return text;
    // An odd remainder puts the extra space after the text. The header for June 2025 has 21
    // characters, its two leading spaces included, which leaves 37: 18 go before and 19 after.
    std::size_t before = (width - length) / 2;
    return std::string(before, ' ') + text + std::string(width - length - before, ' ');
}

std::string summary_line(const std::string& label, double amount) {
    return label + pad_left(_fmt(amount), 12);
}

// The labels are padded by hand to 27 characters each, so the amounts, right-aligned in 12, end in
// the same column. A new or changed label must keep that width; the corner and minus signs count
// as one character each.
void add_summary_lines(std::vector<std::string>& lines, const MonthSummary& summary) {
    lines.push_back(summary_line("  Income:                  ", summary.income));
    lines.push_back(summary_line("  Savings brought in:      ", summary.savings_in));
    lines.emplace_back();
    lines.push_back(summary_line("  Total outgoings:         ", summary.total_out));
    lines.push_back(summary_line("    \u2514 Paid:                ", summary.total_paid));
    lines.push_back(summary_line("    \u2514 Still unpaid:        ", summary.total_unpaid));
    lines.emplace_back();
    lines.push_back(summary_line("  Remaining (income\u2212out):  ", summary.remaining));
    lines.push_back(summary_line("  TOTAL SAVINGS:           ", summary.total_savings));
}

std::string text_entry_line(const MonthEntry& entry) {
    std::string day = day_text(entry);
    // The columns are 2 + 28 + 1 + 10 + 2 + 7 + 1 + 6 + 1 = 58 characters, as wide as the rules,
    // as long as the amount fits in 10. The date is added after them and runs past that width.
    // "UNPAID" sets the status width, so "PAID" carries two spaces.
    std::string line = "  " + cut_or_fill(valid_utf8(entry.name), 28) + " " +
                       pad_left(_fmt(entry.amount), 10) + "  " + pad_right(day.empty() ? "     " : day, 7) +
                       " " + (entry.paid() ? "PAID  " : "UNPAID") + " ";
    std::string date = date_paid_text(entry);
    if (!date.empty()) line += "(" + date + ")";
    return line;
}

void add_text_sections(std::vector<std::string>& lines, const std::vector<MonthEntry>& entries) {
    for (const auto& [key, group] : _group(entries)) {
        // _group returns the known categories even when they have no entries, so empty ones are
        // dropped here. The heading test keeps at() to keys that CAT_LABELS holds; html_rows
        // applies the same condition, and the two should change together.
        if (group.empty() || !CAT_LABELS.contains(key)) continue;
        lines.emplace_back();
        lines.push_back("  " + upper_ascii(CAT_LABELS.at(key)));
        lines.push_back("  " + std::string(56, '-'));
        for (const MonthEntry& entry : group)
            lines.push_back(text_entry_line(entry));
    }
}

// --- HTML page ---

constexpr const char* STYLE_RULES[] = {
    "body{font-family:Arial,sans-serif;max-width:960px;margin:40px auto;background:#f1f5f9;color:#1e293b}",
    "h1{color:#1a1a2e;border-bottom:3px solid #0f3460;padding-bottom:8px}",
    ".cards{display:grid;grid-template-columns:repeat(4,1fr);gap:14px;margin:20px 0}",
    ".card{background:#fff;border-radius:10px;padding:16px;text-align:center;box-shadow:0 2px 8px "
    "rgba(0,0,0,.08)}",
    ".card .v{font-size:1.45em;font-weight:700;color:#0f3460}",
    ".card .l{font-size:.8em;color:#64748b;margin-top:4px}",
    "table{width:100%;border-collapse:collapse;background:#fff;border-radius:10px;overflow:hidden;"
    "box-shadow:0 2px 8px rgba(0,0,0,.08);margin-top:16px}",
    "th{background:#1a1a2e;color:#fff;padding:12px 14px;text-align:left}",
    "td{padding:9px 14px;border-bottom:1px solid #e2e8f0}",
    ".cat-hdr td{background:#e0e7ff;font-weight:700;color:#1a1a2e;font-size:.9em;letter-spacing:.05em;"
    "text-transform:uppercase}",
    ".paid .st{color:#16a34a;font-weight:700}",
    ".unpaid .st{color:#dc2626;font-weight:700}",
    ".unpaid{background:#fff5f5}",
    ".num{text-align:right;font-variant-numeric:tabular-nums}",
    "footer{margin-top:20px;color:#94a3b8;font-size:.8em;text-align:center}",
};

// One pass over the input, so the ampersands it writes are not escaped again. Both kinds of quote
// are replaced, which makes the result fit for attribute values too. Bytes of multi-byte UTF-8
// characters never equal these ASCII characters and are copied as they are.
std::string html_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#x27;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string or_dash(const std::string& text) {
    return text.empty() ? "\u2014" : text;
}

// The label goes in unescaped, which suits the fixed texts compose_html passes; text from a record
// would have to go through html_escaped first.
std::string card_line(const std::string& label, double amount) {
    return "  <div class=\"card\"><div class=\"v\">" + html_escaped(_fmt(amount)) +
           "</div><div class=\"l\">" + label + "</div></div>";
}

// The row's class selects the rules in STYLE_RULES that colour the status cell and tint unpaid
// rows, so the class names must match there. Stored text is first made valid UTF-8 and then
// escaped.
std::string html_entry_row(const MonthEntry& entry) {
    bool paid = entry.paid();
    return std::string("<tr class=\"") + (paid ? "paid" : "unpaid") + "\"><td>" +
           html_escaped(valid_utf8(entry.name)) + "</td><td class='num'>" + html_escaped(_fmt(entry.amount)) +
           "</td><td>" + html_escaped(or_dash(day_text(entry))) + "</td><td class='st'>" +
           (paid ? "\u2713 Paid" : "\u2717 Unpaid") + "</td><td>" +
           html_escaped(or_dash(date_paid_text(entry))) + "</td></tr>";
}

std::string html_rows(const std::vector<MonthEntry>& entries) {
    std::string rows;
    for (const auto& [key, group] : _group(entries)) {
        if (group.empty() || !CAT_LABELS.contains(key)) continue;
        // The heading spans five columns, the number of cells in html_entry_row and in the table
        // head of compose_html; a new column changes all three.
        rows += "<tr class=\"cat-hdr\"><td colspan=\"5\">" + html_escaped(CAT_LABELS.at(key)) + "</td></tr>";
        rows += LINE_BREAK;
        for (const MonthEntry& entry : group) {
            rows += html_entry_row(entry);
            rows += LINE_BREAK;
        }
    }
    return rows;
}

} // namespace

std::string month_name_of(const MonthRecord& month_data) {
    const std::optional<std::string_view> name = month_name(month_data.month);
    if (!name)
        throw ExportError("The month number " + std::to_string(month_data.month) +
                          " is not between 1 and 12.");
    return std::string(*name);
}

std::string _fmt(double amount) {
    return money_text(amount);
}

Groups _group(const std::vector<MonthEntry>& entries) {
    Groups groups;
    // Creating the known groups up front fixes their order whatever order the entries come in.
    // Within a group, entries keep their input order.
    for (std::string_view key : CAT_ORDER)
        groups.emplace_back(std::string(key), std::vector<MonthEntry>{});
    for (const MonthEntry& entry : entries) {
        std::string key = entry.category.value_or("");
        // A missing category and an empty one are treated alike and go to the fallback group.
        if (key.empty()) key = FALLBACK_CATEGORY;
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
        // Inserting may move the vector's elements, so the iterator is taken from insert and the
        // old one is dropped.
        if (group == groups.end()) group = groups.insert(groups.end(), {key, {}});
        group->second.push_back(entry);
    }
    return groups;
}

std::string compose_txt(const MonthRecord& month_data, const std::vector<MonthEntry>& entries,
                        const MonthSummary& summary) {
    std::string header =
        "  PAYLUNE \u2014 " + upper_ascii(month_name_of(month_data)) + " " + std::to_string(month_data.year);
    const std::string line = rule();
    std::vector<std::string> lines = {line, centred(header, TEXT_WIDTH), line, ""};
    add_summary_lines(lines, summary);
    lines.insert(lines.end(), {"", line, " PAYMENTS", line});
    add_text_sections(lines, entries);
    lines.insert(lines.end(), {"", line, "  Generated: " + now_stamp(), line});
    return joined_lines(lines);
}

std::string compose_html(const MonthRecord& month_data, const std::vector<MonthEntry>& entries,
                         const MonthSummary& summary) {
    // Built and escaped once, then used for both the page title and the top heading.
    std::string title =
        "Paylune \u2014 " + html_escaped(month_name_of(month_data)) + " " + std::to_string(month_data.year);
    std::vector<std::string> lines = {"<!DOCTYPE html>",          "<html lang=\"en\">",           "<head>",
                                      "<meta charset=\"UTF-8\">", "<title>" + title + "</title>", "<style>"};
    // Inside this loop, rule is a line of CSS and hides the function rule() that the text report
    // uses.
    for (const char* rule : STYLE_RULES)
        lines.push_back(std::string("  ") + rule);
    lines.insert(lines.end(),
                 {"</style>", "</head>", "<body>", "<h1>" + title + "</h1>", "<div class=\"cards\">"});
    // Four cards fill the four grid columns set in STYLE_RULES.
    lines.push_back(card_line("Income", summary.income));
    lines.push_back(card_line("Total Out", summary.total_out));
    lines.push_back(card_line("Remaining", summary.remaining));
    lines.push_back(card_line("Total Savings", summary.total_savings));
    // html_rows returns many rows with their breaks already inside, so they enter the list as one
    // element; with nothing to print the table body is empty.
    lines.insert(lines.end(),
                 {"</div>", "<h2>Payments</h2>", "<table>",
                  "<thead><tr><th>Name</th><th>Amount</th><th>Due</th><th>Status</th><th>Date "
                  "Paid</th></tr></thead>",
                  "<tbody>" + html_rows(entries) + "</tbody>", "</table>", "<footer>",
                  "  Savings brought in: " + html_escaped(_fmt(summary.savings_in)) + " &nbsp;|&nbsp;",
                  "  Generated " + html_escaped(now_stamp()), "</footer>", "</body>", "</html>"});
    return joined_lines(lines);
}

void export_txt(const MonthRecord& month_data, const std::vector<MonthEntry>& entries,
                const MonthSummary& summary, const std::filesystem::path& filepath) {
    write_report(filepath, compose_txt(month_data, entries, summary));
}

void export_html(const MonthRecord& month_data, const std::vector<MonthEntry>& entries,
                 const MonthSummary& summary, const std::filesystem::path& filepath) {
    write_report(filepath, compose_html(month_data, entries, summary));
}

ReportFormat format_for_path(const std::filesystem::path& filepath) {
    std::string name = filepath.filename().string();
    std::size_t first_non_dot = name.find_first_not_of('.');
    std::size_t dot = name.rfind('.');
    // Leading dots do not start an extension: a file named just ".xlsx" has its last dot at 0,
    // before the first other character at 1, and gets text. So do names without a dot, names made
    // up of dots, and an empty name.
    if (first_non_dot == std::string::npos || dot == std::string::npos || dot < first_non_dot)
        return ReportFormat::text;
    // The last dot counts and stays in the extension: "may.HTML" gives ".html", "may.xlsx.txt"
    // gives ".txt" and "may." gives ".", the last two ending as text.
    std::string extension = name.substr(dot);
    // ASCII only: std::tolower would follow the process locale.
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (extension == ".xlsx") return ReportFormat::xlsx;
    if (extension == ".html") return ReportFormat::html;
    return ReportFormat::text;
}

} // namespace paylune::report
