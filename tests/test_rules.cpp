// The rules with one home each: month keys and steps, the category table behind every category list and
// the store's rank, the paid state of an entry, and the history's detail text.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>

#include "export.h"
#include "history_text.h"
#include "month.h"
#include "test_store_fixture.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

// The ends of the 64-bit range, used where year arithmetic could overflow.
constexpr std::int64_t MOST = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t LEAST = std::numeric_limits<std::int64_t>::min();

TEST(Month, KeysHaveFourYearDigitsAndTwoMonthDigits) {
    // The year is padded to at least four digits and is never cut. From 10000 on it has five, and
    // text order no longer follows the calendar: "10000-01" sorts before "9999-12".
    const std::tuple<std::int64_t, std::int64_t, const char*> cases[] = {
        {2025, 6, "2025-06"}, {2025, 12, "2025-12"}, {999, 12, "0999-12"},
        {1000, 1, "1000-01"}, {9999, 12, "9999-12"}, {10000, 1, "10000-01"},
    };
    for (const auto& [year, month, key] : cases)
        EXPECT_EQ(month_key(year, month), key) << year << "-" << month;
}

TEST(Month, ReadsTwoWholeNumbersAroundOneDash) {
    // Blanks around either number and a plus sign are accepted. Exactly one dash is allowed, so a
    // full date and a negative year are both refused. The largest 64-bit year still reads, while
    // twenty nines do not fit and give nothing, not a wrapped number.
    const std::pair<const char*, std::optional<YearMonth>> cases[] = {
        {"2025-06", YearMonth{2025, 6}},
        {" 2025 - 6 ", YearMonth{2025, 6}},
        {"+2025-06", YearMonth{2025, 6}},
        {"2025-13", YearMonth{2025, 13}}, // not range-checked: a stored key may hold anything
        {"9223372036854775807-1", YearMonth{MOST, 1}},
        {"2025-06-01", std::nullopt},
        {"-2025-06", std::nullopt},
        {"202506", std::nullopt},
        {"2025-", std::nullopt},
        {"abc-01", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999-1", std::nullopt},
    };
    for (const auto& [text, month] : cases)
        EXPECT_EQ(read_month_key(text), month) << "[" << text << "]";
}

TEST(Month, StepsStopAtTheFirstAndLastFourDigitYear) {
    // The expected neighbours of one month; an absent one means that there is no step in that
    // direction.
    struct Case {
        YearMonth from;
        std::optional<YearMonth> before;
        std::optional<YearMonth> after;
    };
    // The starting month has to be valid itself. From 999-12 there is no step forward although
    // 1000-01 would be in range, and month 0 or 13 leads nowhere, not even to a real neighbour.
    const Case cases[] = {
        {{2025, 6}, YearMonth{2025, 5}, YearMonth{2025, 7}},
        {{2025, 1}, YearMonth{2024, 12}, YearMonth{2025, 2}},
        {{2025, 12}, YearMonth{2025, 11}, YearMonth{2026, 1}},
        {{1000, 1}, std::nullopt, YearMonth{1000, 2}},
        {{9999, 12}, YearMonth{9999, 11}, std::nullopt},
        {{999, 12}, std::nullopt, std::nullopt},
        {{10000, 1}, std::nullopt, std::nullopt},
        {{2025, 0}, std::nullopt, std::nullopt},
        {{2025, 13}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(previous_month(c.from), c.before) << month_key(c.from);
        EXPECT_EQ(next_month(c.from), c.after) << month_key(c.from);
    }
}

TEST(Month, EveryKeyInsideTheStepYearsSortsAsItsDate) {
    // Walk the whole range: text order and calendar order agree, and the walk ends at both edges.
    YearMonth month{FIRST_STEP_YEAR, 1};
    std::string key = month_key(month);
    std::size_t steps = 0;
    // next_month gives nothing after the last month, which is what ends the walk.
    while (const std::optional<YearMonth> after = next_month(month)) {
        const std::string next_key = month_key(*after);
        // Fatal, so a broken order stops at the first bad pair and does not report thousands of
        // them.
        ASSERT_LT(key, next_key);
        month = *after;
        key = next_key;
        ++steps;
    }
    EXPECT_EQ(month, (YearMonth{LAST_STEP_YEAR, 12}));
    // From 1000-01 to 9999-12 there are 9000 × 12 = 108000 months, and the walk takes one step
    // fewer: 107999. A skipped or repeated month would change the count.
    EXPECT_EQ(steps, static_cast<std::size_t>((LAST_STEP_YEAR - FIRST_STEP_YEAR + 1) * 12 - 1));
}

TEST(Month, MonthsBetweenTwoMonthsForAnyYear) {
    // The result is signed, second month minus first: from 2025-11 to 2026-02 it is 12 + (2 − 11)
    // = 3. With the extreme years the true distance does not fit in 64 bits, and the result stops
    // at the largest or smallest value without overflowing.
    const std::tuple<YearMonth, YearMonth, std::int64_t> cases[] = {
        {{2025, 6}, {2025, 9}, 3}, {{2025, 9}, {2025, 6}, -3},    {{2025, 11}, {2026, 2}, 3},
        {{2025, 6}, {2025, 6}, 0}, {{2025, 6}, {MOST, 12}, MOST}, {{2025, 6}, {LEAST, 1}, LEAST},
    };
    for (const auto& [from, to, months] : cases)
        EXPECT_EQ(months_between(from, to), months) << month_key(from) << " to " << month_key(to);
}

TEST(Month, NamesOnlyForOneToTwelve) {
    EXPECT_EQ(month_name(1), "January");
    EXPECT_EQ(month_name(6), "June");
    EXPECT_EQ(month_name(12), "December");
    // The largest value is included so that a large number, too, is refused before it can serve as
    // an index.
    for (std::int64_t outside : {std::int64_t{0}, std::int64_t{13}, std::int64_t{-1}, MOST})
        EXPECT_EQ(month_name(outside), std::nullopt) << outside;
}

TEST(Month, TheHistoryShowsTheNumberWhereTheReportsRefuse) {
    // The first three values are the id, the year and the month. Both functions get the same two
    // records: for month 13 the history falls back to the number, while the reports throw and
    // write nothing.
    const MonthRecord june{1, 2025, 6, 0.0, 0.0, 0, std::nullopt};
    const MonthRecord thirteenth{2, 2025, 13, 0.0, 0.0, 0, std::nullopt};
    EXPECT_EQ(history_month_title(june), "June 2025");
    EXPECT_EQ(history_month_title(thirteenth), "13 2025");
    EXPECT_EQ(report::month_name_of(june), "June");
    EXPECT_THROW(report::month_name_of(thirteenth), report::ExportError);
}

// --- categories ---

/// The rank the store's SQL expression gives a category value (absent: NULL).
std::int64_t sql_rank(sqlite3* db, const std::optional<std::string>& category) {
    sqlite3_stmt* stmt = nullptr;
    // The inner SELECT gives the bound value the name "category", so the store's expression runs
    // unchanged and needs no table.
    const std::string sql = std::string("SELECT ") + _CAT_ORDER + " FROM (SELECT ? AS category)";
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
    if (category)
        sqlite3_bind_text(stmt, 1, category->c_str(), -1, SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(stmt, 1);
    // A function that returns a value cannot use a fatal assertion, so a failed step is recorded
    // and the test goes on.
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    const std::int64_t rank = sqlite3_column_int64(stmt, 0);
    // The statement has to be finalized before the caller closes the database; sqlite3_close
    // refuses while one is still open.
    sqlite3_finalize(stmt);
    return rank;
}

TEST(Categories, TheStoreRankFollowsTheReportOrder) {
    // Pins the text built from the table. The fallback category has no WHEN of its own: it gets
    // its rank 5 from the ELSE.
    EXPECT_STREQ(_CAT_ORDER, "CASE category WHEN 'direct_debit' THEN 1 WHEN 'credit_card' THEN 2 WHEN 'loan' "
                             "THEN 3 WHEN 'variable' THEN 4 ELSE 5 END");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // Ranks start at 1 and positions at 0, so the key at index 0, direct_debit, must rank 1. The
    // last key reaches 5 through the ELSE.
    for (std::size_t i = 0; i < report::CAT_ORDER.size(); ++i)
        EXPECT_EQ(sql_rank(db, std::string(report::CAT_ORDER[i])), static_cast<std::int64_t>(i + 1))
            << report::CAT_ORDER[i];
    const std::int64_t fallback_rank = sql_rank(db, std::string(FALLBACK_CATEGORY));
    EXPECT_EQ(fallback_rank, static_cast<std::int64_t>(report::CAT_ORDER.size()));
    // Each of these has to share the fallback's rank. Text comparison in SQL is case-sensitive by
    // default, so "Direct_Debit" does not match, and NULL equals nothing and falls through to the
    // ELSE.
    for (const std::optional<std::string>& other :
         {std::optional<std::string>("home_insurance"), std::optional<std::string>(""),
          std::optional<std::string>("Direct_Debit"), std::optional<std::string>()})
        EXPECT_EQ(sql_rank(db, other), fallback_rank) << other.value_or("NULL");
    sqlite3_close(db);
}

TEST(Categories, EveryListComesFromTheOneTable) {
    // The sizes are checked first and fatally, because the loop uses one index for all the lists.
    ASSERT_EQ(CATEGORIES.size(), CATEGORY_TABLE.size());
    ASSERT_EQ(report::CAT_ORDER.size(), CATEGORY_TABLE.size());
    for (std::size_t i = 0; i < CATEGORY_TABLE.size(); ++i) {
        const Category& category = CATEGORY_TABLE[i];
        EXPECT_EQ(CATEGORIES[i].first, category.key);
        EXPECT_EQ(CATEGORIES[i].second, category.label);
        EXPECT_EQ(CAT_LABELS[i], category.label);
        EXPECT_EQ(CAT_MAP.at(category.key), category.label);
        EXPECT_EQ(CAT_RMAP.at(category.label), category.key);
        EXPECT_EQ(report::CAT_ORDER[i], category.key);
        // This CAT_LABELS is the reports' own map from a key to its section heading, not the list
        // of labels of the same name checked above.
        EXPECT_EQ(report::CAT_LABELS.at(category.key), category.heading);
    }
    EXPECT_EQ(report::CAT_LABELS.at("variable"), "Variable Expenses");
    EXPECT_FALSE(CAT_MAP.contains("home_insurance"));
    // Using at() is the point here: operator[] on a map would quietly add the missing key.
    EXPECT_THROW(CAT_MAP.at("home_insurance"), std::out_of_range);
}

// An alias of the store fixture, so these tests are listed under their own name.
class CategoryStoreTest : public StoreTest {};

TEST_F(CategoryStoreTest, TheStoreListsAMonthInTheOrderTheReportsGroupIt) {
    const MonthRecord june = get_or_create_month(2025, 6);
    // Added against the order, with the same day and name, so only the category rank can sort them.
    for (const char* key : {"other", "home_insurance", "variable", "loan", "credit_card", "direct_debit"})
        add_month_entry(june.id, "Same", 1, key, 5);
    std::vector<std::string> stored;
    for (const MonthEntry& entry : get_month_entries(june.id))
        stored.push_back(entry.category.value_or(""));
    // Groups the store's own list again and flattens it. The two lists are equal only if the store
    // already delivers the entries in group order.
    std::vector<std::string> grouped;
    for (const auto& [key, group] : report::_group(get_month_entries(june.id)))
        for (const MonthEntry& entry : group)
            grouped.push_back(entry.category.value_or(""));
    // "other" and "home_insurance" share rank 5, yet the reports put the unknown key after the
    // fallback. The equality therefore also needs the store to return "other", which was added
    // first, ahead of "home_insurance".
    EXPECT_EQ(stored, grouped);
    EXPECT_EQ(std::vector<std::string>(stored.begin(), stored.begin() + 4),
              (std::vector<std::string>{"direct_debit", "credit_card", "loan", "variable"}));
}

// --- the paid state ---

TEST(EntryState, PaidIsAnyFlagButZero) {
    // An absent flag means unpaid. 2 and −1 count as paid, so the test is for "not zero" and not
    // for "equal to 1".
    const std::pair<std::optional<std::int64_t>, bool> cases[] = {
        {std::nullopt, false}, {0, false}, {1, true}, {2, true}, {-1, true},
    };
    for (const auto& [flag, paid] : cases) {
        MonthEntry entry;
        entry.is_paid = flag;
        // −99 stands for the absent flag in the failure message; no case uses it as a value.
        EXPECT_EQ(entry.paid(), paid) << flag.value_or(-99);
    }
}

// --- the history's detail text ---

MonthEntry entry_of(const std::string& name, double amount, std::optional<std::int64_t> day,
                    std::optional<std::int64_t> is_paid, std::optional<double> amount_paid) {
    // Fills just the fields that these tests vary; the rest keep their defaults, the category
    // among them.
    MonthEntry entry;
    entry.name = name;
    entry.amount = amount;
    entry.day_of_month = day;
    entry.is_paid = is_paid;
    entry.amount_paid = amount_paid;
    return entry;
}

// 48 box-drawing characters of three UTF-8 bytes each, so size() gives 144 and not 48. The lambda
// is called on the spot so that the string can be const.
const std::string RULE_48 = [] {
    std::string line;
    for (int i = 0; i < 48; ++i)
        line += "\u2500";
    return line;
}();

TEST(HistoryText, TheWholeDetailOfAMonth) {
    // The totals come from the summary and not from the entries: Gym is the only unpaid entry, at
    // 30, but the text shows 185.75 unpaid. The figures agree among themselves: 995 + 185.75 =
    // 1180.75 out, 2500 − 1180.75 = 1319.25 remaining, and with 1000.5 brought in 2319.75.
    const MonthSummary summary{2500, 1000.5, 1180.75, 995, 185.75, 1319.25, 2319.75};
    const std::string text = history_detail_text(
        summary, {entry_of("Mortgage", 950, 1, 1, std::nullopt), entry_of("Gym", 30, 15, 0, std::nullopt)});
    // The text ends without a line break, which the next test relies on to find the last line.
    EXPECT_EQ(text, "Income:              \u00a3  2,500.00\n"
                    "Savings brought in:  \u00a3  1,000.50\n"
                    "\n"
                    "Total outgoings:     \u00a3  1,180.75\n"
                    "  Paid:              \u00a3    995.00\n"
                    "  Unpaid:            \u00a3    185.75\n"
                    "\n"
                    "Remaining:           \u00a3  1,319.25\n"
                    "TOTAL SAVINGS:       \u00a3  2,319.75\n"
                    "\n" +
                        RULE_48 + "\nPAYMENTS\n" + RULE_48 +
                        "\n"
                        "  Mortgage                    \u00a3  950.00  D 1  PAID  \n"
                        "  Gym                         \u00a3   30.00  D15  UNPAID");
}

TEST(HistoryText, OneLinePerEntry) {
    struct Case {
        MonthEntry entry;
        const char* line;
    };
    // Names are cut and padded to 26 characters, not bytes, so the accents and the emoji keep the
    // columns straight. The amount has eight places after the pound sign: "  950.00" fills them,
    // and 1,234,567.50 runs over without being cut. The day is right-aligned in two places, and no
    // day or day 0 leaves that column blank. "PAID" is padded to the width of "UNPAID".
    const Case cases[] = {
        {entry_of("Rent", 950, 1, 1, 900.0), "  Rent                        \u00a3  900.00  D 1  PAID  "},
        // A paid amount counts only on a paid entry, and only when it is not zero.
        {entry_of("Rent", 950, 1, 0, 900.0), "  Rent                        \u00a3  950.00  D 1  UNPAID"},
        {entry_of("Rent", 950, 1, 1, 0.0), "  Rent                        \u00a3  950.00  D 1  PAID  "},
        {entry_of("Odd flag", 5, 31, 2, std::nullopt),
         "  Odd flag                    \u00a3    5.00  D31  PAID  "},
        {entry_of("No day", 5, std::nullopt, std::nullopt, std::nullopt),
         "  No day                      \u00a3    5.00       UNPAID"},
        {entry_of("Day nought", 5, 0, 0, std::nullopt),
         "  Day nought                  \u00a3    5.00       UNPAID"},
        {entry_of("A name longer than twenty-six characters", 5, 3, 0, std::nullopt),
         "  A name longer than twenty-  \u00a3    5.00  D 3  UNPAID"},
        {entry_of("Caf\u00e9 cr\u00e8me \U0001F600", 3.5, std::nullopt, 0, std::nullopt),
         "  Caf\u00e9 cr\u00e8me \U0001F600                \u00a3    3.50       UNPAID"},
        {entry_of("Big", 1234567.5, 12, 0, std::nullopt),
         "  Big                         \u00a31,234,567.50  D12  UNPAID"},
        {entry_of("Refund", -12.5, 2, 0, std::nullopt),
         "  Refund                      \u00a3  -12.50  D 2  UNPAID"},
    };
    for (const Case& c : cases) {
        // An all-zero summary will do, since only the entry's line is looked at.
        const std::string text = history_detail_text({}, {c.entry});
        // Takes everything after the last line break. If the text ended with a break, this would
        // be empty and every case would fail.
        const std::string last_line = text.substr(text.rfind('\n') + 1);
        EXPECT_EQ(last_line, c.line) << c.entry.name;
    }
}

TEST(HistoryText, AMonthWithoutEntriesEndsAtTheSecondRule) {
    const std::string text = history_detail_text({}, {});
    // 10 is the length of "PAYMENTS" with a line break on either side. With two rules of 144 bytes
    // each, the last 298 bytes are compared.
    EXPECT_EQ(text.substr(text.size() - (RULE_48.size() * 2 + 10)), RULE_48 + "\nPAYMENTS\n" + RULE_48);
}

// --- the store at the edges of the four-digit years ---

class MonthEdgeStoreTest : public StoreTest {};

TEST_F(MonthEdgeStoreTest, OpensTheFirstAndLastMonthWithoutLookingPastThem) {
    // A month before the first one, as another program might have stored it, is not carried from.
    RawDb(file()).exec(
        "INSERT INTO months (year, month, income, savings_from_previous) VALUES (999, 12, 500, 0)");
    // "Ended" stops at 2026-06 and "Open" has no end. Both therefore belong to 1000-01, and only
    // "Open" is left at 9999-12.
    add_recurring_payment("Ended", 10, "other", 1, std::nullopt, std::string("2026-06"), 0, "");
    add_recurring_payment("Open", 20, "loan", 2, std::nullopt, std::nullopt, 0, "");

    const MonthRecord first = get_or_create_month(1000, 1);
    // The stored 999-12 has an income of 500, so a carry-over from it would show here as an amount
    // other than 0.
    EXPECT_EQ(first.savings_from_previous, 0.0);
    const std::vector<MonthEntry> first_entries = get_month_entries(first.id);
    ASSERT_EQ(first_entries.size(), 2u);

    const MonthRecord last = get_or_create_month(9999, 12);
    const std::vector<MonthEntry> last_entries = get_month_entries(last.id);
    // Fatal, because the next line reads the first element.
    ASSERT_EQ(last_entries.size(), 1u);
    EXPECT_EQ(last_entries[0].name, "Open");
}

TEST_F(MonthEdgeStoreTest, RefusesToCreateAMonthOutsideTheFourDigitYears) {
    // Gives a wrongly created month something to fill itself with, so that the entry count at the
    // end means something.
    add_recurring_payment("Ended", 10, "other", 1, std::nullopt, std::string("2026-06"), 0, "");
    // One month past each edge of the range, two impossible month numbers in a valid year, and a
    // negative year.
    const std::pair<std::int64_t, std::int64_t> outside[] = {
        {10000, 1}, {999, 12}, {2025, 13}, {2025, 0}, {-1, 6}};
    for (const auto& [year, month] : outside) {
        try {
            get_or_create_month(year, month);
            ADD_FAILURE() << year << "-" << month << " was created";
        } catch (const StoreError& error) {
            // The message names the month through month_key, so 999-12 appears in it as 0999-12.
            EXPECT_EQ(std::string(error.what()),
                      "The month " + month_key(year, month) + " is outside 1000-01 to 9999-12.");
        }
    }
    // The refusal has to come before anything is written: neither a month nor a copied entry may
    // remain.
    EXPECT_EQ(count("months"), 0);
    EXPECT_EQ(count("month_entries"), 0);
}

TEST_F(MonthEdgeStoreTest, AMonthOutsideTheYearsAlreadyOnRecordStillReads) {
    // Goes in by direct SQL, because the store itself refuses to create this month.
    RawDb(file()).exec("INSERT INTO months (year, month, income) VALUES (10000, 1, 7)");
    // The limits apply only to creating a month. One already on record is found and returned,
    // which means the lookup comes before the range check.
    const MonthRecord stored = get_or_create_month(10000, 1);
    EXPECT_EQ(stored.income, 7.0);
    // Still one row: the call read the month and did not add another.
    EXPECT_EQ(count("months"), 1);
}

} // namespace
