// The writer that test_crash_safety kills: store writes in an endless loop on the file named by its
// argument, each reported on stdout in one line once the store call has returned.
//
// Every decision follows from what the file holds, so a writer started again after a kill carries on
// where the last one stopped:
//   - four recurring payments "payment 1" to "payment 4" exist before any month is opened;
//   - the newest month gets two entries "added YYYY-MM 1" and "added YYYY-MM 2", both are then marked
//     paid, its income is set, and then the next month is opened (every fourth month skips one, so
//     that month is seeded from the recurring payments instead of copying the one before).
// Reported lines: "payment ID N", "month ID YEAR MONTH", "entry MONTH_ID ID AMOUNT",
// "paid ID AMOUNT_PAID", "income MONTH_ID INCOME".
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "crash_plan.h"
#include "database.h"

namespace {

using namespace paylune;

void report(const std::string& line) {
    std::string out = line + "\n";
    if (::write(STDOUT_FILENO, out.data(), out.size()) != static_cast<ssize_t>(out.size())) std::_Exit(3);
}

std::string number(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

void ensure_payments() {
    auto payments = get_all_recurring_payments();
    for (int n = 1; n <= crash_plan::PAYMENTS; ++n) {
        std::string name = crash_plan::payment_name(n);
        bool present = false;
        for (const auto& payment : payments)
            present = present || payment.name == name;
        if (present) continue;
        std::int64_t id =
            add_recurring_payment(name, crash_plan::payment_amount(n), crash_plan::payment_category(n), n,
                                  std::nullopt, std::nullopt, 0, "");
        report("payment " + std::to_string(id) + " " + std::to_string(n));
    }
}

void open_month(std::int64_t year, std::int64_t month) {
    MonthRecord opened = get_or_create_month(year, month);
    report("month " + std::to_string(opened.id) + " " + std::to_string(year) + " " + std::to_string(month));
}

// One step of the plan on the newest month.
void next_step() {
    auto months = get_all_months();
    if (months.empty()) return open_month(crash_plan::FIRST_YEAR, 1);
    const MonthRecord& newest = months.front();
    std::string key = crash_plan::key_of(newest.year, newest.month);
    auto entries = get_month_entries(newest.id);

    int added = 0;
    for (const auto& entry : entries)
        added += crash_plan::is_added_in(entry.name, key) ? 1 : 0;
    if (added < crash_plan::ADDED_PER_MONTH) {
        double amount = crash_plan::added_amount(newest.month, added + 1);
        std::int64_t id =
            add_month_entry(newest.id, crash_plan::added_name(key, added + 1), amount, "variable", added + 1);
        return report("entry " + std::to_string(newest.id) + " " + std::to_string(id) + " " + number(amount));
    }
    for (const auto& entry : entries) {
        if (!crash_plan::is_added_in(entry.name, key) || entry.is_paid.value_or(0) != 0) continue;
        double paid = entry.amount - 0.5;
        toggle_entry_paid(entry.id, 1, paid);
        return report("paid " + std::to_string(entry.id) + " " + number(paid));
    }
    double income = crash_plan::income_of(newest.month);
    if (newest.income.value_or(0) != income) {
        update_month_income(newest.id, income);
        return report("income " + std::to_string(newest.id) + " " + number(income));
    }
    auto [year, month] = crash_plan::month_after(newest.year, newest.month);
    open_month(year, month);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: crash_writer DATABASE\n");
        return 2;
    }
    set_db_path(argv[1]);
    try {
        init_db();
        ensure_payments();
        for (;;)
            next_step();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "crash_writer: %s\n", failure.what());
        return 1;
    }
}
