#pragma once
// Another program's connection to a database file, through the sqlite3 C API: tests use it to see
// what the file holds and to change it behind the store's back; benchmarks use it for set-up work
// outside the timed region. No Qt and no test framework: how a failure is reported is the caller's
// choice (see RawPolicy), so one class serves GoogleTest, Qt Test and the benchmarks.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace paylune::testing {

/// How a text value is read from a row.
enum class TextValues {
    every_byte, ///< all sqlite3_column_bytes() bytes, a NUL inside the value included
    up_to_nul,  ///< the C string: the value stops at its first NUL
};

/// Throws std::runtime_error with the text: the default way a failure is reported.
[[noreturn]] void throw_failure(const std::string& what);
/// Reports nothing: the caller reads RawConnection::error() itself.
void keep_failure(const std::string& what);

struct RawPolicy {
    /// Called with what went wrong (the statement and SQLite's message). When it returns instead of
    /// throwing, the call goes on as far as it can: no rows, an empty value, a zero.
    void (*report_failure)(const std::string& what) = throw_failure;
    TextValues text = TextValues::every_byte;
    int open_flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int busy_timeout_ms = 0; ///< 0: a locked file fails at once
};

class RawConnection {
public:
    using Rows = std::vector<std::vector<std::string>>;

    explicit RawConnection(const std::filesystem::path& file, RawPolicy policy = {});
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    sqlite3* handle() const { return _db; }
    /// The last failure, empty while there has been none.
    const std::string& error() const { return _error; }

    /// Runs statements; gives SQLite's message on failure, empty on success. Reports nothing.
    std::string try_exec(const std::string& sql);
    /// Runs statements; a failure is reported.
    void exec(const std::string& sql);

    /// Every row of the query, each value as text, NULL as "NULL".
    Rows rows(const std::string& sql);
    /// The single value of a query giving one row of one column; anything else is a failure.
    std::string one(const std::string& sql);
    /// The first column of the first row as an integer, 0 when the query gives no row.
    std::int64_t scalar(const std::string& sql);
    /// The table's column names, in order.
    std::vector<std::string> column_names(const std::string& table);

private:
    void fail(const std::string& what);

    sqlite3* _db = nullptr;
    RawPolicy _policy;
    std::string _error;
};

} // namespace paylune::testing
