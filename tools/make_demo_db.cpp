// Writes a demo database: a few recurring payments, last month and the current month with some
// entries paid. Usage: make_demo_db <database file>  (the file must not exist yet).

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "clock.h"
#include "database.h"

namespace {

struct DemoPayment {
    const char* name;
    double amount;
    const char* category;
    // 0 means no fixed day and is stored as an empty value.
    int day;
};

const DemoPayment PAYMENTS[] = {
    {"Mortgage", 1150.00, "direct_debit", 1},   {"Council Tax", 168.00, "direct_debit", 1},
    {"Energy", 142.50, "direct_debit", 5},      {"Broadband", 32.99, "direct_debit", 12},
    {"Barclaycard", 120.00, "credit_card", 18}, {"Car Loan", 245.00, "loan", 20},
    {"Groceries", 420.00, "variable", 0},       {"Gym", 29.99, "other", 3},
};

void add_recurring_payments() {
    for (const DemoPayment& p : PAYMENTS) {
        std::optional<std::int64_t> day;
        if (p.day) day = p.day;
        // Building a std::string makes this a comparison of text, not of pointers. Only Car Loan
        // matches and gets a balance of 3920; the others get 0.
        paylune::add_recurring_payment(p.name, p.amount, p.category, day, std::nullopt, std::nullopt,
                                       p.category == std::string("loan") ? 3920.0 : 0.0, "");
    }
}

// Pays every entry due by the given day; a couple at another amount than scheduled.
void pay_some(std::int64_t month_id, int up_to_day) {
    for (const paylune::MonthEntry& entry : paylune::get_month_entries(month_id)) {
        const std::int64_t day = entry.day_of_month.value_or(0);
        // Entries without a day are never paid here. With up_to_day 12, Broadband on day 12 is
        // paid and Barclaycard on day 18 is not.
        if (day == 0 || day > up_to_day) continue;
        // Energy is paid at 138.20 against the 142.50 scheduled, so the data holds a payment that
        // differs from its plan.
        const double paid = entry.name == "Energy" ? 138.20 : entry.amount;
        paylune::toggle_entry_paid(entry.id, 1, paid);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <database file>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path file = argv[1];
    // Checked before the path is set, so an existing file is left untouched.
    if (std::filesystem::exists(file)) {
        std::fprintf(stderr, "%s exists already; give a new file\n", argv[1]);
        return 2;
    }
    try {
        paylune::set_db_path(file);
        paylune::init_db();
        // Comes before the months are created, as their entries are expected to come from these
        // payments.
        add_recurring_payments();
        const paylune::LocalTime now = paylune::local_now();
        // January steps back into the year before: January 2026 gives December 2025.
        const int prev_year = now.month > 1 ? now.year : now.year - 1;
        const int prev_month = now.month > 1 ? now.month - 1 : 12;
        paylune::MonthRecord previous = paylune::get_or_create_month(prev_year, prev_month);
        paylune::update_month_income(previous.id, 3200);
        // 31 covers any day of the month, so only undated entries stay unpaid.
        pay_some(previous.id, 31);
        paylune::MonthRecord current = paylune::get_or_create_month(now.year, now.month);
        paylune::update_month_income(current.id, 3250);
        // Due on day 25, so the call below, which stops at 12, leaves it unpaid.
        paylune::add_month_entry(current.id, "Home insurance", 38.40, "home_insurance", 25);
        pay_some(current.id, 12);
        std::printf("%s\n", file.c_str());
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "make_demo_db: %s\n", failure.what());
        return 1;
    }
}
