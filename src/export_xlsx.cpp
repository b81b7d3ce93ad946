// The one-sheet XLSX workbook: composed here, laid out by the workbook module (workbook_module.cpp).
#include "export.h"
#include "file_write.h"
#include "text.h"
#include "workbook.h"
#include "workbook_loader.h"

namespace paylune::report {
namespace {

WorkbookContent workbook_content(const std::string& month_name, const MonthRecord& month_data,
                                 const std::vector<MonthEntry>& entries, const MonthSummary& summary) {
    WorkbookContent content;
    content.sheet_name = month_name + " " + std::to_string(month_data.year);
    content.title = "Paylune \u2014 " + content.sheet_name;
    content.summary = summary;
    for (auto& [key, group] : _group(entries)) {
        if (group.empty() || !CAT_LABELS.contains(key)) continue;
        content.groups.push_back({upper_ascii(CAT_LABELS.at(key)), std::move(group)});
    }
    return content;
}

} // namespace

void export_xlsx(const MonthRecord& month_data, const std::vector<MonthEntry>& entries,
                 const MonthSummary& summary, const std::filesystem::path& filepath) {
    std::string month_name = month_name_of(month_data);
    refuse_store_files(filepath);
    // Loaded before any file is made: without the module nothing is written.
    const WriteWorkbook write = workbook_writer();
    const WorkbookContent content = workbook_content(month_name, month_data, entries, summary);
    try {
        // The workbook is saved under a temporary name beside the target and renamed over it once complete.
        ReplacementFile file(filepath);
        std::string failure;
        if (!write(content, file.temp_path().c_str(), filepath.c_str(), failure)) throw ExportError(failure);
        file.commit();
    } catch (const FileWriteError& failure) {
        throw ExportError(failure.what());
    }
}

} // namespace paylune::report
