// Kills crash_writer with SIGKILL at random moments while it writes to the store, and after every kill
// checks the file as the next start would find it: SQLite's integrity check passes, every operation
// the writer reported is in the file, at most the one operation in flight is there unreported, and
// every month holds all the entries it was seeded with (or does not exist).
//
// PAYLUNE_CRASH_KILLS sets the number of kills (200 by default; e.g. 5000 for a long run) and
// PAYLUNE_CRASH_SEED the seed of the kill moments.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crash_plan.h"
#include "support/files.h"
#include "support/raw_db.h"

extern char** environ;

namespace {

namespace plan = paylune::crash_plan;

int env_number(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

// ---- what the writer reported ----

struct Reported {
    std::map<std::int64_t, int> payments;                                 // id -> n
    std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> months; // id -> year, month
    std::map<std::int64_t, std::pair<std::int64_t, double>> entries;      // id -> month id, amount
    std::map<std::int64_t, double> paid;                                  // entry id -> amount paid
    std::map<std::int64_t, double> income;                                // month id -> income
    std::size_t lines = 0;

    void add(const std::string& line) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        std::int64_t a = 0, b = 0;
        if (kind == "payment") {
            int n = 0;
            in >> a >> n;
            payments[a] = n;
        } else if (kind == "month") {
            std::int64_t year = 0, month = 0;
            in >> a >> year >> month;
            months[a] = {year, month};
        } else if (kind == "entry") {
            double amount = 0;
            in >> a >> b >> amount;
            entries[b] = {a, amount};
        } else if (kind == "paid") {
            double amount = 0;
            in >> a >> amount;
            paid[a] = amount;
        } else if (kind == "income") {
            double amount = 0;
            in >> a >> amount;
            income[a] = amount;
        } else {
            ADD_FAILURE() << "unknown report line: " << line;
            return;
        }
        ++lines;
    }
};

// ---- the file as the next start finds it ----

/// Read-write, as the program opens it: a transaction cut short is rolled back here. A failure is kept
/// in error() for the check to report, and text values end at their first NUL.
class Db : public paylune::testing::RawConnection {
public:
    explicit Db(const std::filesystem::path& file)
        : RawConnection(file, {paylune::testing::keep_failure, paylune::testing::TextValues::up_to_nul,
                               SQLITE_OPEN_READWRITE}) {}
};

struct FileMonth {
    std::int64_t year = 0, month = 0;
    double income = 0;
    std::multiset<std::string> entry_copies; // what a copy into the next month would carry
    std::multiset<std::string> seeded;       // entries not added by hand in this month
};

struct FileEntry {
    std::int64_t month_id = 0;
    std::string name;
    double amount = 0;
    bool paid = false;
    std::optional<double> amount_paid;
    bool dated = false;
};

const char* const ENTRY_SIGNATURE =
    "quote(name)||'|'||quote(amount)||'|'||quote(category)||'|'||"
    "quote(day_of_month)||'|'||quote(recurring_payment_id)||'|'||quote(notes)";

std::optional<double> real_of(const std::string& text) {
    if (text == "NULL") return std::nullopt;
    return std::stod(text);
}

/// Checks the file after one kill; returns the problems found. `seen_unreported` collects what was in
/// the file without having been reported, so each kill may add at most one such operation.
std::vector<std::string> check_file(const std::filesystem::path& file, const Reported& reported,
                                    std::set<std::string>& seen_unreported) {
    std::vector<std::string> problems;
    auto problem = [&](const std::string& text) { problems.push_back(text); };
    if (!std::filesystem::exists(file)) {
        if (reported.lines) problem("the file is gone although operations were reported");
        return problems;
    }
    Db db(file);
    if (!db.error().empty()) return {db.error()};
    auto integrity = db.rows("PRAGMA integrity_check");
    if (integrity.size() != 1 || integrity[0][0] != "ok")
        problem("integrity check: " + (integrity.empty() ? db.error() : integrity[0][0]));
    auto tables = db.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name IN "
                          "('recurring_payments', 'months', 'month_entries')");
    if (tables.size() < 3) {
        // Killed during the first start: the tables come with the next one.
        if (reported.lines) problem("tables missing although operations were reported");
        return problems;
    }
    if (!db.rows("PRAGMA foreign_key_check").empty()) problem("an entry names a month that does not exist");

