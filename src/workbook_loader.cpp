/*
 * Resolves the module's entry point on first use and hands the same pointer to later callers.
 */
#include "workbook_loader.h"

#include <mutex>

#include "data_location.h"
#include "export.h"
#include "module_loader.h"

namespace paylune::report {
namespace fs = std::filesystem;

std::vector<fs::path> workbook_module_candidates(const fs::path& program_folder) {
    return module_candidates(program_folder, WORKBOOK_MODULE_FILE);
}

namespace {

const char* const CANNOT = "Cannot write the workbook: ";

} // namespace

WriteWorkbook workbook_writer() {
    static std::mutex guard;
    static WriteWorkbook loaded = nullptr;
    // Held while opening too, so a second thread waits and then finds the pointer set.
    const std::lock_guard lock(guard);
    if (loaded) return loaded;
    const ModuleEntry opened = open_module_entry(workbook_module_candidates(program_folder("")),
                                                 WORKBOOK_MODULE_FILE, WORKBOOK_ENTRY_POINT);
    if (!opened.entry) throw ExportError(CANNOT + opened.problem);
    // The cast checks nothing; the signature must match WriteWorkbook exactly.
    loaded = reinterpret_cast<WriteWorkbook>(opened.entry);
    return loaded;
}

} // namespace paylune::report
