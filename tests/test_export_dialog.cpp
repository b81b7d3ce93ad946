// The export dispatch: the save dialog, the choice of writer by extension and the outcome boxes.
#include <QFileDialog>
#include <QLineEdit>
#include <QWidget>

#include "export.h"
#include "export_dialog.h"
#include "gui_support.h"
#include "report_fixture.h"

using namespace paylune;
using namespace paylune::testing;
using report::ReportFormat;

Q_DECLARE_METATYPE(paylune::report::ReportFormat)

namespace {

/// What the save-path prompt was asked.
struct PromptCall {
    // Stays 0 when the prompt was not asked, which is how a test proves that the export stopped
    // before it.
    int count = 0;
    QWidget* parent = nullptr;
    QString title, initial_name, default_suffix, filters;
};

// Puts a canned answer in place of the save dialog. The lambda copies the path and the pointer
// because it runs after this function has returned, so the PromptCall it points to must outlive
// the export. An empty path stands for a cancelled dialog.
void answer_prompt_with(const QString& path, PromptCall* call = nullptr) {
    set_save_path_prompt([=](QWidget* parent, const QString& title, const QString& initial_name,
                             const QString& default_suffix, const QString& filters) {
        // The old count is read before the record is overwritten, so a second prompt would leave 2
        // there along with the arguments of the latest call.
        if (call) *call = {call->count + 1, parent, title, initial_name, default_suffix, filters};
        return path;
    });
}

/// True when a message box turns up within the time given (it is closed at once).
bool box_appears_within(const std::function<void()>& action, int ms) {
    return box_during(action, ms).shown;
}

QString qpath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

class ExportDispatchTest : public QObject {
    Q_OBJECT

private:
    // One window serves the whole class. The tests compare it with the parent of the prompt and
    // the owner of the boxes, so it has to be the widget passed to do_export.
    QWidget _window;

    // Asks whichever prompt is installed. The tests that want the real file dialog simply install
    // none before calling this.
    void export_fixture() { do_export(&_window, june_2025(), fixture_entries(), fixture_summary()); }

private slots:
    // A fixed clock lets a report written to disk be compared in full with one composed a moment
    // later in the test.
    void init() { fix_report_clock(); }
    // Qt Test runs this after a failed test too, so a canned prompt or a fixed clock does not leak
    // into the next one. The empty function brings the real save dialog back.
    void cleanup() {
        set_save_path_prompt({});
        set_fixed_clock(std::nullopt);
    }

    void format_follows_the_extension_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<ReportFormat>("format");
        QTest::newRow("workbook") << "/tmp/June.xlsx" << ReportFormat::xlsx;
        QTest::newRow("workbook in capitals") << "/tmp/June.XLSX" << ReportFormat::xlsx;
        QTest::newRow("page in mixed case") << "/tmp/June.Html" << ReportFormat::html;
        // The match is on the whole extension, so "htm" is not taken for "html" and falls to text,
        // as does whatever else is not known.
        QTest::newRow(".htm is text") << "/tmp/June.htm" << ReportFormat::text;
        QTest::newRow(".txt") << "/tmp/June.txt" << ReportFormat::text;
        QTest::newRow("no extension") << "/tmp/Paylune_June_2025" << ReportFormat::text;
        // The dot belongs to the folder. Just the last path component is searched for an
        // extension, and "June" has none.
        QTest::newRow("dotted folder, plain name") << "/tmp/reports.xlsx/June" << ReportFormat::text;
        QTest::newRow("dotted folder and extension") << "/tmp/a.b/June.HTML" << ReportFormat::html;
        // A dot that opens the name does not start an extension, so ".xlsx" is a name without one.
        // In the next row the later dot in "..June.html" does start one.
        QTest::newRow("leading-dot name") << "/tmp/.xlsx" << ReportFormat::text;
        QTest::newRow("leading dots, then extension") << "/tmp/..June.html" << ReportFormat::html;
        QTest::newRow("hidden-file style name") << "/root/.bashrc" << ReportFormat::text;
        QTest::newRow("last dot decides") << "/tmp/June.html.xlsx" << ReportFormat::xlsx;
        // Nothing follows the dot, so the extension is empty and the text writer is chosen.
        QTest::newRow("trailing dot") << "/tmp/June." << ReportFormat::text;
        QTest::newRow("bare name") << "June.xlsx" << ReportFormat::xlsx;
    }
    void format_follows_the_extension() {
        QFETCH(QString, path);
        QFETCH(ReportFormat, format);
        QCOMPARE(report::format_for_path(path.toStdString()), format);
    }