    std::map<std::int64_t, std::string> payment_names;
    std::multiset<std::string> recurring_seed;
    for (auto& row :
         db.rows(std::string("SELECT id, name, quote(name)||'|'||quote(amount)||'|'||quote(category)||"
                             "'|'||quote(day_of_month)||'|'||quote(id)||'|'||'NULL' "
                             "FROM recurring_payments"))) {
        payment_names[std::stoll(row[0])] = row[1];
        recurring_seed.insert(row[2]);
    }
    std::map<std::int64_t, FileMonth> months;
    std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> month_ids;
    for (auto& row : db.rows("SELECT id, year, month, income FROM months")) {
        FileMonth& month = months[std::stoll(row[0])];
        month.year = std::stoll(row[1]);
        month.month = std::stoll(row[2]);
        month.income = real_of(row[3]).value_or(0);
        month_ids[{month.year, month.month}] = std::stoll(row[0]);
    }
    std::map<std::int64_t, FileEntry> entries;
    for (auto& row :
         db.rows(std::string("SELECT id, month_id, name, amount, is_paid, amount_paid, date_paid, ") +
                 ENTRY_SIGNATURE + " FROM month_entries")) {
        FileEntry& entry = entries[std::stoll(row[0])];
        entry.month_id = std::stoll(row[1]);
        entry.name = row[2];
        entry.amount = std::stod(row[3]);
        entry.paid = row[4] == "1";
        entry.amount_paid = real_of(row[5]);
        entry.dated = row[6] != "NULL";
        auto month = months.find(entry.month_id);
        if (month == months.end()) continue;
        month->second.entry_copies.insert(row[7]);
        if (!plan::is_added_in(entry.name, plan::key_of(month->second.year, month->second.month)))
            month->second.seeded.insert(row[7]);
    }
    if (!db.error().empty()) problem("reading the file: " + db.error());

    // Every reported operation is in the file.
    for (auto& [id, n] : reported.payments)
        if (payment_names[id] != plan::payment_name(n))
            problem("reported payment " + std::to_string(id) + " is missing");
    for (auto& [id, key] : reported.months) {
        auto month = months.find(id);
        if (month == months.end() || month->second.year != key.first || month->second.month != key.second)
            problem("reported month " + std::to_string(id) + " is missing");
    }
    for (auto& [id, added] : reported.entries) {
        auto entry = entries.find(id);
        if (entry == entries.end() || entry->second.month_id != added.first ||
            entry->second.amount != added.second)
            problem("reported entry " + std::to_string(id) + " is missing");
    }
    for (auto& [id, amount] : reported.paid) {
        auto entry = entries.find(id);
        if (entry == entries.end() || !entry->second.paid || entry->second.amount_paid != amount ||
            !entry->second.dated)
            problem("entry " + std::to_string(id) + " reported paid is not paid in the file");
    }
    for (auto& [id, income] : reported.income)
        if (!months.count(id) || months[id].income != income)
            problem("reported income of month " + std::to_string(id) + " is missing");

    // Every month holds exactly the entries it was seeded with, besides those added by hand.
    for (auto& [id, month] : months) {
        auto previous_key = month.month > 1 ? std::pair{month.year, month.month - 1}
                                            : std::pair{month.year - 1, std::int64_t{12}};
        auto previous = month_ids.find(previous_key);
        const auto& expected =
            previous != month_ids.end() ? months[previous->second].entry_copies : recurring_seed;
        if (month.seeded != expected)
            problem("month " + plan::key_of(month.year, month.month) + " has " +
                    std::to_string(month.seeded.size()) + " seeded entries, expected " +
                    std::to_string(expected.size()));
    }
    if (payment_names.size() > static_cast<std::size_t>(plan::PAYMENTS))
        problem("a recurring payment was added twice");

    // At most the one operation in flight at the kill is in the file without having been reported.
    std::vector<std::string> unreported;
    for (auto& [id, name] : payment_names)
        if (!reported.payments.count(id)) unreported.push_back("payment " + std::to_string(id));
    for (auto& [id, month] : months) {
        if (!reported.months.count(id)) unreported.push_back("month " + std::to_string(id));
        if (month.income != 0 && !reported.income.count(id))
            unreported.push_back("income " + std::to_string(id));
    }
    for (auto& [id, entry] : entries) {
        auto month = months.find(entry.month_id);
        bool by_hand = month != months.end() &&
                       plan::is_added_in(entry.name, plan::key_of(month->second.year, month->second.month));
        if (by_hand && !reported.entries.count(id)) unreported.push_back("entry " + std::to_string(id));
        if (entry.paid && !reported.paid.count(id)) unreported.push_back("paid " + std::to_string(id));
    }
    std::size_t fresh = 0;
    for (const auto& item : unreported)
        fresh += seen_unreported.insert(item).second ? 1 : 0;
    if (fresh > 1)
        problem(std::to_string(fresh) + " operations were written that were never started one at a time");
    return problems;
}

