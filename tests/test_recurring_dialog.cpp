// The recurring payment form, driven through its fields and buttons as the user would.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "gui_support.h"
#include "payments_support.h"
#include "recurring_dialog.h"
#include "theme.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

// Tests pair this array by index with their own lists of typed texts, placeholders and prefilled
// values, so a name added or moved here means changing those lists and the loops that run to 7.
// The order is also the one the layout test expects from top to bottom.
const char* const FIELDS[] = {"name_var",  "amount_var", "day_var",  "balance_var",
                              "start_var", "end_var",    "notes_var"};

/// An open form, shown as its screen would show it.
struct OpenForm {
    // Without a payment the form opens in add mode; with one it opens in edit mode, its fields
    // filled from the record.
    explicit OpenForm(const std::optional<RecurringPayment>& payment = std::nullopt,
                      const QString& title = "Add Recurring Payment")
        : dialog(std::make_unique<RecurringDialog>(nullptr, title, payment)) {
        // show() returns at once, where exec() would hold the test until the form closed. The test
        // can so type and click, then read dialog->result.
        dialog->show();
    }

    // These lookups go by object name and give null when no child matches. The active box test
    // relies on that null to tell add mode from edit mode.
    QLineEdit* field(const char* name) const { return dialog->findChild<QLineEdit*>(name); }
    QComboBox* menu() const { return dialog->findChild<QComboBox*>("cat_var"); }
    QCheckBox* active_box() const { return dialog->findChild<QCheckBox*>("active_var"); }
    QPushButton* button(const char* name) const { return dialog->findChild<QPushButton*>(name); }

    // Clears first, since a field may hold prefilled or earlier text that the keys would only add
    // to. The text goes in as key presses, so it passes through the field's own input handling; an
    // empty text just leaves the field cleared.
    void type(const char* name, const QString& text) const {
        QLineEdit* entry = field(name);
        entry->clear();
        QTest::keyClicks(entry, text);
    }
    void click_save() const { QTest::mouseClick(button("save_btn"), Qt::LeftButton); }

    // The dialog has no parent widget, so this pointer alone owns it. References into its result
    // hold only while the OpenForm lives.
    std::unique_ptr<RecurringDialog> dialog;
};

// Writes a payment through the store and reads it back, so the form is given a record as the store
// returns it. The first payment of that name wins, so a name should be used once per store; if
// none matches, the caller gets a default record. Callers make a TempStore first.
RecurringPayment stored_payment(const std::string& name, double amount, const std::string& category,
                                std::optional<std::int64_t> day, std::optional<std::string> start,
                                std::optional<std::string> end, double balance, const std::string& notes) {
    add_recurring_payment(name, amount, category, day, start, end, balance, notes);
    for (const RecurringPayment& p : get_all_recurring_payments()) {
        if (p.name == name) return p;
    }
    return {};
}

// Builds a record in memory for tests that need edit mode but no store. Fields not set here keep
// the defaults of RecurringPayment.
RecurringPayment record(std::int64_t id, const std::string& name, double amount, std::int64_t is_active) {
    RecurringPayment payment;
    payment.id = id;
    payment.name = name;
    payment.amount = amount;
    payment.is_active = is_active;
    return payment;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with a twin ending in _data once for each
// row the twin adds. Tests open their own forms, so no typed text or result passes from one to the
// next.
class RecurringDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests, so the size checks measure widgets under the theme.
    void initTestCase() { theme::apply(*qApp); }

    void add_mode_shows_the_form();
    void fields_fit_the_fixed_size();
    void refuses_the_first_fault_data();
    void refuses_the_first_fault();
    void accepts_and_reads_data();
    void accepts_and_reads();
    void return_saves_and_gives_the_whole_result();
    void prefill_from_a_stored_payment();
    void untouched_edit_round_trips();
    void active_box_in_edit_mode_only();
    void unknown_category_shows_other_and_saves_other();
    void closing_after_a_failed_save_leaves_no_result_data();
    void closing_after_a_failed_save_leaves_no_result();
};

