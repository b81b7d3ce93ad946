#include "export_dialog.h"

#include <QFileDialog>

#include <exception>

#include "export.h"
#include "message_box.h"

namespace paylune {
namespace {

const QString FILE_TYPES = QStringLiteral("Excel workbook (*.xlsx);;HTML file (*.html);;Text file (*.txt)");

SavePathPrompt& save_path_prompt() {
    static SavePathPrompt prompt;
    return prompt;
}

QString ask_with_file_dialog(QWidget* parent, const QString& title, const QString& initial_name,
                             const QString& default_suffix, const QString& filters) {
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(default_suffix);
    dialog.setNameFilters(filters.split(QStringLiteral(";;")));
    dialog.selectFile(initial_name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

QString ask_save_path(QWidget* parent, const QString& initial_name) {
    const SavePathPrompt& prompt = save_path_prompt() ? save_path_prompt() : ask_with_file_dialog;
    return prompt(parent, QStringLiteral("Export Month"), initial_name, QStringLiteral("xlsx"), FILE_TYPES);
}

void write_report(const MonthRecord& month_data, const std::vector<MonthEntry>& entries,
                  const MonthSummary& summary, const std::filesystem::path& path) {
    switch (report::format_for_path(path)) {
    case report::ReportFormat::xlsx:
        report::export_xlsx(month_data, entries, summary, path);
        break;
    case report::ReportFormat::html:
        report::export_html(month_data, entries, summary, path);
        break;
    case report::ReportFormat::text:
        report::export_txt(month_data, entries, summary, path);
        break;
    }
}

void show_failure(QWidget* parent_window, const std::exception& failure) {
    show_box(parent_window, QMessageBox::Critical, QStringLiteral("Export Error"),
             QString::fromUtf8(failure.what()));
}

} // namespace

void set_save_path_prompt(SavePathPrompt prompt) {
    save_path_prompt() = std::move(prompt);
}

void do_export(QWidget* parent_window, const MonthRecord& month_data, const std::vector<MonthEntry>& entries,
               const MonthSummary& summary) {
    QString month_name;
    try {
        month_name = QString::fromStdString(report::month_name_of(month_data));
    } catch (const report::ExportError& failure) {
        // A record with a month outside 1 to 12 cannot be named, so there is nothing sensible to offer.
        show_failure(parent_window, failure);
        return;
    }
    QString path =
        ask_save_path(parent_window, QStringLiteral("Paylune_%1_%2").arg(month_name).arg(month_data.year));
    if (path.isEmpty()) return;
    try {
        write_report(month_data, entries, summary, std::filesystem::path(path.toStdString()));
        show_box(parent_window, QMessageBox::Information, QStringLiteral("Exported"),
                 QStringLiteral("Saved to:\n") + path);
    } catch (const std::exception& failure) {
        show_failure(parent_window, failure);
    }
}

} // namespace paylune
