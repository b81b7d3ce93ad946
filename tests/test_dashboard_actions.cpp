// The dashboard's five entry actions, driven through their buttons, dialogs and message boxes.

#include <QtTest>

#include <QComboBox>

#include "dashboard_support.h"
#include "dialogs.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

// QCOMPARE needs both sides to have the same type, so this serves for comparing day_of_month as
// well as for adding entries.
std::optional<std::int64_t> day(std::int64_t n) {
    return n;
}

// Searches all descendants by object name and gives null when no line edit has it. The callers use
// the result unchecked, so the names must match those set in the dialogs.
QLineEdit* field(QWidget* dialog, const char* name) {
    return dialog->findChild<QLineEdit*>(name);
}

// Selecting first makes the typed keys replace the contents. Without it, "120" would be added to
// the existing "100.00".
void replace_text(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

/// Rent (unpaid, 100 on day 5) and Phone (paid 95 of 100 on day 12) in December 2025.
struct TwoEntries {
    std::int64_t rent;
    std::int64_t phone;
};
// Call before open() so the first display has both rows. Initialisers in braces are evaluated left
// to right, so Rent is added first; tests rely on Rent at index 0 and Phone at index 1. Together
// they give a total out of 100 + 95 = 195 and a status of 1 of 2 paid.
TwoEntries seed_two(DashboardFixture& f) {
    const std::int64_t month = f.december().id;
    TwoEntries ids{add_month_entry(month, "Rent", 100, "direct_debit", day(5)),
                   add_month_entry(month, "Phone", 100, "credit_card", day(12))};
    toggle_entry_paid(ids.phone, 1, 95);
    return ids;
}

} // namespace

// A click that opens a modal dialog or message box does not return until that window closes. So a
// test first arms a handler with when_modal or answer_box, then clicks, and checks the store and
// the table once the click has returned. Arming after the click would be too late, since nothing
// would be there to close the window.
class DashboardActionsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(*qApp); }

    void actions_on_a_row_need_a_selection_data();
    void actions_on_a_row_need_a_selection();
    void add_entry_stores_the_form_and_reloads();
    void cancelled_dialogs_change_nothing_data();
    void cancelled_dialogs_change_nothing();
    void edit_entry_keeps_the_paid_state_and_clears_notes();
    void delete_asks_first();
    void mark_paid_records_the_amount_typed();
    void mark_paid_with_zero_shows_zero();
    void mark_paid_and_unmark_refuse_the_wrong_state();
    void unmark_clears_the_paid_columns();
    void double_click_marks_paid_or_says_already_paid();
    void a_store_failure_is_shown_and_the_window_stays_usable();
};

// Values are the buttons' object names. Add is left out because it works without a selected row.
void DashboardActionsTest::actions_on_a_row_need_a_selection_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("edit") << "_edit_btn";
    QTest::newRow("delete") << "_delete_btn";
    QTest::newRow("mark paid") << "_mark_paid_btn";
    QTest::newRow("unmark") << "_unmark_btn";
}

void DashboardActionsTest::actions_on_a_row_need_a_selection() {
    QFETCH(QString, button);
    DashboardFixture f;
    seed_two(f);
    f.open();
    // The snapshot compares whole entries, so a change to any compared field fails the test and
    // not just a changed count.
    const std::vector<MonthEntry> before = f.december_entries();
    SeenBox seen;
    answer_box(&seen);
    // qPrintable points into a temporary that lasts until the end of this statement, which is long
    // enough for the lookup.
    QTest::mouseClick(f.button(qPrintable(button)), Qt::LeftButton);
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QString("Select"));
    QCOMPARE(seen.text, QString("Select an entry first."));
    QCOMPARE(seen.icon, QMessageBox::Information);
    QCOMPARE(f.december_entries(), before);
}

