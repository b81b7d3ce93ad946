#include "export_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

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

/// The folder of the last path chosen during this run; empty before the first.
QString& last_folder() {
    static QString folder;
    return folder;
}

QString start_folder() {
    return last_folder().isEmpty() ? documents_folder() : last_folder();
}

/// "html" for "HTML file (*.html)"; empty when the type names no extension.
QString extension_of(const QString& file_type) {
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.([^)\\s;*]+)"));
    return pattern.match(file_type).captured(1);
}

SaveChoice ask_with_file_dialog(QWidget* parent, const QString& title, const QString& initial_name,
                                const QString& default_suffix, const QString& filters) {
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(default_suffix);
    dialog.setNameFilters(filters.split(QStringLiteral(";;")));
    // The suffix follows the chosen type, so the dialog's own replace question names the file written.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& type) { dialog.setDefaultSuffix(extension_of(type)); });
    dialog.setDirectory(start_folder());
    dialog.selectFile(initial_name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return {dialog.selectedFiles().constFirst(), dialog.selectedNameFilter()};
}

SaveChoice ask_save_path(QWidget* parent, const QString& initial_name) {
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

QString path_for_choice(const SaveChoice& choice) {
    const QString extension = extension_of(choice.file_type);
    if (extension.isEmpty() || QFileInfo(choice.path).fileName().contains(QLatin1Char('.')))
        return choice.path;
    return choice.path + QLatin1Char('.') + extension;
}

QString documents_folder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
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
    const SaveChoice choice =
        ask_save_path(parent_window, QStringLiteral("Paylune_%1_%2").arg(month_name).arg(month_data.year));
    if (choice.path.isEmpty()) return;
    const QString path = path_for_choice(choice);
    last_folder() = QFileInfo(path).absolutePath();
    try {
        write_report(month_data, entries, summary, std::filesystem::path(path.toStdString()));
        show_box(parent_window, QMessageBox::Information, QStringLiteral("Exported"),
                 QStringLiteral("Saved to:\n") + path);
    } catch (const std::exception& failure) {
        show_failure(parent_window, failure);
    }
}

} // namespace paylune
