// The matching of statement lines to a month's unpaid entries, as a table of cases over November 2026.
#include <gtest/gtest.h>

#include <cctype>
#include <map>

#include "categories.h"
#include "statement_match.h"

namespace paylune {
namespace {

// An entry as a case states it. The defaults make it an unpaid direct debit without a due day, so
// a row names just what matters to it.
struct E {
    const char* name;
    double amount;
    const char* category = "direct_debit";
    std::optional<std::int64_t> day = std::nullopt;
    bool paid = false;
};

struct L {
    CivilDate date;
    double amount; ///< signed, money out negative
    const char* description;
};

// A match in readable form: the entry's name and the line's description stand in for the id and
// the index that the matcher returns.
struct Pair {
    std::string entry;
    std::string line;
    bool sure;
    // Compares member by member, which EXPECT_EQ needs to compare whole vectors of pairs.
    bool operator==(const Pair&) const = default;
};

// GoogleTest finds this through the namespace of Pair and uses it to print the pairs when a case
// fails.
std::ostream& operator<<(std::ostream& out, const Pair& p) {
    return out << "{" << p.entry << " <- " << p.line << (p.sure ? ", sure}" : ", unsure}");
}

// One row of the table. The lists are compared in order: matches and unmatched entries follow the
// order of the entries, leftover lines that of the statement. The text in what also becomes the
// test's name, so it must differ from row to row even after punctuation is replaced.
struct MatchCase {
    const char* what;
    std::vector<E> entries;
    std::vector<L> lines;
    std::vector<Pair> matches;
    std::vector<std::string> unmatched_entries;
    std::vector<std::string> unmatched_lines;
    std::vector<std::string> outside_month = {};
};

constexpr CivilDate nov(int day) {
    return {2026, 11, day};
}

// The amounts sit close to the limits. A variable bill of 85.00 may be off by 8.50, so 93.50 still
// fits; one of 50.00 may reach 55.00, so 55.10 does not; one of 40.00 may drop to 36.00. For a
// fixed bill a penny is too much: 875.51 does not pay 875.50.
const MatchCase CASES[] = {
    {"exact amount and the name, whatever the case and punctuation",
     {{"Council Tax", 142.00, "direct_debit", 1}},
     {{nov(1), -142.00, "COUNCIL-TAX DD."}},
     {{"Council Tax", "COUNCIL-TAX DD.", true}},
     {},
     {}},
    {"two bills of the same amount go by their names",
     {{"Netflix", 10.99, "direct_debit", 12}, {"Spotify", 10.99, "direct_debit", 20}},
     {{nov(20), -10.99, "SPOTIFY P2F3A1"}, {nov(12), -10.99, "NETFLIX.COM"}},
     {{"Netflix", "NETFLIX.COM", true}, {"Spotify", "SPOTIFY P2F3A1", true}},
     {},
     {}},
    {"a line that fits two entries goes to the one due nearest its day",
     {{"Gym", 25.00, "other", 1}, {"Gym", 25.00, "other", 15}},
     {{nov(14), -25.00, "THE GYM GROUP"}},
     {{"Gym", "THE GYM GROUP", true}},
     {"Gym"},
     {}},
    {"a tie between two lines takes the earlier and is unsure",
     {{"Netflix", 10.99}},
     {{nov(3), -10.99, "NETFLIX.COM"}, {nov(17), -10.99, "NETFLIX.COM"}},
     {{"Netflix", "NETFLIX.COM", false}},
     {},
     {"NETFLIX.COM"}},
    {"two equal entries and two equal lines are all paired, unsure",
     {{"Gym", 25.00}, {"Gym", 25.00}},
     {{nov(3), -25.00, "GYM"}, {nov(17), -25.00, "GYM"}},
     {{"Gym", "GYM", false}, {"Gym", "GYM", false}},
     {},
     {}},
    {"the pairs that add up to the most, not the first best pair",
     {{"Insurance", 30.00, "direct_debit", 10}, {"Car Insurance", 30.00, "direct_debit", 10}},
     {{nov(10), -30.00, "AVIVA CAR INSURANCE"}, {nov(10), -30.00, "AVIVA INSURANCE"}},
     {{"Insurance", "AVIVA INSURANCE", false}, {"Car Insurance", "AVIVA CAR INSURANCE", false}},
     {},
     {}},
    {"an amount that fits with neither name nor day is no match",
     {{"Mortgage", 875.50, "direct_debit", 2}},
     {{nov(20), -875.50, "TESCO STORES"}},
     {},
     {"Mortgage"},
     {"TESCO STORES"}},
    {"a fixed bill must match to the penny",
     {{"Mortgage", 875.50, "direct_debit", 2}, {"Loan", 100.00, "loan", 8}},
     {{nov(2), -875.51, "NATIONWIDE MORTGAGE"}, {nov(8), -99.00, "LOAN CO"}},
     {},
     {"Mortgage", "Loan"},
     {"NATIONWIDE MORTGAGE", "LOAN CO"}},
    {"a variable bill may be off by 10 % either way, and no more",
     {{"Electricity", 85.00, "variable", 18}, {"Gas", 50.00, "variable", 18}, {"Phone", 40.00, "variable"}},
     {{nov(18), -93.50, "EDF ELECTRICITY"}, {nov(18), -55.10, "BRITISH GAS"}, {nov(9), -36.00, "PHONE CO"}},
     {{"Electricity", "EDF ELECTRICITY", true}, {"Phone", "PHONE CO", true}},
     {"Gas"},
     {"BRITISH GAS"}},
    {"an exact amount on the day without the name is proposed, unsure",
     {{"Car Loan", 210.00, "loan", 8}},
     {{nov(9), -210.00, "BLACK HORSE LTD"}},
     {{"Car Loan", "BLACK HORSE LTD", false}},
     {},
     {}},
    {"lines outside the month are never matched",
     {{"Netflix", 10.99, "direct_debit", 30}, {"Rent", 700.00, "direct_debit", 1}},
     {{{2026, 12, 1}, -10.99, "NETFLIX.COM"},
      {{2026, 10, 31}, -700.00, "RENT"},
      {{2025, 11, 1}, -700.00, "RENT"}},
     {},
     {"Netflix", "Rent"},
     {},
     {"NETFLIX.COM", "RENT", "RENT"}},
    {"paid entries are never matched nor listed",
     {{"Water", 38.40, "direct_debit", 25, true}},
     {{nov(25), -38.40, "THAMES WATER"}},
     {},
     {},
     {"THAMES WATER"}},
    {"money coming in is not considered",
     {{"Refund", 20.00}},
     {{nov(5), 20.00, "REFUND"}, {nov(6), 0.0, "NOTHING"}, {{2026, 12, 1}, 5.00, "INTEREST"}},
     {},
     {"Refund"},
     {}},
    {"a bill due on the 31st goes out on the 30th of November",
     {{"Broadband", 32.00, "direct_debit", 31}},
     {{nov(30), -32.00, "VIRGIN MEDIA"}},
     {{"Broadband", "VIRGIN MEDIA", false}},
     {},
     {}},
    {"nothing to match", {}, {}, {}, {}, {}},
};

// Has no body because it just carries the parameter type. Its cases are registered under the
// prefix Cases, which keeps them apart from the plain Matching test further down.
class Matching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Matching, ProposesThePairsAndListsWhatIsLeft) {
    const MatchCase& c = GetParam();
    std::vector<MonthEntry> entries;
    std::map<std::int64_t, std::string> names;
    for (const E& e : c.entries) {
        MonthEntry entry;
        // Ids start at 100 so that they cannot be mistaken for positions. Should the matcher
        // return an index where an id belongs, names.at() throws and the test fails.
        entry.id = 100 + static_cast<std::int64_t>(entries.size());
        entry.month_id = 1;
        entry.name = e.name;
        entry.amount = e.amount;
        entry.category = e.category;
        entry.day_of_month = e.day;
        entry.is_paid = e.paid ? 1 : 0;
        names[entry.id] = e.name;
        entries.push_back(entry);
    }
    std::vector<StatementLine> lines;
    // The line number counts from 2, as in a file whose first line is the heading. It differs from
    // the position in the vector, which is what the matcher returns: the first line has number 2
    // and position 0.
    for (const L& l : c.lines)
        lines.push_back({static_cast<int>(lines.size()) + 2, l.date, l.amount, l.description});

