/*
 * Opens the OFX module on the first call and hands out the kept entry point afterwards; callers on
 * several threads take turns at one mutex, so none opens the module while another is doing so.
 */
#include "ofx_loader.h"

#include <mutex>

#include "data_location.h"
#include "module_loader.h"
#include "statement.h"

namespace paylune {
namespace fs = std::filesystem;

std::vector<fs::path> ofx_module_candidates(const fs::path& program_folder) {
    return module_candidates(program_folder, OFX_MODULE_FILE);
}

namespace {

const char* const CANNOT = "Cannot read the OFX statement: ";

} // namespace

ReadOfxTransactions ofx_transaction_reader() {
    static std::mutex guard;
    static ReadOfxTransactions loaded = nullptr;
    const std::lock_guard lock(guard);
    if (loaded) return loaded;
    const ModuleEntry opened =
        open_module_entry(ofx_module_candidates(program_folder("")), OFX_MODULE_FILE, OFX_ENTRY_POINT);
    if (!opened.entry) throw StatementError(CANNOT + opened.problem);
    // Nothing checks the type at run time: the module's function must match ReadOfxTransactions
    // exactly.
    loaded = reinterpret_cast<ReadOfxTransactions>(opened.entry);
    return loaded;
}

} // namespace paylune
