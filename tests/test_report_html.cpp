// The HTML month report: the whole page, and what a parser makes of it with hostile names.
#include <gtest/gtest.h>

#include <cstdio>

#include "export.h"
#include "report_fixture.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

// The fixed opening of the expected page, from the doctype to the opening of the cards div, which
// page() closes after the cards. The tests compare the whole page byte for byte, so a change of
// title or style in the composer has to be made here as well. Literals with no comma between them
// are one element and so one line of the page: a comma inside the .card rule would put a line
// break into the expected text.
const std::vector<std::string> PAGE_HEAD = {
    "<!DOCTYPE html>",
    R"(<html lang="en">)",
    "<head>",
    R"(<meta charset="UTF-8">)",
    "<title>Paylune — June 2025</title>",
    "<style>",
    "  body{font-family:Arial,sans-serif;max-width:960px;margin:40px auto;background:#f1f5f9;color:#1e293b}",
    "  h1{color:#1a1a2e;border-bottom:3px solid #0f3460;padding-bottom:8px}",
    "  .cards{display:grid;grid-template-columns:repeat(4,1fr);gap:14px;margin:20px 0}",
    "  .card{background:#fff;border-radius:10px;padding:16px;text-align:center;box-shadow:0 2px 8px "
    "rgba(0,0,0,.08)}",
    "  .card .v{font-size:1.45em;font-weight:700;color:#0f3460}",
    "  .card .l{font-size:.8em;color:#64748b;margin-top:4px}",
    "  table{width:100%;border-collapse:collapse;background:#fff;border-radius:10px;overflow:hidden;"
    "box-shadow:0 2px 8px rgba(0,0,0,.08);margin-top:16px}",
    "  th{background:#1a1a2e;color:#fff;padding:12px 14px;text-align:left}",
    "  td{padding:9px 14px;border-bottom:1px solid #e2e8f0}",
    "  .cat-hdr td{background:#e0e7ff;font-weight:700;color:#1a1a2e;font-size:.9em;letter-spacing:.05em;"
    "text-transform:uppercase}",
    "  .paid .st{color:#16a34a;font-weight:700}",
    "  .unpaid .st{color:#dc2626;font-weight:700}",
    "  .unpaid{background:#fff5f5}",
    "  .num{text-align:right;font-variant-numeric:tabular-nums}",
    "  footer{margin-top:20px;color:#94a3b8;font-size:.8em;text-align:center}",
    "</style>",
    "</head>",
    "<body>",
    "<h1>Paylune — June 2025</h1>",
    R"(<div class="cards">)",
};

const std::string TABLE_HEAD =
    "<thead><tr><th>Name</th><th>Amount</th><th>Due</th><th>Status</th><th>Date Paid</th></tr></thead>";

// Puts an expected page together around the parts that differ between months. body_lines must
// bring their own tbody tags, and savings_in is the finished amount with its pound sign. The title
// and the generation time are fixed, so this fits only June 2025 under the clock that SetUp fixes.
std::vector<std::string> page(std::vector<std::string> cards, std::vector<std::string> body_lines,
                              const std::string& savings_in) {
    std::vector<std::string> lines = PAGE_HEAD;
    lines.insert(lines.end(), cards.begin(), cards.end());
    // The first "</div>" closes the cards div that the last line of PAGE_HEAD opened.
    lines.insert(lines.end(), {"</div>", "<h2>Payments</h2>", "<table>", TABLE_HEAD});
    lines.insert(lines.end(), body_lines.begin(), body_lines.end());
    lines.insert(lines.end(),
                 {"</table>", "<footer>", "  Savings brought in: " + savings_in + " &nbsp;|&nbsp;",
                  "  Generated 2025-06-30 09:05", "</footer>", "</body>", "</html>"});
    return lines;
}

// Each test composes or writes a page holding the generation time, so the clock is fixed before it
// and released after it. Without the release, later tests in the same program would go on running
// at the fixed time.
class HtmlReport : public ::testing::Test {
protected:
    void SetUp() override { fix_report_clock(); }
    void TearDown() override { set_fixed_clock(std::nullopt); }
};