// Pins what a new form shows before any typing, then that Cancel hides it and leaves no result.
void RecurringDialogTest::add_mode_shows_the_form() {
    OpenForm form;
    QCOMPARE(form.dialog->windowTitle(), QString("Add Recurring Payment"));
    QCOMPARE(form.dialog->size(), QSize(440, 580));
    QVERIFY(!form.dialog->result);

    // findChildren gives the labels in child order and the whole list is compared, so an extra
    // label or a changed order fails as well as a changed text. Category is expected last, after
    // Notes.
    QStringList labels;
    for (QLabel* label : form.dialog->findChildren<QLabel*>())
        labels << label->text();
    QCOMPARE(labels,
             QStringList({"Name:", "Amount (£):", "Day of month (1–31, when it goes out):",
                          "Outstanding balance (£, for debts/cards — optional):",
                          "Start month (YYYY-MM, leave blank = always):",
                          "Last payment month (YYYY-MM, leave blank = ongoing):", "Notes:", "Category:"}));
    const QStringList placeholders = {
        "", "e.g. 450.00", "e.g. 1", "e.g. 2880.00", "e.g. 2025-01", "e.g. 2029-04", ""};
    for (int i = 0; i < 7; ++i) {
        QLineEdit* entry = form.field(FIELDS[i]);
        // Checked before use, so a missing field fails with its own name instead of through a null
        // pointer.
        QVERIFY2(entry, FIELDS[i]);
        QCOMPARE(entry->placeholderText(), placeholders[i]);
        QCOMPARE(entry->text(), QString());
    }
    QStringList menu_items;
    for (int i = 0; i < form.menu()->count(); ++i)
        menu_items << form.menu()->itemText(i);
    QCOMPARE(menu_items, QStringList({"Direct Debit", "Credit Card", "Loan / Debt", "Variable", "Other"}));
    QCOMPARE(form.menu()->currentText(), QString("Other"));
    QCOMPARE(form.button("save_btn")->text(), QString("Save"));
    QCOMPARE(form.button("cancel_btn")->text(), QString("Cancel"));

    QTest::mouseClick(form.button("cancel_btn"), Qt::LeftButton);
    QVERIFY(!form.dialog->isVisible());
    QVERIFY(!form.dialog->result);
}

// Walks the widgets from top to bottom and checks that each lies inside the dialog, gets about the
// height it asks for and does not overlap the one before it.
void RecurringDialogTest::fields_fit_the_fixed_size() {
    // Edit mode holds the most: seven fields, the menu, the "Active" box and the buttons.
    OpenForm form(record(1, "Rent", 0, 1), "Edit Payment");
    // The geometry is read only after the window is exposed, when the layout has given the widgets
    // their places.
    QVERIFY(QTest::qWaitForWindowExposed(form.dialog.get()));
    QWidget* previous = nullptr;
    QList<QWidget*> in_order;
    for (const char* name : FIELDS)
        in_order << form.field(name);
    in_order << form.menu() << form.active_box() << form.button("save_btn") << form.button("cancel_btn");
    for (QWidget* widget : in_order) {
        // mapTo turns the widget's corner into dialog coordinates, so widgets inside nested
        // containers can be compared with one another and with the dialog's own rectangle.
        const QRect box(widget->mapTo(form.dialog.get(), QPoint(0, 0)), widget->size());
        QVERIFY2(form.dialog->rect().contains(box), qPrintable(widget->objectName()));
        // Two pixels of slack are allowed: a widget that asks for 30 passes at 28 and fails at 27.
        QVERIFY2(widget->height() >= widget->sizeHint().height() - 2, qPrintable(widget->objectName()));
        // Cancel is the one widget that follows Save, and it is let off this check, so the two may
        // stand side by side.
        if (previous && previous != form.button("save_btn")) {
            // The lower edge of the previous widget is the limit: one that starts at 40 and is 30
            // high ends at 70, so the next must start at 70 or below.
            QVERIFY2(box.top() >= previous->mapTo(form.dialog.get(), QPoint(0, previous->height())).y(),
                     qPrintable(widget->objectName()));
        }
        previous = widget;
    }
}

