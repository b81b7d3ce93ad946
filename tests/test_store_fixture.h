#pragma once
// Shared pieces of the store tests: a fresh database per test and direct access to the file through
// the sqlite3 C API, so tests can see what the file holds and play another program writing to it.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "clock.h"
#include "database.h"
#include "support/files.h"

namespace paylune::testing {

using Rows = std::vector<std::vector<std::string>>;

/// A connection of "another program" to a database file; every call expects success.
class RawDb {
public:
    explicit RawDb(const std::filesystem::path& file) {
        if (sqlite3_open_v2(file.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK)
            ADD_FAILURE() << "cannot open " << file;
    }
    ~RawDb() { sqlite3_close_v2(_db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << (error ? error : "?");
        sqlite3_free(error);
    }

    /// Every row of the query, each value as text, NULL as "NULL".
    Rows rows(const std::string& sql) {
        Rows result;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(_db);
            return result;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const unsigned char* text = sqlite3_column_text(stmt, i);
                row.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
            result.push_back(row);
        }
        sqlite3_finalize(stmt);
        return result;
    }

    /// The single value of a query giving one row of one column.
    std::string one(const std::string& sql) {
        Rows result = rows(sql);
        if (result.size() != 1 || result[0].size() != 1) {
            ADD_FAILURE() << sql << " gave " << result.size() << " rows";
            return {};
        }
        return result[0][0];
    }

    std::vector<std::string> column_names(const std::string& table) {
        std::vector<std::string> names;
        for (const auto& row : rows("SELECT name FROM pragma_table_info('" + table + "')"))
            names.push_back(row[0]);
        return names;
    }

private:
    sqlite3* _db = nullptr;
};

/// Each test on a fresh database file in data/ of its own temporary folder, prepared by init_db.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_db_path(data_folder() / "paylune.db");
        init_db();
    }
    void TearDown() override { set_fixed_clock(std::nullopt); }

    std::filesystem::path data_folder() const { return _temp.path() / "data"; }
    std::filesystem::path file() const { return db_path(); }
    std::string bytes() const { return file_bytes(file()); }

    /// Sets what the store cannot set itself, as another program would.
    void set_savings_in(std::int64_t month_id, double savings) {
        RawDb(file()).exec("UPDATE months SET savings_from_previous = " + std::to_string(savings) +
                           " WHERE id = " + std::to_string(month_id));
    }
    std::int64_t count(const std::string& table, const std::string& where = "1") {
        return std::stoll(RawDb(file()).one("SELECT COUNT(*) FROM " + table + " WHERE " + where));
    }

    TempFolder _temp;
};

} // namespace paylune::testing