    void save_dialog_is_asked_with_name_suffix_and_types() {
        PromptCall call;
        answer_prompt_with(QString(), &call);
        // A month other than that of the fixture shows that the suggested name is built from the
        // record passed in: month 9 and year 2024 give "Paylune_September_2024".
        MonthRecord september = june_2025();
        september.month = 9;
        september.year = 2024;
        // The empty path means the user backed out, so neither a success nor an error box may
        // follow within 300 ms.
        QVERIFY(!box_appears_within([&] { do_export(&_window, september, {}, MonthSummary{}); }, 300));
        QCOMPARE(call.count, 1);
        QCOMPARE(call.parent, &_window);
        QCOMPARE(call.title, QString("Export Month"));
        QCOMPARE(call.initial_name, QString("Paylune_September_2024"));
        QCOMPARE(call.default_suffix, QString("xlsx"));
        QCOMPARE(call.filters, QString("Excel workbook (*.xlsx);;HTML file (*.html);;Text file (*.txt)"));
    }

    void real_save_dialog_cancelled_writes_and_shows_nothing() {
        ScratchFolder folder;
        bool dialog_seen = false;
        when_modal<QDialog>(
            [&](QDialog* window) {
                // The watcher waits for a plain QDialog, so the cast is what proves that the
                // window is a file dialog.
                auto* dialog = qobject_cast<QFileDialog*>(window);
                QVERIFY(dialog);
                QCOMPARE(dialog->windowTitle(), QString("Export Month"));
                QCOMPARE(dialog->parentWidget(), &_window);
                QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
                QCOMPARE(dialog->defaultSuffix(), QString("xlsx"));
                QCOMPARE(dialog->nameFilters(),
                         QStringList({"Excel workbook (*.xlsx)", "HTML file (*.html)", "Text file (*.txt)"}));
                // "fileNameEdit" is the object name inside Qt's own file dialog, so this works as
                // long as Qt draws the dialog itself and not the platform.
                auto* name_field = dialog->findChild<QLineEdit*>("fileNameEdit");
                QVERIFY(name_field);
                QCOMPARE(name_field->text(), QString("Paylune_June_2025"));
                // Points the dialog at the scratch folder before cancelling, so a file written in
                // spite of the cancel would be found by the check at the end.
                dialog->setDirectory(qpath(folder.path()));
                dialog->reject();
            },
            &dialog_seen);
        QVERIFY(!box_appears_within([&] { export_fixture(); }, 300));
        QVERIFY(dialog_seen);
        QVERIFY(folder_names(folder.path()).empty());
    }

    void real_save_dialog_accepted_as_offered_writes_a_workbook() {
        ScratchFolder folder;
        when_modal<QDialog>([&](QDialog* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            QVERIFY(dialog);
            // Just the folder is changed. The name stays as offered, "Paylune_June_2025", and the
            // dialog adds its default suffix on accepting, which gives the ".xlsx" expected below.
            dialog->setDirectory(qpath(folder.path()));
            window->accept(); // QFileDialog hides accept(); QDialog's is the same slot
        });
        SeenBox box;
        // Has to be armed before the export, since the box opens and must be answered while
        // do_export is still running.
        answer_box(&box);
        export_fixture();
        QCOMPARE(box.title, QString("Exported"));
        QCOMPARE(box.text, "Saved to:\n" + qpath(folder / "Paylune_June_2025.xlsx"));
        // A workbook is a zip archive, and those begin with the letters PK.
        QCOMPARE(file_bytes(folder / "Paylune_June_2025.xlsx").substr(0, 2), std::string("PK"));
    }