// Each row gives six field texts and the one message expected. Rows with several bad fields fix
// the order of the checks: name, amount, day, balance, start month, last month. A change to that
// order in the form shows up here.
void RecurringDialogTest::refuses_the_first_fault_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message");

    const QString name = "Name is required.";
    const QString amount = "Enter a valid amount.";
    const QString day = "Day must be 1–31.";
    const QString balance = "Enter a valid balance.";
    const QString start = "Start month must be YYYY-MM (e.g. 2025-01).";
    const QString end = "Last payment month must be YYYY-MM (e.g. 2029-04).";

    QTest::newRow("empty name") << ""
                                << "450"
                                << "1"
                                << ""
                                << ""
                                << "" << name;
    // A name of spaces counts as empty, and its message wins although the other five fields are
    // bad too.
    QTest::newRow("name of spaces, everything else bad") << "   "
                                                         << "abc"
                                                         << "x"
                                                         << "abc"
                                                         << "2025-13"
                                                         << "x" << name;
    QTest::newRow("empty amount") << "Rent"
                                  << ""
                                  << "1"
                                  << ""
                                  << ""
                                  << "" << amount;
    QTest::newRow("amount abc before a bad day") << "Rent"
                                                 << "abc"
                                                 << "0"
                                                 << ""
                                                 << ""
                                                 << "" << amount;
    // The sign is dropped from an amount such as £1,234.50, but here no number is left after it,
    // so the text is refused and not read as zero.
    QTest::newRow("amount only a pound sign") << "Rent"
                                              << "£"
                                              << ""
                                              << ""
                                              << ""
                                              << "" << amount;
    // Common number parsers, such as strtod in C, read inf and nan as valid values, so a
    // successful parse alone is not enough to accept an amount.
    QTest::newRow("amount inf") << "Rent"
                                << "inf"
                                << ""
                                << ""
                                << ""
                                << "" << amount;
    QTest::newRow("amount nan") << "Rent"
                                << "nan"
                                << ""
                                << ""
                                << ""
                                << "" << amount;
    // 0 and 32 are the nearest whole numbers outside the range. An empty day is no fault: it means
    // that no day is set.
    QTest::newRow("day 0") << "Rent"
                           << "450"
                           << "0"
                           << ""
                           << ""
                           << "" << day;
    QTest::newRow("day 32") << "Rent"
                            << "450"
                            << "32"
                            << ""
                            << ""
                            << "" << day;
    // A fraction is refused, not cut down to day 1.
    QTest::newRow("day 1.5") << "Rent"
                             << "450"
                             << "1.5"
                             << ""
                             << ""
                             << "" << day;
    QTest::newRow("day x before a bad balance") << "Rent"
                                                << "450"
                                                << "x"
                                                << "abc"
                                                << ""
                                                << "" << day;
    QTest::newRow("day -3") << "Rent"
                            << "450"
                            << "-3"
                            << ""
                            << ""
                            << "" << day;
    QTest::newRow("balance abc before a bad start") << "Rent"
                                                    << "450"
                                                    << ""
                                                    << "abc"
                                                    << "2025-13"
                                                    << "" << balance;
    // The balance may be left blank, yet a lone pound sign is refused: something was typed and it
    // holds no number.
    QTest::newRow("balance only a pound sign") << "Rent"
                                               << "450"
                                               << ""
                                               << "£"
                                               << ""
                                               << "" << balance;
    // These cover wrong month numbers, separators, missing or extra parts and years out of range.
    // 1899-12 and 2101-01 lie one month outside the range, whose ends 1900-01 and 2100-12 the form
    // accepts.
    for (const char* bad : {"2025-13", "2025-0", "2025/01", "2025-01-01", "25-01", "202501", "1899-12",
                            "2101-01", "-2025-01", "2025-", "abcd-01"}) {
        // The bad text becomes part of the row name, so a failure tells which one was let through.
        QTest::addRow("start %s", bad) << "Rent"
                                       << "450"
                                       << ""
                                       << "" << bad << "" << start;
    }
    QTest::newRow("bad start before a bad end") << "Rent"
                                                << "450"
                                                << ""
                                                << ""
                                                << "2025/01"
                                                << "2025/01" << start;
    // The start month is valid in these rows, so the checks get as far as the last payment month.
    for (const char* bad : {"2025-13", "2025/01", "202501", "1899-12", "2101-01"}) {
        QTest::addRow("end %s", bad) << "Rent"
                                     << "450"
                                     << ""
                                     << ""
                                     << "2025-01" << bad << end;
    }
}

