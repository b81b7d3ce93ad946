#pragma once
// Row-level access to the store's file for core units that run their own transactions on it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "database.h"
#include "sqlite_handle.h"

namespace paylune::store {

/// The thread's kept connection to the store's file (its folder created when missing), foreign keys
/// enforced.
Connection open();

/// Runs `read` over a read-only connection of its own to `file`, in one read transaction that reads the
/// state `stamp` names: a share of a read the caller makes in that state. False, with nothing read, when
/// the file is in another state or cannot be read, or `read` fails.
bool read_in_state(const std::filesystem::path& file, const StoreStamp& stamp,
                   const std::function<void(Connection&)>& read) noexcept;

/// Each share of one read, in order, as `read(connection, share)` gives it. The caller holds a read
/// transaction on `connection` to `file`, whose state `stamp` names: while it lasts no commit can change
/// the file (a rollback journal's writer waits for every reader). The first share is read over
/// `connection`; each other on a thread of its own through read_in_state, or over `connection` where no
/// thread is free or the share cannot be read so. Without a stamp every share is read over `connection`.
template <typename Share, typename Read>
auto read_shares(Connection& connection, const std::filesystem::path& file,
                 const std::optional<StoreStamp>& stamp, const std::vector<Share>& shares, Read read) {
    using Result = decltype(read(connection, shares.front()));
    auto apart = [&](const Share& share) noexcept {
        std::optional<Result> result;
        read_in_state(file, *stamp, [&](Connection& own) { result = read(own, share); });
        return result;
    };
    std::vector<std::future<std::optional<Result>>> reading;
    for (std::size_t k = 1; k < shares.size() && stamp; ++k) {
        try {
            reading.push_back(std::async(std::launch::async, apart, std::cref(shares[k])));
        } catch (const std::system_error&) {
            break; // no thread to spare: the rest are read here below
        }
    }
    std::vector<Result> results;
    results.push_back(read(connection, shares.front()));
    for (std::size_t k = 1; k < shares.size(); ++k) {
        std::optional<Result> share = k <= reading.size() ? reading[k - 1].get() : std::nullopt;
        results.push_back(share ? std::move(*share) : read(connection, shares[k]));
    }
    return results;
}

std::optional<MonthEntry> entry_by_id(Connection& connection, std::int64_t id);
/// Each entry of `ids` as entry_by_id reads it, in the same order, over one prepared statement.
std::vector<std::optional<MonthEntry>> entries_by_id(Connection& connection,
                                                     const std::vector<std::int64_t>& ids);
std::optional<RecurringPayment> payment_by_id(Connection& connection, std::int64_t id);
std::optional<MonthRecord> month_by_id(Connection& connection, std::int64_t id);
/// get_or_create_month, get_month_entries and get_month_summary over a connection of the caller's.
MonthRecord or_create_month(Connection& connection, std::int64_t year, std::int64_t month);
std::vector<MonthEntry> month_entries(Connection& connection, std::int64_t month_id);
MonthSummary month_summary(Connection& connection, std::int64_t month_id);

/// The recurring payments a month opened from them receives: active and within their first and last
/// month. Both `?` parameters are the month's key.
inline constexpr std::string_view APPLIES_TO_MONTH_KEY =
    "is_active = 1 AND (start_month IS NULL OR start_month <= ?) AND (end_month IS NULL OR end_month >= ?)";
/// "YYYY-MM" for a year and month.
std::string key_of_month(std::int64_t year, std::int64_t month);
/// "SELECT <every month_entries column> FROM month_entries "; the caller adds WHERE and ORDER BY.
std::string_view entry_select();
/// An entry from a row of a statement made from entry_select(), whose columns it takes by their places.
MonthEntry entry_from(const Statement& row);
/// "SELECT <every recurring_payments column> FROM recurring_payments "; the caller adds WHERE and ORDER BY.
std::string_view payment_select();
/// A payment from a row of a statement made from payment_select(), whose columns it takes by their places.
RecurringPayment payment_from(const Statement& row);

} // namespace paylune::store
