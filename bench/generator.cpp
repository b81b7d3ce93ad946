/*
 * Builds a SQLite store holding a made-up household history, and supplies the month arithmetic and
 * YYYY-MM keys for it. generate_database replaces the target file, lets the store create the
 * schema, then writes the rows over its own connection in one transaction. Recurring payments go
 * in first because the monthly plan copies their row ids; the plan is drawn once and repeated for
 * each month with changing amounts, and what is left of a month carries into the next. One Random
 * runs through all these steps, so an extra or missing draw shifts everything generated after it.
 */
#include "generator.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <vector>

#include "database.h"

namespace paylune::bench {
namespace {

/// Small deterministic generator (xorshift64*), so every run writes the same household.
class Random {
public:
    // A zero state would stay zero through every shift and xor, giving nothing but zeros, so a
    // zero seed becomes 1.
    explicit Random(std::uint64_t seed) : _state(seed ? seed : 1) {}
    // The multiplication shapes only the returned value; the state itself moves on by the three
    // xor-shifts alone.
    std::uint64_t next() {
        _state ^= _state >> 12;
        _state ^= _state << 25;
        _state ^= _state >> 27;
        return _state * 2685821657736338717ULL;
    }
    /// Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
    // Gives 0 to bound - 1. The bound must be positive, since zero would be a division by zero;
    // callers with a count that may be zero test it first.
    int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }
    bool chance(double p) { return unit() < p; }
    double between(double low, double high) { return low + (high - low) * unit(); }

private:
    std::uint64_t _state;
};

// Rounds to two decimals, halves away from zero: 12.346 becomes 1234.6, then 1235, then 12.35.
double pennies(double amount) {
    return std::round(amount * 100.0) / 100.0;
}

// The range is in the newest month's prices, because amount_in_month scales older months down from
// there.
struct Template {
    const char* category;
    const char* name;
    double low;
    double high;
};

// Names a British household might keep, with the accents, scripts and emoji real ones carry.
constexpr std::array TEMPLATES = {
    Template{"direct_debit", "Mortgage 🏠", 650, 1450},
    Template{"direct_debit", "Council Tax – Bristol", 120, 260},
    Template{"direct_debit", "Thames Water", 28, 65},
    Template{"direct_debit", "Électricité de France", 60, 190},
    Template{"direct_debit", "Søren's Gym", 18, 45},
    Template{"direct_debit", "Netflix 🎬", 6, 18},
    Template{"direct_debit", "Broadband – naïve fibre", 22, 55},
    Template{"direct_debit", "TV Licence", 9, 14},
    Template{"direct_debit", "Spotify ♫", 9, 17},
    Template{"direct_debit", "Life insurance – Zürich", 15, 60},
    Template{"direct_debit", "Ørsted Energy", 40, 140},
    Template{"credit_card", "Barclaycard Visa", 40, 400},
    Template{"credit_card", "Amex Platinum", 50, 600},
    Template{"credit_card", "Crédit Mutuel card", 30, 250},
    Template{"credit_card", "Łódź Bank card", 20, 180},
    Template{"credit_card", "John Lewis Partnership card", 25, 220},
    Template{"loan", "Car finance 🚗", 180, 420},
    Template{"loan", "Student loan – Universität Wien", 40, 160},
    Template{"loan", "Home improvement loan", 90, 310},
    Template{"loan", "Loan from Zoë", 25, 100},
    Template{"loan", "Piano (0% finance) 🎹", 30, 75},
    Template{"variable", "Groceries – Müller", 220, 520},
    Template{"variable", "Petrol ⛽", 60, 180},
    Template{"variable", "Café Nero ☕", 12, 48},
    Template{"variable", "Dining out – Señor Pizza", 30, 140},
    Template{"variable", "Kids' clubs", 20, 90},
    Template{"variable", "北京 language school", 35, 80},
    Template{"variable", "Ελληνικά lessons", 25, 70},
    Template{"other", "Médecins Sans Frontières", 10, 30},
    Template{"other", "Pocket money", 10, 40},
    Template{"other", "Gifts 🎁", 15, 120},
    Template{"other", "Window cleaner", 12, 25},
    Template{"other", "Haircut – Jürgen", 14, 35},
    Template{"other", "Home & contents – Åsa Mutual", 18, 45},
};

constexpr std::array ONE_OFFS = {
    "Dentist – Dr. Ŋgũgĩ", "Birthday cake 🎂",   "Boiler repair", "School trip – Île de Ré",
    "Vet – Señora Gómez",  "Concert tickets 🎵", "Parking fine",  "Wedding gift – Ana & José",
};

constexpr std::array NOTES = {
    "Paid from the joint account",     "Rate fixed until renewal — check the letter",
    "Ask about the €/£ fee",           "Split with Zoë",
    "Cancel when the contract ends ✂",
};

// What later steps need of a written payment. The start and end months, balance, notes and active
// flag go to the table only, so they have no influence on the monthly entries.
struct Payment {
    std::int64_t id = 0;
    std::string name;
    double amount = 0;
    std::string category;
    std::optional<int> day;
};

/// Raises a failure of the generator with SQLite's message.
void check(sqlite3* db, int rc, const char* what) {
    // SQLITE_DONE and SQLITE_ROW are how sqlite3_step reports success, so one test serves prepare,
    // exec and step. The message belongs to the connection's latest call, so the check has to come
    // before any other call on it.
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// One prepared INSERT, used again for each row: bind the parameters by their 1-based positions,
// chaining the calls, then call run. It owns the statement, which must be finalized before the
// connection closes, so an Insert has to go out of scope before sqlite3_close.
class Insert {
public:
    Insert(sqlite3* db, const char* sql) : _db(db) {
        check(db, sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr), sql);
    }
    ~Insert() { sqlite3_finalize(_stmt); }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    Insert& integer(int index, std::int64_t value) {
        sqlite3_bind_int64(_stmt, index, value);
        return *this;
    }
    Insert& real(int index, double value) {
        sqlite3_bind_double(_stmt, index, value);
        return *this;
    }
    Insert& text(int index, const std::string& value) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, which lets callers pass temporaries
        // such as the result of date_in. The byte length is given, so the multi-byte names are
        // stored whole.
        sqlite3_bind_text(_stmt, index, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert& null(int index) {
        sqlite3_bind_null(_stmt, index);
        return *this;
    }
    // A template so that both the int days and the 64-bit payment ids fit; an empty optional is
    // stored as NULL.
    template <typename T> Insert& maybe_integer(int index, const std::optional<T>& value) {
        return value ? integer(index, *value) : null(index);
    }
    Insert& maybe_real(int index, const std::optional<double>& value) {
        return value ? real(index, *value) : null(index);
    }
    Insert& maybe_text(int index, const std::optional<std::string>& value) {
        return value ? text(index, *value) : null(index);
    }
    // Executes the row and returns its rowid. The statement is then reset for the next row, and
    // its bindings are cleared so that a parameter left unbound next time is NULL instead of the
    // previous row's value.
    std::int64_t run() {
        check(_db, sqlite3_step(_stmt), "insert");
        sqlite3_reset(_stmt);
        sqlite3_clear_bindings(_stmt);
        return sqlite3_last_insert_rowid(_db);
    }

private:
    sqlite3* _db;
    sqlite3_stmt* _stmt = nullptr;
};

void exec(sqlite3* db, const char* sql) {
    check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr), sql);
}

