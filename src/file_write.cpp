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

} // namespace

ReplacementFile::ReplacementFile(std::filesystem::path target) : _target(std::move(target)) {
    if (_target.filename().empty()) fail(EISDIR);
    std::string pattern = temp_pattern(_target);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    _fd = ::mkstemp(name.data());
    if (_fd < 0) fail(errno);
    _temp_path = name.data();
    if (::fchmod(_fd, new_file_mode()) != 0) {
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

void ReplacementFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(_fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) fail(errno);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void ReplacementFile::commit() {
    if (::fsync(_fd) != 0) fail(errno);
    int fd = _fd;
    _fd = -1;
    if (::close(fd) != 0) fail(errno);
    if (::rename(_temp_path.c_str(), _target.c_str()) != 0) fail(errno);
    _committed = true;
}

void ReplacementFile::fail(int error_number) const {
    throw FileWriteError("Could not write " + _target.string() + ": " + std::strerror(error_number));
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
