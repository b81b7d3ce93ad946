// Money text, amount reading and the three reports under a comma-decimal process locale, set the way the
// window's toolkit sets it (from the environment, for the whole process). Nothing may follow it.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "export.h"
#include "money.h"
#include "report_fixture.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

// Takes up the locale the test set-up generated and named in LC_ALL; without it these tests would
// prove nothing, so they stop here instead of passing.
class CommaLocale : public ::testing::Environment {
public:
    void SetUp() override {
        // Category by category, which comes to setlocale(LC_ALL, ""): glibc's LC_ALL path keeps the
        // LOCPATH list it builds, and LeakSanitizer reports it.
        for (int category : {LC_CTYPE, LC_NUMERIC, LC_TIME, LC_COLLATE, LC_MONETARY, LC_MESSAGES})
            ASSERT_NE(std::setlocale(category, ""), nullptr)
                << "the locale " PAYLUNE_COMMA_LOCALE " could not be set; LOCPATH="
                << (std::getenv("LOCPATH") ? std::getenv("LOCPATH") : "(unset)");
        const char* taken = std::setlocale(LC_ALL, nullptr);
        ASSERT_STREQ(std::localeconv()->decimal_point, ",")
            << "locale " << taken << " is no comma-decimal one";
        char probe[32];
        std::snprintf(probe, sizeof probe, "%.2f", 1.5);
        ASSERT_STREQ(probe, "1,50") << "the C library does not format with the comma locale";
    }
};
[[maybe_unused]] const auto* const comma_locale = ::testing::AddGlobalTestEnvironment(new CommaLocale);

struct Shown {
    double amount;
    const char* money;
    const char* plain;
};

TEST(CommaLocale, MoneyTextKeepsPointsAndCommas) {
    const Shown cases[] = {
        {1500.25, "£1,500.25", "1500.25"},
        {1234.5, "£1,234.50", "1234.50"},
        {-12.5, "£-12.50", "-12.50"},
        {0, "£0.00", "0.00"},
        {1e12, "£1,000,000,000,000.00", "1000000000000.00"},
    };
    for (const Shown& c : cases) {
        EXPECT_EQ(money_text(c.amount), c.money);
        EXPECT_EQ(two_decimals(c.amount), c.plain);
        EXPECT_EQ(grouped_amount(c.amount), std::string(c.money).substr(2));
    }
}

TEST(CommaLocale, WhatTheFieldsArePrefilledWithReadsBackUnchanged) {
    for (double amount : {1500.25, 1234.5, -0.01, 999999999999.99}) {
        EXPECT_EQ(parse_amount(two_decimals(amount)), amount) << two_decimals(amount);
        EXPECT_EQ(parse_amount(money_text(amount)), amount) << money_text(amount);
    }
    EXPECT_EQ(parse_amount("1,500.25"), 1500.25);
    EXPECT_EQ(parse_amount("1.5e3"), 1500.0);
    EXPECT_EQ(parse_whole("+31"), 31);
}

TEST(CommaLocale, TextAndPageShowPointDecimals) {
    fix_report_clock();
    const std::string text = report::compose_txt(june_2025(), fixture_entries(), fixture_summary());
    const std::string page = report::compose_html(june_2025(), fixture_entries(), fixture_summary());
    for (const std::string& report : {text, page}) {
        EXPECT_NE(report.find("£1,180.75"), std::string::npos);
        EXPECT_NE(report.find("£120.25"), std::string::npos);
        EXPECT_EQ(report.find("180,75"), std::string::npos);
    }
    set_fixed_clock(std::nullopt);
}

// verify_xlsx.py checks every number cell, its format and the column widths (30.7109375 and so on).
TEST(CommaLocale, WorkbookReadsBackCellByCell) {
    ScratchFolder folder;
    const std::filesystem::path target = folder / "June.xlsx";
    MonthSummary summary{1000, 0, 1012.5, 0, 1012.5, -12.5, 0};
    report::export_xlsx(june_2025(), {entry("Big loan", 100000, "loan", 10)}, summary, target);
    std::string command = std::string(SYSTEM_PYTHON3) + " " PAYLUNE_TEST_DIR "/verify_xlsx.py '" +
                          target.string() + "' negative 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << out;
    // The writer puts the process's own locale back once the workbook is written.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
}

} // namespace
