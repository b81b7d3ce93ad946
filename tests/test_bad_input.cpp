// Hostile and odd input on every path of the core: names of every awkward kind (10,000 characters,
// quotes, SQL, HTML, control characters, emoji, right-to-left text, bytes that are no UTF-8 written by
// another program) and extreme amounts. The store keeps each exactly as given, and the reports stay
// well-formed: tests/check_hostile_reports.py parses the HTML page and opens the workbook.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "database.h"
#include "export.h"
#include "money.h"
#include "reliability_support.h"
#include "text.h"

namespace {

using namespace paylune;
using namespace paylune::reliability;
namespace fs = std::filesystem;

// Pairs a name with the label that failure messages print, as the name itself may be unprintable.
struct Hostile {
    const char* label;
    // A std::string carries its own length, so a NUL inside the text does not end it.
    std::string text;
};

// Builds 2,500 copies of a 4-character, 9-byte group: 10,000 characters in 22,500 bytes, so a
// limit or count that mixes up bytes and characters shows.
std::string long_name() {
    std::string out;
    for (int i = 0; i < 2500; ++i)
        out += "Ab\u20ac\U0001F600"; // 4 characters, 1 + 1 + 3 + 4 bytes
    return out;
}

// Order matters: the long name must stay first, because a test reads it back as entries[0]. The
// NUL case passes its length, 6 + 1 + 5 = 12, since a plain literal would stop at "before".
const std::vector<Hostile>& hostile_names() {
    static const std::vector<Hostile> names = {
        {"10,000 characters", long_name()},
        {"quotes", "O'Brien \"Quoted\" `tick` \u2018curly\u2019"},
        {"semicolons", "gas; electric; water;"},
        {"SQL", "'); DROP TABLE months; --"},
        {"more SQL", "x' OR '1'='1"},
        {"HTML", "<script>alert('x')</script> &amp; <b>bold</b> </td></tr>"},
        {"control characters", "tab\there\nnew line\r\x01\x1b[31m\x7f"},
        {"a NUL byte", std::string("before\0after", 12)},
        {"emoji", "\U0001F4B3 Card \U0001F468\u200D\U0001F469\u200D\U0001F467 family \u2764\uFE0F"},
        {"right-to-left", "\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627 \u202Eevil\u202C"},
        {"empty", ""},
    };
    return names;
}

/// Bytes no UTF-8 writer makes: a stray continuation, a cut-off sequence, an overlong form, a surrogate.
const std::vector<Hostile>& invalid_utf8_names() {
    // Static, so that separate calls return the same vector; every_name takes begin() and end()
    // from two calls.
    static const std::vector<Hostile> names = {
        {"stray bytes", "\xff\xfe caf\xe9"},
        {"cut-off sequence", "price \xe2\x82"},
        {"overlong slash", "a\xc0\xafz"},
        {"surrogate", "\xed\xa0\x80 half"},
    };
    return names;
}

// Valid names first, then the invalid ones. month_of_every_name adds its entries in this same
// order, and the tests match the two by position.
std::vector<Hostile> every_name() {
    std::vector<Hostile> all = hostile_names();
    all.insert(all.end(), invalid_utf8_names().begin(), invalid_utf8_names().end());
    return all;
}

// Two digits per byte keep a name with line breaks on one line of the files handed to the Python
// checker.
std::string hex(const std::string& bytes) {
    std::string out;
    char pair[3];
    // Unsigned matters: a signed 0xe9 would widen to ffffffe9, and the three-byte buffer would cut
    // that to "ff".
    for (unsigned char c : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", c);
        out += pair;
    }
    return out;
}

/// Adds an entry the way another program would, bytes bound as they are.
std::int64_t insert_raw_entry(const fs::path& file, std::int64_t month_id, const std::string& name) {
    RawDb db(file);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(
        db.handle(), "INSERT INTO month_entries (month_id, name, amount, category) VALUES (?, ?, 1, 'other')",
        -1, &stmt, nullptr);
    sqlite3_bind_int64(stmt, 1, month_id);
    // The explicit length binds every byte, and SQLITE_TRANSIENT makes SQLite take its own copy.
    sqlite3_bind_text(stmt, 2, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(stmt);
    // Finalized before the result is checked, so the throw below does not leave the statement
    // open.
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) throw std::runtime_error("insert failed");
    // The last row id belongs to the connection, so it is asked of the handle that made the
    // insert.
    return sqlite3_last_insert_rowid(db.handle());
}

// Gives each test its own store in a scratch folder, with June 2025 already opened.
class BadInput : public ::testing::Test {
protected:
    void SetUp() override {
        // The path must be set before init_db, or the tables would be made elsewhere.
        set_db_path(_folder / "data" / "paylune.db");
        init_db();
        _month = get_or_create_month(2025, 6);
    }