TEST_F(HtmlReport, FixtureMonthComesOutLineByLine) {
    // The cards show the figures of the summary, not sums of the rows: the six rows below add up
    // to £1,160.75, while Total Out is £1,180.75. The summary itself agrees with its parts:
    // 2,500.00 − 1,180.75 = 1,319.25, and with the 1,000.50 brought in that makes 2,319.75.
    std::vector<std::string> cards = {
        R"(  <div class="card"><div class="v">£2,500.00</div><div class="l">Income</div></div>)",
        R"(  <div class="card"><div class="v">£1,180.75</div><div class="l">Total Out</div></div>)",
        R"(  <div class="card"><div class="v">£1,319.25</div><div class="l">Remaining</div></div>)",
        R"(  <div class="card"><div class="v">£2,319.75</div><div class="l">Total Savings</div></div>)",
    };
    // The opening tbody tag shares a line with the first heading row, while the closing tag has a
    // line of its own. There is no Loans heading, because a category without entries gets none.
    // The Council Tax row covers all five escaped characters, and a missing day or paid date shows
    // as a dash. The mix of single and double quotes around attributes is part of the comparison.
    std::vector<std::string> body = {
        R"(<tbody><tr class="cat-hdr"><td colspan="5">Direct Debits</td></tr>)",
        R"(<tr class="paid"><td>Mortgage</td><td class='num'>£950.00</td><td>Day 1</td><td class='st'>✓ Paid</td><td>2025-06-01</td></tr>)",
        R"(<tr class="unpaid"><td>Council Tax &amp; &lt;Water&gt; &quot;North&quot; &#x27;East&#x27;</td><td class='num'>£120.25</td><td>Day 15</td><td class='st'>✗ Unpaid</td><td>—</td></tr>)",
        R"(<tr class="cat-hdr"><td colspan="5">Credit Cards</td></tr>)",
        R"(<tr class="paid"><td>A very long credit card name that overflows</td><td class='num'>£45.00</td><td>Day 28</td><td class='st'>✓ Paid</td><td>2025-06-03</td></tr>)",
        R"(<tr class="cat-hdr"><td colspan="5">Variable Expenses</td></tr>)",
        R"(<tr class="unpaid"><td>Café crème 😀</td><td class='num'>£3.50</td><td>—</td><td class='st'>✗ Unpaid</td><td>—</td></tr>)",
        R"(<tr class="cat-hdr"><td colspan="5">Other</td></tr>)",
        R"(<tr class="unpaid"><td>Gym</td><td class='num'>£30.00</td><td>Day 5</td><td class='st'>✗ Unpaid</td><td>—</td></tr>)",
        R"(<tr class="unpaid"><td>Window cleaner</td><td class='num'>£12.00</td><td>—</td><td class='st'>✗ Unpaid</td><td>—</td></tr>)",
        "</tbody>",
    };
    std::string expected = joined(page(cards, body, "£1,000.50"));
    EXPECT_EQ(report::compose_html(june_2025(), fixture_entries(), fixture_summary()), expected);
}

TEST_F(HtmlReport, MonthWithoutEntriesHasAnEmptyBodyAndNegativeRemaining) {
    // The values go in by position: income, savings brought in, total out, paid, unpaid,
    // remaining, total savings. Total savings is given as 0 although remaining is −12.5, and the
    // card shows that 0, so the composer prints what it is handed.
    MonthSummary summary{0, 0, 12.5, 0, 12.5, -12.5, 0};
    // A negative amount has its minus after the pound sign: £-12.50.
    std::vector<std::string> cards = {
        R"(  <div class="card"><div class="v">£0.00</div><div class="l">Income</div></div>)",
        R"(  <div class="card"><div class="v">£12.50</div><div class="l">Total Out</div></div>)",
        R"(  <div class="card"><div class="v">£-12.50</div><div class="l">Remaining</div></div>)",
        R"(  <div class="card"><div class="v">£0.00</div><div class="l">Total Savings</div></div>)",
    };
    // With no entries both tbody tags stand on one line, unlike the page with rows.
    std::string expected = joined(page(cards, {"<tbody></tbody>"}, "£0.00"));
    EXPECT_EQ(report::compose_html(june_2025(), {}, summary), expected);
}

