/*
 * Replaces a file as a whole: the new contents go to a temporary file in the target's own folder,
 * which is then renamed over the target. The constructor follows links, checks what is there and
 * creates the temporary file; write() may then be called any number of times, and commit() comes
 * last. A step that fails throws FileWriteError, and unless commit() reached its end the
 * destructor removes the temporary file.
 */
#include "file_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace paylune {
namespace {

// The permissions an ordinary new file would get; mkstemp alone would leave it private to the owner.
mode_t new_file_mode() {
    // umask() reports the mask only by replacing it, so the second call puts it back. A mask of
    // 022 gives 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::filesystem::path folder_of(const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// A hidden name beside the target; a very long target name gets a fixed one so the suffix still fits.
std::string temp_pattern(const std::filesystem::path& target) {
    std::string name = target.filename().string();
    if (name.size() > 200) name = "paylune";
    return (folder_of(target) / ("." + name + ".tmp-XXXXXX")).string();
}

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
    if (S_ISSOCK(mode)) return "it is a socket";
    return "it is a special file";
}

constexpr int MOST_LINKS_FOLLOWED = 40;

} // namespace

std::filesystem::path resolved_target(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    // A chain of 40 links still resolves, its end being found on the 41st pass; one link more, or
    // a loop, runs out of passes and throws.
    for (int hops = 0; hops <= MOST_LINKS_FOLLOWED; ++hops) {
        std::error_code error;
        // A path that does not exist is no link either, so it comes back unchanged and can name a
        // new file.
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) return current;
        std::filesystem::path next = std::filesystem::read_symlink(current, error);
        if (error) return current;
        current = next.is_absolute() ? next : folder_of(current) / next;
    }
    throw FileWriteError("Could not write " + path.string() + ": " + std::strerror(ELOOP));
}

ReplacementFile::ReplacementFile(std::filesystem::path target)
    : _shown(std::move(target)), _target(resolved_target(_shown)) {
    if (_target.filename().empty()) fail(EISDIR);
    // Checked before mkstemp, so a refused target leaves no temporary file behind.
    const mode_t mode = mode_for_target();
    std::string pattern = temp_pattern(_target);
    // mkstemp writes the chosen name over the X's, so it needs a writable buffer ending in a null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    _fd = ::mkstemp(name.data());
    if (_fd < 0) {
        int error_number = errno;
        // The new file is made beside the target: a refusal here is the folder's, not the file's.
        if (error_number == EACCES || error_number == EPERM) refuse("The folder is not writable");
        fail(error_number);
    }
    _temp_path = name.data();
    if (::fchmod(_fd, mode) != 0) {
        int error_number = errno;
        // The destructor does not run for a constructor that throws.
        close_descriptor();
        ::unlink(_temp_path.c_str());
        fail(error_number);
    }
}

ReplacementFile::~ReplacementFile() {
    if (_committed) return;
    close_descriptor();
    if (!_temp_path.empty()) ::unlink(_temp_path.c_str());
}

// The earlier file's permission bits, or an ordinary new file's; refuses what must not be replaced.
mode_t ReplacementFile::mode_for_target() const {
    struct stat earlier {};
    if (::lstat(_target.c_str(), &earlier) != 0) {
        if (errno == ENOENT) return new_file_mode();
        fail(errno);
    }
    if (!S_ISREG(earlier.st_mode)) refuse(kind_of(earlier.st_mode) + std::string(", not a file"));
    if (earlier.st_nlink > 1)
        refuse("it has other hard links, which replacing it would part from it; choose another name");
    // Setuid, setgid and sticky bits are dropped.
    return earlier.st_mode & 0777;
}

void ReplacementFile::write(std::string_view bytes) {
    // The system may take fewer bytes than offered: if 4 of 10 go through, the loop offers the
    // remaining 6.
    while (!bytes.empty()) {
        ssize_t written = ::write(_fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) fail(errno);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void ReplacementFile::commit() {
    // Flushed before the rename, so that the target's name does not come to stand for contents not
    // yet on disk.
    if (::fsync(_fd) != 0) fail(errno);
    int fd = _fd;
    // Cleared before close() is checked: if that fails, the destructor must not close the same
    // number again, which may by then belong to another file.
    _fd = -1;
    if (::close(fd) != 0) fail(errno);
    if (::rename(_temp_path.c_str(), _target.c_str()) != 0) fail(errno);
    _committed = true;
}

void ReplacementFile::fail(int error_number) const {
    throw FileWriteError("Could not write " + _shown.string() + ": " + std::strerror(error_number));
}

void ReplacementFile::refuse(const std::string& reason) const {
    throw FileWriteError("Could not write " + _shown.string() + ": " + reason + ".");
}

void ReplacementFile::close_descriptor() {
    if (_fd >= 0) ::close(_fd);
    _fd = -1;
}

void write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
    ReplacementFile file(path);
    file.write(bytes);
    file.commit();
}

} // namespace paylune
