/*
 * Writes the fuzz bytes to a temporary file, has it read as a statement, and checks the result or
 * the refusal.
 */
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "entries.h"
#include "statement_checks.h"

namespace paylune::fuzz {

// libofx reads only from a file: each input goes through one of its own.
int statement_ofx(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string path = (std::filesystem::temp_directory_path() / "paylune-fuzz-XXXXXX.ofx").string();
    // mkstemps replaces the six X's within path itself and keeps the last 4 characters, ".ofx", so
    // path afterwards names the file created.
    const int fd = mkstemps(path.data(), 4);
    require(fd >= 0, "a temporary file can be made");
    require(write(fd, data, size) == static_cast<ssize_t>(size), "the input is written whole");
    close(fd);
    try {
        const BankStatement statement = read_statement(path);
        check_statement(statement, text);
        check_matching(statement, text);
    } catch (const StatementError& refused) {
        check_refusal(refused, text);
    }
    std::remove(path.c_str());
    return 0;
}

} // namespace paylune::fuzz