TEST_F(HtmlReport, FileHoldsExactlyThePageWithoutBomOrFinalLineBreak) {
    ScratchFolder folder;
    std::filesystem::path target = folder / "June.html";
    // The target already exists, so the export has to replace a file and not merely create one.
    put_file(target, "an earlier page that is rather longer than nothing");
    report::export_html(june_2025(), fixture_entries(), fixture_summary(), target);
    std::string written = file_bytes(target);
    EXPECT_EQ(written, report::compose_html(june_2025(), fixture_entries(), fixture_summary()));
    // 15 is the length of the doctype; a byte-order mark would push it three bytes along.
    EXPECT_EQ(written.substr(0, 15), "<!DOCTYPE html>");
    // 7 is the length of the closing tag, so a line break after it would show here.
    EXPECT_EQ(written.substr(written.size() - 7), "</html>");
    // The target is the only name left, so a helper file used while writing must be gone by now.
    EXPECT_EQ(folder_names(folder.path()), std::vector<std::string>{"June.html"});
}

TEST_F(HtmlReport, MissingFolderFailsWithThePath) {
    ScratchFolder folder;
    std::filesystem::path target = folder / "gone" / "June.html";
    try {
        report::export_html(june_2025(), {}, MonthSummary{}, target);
        // Reached only when the export returns normally. ADD_FAILURE records the failure without
        // throwing, so the handler below does not run for it.
        ADD_FAILURE() << "no failure";
    } catch (const report::ExportError& failure) {
        EXPECT_NE(std::string(failure.what()).find(target.string()), std::string::npos) << failure.what();
    }
    // The export must report the missing folder, not create it.
    EXPECT_FALSE(std::filesystem::exists(folder / "gone"));
}

// Runs html_cells.py on the page and returns its output, one string for each line. The tests
// thereby see the text after a parser has decoded the entities, not the markup as written.
std::vector<std::string> parsed_rows(const std::filesystem::path& page_path) {
    std::string command =
        std::string(SYSTEM_PYTHON3) + " " + PAYLUNE_TEST_DIR "/html_cells.py '" + page_path.string() + "'";
    std::vector<std::string> rows;
    FILE* pipe = ::popen(command.c_str(), "r");
    // An empty result makes the caller's comparison fail, since it expects rows.
    if (!pipe) return rows;
    std::string out;
    char buffer[4096];
    // fread returns 0 at the end of the output, which ends the loop.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    // pclose waits for the script and gives its exit status. The check is not fatal, so the rows
    // read so far are still returned and compared.
    EXPECT_EQ(::pclose(pipe), 0) << command;
    // "a\nb\n" gives the rows a and b, with no empty row after the last break. A last line without
    // a break counts too: end is then npos, substr stops at the end of the text, and start moves
    // to the size to end the loop.
    for (std::size_t start = 0; start < out.size();) {
        std::size_t end = out.find('\n', start);
        rows.push_back(out.substr(start, end - start));
        start = end == std::string::npos ? out.size() : end + 1;
    }
    return rows;
}

TEST_F(HtmlReport, ParserSeesHostileNamesAndDatesExactlyAsStoredInAnIntactTable) {
    // The second name would close the table and open a script if it were written unescaped. The
    // paid date already looks escaped: its "&amp;" must be escaped once more, or the parser would
    // hand back a bare "&".
    std::vector<MonthEntry> entries = {
        entry(HOSTILE_NAME, 10, "loan", 2, true, "<b>&amp;</b>"),
        entry("</td></tr></table><script>alert('x')</script>", 5, "loan", std::nullopt),
        entry(UNICODE_NAME, 1, std::nullopt, 9),
    };
    ScratchFolder folder;
    report::export_html(june_2025(), entries, fixture_summary(), folder / "hostile.html");
    // Each row is a class or tag name, then its cells after tabs. The column header row has no
    // class, hence the leading tab. Nothing follows "unclosed", so no name broke the nesting of
    // the tags. The entry without a category comes under Other.
    std::vector<std::string> expected = {
        "\tName\tAmount\tDue\tStatus\tDate Paid",
        "cat-hdr\tLoans / Debts",
        std::string("paid\t") + HOSTILE_NAME + "\t£10.00\tDay 2\t✓ Paid\t<b>&amp;</b>",
        "unpaid\t</td></tr></table><script>alert('x')</script>\t£5.00\t—\t✗ Unpaid\t—",
        "cat-hdr\tOther",
        std::string("unpaid\t") + UNICODE_NAME + "\t£1.00\tDay 9\t✗ Unpaid\t—",
        "title\tPaylune — June 2025",
        "h1\tPaylune — June 2025",
        "unclosed\t",
    };
    EXPECT_EQ(parsed_rows(folder / "hostile.html"), expected);
}

} // namespace
