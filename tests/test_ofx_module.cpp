// The OFX module as the statement import meets it. This program is built in a folder of its own, so
// what lies beside it is up to each case: nothing, a file that is no library, then the real module.
// Once a module has loaded it stays loaded, so the cases run in this order.
#include <QtTest>

#include <QCoreApplication>

#include <filesystem>

#include "dashboard.h"
#include "gui_support.h"
#include "statement.h"
#include "statement_dialog.h"
#include "statement_fixture.h"
#include "support/files.h"
#include "theme.h"

using namespace paylune;
using namespace paylune::testing;
namespace fs = std::filesystem;

namespace {

fs::path beside_program() {
    return fs::path(QCoreApplication::applicationDirPath().toStdString()) / "paylune-ofx.so";
}

/// What the dashboard's import of a file showed: the box it ended with, or the review dialog.
struct ImportSeen {
    SeenBox box;
    bool reviewed = false;
};

/// November 2026 on record and shown; the import's file prompt answers with the sample statement. Only
/// the window the case expects is answered (a box, or the review, closed unapplied).
void import_sample(const std::string& sample, bool expect_review, ImportSeen& seen,
                   std::vector<MonthEntry>& before, std::vector<MonthEntry>& after) {
    TempStore store;
    const NovemberStore november = make_november_store();
    set_fixed_clock(LocalTime{2026, 11, 30, 18, 0});
    DashboardView view;
    const QString path = QString::fromStdString(statement_sample(sample).string());
    set_open_path_prompt([path](QWidget*, const QString&, const QString&) { return path; });
    before = get_month_entries(november.month.id);
    if (expect_review)
        when_modal<StatementDialog>([](StatementDialog* dialog) { dialog->reject(); }, &seen.reviewed);
    else
        answer_box(&seen.box);
    view.import_statement();
    after = get_month_entries(november.month.id);
    set_open_path_prompt({});
    set_fixed_clock(std::nullopt);
}

} // namespace

class OfxModuleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { theme::apply(*qApp); }
    void cleanup() {
        std::error_code ignored;
        if (fs::is_symlink(beside_program(), ignored) || fs::is_regular_file(beside_program(), ignored))
            fs::remove(beside_program(), ignored);
    }

    void missing_module_is_an_import_error_and_changes_nothing() {
        QVERIFY(!fs::exists(beside_program()));
        std::vector<MonthEntry> before, after;
        ImportSeen seen;
        import_sample("november.ofx", false, seen, before, after);
        QVERIFY(seen.box.shown);
        QCOMPARE(seen.box.title, QString("Import Error"));
        QCOMPARE(seen.box.icon, QMessageBox::Warning);
        QVERIFY2(
            seen.box.text.startsWith("Cannot read the OFX statement: its module paylune-ofx.so is missing "
                                     "(looked in " +
                                     QCoreApplication::applicationDirPath()),
            qPrintable(seen.box.text));
        QVERIFY(seen.box.text.endsWith("Install Paylune again to restore it."));
        QCOMPARE(after, before);
    }

    // A statement that is no OFX file is refused for what it is, with or without the module.
    void file_checks_come_before_the_module() {
        TempStore store;
        const fs::path file = store.folder() / "not.ofx";
        put_file(file, "Date,Description,Amount\n01/11/2026,A,-1\n");
        QVERIFY_THROWS_EXCEPTION(StatementError, read_statement(file));
        try {
            read_statement(file);
        } catch (const StatementError& refused) {
            QCOMPARE(QString::fromUtf8(refused.what()),
                     QString("Line 1: this is not an OFX statement (no OFX header)."));
        }
    }

    void module_that_does_not_load_is_an_import_error_and_changes_nothing() {
        put_file(beside_program(), "not a library\n");
        std::vector<MonthEntry> before, after;
        ImportSeen seen;
        import_sample("november.qfx", false, seen, before, after);
        QCOMPARE(seen.box.title, QString("Import Error"));
        QVERIFY2(seen.box.text.startsWith(
                     QString::fromStdString("Cannot read the OFX statement: its module " +
                                            beside_program().string() + " could not be loaded (")),
                 qPrintable(seen.box.text));
        QCOMPARE(after, before);
    }

    // Also a fix for the earlier cases: no restart is needed once the module is back.
    void statement_is_read_through_the_module_beside_the_program() {
        fs::copy_file(PAYLUNE_OFX_MODULE, beside_program());
        std::vector<MonthEntry> before, after;
        ImportSeen seen;
        import_sample("november.ofx", true, seen, before, after);
        QVERIFY(seen.reviewed);
        QCOMPARE(after, before);
        const BankStatement statement = read_statement(statement_sample("november.ofx"));
        QCOMPARE(statement.lines.size(), std::size_t(11));
        QCOMPARE(QString::fromStdString(statement.lines[0].description),
                 QString("TESCO STORES 2231 Card 1234"));
        QCOMPARE(QString::fromStdString(statement.lines[1].description), QString("COUNCIL TAX DD"));
    }
};

QTEST_MAIN(OfxModuleTest)
#include "test_ofx_module.moc"
