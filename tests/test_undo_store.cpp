// Every kind of change made from the screens, taken back and made again: the store must end exactly
// as it was, and a row another program changed meanwhile is never overwritten.

#include <functional>

#include "test_store_fixture.h"
#include "undo.h"

using namespace paylune;
using namespace paylune::testing;
using namespace paylune::undo;

namespace {

/// Everything the store holds, as records (doubles compared bit for bit, NULL kept apart from values).
struct Snapshot {
    std::vector<MonthRecord> months;
    std::vector<MonthEntry> entries;
    std::vector<RecurringPayment> payments;
    bool operator==(const Snapshot&) const = default;
};

// Entries are gathered month by month into one list, so an entry that came back under another
// month or in another place would make two snapshots differ.
Snapshot snapshot() {
    Snapshot s;
    s.months = get_all_months();
    for (const MonthRecord& m : s.months)
        for (const MonthEntry& e : get_month_entries(m.id))
            s.entries.push_back(e);
    s.payments = get_all_recurring_payments();
    return s;
}

constexpr LocalTime JUNE_14{2025, 6, 14, 9, 30};

class UndoStoreTest : public StoreTest {
protected:
    // The order matters. The clock is fixed before anything is marked paid, because the paid date
    // comes from it, and both payments exist before June is made, because June's entries are
    // filled from them. June 2025 lies within both ranges: Netflix starts in 2025-01 and the loan
    // ends in 2026-12.
    void SetUp() override {
        StoreTest::SetUp();
        set_fixed_clock(JUNE_14);
        netflix =
            add_recurring_payment("Netflix", 10.99, "direct_debit", 3, "2025-01", std::nullopt, 0, "tv");
        loan = add_recurring_payment("Car loan", 250, "loan", 20, std::nullopt, "2026-12", 3000, "");
        month_id = get_or_create_month(2025, 6).id;
        for (const MonthEntry& e : get_month_entries(month_id))
            if (e.recurring_payment_id == netflix) netflix_entry = e.id;
        // Paid 12.5 against a planned 10.99, so a paid amount restored from the wrong column would
        // show.
        toggle_entry_paid(netflix_entry, 1, 12.5);
    }

public:
    // Public because the functions that make the changes are free functions and read these ids
    // from the fixture.
    std::int64_t netflix = 0, loan = 0, month_id = 0, netflix_entry = 0;
};

// The function makes one change in the store and returns it as recorded, not yet on any stack.
struct ChangeCase {
    const char* what;
    std::function<Change(UndoStoreTest&)> make;
};
// GoogleTest calls this to name the case in a failure, as it has no readable form for a
// std::function.
void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.what;
}

// SetUp runs anew for each parameter, so no case sees what another one changed.
class EachChange : public UndoStoreTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(EachChange, UndoRestoresEveryRowAndRedoMakesTheChangeAgain) {
    const Snapshot before = snapshot();
    UndoStack stack;
    stack.record(GetParam().make(*this));
    const Snapshot after = snapshot();
    // Without this a case that did nothing would pass, since undoing nothing also gives back the
    // first snapshot.
    ASSERT_NE(after, before) << "the change itself changed nothing";

    stack.undo();
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(stack.can_undo());
    ASSERT_TRUE(stack.can_redo());

    stack.redo();
    EXPECT_EQ(snapshot(), after);
    // The second undo shows that redo put the change back on the undo side, and that the rows it
    // made again can be taken back like the first ones.
    stack.undo();
    EXPECT_EQ(snapshot(), before);
}

