#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "categories.h"
#include "month.h"
#include "records.h"

namespace paylune::report {

/// Category key to its group heading in reports.
inline constexpr CategoryMapping CAT_LABELS{&Category::key, &Category::heading};
/// The order in which every report prints its groups.
inline constexpr auto CAT_ORDER = detail::category_column<CATEGORY_TABLE.size(), &Category::key>();
/// English month names, index 1 to 12.
using paylune::MONTH_NAMES;

/// A failed report write; what() is the message the user sees.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Refuses, with an ExportError, a target that is or resolves to the store's data file or one of its
/// journal, WAL and shared-memory companions: a report written there would destroy every record.
void refuse_store_files(const std::filesystem::path& target);

/// The month's English name; a month number outside 1 to 12 is an ExportError.
std::string month_name_of(const MonthRecord& month_data);

/// The money text: "£1,234.50".
std::string _fmt(double amount);

/// Entries grouped by category key: the five keys first in CAT_ORDER, then unknown keys as met.
using Groups = std::vector<std::pair<std::string, std::vector<MonthEntry>>>;
Groups _group(const std::vector<MonthEntry>& entries);

/// Composes the whole text report.
std::string compose_txt(const MonthRecord& month_data, const std::vector<MonthEntry>& entries,
                        const MonthSummary& summary);
/// Composes the whole HTML page.
std::string compose_html(const MonthRecord& month_data, const std::vector<MonthEntry>& entries,
                         const MonthSummary& summary);

/// Writes the plain-text report; an earlier file is replaced only once the new one is complete.
void export_txt(const MonthRecord& month_data, const std::vector<MonthEntry>& entries,
                const MonthSummary& summary, const std::filesystem::path& filepath);
/// Writes the self-contained HTML page.
void export_html(const MonthRecord& month_data, const std::vector<MonthEntry>& entries,
                 const MonthSummary& summary, const std::filesystem::path& filepath);
/// Writes the one-sheet XLSX workbook.
void export_xlsx(const MonthRecord& month_data, const std::vector<MonthEntry>& entries,
                 const MonthSummary& summary, const std::filesystem::path& filepath);

/// Which writer a chosen path gets.
enum class ReportFormat { text, html, xlsx };
/// ".xlsx" workbook, ".html" page, anything else text; the extension is compared in lower case.
ReportFormat format_for_path(const std::filesystem::path& filepath);

} // namespace paylune::report
