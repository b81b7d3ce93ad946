/*
 * Checks how amounts, whole numbers, month keys, category names and clock stamps turn into text
 * and back. Where a rule has many cases, an array pairs each input with its expected result and
 * one loop checks them, so a new case is one more row and the streamed message names the row that
 * failed. A refused text is an empty optional, compared directly with the expected one. The fixed
 * clock is the only state a test changes, and that test releases it again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "categories.h"
#include "clock.h"
#include "money.h"
#include "month.h"
#include "text.h"

using namespace paylune;

namespace {

struct MoneyCase {
    const char* what;
    double amount;
    const char* text;
};

// Rounding comes before grouping: 999.999 first becomes 1000.00 and only then gets its comma. A
// minus sign stands between the pound sign and the digits.
TEST(MoneyText, TableOfAmounts) {
    const MoneyCase cases[] = {
        {"zero", 0.0, "£0.00"},
        {"thousands and one decimal", 1234.5, "£1,234.50"},
        {"negative keeps minus after pound", -12.5, "£-12.50"},
        {"negative thousands", -1234567.891, "£-1,234,567.89"},
        {"exactly a thousand", 1000, "£1,000.00"},
        {"below a thousand", 999.999, "£1,000.00"},
        {"a million", 1000000, "£1,000,000.00"},
        {"rounds to two decimals", 33.333, "£33.33"},
        {"tiny", 1e-9, "£0.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(money_text(c.amount), c.text) << c.what;
}

// 1e308 has 309 digits, an exact multiple of three, so its first comma follows "100". Infinity has
// no digits to group and comes out as plain "inf".
TEST(MoneyText, HugeAndNonFiniteAmountsDoNotCrash) {
    std::string huge = money_text(1e308);
    EXPECT_EQ(huge.substr(0, 6), "£100,");
    EXPECT_EQ(huge.substr(huge.size() - 3), ".00");
    EXPECT_EQ(money_text(std::numeric_limits<double>::infinity()), "£inf");
}

TEST(TwoDecimals, NoSeparatorsNoPound) {
    EXPECT_EQ(two_decimals(1500), "1500.00");
    EXPECT_EQ(two_decimals(1234.5), "1234.50");
    EXPECT_EQ(two_decimals(-200), "-200.00");
    EXPECT_EQ(two_decimals(0), "0.00");
    EXPECT_EQ(grouped_amount(-12.5), "-12.50");
    EXPECT_EQ(grouped_amount(1234567), "1,234,567.00");
}

struct AmountCase {
    const char* text;
    std::optional<double> value;
};

// Overflow and underflow differ: 1e309 is refused, while 1e-400 is accepted as 0. 1e308 is refused
// although a double can hold it, so the accepted range ends somewhere above 1e12 and below that.
// Commas are dropped wherever they stand, so "1,2,3" reads as 123. Spaces may surround the number
// but not split the sign from it.
TEST(ParseAmount, AcceptsAndRefuses) {
    const AmountCase cases[] = {
        {"450", 450},
        {"450.00", 450},
        {"£1,250.5", 1250.5},
        {"£1,200", 1200},
        {"  -£1,000.50  ", -1000.5},
        {"-50", -50},
        {"+7", 7},
        {"0", 0},
        {".5", 0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"1E-9", 1e-9},
        {"1e-400", 0},
        {"123456789e-400", 0},
        {"1000e-310", 1e-307},
        {"1e12", 1e12},
        {"1,2,3", 123},
        {"\t12\n", 12},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"£", std::nullopt},
        {"abc", std::nullopt},
        {"1.2.3", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"nan", std::nullopt},
        {"infinity", std::nullopt},
        {"1e309", std::nullopt},
        {"1e308", std::nullopt},
        {"1_000", std::nullopt},
        {"12abc", std::nullopt},
        {"- 5", std::nullopt},
        {"0x10", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
        {".", std::nullopt},
        {"+-1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_amount(c.text), c.value) << "text: [" << c.text << "]";
}

// The table above cannot catch a lost sign, because -0.0 == 0.0 holds; signbit tells them apart.
TEST(ParseAmount, NegativeZeroKeepsItsSign) {
    auto value = parse_amount("-0");
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, 0.0);
    EXPECT_TRUE(std::signbit(*value));
}

struct WholeCase {
    const char* text;
    std::optional<std::int64_t> value;
};

// Twenty nines exceed the 64-bit range and must be refused, not wrapped or clamped.
TEST(ParseWhole, AcceptsAndRefuses) {
    const WholeCase cases[] = {
        {"7", 7},
        {" 7 ", 7},
        {"+7", 7},
        {"-3", -3},
        {"007", 7},
        {"0", 0},
        {"7.5", std::nullopt},
        {"seven", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"1e2", std::nullopt},
        {"7 5", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_whole(c.text), c.value) << "text: [" << c.text << "]";
}

// Blank text is acceptable but has no key, which differs from a refused text: that has no key
// either, but acceptable is false.
struct MonthKeyCase {
    const char* text;
    bool acceptable;
    std::optional<std::string> key;
};

// Accepted keys are normalised to a two-digit month, so "2025-1" and "2025-001" both give
// "2025-01". Years run from 1900 to 2100, both included.
TEST(ParseMonth, TableOfMonthKeys) {
    const MonthKeyCase cases[] = {
        {"2025-01", true, "2025-01"},        {"2025-1", true, "2025-01"},
        {"2025-001", true, "2025-01"},       {"  2025-01  ", true, "2025-01"},
        {"+2025-+1", true, "2025-01"},       {"1900-01", true, "1900-01"},
        {"2100-12", true, "2100-12"},        {"", true, std::nullopt},
        {"   ", true, std::nullopt},         {"2025-13", false, std::nullopt},
        {"2025-0", false, std::nullopt},     {"2025/01", false, std::nullopt},
        {"2025-01-01", false, std::nullopt}, {"25-01", false, std::nullopt},
        {"202501", false, std::nullopt},     {"1899-12", false, std::nullopt},
        {"2101-01", false, std::nullopt},    {"-2025-01", false, std::nullopt},
        {"abcd-01", false, std::nullopt},    {"2025-", false, std::nullopt},
    };
    for (const auto& c : cases) {
        MonthKeyReading reading = _parse_month(c.text);
        EXPECT_EQ(reading.acceptable, c.acceptable) << "text: [" << c.text << "]";
        EXPECT_EQ(reading.key, c.key) << "text: [" << c.text << "]";
    }
}

TEST(Categories, TablesFollowTheFixedOrder) {
    ASSERT_EQ(CAT_LABELS.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(CAT_LABELS.begin(), CAT_LABELS.end()),
              (std::vector<std::string>{"Direct Debit", "Credit Card", "Loan / Debt", "Variable", "Other"}));
    EXPECT_EQ(CAT_MAP.at("loan"), "Loan / Debt");
    EXPECT_EQ(CAT_RMAP.at("Loan / Debt"), "loan");
    // Names are indexed by month number, so January is at 1, not 0.
    EXPECT_EQ(MONTH_NAMES[1], "January");
    EXPECT_EQ(MONTH_NAMES[12], "December");
}

// An unknown key is shown by turning each underscore into a space, raising a letter that follows a
// non-letter and lowering the rest: "x2y" gives "X2Y" and "HOME" gives "Home". In the form it
// falls back to "Other".
TEST(Categories, DisplayOfKnownAndUnknownKeys) {
    const std::pair<const char*, const char*> cases[] = {
        {"direct_debit", "Direct Debit"},
        {"home_insurance", "Home Insurance"},
        {"x2y", "X2Y"},
        {"car_loan", "Car Loan"},
        {"HOME", "Home"},
        {"", ""},
        {"a__b", "A  B"},
    };
    for (const auto& [key, shown] : cases)
        EXPECT_EQ(category_display(key), shown) << key;
    EXPECT_EQ(category_form_label("home_insurance"), "Other");
    EXPECT_EQ(category_key_for_label("Credit Card"), "credit_card");
    EXPECT_EQ(category_key_for_label("Nonsense"), "other");
}

// "£1.00" is five characters but six UTF-8 bytes, so padding to 7 adds two spaces. Counting bytes
// would add one and shift the column. pad_left never cuts, while cut_or_fill does both.
TEST(Text, WidthsCountCharactersNotBytes) {
    EXPECT_EQ(char_count("café"), 4u);
    EXPECT_EQ(char_count("💷x"), 2u);
    EXPECT_EQ(first_chars("é😀abc", 2), "é😀");
    EXPECT_EQ(cut_or_fill("é", 3), "é  ");
    EXPECT_EQ(cut_or_fill("abcdef", 3), "abc");
    EXPECT_EQ(pad_left("£1.00", 7), "  £1.00");
    EXPECT_EQ(pad_left("toolong", 3), "toolong");
    EXPECT_EQ(upper_ascii("June é"), "JUNE é");
}

TEST(Clock, FixedClockGivesStamps) {
    set_fixed_clock(LocalTime{2025, 6, 3, 9, 5});
    EXPECT_EQ(today_iso(), "2025-06-03");
    EXPECT_EQ(now_stamp(), "2025-06-03 09:05");
    // Returns to the real clock, so the fixed date does not reach later tests.
    set_fixed_clock(std::nullopt);
    EXPECT_GE(local_now().year, 2024);
}

} // namespace
