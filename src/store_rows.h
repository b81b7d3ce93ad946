#pragma once
// Row-level access to the store's file for core units that run their own transactions on it.

#include <cstdint>
#include <optional>

#include "database.h"
#include "sqlite_handle.h"

namespace paylune::store {

/// A new connection to the store's file (its folder created when missing), foreign keys enforced.
Connection open();

std::optional<MonthEntry> entry_by_id(Connection& connection, std::int64_t id);
std::optional<RecurringPayment> payment_by_id(Connection& connection, std::int64_t id);
std::optional<MonthRecord> month_by_id(Connection& connection, std::int64_t id);

} // namespace paylune::store
