#pragma once
// Another program taking the file between a screen's write and its reload, for the window tests.

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

#include "reliability_support.h"
#include "sqlite_handle.h"

namespace paylune::testing {

/// While it lives, the first statement this thread begins after a write has committed finds the file
/// locked by another process, which holds it until release(): the write is stored, and the reload that
/// follows waits out its busy timeout and fails, as when another program locks the file just after a commit.
/// The thread's kept connection is closed first, so that every connection the thread uses is watched.
class LockAfterCommit {
public:
    explicit LockAfterCommit(std::filesystem::path file)
        : _file(std::move(file)), _pid(::getpid()), _thread(std::this_thread::get_id()) {
        close_kept_connection();
        _current = this;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&on_open));
    }
    ~LockAfterCommit() {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&on_open));
        _current = nullptr;
    }
    LockAfterCommit(const LockAfterCommit&) = delete;
    LockAfterCommit& operator=(const LockAfterCommit&) = delete;

    /// Whether the other process took the lock.
    bool locked() const { return _holder && _holder->holding(); }
    /// Lets go of the lock; later connections open as usual.
    void release() { _holder.reset(); }

private:
    static int on_open(sqlite3* db, const char**, const void*) {
        LockAfterCommit* self = _current;
        // The other process is a fork of this one: its own connection must not lock again. A connection of
        // another thread (a read ahead) is not the window's either.
        if (!self || ::getpid() != self->_pid || std::this_thread::get_id() != self->_thread)
            return SQLITE_OK;
        sqlite3_commit_hook(db, &on_commit, self);
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &on_statement, self);
        return SQLITE_OK;
    }
    static int on_commit(void* self) {
        ++static_cast<LockAfterCommit*>(self)->_commits;
        return 0; // let the commit go through
    }
    // A statement is traced as it begins, before it takes any lock on the file.
    static int on_statement(unsigned, void* context, void*, void*) {
        auto* self = static_cast<LockAfterCommit*>(context);
        if (self != _current || self->_commits == 0 || self->_done) return 0;
        self->_done = true;
        self->_holder = std::make_unique<reliability::LockHolder>(self->_file, "BEGIN EXCLUSIVE");
        return 0;
    }

    static inline std::atomic<LockAfterCommit*> _current = nullptr;
    std::filesystem::path _file;
    pid_t _pid;
    std::thread::id _thread;
    int _commits = 0;
    bool _done = false;
    std::unique_ptr<reliability::LockHolder> _holder;
};

} // namespace paylune::testing