// Fills the form, presses Save and expects a single error box that belongs to the form. The form
// must stay open with no result and with the typed texts as they were, so the user can mend one
// field and try again.
void RecurringDialogTest::refuses_the_first_fault() {
    QFETCH(QString, name);
    QFETCH(QString, amount);
    QFETCH(QString, day);
    QFETCH(QString, balance);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, message);

    OpenForm form;
    // Same order as FIELDS. The notes come last and are never at fault, but they too must survive
    // the refusal.
    const QStringList typed = {name, amount, day, balance, start, end, "some notes"};
    for (int i = 0; i < 7; ++i)
        form.type(FIELDS[i], typed[i]);
    // Made before the click, because the error box opens while the click is still being handled.
    BoxCatcher boxes;
    form.click_save();

    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.title(), QString("Error"));
    QCOMPARE(boxes.text(), message);
    QCOMPARE(boxes.icon(), QMessageBox::Critical);
    QCOMPARE(boxes.owner(), form.dialog.get());
    QVERIFY(form.dialog->isVisible());
    QVERIFY(!form.dialog->result);
    // Compared with the raw texts, so trimming or reformatting a field on a failed save would
    // fail: a name of three spaces must still be three spaces.
    for (int i = 0; i < 7; ++i)
        QCOMPARE(form.field(FIELDS[i])->text(), typed[i]);
}

