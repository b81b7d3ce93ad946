// The plain-text month report, the grouping the writers share, and how report files are replaced.
#include <gtest/gtest.h>

#include "export.h"
#include "report_fixture.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

// The heavy rule of the report. It frames the title, the PAYMENTS heading and the closing time,
// and the tests also use its length to find the title line.
const std::string RULE = "==========================================================";

// The report ends with its generation time, so the clock is fixed for each test and released
// afterwards for the tests that follow.
class TextReport : public ::testing::Test {
protected:
    void SetUp() override { fix_report_clock(); }
    void TearDown() override { set_fixed_clock(std::nullopt); }
};

TEST_F(TextReport, FixtureMonthComesOutLineByLine) {
    // Names are cut to 28 characters, which is why the Council Tax line stops after "North.
    // Padding counts characters, not bytes, so the accents and the emoji leave the amounts
    // aligned. Markup characters stay as they are in plain text. An entry without a day keeps
    // blanks in that column, and a line without a paid date still ends in the blank of its padded
    // status, so stripping trailing spaces here breaks the test.
    const std::vector<std::string> expected = {
        RULE,
        "                    PAYLUNE — JUNE 2025                   ",
        RULE,
        "",
        "  Income:                     £2,500.00",
        "  Savings brought in:         £1,000.50",
        "",
        "  Total outgoings:            £1,180.75",
        "    └ Paid:                     £995.00",
        "    └ Still unpaid:             £185.75",
        "",
        "  Remaining (income−out):     £1,319.25",
        "  TOTAL SAVINGS:              £2,319.75",
        "",
        RULE,
        " PAYMENTS",
        RULE,
        "",
        "  DIRECT DEBITS",
        "  --------------------------------------------------------",
        "  Mortgage                        £950.00  Day 1   PAID   (2025-06-01)",
        "  Council Tax & <Water> \"North    £120.25  Day 15  UNPAID ",
        "",
        "  CREDIT CARDS",
        "  --------------------------------------------------------",
        "  A very long credit card name     £45.00  Day 28  PAID   (2025-06-03)",
        "",
        "  VARIABLE EXPENSES",
        "  --------------------------------------------------------",
        "  Café crème 😀                      £3.50          UNPAID ",
        "",
        "  OTHER",
        "  --------------------------------------------------------",
        "  Gym                              £30.00  Day 5   UNPAID ",
        "  Window cleaner                   £12.00          UNPAID ",
        "",
        RULE,
        "  Generated: 2025-06-30 09:05",
        RULE,
    };
    EXPECT_EQ(report::compose_txt(june_2025(), fixture_entries(), fixture_summary()), joined(expected));
}

TEST_F(TextReport, MonthWithoutEntriesHasNoSections) {
    std::string text = report::compose_txt(june_2025(), {}, MonthSummary{});
    // With no groups the closing rule comes straight after the blank line below PAYMENTS.
    std::string tail = joined({RULE, " PAYMENTS", RULE, "", RULE, "  Generated: 2025-06-30 09:05", RULE});
    // Fatal, because the subtraction on the next line would wrap round for a shorter text.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_NE(text.find("  Income:                         £0.00\n"), std::string::npos);
    // Three hyphens occur only in the line under a category heading: the rules are equals signs,
    // the title has an em dash, and the date has single hyphens.
    EXPECT_EQ(text.find("---"), std::string::npos);
}

// A figure wider than its field pushes the rest of its line to the right and is not cut. The line
// breaks in the searched texts pin both ends of each line.
TEST_F(TextReport, FiguresTooWideForTheirFieldsAreWrittenWhole) {
    MonthSummary summary{1000000, 0, 100000, 0, 100000, 900000, 900000};
    std::string text = report::compose_txt(june_2025(), {entry("Big loan", 100000, "loan", 10)}, summary);
    EXPECT_NE(text.find("\n  Income:                  £1,000,000.00\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  Total outgoings:          £100,000.00\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  LOANS / DEBTS\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  Big loan                     £100,000.00  Day 10  UNPAID \n"), std::string::npos)
        << text;
}

TEST_F(TextReport, HeaderIsCentredWithTheSmallerHalfBeforeIt) {
    struct Case {
        std::int64_t month, year;
        const char* line;
    };
    // The title is centred with two leading blanks as part of it. For June that is 2 + 19 = 21
    // characters in a line of 58, leaving 37: 18 before and 19 after, so the line starts with 20
    // blanks. The em dash counts as one character although it takes three bytes; counting bytes
    // would shift the title.
    const Case cases[] = {
        {6, 2025, "                    PAYLUNE — JUNE 2025                   "}, // 18 before, 19 after
        {5, 2025, "                     PAYLUNE — MAY 2025                   "}, // even surplus: 19 and 19
        {9, 2024, "                  PAYLUNE — SEPTEMBER 2024                "}, // 16 and 16
    };
    for (const Case& c : cases) {
        MonthRecord month = june_2025();
        month.month = c.month;
        month.year = c.year;
        std::string text = report::compose_txt(month, {}, MonthSummary{});
        // The first line is the rule, so the search starts just after its line break and finds the
        // end of the second line, the title.
        EXPECT_EQ(text.substr(0, text.find('\n', RULE.size() + 1)), RULE + "\n" + c.line) << c.month;
    }
}

