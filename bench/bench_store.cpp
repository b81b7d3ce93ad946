// paylune_bench_store: every store call sequence a screen makes for one user action, over the
// 50-year database as the store makes it ("full", with its index on month_entries(month_id)), over
// the same data in a file without that index ("no_index": a file from before the index, or from
// elsewhere, which init_db leaves as it is) and over an empty one ("empty": a new store holding
// only the rows the action needs), each beside its floor: the same queries on one open
// connection, prepared once. The history is measured as the screen loads it (one
// get_month_overviews) and, for comparison, as it loaded before (one get_month_summary per month).

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "bench_support.h"

namespace paylune::bench {
namespace {

/// The store's own functions: a connection per operation, as the screens call them.
struct StoreApi {
    MonthRecord get_or_create_month(std::int64_t y, std::int64_t m) {
        // The qualified name is needed here and in the methods below: inside the struct the plain
        // name finds the method itself, which would call itself without end.
        return paylune::get_or_create_month(y, m);
    }
    std::vector<MonthRecord> get_all_months() { return paylune::get_all_months(); }
    void update_month_income(std::int64_t id, double income) { paylune::update_month_income(id, income); }
    MonthSummary get_month_summary(std::int64_t id) { return paylune::get_month_summary(id); }
    std::vector<MonthOverview> get_month_overviews() { return paylune::get_month_overviews(); }
    std::vector<MonthEntry> get_month_entries(std::int64_t id) { return paylune::get_month_entries(id); }
    std::int64_t add_month_entry(std::int64_t id, const std::string& name, double amount,
                                 const std::string& category, std::optional<std::int64_t> day) {
        return paylune::add_month_entry(id, name, amount, category, day);
    }
    void toggle_entry_paid(std::int64_t id, std::int64_t paid, std::optional<double> amount) {
        paylune::toggle_entry_paid(id, paid, amount);
    }
    void update_entry(std::int64_t id, const std::string& name, double amount, const std::string& category,
                      std::optional<std::int64_t> day, std::optional<std::string> notes) {
        paylune::update_entry(id, name, amount, category, day, notes);
    }
    void delete_month_entry(std::int64_t id) { paylune::delete_month_entry(id); }
    std::vector<RecurringPayment> get_all_recurring_payments() {
        return paylune::get_all_recurring_payments();
    }
    // The store has no such call among those used here, so this opens a raw connection to the
    // current file. The benchmarks call it with the timer paused, which keeps the cost of opening
    // it out of the results.
    void remove_month(YearMonth ym) {
        RawDb db(db_path());
        bench::remove_month(db.handle(), ym);
    }
};

/// The floor: one connection and prepared statements for the whole run.
struct FloorApi {
    // Only a reference: the FloorStore must outlive this object, so the benchmarks declare it
    // first in the same scope. The method names and parameters have to match StoreApi's, as the
    // same templates run over both.
    FloorStore& floor;
    MonthRecord get_or_create_month(std::int64_t y, std::int64_t m) {
        return floor.get_or_create_month(y, m);
    }
    std::vector<MonthRecord> get_all_months() { return floor.get_all_months(); }
    void update_month_income(std::int64_t id, double income) { floor.update_month_income(id, income); }
    MonthSummary get_month_summary(std::int64_t id) { return floor.get_month_summary(id); }
    std::vector<MonthOverview> get_month_overviews() { return floor.get_month_overviews(); }
    std::vector<MonthEntry> get_month_entries(std::int64_t id) { return floor.get_month_entries(id); }
    std::int64_t add_month_entry(std::int64_t id, const std::string& name, double amount,
                                 const std::string& category, std::optional<std::int64_t> day) {
        return floor.add_month_entry(id, name, amount, category, day);
    }
    void toggle_entry_paid(std::int64_t id, std::int64_t paid, std::optional<double> amount) {
        floor.toggle_entry_paid(id, paid, amount);
    }
    void update_entry(std::int64_t id, const std::string& name, double amount, const std::string& category,
                      std::optional<std::int64_t> day, std::optional<std::string> notes) {
        floor.update_entry(id, name, amount, category, day, notes);
    }
    void delete_month_entry(std::int64_t id) { floor.delete_month_entry(id); }
    std::vector<RecurringPayment> get_all_recurring_payments() { return floor.get_all_recurring_payments(); }
    // Goes through the floor's own connection, so no second one is opened on the file.
    void remove_month(YearMonth ym) { bench::remove_month(floor.handle(), ym); }
};

/// What the dashboard reads on every load: the month, its entries, its summary.
template <typename Api> std::size_t dashboard_load(Api& api, YearMonth ym) {
    // This call comes first because the other two need its id. It is also the step that opens a
    // month not yet on record, which is what the open_month benchmarks time through this function.
    MonthRecord month = api.get_or_create_month(ym.year, ym.month);
    std::vector<MonthEntry> entries = api.get_month_entries(month.id);
    MonthSummary summary = api.get_month_summary(month.id);
    benchmark::DoNotOptimize(entries.data());
    benchmark::DoNotOptimize(summary);
    return entries.size();
}

/// A benchmark body: runs one action per iteration with whichever api it is given.
struct Action {
    // Becomes the first part of the benchmark's name and of its work file's name, so it must be
    // unique in the list.
    std::string name;
    /// The base database for each variant.
    std::filesystem::path (*base)(Db);
    /// The timed loop; the same code runs over the store and over the floor.
    void (*store)(benchmark::State&, StoreApi&, Db);
    void (*floor)(benchmark::State&, FloorApi&, Db);
};

// The empty variant starts from payments_db here, since a month seeded from the recurring payments
// needs some on record.
std::filesystem::path base_seed_db(Db db) {
    return db == Db::empty ? setup().payments_db : big_db(db);
}

// Taken from the full database for every variant, so the empty one is asked for the same month as
// the big ones.
YearMonth newest() {
    return setup().full.last_month;
}

template <typename Api> void run_dashboard_load(benchmark::State& state, Api& api, Db) {
    std::size_t entries = 0;
    for (auto _ : state)
        entries = dashboard_load(api, newest());
    state.counters["entries"] = static_cast<double>(entries);
}

// Times the update together with the summary read after it. The income grows by 0.01 each time
// (3150.00, 3150.01 and so on), so every update writes a value different from the last.
template <typename Api> void run_save_income(benchmark::State& state, Api& api, Db) {
    MonthRecord month = api.get_or_create_month(newest().year, newest().month);
    double income = 3150.0;
    for (auto _ : state) {
        api.update_month_income(month.id, income);
        benchmark::DoNotOptimize(api.get_month_summary(month.id));
        income += 0.01;
    }
}

/// Stepping forward to a month not on record: it is opened by copying the newest month's entries.
template <typename Api> void run_open_month_copy(benchmark::State& state, Api& api, Db) {
    // The month must be missing at the start of each iteration, or get_or_create_month would just
    // find it and nothing would be copied. It is therefore removed again after each load, with the
    // timer paused.
    YearMonth next = month_after(newest());
    std::size_t entries = 0;
    for (auto _ : state) {
        entries = dashboard_load(api, next);
        state.PauseTiming();
        api.remove_month(next);
        state.ResumeTiming();
    }
    state.counters["seeded"] = static_cast<double>(entries);
}

/// Stepping back before the first month on record: it is seeded from the recurring payments.
template <typename Api> void run_open_month_seed(benchmark::State& state, Api& api, Db) {
    // Works like run_open_month_copy but on the other side of the range: no earlier month exists
    // to copy from, and the month is removed after each load so that the next one seeds it again.
    YearMonth before = month_before(setup().full.first_month);
    std::size_t entries = 0;
    for (auto _ : state) {
        entries = dashboard_load(api, before);
        state.PauseTiming();
        api.remove_month(before);
        state.ResumeTiming();
    }
    state.counters["seeded"] = static_cast<double>(entries);
}

template <typename Api> std::int64_t newest_month_id(Api& api) {
    return api.get_or_create_month(newest().year, newest().month).id;
}

template <typename Api> void run_add_entry(benchmark::State& state, Api& api, Db) {
    std::int64_t month_id = newest_month_id(api);
    for (auto _ : state) {
        // Times the insert and the dashboard's reload after it. Deleting the entry with the timer
        // paused keeps the month at the same size, so later iterations do not read more rows than
        // earlier ones. The name holds characters of two and three bytes in UTF-8.
        std::int64_t id = api.add_month_entry(month_id, "Café crème ☕ – Zoë", 4.85, "variable", 12);
        dashboard_load(api, newest());
        state.PauseTiming();
        api.delete_month_entry(id);
        state.ResumeTiming();
    }
}

template <typename Api> void run_edit_entry(benchmark::State& state, Api& api, Db) {
    std::int64_t month_id = newest_month_id(api);
    // at() throws when the month has no entries, and the registered body then reports the
    // benchmark as failed. The entry is a copy taken before the loop, so the edits below do not
    // build on each other.
    MonthEntry entry = api.get_month_entries(month_id).at(0);
    // Alternates between the edited and the original values, so each update changes the row. An
    // entry of 20.00 is written as 21.00, then 20.00, then 21.00 again.
    bool flip = false;
    for (auto _ : state) {
        // The dashboard passes empty text as the notes.
        api.update_entry(entry.id, flip ? entry.name : entry.name + " – edited",
                         entry.amount + (flip ? 0 : 1), entry.category.value_or("other"), entry.day_of_month,
                         std::string());
        dashboard_load(api, newest());
        flip = !flip;
    }
}

template <typename Api> void run_delete_entry(benchmark::State& state, Api& api, Db) {
    std::int64_t month_id = newest_month_id(api);
    for (auto _ : state) {
        // A new entry is added with the timer paused, so each iteration has one of its own to
        // delete and the month returns to its starting size. Only the delete and the reload are
        // timed.
        state.PauseTiming();
        std::int64_t id = api.add_month_entry(month_id, "Boiler repair – Ŋgũgĩ & Sons", 180, "other", 3);
        state.ResumeTiming();
        api.delete_month_entry(id);
        dashboard_load(api, newest());
    }
}

template <typename Api> void run_mark_paid(benchmark::State& state, Api& api, Db) {
    // Takes the second entry, so the month needs at least two; with fewer, at() throws and the
    // benchmark is reported as failed.
    MonthEntry entry = api.get_month_entries(newest_month_id(api)).at(1);
    for (auto _ : state) {
        state.PauseTiming();
        // Sets the entry back to unpaid outside the time, so the timed call below goes from unpaid
        // to paid in every iteration. Without it only the first one would change the state.
        api.toggle_entry_paid(entry.id, 0, std::nullopt);
        state.ResumeTiming();
        api.toggle_entry_paid(entry.id, 1, entry.amount);
        dashboard_load(api, newest());
    }
}

template <typename Api> void run_unmark_paid(benchmark::State& state, Api& api, Db) {
    // Mirrors run_mark_paid on the third entry: the paused call marks it paid, and the timed one
    // clears it. The month needs at least three entries.
    MonthEntry entry = api.get_month_entries(newest_month_id(api)).at(2);
    for (auto _ : state) {
        state.PauseTiming();
        api.toggle_entry_paid(entry.id, 1, entry.amount);
        state.ResumeTiming();
        api.toggle_entry_paid(entry.id, 0, std::nullopt);
        dashboard_load(api, newest());
    }
}

template <typename Api> void run_recurring_load(benchmark::State& state, Api& api, Db) {
    std::size_t count = 0;
    for (auto _ : state) {
        std::vector<RecurringPayment> payments = api.get_all_recurring_payments();
        // Tells the compiler that the list is used, so that it cannot leave out the work of
        // building it.
        benchmark::DoNotOptimize(payments.data());
        count = payments.size();
    }
    state.counters["payments"] = static_cast<double>(count);
}

/// The history's load as the screen makes it: every month with its totals in one store call.
template <typename Api> std::size_t history_load(Api& api) {
    std::vector<MonthOverview> overviews = api.get_month_overviews();
    benchmark::DoNotOptimize(overviews.data());
    return overviews.size();
}

/// The history's load as it was made before, for comparison: every month, then one summary per month.
template <typename Api> std::size_t history_per_month(Api& api) {
    // Makes one call more than there are months: with 600 on record, one for the list and 600 for
    // the summaries. In StoreApi each of them opens its own connection, which is the cost that
    // history_load avoids.
    std::vector<MonthRecord> months = api.get_all_months();
    for (const MonthRecord& month : months)
        benchmark::DoNotOptimize(api.get_month_summary(month.id));
    return months.size();
}

template <typename Api> void run_history_load(benchmark::State& state, Api& api, Db) {
    std::size_t months = 0;
    for (auto _ : state)
        months = history_load(api);
    state.counters["months"] = static_cast<double>(months);
}

template <typename Api> void run_history_per_month(benchmark::State& state, Api& api, Db) {
    std::size_t months = 0;
    for (auto _ : state)
        months = history_per_month(api);
    state.counters["months"] = static_cast<double>(months);
}

/// A selected month in the history: its summary and entries, read afresh.
template <typename Api> void run_history_detail(benchmark::State& state, Api& api, Db db) {
    // Picks a month from the middle of the record: with 600 months, the one 300 before the newest.
    // The empty store has no such range, so there the newest month is used.
    YearMonth ym = db == Db::empty ? newest() : months_from(newest(), -setup().full.months / 2);
    // Looked up before the loop, so only the two reads of the selected month are timed.
    std::int64_t month_id = api.get_or_create_month(ym.year, ym.month).id;
    for (auto _ : state) {
        benchmark::DoNotOptimize(api.get_month_summary(month_id));
        std::vector<MonthEntry> entries = api.get_month_entries(month_id);
        benchmark::DoNotOptimize(entries.data());
    }
}

// Builds the benchmark's name and both function names from one word. ACTION(mark_paid,
// base_month_db) gives "mark_paid", base_month_db, run_mark_paid<StoreApi> and
// run_mark_paid<FloorApi>, so a new action needs a template whose name is run_ followed by the
// action's name.
#define ACTION(name, base)                                                                                   \
    Action {                                                                                                 \
#name, base, run_##name < StoreApi>, run_##name < FloorApi>                                          \
    }

// Actions on a single month start from base_month_db, apart from open_month_seed with its own
// base. The recurring list and the two whole-history loads start from base_reading_db.
const std::vector<Action>& actions() {
    static const std::vector<Action> list = {
        ACTION(dashboard_load, base_month_db),  ACTION(save_income, base_month_db),
        ACTION(open_month_copy, base_month_db), ACTION(open_month_seed, base_seed_db),
        ACTION(add_entry, base_month_db),       ACTION(edit_entry, base_month_db),
        ACTION(delete_entry, base_month_db),    ACTION(mark_paid, base_month_db),
        ACTION(unmark_paid, base_month_db),     ACTION(recurring_load, base_reading_db),
        ACTION(history_load, base_reading_db),  ACTION(history_per_month, base_reading_db),
        ACTION(history_detail, base_month_db),
    };
    return list;
}

// Reports a caught exception as this benchmark's error, so one failing case does not end the whole
// run.
void skip_with(benchmark::State& state, const std::exception& failure) {
    state.SkipWithError(failure.what());
}

void register_store_benchmarks() {
    for (const Action& action : actions()) {
        for (Db db : {Db::full, Db::no_index, Db::empty}) {
            std::string name = action.name + "/" + db_label(db);
            // The body runs only after this function has returned, so the lambda must capture by
            // value: the loop variables and name are gone by then.
            benchmark::RegisterBenchmark((name + "/store").c_str(),
                                         [action, db, name](benchmark::State& state) {
                                             try {
                                                 // The library may call a body several times while it
                                                 // settles on an iteration count. Copying the base at
                                                 // each call means that edits, payments or a raised
                                                 // income from one call do not carry over into the
                                                 // next.
                                                 use_copy_of(action.base(db), work_file(name + "_store"));
                                                 StoreApi api;
                                                 action.store(state, api, db);
                                             } catch (const std::exception& failure) {
                                                 skip_with(state, failure);
                                             }
                                         })
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((name + "/floor").c_str(),
                                         [action, db, name](benchmark::State& state) {
                                             try {
                                                 // The floor has a work file of its own, apart from
                                                 // the store's, so neither side sees the other's
                                                 // changes.
                                                 std::filesystem::path file = work_file(name + "_floor");
                                                 use_copy_of(action.base(db), file);
                                                 // Opened after the copy is in place and before the
                                                 // timed loop, so that connecting and preparing the
                                                 // statements are not part of the floor's time.
                                                 FloorStore floor(file);
                                                 FloorApi api{floor};
                                                 action.floor(state, api, db);
                                             } catch (const std::exception& failure) {
                                                 skip_with(state, failure);
                                             }
                                         })
                ->UseRealTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }

    // The history's load at several sizes, to show how it grows with the months on record.
    enum class Load { overviews, per_month };
    // Registers one family of benchmarks, a single load on one side, run once for each history
    // size. dbs maps a number of months to the database that holds that many.
    auto growth = [](const std::string& family, const std::map<int, std::filesystem::path>* dbs, Load load,
                     bool floor_side) {
        // A generic lambda, so the same choice of load serves StoreApi and FloorApi.
        auto load_with = [load](auto& api) {
            return load == Load::overviews ? history_load(api) : history_per_month(api);
        };
        // The [=] copies family, load_with and the dbs pointer, as this call is over before the
        // body runs. Only the pointer is copied, so the map it points to, in setup(), has to stay
        // in place until then.
        auto* registered = benchmark::RegisterBenchmark(
            (family + (floor_side ? "/floor" : "/store")).c_str(), [=](benchmark::State& state) {
                // The size given to Arg below. If the map has no database for it, at() throws and
                // that size alone is reported as failed.
                int months = static_cast<int>(state.range(0));
                try {
                    std::filesystem::path file =
                        work_file(family + "_" + std::to_string(months) + (floor_side ? "_floor" : "_store"));
                    use_copy_of(dbs->at(months), file);
                    if (floor_side) {
                        FloorStore floor(file);
                        FloorApi api{floor};
                        for (auto _ : state)
                            load_with(api);
                    } else {
                        StoreApi api;
                        for (auto _ : state)
                            load_with(api);
                    }
                    // Gives the library the N for its fit: the time measured at this size counts
                    // as the cost of that many months.
                    state.SetComplexityN(months);
                } catch (const std::exception& failure) {
                    skip_with(state, failure);
                }
            });
        for (int months : setup().history_sizes)
            registered->Arg(months);
        // Asks for a straight-line fit, so the report gives a time per month on record and how far
        // the measured sizes stray from that line.
        registered->Complexity(benchmark::oN)->UseRealTime()->Unit(benchmark::kMicrosecond);
    };
    const Setup& s = setup();
    // Four families for each side, eight in all: both loads, each with and without the index.
    for (bool floor_side : {false, true}) {
        growth("history_load_growth", &s.history_dbs, Load::overviews, floor_side);
        growth("history_load_growth_no_index", &s.history_no_index_dbs, Load::overviews, floor_side);
        growth("history_per_month_growth", &s.history_dbs, Load::per_month, floor_side);
        growth("history_per_month_growth_no_index", &s.history_no_index_dbs, Load::per_month, floor_side);
    }
}

/// Checks, before anything is timed, that the floor gives the store's own records, so that the
/// ratios compare like with like, and that the history's one read gives exactly the totals that
/// get_month_summary gives month by month.
void check_like_for_like(const std::filesystem::path& base, const char* label) {
    // The check works on a copy, as get_or_create_month can write. The floor then opens db_path(),
    // so that the store's functions and the floor read the same file.
    use_copy_of(base, work_file(std::string("check_") + label));
    FloorStore floor(db_path());
    std::vector<std::string> differences;
    // Collects the differences instead of stopping at the first, so a single run names all the
    // records that do not agree.
    auto expect = [&differences](bool same, const std::string& what) {
        if (!same) differences.push_back(what);
    };
    YearMonth ym = newest();
    MonthRecord month = get_or_create_month(ym.year, ym.month);
    expect(month == floor.get_or_create_month(ym.year, ym.month), "month record");
    expect(get_month_entries(month.id) == floor.get_month_entries(month.id), "month entries");
    expect(get_all_recurring_payments() == floor.get_all_recurring_payments(), "recurring payments");
    std::vector<MonthRecord> months = get_all_months();
    expect(months == floor.get_all_months(), "all months");
    std::vector<MonthOverview> overviews = get_month_overviews();
    expect(overviews == floor.get_month_overviews(), "floor overviews");
    expect(overviews.size() == months.size(), "overview count");
    // Differences within the months are counted, not listed, so a fault in every month gives one
    // figure in the message instead of hundreds of entries.
    int summary_differences = 0;
    int floor_differences = 0;
    // Stops at the end of the shorter list, so a difference in length, already noted above, does
    // not lead to a read past the end. Comparing by index also requires both lists to be in the
    // same order.
    for (std::size_t index = 0; index < months.size() && index < overviews.size(); ++index) {
        MonthSummary summary = get_month_summary(months[index].id);
        floor_differences += summary != floor.get_month_summary(months[index].id);
        expect(overviews[index].month == months[index], "overview month record");
        summary_differences += overviews[index].summary != summary;
    }
    // The history's list reads its figures apart from the overviews: the same to the last bit.
    std::vector<MonthListing> listings = get_month_listings();
    expect(listings.size() == months.size(), "listing count");
    int listing_differences = 0;
    // Compares the bytes, which is stricter than ==: 0.0 and -0.0 count as different, while two
    // NaNs with the same bits count as equal.
    auto bits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (std::size_t index = 0; index < listings.size() && index < overviews.size(); ++index) {
        const MonthSummary& summary = overviews[index].summary;
        const MonthListing& listing = listings[index];
        // Adds 1 at most for each month, however many of its figures differ, so the total is a
        // number of listings and not of figures.
        listing_differences +=
            listing.month.id != months[index].id || !bits(listing.income, summary.income) ||
            !bits(listing.total_out, summary.total_out) || !bits(listing.remaining, summary.remaining) ||
            !bits(listing.total_savings, summary.total_savings);
    }
    expect(listing_differences == 0, std::to_string(listing_differences) + " listings against the overviews");
    expect(floor_differences == 0, std::to_string(floor_differences) + " floor summaries");
    expect(summary_differences == 0,
           std::to_string(summary_differences) + " overviews against get_month_summary");
    std::string found;
    // Joins the differences with commas, as in "all months, 2 floor summaries". An empty result
    // means that everything agreed.
    for (const std::string& difference : differences)
        found += (found.empty() ? "" : ", ") + difference;
    // The joined text is a temporary that lasts until the whole printf statement ends, so passing
    // its c_str() here is valid.
    std::printf("like-for-like check (%s, %zu months): %s\n", label, months.size(),
                found.empty() ? "same records; overviews and the history's listings bit-identical to "
                                "get_month_summary in every month"
                              : ("DIFFERENT: " + found).c_str());
    // Puts the result out before the long timed runs begin, even when the output goes to a file
    // and is buffered.
    std::fflush(stdout);
}

} // namespace
} // namespace paylune::bench

int main(int argc, char** argv) {
    return paylune::bench::run_benchmark_program(argc, argv, paylune::bench::Needs::store, [] {
        // A difference is only printed, so the benchmarks are still registered and the reader has
        // to look at the check's line before relying on the ratios. Each benchmark sets up its own
        // copy, so the files used by the checks do not affect it.
        if (paylune::bench::setup().check) {
            paylune::bench::check_like_for_like(paylune::bench::setup().full_db, "full");
            paylune::bench::check_like_for_like(paylune::bench::setup().no_index_db, "no_index");
        }
        paylune::bench::register_store_benchmarks();
    });
}
