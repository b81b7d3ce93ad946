/*
 * Applies the lines a user checked on a statement to one month, and looks a month up by year and
 * number. Both go through a connection that is refused when the store's file is absent. An apply
 * confirms the month inside its transaction, marks entries paid, inserts the new ones and commits
 * last, so an exception on the way leaves before the commit. The prepared statements serve line
 * after line and are reset before each use.
 */
#include "statement_store.h"

#include <system_error>

#include "sqlite_handle.h"
#include "store_rows.h"

namespace paylune {
namespace {

/// The store's connection to its existing file, with foreign keys enforced; a missing file is refused
/// rather than created.
Connection existing_store() {
    // With an error_code, a path that cannot be examined counts as no regular file, so it ends in
    // the StoreError below and not in a filesystem exception.
    std::error_code error;
    if (!std::filesystem::is_regular_file(db_path(), error))
        throw StoreError("No store file at " + db_path().string() + ".");
    return store::open();
}

// Reads no column: a row is proof enough. Run before the writes, so an unknown month is refused
// even when there are no lines to apply.
void check_month(Connection& connection, std::int64_t month_id) {
    Statement query(connection, "SELECT id FROM months WHERE id = ?");
    query.bind_all(month_id);
    if (!query.step()) throw StoreError("No month on record with id " + std::to_string(month_id) + ".");
}

/// The statement's writes, each prepared once for all its lines.
class StatementWrites {
public:
    StatementWrites(Connection& connection, std::int64_t month_id)
        : _connection(connection), _month_id(month_id),
          _is_paid(connection, "SELECT is_paid FROM month_entries WHERE id = ? AND month_id = ?"),
          _mark_paid(connection, "UPDATE month_entries SET is_paid = 1, amount_paid = ?, date_paid = ? "
                                 "WHERE id = ? AND COALESCE(is_paid, 0) = 0"),
          _insert(connection, "INSERT INTO month_entries (month_id, name, amount, category, day_of_month, "
                              "is_paid, amount_paid, date_paid) VALUES (?, ?, ?, ?, ?, 1, ?, ?)") {}

    /// Whether the entry is unpaid; throws when it is not an entry of the month.
    bool entry_is_unpaid(std::int64_t entry_id) {
        // SQLite takes no new bindings on a statement that has been stepped and not reset.
        _is_paid.reset();
        _is_paid.bind_all(entry_id, _month_id);
        if (!_is_paid.step())
            throw StoreError("Entry " + std::to_string(entry_id) + " is not an entry of this month.");
        // NULL counts as unpaid, as the COALESCE in the UPDATE has it, so both agree on which
        // entries may be marked.
        return _is_paid.optional_int64("is_paid").value_or(0) == 0;
    }

    // The UPDATE does not look at the month; call entry_is_unpaid for the same entry first.
    void mark_paid(const StatementPayment& payment) {
        _mark_paid.reset();
        _mark_paid.bind_all(payment.amount_paid, payment.date_paid, payment.entry_id);
        _mark_paid.run();
    }

    std::int64_t insert_paid_entry(const StatementNewEntry& entry) {
        _insert.reset();
        // The amount is bound twice, as the amount expected and the amount paid.
        _insert.bind_all(_month_id, entry.name, entry.amount, entry.category, entry.day_of_month,
                         entry.amount, entry.date_paid);
        _insert.run();
        // Must directly follow the insert, before another one on this connection replaces the id.
        return _connection.last_insert_id();
    }

private:
    Connection& _connection;
    std::int64_t _month_id;
    Statement _is_paid;
    Statement _mark_paid;
    Statement _insert;
};

} // namespace

StatementApplied apply_statement(std::int64_t month_id, const StatementApply& checked,
                                 std::vector<std::int64_t>* added_ids) {
    Connection connection = existing_store();
    // Declared after the connection, so it is destroyed first.
    Transaction transaction(connection);
    check_month(connection, month_id);
    StatementApplied applied;
    {
        // The block ends the statements' lifetime before the commit, as entry_is_unpaid leaves its
        // SELECT standing on a row.
        StatementWrites writes(connection, month_id);
        for (const StatementPayment& payment : checked.payments) {
            // Asked just before each write: two payments for one unpaid entry count as one
            // marked_paid and one already_paid.
            if (!writes.entry_is_unpaid(payment.entry_id)) {
                ++applied.already_paid;
                continue;
            }
            writes.mark_paid(payment);
            ++applied.marked_paid;
        }
        for (const StatementNewEntry& entry : checked.new_entries) {
            const std::int64_t id = writes.insert_paid_entry(entry);
            // Appended before the commit and without clearing the vector, so the ids count only
            // once the call has returned.
            if (added_ids) added_ids->push_back(id);
            ++applied.added;
        }
    }
    transaction.commit();
    return applied;
}

std::optional<MonthRecord> find_month_on_record(std::int64_t year, std::int64_t month) {
    Connection connection = existing_store();
    Statement query(connection, "SELECT id, year, month, income, savings_from_previous, is_closed, notes "
                                "FROM months WHERE year = ? AND month = ?");
    query.bind_all(year, month);
    if (!query.step()) return std::nullopt;
    return MonthRecord{query.int64("id"),
                       query.int64("year"),
                       query.int64("month"),
                       query.optional_real("income"),
                       query.optional_real("savings_from_previous"),
                       query.optional_int64("is_closed"),
                       query.optional_text("notes")};
}

} // namespace paylune
