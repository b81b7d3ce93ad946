// Another program holding the store's file: a store call waits its busy timeout, then fails with
// SQLite's "database is locked"; the file is exactly as before; once the other program lets go, the
// same call succeeds.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "database.h"
#include "reliability_support.h"
#include "sqlite_handle.h"

namespace {

using namespace paylune;
using namespace paylune::reliability;
namespace fs = std::filesystem;

struct Attempt {
    std::string message; ///< the StoreError's text, empty when the call succeeded
    double seconds = 0;  ///< how long the call took
};

// Only StoreError is turned into a message; another kind of exception leaves the function and
// fails the test. The time is read after the try block, so a failed call is timed as well as a
// successful one, and the steady clock keeps a change of the system time out of the result.
Attempt attempt(const std::function<void()>& call) {
    auto start = std::chrono::steady_clock::now();
    Attempt out;
    try {
        call();
    } catch (const StoreError& failure) {
        out.message = failure.what();
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return out;
}

/// Every row of every table, to see that a failed call wrote nothing.
std::string dump(const fs::path& file) {
    // ORDER BY 1 sorts each table by its first column, so two dumps of an unchanged file give
    // equal strings. sqlite_sequence is where SQLite keeps its AUTOINCREMENT counters; including
    // it shows a counter that moved although no row was kept.
    RawDb db(file);
    std::string out;
    for (const char* table : {"recurring_payments", "months", "month_entries", "sqlite_sequence"}) {
        out += std::string("[") + table + "]\n";
        for (auto& row : db.rows(std::string("SELECT * FROM ") + table + " ORDER BY 1")) {
            for (auto& value : row)
                out += value + "|";
            out += "\n";
        }
    }
    return out;
}

// The call and its effect are kept apart so that a test can run the same call twice, first against
// the lock and then on the free file, and read the result once afterwards.
struct Action {
    const char* name;
    std::function<void()> call;
    std::function<std::string()> effect; ///< what the file shows once the call has succeeded
};

class LockContention : public ::testing::TestWithParam<const char*> {
protected:
    // June is opened before the Phone payment exists, so it holds the Rent entry alone. Adding the
    // payment first would seed June with Phone and change the expected effects.
    void SetUp() override {
        set_db_path(_db);
        init_db();
        _june = get_or_create_month(2025, 6).id;
        _rent = add_month_entry(_june, "Rent", 800, "direct_debit", 1);
        add_recurring_payment("Phone", 20, "direct_debit", 12, std::nullopt, std::nullopt, 0, "");
    }

    Action action(const std::string& name) {
        // Copied into locals so that the lambdas capture plain ids by value rather than the
        // fixture's this pointer.
        std::int64_t june = _june, rent = _rent;
        if (name == "add an entry")
            return {"add an entry", [=] { add_month_entry(june, "Gym", 30, "other", 5); },
                    [=] {
                        std::string names;
                        for (auto& e : get_month_entries(june))
                            names += e.name + ";";
                        return names;
                    }};
        // The entry is due for 800 and paid with 795, so the effect shows that the amount passed
        // in was stored, not the amount due.
        if (name == "mark an entry paid")
            return {"mark an entry paid", [=] { toggle_entry_paid(rent, 1, 795); },
                    [=] { return std::to_string(*get_month_entries(june)[0].amount_paid); }};
        if (name == "save the income")
            return {"save the income", [=] { update_month_income(june, 2500); },
                    [=] { return std::to_string(*get_or_create_month(2025, 6).income); }};
        if (name == "open a new month")
            return {"open a new month", [] { get_or_create_month(2025, 7); },
                    [] {
                        MonthRecord july = get_or_create_month(2025, 7);
                        return std::to_string(get_month_entries(july.id).size()) + " entries";
                    }};
        // The last action is also the fallback: a name that matches none of the tests above ends
        // up here.
        return {"add a recurring payment",
                [] { add_recurring_payment("Gym", 30, "other", 5, std::nullopt, std::nullopt, 0, ""); },
                [] { return std::to_string(get_all_recurring_payments().size()) + " payments"; }};
    }

    ScratchFolder _folder;
    // Built from _folder, which must stay declared above it because members are initialised in
    // order of declaration.
    fs::path _db = _folder / "data" / "paylune.db";
    std::int64_t _june = 0, _rent = 0;
};

// Dividing by 1000.0 keeps the fraction: 1500 ms would give 1.5, where whole-number division would
// give 1.
const double TIMEOUT_SECONDS = BUSY_TIMEOUT_MS / 1000.0;

TEST_P(LockContention, WriteWaitsForTheLockFailsCleanlyThenSucceedsOnceReleased) {
    Action act = action(GetParam());
    // Taken before the lock, because an exclusive lock would keep this read out too.
    const std::string before = dump(_db);
    {
        LockHolder other(_db, "BEGIN EXCLUSIVE");
        ASSERT_TRUE(other.holding());
        Attempt locked = attempt(act.call);
        EXPECT_EQ(locked.message, "database is locked");
        // Just a lower bound, with a tenth left for timer slack; a slow machine may take longer
        // without failing the test.
        EXPECT_GE(locked.seconds, 0.9 * TIMEOUT_SECONDS) << "the call gave up before its busy timeout";
        other.release();
    }
    EXPECT_EQ(dump(_db), before) << "the failed call left part of its work in the file";
    Attempt released = attempt(act.call);
    EXPECT_EQ(released.message, "");
    // Must come before effect(): for "open a new month" the effect itself calls
    // get_or_create_month, so this comparison is what shows that the call did the writing.
    EXPECT_NE(dump(_db), before);
    // Keyed by the test parameter, and at() throws for a missing key, so a new action needs an
    // entry here, a branch in action() and a name in the instantiation below. The six decimals
    // come from std::to_string on a double.
    static const std::map<std::string, std::string> EFFECTS = {{"add an entry", "Rent;Gym;"},
                                                               {"mark an entry paid", "795.000000"},
                                                               {"save the income", "2500.000000"},
                                                               {"open a new month", "1 entries"},
                                                               {"add a recurring payment", "2 payments"}};
    EXPECT_EQ(act.effect(), EFFECTS.at(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Actions, LockContention,
                         ::testing::Values("add an entry", "mark an entry paid", "save the income",
                                           "open a new month", "add a recurring payment"),
                         [](const auto& info) {
                             // GoogleTest accepts letters, digits and underscores in parameter
                             // names, so "add an entry" becomes "add_an_entry".
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

TEST_F(LockContention, ReadsWaitForAnExclusiveLockThenFail) {
    LockHolder other(_db, "BEGIN EXCLUSIVE");
    ASSERT_TRUE(other.holding());
    EXPECT_EQ(attempt([&] { get_month_entries(_june); }).message, "database is locked");
    other.release();
    EXPECT_EQ(get_month_entries(_june).size(), 1u);
}

TEST_F(LockContention, WriteWhileAnotherProgramReadsFailsAtCommitAndRollsBack) {
    const std::string before = dump(_db);
    {
        // An open read transaction: our write gets as far as its commit, which has to wait for the reader.
        LockHolder reader(_db, "BEGIN; SELECT count(*) FROM month_entries;");
        // BEGIN alone takes no lock in SQLite; the SELECT after it takes the shared lock and the
        // open transaction keeps it. A shared lock lets other readers in, which the next check
        // relies on.
        ASSERT_TRUE(reader.holding());
        EXPECT_EQ(get_month_entries(_june).size(), 1u) << "reading beside a reader works";
        Attempt locked = attempt([&] { add_month_entry(_june, "Gym", 30, "other", 5); });
        EXPECT_EQ(locked.message, "database is locked");
    }
    EXPECT_EQ(dump(_db), before);
    // SQLite's rollback journal stands beside the database under this name while a write is under
    // way; one left behind would have to be dealt with by the next program to open the file.
    EXPECT_FALSE(fs::exists(_db.string() + "-journal")) << "the cut-short write left its journal behind";
    add_month_entry(_june, "Gym", 30, "other", 5);
    EXPECT_EQ(get_month_entries(_june).size(), 2u);
}

} // namespace
