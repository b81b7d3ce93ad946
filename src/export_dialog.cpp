#include "export_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QToolButton>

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

/// The save dialog of this run: built on first use and shown again after, so its folder listing, icons
/// and settings are read once rather than on every export. It keeps the size it first opened at, so each
/// use opens as a new one would.
class SaveDialog : public QFileDialog {
public:
    explicit SaveDialog(QWidget* parent) : QFileDialog(parent) {
        setAcceptMode(QFileDialog::AcceptSave);
        // The suffix follows the chosen type, so the dialog's own replace question names the file written.
        connect(this, &QFileDialog::filterSelected, this,
                [this](const QString& type) { setDefaultSuffix(extension_of(type)); });
    }
    /// Back as a new dialog: its first size, centred on the window, the name field in focus, and no way
    /// back or forward to the folders of an earlier use.
    void reset_for_use() {
        setAttribute(Qt::WA_Moved, false);
        if (_first_size.isValid()) resize(_first_size);
        for (const char* name : {"backButton", "forwardButton"})
            if (auto* button = findChild<QToolButton*>(QLatin1String(name))) button->setEnabled(false);
        if (auto* name_field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name_field->setFocus();
    }

protected:
    void showEvent(QShowEvent* event) override {
        if (!_first_size.isValid()) _first_size = size();
        QFileDialog::showEvent(event);
    }

private:
    QSize _first_size;
};

/// The kept save dialog, a child of the window it was first given (and deleted with it); it moves to
/// another parent when asked from one.
SaveDialog* kept_save_dialog(QWidget* parent) {
    static QPointer<SaveDialog> kept;
    if (!kept)
        kept = new SaveDialog(parent);
    else if (kept->parentWidget() != parent)
        kept->setParent(parent, kept->windowFlags());
    return kept;
}

SaveChoice ask_with_file_dialog(QWidget* parent, const QString& title, const QString& initial_name,
                                const QString& default_suffix, const QString& filters) {
    SaveDialog* dialog = kept_save_dialog(parent);
    dialog->reset_for_use();
    dialog->setWindowTitle(title);
    dialog->setDefaultSuffix(default_suffix);
    dialog->setNameFilters(filters.split(QStringLiteral(";;")));
    // A new folder is a step the back button can take back, as in a new dialog.
    dialog->setDirectory(start_folder());
    dialog->selectFile(initial_name);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
    return {dialog->selectedFiles().constFirst(), dialog->selectedNameFilter()};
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
