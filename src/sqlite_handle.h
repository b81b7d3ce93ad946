#pragma once
// A small RAII layer over the sqlite3 C API. Every SQLite failure becomes a StoreError carrying
// SQLite's own message.

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_stmt;
struct sqlite3_value;

namespace paylune {

/// How long an operation waits for a lock another program holds on the file before it fails.
inline constexpr int BUSY_TIMEOUT_MS = 3000;

/// How a connection opens its file: the store's own read-write (creating it when missing), or only reading
/// a file that must already exist.
enum class OpenMode { read_write_create, read_only };

/// Turns off SQLite's memory statistics for the process. They take one lock on every allocation of every
/// connection, which the threads sharing out a long read would otherwise queue for. Only a call before the
/// process's first use of SQLite has any effect; the program makes it first thing.
void leave_out_sqlite_memory_statistics() noexcept;

/// Runs the action once, just before the next connection is opened read-write, and then forgets it; a
/// later call replaces an action not yet run. The action must not throw.
void before_next_read_write_open(std::function<void()> action);
/// Runs the action set by before_next_read_write_open now, unless it has run already.
void run_pending_open_action();

/// One open database connection, closed when it goes out of scope, or a loan of the thread's kept one.
class Connection {
public:
    /// Opens the file, with the busy timeout set.
    explicit Connection(const std::filesystem::path& file, OpenMode mode = OpenMode::read_write_create);
    /// The calling thread's kept read-write connection to the file, opened (creating the file when missing)
    /// when it has none yet or the one it kept no longer serves: the path names another file now (replaced,
    /// removed), something else has changed the file since the last loan (its size or change time), the
    /// file can no longer be read and written, or the process is a fork. `on_open` runs on
    /// each connection opened here, before it is lent. The loan is given back when the value goes out of
    /// scope, rolling back a transaction left open; a connection given back while an exception unwinds is
    /// closed instead. A thread asking again while its kept connection is out gets a connection of its own.
    static Connection kept(const std::filesystem::path& file,
                           const std::function<void(Connection&)>& on_open);
    ~Connection();
    Connection(Connection&& other) noexcept
        : _db(std::exchange(other._db, nullptr)), _lent(other._lent),
          _unwinding_at_loan(other._unwinding_at_loan), _row_visitors(std::move(other._row_visitors)) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// Runs one fixed statement that takes no parameters.
    void execute(std::string_view sql);
    std::int64_t last_insert_id() const;
    sqlite3* handle() const { return _db; }
    /// Throws the connection's last error as a StoreError.
    [[noreturn]] void fail() const;
    /// Makes `name(...)` an aggregate of this connection that hands each row's `arguments` values to
    /// `step` (with `data` as its sqlite3_user_data) and yields NULL: a statement run through it passes
    /// its rows to the program without SQLite building a result. A kept connection drops it when given back.
    void add_row_visitor(const char* name, int arguments, void* data,
                         void (*step)(sqlite3_context*, int, sqlite3_value**));

private:
    Connection(sqlite3* lent, int unwinding) : _db(lent), _lent(true), _unwinding_at_loan(unwinding) {}
    void _give_back() noexcept;

    sqlite3* _db = nullptr;
    bool _lent = false;
    int _unwinding_at_loan = 0;
    std::vector<std::pair<std::string, int>> _row_visitors;
};

/// Closes the calling thread's kept connection unless it is lent out; the next Connection::kept opens one.
void close_kept_connection();

/// One prepared statement with `?` parameters, finalized when it goes out of scope.
/// Columns are read by name, or by their place in the result where a statement reads many rows; NULL
/// and values of an unexpected storage class are read safely.
class Statement {
public:
    Statement(Connection& connection, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, std::integral auto value) { bind_int64(index, static_cast<std::int64_t>(value)); }
    void bind(int index, std::floating_point auto value) { bind_double(index, static_cast<double>(value)); }
    void bind(int index, std::string_view value);
    void bind(int index, std::nullopt_t);
    template <typename T> void bind(int index, const std::optional<T>& value) {
        if (value)
            bind(index, *value);
        else
            bind(index, std::nullopt);
    }
    /// Binds the values to parameters 1, 2, ... in order.
    template <typename... Values> Statement& bind_all(const Values&... values) {
        int index = 0;
        (bind(++index, values), ...);
        return *this;
    }

    /// Advances to the next row; false when there are no more.
    bool step();
    /// Runs a statement that yields no rows to its end.
    void run();
    /// Makes the statement ready to run again, its parameters unbound.
    void reset();

    std::int64_t int64(std::string_view column) const;
    double real(std::string_view column) const;
    /// The column as text; empty for NULL.
    std::string text(std::string_view column) const;
    std::optional<std::int64_t> optional_int64(std::string_view column) const;
    std::optional<double> optional_real(std::string_view column) const;
    std::optional<std::string> optional_text(std::string_view column) const;

    /// The same, by the column's place in the result (0 for the first).
    std::int64_t int64_at(int index) const;
    double real_at(int index) const;
    std::string text_at(int index) const;
    std::optional<std::int64_t> optional_int64_at(int index) const;
    std::optional<double> optional_real_at(int index) const;
    std::optional<std::string> optional_text_at(int index) const;

private:
    void bind_int64(int index, std::int64_t value);
    void bind_double(int index, double value);
    void check_bind(int rc) const;
    int index_of(std::string_view column) const;
    bool is_null(int index) const;

    Connection& _connection;
    sqlite3_stmt* _stmt = nullptr;
    std::map<std::string, int, std::less<>> _columns;
};

/// A write transaction (BEGIN IMMEDIATE), rolled back when it goes out of scope uncommitted.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Connection& _connection;
    bool _committed = false;
};

} // namespace paylune
