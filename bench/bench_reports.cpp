// paylune_bench_reports: the three report writers for the newest month of the 50-year database
// ("full": its entries) and for a month without entries ("empty"); composed in memory and written
// to a file.

#include <exception>
#include <string>

#include "bench_support.h"
#include "export.h"

namespace paylune::bench {
namespace {

// Holds one month's data in memory, so that the timed loops hand the same input to every writer
// and time none of the store's reads.
struct MonthReport {
    MonthRecord month;
    std::vector<MonthEntry> entries;
    MonthSummary summary;
};

/// The month as the history screen hands it to the export: record, entries and summary read afresh.
MonthReport read_report(bool full) {
    const Setup& s = setup();
    // Both variants ask for the full database's newest month. The empty report therefore has the
    // same year and month as the full one, and the two differ by their data alone.
    use_copy_of(full ? s.full_db : s.empty_db,
                work_file(std::string("reports_") + (full ? "full" : "empty")));
    MonthReport report;
    report.month = get_or_create_month(s.full.last_month.year, s.full.last_month.month);
    report.entries = get_month_entries(report.month.id);
    report.summary = get_month_summary(report.month.id);
    return report;
}

using Writer = void (*)(const MonthReport&, const std::filesystem::path&);

// An empty extension marks a writer that only composes in memory. The benchmark reads the size of
// a file only when the extension is not empty, so a writer that makes a file needs one here.
struct WriterCase {
    const char* name;
    const char* extension;
    Writer write;
};

// The lambdas capture nothing, which lets them convert to the plain function pointer Writer. The
// compose cases ignore the path and pass their result to DoNotOptimize, so that the compiler
// cannot drop the work.
const WriterCase WRITERS[] = {
    {"compose_txt", "",
     [](const MonthReport& r, const std::filesystem::path&) {
         benchmark::DoNotOptimize(report::compose_txt(r.month, r.entries, r.summary));
     }},
    {"compose_html", "",
     [](const MonthReport& r, const std::filesystem::path&) {
         benchmark::DoNotOptimize(report::compose_html(r.month, r.entries, r.summary));
     }},
    {"export_txt", ".txt",
     [](const MonthReport& r, const std::filesystem::path& p) {
         report::export_txt(r.month, r.entries, r.summary, p);
     }},
    {"export_html", ".html",
     [](const MonthReport& r, const std::filesystem::path& p) {
         report::export_html(r.month, r.entries, r.summary, p);
     }},
    {"export_xlsx", ".xlsx",
     [](const MonthReport& r, const std::filesystem::path& p) {
         report::export_xlsx(r.month, r.entries, r.summary, p);
     }},
};

void register_report_benchmarks() {
    for (const WriterCase& writer : WRITERS) {
        for (bool full : {true, false}) {
            std::string name = std::string(writer.name) + "/" + (full ? "full" : "empty") + "/write";
            benchmark::RegisterBenchmark(
                name.c_str(),
                [writer, full](benchmark::State& state) {
                    try {
                        // Reading the month before the loop keeps it out of the time, as the timer
                        // starts with the loop's first iteration.
                        MonthReport report = read_report(full);
                        // For export_txt this gives report_export_txt.txt. The full and empty runs
                        // share that path, so the size has to be read straight after the loop,
                        // before another run overwrites the file.
                        std::filesystem::path file =
                            setup().workdir / (std::string("report_") + writer.name + writer.extension);
                        for (auto _ : state)
                            writer.write(report, file);
                        state.counters["entries"] = static_cast<double>(report.entries.size());
                        // With the error_code overload, a size that cannot be read leaves out the
                        // "bytes" counter instead of failing the benchmark.
                        std::error_code error;
                        if (writer.extension[0] != '\0') {
                            auto size = std::filesystem::file_size(file, error);
                            if (!error) state.counters["bytes"] = static_cast<double>(size);
                        }
                    } catch (const std::exception& failure) {
                        state.SkipWithError(failure.what());
                    }
                })
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

} // namespace
} // namespace paylune::bench

int main(int argc, char** argv) {
    return paylune::bench::run_benchmark_program(argc, argv, paylune::bench::Needs::reports,
                                                 paylune::bench::register_report_benchmarks);
}
