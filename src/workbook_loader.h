#pragma once
// Finds and opens the workbook module the first time a workbook is written.

#include <filesystem>
#include <vector>

#include "workbook.h"

namespace paylune::report {

/// Where the module is looked for, in order: beside the program, then in the installed library folder
/// (program_folder/PAYLUNE_MODULE_SUBDIR, e.g. ../lib/x86_64-linux-gnu/paylune).
std::vector<std::filesystem::path> workbook_module_candidates(const std::filesystem::path& program_folder);

/// The module's entry point, opened once and kept for the life of the process. A module that is
/// missing, cannot be loaded or lacks the entry point is an ExportError naming why; nothing is kept
/// then, so a later export looks again.
WriteWorkbook workbook_writer();

} // namespace paylune::report
