#pragma once
// Finds and opens the OFX module the first time an OFX or QFX statement is read.

#include <filesystem>
#include <vector>

#include "ofx_reader.h"

namespace paylune {

/// Where the module is looked for, in order: beside the program, then in the installed library folder
/// (program_folder/PAYLUNE_MODULE_SUBDIR, e.g. ../lib/x86_64-linux-gnu/paylune).
std::vector<std::filesystem::path> ofx_module_candidates(const std::filesystem::path& program_folder);

/// The module's entry point, opened once and kept for the life of the process. A module that is
/// missing, cannot be loaded or lacks the entry point is a StatementError naming why; nothing is kept
/// then, so a later import looks again.
ReadOfxTransactions ofx_transaction_reader();

} // namespace paylune
