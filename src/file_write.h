#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace paylune {

/// A file that could not be written; what() names the path and the reason.
class FileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The file a path names once every symbolic link it ends in is followed (relative links from the
/// link's own folder); the path itself when it is no link. A loop of links is a FileWriteError.
std::filesystem::path resolved_target(const std::filesystem::path& path);

/// A new file built beside its target under a temporary name. commit() renames it over the target;
/// without a commit the temporary file is removed, so the target is either the old file or the new one.
///
/// A target that is a symbolic link is written through: the file it leads to is replaced and the link
/// stays. A target that exists and is not a regular file (a folder, a named pipe, a device, a socket)
/// is refused, and so is one with other hard links, since renaming over it would part it from them.
/// An earlier file's permission bits carry over to its replacement.
class ReplacementFile {
public:
    explicit ReplacementFile(std::filesystem::path target);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    /// Where the new contents are written before commit().
    const std::filesystem::path& temp_path() const { return _temp_path; }
    /// Appends bytes to the temporary file.
    void write(std::string_view bytes);
    /// Flushes the temporary file to disk and renames it over the target.
    void commit();
    /// Throws the FileWriteError for a failed write of the target, naming the system's reason.
    [[noreturn]] void fail(int error_number) const;

private:
    [[noreturn]] void refuse(const std::string& reason) const;
    mode_t mode_for_target() const;
    void close_descriptor();

    std::filesystem::path _shown;  ///< the path as given, for messages
    std::filesystem::path _target; ///< the file replaced: _shown with its links followed
    std::filesystem::path _temp_path;
    int _fd = -1;
    bool _committed = false;
};

/// Writes bytes to path, replacing an earlier file only once the new one is complete.
void write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

} // namespace paylune
