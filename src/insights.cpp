/*
 * Works out how long a debt takes to clear and how a bill's due day stands against today, and
 * words both answers. Months are compared as running indexes, so year ends need no special case. A
 * projection first finds the clearing month, then measures the last payment month against it, and
 * the wording reads the finished result. Today is passed in by the caller, and nothing is kept
 * between calls.
 */
#include "insights.h"

#include <algorithm>
#include <cmath>

#include "calendar.h"
#include "money.h"

namespace paylune {
namespace {

// Pennies, so that 2880 at 240 is exactly 12 months and 100 at 0.10 exactly 1,000.
constexpr double MAX_PENNIES = 1e15;

// An absent key, an unacceptable one and an acceptable reading that yields no key all count as no
// last month. The cuts rely on the parsed form having the year in its first four characters and
// the month in the sixth and seventh.
std::optional<std::int64_t> readable_month(const std::optional<std::string>& key) {
    if (!key) return std::nullopt;
    const MonthKeyReading reading = _parse_month(*key);
    if (!reading.acceptable || !reading.key) return std::nullopt;
    return month_index(std::stoll(reading.key->substr(0, 4)), std::stoll(reading.key->substr(5, 2)));
}

std::int64_t months_to_clear(double balance, double amount) {
    const double ratio = balance / amount;
    // Also catches a quotient that overflowed to infinity, before it could reach a conversion to
    // an integer. The value returned, 12,001, is what the caller recognises as beyond reach.
    if (!(ratio <= static_cast<double>(MAX_PROJECTED_MONTHS))) return MAX_PROJECTED_MONTHS + 1;
    // Above this size the division is rounded up directly instead of counting pennies. The minimum
    // of 1 covers a quotient so small that it underflows to 0.
    if (balance * 100 > MAX_PENNIES || amount * 100 > MAX_PENNIES)
        return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(ratio)));
    // Less than a penny still owed is still a payment to make.
    const auto owed = std::max<std::int64_t>(1, std::llround(balance * 100));
    // An amount under half a penny would round to 0 and divide by zero below.
    const auto each = std::max<std::int64_t>(1, std::llround(amount * 100));
    // Integer division rounded up: 100.01 at 50 is (10001 + 4999) / 5000 = 3 payments.
    return (owed + each - 1) / each;
}

// For 300 at 100 from June, the clearing month is August: a last payment in July leaves 100 owed,
// one in September pays 100 too much. When the months match, both figures stay 0, even if the
// final payment is larger than what remains.
void check_last_month(DebtProjection& projection, std::int64_t last_month, std::int64_t this_month) {
    projection.last_month = last_month;
    // The flag is tested first because cleared_in stays 0 when the debt is beyond reach.
    if (projection.beyond_reach || last_month < projection.cleared_in) {
        // A last month already past means no more payments, so the whole balance is still owed.
        const std::int64_t payments = std::max<std::int64_t>(0, last_month - this_month + 1);
        projection.still_owed = projection.balance - static_cast<double>(payments) * projection.amount;
    } else if (last_month > projection.cleared_in) {
        const std::int64_t payments = last_month - this_month + 1;
        projection.more_than_owed = static_cast<double>(payments) * projection.amount - projection.balance;
    }
}

std::string months_text(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " month" : " months");
}

std::string days_text(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " day" : " days");
}

} // namespace

std::optional<DebtProjection> project_debt(std::optional<double> balance, double amount,
                                           const std::optional<std::string>& end_month,
                                           const LocalTime& today) {
    // Written as negated comparisons so that NaN is refused along with zero and negatives;
    // infinity needs its own test.
    if (!balance || !(*balance > 0) || !(amount > 0) || !std::isfinite(*balance) || !std::isfinite(amount))
        return std::nullopt;
    DebtProjection projection;
    projection.balance = *balance;
    projection.amount = amount;
    const std::int64_t this_month = month_index(today.year, today.month);
    projection.months_left = months_to_clear(*balance, amount);
    projection.beyond_reach = projection.months_left > MAX_PROJECTED_MONTHS;
    // One is taken off because this month's payment is the first: a single payment clears the debt
    // this month.
    if (!projection.beyond_reach) projection.cleared_in = this_month + projection.months_left - 1;
    // Must follow the lines above, since the check reads beyond_reach and cleared_in.
    if (const std::optional<std::int64_t> last = readable_month(end_month))
        check_last_month(projection, *last, this_month);
    return projection;
}

std::optional<DebtProjection> project_debt(const RecurringPayment& payment, const LocalTime& today) {
    return project_debt(payment.outstanding_balance, payment.amount, payment.end_month, today);
}

std::vector<std::string> projection_lines(const DebtProjection& p) {
    std::vector<std::string> lines;
    const std::string rate = money_text(p.balance) + " at " + money_text(p.amount) + " a month";
    if (p.beyond_reach) {
        lines.push_back(rate + ": not cleared within a thousand years");
    } else {
        lines.push_back(rate + ": " + months_text(p.months_left) + " left, cleared in " +
                        month_name_of_index(p.cleared_in) + " (this month's payment counted)");
    }
    if (p.last_month) {
        const std::string last = "Last payment " + month_name_of_index(*p.last_month);
        if (p.still_owed > 0)
            lines.push_back(last + " leaves " + money_text(p.still_owed) + " still owed");
        else if (p.more_than_owed > 0)
            lines.push_back(last + " pays " + money_text(p.more_than_owed) + " more than owed");
        else
            lines.push_back(last + " clears the balance");
    }
    lines.push_back("Based on the balance as entered: marking payments paid does not change it");
    return lines;
}

std::optional<std::string> due_text(const MonthEntry& entry, std::int64_t year, std::int64_t month,
                                    const LocalTime& today) {
    // An entry whose paid mark is absent counts as unpaid.
    if (entry.is_paid.value_or(0) != 0 || !entry.day_of_month) return std::nullopt;
    const std::optional<CalendarDate> due = due_date_in(year, month, *entry.day_of_month);
    if (!due) return std::nullopt;
    const std::int64_t shown = month_index(year, month);
    const std::int64_t current = month_index(today.year, today.month);
    if (shown > current) return std::nullopt;
    if (shown < current) return "Unpaid, was due " + long_date_text(*due);
    // Reached for the current month alone. The count runs from today to the due date: on the 10th,
    // a bill due on the 13th gives 3 and one due on the 8th gives -2, negated below for the text.
    const std::int64_t days = days_between({today.year, today.month, today.day}, *due);
    if (days == 0) return "Due today";
    if (days > 0) return "Due in " + days_text(days);
    return "Overdue by " + days_text(-days);
}

} // namespace paylune
