#include "payment_history.h"

#include <set>

#include "calendar.h"
#include "database.h"
#include "sqlite_handle.h"

namespace paylune {
namespace {

// Every entry that came from the payment, by seeding or by copying forward, joined to its month.
// A scan of the entries (there is no index on the payment id): a few milliseconds on decades of months.
constexpr std::string_view HISTORY_SELECT =
    "SELECT m.id AS month_id, m.year AS year, m.month AS month, e.id AS entry_id, e.amount AS amount, "
    "e.amount_paid AS amount_paid, e.is_paid AS is_paid, e.date_paid AS date_paid, "
    "e.day_of_month AS day_of_month "
    "FROM month_entries e JOIN months m ON m.id = e.month_id "
    "WHERE e.recurring_payment_id = ? ORDER BY m.year DESC, m.month DESC, e.id";

PaymentMonth read_payment_month(const Statement& row) {
    PaymentMonth month;
    month.month_id = row.int64("month_id");
    month.year = row.int64("year");
    month.month = row.int64("month");
    month.entry_id = row.int64("entry_id");
    month.scheduled = row.real("amount");
    // A paid entry counts at what was paid, or at its scheduled amount when nothing was recorded,
    // as the month totals count it.
    if (row.optional_int64("is_paid").value_or(0) != 0)
        month.paid = row.optional_real("amount_paid").value_or(month.scheduled);
    month.date_paid = row.optional_text("date_paid");
    month.day_of_month = row.optional_int64("day_of_month");
    return month;
}

Connection open_store() {
    Connection connection(db_path());
    connection.execute("PRAGMA foreign_keys = ON");
    return connection;
}

} // namespace

std::optional<bool> paid_late(const PaymentMonth& month) {
    if (!month.paid || !month.day_of_month || !month.date_paid) return std::nullopt;
    const std::optional<CalendarDate> due = due_date_in(month.year, month.month, *month.day_of_month);
    const std::optional<CalendarDate> paid_on = parse_iso_date(*month.date_paid);
    if (!due || !paid_on) return std::nullopt;
    return *paid_on > *due;
}

PaymentHistorySummary summarise_payment_history(const std::vector<PaymentMonth>& months,
                                                const LocalTime& today) {
    PaymentHistorySummary summary;
    const std::int64_t this_month = month_index(today.year, today.month);
    double paid_total = 0;
    std::set<std::int64_t> paid_month_ids;
    std::set<std::int64_t> late_month_ids;
    std::set<std::int64_t> month_ids_with_day;
    for (const PaymentMonth& month : months) {
        if (!month.paid) continue;
        const std::int64_t index = month_index(month.year, month.month);
        if (month.year == today.year) summary.paid_this_year += *month.paid;
        if (index <= this_month && index > this_month - 12) summary.paid_last_12_months += *month.paid;
        paid_total += *month.paid;
        paid_month_ids.insert(month.month_id);
        if (const std::optional<bool> late = paid_late(month)) {
            month_ids_with_day.insert(month.month_id);
            if (*late) late_month_ids.insert(month.month_id);
        }
    }
    summary.paid_months = static_cast<int>(paid_month_ids.size());
    if (summary.paid_months > 0) summary.average_per_paid_month = paid_total / summary.paid_months;
    summary.months_paid_late = static_cast<int>(late_month_ids.size());
    summary.months_with_due_day = static_cast<int>(month_ids_with_day.size());
    return summary;
}

PaymentHistory get_payment_history(std::int64_t recurring_payment_id) {
    Connection connection = open_store();
    Statement query(connection, HISTORY_SELECT);
    query.bind_all(recurring_payment_id);
    PaymentHistory history;
    while (query.step())
        history.months.push_back(read_payment_month(query));
    history.summary = summarise_payment_history(history.months, local_now());
    return history;
}

} // namespace paylune