// ---- the writer process ----

class Writer {
public:
    explicit Writer(const std::filesystem::path& file) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        _read_fd = fds[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::string program = PAYLUNE_CRASH_WRITER;
        std::string path = file.string();
        char* argv[] = {program.data(), path.data(), nullptr};
        int rc = posix_spawn(&_pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) throw std::runtime_error("cannot start " + program);
    }
    ~Writer() {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        ::close(_read_fd);
    }

    /// Collects report lines until the moment has passed.
    void read_for(std::chrono::microseconds span) {
        auto deadline = std::chrono::steady_clock::now() + span;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            pollfd fd{_read_fd, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left.count())) > 0 && !drain_once()) return;
        }
    }

    /// Kills the writer and gives how it ended (it must not have stopped by itself).
    std::string kill_and_reap() {
        ::kill(_pid, SIGKILL);
        int status = 0;
        ::waitpid(_pid, &status, 0);
        _pid = -1;
        while (drain_once()) {
        }
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return {};
        return "the writer stopped by itself with status " +
               std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }

    /// The complete lines read so far, taken.
    std::vector<std::string> take_lines() {
        std::vector<std::string> lines;
        std::size_t end;
        while ((end = _buffer.find('\n')) != std::string::npos) {
            lines.push_back(_buffer.substr(0, end));
            _buffer.erase(0, end + 1);
        }
        return lines;
    }

private:
    bool drain_once() {
        char chunk[4096];
        ssize_t n = ::read(_read_fd, chunk, sizeof chunk);
        if (n <= 0) return false;
        _buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    pid_t _pid = -1;
    int _read_fd = -1;
    std::string _buffer;
};

class CrashSafety : public ::testing::Test {
protected:
    paylune::testing::ScratchFolder _scratch{"paylune-crash"};
    const std::filesystem::path& _folder = _scratch.path();
};

TEST_F(CrashSafety, KilledWriterLeavesEveryReportedOperationAndWholeMonths) {
    const int kills = env_number("PAYLUNE_CRASH_KILLS", 200);
    const unsigned seed = static_cast<unsigned>(env_number("PAYLUNE_CRASH_SEED", 20250601));
    std::mt19937 random(seed);
    // Mostly inside the first few operations of a run (start-up and opening a month included), now and
    // then after many.
    std::uniform_int_distribution<int> short_moment(0, 30000), long_moment(30000, 250000);
    std::bernoulli_distribution long_run(0.1);

    const std::filesystem::path file = _folder / "data" / "paylune.db";
    std::filesystem::create_directories(file.parent_path());
    Reported reported;
    std::set<std::string> seen_unreported;
    int journals_left = 0, unreported_found = 0;
    for (int kill = 1; kill <= kills; ++kill) {
        int moment = long_run(random) ? long_moment(random) : short_moment(random);
        {
            Writer writer(file);
            writer.read_for(std::chrono::microseconds(moment));
            std::string ended = writer.kill_and_reap();
            ASSERT_EQ(ended, "") << "kill " << kill << " (seed " << seed << ")";
            for (const auto& line : writer.take_lines())
                reported.add(line);
        }
        std::error_code ignored;
        if (std::filesystem::file_size(file.string() + "-journal", ignored) > 0 && !ignored) ++journals_left;
        std::size_t before = seen_unreported.size();
        std::vector<std::string> problems = check_file(file, reported, seen_unreported);
        unreported_found += static_cast<int>(seen_unreported.size() - before);
        std::string all;
        for (const auto& p : problems)
            all += "\n  " + p;
        ASSERT_TRUE(problems.empty())
            << "after kill " << kill << " at " << moment << " us (seed " << seed << "):" << all;
    }
    std::printf("%d kills: %zu operations reported, %d kills left a journal to roll back, %d operations were "
                "committed but killed before their report\n",
                kills, reported.lines, journals_left, unreported_found);
    // The runs exercised every kind of write (otherwise the checks above had nothing to find).
    EXPECT_FALSE(reported.payments.empty());
    EXPECT_FALSE(reported.months.empty());
    EXPECT_FALSE(reported.entries.empty());
    EXPECT_FALSE(reported.paid.empty());
    EXPECT_FALSE(reported.income.empty());
}

} // namespace