// A new row has no earlier state to watch, and its id is known only once it is added, so it is
// reported afterwards.
Change add_entry(UndoStoreTest& t) {
    ChangeRecorder r;
    r.created_entry(add_month_entry(t.month_id, "Window cleaner", 15, "other", 9));
    return r.finish("add entry 'Window cleaner'", "dashboard", 2025, 6);
}
// The row is watched before the update, while it still holds its old values, and finish comes
// after it. The day goes from 3 to none, so undo must also turn a NULL back into a value.
Change edit_entry(UndoStoreTest& t) {
    ChangeRecorder r;
    r.watch_entry(t.netflix_entry);
    update_entry(t.netflix_entry, "Netflix 4K", 17.99, "variable", std::nullopt, "upgraded");
    return r.finish("edit entry 'Netflix'", "dashboard", 2025, 6);
}
Change delete_entry(UndoStoreTest& t) {
    ChangeRecorder r;
    r.watch_entry(t.netflix_entry);
    delete_month_entry(t.netflix_entry);
    return r.finish("delete entry 'Netflix'", "dashboard", 2025, 6);
}
// Unmarking loses the paid amount and date, so undo has to bring back 12.5 and its day and not
// just the flag.
Change unmark_entry(UndoStoreTest& t) {
    ChangeRecorder r;
    r.watch_entry(t.netflix_entry);
    toggle_entry_paid(t.netflix_entry, 0);
    return r.finish("unmark 'Netflix'", "dashboard", 2025, 6);
}
// The fixture keeps only Netflix's entry id, so the loan's entry is found through its link to the
// payment.
Change mark_entry(UndoStoreTest& t) {
    ChangeRecorder r;
    for (const MonthEntry& e : get_month_entries(t.month_id))
        if (e.recurring_payment_id == t.loan) {
            r.watch_entry(e.id);
            toggle_entry_paid(e.id, 1, 251.4);
        }
    return r.finish("mark paid 'Car loan'", "dashboard", 2025, 6);
}
// Entries watched together over one read (as a statement's payments are), each changed its own way.
Change entries_watched_together(UndoStoreTest& t) {
    ChangeRecorder r;
    std::vector<std::int64_t> ids;
    for (const MonthEntry& e : get_month_entries(t.month_id))
        ids.push_back(e.id);
    EXPECT_GE(ids.size(), 2U);
    // All ids are watched in one call before the first write; watching after a toggle would take
    // the changed row for the original.
    r.watch_entries(ids);
    // Netflix is paid and the loan is not, so the same loop unmarks one and marks the other at
    // 99.5.
    for (const MonthEntry& e : get_month_entries(t.month_id))
        toggle_entry_paid(e.id, e.paid() ? 0 : 1, 99.5);
    return r.finish("import bank statement", "dashboard", 2025, 6);
}
// Read together, rows gone (or never there) sit before and between rows still there: each is read for itself.
Change entries_watched_together_one_deleted(UndoStoreTest& t) {
    const std::vector<MonthEntry> entries = get_month_entries(t.month_id);
    EXPECT_GE(entries.size(), 2U);
    const std::int64_t never_there = entries.back().id + 1000;
    ChangeRecorder r;
    // The missing id stands between two real ones, so a result matched to the ids by position
    // would give the second entry's state to the wrong id. Afterwards the first row is gone, the
    // middle one is absent both before and after, and the last is renamed.
    r.watch_entries({entries[0].id, never_there, entries[1].id});
    delete_month_entry(entries[0].id);
    update_entry(entries[1].id, "Renamed", 10.5, "other", 3, "");
    r.created_entry(add_month_entry(t.month_id, "Statement payment", 23.47, "variable", 14));
    return r.finish("import bank statement", "dashboard", 2025, 6);
}
Change save_income(UndoStoreTest& t) {
    ChangeRecorder r;
    r.watch_month(t.month_id);
    update_month_income(t.month_id, 2450.75);
    return r.finish("save income", "dashboard", 2025, 6);
}
// Payments belong to no single month, so finish is given no year or month here.
Change add_payment(UndoStoreTest&) {
    ChangeRecorder r;
    r.created_payment(add_recurring_payment("Gym", 30, "other", 1, std::nullopt, std::nullopt, 0, ""));
    return r.finish("add payment 'Gym'", "payments");
}
// Changes the amount, day, months, balance and notes together. The start month goes from none to
// 2025-02, so undo must put back a NULL and not an empty text.
Change edit_payment(UndoStoreTest& t) {
    ChangeRecorder r;
    r.watch_payment(t.loan);
    update_recurring_payment(t.loan, "Car loan", 260, "loan", 21, "2025-02", "2027-01", 2800, "new rate", 1);
    return r.finish("edit payment 'Car loan'", "payments");
}
// Only the payment is watched, yet the snapshot compares the entries too, so June's Netflix entry
// must also end as it was, link included.
Change delete_payment(UndoStoreTest& t) {
    ChangeRecorder r;
    r.watch_payment(t.netflix);
    delete_recurring_payment(t.netflix);
    return r.finish("delete payment 'Netflix'", "payments");
}
Change toggle_payment(UndoStoreTest& t) {
    ChangeRecorder r;
    r.watch_payment(t.loan);
    RecurringPayment p = *get_recurring_payment(t.loan);
    // The update writes the whole row, so every field is passed back as read and only the last
    // one, the active flag, becomes 0. The category, balance and notes can be dereferenced because
    // SetUp gave the loan all three.
    update_recurring_payment(p.id, p.name, p.amount, *p.category, p.day_of_month, p.start_month, p.end_month,
                             *p.outstanding_balance, *p.notes, 0);
    return r.finish("deactivate 'Car loan'", "payments");
}
// Several rows at once, as filling a month from the recurring payments does.
Change several_rows(UndoStoreTest& t) {
    // One recorder holds a deletion and two additions, so a single undo must reverse all three.
    ChangeRecorder r;
    for (const MonthEntry& e : get_month_entries(t.month_id))
        if (e.recurring_payment_id == t.loan) {
            r.watch_entry(e.id);
            delete_month_entry(e.id);
        }
    r.created_entry(add_month_entry(t.month_id, "Gym", 30, "other", 1));
    r.created_entry(add_month_entry(t.month_id, "Water", 41.2, "direct_debit", 12));
    return r.finish("update from recurring payments", "dashboard", 2025, 6);
}