TEST_F(TextReport, MonthNumberOutsideTheYearIsRefused) {
    MonthRecord month = june_2025();
    // No month name exists for 13, so the composer throws and does not print a title without one.
    month.month = 13;
    EXPECT_THROW(report::compose_txt(month, {}, MonthSummary{}), report::ExportError);
}

TEST(Grouping, KnownKeysFirstInFixedOrderThenUnknownKeysAsMet) {
    // The names are single letters so that each group can be written as one short string. The keys
    // come in mixed order, with "zoo" twice and with three ways into the fallback group: "other",
    // no category and an empty one.
    std::vector<MonthEntry> entries = {
        entry("a", 1, "zoo", 1),   entry("b", 1, "other", 1), entry("c", 1, std::nullopt, 1),
        entry("d", 1, "loan", 1),  entry("e", 1, "", 1),      entry("f", 1, "direct_debit", 1),
        entry("g", 1, "alpha", 1), entry("h", 1, "zoo", 1),
    };
    std::vector<std::pair<std::string, std::string>> seen; // key, names in group order
    for (const auto& [key, group] : report::_group(entries)) {
        std::string names;
        for (const MonthEntry& e : group)
            names += e.name;
        seen.emplace_back(key, names);
    }
    // Known keys are present even with no entries, as credit_card and variable are, so it is left
    // to the writers to skip empty groups. Entries keep their order inside a group (b, c, e), and
    // "zoo" stands before "alpha" because it was met first, not by the alphabet.
    std::vector<std::pair<std::string, std::string>> expected = {
        {"direct_debit", "f"}, {"credit_card", ""}, {"loan", "d"},  {"variable", ""},
        {"other", "bce"},      {"zoo", "ah"},       {"alpha", "g"},
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(TextReport, FileHoldsExactlyTheComposedTextAndReplacesAnEarlierOne) {
    ScratchFolder folder;
    std::filesystem::path target = folder / "June.txt";
    // 5000 bytes is longer than the report, so writing over the old file without truncating it
    // would leave x's at the end.
    put_file(target, std::string(5000, 'x'));
    report::export_txt(june_2025(), fixture_entries(), fixture_summary(), target);
    std::string written = file_bytes(target);
    EXPECT_EQ(written, report::compose_txt(june_2025(), fixture_entries(), fixture_summary()));
    EXPECT_EQ(written.substr(0, 3), "===") << "no byte-order mark";
    EXPECT_EQ(written.back(), '=') << "no line break after the last line";
    EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"June.txt"});
}

TEST_F(TextReport, ReportFileGetsOrdinaryPermissions) {
    ScratchFolder folder;
    // The mask belongs to the whole process, so the old one is kept and put back after the export.
    // With 022, an ordinary new file comes out as 0666 less 022, that is 0644.
    mode_t mask = ::umask(022);
    report::export_txt(june_2025(), {}, MonthSummary{}, folder / "r.txt");
    ::umask(mask);
    auto perms = std::filesystem::status(folder / "r.txt").permissions();
    // The exact match matters: a file made private to its owner, as temporary files often are, and
    // then renamed into place would fail here.
    EXPECT_EQ(perms & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

TEST_F(TextReport, UnwritableTargetsFailWithThePathAndLeaveNothingBehind) {
    ScratchFolder folder;
    put_file(folder / "plain_file", "not a folder");
    std::filesystem::create_directory(folder / "a_folder");
    // The three targets fail for different reasons. For the last one the parent folder is
    // writable, so a helper file could be created there before the final step fails.
    const std::filesystem::path targets[] = {
        folder / "missing" / "June.txt",    // folder does not exist
        folder / "plain_file" / "June.txt", // "folder" is a regular file
        folder / "a_folder",                // the name is taken by a folder
    };
    for (const auto& target : targets) {
        try {
            report::export_txt(june_2025(), fixture_entries(), fixture_summary(), target);
            ADD_FAILURE() << "no failure for " << target;
        } catch (const report::ExportError& failure) {
            EXPECT_NE(std::string(failure.what()).find(target.string()), std::string::npos) << failure.what();
        }
    }
    // The obstacles themselves must survive: the folder still there and empty, the plain file
    // unchanged, and no new name beside them.
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a_folder"));
    EXPECT_TRUE(std::filesystem::is_empty(folder / "a_folder"));
    EXPECT_EQ(file_bytes(folder / "plain_file"), "not a folder");
    EXPECT_EQ(folder_names(folder.path()), (std::vector<std::string>{"a_folder", "plain_file"}));
}

TEST_F(TextReport, WriteFailingHalfwayKeepsTheEarlierFileWhole) {
    ScratchFolder folder;
    std::filesystem::path target = folder / "June.txt";
    put_file(target, "the earlier report");
    try {
        // The limit ends with the try block, so it is already lifted when the handler and the
        // checks below run. The report is far longer than 100 bytes: its first two rules alone
        // pass that.
        FileSizeLimit limit(100);
        report::export_txt(june_2025(), fixture_entries(), fixture_summary(), target);
        ADD_FAILURE() << "a write past the size limit did not fail";
    } catch (const report::ExportError& failure) {
        EXPECT_NE(std::string(failure.what()).find(target.string()), std::string::npos) << failure.what();
    }
    // The old content can survive only if the new text is written elsewhere and takes the target's
    // place once it is complete.
    EXPECT_EQ(file_bytes(target), "the earlier report");
    EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"June.txt"});
}

} // namespace
