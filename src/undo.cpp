/*
 * Records what a change did to rows as images from before and after it, and moves those rows back
 * or forward again on request. A recorder takes the before images while the change is being
 * prepared, and finish reads the after images once it is made. Undo and redo share one path: each
 * row must still equal the side being left, and is then updated, inserted or deleted to reach the
 * other side. All rows of a change move in one transaction, so a conflict in one prevents the
 * commit of the rest. The stack passes changes between its done and undone lists.
 */
#include "undo.h"

#include <utility>

#include "store_rows.h"

namespace paylune::undo {
namespace {

// Follows a row's name and precedes a full stop, as in "The entry 'Rent' was changed or removed by
// another program...".
constexpr std::string_view CONFLICT_TEXT =
    "was changed or removed by another program since, so it is left as it is";

// Writing a whole row back with its own id, so that copies keep their link to it.
void insert_row(Connection& connection, const MonthEntry& e) {
    // The bound values must keep the order of the column list. A column added here also belongs in
    // update_row, or undo would not restore it.
    Statement(connection, "INSERT INTO month_entries (id, month_id, recurring_payment_id, name, amount, "
                          "amount_paid, category, day_of_month, is_paid, date_paid, notes) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind_all(e.id, e.month_id, e.recurring_payment_id, e.name, e.amount, e.amount_paid, e.category,
                  e.day_of_month, e.is_paid, e.date_paid, e.notes)
        .run();
}

// Every column but the id is overwritten, and the id is bound last for the WHERE clause.
void update_row(Connection& connection, const MonthEntry& e) {
    Statement(connection, "UPDATE month_entries SET month_id = ?, recurring_payment_id = ?, name = ?, "
                          "amount = ?, amount_paid = ?, category = ?, day_of_month = ?, is_paid = ?, "
                          "date_paid = ?, notes = ? WHERE id = ?")
        .bind_all(e.month_id, e.recurring_payment_id, e.name, e.amount, e.amount_paid, e.category,
                  e.day_of_month, e.is_paid, e.date_paid, e.notes, e.id)
        .run();
}

void insert_row(Connection& connection, const RecurringPayment& p) {
    Statement(connection, "INSERT INTO recurring_payments (id, name, amount, category, day_of_month, "
                          "start_month, end_month, outstanding_balance, notes, is_active) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind_all(p.id, p.name, p.amount, p.category, p.day_of_month, p.start_month, p.end_month,
                  p.outstanding_balance, p.notes, p.is_active)
        .run();
}

void update_row(Connection& connection, const RecurringPayment& p) {
    Statement(connection,
              "UPDATE recurring_payments SET name = ?, amount = ?, category = ?, day_of_month = ?, "
              "start_month = ?, end_month = ?, outstanding_balance = ?, notes = ?, is_active = ? "
              "WHERE id = ?")
        .bind_all(p.name, p.amount, p.category, p.day_of_month, p.start_month, p.end_month,
                  p.outstanding_balance, p.notes, p.is_active, p.id)
        .run();
}

void update_row(Connection& connection, const MonthRecord& m) {
    Statement(connection, "UPDATE months SET year = ?, month = ?, income = ?, savings_from_previous = ?, "
                          "is_closed = ?, notes = ? WHERE id = ?")
        .bind_all(m.year, m.month, m.income, m.savings_from_previous, m.is_closed, m.notes, m.id)
        .run();
}

void insert_row(Connection&, const MonthRecord& m) {
    // Months are never removed by a change, so none is ever put back.
    throw ConflictError("The month " + std::to_string(m.year) + "-" + std::to_string(m.month) + " " +
                        std::string(CONFLICT_TEXT) + ".");
}

void delete_row(Connection& connection, const MonthEntry& e) {
    Statement(connection, "DELETE FROM month_entries WHERE id = ?").bind_all(e.id).run();
}
void delete_row(Connection& connection, const RecurringPayment& p) {
    Statement(connection, "DELETE FROM recurring_payments WHERE id = ?").bind_all(p.id).run();
}
// move_row is compiled for months too, so this overload has to exist. Throwing here stops the move
// before its commit.
void delete_row(Connection&, const MonthRecord& m) {
    throw ConflictError("The month " + std::to_string(m.year) + "-" + std::to_string(m.month) + " " +
                        std::string(CONFLICT_TEXT) + ".");
}

// The overloads are chosen by the image's type, which lets the templates below serve all three
// tables. An empty result means the row is not there.
std::optional<MonthEntry> current(Connection& c, const EntryImage& image) {
    return store::entry_by_id(c, image.id);
}
std::optional<RecurringPayment> current(Connection& c, const PaymentImage& image) {
    return store::payment_by_id(c, image.id);
}
std::optional<MonthRecord> current(Connection& c, const MonthImage& image) {
    return store::month_by_id(c, image.id);
}

std::string row_name(const MonthEntry& e) {
    return "The entry '" + e.name + "'";
}
std::string row_name(const RecurringPayment& p) {
    return "The payment '" + p.name + "'";
}
std::string row_name(const MonthRecord& m) {
    return "The month " + std::to_string(m.year) + "-" + std::to_string(m.month);
}

/// Moves one row from `from` to `to`, after checking it still is `from`.
template <typename Image, typename Row = typename decltype(Image::before)::value_type>
void move_row(Connection& connection, const Image& image, const std::optional<Row>& from,
              const std::optional<Row>& to) {
    // Empty compares equal to empty, so a row expected to be absent passes when it is absent. A
    // missing row where one is expected, or the reverse, is a conflict just as a differing field
    // is.
    const std::optional<Row> now = current(connection, image);
    if (now != from) {
        // If `from` is empty, the mismatch means that `now` holds a row, so there is a row to name
        // in either case.
        const Row& named = from ? *from : (now ? *now : *to);
        throw ConflictError(row_name(named) + " " + std::string(CONFLICT_TEXT) + ".");
    }
    // Both sides filled is an edit, only `to` is a row to put in, and only `from` is a row to take
    // out. With both empty, as for a row created and removed within one change, nothing is done.
    if (from && to)
        update_row(connection, *to);
    else if (to)
        insert_row(connection, *to);
    else if (from)
        delete_row(connection, *from);
}

// Going back, the after image is what must be found and the before image is what gets written;
// going forward, the two swap roles.
template <typename Image>
void move_rows(Connection& connection, const std::vector<Image>& images, bool back) {
    for (const Image& image : images) {
        if (back)
            move_row(connection, image, image.after, image.before);
        else
            move_row(connection, image, image.before, image.after);
    }
}

// Payments move before entries, so a payment put back already exists when entries carrying its id
// are written. An exception from any row leaves before the commit.
void move(const Change& change, bool back) {
    Connection connection = store::open();
    Transaction transaction(connection);
    move_rows(connection, change.months, back);
    move_rows(connection, change.payments, back);
    move_rows(connection, change.entries, back);
    transaction.commit();
}

template <typename Image> void read_after(std::vector<Image>& images, Connection& connection) {
    for (Image& image : images)
        image.after = current(connection, image);
}

// A change's entries can be many (a statement's payments, a month's update): read over one statement.
void read_after(std::vector<EntryImage>& images, Connection& connection) {
    std::vector<std::int64_t> ids;
    for (const EntryImage& image : images)
        ids.push_back(image.id);
    // The result is matched to the images by position, so it must hold one element per id in the
    // same order, empty where the row is gone.
    std::vector<std::optional<MonthEntry>> now = store::entries_by_id(connection, ids);
    for (std::size_t i = 0; i < images.size(); ++i)
        images[i].after = std::move(now[i]);
}

} // namespace

void revert(const Change& change) {
    move(change, true);
}

void reapply(const Change& change) {
    move(change, false);
}

void ChangeRecorder::watch_entry(std::int64_t id) {
    watch_entries({id});
}

// Call this before the rows are changed, since what is read here is what undo restores. Give each
// id once per change: a second image of an edited row would find it already moved and be taken for
// a conflict.
void ChangeRecorder::watch_entries(const std::vector<std::int64_t>& ids) {
    if (ids.empty()) return;
    Connection connection = store::open();
    std::vector<std::optional<MonthEntry>> before = store::entries_by_id(connection, ids);
    for (std::size_t i = 0; i < ids.size(); ++i)
        _entries.push_back({ids[i], std::move(before[i]), std::nullopt});
}

void ChangeRecorder::watch_payment(std::int64_t id) {
    Connection connection = store::open();
    _payments.push_back({id, store::payment_by_id(connection, id), std::nullopt});
}

void ChangeRecorder::watch_month(std::int64_t id) {
    Connection connection = store::open();
    _months.push_back({id, store::month_by_id(connection, id), std::nullopt});
}

// The empty before image makes undo delete the row. The row's contents are read in finish, which
// redo then needs to insert it again.
void ChangeRecorder::created_entry(std::int64_t id) {
    _entries.push_back({id, std::nullopt, std::nullopt});
}

void ChangeRecorder::created_payment(std::int64_t id) {
    _payments.push_back({id, std::nullopt, std::nullopt});
}

// Call this once the change is committed, because the after images are read over a connection of
// its own. A row deleted by the change gets an empty after image, so undo inserts it from the
// before image. The recorder's lists are copied and stay as they were.
Change ChangeRecorder::finish(std::string description, std::string screen, std::optional<std::int64_t> year,
                              std::optional<std::int64_t> month) const {
    Change change{std::move(description), std::move(screen), year, month, _entries, _payments, _months};
    Connection connection = store::open();
    read_after(change.entries, connection);
    read_after(change.payments, connection);
    read_after(change.months, connection);
    return change;
}

void UndoStack::record(Change change) {
    _done.push_back(std::move(change));
    // A new change ends the redo line: the undone changes expect the rows as they stood before it.
    _undone.clear();
}

namespace {

// Takes the newest change of `from` through `step`, moving it to `to` when it succeeds.
Change step_stack(std::vector<Change>& from, std::vector<Change>& to, void (*step)(const Change&)) {
    if (from.empty()) throw StoreError("There is nothing to take back.");
    // A copy, so that the stack still holds the change if the step fails.
    Change change = from.back();
    try {
        step(change);
    } catch (const ConflictError&) {
        // A change in conflict is dropped from both stacks, so it does not block the older ones
        // beneath it. Other exceptions pass through with the stacks untouched, and the same step
        // can be tried again.
        from.pop_back();
        throw;
    }
    from.pop_back();
    to.push_back(change);
    return change;
}

} // namespace

Change UndoStack::undo() {
    return step_stack(_done, _undone, revert);
}

// Takes the change undone last: after A and B are both undone, A is reapplied first and B next,
// which is the order they were made in.
Change UndoStack::redo() {
    return step_stack(_undone, _done, reapply);
}

void UndoStack::clear() {
    _done.clear();
    _undone.clear();
}

} // namespace paylune::undo
