#pragma once
// What the workbook module is given: the month's workbook as the core composed it, and the one entry
// point through which the module writes it. The program and the module are built together; the entry
// point's name carries the layout's version, so a module of another build is refused, not misread.

#include <string>
#include <vector>

#include "records.h"

namespace paylune::report {

/// One category's rows under its heading.
struct WorkbookGroup {
    std::string heading; ///< upper case, as the sheet shows it
    std::vector<MonthEntry> entries;
};

/// Everything the one-sheet workbook shows.
struct WorkbookContent {
    std::string sheet_name; ///< "June 2025"
    std::string title;      ///< "Paylune — June 2025"
    MonthSummary summary;
    std::vector<WorkbookGroup> groups;
};

/// Writes the workbook to file; target is the path the user chose, for messages. On failure it
/// returns false with the message the user sees in failure, and file may hold a part of the workbook.
using WriteWorkbook = bool (*)(const WorkbookContent& content, const char* file, const char* target,
                               std::string& failure);

/// The module's file name and the name of its entry point (a WriteWorkbook).
inline constexpr const char* WORKBOOK_MODULE_FILE = "paylune-xlsx.so";
inline constexpr const char* WORKBOOK_ENTRY_POINT = "paylune_write_workbook_v1";

} // namespace paylune::report
