#pragma once
// The store tests' GoogleTest pieces: a fresh database per test, and another program's connection
// whose failures are test failures that let the test go on.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "clock.h"
#include "database.h"
#include "support/files.h"
#include "support/raw_db.h"

namespace paylune::testing {

using Rows = RawConnection::Rows;

/// Reports the failure to GoogleTest (ADD_FAILURE) and lets the call go on.
inline void add_test_failure(const std::string& what) {
    ADD_FAILURE() << what;
}

/// Another program's connection as the store tests use it: a failure is a test failure, and text
/// values end at their first NUL, as a C string does.
inline constexpr RawPolicy CHECKED_C_STRINGS{add_test_failure, TextValues::up_to_nul};

/// A connection of "another program" to a database file; every call expects success.
class RawDb : public RawConnection {
public:
    explicit RawDb(const std::filesystem::path& file) : RawConnection(file, CHECKED_C_STRINGS) {}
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
