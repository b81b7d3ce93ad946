// paylune_bench_statement: importing a bank statement of 1,000 lines against a month of 60 entries,
// as the dashboard does before the review shows (read the file, read the month's entries, match),
// for a CSV and an OFX file; and applying 60 checked payments in one transaction. Target: the import
// under 100 ms.

#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "database.h"
#include "statement.h"
#include "statement_match.h"
#include "statement_store.h"

namespace paylune::bench {
namespace {

// The statement holds one line for each of the ENTRIES bills and is filled up to LINES with other
// shops, so LINES must not be smaller than ENTRIES.
constexpr int LINES = 1000;
constexpr int ENTRIES = 60;

// Filled once by prepare() and then read by every benchmark body. The folder holds the database
// and both statements, so main can clear up by removing it alone.
struct Files {
    std::filesystem::path folder, csv, ofx;
    std::int64_t month_id = 0;
};

Files& files() {
    static Files f;
    return f;
}

const char* const WORDS[] = {"TESCO",     "SAINSBURYS", "COSTA",  "AMAZON",  "SHELL", "BOOTS",
                             "ARGOS",     "PRET",       "GREGGS", "ALDI",    "LIDL",  "UBER",
                             "DELIVEROO", "TFL",        "CURRYS", "WAITROSE"};

struct Line {
    int day;
    double out;
    std::string description;
};

// Puts one line for each bill first, with the bill's own amount and its name followed by " DD",
// then adds random shop lines until there are LINES of them. The fixed seed, with plain remainders
// instead of a library distribution, gives the same statement on every run.
std::vector<Line> statement_lines(const std::vector<std::pair<std::string, double>>& bills) {
    std::mt19937 random(2026);
    std::vector<Line> lines;
    for (std::size_t i = 0; i < bills.size(); ++i)
        lines.push_back({static_cast<int>(i % 28) + 1, bills[i].second, bills[i].first + " DD"});
    while (lines.size() < LINES) {
        const std::string shop = WORDS[random() % std::size(WORDS)];
        // Days run from 1 to 30, all valid in November, and amounts from 0.50 to 200.49 (19999 /
        // 100 + 0.5).
        lines.push_back({static_cast<int>(random() % 30) + 1, (random() % 20000) / 100.0 + 0.5,
                         shop + " STORE " + std::to_string(random() % 9000)});
    }
    return lines;
}

// Money out is written as a negative amount. Bill 1 becomes 02/11/2026,"Bill SAINSBURYS 1
// DD",-17.25,1000.00. Binary mode keeps each \r\n exactly as written.
void write_csv(const std::filesystem::path& file, const std::vector<Line>& lines) {
    std::ofstream out(file, std::ios::binary);
    out << "Date,Description,Amount,Balance\r\n";
    char buffer[160];
    for (const Line& l : lines) {
        std::snprintf(buffer, sizeof buffer, "%02d/11/2026,\"%s\",-%.2f,1000.00\r\n", l.day,
                      l.description.c_str(), l.out);
        out << buffer;
    }
}

// Writes the same lines as the CSV in OFX's SGML form, where single values have no closing tag.
// FITID counts up from 1, so no two transactions share an id.
void write_ofx(const std::filesystem::path& file, const std::vector<Line>& lines) {
    std::ofstream out(file, std::ios::binary);
    out << "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
           "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><TRNUID>1"
           "<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS><CURDEF>GBP<BANKACCTFROM><BANKID>1<ACCTID>2"
           "<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST><DTSTART>20261101<DTEND>20261130\n";
    char buffer[200];
    int id = 0;
    for (const Line& l : lines) {
        std::snprintf(buffer, sizeof buffer,
                      "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>202611%02d<TRNAMT>-%.2f<FITID>%d<NAME>%s</STMTTRN>\n",
                      l.day, l.out, ++id, l.description.c_str());
        out << buffer;
    }
    out << "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
}

void prepare() {
    Files& f = files();
    // The process id in the folder's name keeps two runs at the same time from sharing a database.
    f.folder =
        std::filesystem::temp_directory_path() / ("paylune-bench-statement-" + std::to_string(getpid()));
    std::filesystem::create_directories(f.folder);
    // The path has to be set before init_db and the other store calls, which take no path of their
    // own.
    set_db_path(f.folder / "paylune.db");
    init_db();
    f.month_id = get_or_create_month(2026, 11).id;
    std::vector<std::pair<std::string, double>> bills;
    // Bill 5 is "Bill BOOTS 5" at 10 + 5 * 7.25 = 46.25, a direct_debit on day 6. The number keeps
    // names apart although the 16 words repeat, and no two bills have the same amount. The day
    // follows the same rule as in statement_lines, so each bill's line falls on its due day.
    for (int i = 0; i < ENTRIES; ++i) {
        const std::string name = std::string("Bill ") + WORDS[i % std::size(WORDS)] + " " + std::to_string(i);
        const double amount = 10 + i * 7.25;
        add_month_entry(f.month_id, name, amount, i % 4 ? "direct_debit" : "variable", i % 28 + 1);
        bills.emplace_back(name, amount);
    }
    const std::vector<Line> lines = statement_lines(bills);
    f.csv = f.folder / "statement.csv";
    f.ofx = f.folder / "statement.ofx";
    write_csv(f.csv, lines);
    write_ofx(f.ofx, lines);
}

void import(benchmark::State& state, const std::filesystem::path& file) {
    std::size_t matched = 0;
    for (auto _ : state) {
        const BankStatement statement = read_statement(file);
        const std::vector<MonthEntry> entries = get_month_entries(files().month_id);
        // The year and month must stay those that prepare() opens and the two writers put in their
        // dates.
        const StatementMatch match = match_statement(entries, statement.lines, 2026, 11);
        matched = match.matches.size();
        benchmark::DoNotOptimize(match);
    }
    // Checked once, on the last iteration's result, so that a fast import which misses bills shows
    // as an error and not as a good time.
    if (matched < ENTRIES) state.SkipWithError("the bills were not all matched");
    state.counters["lines"] = LINES;
    state.counters["entries"] = ENTRIES;
    state.counters["matched"] = static_cast<double>(matched);
}

// Clears the paid state of every entry over its own connection, so that each apply finds all the
// bills unpaid.
void reset_paid() {
    sqlite3* db = nullptr;
    sqlite3_open(db_path().c_str(), &db);
    sqlite3_exec(db, "UPDATE month_entries SET is_paid = 0, amount_paid = NULL, date_paid = NULL", nullptr,
                 nullptr, nullptr);
    sqlite3_close(db);
}

// Reads and matches once before the loop, so only apply_statement is timed. Every proposed match
// is taken as checked, with its date looked up through m.line, an index into the statement's
// lines.
void apply_all(benchmark::State& state) {
    const BankStatement statement = read_statement(files().csv);
    const std::vector<MonthEntry> entries = get_month_entries(files().month_id);
    const StatementMatch match = match_statement(entries, statement.lines, 2026, 11);
    StatementApply checked;
    for (const ProposedMatch& m : match.matches)
        checked.payments.push_back({m.entry_id, m.paid, iso_date(statement.lines[m.line].date)});
    for (auto _ : state) {
        state.PauseTiming();
        reset_paid();
        state.ResumeTiming();
        if (apply_statement(files().month_id, checked).marked_paid != ENTRIES)
            state.SkipWithError("not all marked");
    }
    // Leaves the entries unpaid for whatever runs next, as all the benchmarks here share one
    // database.
    reset_paid();
}

} // namespace
} // namespace paylune::bench

int main(int argc, char** argv) {
    using namespace paylune::bench;
    // Initialize takes the library's own flags out of argv. prepare() must come before the run,
    // because the bodies read files() only when they are called.
    benchmark::Initialize(&argc, argv);
    prepare();
    benchmark::RegisterBenchmark("statement/import_csv/1000_lines/60_entries",
                                 [](benchmark::State& s) { import(s, files().csv); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("statement/import_ofx/1000_lines/60_entries",
                                 [](benchmark::State& s) { import(s, files().ofx); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("statement/apply/60_payments", apply_all)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    // With the error_code overload, a folder that cannot be removed does not throw after the
    // results are out.
    std::filesystem::remove_all(files().folder, ignored);
    return 0;
}