void DashboardActionsTest::add_entry_stores_the_form_and_reloads() {
    DashboardFixture f;
    seed_two(f);
    f.open();
    bool seen = false;
    // A failed QCOMPARE inside the handler returns from the lambda, not from the test, and a
    // handler that never runs checks nothing. The seen flag shows afterwards that the dialog did
    // appear.
    when_modal<EntryDialog>(
        [](EntryDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QString("Add Entry"));
            // Spaces around the name are typed to show that they are trimmed: the stored name is
            // "Gym".
            QTest::keyClicks(field(dialog, "name_var"), "  Gym ");
            QTest::keyClicks(field(dialog, "amount_var"), "£1,029.99");
            QTest::keyClicks(field(dialog, "day_var"), "3");
            // The combo box shows labels while the store keeps keys: "Variable" is saved as
            // "variable".
            dialog->findChild<QComboBox*>("cat_var")->setCurrentText("Variable");
            // Return in a line edit submits the form, so the Save button is not needed here.
            QTest::keyClick(field(dialog, "day_var"), Qt::Key_Return);
        },
        &seen);
    QTest::mouseClick(f.button("_add_btn"), Qt::LeftButton);
    QVERIFY(seen);
    const std::vector<MonthEntry> entries = f.december_entries();
    QCOMPARE(entries.size(), std::size_t(3));
    const MonthEntry& gym = entries[2];
    QCOMPARE(gym.name, std::string("Gym"));
    QCOMPARE(gym.amount, 1029.99);
    QCOMPARE(gym.category, std::optional<std::string>("variable"));
    QCOMPARE(gym.day_of_month, day(3));
    QCOMPARE(row_texts(f.tree(), 2),
             QStringList({"Gym", "Variable", "Day 3", "£1,029.99", "—", "Unpaid", "—"}));
    // Unpaid entries count at the scheduled amount and paid ones at what was paid: 100 + 95 +
    // 1029.99 = 1224.99.
    QCOMPARE(f.card("total_out"), QString("£1,224.99"));
    QCOMPARE(f.label("_status_lbl")->text(), QString("1 of 3 paid"));
}

// An empty row name means that nothing is selected, which suits Add. The mark paid cases use Rent
// because Phone is already paid and would bring up a message instead of the dialog.
void DashboardActionsTest::cancelled_dialogs_change_nothing_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("by_escape");
    QTest::newRow("add, Cancel") << "_add_btn"
                                 << "" << false;
    QTest::newRow("add, Escape") << "_add_btn"
                                 << "" << true;
    QTest::newRow("edit, Cancel") << "_edit_btn"
                                  << "Rent" << false;
    QTest::newRow("edit, Escape") << "_edit_btn"
                                  << "Phone" << true;
    QTest::newRow("mark paid, Cancel") << "_mark_paid_btn"
                                       << "Rent" << false;
    QTest::newRow("mark paid, Escape") << "_mark_paid_btn"
                                       << "Rent" << true;
}

void DashboardActionsTest::cancelled_dialogs_change_nothing() {
    QFETCH(QString, button);
    QFETCH(QString, row);
    QFETCH(bool, by_escape);
    DashboardFixture f;
    seed_two(f);
    f.open();
    const std::vector<MonthEntry> before = f.december_entries();
    if (!row.isEmpty()) f.click_row(row);
    bool seen = false;
    // QDialog is the common base, so one handler serves both the entry form and the mark paid
    // form.
    when_modal<QDialog>(
        [by_escape](QDialog* dialog) {
            QLineEdit* first = dialog->findChild<QLineEdit*>();
            // Something is typed first so that cancelling has a change to throw away.
            QTest::keyClicks(first, "7");
            if (by_escape)
                QTest::keyClick(first, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog->findChild<QPushButton*>("cancel_btn"), Qt::LeftButton);
            // Checked inside the handler to show that the key or click itself closed the dialog.
            QVERIFY(!dialog->isVisible());
        },
        &seen);
    QTest::mouseClick(f.button(qPrintable(button)), Qt::LeftButton);
    QVERIFY(seen);
    QCOMPARE(f.december_entries(), before);
    QCOMPARE(f.tree()->topLevelItemCount(), 2);
}