    /// The month's entries after adding every name (the invalid ones the way another program would).
    std::vector<MonthEntry> month_of_every_name() {
        // Serves as both amount and due day: 1 to 11 for the valid names, 12 to 15 for the invalid
        // ones.
        int day = 1;
        for (const Hostile& name : hostile_names())
            add_month_entry(_month.id, name.text, day, "other", day), ++day;
        for (const Hostile& name : invalid_utf8_names()) {
            std::int64_t id = insert_raw_entry(db_path(), _month.id, name.text);
            // The raw insert set an amount of 1 and no due day. This gives the entry its day's
            // figures like the others, and sends the invalid bytes through the core's own update
            // as well.
            update_entry(id, name.text, day, "other", day, std::nullopt);
            ++day;
        }
        return get_month_entries(_month.id);
    }

    ScratchFolder _folder;
    MonthRecord _month;
};

TEST_F(BadInput, StoreKeepsEveryNameByteForByte) {
    std::vector<MonthEntry> entries = month_of_every_name();
    std::vector<Hostile> names = every_name();
    // Stops here on a mismatch, since the loop below indexes entries by the position of the name.
    ASSERT_EQ(entries.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].label);
        EXPECT_EQ(entries[i].name, names[i].text);
        EXPECT_EQ(entries[i].name.size(), names[i].text.size());
    }
    EXPECT_EQ(char_count(entries[0].name), 10000u);
    EXPECT_EQ(get_all_months().size(), 1u) << "the months table is still there";

    // Notes and recurring payments take the same texts, and a copied month carries them unchanged.
    for (const Hostile& name : names) {
        std::int64_t id =
            add_recurring_payment(name.text, 5, "other", 1, std::nullopt, std::nullopt, 0, name.text);
        // Only the first entry is used: each pass overwrites its notes and keeps its name.
        update_entry(entries.front().id, entries.front().name, 1, "other", 1, name.text);
        // Compared as an optional, so the empty text must come back as an empty note and not as no
        // note.
        EXPECT_EQ(get_month_entries(_month.id).front().notes, std::optional<std::string>(name.text))
            << name.label;
        // Stays false when the payment is not listed at all, so a lost payment fails like an
        // altered one.
        bool found = false;
        for (const auto& payment : get_all_recurring_payments())
            if (payment.id == id) found = payment.name == name.text && payment.notes == name.text;
        EXPECT_TRUE(found) << name.label;
    }
    // July is first opened here, once the recurring payments exist. It must hold each name once,
    // though the names stand both in June's entries and in the recurring payments.
    std::vector<MonthEntry> july = get_month_entries(get_or_create_month(2025, 7).id);
    ASSERT_EQ(july.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(july[i].name, names[i].text) << names[i].label;
}