    const StatementMatch match = match_statement(entries, lines, 2026, 11);

    std::vector<Pair> pairs;
    for (const ProposedMatch& m : match.matches) {
        pairs.push_back({names.at(m.entry_id), lines[m.line].description, m.sure});
        // Money out is negative on the statement and positive as a payment: a line of -142.00
        // gives 142.00 paid.
        EXPECT_DOUBLE_EQ(m.paid, -lines[m.line].amount);
    }
    EXPECT_EQ(pairs, c.matches);
    // Entries come back as ids and lines as positions, hence the two ways of looking them up
    // below.
    std::vector<std::string> left, unmatched, outside;
    for (std::int64_t id : match.unmatched_entries)
        left.push_back(names.at(id));
    for (std::size_t l : match.unmatched_lines)
        unmatched.push_back(lines[l].description);
    for (std::size_t l : match.outside_month)
        outside.push_back(lines[l].description);
    EXPECT_EQ(left, c.unmatched_entries);
    EXPECT_EQ(unmatched, c.unmatched_lines);
    // Money coming in appears in none of the lists, not even when its date is outside the month,
    // as with the INTEREST line of December.
    EXPECT_EQ(outside, c.outside_month);
}

// GoogleTest takes letters, digits and underscores in a test name, so each other character becomes
// an underscore: "nothing to match" turns into nothing_to_match. The cast is there because isalnum
// must not be given a negative value.
INSTANTIATE_TEST_SUITE_P(Cases, Matching, ::testing::ValuesIn(CASES), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.what; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

// "Insurance" fits both lines in full, "Car Insurance" fully fits just the first and half fits the
// second. Giving each entry its best line in turn could let "Insurance" take the first line, with
// a result that depends on the order of the entries.
TEST(Matching, ListingTheEntriesTheOtherWayRoundChangesNoPair) {
    // The same month listed the other way round pairs the same entries with the same lines.
    std::vector<MonthEntry> entries(2);
    entries[0].id = 1, entries[0].name = "Insurance", entries[0].amount = 30, entries[0].day_of_month = 10;
    entries[1].id = 2, entries[1].name = "Car Insurance", entries[1].amount = 30,
    entries[1].day_of_month = 10;
    const std::vector<StatementLine> lines = {{2, nov(10), -30, "AVIVA CAR INSURANCE"},
                                              {3, nov(10), -30, "AVIVA INSURANCE"}};
    const StatementMatch forward = match_statement(entries, lines, 2026, 11);
    // The ids move along with the entries, so a match still names the same entry after the swap.
    std::swap(entries[0], entries[1]);
    const StatementMatch backward = match_statement(entries, lines, 2026, 11);
    // ASSERT and not EXPECT, because the elements are read by index below.
    ASSERT_EQ(forward.matches.size(), 2u);
    ASSERT_EQ(backward.matches.size(), 2u);
    // Compared crosswise: matches follow the order of the entries, so the first of one run is the
    // last of the other.
    EXPECT_EQ(forward.matches[0], backward.matches[1]);
    EXPECT_EQ(forward.matches[1], backward.matches[0]);
}

TEST(MatchingRules, ToleranceIsTenPercentForVariableAndNoneForTheOtherCategories) {
    for (const auto& [key, label] : CATEGORIES)
        EXPECT_EQ(amount_tolerance(key), key == "variable" ? 0.10 : 0.0) << key;
    // Confirms that the key singled out in the loop exists. Without such a category the loop would
    // check nothing but zeros.
    EXPECT_TRUE(CAT_MAP.contains("variable"));
    EXPECT_EQ(amount_tolerance("home_insurance"), 0.0);
}

// The overlap is the share of the entry's words found in the description: of "Sky TV" one word in
// two is found, giving 0.5. Further words in the description cost nothing, so "NETFLIX.COM/BILL"
// still gives 1.0 for "Netflix". An empty name gives 0.
TEST(MatchingRules, NameOverlapComparesWordsWithoutCaseOrPunctuation) {
    struct Case {
        const char* entry;
        const char* description;
        double overlap;
    } const cases[] = {
        {"Council Tax", "COUNCIL TAX DD", 1.0},
        {"Netflix", "NETFLIX.COM/BILL", 1.0},
        {"Sky TV", "SKY DIGITAL", 0.5},
        {"Electricity", "ELEC BILL", 1.0}, // "elec" is a prefix of four letters
        {"Electricity Bill", "OCTOPUS ELECTRICITY", 0.5},
        {"Gas", "GASTRO PUB", 0.0},          // three letters are no prefix to go by
        {"Café Nero", "CAFÉ NERO 123", 0.5}, // "é" is no ASCII letter to fold: "café" and "cafÉ" differ
        {"Car Loan", "BLACK HORSE LTD", 0.0},
        {"DD", "DD", 1.0}, // a name of noise words only is compared as it is
        {"", "ANYTHING", 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(name_overlap(c.entry, c.description), c.overlap) << c.entry;
}

} // namespace
} // namespace paylune
