#pragma once
// November 2026 as a household would have it on record, and the sample statements of that month in
// tests/statements/: every one holds the same eleven transactions in another bank's layout.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "database.h"

namespace paylune::testing {

inline std::filesystem::path statement_sample(const std::string& name) {
    const char* source = std::getenv("PAYLUNE_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "tests" / "statements" / name;
}

/// The six sample statements.
inline const std::vector<std::string>& STATEMENT_SAMPLES() {
    static const std::vector<std::string> names = {"signed_amount.csv", "paid_in_paid_out.csv",
                                                   "bom_crlf.csv",      "quoted_descriptions.csv",
                                                   "november.ofx",      "november.qfx"};
    return names;
}

struct NovemberStore {
    MonthRecord month;
    std::map<std::string, std::int64_t> ids; ///< entry name to id
};

/// Opens November 2026 in the current store with its ten entries; Water was paid on the 24th by hand.
inline NovemberStore make_november_store() {
    NovemberStore store;
    store.month = get_or_create_month(2026, 11);
    struct Row {
        const char* name;
        double amount;
        const char* category;
        std::optional<std::int64_t> day;
    };
    const Row rows[] = {
        {"Council Tax", 142.00, "direct_debit", 1}, {"Mortgage", 875.50, "direct_debit", 2},
        {"Netflix", 10.99, "direct_debit", 12},     {"Spotify", 10.99, "direct_debit", 20},
        {"Barclaycard", 150.00, "credit_card", 15}, {"Car Loan", 210.00, "loan", 8},
        {"Electricity", 85.00, "variable", 18},     {"Groceries", 300.00, "variable", std::nullopt},
        {"Water", 38.40, "direct_debit", 25},       {"Gym", 29.99, "other", 5},
    };
    for (const Row& row : rows)
        store.ids[row.name] = add_month_entry(store.month.id, row.name, row.amount, row.category, row.day);
    set_fixed_clock(LocalTime{2026, 11, 24, 9, 0});
    toggle_entry_paid(store.ids["Water"], 1, 38.40);
    set_fixed_clock(std::nullopt);
    return store;
}

} // namespace paylune::testing
