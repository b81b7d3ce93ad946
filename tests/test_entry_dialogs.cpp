// The entry and mark-paid dialogs: pre-fill, validation order and messages, and the ways to close them.

#include <QtTest>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "dialogs.h"
#include "gui_support.h"
#include "seen_pixels.h"
#include "theme.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

// The lookup goes by object name and searches nested children too. A name that no child carries
// gives null, and the tests use the result straight away, so the strings passed here must match
// the object names the dialogs set.
QLineEdit* field(QWidget* dialog, const char* name) {
    return dialog->findChild<QLineEdit*>(name);
}
QComboBox* menu(QWidget* dialog) {
    return dialog->findChild<QComboBox*>("cat_var");
}

// The id and name are fixed so that a test varies just what it passes in. The expected values
// elsewhere repeat "Phone Bill", so changing it here means changing them as well.
MonthEntry entry_of(double amount, std::optional<std::int64_t> day, std::optional<std::string> category) {
    MonthEntry entry;
    entry.id = 7;
    entry.name = "Phone Bill";
    entry.amount = amount;
    entry.day_of_month = day;
    entry.category = std::move(category);
    return entry;
}

/// Presses Return in the field as a user would; when the form refuses, records and answers the "Error" box.
SeenBox press_return(QWidget* dialog, const char* field_name) {
    // The key press is handed over as an action so that a box it opens can be answered while the
    // press is still being handled. When the form accepts, no box turns up and the returned
    // SeenBox has shown set to false.
    return box_during([&] { QTest::keyClick(field(dialog, field_name), Qt::Key_Return); });
}

} // namespace

using DayOfMonth = std::optional<std::int64_t>;
// Lets an optional day travel through the QVariant behind the saved_day column. The macro
// specialises a Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(DayOfMonth)

class EntryDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Applied once to the whole application before the first test. The colour comparison in
    // mark_paid_dialog_shows_the_entry relies on it, because it looks for theme colours in what
    // was drawn.
    void initTestCase() { theme::apply(*qApp); }

    void center_drops_the_half_pixel();
    void entry_dialog_prefills_data();
    void entry_dialog_prefills();
    void entry_dialog_saves_or_refuses_data();
    void entry_dialog_saves_or_refuses();
    void entry_dialog_tests_fields_in_order();
    void entry_dialog_unchanged_edit_keeps_two_decimals_and_no_day();
    void closing_leaves_no_result_after_a_failed_save_data();
    void closing_leaves_no_result_after_a_failed_save();
    void mark_paid_dialog_shows_the_entry();
    void mark_paid_dialog_reads_the_amount_data();
    void mark_paid_dialog_reads_the_amount();
};

// With a window of 421 by 361, half of the leftover space often ends in .5, and the position must
// use the whole part. On a screen 1920 wide, 1920 - 421 = 1499, so the window starts 749 pixels
// in, not 750.
void EntryDialogsTest::center_drops_the_half_pixel() {
    QWidget window;
    const QRect screen = window.screen()->geometry();
    _center(&window, 421, 361);
    QCOMPARE(window.size(), QSize(421, 361));
    // The screen's own origin is taken off first, since a screen in a multi-screen layout need not
    // start at 0.
    QCOMPARE(window.pos().x() - screen.x(), (screen.width() - 421) / 2);
    QCOMPARE(window.pos().y() - screen.y(), (screen.height() - 361) / 2);
    // Guards the test itself: if both leftovers were even there would be no half pixel to drop and
    // the checks above would prove nothing. A leftover below zero gives -1 for an odd number, so a
    // screen smaller than the window both ways fails here too.
    QVERIFY((screen.width() - 421) % 2 == 1 || (screen.height() - 361) % 2 == 1);
}

