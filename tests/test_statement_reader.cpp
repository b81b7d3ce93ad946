// The statement reader: dates, amounts, CSV records, the column mapping, the sample files of six bank
// layouts, and the files it must refuse with the line and the problem.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <ctime>
#include <fstream>

#include "statement.h"
#include "statement_fixture.h"
#include "test_store_fixture.h"

namespace paylune {
namespace {

using testing::statement_sample;
using testing::TempFolder;
using testing::write_bytes;

// One row of the date table: the text as a bank might write it, and the date it must give. An
// empty optional means the reader must refuse the text, so accepted and refused forms are checked
// by the same comparison.
struct DateCase {
    const char* text;
    std::optional<CivilDate> expected;
};

// Slashed dates are day first: "1/2/26" is 1 February, and a two-digit year is taken as 20xx. The
// refused rows set the limits: the day must exist in that month and year, a three-digit year is
// neither short nor long form, and text left over after a complete date, such as a time of day,
// refuses the whole field. Only outer blanks are forgiven.
TEST(StatementDate, ReadsTheUkFormsAndRefusesTheRest) {
    const DateCase cases[] = {
        {"01/12/2026", CivilDate{2026, 12, 1}},
        {"1/2/26", CivilDate{2026, 2, 1}},
        {" 31/01/2026 ", CivilDate{2026, 1, 31}},
        {"2026-12-01", CivilDate{2026, 12, 1}},
        {"01 Dec 2026", CivilDate{2026, 12, 1}},
        {"1 december 2026", CivilDate{2026, 12, 1}},
        {"01-Sep-26", CivilDate{2026, 9, 1}},
        {"29/02/2028", CivilDate{2028, 2, 29}},
        {"29/02/2026", std::nullopt}, // no leap day
        {"31/04/2026", std::nullopt},
        {"12/13/2026", std::nullopt}, // month first is not read
        {"00/12/2026", std::nullopt},
        {"2026-1-1x", std::nullopt},
        {"01 Dex 2026", std::nullopt},
        {"01/12/226", std::nullopt},
        {"01/12", std::nullopt},
        {"", std::nullopt},
        {"Date", std::nullopt},
        {"01/12/2026 10:00", std::nullopt},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
    // text tells which row failed.
    for (const DateCase& c : cases)
        EXPECT_EQ(parse_statement_date(c.text), c.expected) << c.text;
}

// One row of the amount table, where an empty optional again stands for a refusal. Zero could not
// play that part, since it is itself an amount.
struct AmountCase {
    const char* text;
    std::optional<double> expected;
};

// A minus may stand before or after the pound sign, and brackets also mean negative, so "(-5)" is
// refused for giving its sign twice. Commas count only as thousands separators with three digits
// after them: "£1,234.56" reads as 1234.56 while "1,23" and "12,3456" are refused. Digits are
// needed after a point but not before it, so ".5" reads and "12." does not. Words and exponents
// that C number parsing would accept, such as "nan" and "1e5", are refused too.
TEST(StatementAmount, ReadsPoundsSeparatorsAndBracketsAndRefusesTheRest) {
    const AmountCase cases[] = {
        {"12.50", 12.5},
        {"-12.50", -12.5},
        {"£1,234.56", 1234.56},
        {"-£12.50", -12.5},
        {"£-12.50", -12.5},
        {"(12.50)", -12.5},
        {"(£1,000)", -1000.0},
        {" +3 ", 3.0},
        {".5", 0.5},
        {"1234567.891", 1234567.891},
        {"1,23", std::nullopt},
        {"12,3456", std::nullopt},
        {",123", std::nullopt},
        {"1.2.3", std::nullopt},
        {"(-5)", std::nullopt},
        {"--5", std::nullopt},
        {"1e5", std::nullopt},
        {"£", std::nullopt},
        {"(12.50", std::nullopt},
        {"12.", std::nullopt},
        {"12 50", std::nullopt},
        {"", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"12,50", std::nullopt},
    };
    for (const AmountCase& c : cases)
        EXPECT_EQ(parse_statement_amount(c.text), c.expected) << c.text;
}

// When setlocale cannot find the locale it returns null and leaves the current one as it was, so
// the skipped test has nothing to put back.
TEST(StatementAmount, DoesNotFollowTheProcessLocale) {
    // A locale with a decimal comma, when the machine has one, must not change what "12.50" means.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine";
    // In this locale the comma is the decimal sign, so a conversion that followed it would stop at
    // the point and lose the 50 pence. A failed EXPECT still goes on to the line that restores the
    // locale.
    EXPECT_EQ(parse_statement_amount("£1,234.50"), 1234.5);
    // The locale belongs to the whole process, so leaving the German one in force would change
    // number formatting in tests that run later.
    std::setlocale(LC_ALL, "C");
}

TEST(StatementCsv, KeepsQuotesCommasAndLineBreaksInsideFieldsAndCountsLines) {
    // The text opens with a UTF-8 byte order mark, which must not end up in the first field. It
    // mixes CRLF and LF line ends, has a blank line between records, a line break inside quotes,
    // doubled quotes, and blanks around a quoted field.
    const std::string text = "\xEF\xBB\xBF"
                             "a,\"b, with comma\",\"say \"\"hi\"\"\"\r\n"
                             "\r\n"
                             "\"two\r\nlines\",x,  \"spaced\"  \n"
                             "last,,\n";
    const CsvTable table = parse_csv(text);
    // A CRLF inside quotes comes back as a single line feed, blanks outside the quotes are
    // dropped, and "last,," gives two empty fields rather than losing them. The blank line gives
    // no row.
    const std::vector<std::vector<std::string>> rows = {
        {"a", "b, with comma", "say \"hi\""}, {"two\nlines", "x", "spaced"}, {"last", "", ""}};
    EXPECT_EQ(table.rows, rows);
    EXPECT_EQ(table.lines, (std::vector<int>{1, 3, 5}));
}

// A text the reader must refuse. The label identifies the row in a failure message, since several
// texts begin with the same headings.
struct RefusedText {
    const char* what;
    std::string text;
    std::string message;
};

TEST(StatementCsv, RefusesBrokenFilesNamingTheLine) {
    const RefusedText cases[] = {
        {"empty", "", "The file is empty."},
        {"white space only", "\xEF\xBB\xBF \r\n\r\n", "The file is empty."},
        {"not a statement", "Dear diary,\nToday was fine.\n",
         "Line 1: this is not a bank statement: a statement has at least a date, a description and an amount "
         "on each line."},
        {"quote never closed", "Date,Description,Amount\n01/11/2026,\"TESCO,-5\n02/11/2026,X,-1\n",
         "Line 2: a quoted field is never closed."},
        {"text after a closing quote", "Date,Description,Amount\n01/11/2026,\"TESCO\"x,-5\n",
         "Line 2: text follows the closing quote of a field."},
        {"invalid UTF-8", "Date,Description,Amount\n01/11/2026,CAF\xC3,-5\n02/11/2026,\xA3 shop,-5\n",
         "Line 2: the text is not valid UTF-8."},
        {"unmappable columns", "Colour,Shape,Size\nred,round,big\nblue,square,small\n",
         "Line 1: the columns cannot be matched to a date, a description and an amount (headings: Colour, "
         "Shape, Size)."},
        {"bad date", "Date,Description,Amount\n01/11/2026,A,-5\n31/11/2026,B,-5\n",
         "Line 3: \"31/11/2026\" is not a date (use DD/MM/YYYY, YYYY-MM-DD or 01 Dec 2026)."},
        {"bad amount", "Date,Description,Amount\n01/11/2026,A,-5\n\"02/11/2026\",\"B\nC\",12;50\n",
         "Line 3: \"12;50\" is not an amount."},
        {"no amount", "Date,Description,Amount\n01/11/2026,A,\n", "Line 2: the transaction has no amount."},
        {"headings only", "Date,Description,Amount\n", "Line 1: no transactions follow the headings."},
    };
    // EXPECT_THROW would check the type alone. Catching the error here allows its whole message to
    // be compared, and ADD_FAILURE reports a text that was read after all. An exception of another
    // type is not caught and fails the test.
    for (const RefusedText& c : cases) {
        try {
            read_csv_statement(c.text);
            ADD_FAILURE() << c.what << ": read without complaint";
        } catch (const StatementError& refused) {
            EXPECT_EQ(std::string(refused.what()), c.message) << c.what;
        }
    }
}

// The expected mapping lists column indexes counted from 0, in the order date, description, signed
// amount, paid out, paid in, with -1 for a column that is not used. The flag tells whether the
// headings settle the choice without the user checking it.
struct MappingCase {
    std::vector<std::string> headings;
    ColumnMapping expected;
    bool sure;
};

// Headings match whatever their case, outer blanks or currency suffix. "Transaction Type" must not
// be taken for the description when "Transaction Description" is there. In the last row a paid-in
// column alone cannot give money out, so it is left unmapped and the result is unsure.
TEST(StatementMapping, DetectsTheColumnsFromUkHeadings) {
    const MappingCase cases[] = {
        {{"Date", "Description", "Amount", "Balance"}, {0, 1, 2, -1, -1}, true},
        {{"Transaction Date", "Transaction Type", "Transaction Description", "Debit Amount", "Credit Amount"},
         {0, 2, -1, 3, 4},
         true},
        {{"Date", "Details", "Money Out", "Money In"}, {0, 1, -1, 2, 3}, true},
        {{" DATE ", "PAYEE", "Paid out (£)", "Paid in (£)"}, {0, 1, -1, 2, 3}, true},
        {{"Date", "Name", "Amount (GBP)"}, {0, 1, 2, -1, -1}, true},
        // Payee and Name claim the description equally: the first is kept and the user checks.
        {{"Date", "Payee", "Name", "Amount"}, {0, 1, 3, -1, -1}, false},
        // A posting date ranks below the transaction date.
        {{"Posting Date", "Transaction Date", "Description", "Amount"}, {1, 2, 3, -1, -1}, true},
        // Both a signed amount and a paid-out column: the paid-out column says which way money went.
        {{"Date", "Description", "Amount", "Paid out", "Paid in"}, {0, 1, -1, 3, 4}, true},
        {{"Date", "Description", "Paid in"}, {0, 1, -1, -1, -1}, false},
    };
    for (const MappingCase& c : cases) {
        // The flag starts as the opposite of the expected value, so a detect_mapping that forgot
        // to write it would fail every row instead of passing some by luck.
        bool sure = !c.sure;
        EXPECT_EQ(detect_mapping(c.headings, sure), c.expected) << c.headings[1];
        EXPECT_EQ(sure, c.sure) << c.headings[1];
    }
}

// None of these three headings is known, so the columns have to be told apart by what the rows
// hold. The guess is right here, but it must still be reported as unsure so that the user is
// asked.
TEST(StatementMapping, GuessesFromContentWhenTheHeadingsAreUnknownAndSaysItIsUnsure) {
    const BankStatement s = read_csv_statement("When,What,How much\n01/11/2026,NETFLIX.COM,-10.99\n"
                                               "02/11/2026,TESCO,-5.00\n");
    EXPECT_FALSE(s.mapping_sure);
    EXPECT_EQ(s.mapping, (ColumnMapping{0, 1, 2, -1, -1}));
    EXPECT_EQ(s.headings, (std::vector<std::string>{"When", "What", "How much"}));
    // ASSERT ends the test here if the count is wrong, because the next line reads element 0.
    ASSERT_EQ(s.lines.size(), 2u);
    EXPECT_EQ(s.lines[0], (StatementLine{2, {2026, 11, 1}, -10.99, "NETFLIX.COM"}));

    // No heading row at all: every row is a transaction.
    const BankStatement bare = read_csv_statement("01/11/2026,NETFLIX.COM,-10.99\n02/11/2026,TESCO,-5.00\n");
    EXPECT_FALSE(bare.mapping_sure);
    // Two lines give two transactions, which shows that the first was not used up as headings. The
    // names "Column 1" and so on are then made up, counting from 1 although the mapping counts
    // from 0.
    EXPECT_EQ(bare.lines.size(), 2u);
    EXPECT_EQ(bare.headings, (std::vector<std::string>{"Column 1", "Column 2", "Column 3"}));
}

// The statement keeps its parsed table beside the transactions, so a mapping corrected by the user
// can be applied without opening or parsing the file again.
TEST(StatementMapping, AChangedMappingReadsTheSameRecordsAgain) {
    // Payee and Name tie for the description, so detection keeps column 1 and the fuller text in
    // column 2 goes unused until the mapping is changed.
    BankStatement s =
        read_csv_statement("Date,Payee,Name,Amount\n01/11/2026,Netflix,NETFLIX.COM AMSTERDAM,-10.99\n");
    ColumnMapping other = s.mapping;
    other.description = 2;
    const std::vector<StatementLine> lines = apply_mapping(s.table, other);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].description, "NETFLIX.COM AMSTERDAM");
    // The amount moves from column 3 to column 2, which the description already holds.
    // mapping_problem puts the clash into words for the user, and apply_mapping refuses the same
    // mapping by throwing, so a caller that skips the first check still gets no wrong
    // transactions.
    other.amount = 2; // the description column twice
    EXPECT_EQ(mapping_problem(other, 4), "One column is chosen for two things.");
    EXPECT_THROW(apply_mapping(s.table, other), StatementError);
}

// The eleven transactions every sample holds, by date; amounts signed, money out negative.
struct Expected {
    CivilDate date;
    double amount;
    // Only the start is compared, in upper case, because layouts differ in letter case and may add
    // text behind the name: the OFX sample gives "TESCO STORES 2231 Card 1234" for the first row.
    const char* description_start;
};
// The rows must stay in date order and no two may share a date, because the test sorts the
// statement by date and then compares position by position.
const Expected NOVEMBER[] = {
    {{2026, 10, 31}, -56.20, "TESCO STORES 2231"},   {{2026, 11, 1}, -142.00, "COUNCIL TAX DD"},
    {{2026, 11, 2}, -875.50, "NATIONWIDE MORTGAGE"}, {{2026, 11, 9}, -210.00, "BLACK HORSE LTD"},
    {{2026, 11, 12}, -10.99, "NETFLIX.COM"},         {{2026, 11, 14}, -23.47, "AMAZON MARKETPLACE"},
    {{2026, 11, 15}, -150.00, "BARCLAYCARD"},        {{2026, 11, 19}, -91.20, "EDF ENERGY ELECTRICITY"},
    {{2026, 11, 20}, -10.99, "SPOTIFY P2F3A1"},      {{2026, 11, 25}, -38.40, "THAMES WATER"},
    {{2026, 11, 28}, 2450.00, "SALARY ACME LTD"},
};

// Changes letters byte by byte. The cast to unsigned char is needed because toupper is undefined
// for negative values other than EOF, and bytes above 127 are negative where char is signed.
std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The parameter is the name of a sample file. Parameterised tests are registered with the
// instantiation name in front, as Layouts/SampleStatement, so the plain tests further down can use
// the same suite name.
class SampleStatement : public ::testing::TestWithParam<std::string> {};

TEST_P(SampleStatement, HoldsTheElevenTransactionsOfNovember) {
    BankStatement s = read_statement(statement_sample(GetParam()));
    // Samples need not list their transactions in the same order. As no two dates are equal,
    // sorting by date alone gives one fixed order.
    std::sort(s.lines.begin(), s.lines.end(),
              [](const StatementLine& a, const StatementLine& b) { return a.date < b.date; });
    // The loop uses one index for both lists, so a statement with more than eleven lines would
    // read past the end of the table if the test went on.
    ASSERT_EQ(s.lines.size(), std::size(NOVEMBER));
    for (std::size_t i = 0; i < s.lines.size(); ++i) {
        EXPECT_EQ(s.lines[i].date, NOVEMBER[i].date) << i;
        EXPECT_NEAR(s.lines[i].amount, NOVEMBER[i].amount, 1e-9) << i;
        EXPECT_TRUE(upper(s.lines[i].description).starts_with(NOVEMBER[i].description_start))
            << s.lines[i].description;
        EXPECT_GT(s.lines[i].line, 1);
    }
    // The check applies to CSV alone because OFX names its fields by tags and has no columns to
    // match.
    if (s.format == StatementFormat::csv) {
        EXPECT_TRUE(s.mapping_sure);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SampleStatement, ::testing::ValuesIn(testing::STATEMENT_SAMPLES()),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in a
                             // parameter's test name, so signed_amount.csv becomes
                             // signed_amount_csv.
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name;
                         });

TEST(SampleStatement, KeepsQuotesCommasAndLineBreaksOfDescriptions) {
    const BankStatement s = read_statement(statement_sample("quoted_descriptions.csv"));
    EXPECT_EQ(s.mapping, (ColumnMapping{0, 1, 3, -1, -1}));
    // The record is looked up by its amount so that the description can be checked whole, with its
    // comma and its quotes, without having been used to find it.
    const auto amazon = std::find_if(s.lines.begin(), s.lines.end(),
                                     [](const StatementLine& l) { return l.amount == -23.47; });
    ASSERT_NE(amazon, s.lines.end());
    EXPECT_EQ(amazon->description, "AMAZON MARKETPLACE, \"PRIME\" ORDER");
    // The record after the one with a line break inside its memo starts two lines further on.
    const auto netflix = std::find_if(s.lines.begin(), s.lines.end(),
                                      [](const StatementLine& l) { return l.description == "NETFLIX.COM"; });
    ASSERT_NE(netflix, s.lines.end());
    EXPECT_EQ(netflix->line, 10);
}

// The indexes here follow the order of the file, as nothing is sorted. The memo is joined to the
// name with one space, and a name without a memo, like the second, gets no trailing blank.
TEST(SampleStatement, OfxGivesTheNameWithTheMemoAndTheLineOfEachTransaction) {
    const BankStatement s = read_statement(statement_sample("november.ofx"));
    ASSERT_EQ(s.lines.size(), 11u);
    EXPECT_EQ(s.lines[0].description, "TESCO STORES 2231 Card 1234");
    EXPECT_EQ(s.lines[1].description, "COUNCIL TAX DD");
    EXPECT_EQ(s.lines[0].line, 16);
    const BankStatement q = read_statement(statement_sample("november.qfx"));
    EXPECT_EQ(q.lines[5].description, "AMAZON MARKETPLACE & CO");
}

// An OFX date must be taken as the calendar day written in the file. Going through a moment in
// time and back to local time would shift it in some zones.
TEST(SampleStatement, OfxDatesDoNotMoveWithTheTimeZone) {
    const char* before = std::getenv("TZ");
    // The value is copied because the pointer from getenv may no longer hold it after setenv.
    // Later the pointer is only tested for null.
    const std::string saved = before ? before : "";
    // The first two zones are 14 hours ahead of UTC and 11 behind, so a conversion in either
    // direction shows up. Noon UTC on 31 October is already 1 November in Kiritimati, and midnight
    // UTC is still the day before in Pago Pago.
    for (const char* zone : {"Pacific/Kiritimati", "Pacific/Pago_Pago", "Europe/London"}) {
        setenv("TZ", zone, 1);
        tzset();
        const BankStatement s = read_statement(statement_sample("november.ofx"));
        EXPECT_EQ(s.lines[0].date, (CivilDate{2026, 10, 31})) << zone;
        const BankStatement q = read_statement(statement_sample("november.qfx"));
        EXPECT_EQ(q.lines[10].date, (CivilDate{2026, 11, 28})) << zone;
    }
    // An unset TZ means the system's zone while an empty one means UTC, so the two are restored
    // differently. The final tzset makes the C library take up the restored value for later tests.
    if (before)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

struct RefusedFile {
    const char* name;
    std::string bytes;
    std::string message;
};

TEST(StatementFile, RefusesBadFilesWithTheLineAndTheProblem) {
    TempFolder folder;
    const std::string header =
        "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>"
        "<BANKTRANLIST>\n";
    // The reader is bound to the kind of file: the letter is refused for lacking an OFX header,
    // not for lacking columns as similar text is when read as CSV. In no_amount.ofx the first
    // transaction is complete, which shows that one incomplete transaction refuses the whole file.
    const RefusedFile cases[] = {
        {"empty.csv", "", "The file is empty."},
        {"empty.ofx", "", "The file is empty."},
        {"letter.ofx", "Dear bank,\nplease send my statement.\n",
         "Line 1: this is not an OFX statement (no OFX header)."},
        {"nothing.qfx", header + "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n",
         "The OFX file holds no transactions (no STMTTRN)."},
        {"no_amount.ofx",
         header + "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261101<TRNAMT>-1<FITID>1<NAME>A</STMTTRN>\n"
                  "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261102<FITID>2<NAME>B</STMTTRN>\n"
                  "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n",
         "Line 7: the transaction has no amount (TRNAMT)."},
        {"no_date.ofx",
         header + "<STMTTRN><TRNTYPE>DEBIT<TRNAMT>-1<FITID>1<NAME>A</STMTTRN>\n"
                  "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n",
         "Line 6: the transaction has no date posted (DTPOSTED)."},
    };
    for (const RefusedFile& c : cases) {
        write_bytes(folder.path() / c.name, c.bytes);
        try {
            read_statement(folder.path() / c.name);
            ADD_FAILURE() << c.name << ": read without complaint";
        } catch (const StatementError& refused) {
            EXPECT_EQ(std::string(refused.what()), c.message) << c.name;
        }
    }
}

TEST(StatementFile, RefusesAFileOf100MegabytesBeforeReadingIt) {
    TempFolder folder;
    for (const char* name : {"big.csv", "big.ofx"}) {
        // The inner braces close the stream before the file is resized, leaving an empty file with
        // nothing still to be flushed.
        const std::filesystem::path file = folder.path() / name;
        { std::ofstream out(file, std::ios::binary); }
        std::filesystem::resize_file(file, 100ull * 1024 * 1024); // sparse: nothing is written
        try {
            read_statement(file);
            ADD_FAILURE() << name << ": read without complaint";
        } catch (const StatementError& refused) {
            // The size is given in units of 1024 * 1024 bytes: the file has 104857600 bytes, which
            // would be about 105 in decimal megabytes.
            EXPECT_EQ(std::string(refused.what()),
                      "The file is 100 MB; a statement larger than 10 MB is not read.");
        }
    }
    // A missing file and a folder given as a file must also end in a StatementError, so callers
    // need no separate handler for file system errors.
    EXPECT_THROW(read_statement(folder.path() / "missing.csv"), StatementError);
    EXPECT_THROW(read_statement(folder.path()), StatementError);
}

} // namespace
} // namespace paylune