// A new kind of change is tested only once it is listed here.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EachChange,
    ::testing::Values(ChangeCase{"add entry", add_entry}, ChangeCase{"edit entry", edit_entry},
                      ChangeCase{"delete entry", delete_entry}, ChangeCase{"unmark", unmark_entry},
                      ChangeCase{"mark paid", mark_entry}, ChangeCase{"save income", save_income},
                      ChangeCase{"add payment", add_payment}, ChangeCase{"edit payment", edit_payment},
                      ChangeCase{"delete payment", delete_payment},
                      ChangeCase{"toggle payment", toggle_payment}, ChangeCase{"several rows", several_rows},
                      ChangeCase{"entries watched together", entries_watched_together},
                      ChangeCase{"entries watched together, one deleted",
                                 entries_watched_together_one_deleted}));

TEST_F(UndoStoreTest, ADeletedEntryComesBackWithItsOwnIdAndLinkAndPaidState) {
    // Copied before the deletion, to compare the whole record afterwards. The checks on single
    // fields below then tell which part was lost.
    const MonthEntry original = *get_entry(netflix_entry);
    ChangeRecorder r;
    r.watch_entry(netflix_entry);
    delete_month_entry(netflix_entry);
    revert(r.finish("delete entry 'Netflix'", "dashboard"));

    ASSERT_TRUE(get_entry(netflix_entry));
    EXPECT_EQ(*get_entry(netflix_entry), original);
    EXPECT_EQ(get_entry(netflix_entry)->recurring_payment_id, netflix);
    EXPECT_EQ(get_entry(netflix_entry)->amount_paid, 12.5);
    EXPECT_EQ(get_entry(netflix_entry)->date_paid, "2025-06-14");
}

TEST_F(UndoStoreTest, AnUnmarkedEntryGetsItsPaidAmountAndDateBack) {
    // Moves the clock on by sixteen days. Had undo marked the entry paid afresh, its date would be
    // 2025-06-30 and not the original 2025-06-14.
    set_fixed_clock(LocalTime{2025, 6, 30, 8, 0});
    ChangeRecorder r;
    r.watch_entry(netflix_entry);
    toggle_entry_paid(netflix_entry, 0);
    revert(r.finish("unmark 'Netflix'", "dashboard"));
    EXPECT_EQ(get_entry(netflix_entry)->is_paid, 1);
    EXPECT_EQ(get_entry(netflix_entry)->amount_paid, 12.5);
    EXPECT_EQ(get_entry(netflix_entry)->date_paid, "2025-06-14");
}

// The statement has no WHERE clause of its own; the test appends one with the entry's id, so it
// must end where that can follow.
struct ConflictCase {
    const char* what;
    const char* other_program; ///< what another program does to the changed row after the change
};
void PrintTo(const ConflictCase& c, std::ostream* out) {
    *out << c.what;
}

class AnotherProgramMeanwhile : public UndoStoreTest, public ::testing::WithParamInterface<ConflictCase> {};

