#pragma once
// Shared pieces of the reliability tests: a scratch folder, a file's bytes, another program's connection
// through the sqlite3 C API, and running a check as an ordinary user.

#include <grp.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/files.h"

namespace paylune::reliability {

using testing::file_bytes;
using testing::put_file;
using testing::ScratchFolder;

/// Another program's connection to a database file, through the sqlite3 C API.
class RawDb {
public:
    explicit RawDb(const std::filesystem::path& file, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
        if (sqlite3_open_v2(file.c_str(), &_db, flags, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.string() + ": " + sqlite3_errmsg(_db));
    }
    ~RawDb() { sqlite3_close_v2(_db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;
    sqlite3* handle() const { return _db; }

    /// Runs statements; gives SQLite's message on failure, empty on success.
    std::string try_exec(const std::string& sql) {
        char* error = nullptr;
        int rc = sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &error);
        std::string message = rc == SQLITE_OK ? "" : (error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        return message;
    }
    void exec(const std::string& sql) {
        std::string error = try_exec(sql);
        if (!error.empty()) throw std::runtime_error(sql + ": " + error);
    }

    /// Every row of the query, each value as SQL text (quote()), so types and bytes show.
    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        std::vector<std::vector<std::string>> result;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(_db));
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const unsigned char* text = sqlite3_column_text(stmt, i);
                int size = sqlite3_column_bytes(stmt, i);
                row.emplace_back(text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
                                      : "NULL");
            }
            result.push_back(std::move(row));
        }
        std::string error = rc == SQLITE_DONE ? "" : sqlite3_errmsg(_db);
        sqlite3_finalize(stmt);
        if (!error.empty()) throw std::runtime_error(sql + ": " + error);
        return result;
    }

    std::vector<std::string> column_names(const std::string& table) {
        std::vector<std::string> names;
        for (auto& row : rows("PRAGMA table_info(" + table + ")")) names.push_back(row[1]);
        return names;
    }

private:
    sqlite3* _db = nullptr;
};

/// The outcome of a check run as an ordinary user.
struct Unprivileged {
    bool ran = false;       ///< false when this process could not become an ordinary user
    std::string problems;   ///< empty when the check found nothing wrong
};

/// Runs a check in a child process that is not root (root ignores file permissions). The check returns
/// its problems as text, empty when all is well. The folders it uses must be open to others.
inline Unprivileged run_unprivileged(const std::function<std::string()>& check) {
    int fds[2];
    if (::pipe(fds) != 0) return {false, "pipe failed"};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0) {
            const gid_t nogroup = 65534;
            const uid_t nobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(nobody) != 0) ::_exit(77);
        }
        std::string problems;
        try {
            problems = check();
        } catch (const std::exception& failure) {
            problems = std::string("unexpected exception: ") + failure.what();
        }
        if (!problems.empty() && ::write(fds[1], problems.data(), problems.size()) < 0) ::_exit(3);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string problems;
    char chunk[1024];
    ssize_t n;
    while ((n = ::read(fds[0], chunk, sizeof chunk)) > 0) problems.append(chunk, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return {false, ""};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) problems += " (the check ended abnormally)";
    return {true, problems};
}

/// Opens a folder and the folders above it to other users, so an ordinary user can reach it.
inline void open_to_others(const std::filesystem::path& folder) {
    std::filesystem::permissions(folder,
                                 std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
}

/// A second process holding a lock on the file from construction until release().
class LockHolder {
public:
    /// `statements` takes the lock, e.g. "BEGIN EXCLUSIVE" or a read inside an open transaction.
    LockHolder(const std::filesystem::path& file, const std::string& statements) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
        _pid = ::fork();
        if (_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            char byte = 'x';
            try {
                RawDb db(file);
                db.exec(statements);
                byte = 'r';
                if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
                ::read(release[0], &byte, 1);
                db.exec("ROLLBACK");
            } catch (const std::exception& failure) {
                std::fprintf(stderr, "lock holder: %s\n", failure.what());
                if (byte != 'r') ::write(ready[1], &byte, 1);
                ::_exit(1);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        _release_fd = release[1];
        char byte = 0;
        _holding = ::read(ready[0], &byte, 1) == 1 && byte == 'r';
        ::close(ready[0]);
    }
    ~LockHolder() { release(); }
    bool holding() const { return _holding; }

    /// Lets go of the lock and waits until the other process has ended.
    void release() {
        if (_pid <= 0) return;
        char byte = 'g';
        (void)!::write(_release_fd, &byte, 1);
        ::close(_release_fd);
        ::waitpid(_pid, nullptr, 0);
        _pid = -1;
    }

private:
    pid_t _pid = -1;
    int _release_fd = -1;
    bool _holding = false;
};

} // namespace paylune::reliability
