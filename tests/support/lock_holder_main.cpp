// Another program holding a lock on a store file, for the tests' LockHolder: it takes the lock with the
// statements it is given, writes 'r' to its standard output once it holds it, and lets go when its
// standard input gives a byte or closes. It waits for a lock as a program sharing the file would.

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr int WAIT_FOR_LOCK_MS = 5000;

bool run(sqlite3* db, const char* statements) {
    char* message = nullptr;
    if (sqlite3_exec(db, statements, nullptr, nullptr, &message) == SQLITE_OK) return true;
    std::fprintf(stderr, "lock holder: %s: %s\n", statements, message ? message : "failed");
    sqlite3_free(message);
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE STATEMENTS\n", argv[0]);
        return 2;
    }
    sqlite3* db = nullptr;
    char byte = 'x';
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "lock holder: cannot open %s\n", argv[1]);
        (void)!::write(STDOUT_FILENO, &byte, 1);
        return 1;
    }
    sqlite3_busy_timeout(db, WAIT_FOR_LOCK_MS);
    if (!run(db, argv[2])) {
        (void)!::write(STDOUT_FILENO, &byte, 1);
        sqlite3_close(db);
        return 1;
    }
    byte = 'r';
    if (::write(STDOUT_FILENO, &byte, 1) != 1) return 3;
    (void)!::read(STDIN_FILENO, &byte, 1);
    run(db, "ROLLBACK");
    sqlite3_close(db);
    return 0;
}
