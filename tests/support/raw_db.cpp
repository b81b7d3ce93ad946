/*
 * Wraps one sqlite3 connection and turns failed calls into text for the policy's callback.
 * Statements whose rows are not wanted go through sqlite3_exec; queries are prepared, stepped and
 * finalized. Reported errors end in fail(), which stores the text before calling back. Since the
 * callback may throw or return, SQLite resources are released before it, and the methods have an
 * empty value or zero to give back after it.
 */
#include "support/raw_db.h"

#include <stdexcept>

namespace paylune::testing {

void throw_failure(const std::string& what) {
    throw std::runtime_error(what);
}

void keep_failure(const std::string&) {}

RawConnection::RawConnection(const std::filesystem::path& file, RawPolicy policy) : _policy(policy) {
    // SQLite can hand out a handle even when opening fails, and it has to be closed here: if the
    // callback throws out of this constructor, the destructor does not run.
    if (sqlite3_open_v2(file.c_str(), &_db, _policy.open_flags, nullptr) != SQLITE_OK) {
        std::string message = _db ? sqlite3_errmsg(_db) : "out of memory";
        sqlite3_close_v2(_db);
        // Null marks the missing connection for the other methods when the callback returns
        // instead of throwing.
        _db = nullptr;
        fail("cannot open " + file.string() + ": " + message);
        return;
    }
    if (_policy.busy_timeout_ms > 0) sqlite3_busy_timeout(_db, _policy.busy_timeout_ms);
}

RawConnection::~RawConnection() {
    sqlite3_close_v2(_db);
}

void RawConnection::fail(const std::string& what) {
    _error = what;
    _policy.report_failure(what);
}

std::string RawConnection::try_exec(const std::string& sql) {
    if (!_db) return "no connection";
    char* error = nullptr;
    int rc = sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &error);
    // The text is copied before sqlite3_free releases it. When SQLite gave none, the result code
    // supplies the words.
    std::string message = rc == SQLITE_OK ? "" : (error ? error : sqlite3_errstr(rc));
    sqlite3_free(error);
    return message;
}

void RawConnection::exec(const std::string& sql) {
    std::string error = try_exec(sql);
    if (!error.empty()) fail(sql + ": " + error);
}

RawConnection::Rows RawConnection::rows(const std::string& sql) {
    Rows result;
    if (!_db) {
        fail(sql + ": no connection");
        return result;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        fail(sql + ": " + sqlite3_errmsg(_db));
        return result;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            // The text is fetched before the byte count, because fetching may convert the value:
            // an integer 42 becomes "42", 2 bytes long. SQL NULL comes back as a null pointer.
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            if (!text)
                row.emplace_back("NULL");
            else if (_policy.text == TextValues::every_byte)
                row.emplace_back(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
            else
                row.emplace_back(text);
        }
        result.push_back(std::move(row));
    }
    std::string error = rc == SQLITE_DONE ? "" : sqlite3_errmsg(_db);
    // Finalized before reporting, or a throwing callback would leak the statement.
    sqlite3_finalize(stmt);
    if (!error.empty()) fail(sql + ": " + error);
    return result;
}

std::string RawConnection::one(const std::string& sql) {
    Rows result = rows(sql);
    if (result.size() != 1 || result[0].size() != 1) {
        fail(sql + " gave " + std::to_string(result.size()) + " rows");
        return {};
    }
    return result[0][0];
}

std::int64_t RawConnection::scalar(const std::string& sql) {
    if (!_db) {
        fail(sql + ": no connection");
        return 0;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        fail(sql + ": " + sqlite3_errmsg(_db));
        return 0;
    }
    int rc = sqlite3_step(stmt);
    std::int64_t value = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
    // SQLITE_DONE means no row, which is not a failure here: the value stays 0.
    std::string error = rc == SQLITE_ROW || rc == SQLITE_DONE ? "" : sqlite3_errmsg(_db);
    sqlite3_finalize(stmt);
    if (!error.empty()) fail(sql + ": " + error);
    return value;
}

std::vector<std::string> RawConnection::column_names(const std::string& table) {
    std::vector<std::string> names;
    for (const auto& row : rows("SELECT name FROM pragma_table_info('" + table + "')"))
        names.push_back(row[0]);
    return names;
}

} // namespace paylune::testing
