#pragma once

#include <string>

namespace paylune::testing {

/// The tables as they were before month_entries had amount_paid, as that program created them.
inline const std::string EARLIER_LAYOUT_TABLES = R"(
CREATE TABLE recurring_payments (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
    amount REAL NOT NULL DEFAULT 0, category TEXT DEFAULT 'other', day_of_month INTEGER DEFAULT 1,
    start_month TEXT DEFAULT NULL, end_month TEXT DEFAULT NULL, outstanding_balance REAL DEFAULT 0,
    notes TEXT DEFAULT NULL, is_active INTEGER DEFAULT 1);
CREATE TABLE months (id INTEGER PRIMARY KEY AUTOINCREMENT, year INTEGER NOT NULL, month INTEGER NOT NULL,
    income REAL DEFAULT 0, savings_from_previous REAL DEFAULT 0, is_closed INTEGER DEFAULT 0,
    notes TEXT DEFAULT NULL, UNIQUE(year, month));
CREATE TABLE month_entries (id INTEGER PRIMARY KEY AUTOINCREMENT, month_id INTEGER NOT NULL,
    recurring_payment_id INTEGER DEFAULT NULL, name TEXT NOT NULL, amount REAL NOT NULL DEFAULT 0,
    category TEXT DEFAULT 'other', day_of_month INTEGER DEFAULT NULL, is_paid INTEGER DEFAULT 0,
    date_paid TEXT DEFAULT NULL, notes TEXT DEFAULT NULL,
    FOREIGN KEY (month_id) REFERENCES months(id) ON DELETE CASCADE);
)";

} // namespace paylune::testing
