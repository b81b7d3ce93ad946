#include "payment_history.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <limits>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

#include "calendar.h"
#include "database.h"
#include "kept_reads.h"
#include "sqlite_handle.h"
#include "store_rows.h"

namespace paylune {
namespace {

// Every entry that came from the payment, by seeding or by copying forward. A scan of the entries (there is
// no index on the payment id); the months are joined here from one ordered read of them, so the scan hands
// its rows straight back, without a seek per row into the months or a sort of the rows. Only a whole number
// can name a month, as only a whole number matched one in the join. The file is read, not memory-mapped:
// a read error on a mapped file is a signal that ends the program, where a read reports it.
constexpr std::string_view PAYMENT_ENTRIES_SELECT =
    "SELECT month_id, id, amount, amount_paid, is_paid, date_paid, day_of_month "
    "FROM month_entries WHERE recurring_payment_id = ? AND typeof(month_id) = 'integer' AND id BETWEEN ? AND "
    "?";
enum EntryColumn { MONTH_ID, ENTRY_ID, AMOUNT, AMOUNT_PAID, IS_PAID, DATE_PAID, DAY_OF_MONTH };

// Newest first, as the history lists them; (year, month) is unique, so this order leaves no ties.
constexpr std::string_view MONTHS_NEWEST_FIRST_SELECT =
    "SELECT id, year, month FROM months ORDER BY year DESC, month DESC";

struct MonthPlace {
    std::int64_t id = 0;
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::size_t rank = 0; ///< its place newest first
};

// The months on record by id, each with its place in the history's order.
std::vector<MonthPlace> months_by_id(Connection& connection) {
    Statement query(connection, MONTHS_NEWEST_FIRST_SELECT);
    std::vector<MonthPlace> months;
    while (query.step())
        months.push_back({query.int64_at(0), query.int64_at(1), query.int64_at(2), months.size()});
    std::sort(months.begin(), months.end(),
              [](const MonthPlace& a, const MonthPlace& b) { return a.id < b.id; });
    return months;
}

const MonthPlace* find_month(const std::vector<MonthPlace>& months, std::int64_t id) {
    const auto found =
        std::lower_bound(months.begin(), months.end(), id,
                         [](const MonthPlace& m, std::int64_t wanted) { return m.id < wanted; });
    return found != months.end() && found->id == id ? &*found : nullptr;
}

PaymentMonth read_payment_month(const Statement& row, const MonthPlace& place) {
    PaymentMonth month;
    month.month_id = place.id;
    month.year = place.year;
    month.month = place.month;
    month.entry_id = row.int64_at(ENTRY_ID);
    month.scheduled = row.real_at(AMOUNT);
    // A paid entry counts at what was paid, or at its scheduled amount when nothing was recorded,
    // as the month totals count it.
    if (row.optional_int64_at(IS_PAID).value_or(0) != 0)
        month.paid = row.optional_real_at(AMOUNT_PAID).value_or(month.scheduled);
    month.date_paid = row.optional_text_at(DATE_PAID);
    month.day_of_month = row.optional_int64_at(DAY_OF_MONTH);
    return month;
}

struct PlacedMonth {
    std::size_t rank = 0;
    PaymentMonth month;
};

/// Entry ids from `first` to `last`, both included.
struct IdRange {
    std::int64_t first = std::numeric_limits<std::int64_t>::min();
    std::int64_t last = std::numeric_limits<std::int64_t>::max();
};

// The payment's entries among those with ids in the range, each with its month's place; an entry whose
// month is not on record is left out, as the join with the months left it.
std::vector<PlacedMonth> placed_entries(Connection& connection, const std::vector<MonthPlace>& months,
                                        std::int64_t recurring_payment_id, IdRange ids) {
    Statement query(connection, PAYMENT_ENTRIES_SELECT);
    query.bind_all(recurring_payment_id, ids.first, ids.last);
    std::vector<PlacedMonth> placed;
    while (query.step()) {
        if (const MonthPlace* place = find_month(months, query.int64_at(MONTH_ID)))
            placed.push_back({place->rank, read_payment_month(query, *place)});
    }
    return placed;
}

// The scan of a file with many entries is shared out by id between threads (store::read_shares) when the
// file has a stamp to check that they all read the state the caller's transaction reads (a file in
// write-ahead mode has none: it is scanned in one pass).
constexpr std::int64_t ENTRIES_PER_SHARE = 8192;
constexpr unsigned MOST_SHARES = 4;
constexpr std::int64_t MOST_ENTRY_ID_SPAN = std::int64_t{1} << 40;

std::vector<IdRange> shares_of_entries(Connection& connection) {
    // Each bound in a query of its own, read from one end of the table; min and max in one query scan it.
    Statement bounds(connection,
                     "SELECT (SELECT min(id) FROM month_entries), (SELECT max(id) FROM month_entries)");
    const std::optional<std::int64_t> lowest = bounds.step() ? bounds.optional_int64_at(0) : std::nullopt;
    const std::optional<std::int64_t> highest = lowest ? bounds.optional_int64_at(1) : std::nullopt;
    if (!highest) return {IdRange{}};
    const std::int64_t first = *lowest;
    const std::int64_t last = *highest;
    // Ids far apart (none a store makes) are scanned in one pass rather than risk overflowing the sums.
    std::int64_t span = 0;
    if (__builtin_sub_overflow(last, first, &span) || span >= MOST_ENTRY_ID_SPAN) return {IdRange{}};
    ++span;
    const unsigned threads = std::max(1u, std::min(MOST_SHARES, std::thread::hardware_concurrency()));
    const std::int64_t shares = std::clamp<std::int64_t>(span / ENTRIES_PER_SHARE, 1, threads);
    std::vector<IdRange> ranges;
    for (std::int64_t k = 0; k < shares; ++k) {
        IdRange range{first + span * k / shares, first + span * (k + 1) / shares - 1};
        if (k == 0) range.first = std::numeric_limits<std::int64_t>::min();
        if (k == shares - 1) range.last = std::numeric_limits<std::int64_t>::max();
        ranges.push_back(range);
    }
    return ranges;
}

// The payment's entries in the months on record, newest month first and by entry within a month. The
// caller holds a read transaction on `connection`, whose state of the file `stamp` names: while it lasts
// no commit can change the file (a rollback journal's writer waits for every reader), so the shares read
// on other connections read that same state.
std::vector<PaymentMonth> payment_months(Connection& connection, const std::filesystem::path& file,
                                         const std::optional<StoreStamp>& stamp,
                                         std::int64_t recurring_payment_id, ReadPass pass) {
    const std::vector<MonthPlace> months = months_by_id(connection);
    const std::vector<IdRange> shares =
        stamp && pass == ReadPass::shared_out ? shares_of_entries(connection) : std::vector{IdRange{}};
    std::vector<std::vector<PlacedMonth>> scanned =
        store::read_shares(connection, file, stamp, shares, [&](Connection& over, const IdRange& ids) {
            return placed_entries(over, months, recurring_payment_id, ids);
        });
    std::vector<PlacedMonth> placed = std::move(scanned.front());
    for (std::size_t k = 1; k < scanned.size(); ++k)
        std::move(scanned[k].begin(), scanned[k].end(), std::back_inserter(placed));
    std::sort(placed.begin(), placed.end(), [](const PlacedMonth& a, const PlacedMonth& b) {
        return std::pair(a.rank, a.month.entry_id) < std::pair(b.rank, b.month.entry_id);
    });
    std::vector<PaymentMonth> history;
    history.reserve(placed.size());
    for (PlacedMonth& p : placed)
        history.push_back(std::move(p.month));
    return history;
}

// The months of the last few payments whose history was read; a payment's are read again once the file
// has changed.
using KeptHistories = KeptReads<std::int64_t, std::vector<PaymentMonth>, 4>;

KeptHistories& kept_histories() {
    static KeptHistories kept;
    return kept;
}

// The payment's months, kept or read over `connection` in one read transaction, so the stamp kept with
// them is the one of the state of the file they come from.
std::vector<PaymentMonth> kept_payment_months(Connection& connection, const std::filesystem::path& file,
                                              std::int64_t recurring_payment_id, ReadPass pass) {
    connection.execute("BEGIN");
    const std::optional<StoreStamp> stamp = get_store_stamp(connection, file);
    std::optional<std::vector<PaymentMonth>> months;
    if (stamp) months = kept_histories().find(*stamp, recurring_payment_id);
    if (!months) months = payment_months(connection, file, stamp, recurring_payment_id, pass);
    connection.execute("COMMIT");
    if (stamp) kept_histories().keep(*stamp, recurring_payment_id, *months);
    return *months;
}

} // namespace

std::optional<bool> paid_late(const PaymentMonth& month) {
    if (!month.paid || !month.day_of_month || !month.date_paid) return std::nullopt;
    const std::optional<CalendarDate> due = due_date_in(month.year, month.month, *month.day_of_month);
    const std::optional<CalendarDate> paid_on = parse_iso_date(*month.date_paid);
    if (!due || !paid_on) return std::nullopt;
    return *paid_on > *due;
}

PaymentHistorySummary summarise_payment_history(const std::vector<PaymentMonth>& months,
                                                const LocalTime& today) {
    PaymentHistorySummary summary;
    const std::int64_t this_month = month_index(today.year, today.month);
    double paid_total = 0;
    std::set<std::int64_t> paid_month_ids;
    std::set<std::int64_t> late_month_ids;
    std::set<std::int64_t> month_ids_with_day;
    for (const PaymentMonth& month : months) {
        if (!month.paid) continue;
        const std::int64_t index = month_index(month.year, month.month);
        if (month.year == today.year) summary.paid_this_year += *month.paid;
        if (index <= this_month && index > this_month - 12) summary.paid_last_12_months += *month.paid;
        paid_total += *month.paid;
        paid_month_ids.insert(month.month_id);
        if (const std::optional<bool> late = paid_late(month)) {
            month_ids_with_day.insert(month.month_id);
            if (*late) late_month_ids.insert(month.month_id);
        }
    }
    summary.paid_months = static_cast<int>(paid_month_ids.size());
    if (summary.paid_months > 0) summary.average_per_paid_month = paid_total / summary.paid_months;
    summary.months_paid_late = static_cast<int>(late_month_ids.size());
    summary.months_with_due_day = static_cast<int>(month_ids_with_day.size());
    return summary;
}

PaymentHistory get_payment_history(std::int64_t recurring_payment_id) {
    Connection connection = store::open();
    // One read transaction: the months and the entries are of the same state of the file.
    connection.execute("BEGIN");
    PaymentHistory history;
    history.months = payment_months(connection, db_path(), get_store_stamp(connection, db_path()),
                                    recurring_payment_id, ReadPass::shared_out);
    connection.execute("COMMIT");
    history.summary = summarise_payment_history(history.months, local_now());
    return history;
}

PaymentHistory get_payment_history_kept(std::int64_t recurring_payment_id) {
    Connection connection = store::open();
    PaymentHistory history;
    history.months = kept_payment_months(connection, db_path(), recurring_payment_id, ReadPass::shared_out);
    history.summary = summarise_payment_history(history.months, local_now());
    return history;
}

void keep_payment_history_ahead(const std::filesystem::path& file,
                                std::int64_t recurring_payment_id) noexcept {
    try {
        Connection connection(file, OpenMode::read_only);
        kept_payment_months(connection, file, recurring_payment_id, ReadPass::one);
    } catch (const std::exception&) {
        // Nothing kept: the dialog's own read meets the failure and reports it.
    }
}

} // namespace paylune
