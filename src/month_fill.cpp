/*
 * Compares one month's entries with the recurring payments and writes the differences that were
 * chosen. plan_on makes the comparison with two queries and serves both the read-only plan and the
 * check before writing. Applying reads the plan again inside a transaction, matches the chosen
 * rows against it, then inserts, deletes and commits. One chosen row that the fresh plan lacks
 * stops the whole update.
 */
#include "month_fill.h"

#include <algorithm>
#include <optional>

#include "sqlite_handle.h"
#include "store_rows.h"

namespace paylune {
namespace {

using store::APPLIES_TO_MONTH_KEY;

std::string payments_to_add_sql() {
    // The IS NOT NULL matters: in SQL, NOT IN against a list holding a NULL is never true, so one
    // entry without a link would leave nothing to add.
    return std::string(store::payment_select()) + "WHERE " + std::string(APPLIES_TO_MONTH_KEY) +
           " AND id NOT IN (SELECT recurring_payment_id FROM month_entries "
           "WHERE month_id = ? AND recurring_payment_id IS NOT NULL) ORDER BY " +
           std::string(_CAT_ORDER) + ", day_of_month, name, id";
}

// Only unpaid entries that name a payment are candidates: an entry without the link may have been
// added by hand, and a paid one records money that went out.
std::string entries_to_remove_sql() {
    // A missing is_paid counts as unpaid. The month id placeholder comes before those of the key
    // here, the reverse of the additions query.
    return std::string(store::entry_select()) +
           "WHERE month_id = ? AND COALESCE(is_paid, 0) = 0 AND recurring_payment_id IS NOT NULL "
           "AND recurring_payment_id NOT IN (SELECT id FROM recurring_payments WHERE " +
           std::string(APPLIES_TO_MONTH_KEY) + ") ORDER BY " + std::string(_CAT_ORDER) +
           ", day_of_month, name, id";
}

/// Why a payment outside the month's selection gives it no entry.
std::string reason_for(const std::optional<RecurringPayment>& payment, const std::string& key) {
    // The first test that holds names the reason, so a payment both inactive and ended reads
    // "inactive". Keys are compared as text: "2025-03" is before "2025-06", which gives "ended
    // 2025-03".
    if (!payment) return "deleted";
    if (payment->is_active.value_or(0) != 1) return "inactive";
    if (payment->end_month && *payment->end_month < key) return "ended " + *payment->end_month;
    // Reached by elimination: an active payment that has not ended can be outside the month only
    // by starting later.
    return "starts " + payment->start_month.value_or("");
}

MonthFillPlan plan_on(Connection& connection, std::int64_t month_id) {
    const std::optional<MonthRecord> month = store::month_by_id(connection, month_id);
    if (!month) throw StoreError("No month on record with id " + std::to_string(month_id) + ".");
    const std::string key = store::key_of_month(month->year, month->month);
    MonthFillPlan plan;
    plan.month_id = month_id;

    Statement additions(connection, payments_to_add_sql());
    additions.bind_all(key, key, month_id);
    while (additions.step())
        plan.additions.push_back(store::payment_from(additions));

    Statement removals(connection, entries_to_remove_sql());
    removals.bind_all(month_id, key, key);
    std::vector<MonthEntry> entries;
    while (removals.step())
        entries.push_back(store::entry_from(removals));
    for (MonthEntry& entry : entries) {
        // The payment id can be dereferenced because the query selects only linked entries. The
        // reason is worked out before entry is moved into the plan.
        std::string reason = reason_for(store::payment_by_id(connection, *entry.recurring_payment_id), key);
        plan.removals.push_back({std::move(entry), std::move(reason)});
    }
    return plan;
}

/// Takes row out of rows; false when it is not there (changed since, or chosen twice).
template <typename Row, typename Same> bool take(std::vector<Row>& rows, const Same& same) {
    auto found = std::find_if(rows.begin(), rows.end(), same);
    if (found == rows.end()) return false;
    rows.erase(found);
    return true;
}

void check_still_planned(const MonthFillPlan& chosen, MonthFillPlan current) {
    // Each match is taken out of current, which is why it is passed by value. Rows left over at
    // the end are fine: they were unchecked, or have appeared since the list was read.
    for (const RecurringPayment& payment : chosen.additions)
        if (!take(current.additions, [&](const RecurringPayment& now) { return now == payment; }))
            throw MonthFillOutdated();
    // The reason may have moved on (an inactive payment since deleted); the entry itself must not have.
    for (const FillRemoval& removal : chosen.removals)
        if (!take(current.removals, [&](const FillRemoval& now) { return now.entry == removal.entry; }))
            throw MonthFillOutdated();
}

std::int64_t add_entry_for(Connection& connection, std::int64_t month_id, const RecurringPayment& payment) {
    // The payment id stored with the entry is what keeps the next plan from offering the same
    // payment again.
    Statement insert(connection, "INSERT INTO month_entries (month_id, recurring_payment_id, name, amount, "
                                 "category, day_of_month, notes, amount_paid, is_paid, date_paid) "
                                 "VALUES (?, ?, ?, ?, ?, ?, NULL, NULL, 0, NULL)");
    insert.bind_all(month_id, payment.id, payment.name, payment.amount, payment.category,
                    payment.day_of_month);
    insert.run();
    // Must be read before the next insert on this connection replaces it.
    return connection.last_insert_id();
}

void remove_entry(Connection& connection, const MonthEntry& entry) {
    // The unpaid condition is repeated in the delete itself, so a paid entry stays whatever the
    // caller passes.
    Statement remove(connection, "DELETE FROM month_entries WHERE id = ? AND COALESCE(is_paid, 0) = 0");
    remove.bind_all(entry.id);
    remove.run();
}

} // namespace

MonthFillOutdated::MonthFillOutdated()
    : StoreError(
          "The month or its recurring payments changed since the list was read; nothing was changed.") {}

MonthFillPlan plan_month_fill(std::int64_t month_id) {
    Connection connection = store::open();
    return plan_on(connection, month_id);
}

std::vector<std::int64_t> apply_month_fill(const MonthFillPlan& chosen) {
    std::vector<std::int64_t> added;
    // An empty choice returns before the store is opened, so its month id is not even looked up.
    if (chosen.empty()) return added;
    Connection connection = store::open();
    // The check and the writes share one write transaction, so nobody can change the rows in between.
    Transaction transaction(connection);
    // Also throws when the month itself is gone, still ahead of the first write.
    check_still_planned(chosen, plan_on(connection, chosen.month_id));
    for (const RecurringPayment& payment : chosen.additions)
        added.push_back(add_entry_for(connection, chosen.month_id, payment));
    for (const FillRemoval& removal : chosen.removals)
        remove_entry(connection, removal.entry);
    // An exception from any row above skips this line, so the writes are committed together or not
    // at all.
    transaction.commit();
    return added;
}

} // namespace paylune