void EntryDialogsTest::entry_dialog_prefills_data() {
    QTest::addColumn<std::optional<MonthEntry>>("entry");
    QTest::addColumn<QStringList>("shown"); // name, amount, day, category
    // Without an entry the text fields stay blank, but the category menu still has a choice,
    // "Other".
    QTest::newRow("new entry") << std::optional<MonthEntry>() << QStringList({"", "", "", "Other"});
    QTest::newRow("known category, day") << std::optional(entry_of(450, 7, "credit_card"))
                                         << QStringList({"Phone Bill", "450.00", "7", "Credit Card"});
    // A category the menu does not offer falls back to "Other". The amount is padded to two
    // decimals and gets no thousands comma, so 1234.5 shows as "1234.50".
    QTest::newRow("unknown category, no day")
        << std::optional(entry_of(1234.5, std::nullopt, "home_insurance"))
        << QStringList({"Phone Bill", "1234.50", "", "Other"});
    // A stored day of 0 is shown like a missing one, as a blank field. Showing "0" would block an
    // unchanged save, because the form refuses that day. The minus sign of the amount is kept.
    QTest::newRow("day 0, no category") << std::optional(entry_of(-12.5, 0, std::nullopt))
                                        << QStringList({"Phone Bill", "-12.50", "", "Other"});
}

// The dialog is read without being shown, since the constructor alone has to set size, title and
// field texts. The title is passed in by the caller and does not follow from whether an entry is
// given.
void EntryDialogsTest::entry_dialog_prefills() {
    QFETCH(std::optional<MonthEntry>, entry);
    QFETCH(QStringList, shown);
    QWidget screen;
    EntryDialog dialog(&screen, entry ? "Edit Entry" : "Add Entry", entry);
    QCOMPARE(dialog.size(), QSize(420, 360));
    QCOMPARE(dialog.windowTitle(), QString(entry ? "Edit Entry" : "Add Entry"));
    QCOMPARE(QStringList({field(&dialog, "name_var")->text(), field(&dialog, "amount_var")->text(),
                          field(&dialog, "day_var")->text(), menu(&dialog)->currentText()}),
             shown);
    QCOMPARE(field(&dialog, "amount_var")->placeholderText(), QString("e.g. 450.00"));
    QCOMPARE(field(&dialog, "day_var")->placeholderText(), QString("e.g. 1"));
    QStringList options;
    for (int i = 0; i < menu(&dialog)->count(); ++i)
        options << menu(&dialog)->itemText(i);
    // Compared as a whole list, so the order of the choices counts as well as their wording, and
    // an added category fails here until it is listed.
    QCOMPARE(options, QStringList({"Direct Debit", "Credit Card", "Loan / Debt", "Variable", "Other"}));
    QStringList labels;
    // The labels come back in the order of the widget tree, so this comparison also notices an
    // extra label or one that was moved.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    QCOMPARE(labels, QStringList({"Name:", "Amount (£):", "Day of month (1–31, when it goes out — optional):",
                                  "Category:"}));
    QCOMPARE(dialog.findChild<QPushButton*>("save_btn")->text(), QString("Save"));
    QCOMPARE(dialog.findChild<QPushButton*>("cancel_btn")->text(), QString("Cancel"));
    // With neither title nor entry given, the dialog falls back to the plain title "Entry".
    EntryDialog untitled(&screen);
    QCOMPARE(untitled.windowTitle(), QString("Entry"));
}

