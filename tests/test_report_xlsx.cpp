// The XLSX month report: written here, read back cell by cell by openpyxl (verify_xlsx.py).
#include <gtest/gtest.h>

#include <cstdio>

#include "export.h"
#include "report_fixture.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

// Runs the reader on the workbook; its output lists every cell that is not as the layout says.
void expect_workbook(const std::filesystem::path& path, const std::string& layout) {
    // The layout argument names the set of expectations that the script checks against. Error
    // output is merged into the pipe, so a Python traceback also appears in the failure message.
    std::string command = std::string(SYSTEM_PYTHON3) + " " + PAYLUNE_TEST_DIR "/verify_xlsx.py '" +
                          path.string() + "' " + layout + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    // A fatal assertion needs a function returning void, which is why this helper reports failures
    // itself and returns nothing.
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    // Reads to the end before pclose, so the script is not cut off while still writing.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << layout << ":\n" << out;
}

// Five entries that make two groups of two: Mortgage and the hostile name under direct debits, the
// Unicode name and Window cleaner under the fallback. They are listed out of group order, so the
// writer has to sort them into their groups.
std::vector<MonthEntry> two_groups_of_two() {
    MonthEntry mortgage = entry("Mortgage", 950, "direct_debit", 1, true, "2025-06-01");
    mortgage.amount_paid = 900; // the sheet shows the scheduled amount
    return {
        entry(UNICODE_NAME, 3.5, std::nullopt, std::nullopt),
        mortgage,
        entry("Home insurance", 20, "home_insurance", 3), // a key outside the five: on no report
        entry(HOSTILE_NAME, 120.25, "direct_debit", 15),
        entry("Window cleaner", 12, "", 0, true, "2025-06-20"),
    };
}

TEST(XlsxReport, TwoGroupsOfTwoEntries) {
    ScratchFolder folder;
    report::export_xlsx(june_2025(), two_groups_of_two(), fixture_summary(), folder / "June.xlsx");
    expect_workbook(folder / "June.xlsx", "two_groups");
}

TEST(XlsxReport, MonthWithoutEntriesEndsAtTheHeaderRowAndZeroRemainingIsGreen) {
    ScratchFolder folder;
    // An empty summary has a remaining amount of exactly 0, the border between the two colours.
    report::export_xlsx(june_2025(), {}, MonthSummary{}, folder / "June.xlsx");
    expect_workbook(folder / "June.xlsx", "empty");
}

TEST(XlsxReport, NegativeRemainingIsRed) {
    ScratchFolder folder;
    // 1000 − 1012.5 = −12.5. The single entry of 100000 does not match these totals, so the
    // sheet's figures cannot have been summed from the entries.
    MonthSummary summary{1000, 0, 1012.5, 0, 1012.5, -12.5, 0};
    report::export_xlsx(june_2025(), {entry("Big loan", 100000, "loan", 10)}, summary, folder / "June.xlsx");
    expect_workbook(folder / "June.xlsx", "negative");
}

TEST(XlsxReport, ReplacesAnEarlierFileAndLeavesNoTemporaryFile) {
    ScratchFolder folder;
    put_file(folder / "June.xlsx", "an earlier workbook");
    report::export_xlsx(june_2025(), two_groups_of_two(), fixture_summary(), folder / "June.xlsx");
    // A workbook is a zip archive, and those begin with the bytes "PK".
    EXPECT_EQ(file_bytes(folder / "June.xlsx").substr(0, 2), "PK");
    EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"June.xlsx"});
    expect_workbook(folder / "June.xlsx", "two_groups");
}

TEST(XlsxReport, MissingFolderFailsWithThePath) {
    ScratchFolder folder;
    std::filesystem::path target = folder / "gone" / "June.xlsx";
    try {
        report::export_xlsx(june_2025(), {}, MonthSummary{}, target);
        ADD_FAILURE() << "no failure";
    } catch (const report::ExportError& failure) {
        EXPECT_NE(std::string(failure.what()).find(target.string()), std::string::npos) << failure.what();
    }
    // Neither the missing folder nor a helper file may have been created.
    EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{});
}

TEST(XlsxReport, SaveFailingHalfwayKeepsTheEarlierFileWhole) {
    ScratchFolder folder;
    std::filesystem::path target = folder / "June.xlsx";
    put_file(target, "an earlier workbook");
    try {
        // Ends with the try block, so the file checks after the handler run without the limit.
        FileSizeLimit limit(200);
        report::export_xlsx(june_2025(), two_groups_of_two(), fixture_summary(), target);
        ADD_FAILURE() << "a save past the size limit did not fail";
    } catch (const report::ExportError& failure) {
        EXPECT_NE(std::string(failure.what()).find(target.string()), std::string::npos) << failure.what();
    }
    // The earlier bytes remain because a save that breaks off must never have touched the target.
    EXPECT_EQ(file_bytes(target), "an earlier workbook");
    EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"June.xlsx"});
}

} // namespace
