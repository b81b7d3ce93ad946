/*
 * Turns a month's summary and entries into plain text laid out in columns. The detail is gathered
 * as a list of lines, figures first and entries after, and joined at the end, so the helpers
 * return lines without breaks. No state is kept between calls.
 */
#include "history_text.h"

#include "money.h"
#include "month.h"
#include "text.h"

namespace paylune {
namespace {

constexpr std::size_t SUMMARY_WIDTH = 10;
constexpr std::size_t ENTRY_AMOUNT_WIDTH = 8;
constexpr std::size_t NAME_WIDTH = 26;
constexpr int RULE_LENGTH = 48;

std::string amount_field(double amount, std::size_t width) {
    return pad_left(grouped_amount(amount), width);
}

std::string summary_line(const std::string& label, double amount) {
    return label + amount_field(amount, SUMMARY_WIDTH);
}

std::string rule() {
    std::string line;
    for (int i = 0; i < RULE_LENGTH; ++i)
        line += "─";
    return line;
}

// A paid entry shows the amount recorded as paid, unless that is absent or 0; otherwise its own
// amount stands. With an amount of 50 and 45 paid, it shows 45 once marked paid and 50 before.
double shown_amount(const MonthEntry& entry) {
    const bool paid_with_amount = entry.paid() && entry.amount_paid && *entry.amount_paid != 0;
    return paid_with_amount ? *entry.amount_paid : entry.amount;
}

std::string day_field(const std::optional<std::int64_t>& day) {
    // No day and day 0 both give three blanks, the width of "D 5" or "D15", so the paid mark stays
    // in its column.
    if (day.value_or(0) == 0) return "   ";
    std::string field = "D";
    field += pad_left(std::to_string(*day), 2);
    return field;
}

std::string entry_line(const MonthEntry& entry) {
    return "  " + cut_or_fill(entry.name, NAME_WIDTH) + "  £" +
           amount_field(shown_amount(entry), ENTRY_AMOUNT_WIDTH) + "  " + day_field(entry.day_of_month) +
           "  " + (entry.paid() ? "PAID  " : "UNPAID");
}

// The labels are padded to one length up to the pound sign, which keeps the figures aligned; a new
// label needs the same. Empty strings become blank lines.
std::vector<std::string> summary_lines(const MonthSummary& summary) {
    return {
        summary_line("Income:              £", summary.income),
        summary_line("Savings brought in:  £", summary.savings_in),
        "",
        summary_line("Total outgoings:     £", summary.total_out),
        summary_line("  Paid:              £", summary.total_paid),
        summary_line("  Unpaid:            £", summary.total_unpaid),
        "",
        summary_line("Remaining:           £", summary.remaining),
        summary_line("TOTAL SAVINGS:       £", summary.total_savings),
        "",
    };
}

} // namespace

std::string history_month_title(const MonthRecord& month) {
    const std::optional<std::string_view> name = month_name(month.month);
    return (name ? std::string(*name) : std::to_string(month.month)) + ' ' + std::to_string(month.year);
}

std::string history_detail_text(const MonthSummary& summary, const std::vector<MonthEntry>& entries) {
    std::vector<std::string> lines = summary_lines(summary);
    lines.push_back(rule());
    lines.push_back("PAYMENTS");
    lines.push_back(rule());
    for (const MonthEntry& entry : entries)
        lines.push_back(entry_line(entry));
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\n" : "") + lines[i];
    return text;
}

} // namespace paylune