void DashboardActionsTest::edit_entry_keeps_the_paid_state_and_clears_notes() {
    DashboardFixture f;
    const TwoEntries ids = seed_two(f);
    // Notes are put in with SQL before opening, so that the edit has old text to clear.
    f.run_sql("UPDATE month_entries SET notes = 'old note'");
    f.open();
    f.click_row("Phone");
    // No seen flag is needed: if the dialog never opened, the amount would still be 100 and the
    // check for 120 below would fail.
    when_modal<EntryDialog>([](EntryDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), QString("Edit Entry"));
        QCOMPARE(field(dialog, "name_var")->text(), QString("Phone"));
        QCOMPARE(field(dialog, "amount_var")->text(), QString("100.00"));
        QCOMPARE(field(dialog, "day_var")->text(), QString("12"));
        QCOMPARE(dialog->findChild<QComboBox*>("cat_var")->currentText(), QString("Credit Card"));
        // The amount alone is changed. The paid flag, the 95 paid and the paid date are not on the
        // form's checked fields, and they have to survive the save.
        replace_text(field(dialog, "amount_var"), "120");
        QTest::mouseClick(dialog->findChild<QPushButton*>("save_btn"), Qt::LeftButton);
    });
    QTest::mouseClick(f.button("_edit_btn"), Qt::LeftButton);
    const std::vector<MonthEntry> entries = f.december_entries();
    const MonthEntry& phone = entries[1];
    QCOMPARE(phone.id, ids.phone);
    QCOMPARE(phone.amount, 120.0);
    QCOMPARE(phone.is_paid, std::optional<std::int64_t>(1));
    QCOMPARE(phone.amount_paid, std::optional<double>(95));
    QCOMPARE(phone.date_paid, std::optional<std::string>("2025-12-20"));
    // Null and an empty string both count as cleared notes.
    QCOMPARE(phone.notes.value_or(""), std::string());
    QCOMPARE(row_texts(f.tree(), 1),
             QStringList({"Phone", "Credit Card", "Day 12", "£120.00", "£95.00", "✓ Paid", "2025-12-20"}));
    // A successful save leaves no row selected, so a further row action needs a new click first.
    QVERIFY(f.tree()->selectedItems().isEmpty());
}

void DashboardActionsTest::delete_asks_first() {
    DashboardFixture f;
    const TwoEntries ids = seed_two(f);
    f.open();
    f.click_row("Rent");
    SeenBox seen;
    // Answering No comes first, and the entry count after it must still be 2.
    answer_box(&seen, QMessageBox::No);
    QTest::mouseClick(f.button("_delete_btn"), Qt::LeftButton);
    // With No as the default button, pressing Return straight away keeps the entry.
    QCOMPARE(seen.default_button, QMessageBox::No);
    QCOMPARE(seen.title, QString("Delete"));
    QCOMPARE(seen.text, QString("Delete 'Rent'?"));
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(f.december_entries().size(), std::size_t(2));

    f.click_row("Rent");
    // Armed again for the second question; the same SeenBox can be reused since its earlier
    // contents have been checked.
    answer_box(&seen, QMessageBox::Yes);
    QTest::mouseClick(f.button("_delete_btn"), Qt::LeftButton);
    const std::vector<MonthEntry> left = f.december_entries();
    QCOMPARE(left.size(), std::size_t(1));
    QCOMPARE(left[0].id, ids.phone);
    QCOMPARE(f.tree()->topLevelItemCount(), 1);
    // Phone is what remains, and it is paid, hence 1 of 1.
    QCOMPARE(f.label("_status_lbl")->text(), QString("1 of 1 paid"));
}