    void chosen_path_gets_its_writer_and_the_exported_box_data() {
        QTest::addColumn<QString>("name");
        // The opening bytes are enough to tell the writers apart: "PK" for the zip-based workbook,
        // the doctype for the page and a ruled line for the text.
        QTest::addColumn<QString>("starts_with");
        QTest::newRow("workbook in capitals") << "June.XLSX"
                                              << "PK";
        QTest::newRow("page in mixed case") << "June.Html"
                                            << "<!DOCTYPE html>";
        QTest::newRow(".htm gets text") << "June.htm"
                                        << "=====";
        QTest::newRow("no extension gets text") << "June"
                                                << "=====";
    }
    void chosen_path_gets_its_writer_and_the_exported_box() {
        QFETCH(QString, name);
        QFETCH(QString, starts_with);
        ScratchFolder folder;
        QString path = qpath(folder / name.toStdString());
        answer_prompt_with(path);
        SeenBox box;
        answer_box(&box);
        export_fixture();
        QVERIFY(box.shown);
        QCOMPARE(box.title, QString("Exported"));
        QCOMPARE(box.text, "Saved to:\n" + path);
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.owner, &_window);
        std::string written = file_bytes(path.toStdString());
        QCOMPARE(QString::fromStdString(written.substr(0, starts_with.size())), starts_with);
        // Text and page are compared in full with what the composer returns, so nothing may be
        // added or lost on the way to disk. The workbook is checked by its opening bytes.
        if (starts_with == "=====")
            QCOMPARE(written, report::compose_txt(june_2025(), fixture_entries(), fixture_summary()));
        if (starts_with == "<!DOCTYPE html>")
            QCOMPARE(written, report::compose_html(june_2025(), fixture_entries(), fixture_summary()));
    }

    void missing_folder_shows_export_error_with_the_message() {
        ScratchFolder folder;
        // The folder "gone" is not created, so opening the file has to fail. The export must not
        // create the folder either, which the empty listing at the end shows.
        QString path = qpath(folder / "gone" / "June.html");
        answer_prompt_with(path);
        SeenBox box;
        answer_box(&box);
        export_fixture();
        QCOMPARE(box.title, QString("Export Error"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.owner, &_window);
        // The wording after the colon is left open; the path and the fixed beginning are what the
        // user must see.
        QVERIFY2(box.text.startsWith("Could not write " + path + ": "), qPrintable(box.text));
        QVERIFY(folder_names(folder.path()).empty());
    }

    void failed_export_keeps_the_earlier_file_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("workbook") << "June.xlsx";
        QTest::newRow("page") << "June.html";
        QTest::newRow("text") << "June.txt";
    }
    // The new report must not reach the earlier file until it is complete. Writing straight into
    // the target would leave it cut off at 100 bytes; here the old text has to survive.
    void failed_export_keeps_the_earlier_file() {
        QFETCH(QString, name);
        ScratchFolder folder;
        std::filesystem::path target = folder / name.toStdString();
        put_file(target, "the earlier report");
        answer_prompt_with(qpath(target));
        SeenBox box;
        answer_box(&box);
        {
            // Lives in its own block so that the limit is lifted as soon as the export returns,
            // before the checks.
            FileSizeLimit limit(100); // the new file cannot be written past its first 100 bytes
            export_fixture();
        }
        QCOMPARE(box.title, QString("Export Error"));
        QVERIFY2(box.text.contains(qpath(target)), qPrintable(box.text));
        QCOMPARE(file_bytes(target), std::string("the earlier report"));
        // The listing must hold the earlier file and nothing else, so a half-written helper file
        // left behind fails here.
        QCOMPARE(folder_names(folder.path()), std::vector<std::string>{name.toStdString()});
    }

    void month_that_cannot_be_named_is_refused_before_the_dialog() {
        PromptCall call;
        answer_prompt_with("/tmp/never.txt", &call);
        // Month 0 has no name, so no file name can be suggested. The error box comes without the
        // user being asked for a path first.
        MonthRecord broken = june_2025();
        broken.month = 0;
        SeenBox box;
        answer_box(&box);
        do_export(&_window, broken, {}, MonthSummary{});
        QCOMPARE(call.count, 0);
        QCOMPARE(box.title, QString("Export Error"));
    }
};

QTEST_MAIN(ExportDispatchTest)
#include "test_export_dialog.moc"