// Rows hold the typed texts and the values wanted from them. 0 can stand for no day because the
// form refuses 0 as a day, and an empty text can stand for no month because no stored month is
// empty.
void RecurringDialogTest::accepts_and_reads_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<double>("want_amount");
    QTest::addColumn<int>("want_day"); // 0: absent
    QTest::addColumn<double>("want_balance");
    QTest::addColumn<QString>("want_start"); // empty: absent
    QTest::addColumn<QString>("want_end");

    QTest::newRow("pound and commas") << "£1,234.50"
                                      << "1"
                                      << ""
                                      << ""
                                      << "" << 1234.5 << 1 << 0.0 << ""
                                      << "";
    // Amounts may be below zero and keep their sign; a balance may too, as a later row shows.
    QTest::newRow("negative amount") << "-20"
                                     << ""
                                     << ""
                                     << ""
                                     << "" << -20.0 << 0 << 0.0 << ""
                                     << "";
    QTest::newRow("zero amount, day 31") << "0"
                                         << "31"
                                         << ""
                                         << ""
                                         << "" << 0.0 << 31 << 0.0 << ""
                                         << "";
    QTest::newRow("day with spaces around") << "10"
                                            << " 7 "
                                            << ""
                                            << ""
                                            << "" << 10.0 << 7 << 0.0 << ""
                                            << "";
    QTest::newRow("balance with pound and commas") << "10"
                                                   << ""
                                                   << "£2,880.00"
                                                   << ""
                                                   << "" << 10.0 << 0 << 2880.0 << ""
                                                   << "";
    QTest::newRow("negative balance") << "10"
                                      << ""
                                      << "-12.50"
                                      << ""
                                      << "" << 10.0 << 0 << -12.5 << ""
                                      << "";
    // Spaces alone count as blank here and give 0.0, unlike a lone pound sign, which is refused.
    QTest::newRow("blank balance of spaces") << "10"
                                             << ""
                                             << "   "
                                             << ""
                                             << "" << 10.0 << 0 << 0.0 << ""
                                             << "";
    // The month is read as a number and written back with two digits, so 2025-1 becomes 2025-01,
    // the same key a full entry would give.
    QTest::newRow("month without leading zero") << "10"
                                                << ""
                                                << ""
                                                << "2025-1"
                                                << "2025-1" << 10.0 << 0 << 0.0 << "2025-01"
                                                << "2025-01";
    // Leading zeros do not count against the length: 001 is read as 1 and saved as 01.
    QTest::newRow("month of three digits") << "10"
                                           << ""
                                           << ""
                                           << "2025-001"
                                           << "" << 10.0 << 0 << 0.0 << "2025-01"
                                           << "";
    QTest::newRow("month with spaces around") << "10"
                                              << ""
                                              << ""
                                              << " 2025-01 "
                                              << " 2029-04 " << 10.0 << 0 << 0.0 << "2025-01"
                                              << "2029-04";
    QTest::newRow("first and last years") << "10"
                                          << ""
                                          << ""
                                          << "1900-01"
                                          << "2100-12" << 10.0 << 0 << 0.0 << "1900-01"
                                          << "2100-12";
    // The two months are not compared with each other, so a start of 2030-01 with a last payment
    // in 2025-01 is saved as typed.
    QTest::newRow("start after last payment") << "10"
                                              << ""
                                              << ""
                                              << "2030-01"
                                              << "2025-01" << 10.0 << 0 << 0.0 << "2030-01"
                                              << "2025-01";
}

// Types one row into a new form, saves and compares the values read. Category and notes are left
// alone here; the next test covers them.
void RecurringDialogTest::accepts_and_reads() {
    QFETCH(QString, amount);
    QFETCH(QString, day);
    QFETCH(QString, balance);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(double, want_amount);
    QFETCH(int, want_day);
    QFETCH(double, want_balance);
    QFETCH(QString, want_start);
    QFETCH(QString, want_end);

    OpenForm form;
    form.type("name_var", "Car");
    form.type("amount_var", amount);
    form.type("day_var", day);
    form.type("balance_var", balance);
    form.type("start_var", start);
    form.type("end_var", end);
    BoxCatcher boxes;
    form.click_save();

    QCOMPARE(boxes.count(), 0);
    QVERIFY(!form.dialog->isVisible());
    // A failed QVERIFY returns from the test, so the line below never dereferences an empty
    // optional.
    QVERIFY(form.dialog->result);
    const RecurringFormResult& r = *form.dialog->result;
    QCOMPARE(r.amount, want_amount);
    // Turns the row's 0 back into an absent day, so a result holding day 0 would not pass for one
    // holding none.
    QCOMPARE(r.day_of_month, want_day ? std::optional<std::int64_t>(want_day) : std::nullopt);
    QCOMPARE(r.outstanding_balance, want_balance);
    // Does the same for months: an empty column becomes nullopt, which differs from an optional
    // that holds an empty string.
    auto key = [](const QString& k) { return k.isEmpty() ? std::nullopt : std::optional(k.toStdString()); };
    QCOMPARE(r.start_month, key(want_start));
    QCOMPARE(r.end_month, key(want_end));
}