TEST_F(BadInput, HostileNamesAsCategoriesAndMonthKeysAreOnlyData) {
    for (const Hostile& name : every_name()) {
        std::int64_t id = add_month_entry(_month.id, "x", 1, name.text, 1);
        // The text goes in as the category and as both month arguments; the empty one is left out
        // of the start month check below.
        std::int64_t pid = add_recurring_payment("p", 1, name.text, 1, name.text, name.text, 0, "");
        bool seen = false;
        for (const auto& entry : get_month_entries(_month.id))
            if (entry.id == id) seen = entry.category == name.text;
        EXPECT_TRUE(seen) << name.label;
        for (const auto& payment : get_all_recurring_payments())
            if (payment.id == pid && !name.text.empty()) {
                EXPECT_EQ(payment.start_month, name.text) << name.label;
            }
    }
    // Looks at the file through a separate connection after all the names are in: the three tables
    // must still exist and SQLite must find the file sound.
    RawDb db(db_path());
    EXPECT_EQ(db.rows("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                      "('months', 'month_entries', 'recurring_payments')"),
              (std::vector<std::vector<std::string>>{{"3"}}));
    EXPECT_EQ(db.rows("PRAGMA integrity_check"), (std::vector<std::vector<std::string>>{{"ok"}}));
}

struct TypedAmount {
    const char* typed;
    // Empty when the typed text must be refused.
    std::optional<double> read;
};

TEST_F(BadInput, TypedAmountsReadByTheRuleAndRoundTripTheStore) {
    // Being a finite double is not enough: 1e308 is refused while 1e12 is read. Commas are dropped
    // wherever they stand, so "1,2,3" gives 123.
    const std::vector<TypedAmount> cases = {
        {"1e308", std::nullopt},
        {"1e12", 1e12},
        {"-0", -0.0},
        {"1e-9", 1e-9},
        {"1,2,3", 123.0},
        {"\u00a3", std::nullopt},
        {"  -\u00a31,000.50  ", -1000.5},
        {"1e309", std::nullopt},
    };
    for (const TypedAmount& c : cases) {
        SCOPED_TRACE(c.typed);
        std::optional<double> read = parse_amount(c.typed);
        // Compares refusal and value in one step. As -0.0 equals 0.0, the "-0" case does not check
        // the sign.
        EXPECT_EQ(read, c.read);
        if (!read) continue;
        std::int64_t id = add_month_entry(_month.id, c.typed, *read, "other", 1);
        toggle_entry_paid(id, 1, *read);
        for (const auto& entry : get_month_entries(_month.id)) {
            if (entry.id != id) continue;
            // Exact equality on purpose: the store must not round, so 1e-9 comes back as 1e-9.
            EXPECT_EQ(entry.amount, *read);
            EXPECT_EQ(entry.amount_paid, read);
            EXPECT_EQ(parse_amount(money_text(entry.amount)).has_value(), true) << money_text(entry.amount);
        }
        update_month_income(_month.id, *read);
        // Reads the month afresh, because _month still holds the copy taken in SetUp.
        EXPECT_EQ(get_or_create_month(2025, 6).income, read);
    }
}

TEST_F(BadInput, WorkbookRefusesTextThatIsNoUtf8WithAClearMessage) {
    std::vector<Hostile> unwritable = invalid_utf8_names();
    // U+FFFE encodes as well-formed UTF-8, yet XML 1.0 excludes it, so the export must refuse it
    // too.
    unwritable.push_back({"a code point XML forbids", "x\uFFFE"});
    for (const Hostile& name : unwritable) {
        SCOPED_TRACE(name.label);
        // Built in memory and never stored, so the refusal comes from the export alone.
        MonthEntry entry;
        entry.name = name.text;
        entry.amount = 1;
        entry.category = "other";
        const fs::path target = _folder / "refused.xlsx";
        try {
            report::export_xlsx(_month, {entry}, get_month_summary(_month.id), target);
            ADD_FAILURE() << "written";
        } catch (const report::ExportError& failure) {
            EXPECT_NE(std::string(failure.what()).find("holds text that is not valid UTF-8"),
                      std::string::npos)
                << failure.what();
        }
        // A refused export must leave no partial file behind.
        EXPECT_FALSE(fs::exists(target));
    }
}

// 1e308 + 1e308 exceeds the largest double, about 1.8e308, so the total becomes infinity. The
// amounts go straight to the store because parse_amount refuses 1e308.
TEST_F(BadInput, TotalsThatOverflowStillReport) {
    add_month_entry(_month.id, "Huge", 1e308, "other", 1);
    add_month_entry(_month.id, "Huger", 1e308, "other", 2);
    MonthSummary summary = get_month_summary(_month.id);
    EXPECT_TRUE(std::isinf(summary.total_out)) << summary.total_out;
    std::vector<MonthEntry> entries = get_month_entries(_month.id);
    std::string text = report::compose_txt(_month, entries, summary);
    EXPECT_NE(text.find("Huger"), std::string::npos);
    EXPECT_NE(report::compose_html(_month, entries, summary).find("Huger"), std::string::npos);
    const fs::path xlsx = _folder / "overflow.xlsx";
    // Two outcomes pass: an ExportError that leaves no file, or a workbook that openpyxl can load.
    try {
        report::export_xlsx(_month, entries, summary, xlsx);
    } catch (const report::ExportError& failure) {
        SUCCEED() << "refused: " << failure.what();
        EXPECT_FALSE(fs::exists(xlsx));
        return;
    }
    std::string command = std::string(PAYLUNE_PYTHON) +
                          " -c \"import openpyxl,sys; openpyxl.load_workbook(sys.argv[1])\" " +
                          xlsx.string() + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char chunk[512];
    // Reads to the end before closing, so the child can finish writing and its error text is there
    // for the failure message.
    while (std::fgets(chunk, sizeof chunk, pipe))
        output += chunk;
    EXPECT_EQ(::pclose(pipe), 0) << "the workbook of an overflowing month does not open: " << output;
}

TEST_F(BadInput, ReportsShowEveryNameAndStayWellFormed) {
    std::vector<MonthEntry> entries = month_of_every_name();
    MonthSummary summary = get_month_summary(_month.id);
    const fs::path out = _folder / "reports";
    fs::create_directories(out);

    std::string text = report::compose_txt(_month, entries, summary);
    // Bytes that are no UTF-8 show as U+FFFD and a NUL is dropped, so the report stays UTF-8.
    for (const Hostile& name : every_name())
        EXPECT_NE(text.find(first_chars(valid_utf8(name.text), 28)), std::string::npos) << name.label;

    report::export_html(_month, entries, summary, out / "page.html");
    // A copy with harmless names gives a second page that differs from the first only by what the
    // names put into it; entries itself is still needed for the workbook.
    std::vector<MonthEntry> plain = entries;
    for (MonthEntry& entry : plain)
        entry.name = "x";
    report::export_html(_month, plain, summary, out / "plain.html");
    std::string names;
    // Passed through valid_utf8 first, because the page shows the repaired text and not the raw
    // bytes.
    for (const Hostile& name : every_name())
        names += hex(valid_utf8(name.text)) + "\n";
    put_file(out / "names.hex", names);

    // A workbook is XML, which can carry any UTF-8 text but no other bytes: the valid names only.
    std::vector<MonthEntry> valid(entries.begin(),
                                  entries.begin() + static_cast<long>(hostile_names().size()));
    // Only the first 11 entries go in, while the summary still covers all 15.
    report::export_xlsx(_month, valid, summary, out / "month.xlsx");
    std::string xlsx_names;
    for (const Hostile& name : hostile_names())
        xlsx_names += hex(name.text) + "\n";
    put_file(out / "xlsx_names.hex", xlsx_names);

    std::string command = std::string(PAYLUNE_PYTHON) + " " + PAYLUNE_SOURCE_TESTS +
                          "/check_hostile_reports.py " + out.string() + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe))
        output += chunk;
    // pclose gives the child's wait status, which is 0 only when the checker exits normally with
    // code 0.
    EXPECT_EQ(::pclose(pipe), 0) << output;
}

} // namespace