std::string date_in(YearMonth ym, int day) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", ym.year, ym.month, day);
    return buffer;
}

std::vector<Payment> write_payments(sqlite3* db, Random& random, const GenerateOptions& options,
                                    YearMonth first) {
    Insert insert(db, "INSERT INTO recurring_payments (name, amount, category, day_of_month, start_month, "
                      "end_month, outstanding_balance, notes, is_active) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    std::vector<Payment> payments;
    for (int index = 0; index < options.payments; ++index) {
        const Template& base = TEMPLATES[static_cast<std::size_t>(index) % TEMPLATES.size()];
        // Names repeat after the 34 templates, so later rounds get a number: payment 34 is the
        // first template again with " (2)", and payment 199 falls in round 5 and gets " (6)".
        int round = index / static_cast<int>(TEMPLATES.size());
        Payment payment;
        payment.name =
            round == 0 ? base.name : std::string(base.name) + " (" + std::to_string(round + 1) + ")";
        payment.amount = pennies(random.between(base.low, base.high));
        payment.category = base.category;
        // About one payment in twenty has no day. The others stay within 1 to 28, which exists in
        // every month, February included.
        if (!random.chance(0.05)) payment.day = 1 + random.below(28);

        std::optional<std::string> start;
        std::optional<std::string> end;
        // The test on months comes first because below(0) would divide by zero. A start month,
        // when there is one, lies inside the generated history.
        if (options.months > 0 && random.chance(0.15))
            start = month_key(months_from(first, random.below(options.months)));
        // The offset runs from -120 to 119 months around the newest month, so some payments have
        // already ended and others end up to ten years ahead.
        if (random.chance(0.10)) end = month_key(months_from(options.last_month, random.below(240) - 120));
        std::string category = payment.category;
        double balance =
            (category == "loan" || category == "credit_card") ? pennies(random.between(0, 18000)) : 0;
        std::string notes =
            random.chance(0.3) ? NOTES[static_cast<std::size_t>(random.below(NOTES.size()))] : "";

        insert.text(1, payment.name).real(2, payment.amount).text(3, payment.category);
        insert.maybe_integer(4, payment.day).maybe_text(5, start).maybe_text(6, end);
        insert.real(7, balance).text(8, notes).integer(9, random.chance(0.93) ? 1 : 0);
        payment.id = insert.run();
        payments.push_back(payment);
    }
    return payments;
}

// One line of the list that every month repeats. An empty payment_id marks an entry added by hand,
// and the amount is in the newest month's prices.
struct PlannedEntry {
    std::optional<std::int64_t> payment_id;
    std::string name;
    double amount = 0;
    std::string category;
    std::optional<int> day;
    std::optional<std::string> notes;
};

/// The household's monthly list: mostly entries seeded from recurring payments, a few added by hand.
std::vector<PlannedEntry> plan_entries(Random& random, const std::vector<Payment>& payments, int count) {
    std::vector<PlannedEntry> plan;
    for (int index = 0; index < count; ++index) {
        PlannedEntry entry;
        // Every sixth entry is by hand: of 60 entries, 10 are one-offs and 50 come from payments.
        // Without payments they are all by hand, since the modulo by payments.size() below would
        // divide by zero.
        bool by_hand = payments.empty() || index % 6 == 5;
        if (by_hand) {
            entry.name = ONE_OFFS[static_cast<std::size_t>(index / 6) % ONE_OFFS.size()];
            // The eight one-off names are used up after 48 entries. Index 53 gives 53 / 6 = 8,
            // which wraps to the first name, and 8 / 8 + 1 adds the suffix 2.
            if (index / 6 >= static_cast<int>(ONE_OFFS.size()))
                entry.name.append(" ").append(std::to_string(index / 6 / ONE_OFFS.size() + 1));
            entry.amount = pennies(random.between(15, 260));
            entry.category = random.chance(0.5) ? "variable" : "other";
            if (random.chance(0.6)) entry.day = 1 + random.below(28);
        } else {
            // The payment is picked by the entry's own index, so the positions taken by one-offs
            // are skipped here too; with more entries than payments the payments come round again.
            const Payment& source = payments[static_cast<std::size_t>(index) % payments.size()];
            entry.payment_id = source.id;
            entry.name = source.name;
            entry.amount = source.amount;
            entry.category = source.category;
            entry.day = source.day;
        }
        if (random.chance(0.1)) entry.notes = NOTES[static_cast<std::size_t>(random.below(NOTES.size()))];
        plan.push_back(entry);
    }
    return plan;
}

/// Prices drift up over the decades; variable spending moves month by month.
double amount_in_month(const PlannedEntry& entry, double price_level, Random& random) {
    double amount = entry.amount * price_level;
    if (entry.category == "variable") amount *= random.between(0.8, 1.2);
    return pennies(amount);
}

} // namespace

