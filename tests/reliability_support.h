#pragma once
// The reliability tests' names for the test-support library's pieces: a scratch folder, a file's
// bytes, another program's connection through the sqlite3 C API, and running a check as an ordinary
// user.

#include <filesystem>

#include "support/files.h"
#include "support/other_programs.h"
#include "support/raw_db.h"

namespace paylune::reliability {

using testing::file_bytes;
using testing::LockHolder;
using testing::open_to_others;
using testing::put_file;
using testing::run_unprivileged;
using testing::ScratchFolder;
using testing::Unprivileged;

/// Another program's connection whose failures throw std::runtime_error and whose text values keep
/// every byte, so types and bytes show.
class RawDb : public testing::RawConnection {
public:
    explicit RawDb(const std::filesystem::path& file, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
        : RawConnection(file, {testing::throw_failure, testing::TextValues::every_byte, flags}) {}
};

} // namespace paylune::reliability
