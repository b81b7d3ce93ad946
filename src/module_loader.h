#pragma once
// The program's modules: shared libraries kept out of start-up, opened on first use.

#include <filesystem>
#include <string>
#include <vector>

namespace paylune {

/// Where the module file may be: beside the program, else in the installed module folder.
std::vector<std::filesystem::path> module_candidates(const std::filesystem::path& program_folder,
                                                     const char* file);

/// A module's entry point, or why there is none, worded to follow "Cannot …: ".
struct ModuleEntry {
    void* entry = nullptr;
    std::string problem;
};
/// Opens the first candidate that exists and finds the entry point in it. The library stays open: its
/// entry point is used for the rest of the process.
ModuleEntry open_module_entry(const std::vector<std::filesystem::path>& candidates, const char* file,
                              const char* entry_point);

} // namespace paylune
