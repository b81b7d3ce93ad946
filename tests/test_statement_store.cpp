// Applying a reviewed statement to the store in one transaction, the whole import from each sample file
// to the store, and the --match-statement command.
#include <gtest/gtest.h>

#include <sstream>

#include "statement_command.h"
#include "statement_fixture.h"
#include "statement_match.h"
#include "statement_store.h"
#include "test_store_fixture.h"

namespace paylune {
namespace {

using testing::NovemberStore;
using testing::RawDb;
using testing::Rows;
using testing::statement_sample;

// Ordering by id keeps rows in the order they were added, so a new entry comes last and the tests
// can address rows by position. The values come back as text, which is why an amount of 142.00 is
// compared as "142.0".
const std::string ENTRY_ROWS = "SELECT name, amount, category, day_of_month, is_paid, amount_paid, date_paid "
                               "FROM month_entries ORDER BY id";

// Starts each test with a fresh store holding the November entries, and keeps their ids by name so
// that tests need not know the numbers.
class StatementStore : public testing::StoreTest {
protected:
    // The base SetUp must run first, as it prepares the store that make_november_store then fills.
    void SetUp() override {
        StoreTest::SetUp();
        november = testing::make_november_store();
    }
    // Reads the table with plain SQL instead of the store's own functions, so a mistake in those
    // functions cannot hide a wrong row.
    Rows entry_rows() { return RawDb(file()).rows(ENTRY_ROWS); }
    // The query does not filter by month, so a name that exists in two months gives two rows.
    Rows paid_state(const std::string& name) {
        return RawDb(file()).rows("SELECT is_paid, amount_paid, date_paid FROM month_entries WHERE name = '" +
                                  name + "'");
    }
    // at() throws for an unknown name, whereas operator[] would quietly add it with id 0 and the
    // test would then work on an entry that does not exist.
    std::int64_t id(const std::string& name) { return november.ids.at(name); }