// Return pressed in a text field must save as the Save button does. The whole result is then
// compared, trimmed name and notes included.
void RecurringDialogTest::return_saves_and_gives_the_whole_result() {
    OpenForm form;
    form.type("name_var", "  Council Tax  ");
    form.type("amount_var", "£1,234.50");
    form.type("day_var", "15");
    form.type("balance_var", "");
    form.type("start_var", "2025-4");
    form.type("notes_var", "  band C  ");
    form.menu()->setCurrentText("Direct Debit");
    QTest::keyClick(form.field("notes_var"), Qt::Key_Return);

    QVERIFY(!form.dialog->isVisible());
    QVERIFY(form.dialog->result);
    // The values follow the member order of RecurringFormResult, so a member added or moved there
    // must be matched here. They also pin the menu text Direct Debit to the key direct_debit, and
    // is_active to 1 for a new payment.
    const RecurringFormResult want{"Council Tax", 1234.5,       "direct_debit", 15, 0.0,
                                   "2025-04",     std::nullopt, "band C",       1};
    QCOMPARE(*form.dialog->result, want);
}

// Checks the fields against three records: one with every value set, one with most left out, and
// one with a zero day and null values.
void RecurringDialogTest::prefill_from_a_stored_payment() {
    TempStore store;
    const RecurringPayment card =
        stored_payment("Visa", 1234.5, "credit_card", 28, "2025-01", "2029-04", -12.5, "min payment");
    OpenForm edit(card, "Edit Payment");
    QCOMPARE(edit.dialog->windowTitle(), QString("Edit Payment"));
    // Money is shown with two decimals and without pound sign or commas: 1234.5 gives 1234.50 and
    // -12.5 gives -12.50.
    const QStringList want = {"Visa", "1234.50", "28", "-12.50", "2025-01", "2029-04", "min payment"};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(edit.field(FIELDS[i])->text(), want[i]);
    QCOMPARE(edit.menu()->currentText(), QString("Credit Card"));
    QVERIFY(edit.active_box()->isChecked());

    const RecurringPayment bare = stored_payment("Gym", 0, "other", std::nullopt, "", "", 0, "");
    OpenForm empty_fields(bare, "Edit Payment");
    // A zero amount shows as 0.00 because an amount is required, while a zero balance shows as
    // blank because it is optional.
    const QStringList want_bare = {"Gym", "0.00", "", "", "", "", ""};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(empty_fields.field(FIELDS[i])->text(), want_bare[i]);

    // Alters a copy in memory to get a day of 0 beside null balance and notes. The day must show
    // as blank, since a field reading 0 would be refused on Save.
    RecurringPayment day_zero = bare;
    day_zero.day_of_month = 0;
    day_zero.outstanding_balance = std::nullopt;
    day_zero.notes = std::nullopt;
    OpenForm zero(day_zero, "Edit Payment");
    QCOMPARE(zero.field("day_var")->text(), QString());
    QCOMPARE(zero.field("balance_var")->text(), QString());
    QCOMPARE(zero.field("notes_var")->text(), QString());
}

// Save reads the fields, not the record behind them, so an amount with more than two decimals is
// rounded even if nobody touches it: 99.999 is shown as 100.00 and saved as 100.0.
void RecurringDialogTest::untouched_edit_round_trips() {
    TempStore store;
    const RecurringPayment stored =
        stored_payment("Loan", 99.999, "loan", std::nullopt, std::nullopt, "2026-03", 0, "");
    OpenForm form(stored, "Edit Payment");
    QCOMPARE(form.field("amount_var")->text(), QString("100.00"));
    form.click_save();

    QVERIFY(form.dialog->result);
    // An absent start month and day must come back absent, and the zero balance, shown as blank,
    // must come back as 0.0.
    const RecurringFormResult want{"Loan", 100.0, "loan", std::nullopt, 0.0, std::nullopt, "2026-03", "", 1};
    QCOMPARE(*form.dialog->result, want);

    const RecurringPayment exact = stored_payment("Phone", 12.345678, "direct_debit", 3, "", "", 2880, "x");
    OpenForm second(exact, "Edit Payment");
    QTest::mouseClick(second.button("save_btn"), Qt::LeftButton);
    QVERIFY(second.dialog->result);
    // 12.345678 was shown as 12.35, and that is what is saved; 2880 has no decimals to lose.
    QCOMPARE(second.dialog->result->amount, 12.35);
    QCOMPARE(second.dialog->result->outstanding_balance, 2880.0);
    QCOMPARE(second.dialog->result->day_of_month, std::optional<std::int64_t>(3));
}