void EntryDialogsTest::entry_dialog_saves_or_refuses_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("category");
    // This column decides which branch a row takes in the test. In rows with a message, the saved
    // amount and day after it are fillers that are not compared.
    QTest::addColumn<QString>("message"); // empty when the form saves
    QTest::addColumn<double>("saved_amount");
    QTest::addColumn<DayOfMonth>("saved_day");
    const DayOfMonth none;
    QTest::newRow("name trimmed, blank day") << "  Rent  "
                                             << "450"
                                             << ""
                                             << "Other"
                                             << "" << 450.0 << none;
    // The name is trimmed before it is tested for being empty, so three spaces count as no name at
    // all.
    QTest::newRow("name of spaces") << "   "
                                    << "450"
                                    << ""
                                    << "Other"
                                    << "Name is required." << 0.0 << none;
    // The pound sign and the comma are dropped before the number is read, so "£1,200" is saved as
    // 1200. Day 1 is the lowest day accepted.
    QTest::newRow("pound and comma") << "Rent"
                                     << "£1,200"
                                     << "1"
                                     << "Loan / Debt"
                                     << "" << 1200.0 << DayOfMonth(1);
    // A negative amount is a valid entry, and day 31 is the highest accepted, whatever the length
    // of the month.
    QTest::newRow("negative") << "Rent"
                              << "-50"
                              << "31"
                              << "Variable"
                              << "" << -50.0 << DayOfMonth(31);
    // Zero is an amount like any other, unlike the empty field in the next row, which is refused.
    QTest::newRow("zero") << "Rent"
                          << "0"
                          << ""
                          << "Direct Debit"
                          << "" << 0.0 << none;
    QTest::newRow("empty amount") << "Rent"
                                  << ""
                                  << ""
                                  << "Other"
                                  << "Enter a valid amount (numbers only)." << 0.0 << none;
    QTest::newRow("two points") << "Rent"
                                << "1.2.3"
                                << ""
                                << "Other"
                                << "Enter a valid amount (numbers only)." << 0.0 << none;
    // Common number parsers read "inf" as infinity, so the form has to turn down a value that
    // parses but is not finite.
    QTest::newRow("infinity") << "Rent"
                              << "inf"
                              << ""
                              << "Other"
                              << "Enter a valid amount (numbers only)." << 0.0 << none;
    // Spaces around the day are ignored: " 7 " is saved as 7.
    QTest::newRow("day with spaces") << "Rent"
                                     << "10"
                                     << " 7 "
                                     << "Other"
                                     << "" << 10.0 << DayOfMonth(7);
    const QString day_message = "Day must be a number between 1 and 31.";
    // 0 and 32 lie just outside the range on either side, -3 is below it, 7.5 is not whole and
    // "seven" is no number. They share one message, and the row name carries the typed text, as in
    // "day 7.5".
    for (const char* bad_day : {"0", "32", "-3", "7.5", "seven"})
        QTest::newRow(qPrintable(QString("day %1").arg(bad_day)))
            << "Rent"
            << "10" << bad_day << "Other" << day_message << 0.0 << none;
}

void EntryDialogsTest::entry_dialog_saves_or_refuses() {
    QFETCH(QString, name);
    QFETCH(QString, amount);
    QFETCH(QString, day);
    QFETCH(QString, category);
    QFETCH(QString, message);
    QFETCH(double, saved_amount);
    QFETCH(DayOfMonth, saved_day);
    QWidget screen;
    EntryDialog dialog(&screen, "Add Entry");
    // Uses show() and not exec(), so control comes back at once and the test can type line by
    // line. It also gives the later isVisible() checks a meaning: a save hides the dialog, a
    // refusal leaves it open.
    dialog.show();
    QTest::keyClicks(field(&dialog, "name_var"), name);
    QTest::keyClicks(field(&dialog, "amount_var"), amount);
    QTest::keyClicks(field(&dialog, "day_var"), day);
    menu(&dialog)->setCurrentText(category);
    // Return is pressed in the last field the test typed in, so submitting does not depend on the
    // Save button having the focus.
    const SeenBox seen = press_return(&dialog, "day_var");
    if (message.isEmpty()) {
        QVERIFY(!seen.shown);
        QVERIFY(dialog.result);
        // Translates the label shown in the menu to the key that is stored. A row that saves with
        // another label needs a line here, because at() throws for a label it does not find.
        const std::map<QString, std::string> keys = {{"Other", "other"},
                                                     {"Loan / Debt", "loan"},
                                                     {"Variable", "variable"},
                                                     {"Direct Debit", "direct_debit"}};
        // The extra parentheses keep the commas inside the braces from being read as further
        // arguments of the macro.
        QCOMPARE(*dialog.result,
                 (EntryFormResult{name.trimmed().toStdString(), saved_amount, keys.at(category), saved_day}));
        QVERIFY(!dialog.isVisible());
    } else {
        QVERIFY(seen.shown);
        QCOMPARE(seen.title, QString("Error"));
        QCOMPARE(seen.text, message);
        QVERIFY(!dialog.result);
        QVERIFY(dialog.isVisible());
        // A refusal must not tidy up or clear what was typed, so the user can correct it in place.
        QCOMPARE(field(&dialog, "amount_var")->text(), amount);
    }
}

