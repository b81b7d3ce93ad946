#pragma once
// What the store's own units share with database.cpp; the screens never include this.

#include <cstdint>
#include <string>
#include <string_view>

#include "database.h"
#include "sqlite_handle.h"

namespace paylune::store_detail {

/// The recurring payments a month opened from them receives: active and within their first and last
/// month. Both `?` parameters are the month's key.
inline constexpr std::string_view APPLIES_TO_MONTH_KEY =
    "is_active = 1 AND (start_month IS NULL OR start_month <= ?) AND (end_month IS NULL OR end_month >= ?)";

/// A new connection to the store's file as every store operation opens it (folder made, foreign keys on).
Connection connect();
/// "YYYY-MM" for a year and month.
std::string key_of_month(std::int64_t year, std::int64_t month);
/// The month with this id; fails when there is none.
MonthRecord month_with_id(Connection& connection, std::int64_t month_id);

/// "SELECT <every month_entries column> FROM month_entries "; add the WHERE and ORDER BY.
const std::string& entry_select();
MonthEntry entry_from(const Statement& row);
/// "SELECT <every recurring_payments column> FROM recurring_payments "; add the WHERE and ORDER BY.
const std::string& payment_select();
RecurringPayment payment_from(const Statement& row);

} // namespace paylune::store_detail
