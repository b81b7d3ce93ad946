// A brand-new file is created without syncs, so a power cut during its creation can leave any first part
// of the schema on disk. Each such part must be completed by the next start and then work as a store.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "database.h"
#include "reliability_support.h"

namespace {

using namespace paylune;
using namespace paylune::reliability;
namespace fs = std::filesystem;

using Rows = std::vector<std::vector<std::string>>;

const Rows ALL_TABLES = {{"month_entries"}, {"months"}, {"recurring_payments"}};
const std::string TABLES_QUERY =
    "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name";

/// The statements of a complete new store's schema, in the order they were run.
std::vector<std::string> schema_in_creation_order(const fs::path& folder) {
    const fs::path model = folder / "model.db";
    set_db_path(model);
    init_db();
    RawDb db(model);
    std::vector<std::string> statements;
    for (auto& row :
         db.rows("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%' "
                 "ORDER BY rowid"))
        statements.push_back(row[0]);
    return statements;
}

class CutDuringCreation : public ::testing::TestWithParam<std::size_t> {};

TEST_P(CutDuringCreation, NextStartCompletesTheFileAndItWorks) {
    ScratchFolder folder;
    const std::vector<std::string> schema = schema_in_creation_order(folder.path());
    ASSERT_EQ(schema.size(), 5u) << "three tables, the month index and the totals index";
    const std::size_t kept = GetParam();

    fs::create_directories(folder / "data");
    const fs::path cut = folder / "data" / "paylune.db";
    put_file(cut, "");
    {
        RawDb left(cut);
        for (std::size_t i = 0; i < kept; ++i)
            left.exec(schema[i]);
    }
    set_db_path(cut);
    init_db();

    RawDb db(cut);
    EXPECT_EQ(db.rows(TABLES_QUERY), ALL_TABLES);
    const std::vector<std::string> columns = db.column_names("month_entries");
    EXPECT_NE(std::find(columns.begin(), columns.end(), "amount_paid"), columns.end());
    // Entries made here get the month index and the totals index with their table.
    if (kept < 3) {
        EXPECT_EQ(
            db.rows("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'month_entries_%' "
                    "ORDER BY name"),
            (Rows{{"month_entries_by_month"}, {"month_entries_totals"}}));
    }

    MonthRecord june = get_or_create_month(2025, 6);
    update_month_income(june.id, 2000);
    std::int64_t rent = add_month_entry(june.id, "Rent", 800, "direct_debit", 1);
    add_month_entry(june.id, "Food", 150.5, "variable", std::nullopt);
    toggle_entry_paid(rent, 1, 790);
    add_recurring_payment("Phone", 20, "direct_debit", 3, std::nullopt, std::nullopt, 0, "");
    const MonthSummary summary = get_month_summary(june.id);
    EXPECT_DOUBLE_EQ(summary.total_out, 940.5);
    EXPECT_DOUBLE_EQ(summary.total_paid, 790);
    EXPECT_DOUBLE_EQ(summary.remaining, 1059.5);
    EXPECT_EQ(get_all_recurring_payments().size(), 1u);
    // Reopened, it is a complete store that init_db leaves as it is.
    const std::string bytes = file_bytes(cut);
    init_db();
    EXPECT_EQ(file_bytes(cut), bytes);
}

// 0: the file was made but nothing reached it; 1-3: the first tables reached it, not the rest.
INSTANTIATE_TEST_SUITE_P(FirstStatements, CutDuringCreation, ::testing::Values(0u, 1u, 2u, 3u));

TEST(FirstStart, AFileWithATableOfAnotherProgramOnlyGainsTheStoreTables) {
    ScratchFolder folder;
    fs::create_directories(folder / "data");
    const fs::path file = folder / "data" / "paylune.db";
    RawDb(file).exec("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('kept');");
    set_db_path(file);
    init_db();
    RawDb db(file);
    EXPECT_EQ(db.rows("SELECT body FROM notes"), (Rows{{"kept"}}));
    EXPECT_EQ(db.rows(TABLES_QUERY),
              (Rows{{"month_entries"}, {"months"}, {"notes"}, {"recurring_payments"}}));
}

} // namespace
