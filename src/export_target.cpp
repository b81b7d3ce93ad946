// A report must never be written over the store: the data file, its journal, WAL or shared memory.
#include <array>
#include <system_error>

#include <sys/stat.h>

#include "database.h"
#include "export.h"
#include "file_write.h"

namespace paylune::report {
namespace {

namespace fs = std::filesystem;

/// The path with its links followed and made absolute, "." and ".." resolved.
fs::path real_form(const fs::path& path) {
    std::error_code error;
    fs::path followed = resolved_target(path);
    fs::path real = fs::weakly_canonical(fs::absolute(followed, error), error);
    return error ? followed.lexically_normal() : real;
}

/// Both name one file: the same device and inode where both exist (hard links included), else the same
/// resolved path.
bool same_file(const fs::path& target, const fs::path& store_file) {
    struct stat a {
    }, b{};
    if (::stat(target.c_str(), &a) == 0 && ::stat(store_file.c_str(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    return real_form(target) == real_form(store_file);
}

/// The store's file and the files SQLite keeps beside it, under the path as set and as resolved (SQLite
/// puts the companions beside the file a link leads to).
std::array<fs::path, 8> store_files() {
    const fs::path as_set = db_path();
    const fs::path real = real_form(as_set);
    std::array<fs::path, 8> files;
    std::size_t i = 0;
    for (const fs::path& base : {as_set, real})
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            files[i++] = fs::path(base.string() + suffix);
    return files;
}

} // namespace

void refuse_store_files(const std::filesystem::path& target) {
    try {
        for (const fs::path& store_file : store_files()) {
            if (same_file(target, store_file))
                throw ExportError("Could not write " + target.string() +
                                  ": it is the data file that holds every record (or one of its working "
                                  "files); choose another name.");
        }
    } catch (const FileWriteError& failure) {
        throw ExportError(failure.what());
    }
}

} // namespace paylune::report
