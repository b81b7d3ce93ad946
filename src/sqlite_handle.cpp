#include "sqlite_handle.h"

#include "store_error.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace paylune {
namespace {

std::function<void()>& pending_open_action() {
    static std::function<void()> action;
    return action;
}

} // namespace

void leave_out_sqlite_memory_statistics() noexcept {
    // SQLITE_MISUSE once SQLite has started: the statistics then stay as they are.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

void before_next_read_write_open(std::function<void()> action) {
    pending_open_action() = std::move(action);
}

void run_pending_open_action() {
    // Dropped before it runs, so the connections the action opens itself do not run it again.
    if (std::function<void()> action = std::exchange(pending_open_action(), {})) action();
}

Connection::Connection(const std::filesystem::path& file, OpenMode mode) {
    if (mode == OpenMode::read_write_create) run_pending_open_action();
    int flags =
        mode == OpenMode::read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(file.c_str(), &_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
        sqlite3_close_v2(_db);
        _db = nullptr;
        throw StoreError(message + ": " + file.string());
    }
    sqlite3_busy_timeout(_db, BUSY_TIMEOUT_MS);
}

namespace {

/// Which file a kept connection has open, as the connection last left it, and in which process.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t changed_ns = 0;
    pid_t process = 0;
    bool operator==(const FileIdentity&) const = default;
};

/// The file at the path as a connection kept for it needs it: one that can be read and written.
std::optional<FileIdentity> usable_file_at(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    if (::access(file.c_str(), R_OK | W_OK) != 0) return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino, status.st_size,
                        std::int64_t{status.st_ctim.tv_sec} * 1'000'000'000 + status.st_ctim.tv_nsec,
                        ::getpid()};
}

/// A thread's kept connection. While it is open its descriptor holds the file's inode, so no other file
/// can come to have the same device and inode numbers meanwhile. It is lent again only while the file is
/// as the connection left it (its size and change time): after anything else has written to the file, or
/// copied another over it, a connection opened afresh reads it, with nothing of it cached. (SQLite's own
/// check, a counter in the file's header, cannot tell apart two files whose counters agree.)
struct KeptConnection {
    sqlite3* db = nullptr;
    std::string path;
    FileIdentity identity;
    bool lent = false;

    void close() noexcept {
        // A fork's copy belongs to the parent: closing it here could roll back or unlock the parent's work.
        if (db && identity.process == ::getpid()) sqlite3_close_v2(db);
        db = nullptr;
    }
    ~KeptConnection() { close(); }
};

KeptConnection& kept_connection() {
    thread_local KeptConnection kept;
    return kept;
}

} // namespace

Connection Connection::kept(const std::filesystem::path& file,
                            const std::function<void(Connection&)>& on_open) {
    KeptConnection& kept = kept_connection();
    if (kept.lent) {
        Connection own(file);
        on_open(own);
        return own;
    }
    // The daily backup waits for the next read-write open; a loan stands for one.
    run_pending_open_action();
    const std::optional<FileIdentity> now = usable_file_at(file);
    if (kept.db && (!now || *now != kept.identity || kept.path != file.string())) kept.close();
    if (!kept.db) {
        Connection opened(file);
        on_open(opened);
        // Kept only when the file it has open is the one the path names now, usable as the store.
        const std::optional<FileIdentity> opened_file = usable_file_at(file);
        if (!opened_file) return opened;
        kept.db = std::exchange(opened._db, nullptr);
        kept.path = file.string();
        kept.identity = *opened_file;
    }
    kept.lent = true;
    return Connection(kept.db, std::uncaught_exceptions());
}

void close_kept_connection() {
    KeptConnection& kept = kept_connection();
    if (!kept.lent) kept.close();
}

void Connection::_give_back() noexcept {
    KeptConnection& kept = kept_connection();
    kept.lent = false;
    bool keep =
        std::uncaught_exceptions() == _unwinding_at_loan && sqlite3_next_stmt(_db, nullptr) == nullptr;
    // A visitor's data lives only as long as the call that added it.
    for (const auto& [name, arguments] : _row_visitors)
        keep = keep && sqlite3_create_function(_db, name.c_str(), arguments, SQLITE_UTF8, nullptr, nullptr,
                                               nullptr, nullptr) == SQLITE_OK;
    if (keep && !sqlite3_get_autocommit(_db))
        keep = sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
    // The file as this loan leaves it: what it wrote is no change from outside.
    const std::optional<FileIdentity> left = keep ? usable_file_at(kept.path) : std::nullopt;
    if (left && left->device == kept.identity.device && left->inode == kept.identity.inode)
        kept.identity = *left;
    else
        kept.close();
}