// Records two changes, the income first and the edit on top, so that after the edit is refused
// there is still one to take back.
TEST_P(AnotherProgramMeanwhile, RefusesTheUndoAndOverwritesNothing) {
    UndoStack stack;
    ChangeRecorder income;
    income.watch_month(month_id);
    update_month_income(month_id, 1800);
    stack.record(income.finish("save income", "dashboard", 2025, 6));

    ChangeRecorder edit;
    edit.watch_entry(netflix_entry);
    update_entry(netflix_entry, "Netflix 4K", 17.99, "direct_debit", 3, std::nullopt);
    stack.record(edit.finish("edit entry 'Netflix'", "dashboard", 2025, 6));

    // Writes through a separate connection to the same file, so neither the recorder nor the stack
    // learns of it.
    RawDb(file()).exec(std::string(GetParam().other_program) +
                       " WHERE id = " + std::to_string(netflix_entry));
    // Taken after the other program's write: a refused undo must leave the file exactly like this,
    // byte for byte.
    const std::string held = bytes();

    EXPECT_THROW(stack.undo(), ConflictError);
    EXPECT_EQ(bytes(), held);
    // The stack stays usable: the change before it can still be taken back.
    ASSERT_TRUE(stack.can_undo());
    EXPECT_EQ(stack.next_undo()->description, "save income");
    // The refused edit has left the stack, so this takes back the income, from 1800 to the 0 the
    // month began with.
    stack.undo();
    EXPECT_EQ(get_all_months().front().income, 0);
}

// The edit itself never touches is_paid, so the second case shows that a change to any part of the
// row counts as a conflict, not only to the columns edited.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnotherProgramMeanwhile,
    ::testing::Values(ConflictCase{"renamed", "UPDATE month_entries SET name = 'Netflix (family)'"},
                      ConflictCase{"marked unpaid", "UPDATE month_entries SET is_paid = 0"},
                      ConflictCase{"deleted", "DELETE FROM month_entries"}));

TEST_F(UndoStoreTest, RedoIsRefusedWhenTheRowWasRecreatedMeanwhileAndNothingIsOverwritten) {
    UndoStack stack;
    ChangeRecorder r;
    r.watch_entry(netflix_entry);
    delete_month_entry(netflix_entry);
    stack.record(r.finish("delete entry 'Netflix'", "dashboard"));
    stack.undo();
    // The undo has put the row back; changing its amount now means that redoing the deletion would
    // throw away another program's work.
    RawDb(file()).exec("UPDATE month_entries SET amount = 1 WHERE id = " + std::to_string(netflix_entry));
    const std::string held = bytes();
    // Caught by hand rather than with EXPECT_THROW, because the message shown to the user is
    // checked as well.
    try {
        stack.redo();
        ADD_FAILURE() << "redo went through";
    } catch (const ConflictError& conflict) {
        EXPECT_STREQ(conflict.what(),
                     "The entry 'Netflix' was changed or removed by another program since, so "
                     "it is left as it is.");
    }
    EXPECT_EQ(bytes(), held);
    // A refused redo is dropped, not kept to be tried again.
    EXPECT_FALSE(stack.can_redo());
}

// The income change is undone and waits for redo when the new entry is recorded; from then on the
// entry is the only change left on the stack.
TEST_F(UndoStoreTest, ANewChangeDropsWhatWasUndone) {
    UndoStack stack;
    stack.record(save_income(*this));
    stack.undo();
    ASSERT_TRUE(stack.can_redo());
    stack.record(add_entry(*this));
    EXPECT_FALSE(stack.can_redo());
    EXPECT_EQ(stack.next_undo()->description, "add entry 'Window cleaner'");
}

TEST_F(UndoStoreTest, AFailedUndoOtherThanAConflictKeepsTheChangeForLater) {
    UndoStack stack;
    stack.record(save_income(*this));
    RawDb holder(file());
    // An exclusive transaction on another connection locks the file, so the undo fails although no
    // row has changed. That is a passing trouble and not a conflict, so the change must still be
    // there once the lock is released.
    holder.exec("BEGIN EXCLUSIVE");
    EXPECT_THROW(stack.undo(), StoreError);
    holder.exec("ROLLBACK");
    ASSERT_TRUE(stack.can_undo());
    stack.undo();
    EXPECT_EQ(get_all_months().front().income, 0);
}

} // namespace