YearMonth month_before(YearMonth ym) {
    return ym.month > 1 ? YearMonth{ym.year, ym.month - 1} : YearMonth{ym.year - 1, 12};
}

YearMonth month_after(YearMonth ym) {
    return ym.month < 12 ? YearMonth{ym.year, ym.month + 1} : YearMonth{ym.year + 1, 1};
}

// Counts months from year 0 with January as 0, adds, and splits again. For 2026-02 and -3 the
// index is 24310, which gives year 2025 and remainder 10, so 2025-11. Integer division truncates
// toward zero, so a negative index is lowered by 11 first to round down: -1 becomes month 12 of
// year -1.
YearMonth months_from(YearMonth ym, int count) {
    int index = ym.year * 12 + (ym.month - 1) + count;
    int year = index >= 0 ? index / 12 : (index - 11) / 12;
    return {year, index - year * 12 + 1};
}

// Zero padding makes the keys of years 0 to 9999 sort as text in date order.
std::string month_key(YearMonth ym) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d", ym.year, ym.month);
    return buffer;
}

// The trailing %c catches leftovers: "2026-07x" converts three items instead of two and is
// refused. A month without its zero, as in "2026-7", is accepted, and `out` changes only on
// success.
bool parse_month_key(const std::string& text, YearMonth& out) {
    int year = 0;
    int month = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d-%d%c", &year, &month, &tail) != 2 || month < 1 || month > 12)
        return false;
    out = {year, month};
    return true;
}

