#pragma once
// Files for the tests: a file's bytes read and written, and (from folders.h) a temporary folder of a
// test's own.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/folders.h"

namespace paylune::testing {

inline std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Replaces the file's contents with the bytes (creating it when missing).
inline void put_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    put_file(path, bytes);
}

} // namespace paylune::testing
