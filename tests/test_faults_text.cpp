// Stored names another program wrote with bytes that are no UTF-8, or a NUL: the text and HTML reports
// stay UTF-8 (each bad sequence shown as U+FFFD, a NUL dropped) while the workbook still refuses them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "database.h"
#include "export.h"
#include "reliability_support.h"
#include "text.h"

namespace {

using namespace paylune;
using namespace paylune::reliability;
namespace fs = std::filesystem;

const std::string R = "\xEF\xBF\xBD"; // U+FFFD

struct Cleaning {
    const char* what;
    std::string in;
    std::string out;
};

TEST(ValidUtf8, TableOfSequences) {
    const Cleaning cases[] = {
        {"plain ASCII", "Rent 2025", "Rent 2025"},
        {"two, three and four bytes", "Caf\u00e9 \u20ac \U0001F600", "Caf\u00e9 \u20ac \U0001F600"},
        {"the last code point", "\U0010FFFF", "\U0010FFFF"},
        {"noncharacters are still UTF-8", "\uFFFE\uFFFF", "\uFFFE\uFFFF"},
        {"empty", "", ""},
        {"NULs are dropped", std::string("a\0b\0", 4), "ab"},
        {"a stray continuation byte", "a\x80z", "a" + R + "z"},
        {"two stray bytes, one mark each", "\xFF\xFE", R + R},
        {"a cut-off sequence at the end", "price \xE2\x82", "price " + R},
        {"a cut-off sequence before ASCII", "\xE2\x82x", R + "x"},
        {"a cut-off four-byte sequence", "\xF0\x9F\x98 ok", R + " ok"},
        {"overlong slash", "a\xC0\xAFz", "a" + R + R + "z"},
        {"overlong three bytes", "\xE0\x80\xAF", R + R + R},
        {"a surrogate", "\xED\xA0\x80 half", R + R + R + " half"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"a lead byte that never leads", "\xF5\x80", R + R},
        {"a lead byte followed by a new lead", "\xC3\xC3\xA9", R + "\u00e9"},
        {"NUL inside a bad sequence", std::string("\xE2\0\x82", 3), R + R},
    };
    for (const Cleaning& c : cases) {
        EXPECT_EQ(valid_utf8(c.in), c.out) << c.what;
        EXPECT_EQ(valid_utf8(c.out), c.out) << c.what << ": cleaning twice changes nothing";
    }
}

/// Whether Python's strict decoder takes the file as UTF-8 (an independent reader), with its complaint.
std::string utf8_complaint(const fs::path& file) {
    std::string command = std::string(SYSTEM_PYTHON3) +
                          " -c \"import sys; open(sys.argv[1], 'rb').read().decode('utf-8', 'strict')\" '" +
                          file.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "popen failed";
    std::string out;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe))
        out += chunk;
    return ::pclose(pipe) == 0 ? "" : out;
}

TEST(HostileStoredNames, TextAndPageAreUtf8AndTheWorkbookIsRefused) {
    ScratchFolder folder;
    set_db_path(folder / "paylune.db");
    init_db();
    const std::int64_t june = get_or_create_month(2025, 6).id;
    // Written as another program would: bytes cast to text, a NUL inside, a date that is no UTF-8.
    RawDb(db_path()).exec(
        "INSERT INTO month_entries (month_id, name, amount, category, is_paid, date_paid) VALUES "
        "(" +
        std::to_string(june) +
        ", CAST(X'4361660061FF20E282' AS TEXT), 12.5, 'other', 1, CAST(X'32303235C0AF' AS TEXT)),"
        "(" +
        std::to_string(june) + ", CAST(X'EDA080F09F98' AS TEXT), 3, 'direct_debit', 0, NULL)");
    const MonthRecord month = get_or_create_month(2025, 6);
    const std::vector<MonthEntry> entries = get_month_entries(june);
    ASSERT_EQ(entries.size(), 2u);
    const MonthEntry& cafe = entries[0].amount == 12.5 ? entries[0] : entries[1];
    ASSERT_EQ(cafe.name, std::string("Caf\0a\xFF \xE2\x82", 9)) << "the store hands back the bytes as stored";
    const MonthSummary summary = get_month_summary(june);

    report::export_txt(month, entries, summary, folder / "June.txt");
    report::export_html(month, entries, summary, folder / "June.html");
    for (const char* name : {"June.txt", "June.html"}) {
        const std::string bytes = file_bytes(folder / name);
        EXPECT_EQ(utf8_complaint(folder / name), "") << name;
        EXPECT_EQ(bytes.find('\0'), std::string::npos) << name;
        EXPECT_NE(bytes.find("Cafa" + R + " " + R), std::string::npos) << name;
        EXPECT_NE(bytes.find("2025" + R + R), std::string::npos) << name;
        EXPECT_NE(bytes.find(R + R + R + R), std::string::npos) << name;
    }
    // The text report's name column keeps its width: 28 characters, each mark counting as one.
    const std::string text = file_bytes(folder / "June.txt");
    EXPECT_NE(text.find("  Cafa" + R + " " + R + std::string(21, ' ') +
                        "     \xC2\xA3"
                        "12.50"),
              std::string::npos)
        << text;

    try {
        report::export_xlsx(month, entries, summary, folder / "June.xlsx");
        ADD_FAILURE() << "the workbook took text that is no UTF-8";
    } catch (const report::ExportError& failure) {
        EXPECT_NE(std::string(failure.what()).find("holds text that is not valid UTF-8"), std::string::npos)
            << failure.what();
    }
    EXPECT_FALSE(fs::exists(folder / "June.xlsx"));
}

} // namespace
