// The export's save dialog: the chosen file type gives a bare name its extension, and the dialog opens
// in the documents folder (home without one), then in the folder last used during the run.
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QWidget>

#include "export.h"
#include "export_dialog.h"
#include "gui_support.h"
#include "report_fixture.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

// These strings go in as the chosen type, and PAGE is also compared with selectedNameFilter() of
// the real dialog, so its text must match that dialog's filter letter for letter.
const QString WORKBOOK = QStringLiteral("Excel workbook (*.xlsx)");
const QString PAGE = QStringLiteral("HTML file (*.html)");
const QString TEXT = QStringLiteral("Text file (*.txt)");

QString qpath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

/// Arms the next save dialog: records the folder it opened in, then hands it to act (which may accept).
void on_save_dialog(QString* opened_in, std::function<void(QFileDialog*)> act = {}) {
    // Captured by value: the handler runs after this function has returned, so it needs its own
    // copy of act and of the pointer. The QString behind opened_in stays the caller's and must
    // live until the dialog has opened.
    when_modal<QDialog>([=](QDialog* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        QVERIFY(dialog);
        *opened_in = dialog->directory().absolutePath();
        // Runs after the folder is recorded, because act may call setDirectory and change what
        // directory() returns. An empty act leaves the dialog open.
        if (act) act(dialog);
    });
}

} // namespace

// The slots run in the order declared and share one process, so the environment, the folder last
// used and the save prompt carry over from one test to the next.
class TestSaveDialogType : public QObject {
    Q_OBJECT

    QWidget _window;
    QTemporaryDir _home;

    void export_fixture() { do_export(&_window, june_2025(), fixture_entries(), fixture_summary()); }
    QString home() const { return QDir(_home.path()).absolutePath(); }

private slots:
    void initTestCase() {
        fix_report_clock();
        // Set before the first dialog, so that home and the configured user folders resolve inside
        // the temporary directory and not in the real account.
        qputenv("HOME", _home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (_home.path() + "/.config").toUtf8());
    }
    // The prompt set by the data test captures that test's locals by reference, so it must not
    // outlast the test. Clearing it also brings back the real dialog, which the last test needs.
    void cleanup() { set_save_path_prompt({}); }

    // First: the folder remembered is the run's own, so no export may come before this one.
    void dialog_opens_in_documents_or_home_then_in_the_folder_last_used() {
        QString opened_in;
        on_save_dialog(&opened_in, [](QFileDialog* dialog) { dialog->reject(); });
        export_fixture();
        // The temporary home has no Documents folder yet, so both the dialog and
        // documents_folder() fall back to home itself.
        QCOMPARE(opened_in, home());
        QCOMPARE(documents_folder(), home());

        // Made between two exports of the same run: the second dialog finds it only if the folder
        // is looked up afresh and the cancelled first export left nothing remembered.
        QVERIFY(QDir(home()).mkdir("Documents"));
        on_save_dialog(&opened_in, [](QFileDialog* dialog) { dialog->reject(); });
        export_fixture();
        QCOMPARE(opened_in, home() + "/Documents");

        // A report saved elsewhere: the dialog opens there next, and a cancel does not move it.
        ScratchFolder elsewhere;
        SeenBox exported;
        answer_box(&exported);
        on_save_dialog(&opened_in, [&](QFileDialog* dialog) {
            dialog->setDirectory(qpath(elsewhere.path()));
            // QFileDialog makes accept() protected while QDialog has it public. The cast allows
            // the call, and virtual dispatch still runs the file dialog's own version.
            static_cast<QDialog*>(dialog)->accept();
        });
        export_fixture();
        QCOMPARE(exported.text, "Saved to:\n" + qpath(elsewhere / "Paylune_June_2025.xlsx"));
        // Two rounds: the first shows that the export's folder was remembered, the second that the
        // cancel in the first round did not change it.
        for (int i = 0; i < 2; ++i) {
            on_save_dialog(&opened_in, [](QFileDialog* dialog) { dialog->reject(); });
            export_fixture();
            QCOMPARE(opened_in, qpath(elsewhere.path()));
        }
    }

