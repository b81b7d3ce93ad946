#include "ofx_loader.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "data_location.h"
#include "statement.h"

#ifndef PAYLUNE_MODULE_SUBDIR
#error "PAYLUNE_MODULE_SUBDIR names the installed module folder relative to the program's folder"
#endif

namespace paylune {
namespace fs = std::filesystem;

std::vector<fs::path> ofx_module_candidates(const fs::path& program_folder) {
    return {program_folder / OFX_MODULE_FILE,
            (program_folder / PAYLUNE_MODULE_SUBDIR / OFX_MODULE_FILE).lexically_normal()};
}

namespace {

const char* const CANNOT = "Cannot read the OFX statement: ";

ReadOfxTransactions open_module(const fs::path& module) {
    void* library = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = ::dlerror();
        throw StatementError(CANNOT + std::string("its module ") + module.string() +
                             " could not be loaded (" + (reason ? reason : "no reason given") + ").");
    }
    void* entry = ::dlsym(library, OFX_ENTRY_POINT);
    if (!entry) {
        ::dlclose(library);
        throw StatementError(CANNOT + std::string("its module ") + module.string() +
                             " belongs to another version of Paylune.");
    }
    // The library stays open: the entry point is used for the rest of the process.
    return reinterpret_cast<ReadOfxTransactions>(entry);
}

} // namespace

ReadOfxTransactions ofx_transaction_reader() {
    static std::mutex guard;
    static ReadOfxTransactions loaded = nullptr;
    const std::lock_guard lock(guard);
    if (loaded) return loaded;
    const std::vector<fs::path> candidates = ofx_module_candidates(program_folder(""));
    for (const fs::path& module : candidates) {
        std::error_code error;
        if (!fs::exists(module, error)) continue;
        loaded = open_module(module);
        return loaded;
    }
    throw StatementError(CANNOT + std::string("its module ") + OFX_MODULE_FILE + " is missing (looked in " +
                         candidates.front().parent_path().string() + " and " +
                         candidates.back().parent_path().string() +
                         "). Install Paylune again to restore it.");
}

} // namespace paylune