// Starts with name, amount and day wrong at once, then mends them one by one. The message names
// the first bad field in the order name, amount, day, wherever Return was pressed, so with "abc"
// and "40" typed the empty name is reported first.
void EntryDialogsTest::entry_dialog_tests_fields_in_order() {
    QWidget screen;
    EntryDialog dialog(&screen);
    dialog.show();
    QTest::keyClicks(field(&dialog, "amount_var"), "abc");
    QTest::keyClicks(field(&dialog, "day_var"), "40");
    QCOMPARE(press_return(&dialog, "amount_var").text, QString("Name is required."));
    QTest::keyClicks(field(&dialog, "name_var"), "Rent");
    QCOMPARE(press_return(&dialog, "name_var").text, QString("Enter a valid amount (numbers only)."));
    // keyClicks types into what is already there, so without clearing the field would hold "abc5"
    // and the amount would be refused again.
    field(&dialog, "amount_var")->clear();
    QTest::keyClicks(field(&dialog, "amount_var"), "5");
    QCOMPARE(press_return(&dialog, "amount_var").text, QString("Day must be a number between 1 and 31."));
    QVERIFY(!dialog.result);
}

void EntryDialogsTest::entry_dialog_unchanged_edit_keeps_two_decimals_and_no_day() {
    QWidget screen;
    // The amount is saved from the text in the field, not from the entry passed in: 33.333 is
    // shown as "33.33" and comes back as 33.33. The unknown category is likewise saved as what the
    // menu shows, "other".
    EntryDialog dialog(&screen, "Edit Entry", entry_of(33.333, std::nullopt, "home_insurance"));
    bool seen = false;
    // Has to be set up before exec(), which blocks until the dialog closes. The click on Save is
    // what lets exec() return.
    when_modal<EntryDialog>(
        [](EntryDialog* shown) {
            QTest::mouseClick(shown->findChild<QPushButton*>("save_btn"), Qt::LeftButton);
        },
        &seen);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(seen);
    QCOMPARE(*dialog.result, (EntryFormResult{"Phone Bill", 33.33, "other", std::nullopt}));
}

void EntryDialogsTest::closing_leaves_no_result_after_a_failed_save_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("close control") << "close";
}

// A refused save comes first on purpose: a dialog that filled in its result before it finished
// validating would keep that value through the cancel, and the two checks at the end would find
// it.
void EntryDialogsTest::closing_leaves_no_result_after_a_failed_save() {
    QFETCH(QString, how);
    QWidget screen;
    EntryDialog entry(&screen, "Add Entry");
    MarkPaidDialog mark(&screen, entry_of(10, 1, "other"));
    // Both dialogs are driven through their common base, so the same steps cover both. Just the
    // name of the amount field differs.
    for (FormDialog* dialog : std::initializer_list<FormDialog*>{&entry, &mark}) {
        QLineEdit* first = dialog == &entry ? field(dialog, "amount_var") : field(dialog, "paid_var");
        when_modal<FormDialog>([&](FormDialog* shown) {
            // The mark-paid field opens with "10.00" in it. Selecting the text first makes the
            // typing replace it; in the still empty entry field this changes nothing.
            first->selectAll();
            QTest::keyClicks(first, "abc");
            const SeenBox refused = press_return(shown, qPrintable(first->objectName()));
            QCOMPARE(refused.title, QString("Error"));
            QVERIFY(shown->isVisible());
            if (how == "escape") QTest::keyClick(first, Qt::Key_Escape);
            if (how == "cancel")
                QTest::mouseClick(shown->findChild<QPushButton*>("cancel_btn"), Qt::LeftButton);
            if (how == "close") shown->close();
            QVERIFY(!shown->isVisible());
        });
        // Escape, Cancel and the close control must all end exec() with the same code, so a caller
        // need not tell them apart.
        QCOMPARE(dialog->exec(), int(QDialog::Rejected));
    }
    QVERIFY(!entry.result);
    QVERIFY(!mark.result);
}