    void bare_name_takes_the_chosen_types_extension_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("starts_with");
        // The last column is how the written bytes begin, which tells the formats apart whatever
        // the name says: an .xlsx file is a zip archive and starts with PK.
        QTest::newRow("page chosen, bare name") << "June" << PAGE << "June.html"
                                                << "<!DOCTYPE html>";
        QTest::newRow("text chosen, bare name") << "June" << TEXT << "June.txt"
                                                << "=====";
        QTest::newRow("workbook chosen, bare name") << "June" << WORKBOOK << "June.xlsx"
                                                    << "PK";
        QTest::newRow("typed .txt beats the page type") << "June.txt" << PAGE << "June.txt"
                                                        << "=====";
        // The extension counts in either case, and the name stays as typed: June.XLSX is written,
        // not June.xlsx.
        QTest::newRow("typed .XLSX beats the text type") << "June.XLSX" << TEXT << "June.XLSX"
                                                         << "PK";
        QTest::newRow("other extension is text") << "June.backup" << PAGE << "June.backup"
                                                 << "=====";
        QTest::newRow("trailing dot is an extension") << "June." << PAGE << "June."
                                                      << "=====";
        QTest::newRow("no type given keeps the name") << "June" << QString() << "June"
                                                      << "=====";
    }
    void bare_name_takes_the_chosen_types_extension() {
        QFETCH(QString, typed);
        QFETCH(QString, type);
        QFETCH(QString, written);
        QFETCH(QString, starts_with);
        ScratchFolder folder;
        set_save_path_prompt([&](QWidget*, const QString&, const QString&, const QString&, const QString&) {
            return SaveChoice(qpath(folder / typed.toStdString()), type);
        });
        SeenBox exported;
        answer_box(&exported);
        export_fixture();
        QCOMPARE(exported.title, QStringLiteral("Exported"));
        QCOMPARE(exported.text, "Saved to:\n" + qpath(folder / written.toStdString()));
        // The whole folder listing is compared, so a second file, such as a leftover bare June
        // beside June.html, fails the row too.
        QCOMPARE(folder_names(folder.path()), std::vector<std::string>{written.toStdString()});
        const std::string bytes = file_bytes(folder / written.toStdString());
        QCOMPARE(QString::fromStdString(bytes.substr(0, starts_with.size())), starts_with);
    }

    // The report the user ran into: HTML chosen, a bare name typed, and a workbook of that name there.
    void real_dialog_with_the_page_type_writes_the_page_and_leaves_the_workbook() {
        ScratchFolder folder;
        // A bare June taken as a workbook would land on this very file, so its bytes show whether
        // the type was respected.
        put_file(folder / "June.xlsx", "the workbook saved before");
        SeenBox first_box;
        answer_box(&first_box);
        QString opened_in;
        on_save_dialog(&opened_in, [&](QFileDialog* dialog) {
            dialog->setDirectory(qpath(folder.path()));
            // These object names belong to the dialog Qt draws itself; a native platform dialog
            // has no such child widgets.
            auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
            QVERIFY(types);
            // A key press makes the combo box emit activated, as a user's choice does; setting the
            // index from code would not.
            QTest::keyClick(types, Qt::Key_Down);
            QCOMPARE(dialog->selectedNameFilter(), PAGE);
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText("June");
            static_cast<QDialog*>(dialog)->accept();
        });
        export_fixture();
        QCOMPARE(first_box.title, QStringLiteral("Exported"));
        QCOMPARE(first_box.text, "Saved to:\n" + qpath(folder / "June.html"));
        // The expected page is composed again from the same inputs, so it can match byte for byte
        // only while the report clock stands still.
        QCOMPARE(file_bytes(folder / "June.html"),
                 report::compose_html(june_2025(), fixture_entries(), fixture_summary()));
        QCOMPARE(file_bytes(folder / "June.xlsx"), std::string("the workbook saved before"));
    }
};

QTEST_MAIN(TestSaveDialogType)
#include "test_save_dialog_type.moc"
