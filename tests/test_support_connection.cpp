// The test-support library's connection for another program: each policy the tests rely on keeps
// its promise, so a test reading through it asserts what it says.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/files.h"
#include "support/raw_db.h"
#include "support/store_test.h"

namespace {

using namespace paylune::testing;

// Runs small statements against databases in a scratch folder to pin down what a policy decides:
// whether failing SQL throws, is kept for error() or is reported as a test failure, and whether
// text is read whole or only up to its first zero byte.
struct TextCase {
    const char* name;
    RawPolicy policy;
    std::string expected;
};

class ConnectionText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ConnectionText, ReadsAValueWithANulInsideAsItsPolicySays) {
    ScratchFolder folder;
    RawConnection db(folder / "x.db", GetParam().policy);
    // The blob is the four bytes a, zero, b and hyphen, and the cast stores them as text with the
    // zero inside.
    db.exec("CREATE TABLE t (v TEXT); INSERT INTO t VALUES (CAST(X'6100622D' AS TEXT)), (NULL)");
    // v IS NULL is 0 for the text and 1 for the NULL row, so the text comes first.
    EXPECT_EQ(db.rows("SELECT v FROM t ORDER BY v IS NULL"),
              (RawConnection::Rows{{GetParam().expected}, {"NULL"}}));
}

// The explicit length 4 is needed: built from the literal alone, the string would end at the zero
// byte and equal the up_to_nul case.
INSTANTIATE_TEST_SUITE_P(Policies, ConnectionText,
                         ::testing::Values(TextCase{"every_byte",
                                                    {throw_failure, TextValues::every_byte},
                                                    std::string("a\0b-", 4)},
                                           TextCase{"up_to_nul", {throw_failure, TextValues::up_to_nul}, "a"},
                                           TextCase{"store_tests", CHECKED_C_STRINGS, "a"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectionFailures, ThrowKeepOrReportAsThePolicySays) {
    ScratchFolder folder;
    const std::string bad = "SELECT * FROM no_such_table";

    RawConnection throwing(folder / "x.db");
    EXPECT_THROW(throwing.rows(bad), std::runtime_error);
    EXPECT_THROW(throwing.exec(bad), std::runtime_error);
    // try_exec hands back the message even on a connection whose policy is to throw.
    EXPECT_NE(throwing.try_exec(bad).find("no such table"), std::string::npos);

    RawConnection keeping(folder / "x.db", {keep_failure});
    EXPECT_TRUE(keeping.error().empty());
    EXPECT_TRUE(keeping.rows(bad).empty());
    EXPECT_NE(keeping.error().find("no such table"), std::string::npos) << keeping.error();
    EXPECT_EQ(keeping.scalar("SELECT 1 WHERE 0"), 0) << "no row reads as zero";

    // The macro catches the failure that RawDb reports and passes only if there is exactly one,
    // containing this text.
    EXPECT_NONFATAL_FAILURE(RawDb(folder / "x.db").rows(bad), "no such table");
    EXPECT_NONFATAL_FAILURE(RawDb(folder / "x.db").one("SELECT 1 UNION SELECT 2"), "gave 2 rows");
}

TEST(ConnectionFailures, WithoutCreateAMissingFileIsRefusedAndNotMade) {
    ScratchFolder folder;
    // The flags leave out SQLITE_OPEN_CREATE, so SQLite refuses a missing file. The failure is
    // kept and not thrown, so the object exists and its later queries simply give no rows.
    RawConnection db(folder / "missing.db", {keep_failure, TextValues::every_byte, SQLITE_OPEN_READWRITE});
    EXPECT_NE(db.error().find("cannot open"), std::string::npos) << db.error();
    EXPECT_TRUE(db.rows("SELECT 1").empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.db"));
}

} // namespace
