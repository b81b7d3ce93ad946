// Importing a bank statement from the dashboard: the file prompt, the review dialog and the store,
// offscreen with the real store.

#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "dashboard.h"
#include "gui_support.h"
#include "statement_dialog.h"
#include "statement_fixture.h"
#include "support/files.h"
#include "theme.h"

using namespace paylune;
using namespace paylune::testing;
using paylune::testing::ui::column_texts;

namespace {

/// The store holds November 2026 and the dashboard shows it; the file prompt answers with `file`.
struct ImportFixture {
    // Members are built in this order and destroyed in reverse, so the dashboard is gone before
    // the store it was shown from.
    TempStore store;
    NovemberStore november = make_november_store();
    // A pointer, so that the dashboard can be built in the constructor's body, after the clock is
    // fixed, and not together with the members above.
    std::unique_ptr<DashboardView> view;

    explicit ImportFixture(const std::filesystem::path& file) {
        // Set before the dashboard is built, so that whatever it asks of the clock while being
        // built is already 30 November 2026.
        set_fixed_clock(LocalTime{2026, 11, 30, 18, 0});
        view = std::make_unique<DashboardView>();
        const QString path = QString::fromStdString(file.string());
        // The path is handed over only when the prompt offers all three kinds of file. Otherwise
        // the answer is the empty string, the same as choosing no file, so a lost filter shows up
        // as a review dialog that never opens. The lambda holds its own copy of the path because
        // it outlives this constructor.
        set_open_path_prompt([path](QWidget*, const QString&, const QString& filters) {
            return filters.contains("*.csv") && filters.contains("*.ofx") && filters.contains("*.qfx")
                       ? path
                       : QString();
        });
    }
    // The prompt is set outside this object, so it is taken back here. Left in place, it would go
    // on answering later tests with this fixture's file.
    ~ImportFixture() { set_open_path_prompt({}); }

    // Reads the store and not the widgets, so it shows what was really saved. Each row is "name
    // amount date", in the order the store lists the entries. The amount has no trailing zeros:
    // 875.50 comes out as "875.5".
    QStringList paid_rows() {
        QStringList rows;
        // An entry without a paid flag counts as unpaid. One that is flagged must have an amount
        // paid, since the amount is read below without a check.
        for (const MonthEntry& e : get_month_entries(november.month.id))
            if (e.is_paid.value_or(0))
                rows << QStringLiteral("%1 %2 %3")
                            .arg(QString::fromStdString(e.name))
                            .arg(*e.amount_paid)
                            .arg(QString::fromStdString(e.date_paid.value_or("")));
        return rows;
    }
};

QTreeWidget* tree(QWidget* dialog, const char* name) {
    return dialog->findChild<QTreeWidget*>(name);
}

// One bool per top-level row, by the box in column 0. A missing tree gives an empty list, so the
// comparison in the test fails instead of the program crashing.
QList<bool> checks(QTreeWidget* tree) {
    QList<bool> states;
    for (int r = 0; tree && r < tree->topLevelItemCount(); ++r)
        states << (tree->topLevelItem(r)->checkState(0) == Qt::Checked);
    return states;
}

// The click is delivered before this returns, so the button's work is done by the next statement
// and the dialog may already be closed. The button has to exist under that name.
void click(QWidget* dialog, const char* button) {
    QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
}

// The file lives in the given store's folder. Tests pass a scratch store of their own, because the
// path is needed before the ImportFixture, and the store inside it, can be built.
std::filesystem::path write_file(const TempStore& store, const std::string& name, const std::string& bytes) {
    const std::filesystem::path file = store.folder() / name;
    put_file(file, bytes);
    return file;
}

} // namespace

class StatementImportTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once, ahead of the tests.
    void initTestCase() { theme::apply(*qApp); }

    void reviewShowsTheMatchesAndWhatIsLeftAndApplyTicksTheMonthOff() {
        ImportFixture f(statement_sample("signed_amount.csv"));
        // A failed check inside the callback leaves just the callback, and a callback that never
        // runs fails nothing. The test therefore checks this flag after the import.
        bool seen = false;
        when_modal<StatementDialog>(
            [&](StatementDialog* d) {
                QVERIFY(d->isModal());
                QCOMPARE(d->minimumSize(), QSize(900, 700));
                QCOMPARE(d->maximumSize(), QSize(900, 700));
                QCOMPARE(d->windowTitle(), QString("Import Bank Statement"));
                QVERIFY(!d->findChild<QComboBox*>("_map_date")); // the headings were known
                QTreeWidget* matches = tree(d, "_matches_tree");
                QCOMPARE(column_texts(matches, 1),
                         (QStringList{"Council Tax", "Mortgage", "Netflix", "Spotify", "Barclaycard",
                                      "Car Loan", "Electricity"}));
                // The one box left open is the Car Loan's: its line, BLACK HORSE LTD, has the
                // amount but shares no word with the name, so the match is proposed as unsure.
                QCOMPARE(checks(matches), (QList<bool>{true, true, true, true, true, false, true}));
                // Row 6 is a bill of £85.00 matched with a payment of £91.20. The difference of
                // 6.20 is within the 8.50 that a variable bill is allowed, and the amount paid is
                // what gets stored.
                QCOMPARE(column_texts(matches, 2)[6], QString("£85.00"));
                QCOMPARE(column_texts(matches, 3)[6], QString("2026-11-19"));
                QCOMPARE(column_texts(matches, 4)[6], QString("£91.20"));
                QCOMPARE(column_texts(matches, 5)[5], QString("BLACK HORSE LTD"));
                QCOMPARE(column_texts(tree(d, "_unmatched_entries_tree"), 0),
                         (QStringList{"Groceries", "Gym"}));
                QTreeWidget* lines = tree(d, "_unmatched_lines_tree");
                // Thames Water stays here although the month has a Water entry for £38.40: that
                // entry is already paid, so it is neither matched nor listed as left over.
                QCOMPARE(column_texts(lines, 2), (QStringList{"AMAZON MARKETPLACE", "THAMES WATER"}));
                QCOMPARE(column_texts(lines, 1), (QStringList{"£23.47", "£38.40"}));
                QCOMPARE(column_texts(tree(d, "_outside_tree"), 2), (QStringList{"TESCO STORES 2231"}));
                auto* add = d->findChild<QCheckBox*>("add_line_0");
                QCOMPARE(add->text(), QString("add as a new entry of this month"));
                QVERIFY(!add->isChecked());
                QVERIFY(!d->findChild<QCheckBox*>("add_line_1")->isChecked());
                // The user trusts the car loan, adds the Amazon order as a variable expense.
                matches->topLevelItem(5)->setCheckState(0, Qt::Checked);
                add->setChecked(true);
                d->findChild<QComboBox*>("category_line_0")->setCurrentText("Variable");
                click(d, "save_btn");
            },
            &seen);
        f.view->import_statement();
        QVERIFY(seen);

        // Nine rows: the seven matches, the Car Loan among them because it was ticked by hand, the
        // new Amazon entry, and Water, which was paid beforehand.
        QCOMPARE(f.paid_rows(),
                 (QStringList{"Council Tax 142 2026-11-01", "Mortgage 875.5 2026-11-02",
                              "Netflix 10.99 2026-11-12", "Spotify 10.99 2026-11-20", "Water 38.4 2026-11-24",
                              "Barclaycard 150 2026-11-15", "Car Loan 210 2026-11-09",
                              "AMAZON MARKETPLACE 23.47 2026-11-14", "Electricity 91.2 2026-11-19"}));
        const std::vector<MonthEntry> entries = get_month_entries(f.november.month.id);
        // Ten entries before the import and one added. The unticked Thames Water line added none.
        QCOMPARE(entries.size(), std::size_t{11});
        // The result is used without a check for end(): the comparison of the paid rows above has
        // already stopped the test if the entry is missing.
        const auto amazon = std::find_if(entries.begin(), entries.end(),
                                         [](const MonthEntry& e) { return e.name == "AMAZON MARKETPLACE"; });
        QCOMPARE(amazon->category.value_or(""), std::string("variable"));
        // The new entry takes its day from the statement line, dated 2026-11-14.
        QCOMPARE(amazon->day_of_month, std::optional<std::int64_t>(14));
        // The dashboard shows the month ticked off.
        QTreeWidget* table = f.view->findChild<QTreeWidget*>("_tree");
        QCOMPARE(table->topLevelItemCount(), 11);
        int paid = 0;
        // Each comparison adds 0 or 1. Groceries and Gym are the two of the eleven rows that stay
        // unpaid.
        for (int r = 0; r < table->topLevelItemCount(); ++r)
            paid += table->topLevelItem(r)->text(5) == "✓ Paid";
        QCOMPARE(paid, 9);
    }

    void cancelOrEscapeChangesNothing() {
        ImportFixture f(statement_sample("november.ofx"));
        // A copy of all the month's entries, so that a change to any compared field shows and not
        // just a change to the paid flag.
        const std::vector<MonthEntry> before = get_month_entries(f.november.month.id);
        for (bool escape : {false, true}) {
            bool seen = false;
            when_modal<StatementDialog>(
                [&](StatementDialog* d) {
                    // There are proposals to throw away. With an empty review, leaving the dialog
                    // would prove nothing.
                    QCOMPARE(tree(d, "_matches_tree")->topLevelItemCount(), 7);
                    if (escape)
                        QTest::keyClick(d, Qt::Key_Escape);
                    else
                        click(d, "cancel_btn");
                },
                &seen);
            f.view->import_statement();
            QVERIFY(seen);
            QCOMPARE(get_month_entries(f.november.month.id), before);
        }
        // No file chosen: nothing opens.
        set_open_path_prompt([](QWidget*, const QString&, const QString&) { return QString(); });
        // No callback is waiting for a dialog here, so the import has to return by itself.
        f.view->import_statement();
        QCOMPARE(get_month_entries(f.november.month.id), before);
    }

    void aBadFileIsRefusedWithTheLineAndNothingChanges() {
        TempStore scratch;
        const auto file =
            write_file(scratch, "bad.csv", "Date,Description,Amount\n01/11/2026,A,-1\n32/11/2026,B,-2\n");
        ImportFixture f(file);
        const std::vector<MonthEntry> before = get_month_entries(f.november.month.id);
        SeenBox box;
        answer_box(&box);
        f.view->import_statement();
        QVERIFY(box.shown);
        QCOMPARE(box.title, QString("Import Error"));
        QCOMPARE(
            box.text,
            QString("Line 3: \"32/11/2026\" is not a date (use DD/MM/YYYY, YYYY-MM-DD or 01 Dec 2026)."));
        QCOMPARE(get_month_entries(f.november.month.id), before);
    }

    void aGuessedMappingIsShownAndChangingItMatchesAgain() {
        TempStore scratch;
        const auto file = write_file(scratch, "guessed.csv",
                                     "When,Ref,What,Sum\n01/11/2026,A1,COUNCIL TAX DD,-142.00\n"
                                     "12/11/2026,B2,NETFLIX.COM,-10.99\n");
        ImportFixture f(file);
        bool seen = false;
        when_modal<StatementDialog>(
            [&](StatementDialog* d) {
                auto* description = d->findChild<QComboBox*>("_map_description");
                QVERIFY(description);
                QCOMPARE(description->currentText(), QString("Ref")); // the guess is wrong
                QTreeWidget* matches = tree(d, "_matches_tree");
                QCOMPARE(column_texts(matches, 5), (QStringList{"A1", "B2"}));
                // A1 and B2 share no word with the entries, so amount and day alone make the
                // matches, which are unsure and start unticked.
                QCOMPARE(checks(matches), (QList<bool>{false, false}));

                // Choosing a column matches again at once and refills the same tree, so the
                // pointer taken above stays good. With the names now found, both matches become
                // sure and are ticked.
                description->setCurrentText("What");
                QCOMPARE(column_texts(matches, 5), (QStringList{"COUNCIL TAX DD", "NETFLIX.COM"}));
                QCOMPARE(checks(matches), (QList<bool>{true, true}));

                // A date column that holds no dates: said at once, and Apply refuses it.
                auto* date = d->findChild<QComboBox*>("_map_date");
                date->setCurrentText("Ref");
                QCOMPARE(
                    d->findChild<QLabel*>("_mapping_note")->text(),
                    QString("Line 2: \"A1\" is not a date (use DD/MM/YYYY, YYYY-MM-DD or 01 Dec 2026)."));
                // The old matches are cleared with the error, so nothing read with the former
                // columns can still be applied.
                QCOMPARE(matches->topLevelItemCount(), 0);
                SeenBox refused;
                answer_box(&refused);
                click(d, "save_btn");
                QCOMPARE(refused.title, QString("Error"));
                QVERIFY(d->isVisible());

                date->setCurrentText("When");
                QVERIFY(d->findChild<QLabel*>("_mapping_note")->text().isEmpty());
                // Picking the right date column brought the two matches back. Both are unticked to
                // reach the other refusal, which also leaves the dialog open.
                matches->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
                matches->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
                SeenBox nothing;
                answer_box(&nothing);
                click(d, "save_btn");
                QCOMPARE(nothing.text,
                         QString("Nothing is checked: check a match or a line to add, or press Cancel."));
                matches->topLevelItem(1)->setCheckState(0, Qt::Checked);
                click(d, "save_btn");
            },
            &seen);
        f.view->import_statement();
        QVERIFY(seen);
        // Council Tax was matched but left unticked, so it stays unpaid. Water was paid before the
        // import.
        QCOMPARE(f.paid_rows(), (QStringList{"Netflix 10.99 2026-11-12", "Water 38.4 2026-11-24"}));
    }

    // The dashboard keeps its review dialog between imports: the second shows its own statement only (no
    // mapping menus of the first's guessed columns), and leaving it with Cancel applies nothing, whatever
    // the first applied.
    void aSecondImportReviewsOnlyItsOwnStatement() {
        TempStore scratch;
        const auto guessed =
            write_file(scratch, "guessed.csv", "When,Ref,What,Sum\n12/11/2026,B2,NETFLIX.COM,-10.99\n");
        ImportFixture f(guessed);
        bool seen = false;
        when_modal<StatementDialog>(
            [&](StatementDialog* d) {
                d->findChild<QComboBox*>("_map_description")->setCurrentText("What");
                click(d, "save_btn");
            },
            &seen);
        f.view->import_statement();
        QVERIFY(seen);
        // Taken after the first import, since the second must leave that result as it is.
        const std::vector<MonthEntry> after_first = get_month_entries(f.november.month.id);
        QCOMPARE(f.paid_rows(), (QStringList{"Netflix 10.99 2026-11-12", "Water 38.4 2026-11-24"}));

        const QString ofx = QString::fromStdString(statement_sample("november.ofx").string());
        // Replaces the fixture's answer for the second import. The fixture's destructor clears
        // this one too.
        set_open_path_prompt([ofx](QWidget*, const QString&, const QString&) { return ofx; });
        // No count can be -1, so the comparisons at the end fail unless the second dialog's
        // callback has set both.
        int menus = -1;
        int matches = -1;
        when_modal<StatementDialog>(
            [&](StatementDialog* d) {
                // Counts all widgets of that name, where findChild would give one and hide a
                // second left over from the first import.
                menus = static_cast<int>(d->findChildren<QComboBox*>("_map_description").size());
                matches = static_cast<int>(d->findChildren<QTreeWidget*>("_matches_tree").size());
                // Netflix, paid by the first, is matched no more.
                QCOMPARE(column_texts(tree(d, "_matches_tree"), 1),
                         (QStringList{"Council Tax", "Mortgage", "Spotify", "Barclaycard", "Car Loan",
                                      "Electricity"}));
                click(d, "cancel_btn");
            },
            &seen);
        f.view->import_statement();
        QVERIFY(seen);
        QCOMPARE(menus, 0);
        QCOMPARE(matches, 1);
        QCOMPARE(get_month_entries(f.november.month.id), after_first);
    }
};

// Supplies main() with the application object that initTestCase uses. The moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(StatementImportTest)
#include "test_statement_dialog.moc"