    NovemberStore november;
};

TEST_F(StatementStore, MarksTheCheckedEntriesPaidWithTheStatementsAmountAndDateAndAddsTheNewOnes) {
    Rows before = entry_rows();
    // A payment carries the entry id, the amount and the date; an addition carries name, amount,
    // category, day of the month and date. The result counts entries marked paid, entries skipped
    // as already paid, and entries added: here 2, 0 and 1.
    const StatementApply checked{
        {{id("Council Tax"), 142.00, "2026-11-01"}, {id("Electricity"), 91.20, "2026-11-19"}},
        {{"AMAZON MARKETPLACE", 23.47, "variable", 14, "2026-11-14"}}};
    EXPECT_EQ(apply_statement(november.month.id, checked), (StatementApplied{2, 0, 1}));

    Rows after = entry_rows();
    ASSERT_EQ(after.size(), before.size() + 1);
    // The expected table is the old one with only the touched rows replaced, so a change to any
    // other entry fails the comparison. Electricity keeps its planned 85.0 and records 91.2 as
    // paid, and the new entry is added already paid.
    before[0] = {"Council Tax", "142.0", "direct_debit", "1", "1", "142.0", "2026-11-01"};
    before[6] = {"Electricity", "85.0", "variable", "18", "1", "91.2", "2026-11-19"};
    before.push_back({"AMAZON MARKETPLACE", "23.47", "variable", "14", "1", "23.47", "2026-11-14"});
    EXPECT_EQ(after, before);
    // The month is checked on its own because the rows compared above do not include it.
    EXPECT_EQ(RawDb(file()).one("SELECT month_id FROM month_entries WHERE name = 'AMAZON MARKETPLACE'"),
              std::to_string(november.month.id));
}

// Water is already paid with 38.4 on the 24th, so the 40.00 of the 25th is skipped and counted,
// not treated as an error. Gym in the same request still goes through, giving 1 paid, 1 skipped
// and 0 added.
TEST_F(StatementStore, NeverChangesAnEntryAlreadyPaid) {
    const StatementApply checked{{{id("Water"), 40.00, "2026-11-25"}, {id("Gym"), 29.99, "2026-11-05"}}, {}};
    EXPECT_EQ(apply_statement(november.month.id, checked), (StatementApplied{1, 1, 0}));
    EXPECT_EQ(paid_state("Water"), (Rows{{"1", "38.4", "2026-11-24"}}));
    EXPECT_EQ(paid_state("Gym"), (Rows{{"1", "29.99", "2026-11-05"}}));
}

TEST_F(StatementStore, AnEntryOfAnotherMonthRefusesTheWholeApplyAndChangesNothing) {
    // Creating December also gives it a Gym entry of its own, so the id used below exists but
    // belongs to a different month.
    const MonthRecord december = get_or_create_month(2026, 12);
    const std::int64_t december_gym = std::stoll(RawDb(file()).one(
        "SELECT id FROM month_entries WHERE name = 'Gym' AND month_id = " + std::to_string(december.id)));
    ASSERT_NE(december_gym, 0);
    const Rows before = entry_rows();
    // The valid payment comes first on purpose: if it were written before the foreign entry was
    // noticed, it would have to be undone as well.
    const StatementApply checked{
        {{id("Council Tax"), 142.00, "2026-11-01"}, {december_gym, 29.99, "2026-11-05"}},
        {{"NEW", 1.00, "other", 1, "2026-11-01"}}};
    EXPECT_THROW(apply_statement(november.month.id, checked), StoreError);
    // An unknown month is refused even when there is nothing to apply.
    EXPECT_THROW(apply_statement(december.id + 100, {}), StoreError);
    EXPECT_EQ(entry_rows(), before);
}

TEST_F(StatementStore, AFailureHalfwayLeavesNothingApplied) {
    // Another program's rule refuses new entries, after the payments have been written in the transaction.
    RawDb(file()).exec("CREATE TRIGGER refuse_new AFTER INSERT ON month_entries BEGIN "
                       "SELECT RAISE(ABORT, 'no new entries today'); END");
    // The snapshot is taken with the trigger in place and the payment not yet made, so the final
    // comparison fails if the Council Tax payment outlives the aborted insert.
    const Rows before = entry_rows();
    const StatementApply checked{{{id("Council Tax"), 142.00, "2026-11-01"}},
                                 {{"NEW", 1.00, "other", 1, "2026-11-01"}}};
    try {
        apply_statement(november.month.id, checked);
        ADD_FAILURE() << "applied despite the failure";
    } catch (const StoreError& failure) {
        // The trigger's own words must reach the caller unchanged, which EXPECT_THROW could not
        // check.
        EXPECT_STREQ(failure.what(), "no new entries today");
    }
    EXPECT_EQ(entry_rows(), before);
}

// Looking up a month is a pure read, unlike get_or_create_month: an absent month gives an empty
// optional and the count stays at 1.
TEST_F(StatementStore, FindingAMonthNeverCreatesItNorTheFile) {
    EXPECT_EQ(find_month_on_record(2026, 11), november.month);
    EXPECT_EQ(find_month_on_record(2027, 1), std::nullopt);
    EXPECT_EQ(count("months"), 1);
    // Neither the folder nor the file exists. Checking the folder afterwards also rules out that
    // it was created and then left empty.
    const std::filesystem::path missing = data_folder() / "elsewhere" / "none.db";
    set_db_path(missing);
    EXPECT_THROW(find_month_on_record(2026, 11), StoreError);
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
}

// ---- the whole import, from each sample file to the store ----

class SampleImport : public StatementStore, public ::testing::WithParamInterface<std::string> {};

// Runs the whole chain of reading, matching and applying once for each sample, with a fresh store
// every time. All layouts must lead to the same result.
TEST_P(SampleImport, TicksOffTheMonthFromTheStatement) {
    const BankStatement statement = read_statement(statement_sample(GetParam()));
    const std::vector<MonthEntry> entries = get_month_entries(november.month.id);
    const StatementMatch match = match_statement(entries, statement.lines, 2026, 11);
    // In a proposed match, line is an index into statement.lines and not the line number in the
    // file. Unsure matches are left out because they need the user's decision.
    StatementApply checked; // what the review checks by itself: the sure matches
    for (const ProposedMatch& m : match.matches)
        if (m.sure) checked.payments.push_back({m.entry_id, m.paid, iso_date(statement.lines[m.line].date)});
    // Six matches are sure. The car loan's is not, so it stays unpaid.
    EXPECT_EQ(apply_statement(november.month.id, checked), (StatementApplied{6, 0, 0}));

    const Rows paid =
        RawDb(file()).rows("SELECT name, amount_paid, date_paid FROM month_entries WHERE is_paid = 1 "
                           "ORDER BY date_paid, name");
    // There are seven rows for six payments because Water was paid before the import. It keeps its
    // 24 November although the statement shows the money leaving on the 25th.
    const Rows expected = {{"Council Tax", "142.0", "2026-11-01"}, {"Mortgage", "875.5", "2026-11-02"},
                           {"Netflix", "10.99", "2026-11-12"},     {"Barclaycard", "150.0", "2026-11-15"},
                           {"Electricity", "91.2", "2026-11-19"},  {"Spotify", "10.99", "2026-11-20"},
                           {"Water", "38.4", "2026-11-24"}};
    EXPECT_EQ(paid, expected);
    // Electricity counts at the 91.20 paid and not at the planned 85, which brings the total to
    // 1319.08.
    EXPECT_EQ(get_month_summary(november.month.id).total_paid,
              142.00 + 875.50 + 10.99 + 150.00 + 91.20 + 10.99 + 38.40);
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleImport, ::testing::ValuesIn(testing::STATEMENT_SAMPLES()),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name;
                         });

// ---- the command ----

struct CommandRun {
    // Zero means success, 1 that the statement or the store could not be used, and 2 that the
    // month was not written as YYYY-MM.
    int status;
    std::string out;
    std::string err;
};

class MatchCommand : public StatementStore {
protected:
    // The command writes to the streams it is given, so output and errors can be captured
    // separately without starting a process.
    CommandRun run(const std::string& statement, const std::string& month) {
        std::ostringstream out, err;
        const int status = match_statement_command(file(), statement, month, out, err);
        return {status, out.str(), err.str()};
    }
    // Builds one expected output line: id, name and the remaining fields, separated by tabs.
    std::string line(const std::string& name, const std::string& rest) {
        return std::to_string(id(name)) + "\t" + name + "\t" + rest + "\n";
    }
};

TEST_F(MatchCommand, PrintsTheProposedMatchesThenTheUnmatchedMoneyOutAndChangesNothing) {
    // Comparing the bytes of the store file shows that nothing was written, which is stricter than
    // comparing its rows.
    const std::string before = bytes();
    const CommandRun r = run(statement_sample("signed_amount.csv").string(), "2026-11");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Matches follow the order of the entries and not the dates, so the car loan of the 9th comes
    // after Barclaycard on the 15th. The unmatched payments follow with a dash in place of the id.
    // Thames Water is among them because Water is already paid. The supermarket payment of 31
    // October and the salary are not listed, being outside the month and money in.
    EXPECT_EQ(r.out, line("Council Tax", "2026-11-01\t142.00\tCOUNCIL TAX DD\tsure") +
                         line("Mortgage", "2026-11-02\t875.50\tNATIONWIDE MORTGAGE\tsure") +
                         line("Netflix", "2026-11-12\t10.99\tNETFLIX.COM\tsure") +
                         line("Spotify", "2026-11-20\t10.99\tSPOTIFY P2F3A1\tsure") +
                         line("Barclaycard", "2026-11-15\t150.00\tBARCLAYCARD\tsure") +
                         line("Car Loan", "2026-11-09\t210.00\tBLACK HORSE LTD\tunsure") +
                         line("Electricity", "2026-11-19\t91.20\tEDF ENERGY ELECTRICITY\tsure") +
                         "-\t2026-11-14\t23.47\tAMAZON MARKETPLACE\n"
                         "-\t2026-11-25\t38.40\tTHAMES WATER\n");
    EXPECT_EQ(bytes(), before);
}

// Tabs separate the fields and line breaks the records, so either one inside a name would break
// the output for a program that reads it. Each is printed as a blank.
TEST_F(MatchCommand, KeepsOneRecordPerLineWhenNamesHoldTabsOrLineBreaks) {
    update_entry(id("Netflix"), "Net\tflix\nfilms", 10.99, "direct_debit", 12, std::nullopt);
    const CommandRun r = run(statement_sample("quoted_descriptions.csv").string(), "2026-11");
    EXPECT_EQ(r.status, 0);
    // The searched text stops at the tab before the last field, so the test does not depend on
    // whether the changed name still gives a sure match.
    EXPECT_NE(
        r.out.find(std::to_string(id("Netflix")) + "\tNet flix films\t2026-11-12\t10.99\tNETFLIX.COM\t"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("-\t2026-11-14\t23.47\tAMAZON MARKETPLACE, \"PRIME\" ORDER\n"), std::string::npos)
        << r.out;
}

TEST_F(MatchCommand, RefusesWithOneLineAndChangesNothing) {
    const std::string before = bytes();
    struct Case {
        std::string statement;
        std::string month;
        int status;
        // An empty text means the wording is not compared, only that there is exactly one line.
        // The header file in the last row is readable text but no statement.
        std::string err;
    } const cases[] = {
        {statement_sample("signed_amount.csv").string(), "2026-12", 1, "No month on record for 2026-12.\n"},
        {statement_sample("signed_amount.csv").string(), "November", 2,
         "The month must be written YYYY-MM: November\n"},
        {statement_sample("signed_amount.csv").string(), "", 2, "The month must be written YYYY-MM: \n"},
        {"/nonexistent/statement.csv", "2026-11", 1,
         "/nonexistent/statement.csv: Cannot read /nonexistent/statement.csv: No such file or directory.\n"},
        {statement_sample("../statement_fixture.h").string(), "2026-11", 1, ""},
    };
    for (const Case& c : cases) {
        const CommandRun r = run(c.statement, c.month);
        EXPECT_EQ(r.status, c.status) << c.statement << " " << c.month;
        EXPECT_EQ(r.out, "");
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
        // Exactly one line break is required, so that a caller can treat the error output as a
        // single message.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(bytes(), before);
    // Asking for December must not have created it.
    EXPECT_EQ(count("months"), 1);

    // No store file: refused, and no file or folder appears.
    std::ostringstream out, err;
    const std::filesystem::path missing = data_folder() / "none" / "paylune.db";
    EXPECT_EQ(
        match_statement_command(missing, statement_sample("signed_amount.csv").string(), "2026-11", out, err),
        1);
    EXPECT_EQ(err.str(), "Cannot read the store: No store file at " + missing.string() + ".\n");
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
}

// The double nearest to 0.005 lies slightly above it, which is why it rounds up to 0.01. Large
// amounts get no thousands separators.
TEST(PlainAmount, HasTwoDecimalsAndAPointWhateverTheLocale) {
    EXPECT_EQ(plain_amount(12.5), "12.50");
    EXPECT_EQ(plain_amount(1234567.891), "1234567.89");
    EXPECT_EQ(plain_amount(0.005), "0.01");
    EXPECT_EQ(plain_amount(0), "0.00");
}

} // namespace
} // namespace paylune