// A new payment has no box and is saved as active; an edited one follows its box.
void RecurringDialogTest::active_box_in_edit_mode_only() {
    OpenForm add;
    QVERIFY(!add.active_box());
    add.type("name_var", "Rent");
    add.type("amount_var", "450");
    add.click_save();
    QVERIFY(add.dialog->result);
    QCOMPARE(add.dialog->result->is_active, std::int64_t(1));

    OpenForm untick(record(4, "Rent", 450, 1), "Edit Payment");
    QVERIFY(untick.active_box());
    QCOMPARE(untick.active_box()->text(), QString("Active"));
    QVERIFY(untick.active_box()->isChecked());
    // Clicks 6 pixels from the left edge, on the tick box itself. The default click goes to the
    // middle of the widget, which can lie past the end of the short text when the layout stretches
    // the widget.
    QTest::mouseClick(untick.active_box(), Qt::LeftButton, {}, QPoint(6, untick.active_box()->height() / 2));
    QVERIFY(!untick.active_box()->isChecked());
    untick.click_save();
    QVERIFY(untick.dialog->result);
    QCOMPARE(untick.dialog->result->is_active, std::int64_t(0));

    // An inactive payment must open unticked and stay inactive when saved, so that editing it does
    // not switch it back on.
    OpenForm inactive(record(5, "Old", 1, 0), "Edit Payment");
    QVERIFY(!inactive.active_box()->isChecked());
    inactive.click_save();
    QCOMPARE(inactive.dialog->result->is_active, std::int64_t(0));
}

// car_loan has no entry in the menu, so the form falls back to Other. Saving then gives the key
// other even if the user never opened the menu, and the stored key is not carried along.
void RecurringDialogTest::unknown_category_shows_other_and_saves_other() {
    TempStore store;
    const RecurringPayment car = stored_payment("Car", 200, "car_loan", 1, "", "", 0, "");
    OpenForm form(car, "Edit Payment");
    QCOMPARE(form.menu()->currentText(), QString("Other"));
    form.click_save();
    QVERIFY(form.dialog->result);
    QCOMPARE(form.dialog->result->category, std::string("other"));
}

void RecurringDialogTest::closing_after_a_failed_save_leaves_no_result_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("close control") << "close";
}

// A refused save followed by closing must look to the caller like a plain cancel, whichever way
// the form is closed.
void RecurringDialogTest::closing_after_a_failed_save_leaves_no_result() {
    QFETCH(QString, how);
    OpenForm form;
    form.type("name_var", "Rent");
    form.type("amount_var", "abc");
    {
        BoxCatcher boxes;
        form.click_save();
        QCOMPARE(boxes.text(), QString("Enter a valid amount."));
    }
    QVERIFY(form.dialog->isVisible());
    // The form would now pass every check, so a way of closing that saved by mistake would leave a
    // result and fail below.
    form.type("amount_var", "450");
    if (how == "escape") QTest::keyClick(form.field("amount_var"), Qt::Key_Escape);
    if (how == "cancel") QTest::mouseClick(form.button("cancel_btn"), Qt::LeftButton);
    // close() sends the window a close event, as its title bar control does.
    if (how == "close") form.dialog->close();
    QVERIFY(!form.dialog->isVisible());
    QVERIFY(!form.dialog->result);
}

// Supplies main() with an application object. The moc file included after it holds the code
// Q_OBJECT needs, and must come after the class since the class is defined in this source file.
QTEST_MAIN(RecurringDialogTest)
#include "test_recurring_dialog.moc"