void DashboardActionsTest::mark_paid_records_the_amount_typed() {
    DashboardFixture f;
    seed_two(f);
    f.open();
    f.click_row("Rent");
    bool seen = false;
    when_modal<MarkPaidDialog>(
        [](MarkPaidDialog* dialog) {
            QCOMPARE(dialog->findChild<QLabel*>("_name_lbl")->text(), QString("'Rent'"));
            // The field is not cleared beforehand, so the typed digits must end up as the whole
            // amount, not as an addition to text already there.
            QTest::keyClicks(field(dialog, "paid_var"), "95");
            QTest::keyClick(field(dialog, "paid_var"), Qt::Key_Return);
        },
        &seen);
    QTest::mouseClick(f.button("_mark_paid_btn"), Qt::LeftButton);
    QVERIFY(seen);
    // Looked up after the click so that the row comes from the table as it stands after the save.
    QTreeWidgetItem* rent = f.row_named("Rent");
    QCOMPARE(row_texts(f.tree(), f.tree()->indexOfTopLevelItem(rent)),
             QStringList({"Rent", "Direct Debit", "Day 5", "£100.00", "£95.00", "✓ Paid", "2025-12-20"}));
    QCOMPARE(rent->data(0, theme::TAG_ROLE).toString(), QString("paid"));
    QCOMPARE(rent->foreground(0).color(), QColor("#4ade80"));
    QCOMPARE(f.label("_status_lbl")->text(), QString("2 of 2 paid"));
    // Rent now counts at the 95 paid and not at the scheduled 100: 95 + 95 = 190.
    QCOMPARE(f.card("total_out"), QString("£190.00"));
    QVERIFY(f.tree()->selectedItems().isEmpty());
}

void DashboardActionsTest::mark_paid_with_zero_shows_zero() {
    DashboardFixture f;
    seed_two(f);
    f.open();
    f.click_row("Rent");
    when_modal<MarkPaidDialog>([](MarkPaidDialog* dialog) {
        // Zero must be kept as a real amount and not taken for "nothing entered", which would
        // record the scheduled 100.
        QTest::keyClicks(field(dialog, "paid_var"), "0");
        QTest::mouseClick(dialog->findChild<QPushButton*>("save_btn"), Qt::LeftButton);
    });
    QTest::mouseClick(f.button("_mark_paid_btn"), Qt::LeftButton);
    QCOMPARE(f.december_entries()[0].amount_paid, std::optional<double>(0));
    // Column 4 is the paid amount; £0.00 here differs from the dash of an unpaid row.
    QCOMPARE(f.row_named("Rent")->text(4), QString("£0.00"));
}

void DashboardActionsTest::mark_paid_and_unmark_refuse_the_wrong_state() {
    DashboardFixture f;
    seed_two(f);
    f.open();
    // Taken before either attempt, so the comparison at the end covers both refusals.
    const std::vector<MonthEntry> before = f.december_entries();
    SeenBox seen;
    f.click_row("Phone");
    answer_box(&seen);
    QTest::mouseClick(f.button("_mark_paid_btn"), Qt::LeftButton);
    QCOMPARE(seen.title, QString("Already Paid"));
    QCOMPARE(seen.text, QString("'Phone' is already marked as paid."));
    QCOMPARE(seen.icon, QMessageBox::Information);

    f.click_row("Rent");
    // The expected titles differ between the two attempts, so an answer left over from the first
    // cannot satisfy the checks on the second.
    answer_box(&seen);
    QTest::mouseClick(f.button("_unmark_btn"), Qt::LeftButton);
    QCOMPARE(seen.title, QString("Not Paid"));
    QCOMPARE(seen.text, QString("'Rent' is not marked as paid."));
    QCOMPARE(seen.icon, QMessageBox::Information);
    QCOMPARE(f.december_entries(), before);
}

void DashboardActionsTest::unmark_clears_the_paid_columns() {
    DashboardFixture f;
    seed_two(f);
    f.open();
    f.click_row("Phone");
    // No handler is armed because unmarking a paid entry takes effect without a question.
    QTest::mouseClick(f.button("_unmark_btn"), Qt::LeftButton);
    QCOMPARE(row_texts(f.tree(), 1),
             QStringList({"Phone", "Credit Card", "Day 12", "£100.00", "—", "Unpaid", "—"}));
    QCOMPARE(f.row_named("Phone")->background(0).color(), QColor("#1a0408"));
    const MonthEntry phone = f.december_entries()[1];
    // The flag is stored as 0, not null, while the paid amount and date become null.
    QCOMPARE(phone.is_paid, std::optional<std::int64_t>(0));
    QVERIFY(!phone.amount_paid && !phone.date_paid);
    QCOMPARE(f.label("_status_lbl")->text(), QString("0 of 2 paid"));
}

