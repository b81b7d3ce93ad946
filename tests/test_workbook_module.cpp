// The workbook module as the export dialog meets it. This program is built in a folder of its own, so
// what lies beside it is up to each case: nothing, a file that is no library, then the real module.
// Once a module has loaded it stays loaded, so the cases run in this order.
#include <QCoreApplication>
#include <QProcess>
#include <QWidget>

#include <filesystem>

#include "export_dialog.h"
#include "gui_support.h"
#include "report_fixture.h"
#include "support/files.h"

using namespace paylune;
using namespace paylune::testing;
namespace fs = std::filesystem;

namespace {

fs::path beside_program() {
    return fs::path(QCoreApplication::applicationDirPath().toStdString()) / "paylune-xlsx.so";
}

/// The box the export ends with, the target given to the save prompt.
SeenBox export_to(QWidget* window, const fs::path& target) {
    const QString path = QString::fromStdString(target.string());
    set_save_path_prompt([=](QWidget*, const QString&, const QString&, const QString&, const QString&) {
        return SaveChoice(path, QStringLiteral("Excel workbook (*.xlsx)"));
    });
    SeenBox box;
    answer_box(&box);
    do_export(window, june_2025(), fixture_entries(), fixture_summary());
    set_save_path_prompt({});
    return box;
}

/// The workbook's shared strings (every text cell), read with Python's zipfile.
QString workbook_strings(const fs::path& workbook) {
    QProcess python;
    python.start(QStringLiteral(SYSTEM_PYTHON3),
                 {"-c",
                  "import sys, zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read("
                  "'xl/sharedStrings.xml').decode('utf-8'))",
                  QString::fromStdString(workbook.string())});
    python.waitForFinished(30000);
    return python.exitCode() == 0 ? QString::fromUtf8(python.readAllStandardOutput()) : QString();
}

} // namespace

class WorkbookModuleTest : public QObject {
    Q_OBJECT

private:
    QWidget _window;

private slots:
    void init() { fix_report_clock(); }
    void cleanup() {
        set_fixed_clock(std::nullopt);
        std::error_code ignored;
        if (fs::is_symlink(beside_program(), ignored) || fs::is_regular_file(beside_program(), ignored))
            fs::remove(beside_program(), ignored);
    }

    void missing_module_is_an_export_error_and_writes_nothing() {
        QVERIFY(!fs::exists(beside_program()));
        ScratchFolder folder;
        const SeenBox box = export_to(&_window, folder / "June.xlsx");
        QVERIFY(box.shown);
        QCOMPARE(box.title, QString("Export Error"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY2(box.text.startsWith(
                     "Cannot write the workbook: its module paylune-xlsx.so is missing (looked in " +
                     QCoreApplication::applicationDirPath()),
                 qPrintable(box.text));
        QVERIFY(folder_names(folder.path()).empty());
    }

    void module_that_does_not_load_is_an_export_error_and_writes_nothing() {
        put_file(beside_program(), "not a library\n");
        ScratchFolder folder;
        const SeenBox box = export_to(&_window, folder / "June.xlsx");
        QCOMPARE(box.title, QString("Export Error"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY2(
            box.text.startsWith(QString::fromStdString("Cannot write the workbook: its module " +
                                                       beside_program().string() + " could not be loaded (")),
            qPrintable(box.text));
        QVERIFY(folder_names(folder.path()).empty());
    }

    // Also a fix for the earlier cases: no restart is needed once the module is back.
    void workbook_is_written_through_the_module_beside_the_program() {
        fs::copy_file(PAYLUNE_XLSX_MODULE, beside_program());
        ScratchFolder folder;
        const fs::path target = folder / "June.xlsx";
        const SeenBox box = export_to(&_window, target);
        QCOMPARE(box.title, QString("Exported"));
        QCOMPARE(folder_names(folder.path()), std::vector<std::string>{"June.xlsx"});
        const QString strings = workbook_strings(target);
        for (const char* text :
             {"Paylune \u2014 June 2025", "DIRECT DEBITS", "Mortgage", UNICODE_NAME, "Unpaid"})
            QVERIFY2(strings.contains(QString::fromUtf8(text)), text);
    }
};

QTEST_MAIN(WorkbookModuleTest)
#include "test_workbook_module.moc"
