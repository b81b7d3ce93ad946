/*
 * Finds the running executable's folder and works out the data folder and logo from it.
 * data_folder_for probes the system and choose_data_folder decides from those facts alone, so the
 * choice can be exercised without a real file system. Nothing here creates a folder.
 */
#include "data_location.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace paylune {
namespace {

namespace fs = std::filesystem;

const char* const LOGO_NAME = "logo_text_round.png";

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

fs::path home_folder() {
    std::string home = environment("HOME");
    if (!home.empty()) return home;
    // Holds the text that entry's pointers refer to, so pw_dir must be copied into the returned
    // path before this goes out of scope.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

// A path that cannot be examined counts as absent instead of throwing.
bool is_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

} // namespace

fs::path choose_data_folder(const DataPlaceFacts& facts) {
    if (facts.store_beside_program || facts.program_folder_writable) return facts.program_folder / "data";
    fs::path xdg = facts.xdg_data_home;
    if (xdg.is_absolute()) return xdg / "paylune" / "data";
    if (facts.home.empty()) return facts.program_folder / "data";
    return facts.home / ".local" / "share" / "paylune" / "data";
}

fs::path data_folder_for(const fs::path& program_folder) {
    DataPlaceFacts facts;
    facts.program_folder = program_folder;
    facts.store_beside_program = is_file(program_folder / "data" / "paylune.db");
    facts.program_folder_writable = ::access(program_folder.c_str(), W_OK) == 0;
    // Otherwise choose_data_folder returns before it reads these two facts, so they stay empty.
    if (!facts.store_beside_program && !facts.program_folder_writable) {
        facts.xdg_data_home = environment("XDG_DATA_HOME");
        facts.home = home_folder();
    }
    return choose_data_folder(facts);
}

fs::path logo_file_for(const fs::path& program_folder) {
    // For /usr/bin the second candidate is /usr/share/paylune/logo_text_round.png.
    for (const fs::path& candidate :
         {program_folder / LOGO_NAME, program_folder.parent_path() / "share" / "paylune" / LOGO_NAME}) {
        if (is_file(candidate)) return candidate;
    }
    return {};
}

fs::path program_folder(const char* argv0) {
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error) exe = fs::absolute(argv0, error);
    return exe.parent_path();
}

} // namespace paylune
