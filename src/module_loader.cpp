#include "module_loader.h"

#include <dlfcn.h>

#ifndef PAYLUNE_MODULE_SUBDIR
#error "PAYLUNE_MODULE_SUBDIR names the installed module folder relative to the program's folder"
#endif

namespace paylune {
namespace fs = std::filesystem;

std::vector<fs::path> module_candidates(const fs::path& program_folder, const char* file) {
    return {program_folder / file, (program_folder / PAYLUNE_MODULE_SUBDIR / file).lexically_normal()};
}

namespace {

ModuleEntry open_entry(const fs::path& module, const char* entry_point) {
    void* library = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = ::dlerror();
        return {nullptr, "its module " + module.string() + " could not be loaded (" +
                             (reason ? reason : "no reason given") + ")."};
    }
    void* entry = ::dlsym(library, entry_point);
    if (!entry) {
        ::dlclose(library);
        return {nullptr, "its module " + module.string() + " belongs to another version of Paylune."};
    }
    return {entry, {}};
}

} // namespace

ModuleEntry open_module_entry(const std::vector<fs::path>& candidates, const char* file,
                              const char* entry_point) {
    for (const fs::path& module : candidates) {
        std::error_code error;
        if (fs::exists(module, error)) return open_entry(module, entry_point);
    }
    return {nullptr, "its module " + std::string(file) + " is missing (looked in " +
                         candidates.front().parent_path().string() + " and " +
                         candidates.back().parent_path().string() +
                         "). Install Paylune again to restore it."};
}

} // namespace paylune
