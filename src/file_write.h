#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace paylune {

/// A file that could not be written; what() names the path and the reason.
class FileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A new file built beside its target under a temporary name. commit() renames it over the target;
/// without a commit the temporary file is removed, so the target is either the old file or the new one.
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

private:
    [[noreturn]] void fail(int error_number) const;
    void close_descriptor();

    std::filesystem::path _target;
    std::filesystem::path _temp_path;
    int _fd = -1;
    bool _committed = false;
};

/// Writes bytes to path, replacing an earlier file only once the new one is complete.
void write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

} // namespace paylune