YearMonth this_month() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1};
}

GeneratedCounts generate_database(const std::filesystem::path& file, GenerateOptions options) {
    // Year 0 stands for "not chosen". The options are a copy, so the caller's stay as they were.
    if (options.last_month.year == 0) options.last_month = this_month();
    std::error_code ignored;
    // The side files go too, because SQLite could otherwise apply an old journal or log to the new
    // database. A file that does not exist is no error here.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        std::filesystem::remove(file.string() + suffix, ignored);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());

    // The schema comes from the store itself, so the file is exactly what the program makes.
    std::filesystem::path previous_path = db_path();
    // The store works on a path set beforehand rather than on an argument, so it is pointed at the
    // new file for init_db and then back to where the caller had it.
    set_db_path(file);
    init_db();
    set_db_path(previous_path);

    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new database with no
    // tables. A failed open can still leave a handle, which holds the message and has to be
    // closed; closing a null one does nothing.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        throw std::runtime_error(message + ": " + file.string());
    }
    GeneratedCounts counts;
    try {
        // SQLite keeps this setting per connection and ignores it inside a transaction, so it must
        // come before BEGIN.
        exec(db, "PRAGMA foreign_keys = ON");
        // A single transaction spares a commit per row, and a failure leaves none of the rows
        // behind.
        exec(db, "BEGIN IMMEDIATE");
        Random random(0x5eed2026);
        // The newest month counts as one of the months, hence the minus one: 600 months ending in
        // 2026-03 start in 1976-04.
        YearMonth first = months_from(options.last_month, -(options.months - 1));
        std::vector<Payment> payments = write_payments(db, random, options, first);
        std::vector<PlannedEntry> plan = plan_entries(random, payments, options.entries);

        Insert month_insert(
            db, "INSERT INTO months (year, month, income, savings_from_previous) VALUES (?, ?, ?, ?)");
        Insert entry_insert(db, "INSERT INTO month_entries (month_id, recurring_payment_id, name, amount, "
                                "amount_paid, category, day_of_month, is_paid, date_paid, notes) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // What the previous month left over, stored as savings_from_previous; the first month
        // starts with 0. With 100 carried, 5000 coming in and 5200 scheduled, the result is -100,
        // so the next month gets 0.
        double carry = 0;
        for (int index = 0; index < options.months; ++index) {
            YearMonth ym = months_from(first, index);
            bool newest = index == options.months - 1;
            // The newest month has level 1 and each month before it is divided by 1.0025 once
            // more. Over 600 months the oldest level is about 0.224, so a payment of 100 now was
            // 22.41 then.
            double price_level = std::pow(1.0025, index - (options.months - 1));
            std::vector<double> amounts;
            double scheduled = 0;
            for (const PlannedEntry& entry : plan) {
                // All amounts are drawn before any row is written: the income depends on their
                // total, and the entries need the id of the month row that holds that income. They
                // stay in plan order, so amounts[e] belongs to plan[e].
                amounts.push_back(amount_in_month(entry, price_level, random));
                scheduled += amounts.back();
            }
            // Mostly a little more comes in than goes out; now and then a lean month.
            double income = std::round(scheduled * random.between(0.92, 1.15) / 50.0) * 50.0;
            if (newest && random.chance(0.2)) income = 0;
            std::int64_t month_id =
                month_insert.integer(1, ym.year).integer(2, ym.month).real(3, income).real(4, carry).run();

            for (std::size_t e = 0; e < plan.size(); ++e) {
                const PlannedEntry& entry = plan[e];
                // The newest month is still under way, with about 40% of its entries paid; earlier
                // months have about 93%.
                bool paid = newest ? random.chance(0.4) : random.chance(0.93);
                entry_insert.integer(1, month_id).maybe_integer(2, entry.payment_id).text(3, entry.name);
                entry_insert.real(4, amounts[e]);
                if (paid) {
                    // One roll splits the paid entries: 70% paid exactly the scheduled amount, 20%
                    // paid 85% to 110% of it (34 to 44 for 40), and the remaining 10% are marked
                    // paid with a NULL amount_paid.
                    double roll = random.unit();
                    std::optional<double> paid_amount;
                    if (roll < 0.7)
                        paid_amount = amounts[e];
                    else if (roll < 0.9)
                        paid_amount = pennies(amounts[e] * random.between(0.85, 1.1));
                    entry_insert.maybe_real(5, paid_amount);
                } else {
                    entry_insert.null(5);
                }
                entry_insert.text(6, entry.category).maybe_integer(7, entry.day).integer(8, paid ? 1 : 0);
                // An entry without a day gets a random one for its payment date. The argument of
                // value_or is evaluated even when the day is known, so each paid entry uses up one
                // draw here; making it conditional would change all the data that follows.
                if (paid)
                    entry_insert.text(9, date_in(ym, entry.day.value_or(1 + random.below(28))));
                else
                    entry_insert.null(9);
                entry_insert.maybe_text(10, entry.notes).run();
            }
            counts.entries += static_cast<long>(plan.size());
            // The carry-over rule of the store: scheduled amounts, never below zero.
            carry = std::max(0.0, pennies(carry + income - scheduled));
        }
        // COMMIT is inside the try block, so its failure also leads to the rollback and the close.
        exec(db, "COMMIT");
        counts.months = options.months;
        counts.payments = static_cast<int>(payments.size());
        counts.first_month = first;
        counts.last_month = options.last_month;
    } catch (...) {
        // Both Inserts are already finalized at this point, as the try block's scope has ended.
        // The rollback's own result is ignored, since it fails harmlessly when BEGIN never
        // succeeded, and the first error is the one passed on.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
    return counts;
}

} // namespace paylune::bench