void EntryDialogsTest::mark_paid_dialog_shows_the_entry() {
    QWidget screen;
    MarkPaidDialog dialog(&screen, entry_of(1234.5, 3, "other"));
    QCOMPARE(dialog.windowTitle(), QString("Mark as Paid"));
    QCOMPARE(dialog.size(), QSize(360, 220));
    QLabel* name = dialog.findChild<QLabel*>("_name_lbl");
    QCOMPARE(name->text(), QString("'Phone Bill'"));
    QVERIFY(name->font().bold());
    QLabel* scheduled = dialog.findChild<QLabel*>("_scheduled_lbl");
    // The label groups thousands with a comma, while the editable field checked further down holds
    // the same amount as plain "1234.50".
    QCOMPARE(scheduled->text(), QString("Scheduled: £1,234.50   |   Enter what you actually paid:"));
    // Drawn in the secondary text colour, not the dialog's.
    dialog.show();
    // The colour checks read drawn pixels, which exist once the window has been exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(shows_colour(seen_on_window(scheduled), QColor("#94a3b8")));
    QVERIFY(!shows_colour(seen_on_window(scheduled), theme::DEFAULT_TEXT));
    QCOMPARE(field(&dialog, "paid_var")->text(), QString("1234.50"));
    QCOMPARE(dialog.findChild<QPushButton*>("save_btn")->text(), QString("Mark Paid"));
}

void EntryDialogsTest::mark_paid_dialog_reads_the_amount_data() {
    QTest::addColumn<double>("scheduled");
    QTest::addColumn<QString>("typed"); // typed over the selected pre-fill; empty: Return at once
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("paid");
    QTest::newRow("Return at once") << 100.0 << "" << true << 100.0;
    // Accepting the pre-fill records the rounded amount on show, 33.33, and not the scheduled
    // 33.333.
    QTest::newRow("Return at once, two decimals") << 33.333 << "" << true << 33.33;
    QTest::newRow("typed 95") << 100.0 << "95" << true << 95.0;
    // A payment of 0 is a real answer. The result must hold a value of 0.0, which is different
    // from holding none.
    QTest::newRow("typed 0") << 100.0 << "0" << true << 0.0;
    QTest::newRow("pound and comma") << 100.0 << "£1,000" << true << 1000.0;
    QTest::newRow("negative") << 100.0 << "-5" << true << -5.0;
    QTest::newRow("abc") << 100.0 << "abc" << false << 0.0;
    // The spaces replace the selected pre-fill, so the field is blank in effect. That is refused
    // and does not fall back to the scheduled amount.
    QTest::newRow("spaces only") << 100.0 << "  " << false << 0.0;
}

void EntryDialogsTest::mark_paid_dialog_reads_the_amount() {
    QFETCH(double, scheduled);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(double, paid);
    QWidget screen;
    MarkPaidDialog dialog(&screen, entry_of(scheduled, 1, "other"));
    SeenBox refused;
    when_modal<MarkPaidDialog>([&](MarkPaidDialog* shown) {
        QLineEdit* amount = field(shown, "paid_var");
        // The rows depend on the field having the focus with its text fully selected. Typing "95"
        // then replaces "100.00", and typing nothing leaves the pre-fill to be accepted.
        QCOMPARE(shown->focusWidget(), amount);
        QCOMPARE(amount->selectedText(), amount->text());
        QTest::keyClicks(amount, typed);
        refused = press_return(shown, "paid_var");
        // A refusal keeps the dialog open, so exec() below would not return unless something
        // closed it.
        if (refused.shown) QTest::keyClick(amount, Qt::Key_Escape);
    });
    dialog.exec();
    // This tests whether the optional holds a value, not the value itself, so the "typed 0" row
    // still counts as accepted.
    QCOMPARE(bool(dialog.result), accepted);
    if (accepted) {
        QCOMPARE(*dialog.result, paid);
    } else {
        QCOMPARE(refused.title, QString("Error"));
        QCOMPARE(refused.text, QString("Enter a valid amount."));
    }
}

QTEST_MAIN(EntryDialogsTest)
#include "test_entry_dialogs.moc"
