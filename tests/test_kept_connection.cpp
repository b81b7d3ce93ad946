// The store's connection kept between calls: each call reads the file the path names as it is now, as a
// connection opened for that call would, and a loan leaves nothing behind for the next.

#include "test_store_fixture.h"

#include <chrono>
#include <functional>
#include <thread>

#include "sqlite_handle.h"
#include "store_error.h"
#include "store_rows.h"

using namespace paylune;
using namespace paylune::testing;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> payment_names() {
    std::vector<std::string> names;
    for (const RecurringPayment& payment : get_all_recurring_payments())
        names.push_back(payment.name);
    return names;
}

class KeptConnectionTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        _rent = add_recurring_payment("Rent", 900, "direct_debit", 1, std::nullopt, std::nullopt, 0, "");
        // The read keeps the connection, with the file's pages in its cache.
        ASSERT_EQ(payment_names(), std::vector<std::string>{"Rent"});
    }
    /// Another store file beside the data file, as the data file is now but for the payment's name, with
    /// as many commits: the two files' headers count the same commits.
    fs::path twin_named(const std::string& name) {
        const fs::path twin = _temp.path() / "twin.db";
        fs::copy_file(file(), twin);
        RawDb(twin).exec("UPDATE recurring_payments SET name = '" + name + "'");
        update_recurring_payment(_rent, "Rent", 950, "direct_debit", 1, std::nullopt, std::nullopt, 0, "", 1);
        return twin;
    }
    std::int64_t _rent = 0;
};

struct FileChange {
    const char* name;
    std::function<void(KeptConnectionTest&, const fs::path& file)> apply;
    std::vector<std::string> names_after;
};

class FileChangeTest : public KeptConnectionTest, public ::testing::WithParamInterface<FileChange> {
public:
    using KeptConnectionTest::twin_named;
};

TEST_P(FileChangeTest, NextCallReadsTheFileAsItIsNow) {
    GetParam().apply(*this, file());
    EXPECT_EQ(payment_names(), GetParam().names_after);
    // And the store goes on writing to that file.
    add_recurring_payment("Phone", 20, "card", 5, std::nullopt, std::nullopt, 0, "");
    EXPECT_EQ(RawDb(file()).scalar("SELECT COUNT(*) FROM recurring_payments WHERE name = 'Phone'"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    KeptConnection, FileChangeTest,
    ::testing::Values(
        FileChange{"written_by_another_program",
                   [](KeptConnectionTest&, const fs::path& file) {
                       RawDb(file).exec("INSERT INTO recurring_payments (name, amount) VALUES ('Water', 30)");
                   },
                   {"Rent", "Water"}},
        FileChange{"replaced_by_a_rename",
                   [](KeptConnectionTest& test, const fs::path& file) {
                       fs::rename(static_cast<FileChangeTest&>(test).twin_named("Water"), file);
                   },
                   {"Water"}},
        // In place, the same inode: the header's commit counter is the one the cached pages were read at.
        FileChange{"copied_over_in_place",
                   [](KeptConnectionTest& test, const fs::path& file) {
                       const fs::path twin = static_cast<FileChangeTest&>(test).twin_named("Water");
                       // A file's change time moves in steps of the system's clock tick.
                       std::this_thread::sleep_for(std::chrono::milliseconds(20));
                       fs::copy_file(twin, file, fs::copy_options::overwrite_existing);
                   },
                   {"Water"}},
        FileChange{"removed_and_made_anew",
                   [](KeptConnectionTest&, const fs::path& file) {
                       fs::remove(file);
                       init_db();
                   },
                   {}}),
    [](const ::testing::TestParamInfo<FileChange>& info) { return std::string(info.param.name); });

TEST_F(KeptConnectionTest, TransactionLeftOpenIsRolledBackWithTheLoan) {
    {
        Connection loan = store::open();
        loan.execute("BEGIN");
        loan.execute("INSERT INTO recurring_payments (name, amount) VALUES ('Half done', 1)");
    }
    EXPECT_EQ(payment_names(), std::vector<std::string>{"Rent"});
    add_recurring_payment("Phone", 20, "card", 5, std::nullopt, std::nullopt, 0, "");
    EXPECT_EQ(count("recurring_payments"), 2);
}

std::int64_t synchronous_level(Connection& connection) {
    Statement level(connection, "PRAGMA synchronous");
    level.step();
    return level.int64_at(0);
}

// What a failed call had set on its loan (here its syncs turned off) is not carried into later writes.
TEST_F(KeptConnectionTest, LoanEndedByAFailureLeavesTheNextCallAFreshConnection) {
    std::int64_t synced = 0;
    try {
        Connection loan = store::open();
        synced = synchronous_level(loan);
        loan.execute("PRAGMA synchronous = OFF");
        loan.execute("INSERT INTO no_such_table VALUES (1)");
        FAIL() << "the statement on a missing table ran";
    } catch (const StoreError&) {
    }
    ASSERT_NE(synced, 0);
    Connection next = store::open();
    EXPECT_EQ(synchronous_level(next), synced);
}

TEST_F(KeptConnectionTest, CallDuringALoanReadsOverAConnectionOfItsOwn) {
    Connection loan = store::open();
    loan.execute("BEGIN");
    loan.execute("INSERT INTO recurring_payments (name, amount) VALUES ('Not yet', 1)");
    // The loan's write is not committed: another connection does not see it.
    EXPECT_EQ(payment_names(), std::vector<std::string>{"Rent"});
    loan.execute("COMMIT");
    EXPECT_EQ(payment_names(), (std::vector<std::string>{"Rent", "Not yet"}));
}

TEST_F(KeptConnectionTest, RowVisitorDoesNotOutliveItsCall) {
    get_or_create_month(2025, 3);
    ASSERT_EQ(get_month_listings().size(), 1u);
    Connection loan = store::open();
    // Its data was the listings' read, long gone: calling it now must fail, not read freed memory.
    EXPECT_THROW(loan.execute("SELECT add_to_month_sum(1, 2)"), StoreError);
}

TEST_F(KeptConnectionTest, ActionWaitingForTheNextOpenRunsOnTheNextLoan) {
    bool ran = false;
    before_next_read_write_open([&ran] { ran = true; });
    payment_names();
    EXPECT_TRUE(ran);
}

} // namespace
