#pragma once
// Other programs and other users, for the reliability tests: a second process holding a lock on the
// file, and a check run as an ordinary user (root ignores file permissions).

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "support/raw_db.h"

namespace paylune::testing {

/// The outcome of a check run as an ordinary user.
struct Unprivileged {
    bool ran = false;     ///< false when this process could not become an ordinary user
    std::string problems; ///< empty when the check found nothing wrong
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
    while ((n = ::read(fds[0], chunk, sizeof chunk)) > 0)
        problems.append(chunk, static_cast<std::size_t>(n));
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
                                     std::filesystem::perms::others_read |
                                     std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
}

/// A second process holding a lock on the file from construction until release(). It is a program of its
/// own, started with exec right after the fork: a fork of this process taken while another of its threads
/// held one of SQLite's locks would wait for that lock for ever.
class LockHolder {
public:
    /// `statements` takes the lock, e.g. "BEGIN EXCLUSIVE" or a read inside an open transaction.
    LockHolder(const std::filesystem::path& file, const std::string& statements) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
        const std::string path = file.string();
        const char* program = PAYLUNE_LOCK_HOLDER;
        _pid = ::fork();
        if (_pid == 0) {
            // Only calls a forked child of a threaded process may make, up to the exec.
            if (::dup2(release[0], STDIN_FILENO) < 0 || ::dup2(ready[1], STDOUT_FILENO) < 0) ::_exit(126);
            for (int fd : {ready[0], ready[1], release[0], release[1]})
                ::close(fd);
            ::execl(program, program, path.c_str(), statements.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        ::close(release[0]);
        _release_fd = release[1];
        char byte = 0;
        _holding = _pid > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 'r';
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

} // namespace paylune::testing