void DashboardActionsTest::double_click_marks_paid_or_says_already_paid() {
    DashboardFixture f;
    seed_two(f);
    f.open();
    SeenBox seen;
    // A double click on a paid row leads to the same notice as the Mark Paid button.
    answer_box(&seen);
    f.double_click_row("Phone");
    QCOMPARE(seen.title, QString("Already Paid"));

    bool opened = false;
    QString name;
    // The name is copied out by reference and compared after the dialog closes, where a failure
    // ends the test itself. That is sound because double_click_row returns after the handler has
    // run.
    when_modal<MarkPaidDialog>(
        [&name](MarkPaidDialog* dialog) {
            name = dialog->findChild<QLabel*>("_name_lbl")->text();
            // Return with the field untouched records the full scheduled amount, 100.
            QTest::keyClick(field(dialog, "paid_var"), Qt::Key_Return);
        },
        &opened);
    f.double_click_row("Rent");
    QVERIFY(opened);
    QCOMPARE(name, QString("'Rent'"));
    QCOMPARE(f.december_entries()[0].amount_paid, std::optional<double>(100));
}

void DashboardActionsTest::a_store_failure_is_shown_and_the_window_stays_usable() {
    DashboardFixture f;
    seed_two(f);
    f.open();
    // Dropped after open(), so the rows stay on screen while later access to the table fails.
    f.run_sql("DROP TABLE month_entries");
    f.click_row("Rent");
    SeenBox seen;
    answer_box(&seen);
    QTest::mouseClick(f.button("_unmark_btn"), Qt::LeftButton); // Rent is unpaid: no store call
    QCOMPARE(seen.title, QString("Not Paid"));

    f.click_row("Rent");
    // The answer to the error box is armed inside the dialog handler, just before Return submits
    // the form, because that box appears as a result of the submission.
    when_modal<MarkPaidDialog>([&seen](MarkPaidDialog* dialog) {
        answer_box(&seen);
        QTest::keyClick(field(dialog, "paid_var"), Qt::Key_Return);
    });
    // Clears the "Not Paid" result; otherwise shown would still be true from the first box. The
    // lambda holds a reference, so it fills this same object.
    seen = {};
    QTest::mouseClick(f.button("_mark_paid_btn"), Qt::LeftButton);
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QString("Database Error"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    // The box must pass on the database's own message. On failure the text received is printed.
    QVERIFY2(seen.text.contains("no such table"), qPrintable(seen.text));
    QCOMPARE(f.tree()->topLevelItemCount(), 2);
    // A failed save must not alter the display: Rent still reads Unpaid and both rows are present.
    QCOMPARE(f.row_named("Rent")->text(5), QString("Unpaid"));

    // Still usable: the row stays selected and the next action opens its dialog.
    bool opened = false;
    // Edit is clicked without selecting Rent again, unlike after a successful save, which clears
    // the selection. The form shows Rent although the table is gone, so its values come from what
    // was already loaded. It is cancelled because saving would need the missing table.
    when_modal<EntryDialog>(
        [](EntryDialog* dialog) {
            QCOMPARE(field(dialog, "name_var")->text(), QString("Rent"));
            QTest::mouseClick(dialog->findChild<QPushButton*>("cancel_btn"), Qt::LeftButton);
        },
        &opened);
    QTest::mouseClick(f.button("_edit_btn"), Qt::LeftButton);
    QVERIFY(opened);
}

// Defines main() for this file, so it has to be built as a program apart from other test files
// that do the same.
QTEST_MAIN(DashboardActionsTest)
#include "test_dashboard_actions.moc"