Connection::~Connection() {
    if (!_db) return;
    if (_lent)
        _give_back();
    else
        sqlite3_close_v2(_db);
}

namespace {

void yield_null(sqlite3_context* context) {
    sqlite3_result_null(context);
}

} // namespace

void Connection::add_row_visitor(const char* name, int arguments, void* data,
                                 void (*step)(sqlite3_context*, int, sqlite3_value**)) {
    if (sqlite3_create_function(_db, name, arguments, SQLITE_UTF8, data, nullptr, step, yield_null) !=
        SQLITE_OK)
        fail();
    _row_visitors.emplace_back(name, arguments);
}

void Connection::execute(std::string_view sql) {
    Statement(*this, sql).run();
}

std::int64_t Connection::last_insert_id() const {
    return sqlite3_last_insert_rowid(_db);
}

void Connection::fail() const {
    throw StoreError(sqlite3_errmsg(_db));
}

Statement::Statement(Connection& connection, std::string_view sql) : _connection(connection) {
    int rc =
        sqlite3_prepare_v2(connection.handle(), sql.data(), static_cast<int>(sql.size()), &_stmt, nullptr);
    if (rc != SQLITE_OK) connection.fail();
    int count = sqlite3_column_count(_stmt);
    for (int index = 0; index < count; ++index) {
        const char* name = sqlite3_column_name(_stmt, index);
        if (name) _columns.emplace(name, index);
    }
}

Statement::~Statement() {
    sqlite3_finalize(_stmt);
}

void Statement::bind(int index, std::string_view value) {
    // A null pointer would bind NULL rather than empty text.
    const char* data = value.data() ? value.data() : "";
    check_bind(sqlite3_bind_text(_stmt, index, data, static_cast<int>(value.size()), SQLITE_TRANSIENT));
}

void Statement::bind(int index, std::nullopt_t) {
    check_bind(sqlite3_bind_null(_stmt, index));
}

void Statement::bind_int64(int index, std::int64_t value) {
    check_bind(sqlite3_bind_int64(_stmt, index, value));
}

void Statement::bind_double(int index, double value) {
    check_bind(sqlite3_bind_double(_stmt, index, value));
}

void Statement::check_bind(int rc) const {
    if (rc != SQLITE_OK) _connection.fail();
}

bool Statement::step() {
    int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    _connection.fail();
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    sqlite3_reset(_stmt);
    sqlite3_clear_bindings(_stmt);
}

int Statement::index_of(std::string_view column) const {
    auto found = _columns.find(column);
    if (found == _columns.end())
        throw StoreError("no column named " + std::string(column) + " in the result");
    return found->second;
}

bool Statement::is_null(int index) const {
    return sqlite3_column_type(_stmt, index) == SQLITE_NULL;
}

std::int64_t Statement::int64(std::string_view column) const {
    return int64_at(index_of(column));
}

double Statement::real(std::string_view column) const {
    return real_at(index_of(column));
}

std::string Statement::text(std::string_view column) const {
    return text_at(index_of(column));
}

std::optional<std::int64_t> Statement::optional_int64(std::string_view column) const {
    return optional_int64_at(index_of(column));
}

std::optional<double> Statement::optional_real(std::string_view column) const {
    return optional_real_at(index_of(column));
}

std::optional<std::string> Statement::optional_text(std::string_view column) const {
    return optional_text_at(index_of(column));
}

std::int64_t Statement::int64_at(int index) const {
    return sqlite3_column_int64(_stmt, index);
}

double Statement::real_at(int index) const {
    return sqlite3_column_double(_stmt, index);
}

std::string Statement::text_at(int index) const {
    const unsigned char* data = sqlite3_column_text(_stmt, index);
    if (!data) {
        if (!is_null(index)) _connection.fail(); // out of memory while converting
        return {};
    }
    int size = sqlite3_column_bytes(_stmt, index);
    return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
}

std::optional<std::int64_t> Statement::optional_int64_at(int index) const {
    if (is_null(index)) return std::nullopt;
    return int64_at(index);
}

std::optional<double> Statement::optional_real_at(int index) const {
    if (is_null(index)) return std::nullopt;
    return real_at(index);
}

std::optional<std::string> Statement::optional_text_at(int index) const {
    if (is_null(index)) return std::nullopt;
    return text_at(index);
}

Transaction::Transaction(Connection& connection) : _connection(connection) {
    _connection.execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    // Never throw from a destructor: it may run during unwinding. SQLite may already have rolled back.
    if (!_committed && !sqlite3_get_autocommit(_connection.handle()))
        sqlite3_exec(_connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    _connection.execute("COMMIT");
    _committed = true;
}

} // namespace paylune
