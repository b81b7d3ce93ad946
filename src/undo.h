#pragma once
// Changes made from the screens, kept as images of the rows they touched, so that each can be taken
// back (and made again) exactly, as long as nobody else has changed those rows since.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database.h"

namespace paylune::undo {

/// A row as it was before a change and as the change left it; absent where the row did not exist.
template <typename Row> struct RowImage {
    std::int64_t id = 0;
    std::optional<Row> before;
    std::optional<Row> after;
    bool operator==(const RowImage&) const = default;
};
using EntryImage = RowImage<MonthEntry>;
using PaymentImage = RowImage<RecurringPayment>;
using MonthImage = RowImage<MonthRecord>;

/// One change made from the screens: what it is called, where it was made, and the rows it touched.
struct Change {
    std::string description; ///< "mark paid 'Netflix'"
    std::string screen;      ///< the screen key the change was made on
    std::optional<std::int64_t> year;
    std::optional<std::int64_t> month;
    std::vector<EntryImage> entries;
    std::vector<PaymentImage> payments;
    std::vector<MonthImage> months;
    bool operator==(const Change&) const = default;
};

/// A row of the change no longer is as the change expects: another program has changed or removed it.
class ConflictError : public StoreError {
public:
    using StoreError::StoreError;
};

/// Puts every row of the change back as it was before, in one transaction. Throws ConflictError,
/// changing nothing, when any row is no longer as the change left it.
void revert(const Change& change);
/// Makes the change again, in one transaction. Throws ConflictError, changing nothing, when any row
/// is no longer as it was before the change.
void reapply(const Change& change);

/// Reads the rows a change is about to touch, then reads them again once it is made.
class ChangeRecorder {
public:
    /// Watches rows that exist before the change (they may be changed or removed by it).
    void watch_entry(std::int64_t id);
    /// The same for several entries, read over one connection.
    void watch_entries(const std::vector<std::int64_t>& ids);
    void watch_payment(std::int64_t id);
    void watch_month(std::int64_t id);
    /// Records rows the change has just created.
    void created_entry(std::int64_t id);
    void created_payment(std::int64_t id);
    /// The change with every watched row read again as it is now.
    Change finish(std::string description, std::string screen, std::optional<std::int64_t> year = {},
                  std::optional<std::int64_t> month = {}) const;

private:
    std::vector<EntryImage> _entries;
    std::vector<PaymentImage> _payments;
    std::vector<MonthImage> _months;
};

/// The changes of this run, newest last, and those undone, ready to be made again.
class UndoStack {
public:
    /// A new change: it can be undone, and nothing undone before can be redone any more.
    void record(Change change);
    bool can_undo() const { return !_done.empty(); }
    bool can_redo() const { return !_undone.empty(); }
    /// The change the next undo (or redo) would take back (or make again).
    const Change* next_undo() const { return _done.empty() ? nullptr : &_done.back(); }
    const Change* next_redo() const { return _undone.empty() ? nullptr : &_undone.back(); }
    /// Takes back the newest change and gives it. A change that can no longer be taken back
    /// (ConflictError) is dropped from the stack and the error passed on; any other failure
    /// leaves the stack as it was.
    Change undo();
    /// Makes the newest undone change again, with the same rules.
    Change redo();
    void clear();

private:
    std::vector<Change> _done;
    std::vector<Change> _undone;
};

} // namespace paylune::undo
