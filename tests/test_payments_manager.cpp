// The recurring payments screen against a real store, driven through its buttons, table and dialog.

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include "app.h"
#include "gui_support.h"
#include "payments_manager.h"
#include "payments_support.h"
#include "recurring_dialog.h"
#include "store_guard.h"
#include "theme.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

// The tests count months left from here, so a last month of 2025-08 is three months away.
const LocalTime MAY_2025{2025, 5, 15, 12, 0};
const QString NO_SELECTION = "Select a payment first.";

// Adds straight to the store, behind the screen's back: a test must call _load() before the table
// shows the payment. The defaults describe a payment with no due day, no first or last month and
// nothing outstanding. Returns the new id.
std::int64_t add_payment(const std::string& name, double amount, const std::string& category = "other",
                         std::optional<std::int64_t> day = std::nullopt,
                         std::optional<std::string> start = std::nullopt,
                         std::optional<std::string> end = std::nullopt, double balance = 0,
                         const std::string& notes = "") {
    return add_recurring_payment(name, amount, category, day, start, end, balance, notes);
}

// Reads the store rather than the table, so a test can tell what was saved from what is shown.
// Returns the first payment with that name, or nothing once it is deleted; the tests give each
// payment its own name.
std::optional<RecurringPayment> stored(const std::string& name) {
    for (const RecurringPayment& p : get_all_recurring_payments()) {
        if (p.name == name) return p;
    }
    return std::nullopt;
}

// The store's update takes the whole record, so the other fields are read and handed back
// unchanged. A category or note that is null is written back as an empty text and a null balance
// as 0. The name must be on record, because the result of stored() is used unchecked.
void set_active(const std::string& name, std::int64_t active) {
    const RecurringPayment p = *stored(name);
    update_recurring_payment(p.id, p.name, p.amount, p.category.value_or(""), p.day_of_month, p.start_month,
                             p.end_month, p.outstanding_balance.value_or(0), p.notes.value_or(""), active);
}

// The whole text of the line with the count and total, compared exactly. The total comes ready
// formatted, so a test also pins the thousands comma and the place of the minus sign.
QString status(int count, const QString& total) {
    return QStringLiteral("%1 active  ·  Monthly total: %2  ·  Gold = ending ≤3 months")
        .arg(count)
        .arg(total);
}

/// The screen on a fresh store with today in May 2025, shown at a usual size.
struct Screen {
    // The clock is set before the view is built, so nothing in the view can read the real date
    // first.
    Screen() {
        set_fixed_clock(MAY_2025);
        view = std::make_unique<PaymentsManagerView>();
        view->resize(1100, 600);
        view->show();
        exposed = QTest::qWaitForWindowExposed(view.get());
    }

    QTreeWidget* tree() const { return view->findChild<QTreeWidget*>("_tree"); }
    QLabel* info() const { return view->findChild<QLabel*>("_info_lbl"); }
    QPushButton* button(const char* name) const { return view->findChild<QPushButton*>(name); }
    // Sends a real mouse click rather than calling the slot, so the wiring between button and
    // action is tested too.
    void click(const char* name) const { QTest::mouseClick(button(name), Qt::LeftButton); }

    // Finds a row by its exact text in the Name column, or gives null. It is looked up anew on
    // each call, so no pointer to an item is kept across a reload.
    QTreeWidgetItem* row(const QString& name) const {
        const QList<QTreeWidgetItem*> found = tree()->findItems(name, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.first();
    }
    // In the viewport's coordinates, so the clicks that use this point go to the viewport and not
    // to the tree. The row must exist.
    QPoint centre_of(const QString& name) const { return tree()->visualItemRect(row(name)).center(); }
    void select(const QString& name) const {
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, centre_of(name));
    }
    // From top to bottom as shown, which makes it a check of the sort order as well.
    QStringList names() const {
        QStringList out;
        for (int i = 0; i < tree()->topLevelItemCount(); ++i)
            out << tree()->topLevelItem(i)->text(0);
        return out;
    }

    // Declared before the view, so it is destroyed after it and the view does not outlive its
    // store.
    TempStore store;
    std::unique_ptr<PaymentsManagerView> view;
    bool exposed = false;
};

/// A double-click as the window system delivers it: a click, then the second press as a double-click.
void double_click(QWidget* widget, const QPoint& at) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
}

QLineEdit* field(RecurringDialog* dialog, const char* name) {
    return dialog->findChild<QLineEdit*>(name);
}

// Types key by key after clearing, so the text passes through the field's own input handling and
// replaces what an edit form had filled in.
void retype(RecurringDialog* dialog, const char* name, const QString& text) {
    QLineEdit* entry = field(dialog, name);
    entry->clear();
    QTest::keyClicks(entry, text);
}

void click_save(RecurringDialog* dialog) {
    QTest::mouseClick(dialog->findChild<QPushButton*>("save_btn"), Qt::LeftButton);
}

} // namespace

// Most tests follow one path: fill a temporary store, reload the screen, act with the mouse or
// keyboard, then check the store and the table separately. Dialogs and message boxes are modal, so
// their handlers have to be armed before the click that opens them. The flag passed to
// when_modal() is verified afterwards, because checks inside a handler that did not run would fail
// nothing.
class PaymentsManagerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { theme::apply(*qApp); }

    void frame_and_empty_table();
    void columns_fill_the_width_and_keep_amounts_whole();
    void ending_soon_rule_data();
    void ending_soon_rule();
    void inactive_row_is_painted_grey();
    void row_texts_and_order();
    void count_and_total_of_active_payments();
    void add_through_the_form();
    void add_cancelled_stores_nothing();
    void edit_by_button();
    void edit_by_double_click_on_a_row();
    void toggle_active_without_a_question();
    void actions_without_a_row_data();
    void actions_without_a_row();
    void delete_asks_first();
    void store_failure_is_reported_and_changes_nothing();
    void app_reloads_the_screen_on_every_show();
    void payments_seed_a_month_opened_without_a_previous_month();
};

void PaymentsManagerTest::frame_and_empty_table() {
    Screen screen;
    QCOMPARE(screen.view->findChild<QLabel*>("_title_lbl")->text(), QString("💳  Recurring Payments"));
    QCOMPARE(screen.view->findChild<QLabel*>("_subtitle_lbl")->text(),
             QString("  —  Auto-added when a new month is opened"));

    // Object name, then text and width; the height is 34 for all of them.
    const QList<std::pair<const char*, std::pair<QString, int>>> buttons = {
        {"_add_btn", {"+ Add Payment", 130}},
        {"_edit_btn", {"✏  Edit", 80}},
        {"_delete_btn", {"🗑  Delete", 90}},
        {"_toggle_btn", {"⏸  Toggle Active", 130}},
    };
    // Below any valid x, so a first button at 0 passes as well.
    int left = -1;
    for (const auto& [name, want] : buttons) {
        QPushButton* button = screen.button(name);
        QVERIFY2(button, name);
        QCOMPARE(button->text(), want.first);
        QCOMPARE(button->size(), QSize(want.second, 34));
        QVERIFY2(button->x() > left, name); // left to right in this order
        left = button->x();
    }

    QTreeWidget* tree = screen.tree();
    const QStringList headings = {"Name",  "Amount",       "Category", "Due Day", "Balance",
                                  "Start", "Last Payment", "Active",   "Notes"};
    const QList<int> widths = {190, 90, 115, 70, 90, 85, 115, 60, 160};
    QCOMPARE(tree->columnCount(), 9);
    for (int c = 0; c < 9; ++c) {
        QCOMPARE(tree->headerItem()->text(c), headings[c]);
        // At least, not exactly: columns may grow with the view or to fit a heading.
        QVERIFY2(tree->columnWidth(c) >= widths[c], qPrintable(headings[c]));
    }
    QVERIFY(!tree->isHeaderHidden());
    QCOMPARE(tree->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(tree->topLevelItemCount(), 0);
    // An empty store still shows a full status line, with a zero total.
    QCOMPARE(screen.info()->text(), status(0, "£0.00"));
}

void PaymentsManagerTest::columns_fill_the_width_and_keep_amounts_whole() {
    Screen screen;
    QTreeWidget* tree = screen.tree();
    // The set widths add up to 975, the figure the checks below depend on.
    const QList<int> widths = {190, 90, 115, 70, 90, 85, 115, 60, 160};
    auto column_sum = [&] {
        int sum = 0;
        for (int c = 0; c < 9; ++c)
            sum += tree->columnWidth(c);
        return sum;
    };

    // The main window's usual size leaves the table a little short of the columns' widths:
    // only the notes give way (a column whose bold heading needs more than its set width has that).
    screen.view->resize(940, 600);
    // The columns follow the resize through the event loop, so the comparison is tried again until
    // it holds or times out.
    QTRY_COMPARE(column_sum(), tree->viewport()->width());
    QVERIFY(tree->viewport()->width() < 975);
    // The first eight set widths take 815, so whatever is lacking from 975 must come out of the
    // notes.
    for (int c = 0; c < 8; ++c)
        QVERIFY(tree->columnWidth(c) >= widths[c]);
    // The notes shrink below their 160 but not under 40, where they could no longer be read.
    QVERIFY(tree->columnWidth(8) >= 40 && tree->columnWidth(8) < 160);

    // Wider, every column grows and the rows fill the table.
    screen.view->resize(1400, 600);
    QTRY_COMPARE(column_sum(), tree->viewport()->width());
    // Strictly wider, so the spare room is shared out and does not all go to the last column.
    for (int c = 0; c < 9; ++c)
        QVERIFY(tree->columnWidth(c) > widths[c]);
}

// Months left are counted from May 2025 as twelve times the difference in years plus the
// difference in months. Three or fewer is gold, with no lower limit.
void PaymentsManagerTest::ending_soon_rule_data() {
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("active");
    QTest::addColumn<QString>("tag");

    // 8 - 5 = 3, the last value that still counts.
    QTest::newRow("3 months left is gold") << "2025-08" << 1 << "ending_soon";
    // 9 - 5 = 4, the first value that does not.
    QTest::newRow("4 months left is not") << "2025-09" << 1 << "active";
    QTest::newRow("ends this month") << "2025-05" << 1 << "ending_soon";
    // -12 + (12 - 5) = -5. A payment past its end while still active stays marked, as it still
    // adds to the total.
    QTest::newRow("ended 5 months ago") << "2024-12" << 1 << "ending_soon";
    // One month left would be gold, but being inactive is decided first.
    QTest::newRow("inactive ending soon stays grey") << "2025-06" << 0 << "inactive";
    QTest::newRow("inactive without an end") << "" << 0 << "inactive";
    // Stored as an empty text rather than null; it must mean the same as no end.
    QTest::newRow("no last month") << "" << 1 << "active";
    QTest::newRow("month without leading zero reads") << "2025-8" << 1 << "ending_soon";
    // December is 12 - 5 = 7 months ahead.
    QTest::newRow("next year, 7 left") << "2025-12" << 1 << "active";
    // A month that cannot be read must not raise an error or a message; the row is treated as if
    // it had no end.
    QTest::newRow("unreadable month quietly active") << "2025/08" << 1 << "active";
    QTest::newRow("three parts quietly active") << "2025-08-01" << 1 << "active";
}

void PaymentsManagerTest::ending_soon_rule() {
    QFETCH(QString, end);
    QFETCH(int, active);
    QFETCH(QString, tag);

    Screen screen;
    add_payment("Loan", 100, "loan", 1, std::nullopt, end.toStdString());
    // A new payment starts active, so the inactive cases need this second step.
    if (!active) set_active("Loan", 0);
    screen.view->_load();

    QTreeWidgetItem* item = screen.row("Loan");
    QVERIFY(item);
    // The tag is kept in the data of column 0 and stands for the whole row.
    QCOMPARE(item->data(0, theme::TAG_ROLE).toString(), tag);
    const QColor want_text = tag == "ending_soon" ? QColor("#fbbf24")
                             : tag == "inactive"  ? QColor("#475569")
                                                  : QColor("#e2e8f0");
    // Colours are set on each cell separately, so one forgotten column would show as a patch in
    // the row.
    for (int c = 0; c < 9; ++c) {
        QCOMPARE(item->foreground(c).color(), want_text);
        if (tag == "inactive") {
            QCOMPARE(item->background(c).color(), QColor("#0d0d1a"));
        } else {
            // No brush of its own lets the table's background through.
            QCOMPARE(item->background(c).style(), Qt::NoBrush);
        }
    }
}

// Looks at the pixels on screen, because a colour set on the item may still be overruled when the
// table is painted.
void PaymentsManagerTest::inactive_row_is_painted_grey() {
    Screen screen;
    add_payment("Old gym", 30);
    add_payment("Rent", 950);
    set_active("Old gym", 0);
    screen.view->_load();
    QCOMPARE(screen.names(), QStringList({"Old gym", "Rent"}));

    const QImage shot = screen.tree()->viewport()->grab().toImage();
    // The Notes cells are empty, so their middle shows the row's background alone.
    const int notes_x = screen.tree()->header()->sectionViewportPosition(8) + 80;
    auto background_at = [&](const QString& name) {
        const QRect rect = screen.tree()->visualItemRect(screen.row(name));
        // On a scaled display the picture has more pixels than the widget has units: at a ratio of
        // 2 the point (900, 30) is read at (1800, 60).
        const qreal ratio = shot.devicePixelRatio();
        return shot.pixelColor(int(notes_x * ratio), int(rect.center().y() * ratio));
    };
    QCOMPARE(background_at("Old gym"), QColor("#0d0d1a"));
    // The table's own background, since an active row sets none.
    QCOMPARE(background_at("Rent"), QColor("#09091a"));
}

// The payments are added out of order and cover the filled, missing, zero and negative values a
// cell can meet.
void PaymentsManagerTest::row_texts_and_order() {
    Screen screen;
    add_payment("Visa", 1234.5, "credit_card", 15, "2025-01", "2029-04", 2880, "min payment");
    // The minus sign of a negative balance comes after the pound sign, as in £-12.50.
    add_payment("Car", 200, "car_loan", std::nullopt, std::nullopt, std::nullopt, -12.5);
    // A due day of 0 and empty months must read like missing ones: a dash, Always and Ongoing. A
    // balance of 0 is a dash too.
    add_payment("Gym", 30, "other", 0, "", "", 0, "");
    add_payment("Broadband", 35, "direct_debit", 3);
    set_active("Gym", 0);
    screen.view->_load();

    // By category key as text, then name: car_loan, credit_card, direct_debit, other.
    QCOMPARE(screen.names(), QStringList({"Car", "Visa", "Broadband", "Gym"}));
    QCOMPARE(row_texts(screen.tree(), 0),
             QStringList({"Car", "£200.00", "Car Loan", "—", "£-12.50", "Always", "Ongoing", "Yes", ""}));
    QCOMPARE(row_texts(screen.tree(), 1),
             QStringList({"Visa", "£1,234.50", "Credit Card", "Day 15", "£2,880.00", "2025-01", "2029-04",
                          "Yes", "min payment"}));
    QCOMPARE(row_texts(screen.tree(), 2), QStringList({"Broadband", "£35.00", "Direct Debit", "Day 3", "—",
                                                       "Always", "Ongoing", "Yes", ""}));
    QCOMPARE(row_texts(screen.tree(), 3),
             QStringList({"Gym", "£30.00", "Other", "—", "—", "Always", "Ongoing", "No", ""}));

    const QList<Qt::Alignment> alignments = {Qt::AlignLeft,    Qt::AlignRight,   Qt::AlignLeft,
                                             Qt::AlignHCenter, Qt::AlignRight,   Qt::AlignHCenter,
                                             Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignLeft};
    for (int c = 0; c < 9; ++c) {
        const auto alignment = Qt::Alignment(screen.tree()->topLevelItem(1)->textAlignment(c));
        // Masked, because a cell's alignment may also carry a vertical part.
        QCOMPARE(alignment & Qt::AlignHorizontal_Mask, alignments[c]);
    }
}

void PaymentsManagerTest::count_and_total_of_active_payments() {
    Screen screen;
    add_payment("Rent", 450);
    add_payment("Old", 100);
    // The inactive 100 must be missing from both the count and the sum.
    set_active("Old", 0);
    screen.view->_load();
    QCOMPARE(screen.info()->text(), status(1, "£450.00"));

    // A payment whose first month is still ahead counts while it is active.
    add_payment("Future", 1000.25, "other", 1, "2030-01");
    screen.view->_load();
    // 450 + 1000.25 = 1450.25.
    QCOMPARE(screen.info()->text(), status(2, "£1,450.25"));

    // Negative amounts are added like any other: 1450.25 - 2000 = -549.75, and the payment still
    // counts as the third.
    add_payment("Refund", -2000);
    screen.view->_load();
    QCOMPARE(screen.info()->text(), status(3, "£-549.75"));
}

// Goes from typed text to stored values. The pound sign and commas are dropped from the amounts,
// 2025-4 is stored as 2025-04, and the chosen label Direct Debit becomes the key direct_debit.
void PaymentsManagerTest::add_through_the_form() {
    Screen screen;
    bool seen = false;
    when_modal<RecurringDialog>(
        [](RecurringDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QString("Add Recurring Payment"));
            // A new payment has no active box to tick; it is stored as active, which is checked
            // further down.
            QVERIFY(!dialog->findChild<QCheckBox*>("active_var"));
            retype(dialog, "name_var", "Council Tax");
            retype(dialog, "amount_var", "£1,820.00");
            retype(dialog, "day_var", "1");
            retype(dialog, "balance_var", "£2,880");
            retype(dialog, "start_var", "2025-4");
            retype(dialog, "end_var", "2026-03");
            retype(dialog, "notes_var", "band C");
            // Picks the entry by the label the user sees, not by its key.
            dialog->findChild<QComboBox*>("cat_var")->setCurrentText("Direct Debit");
            click_save(dialog);
        },
        &seen);
    screen.click("_add_btn");
    QVERIFY(seen);

    const auto payment = stored("Council Tax");
    QVERIFY(payment);
    QCOMPARE(payment->amount, 1820.0);
    QCOMPARE(payment->category, std::optional<std::string>("direct_debit"));
    QCOMPARE(payment->day_of_month, std::optional<std::int64_t>(1));
    QCOMPARE(payment->outstanding_balance, std::optional<double>(2880.0));
    QCOMPARE(payment->start_month, std::optional<std::string>("2025-04"));
    QCOMPARE(payment->end_month, std::optional<std::string>("2026-03"));
    QCOMPARE(payment->notes, std::optional<std::string>("band C"));
    QCOMPARE(payment->is_active, std::optional<std::int64_t>(1));

    // No _load() was called here, so the screen must have reloaded itself after the save.
    QCOMPARE(row_texts(screen.tree(), 0), QStringList({"Council Tax", "£1,820.00", "Direct Debit", "Day 1",
                                                       "£2,880.00", "2025-04", "2026-03", "Yes", "band C"}));
    QVERIFY(screen.tree()->selectedItems().isEmpty());
    QCOMPARE(screen.info()->text(), status(1, "£1,820.00"));
}

void PaymentsManagerTest::add_cancelled_stores_nothing() {
    Screen screen;
    bool seen = false;
    when_modal<RecurringDialog>(
        [](RecurringDialog* dialog) {
            retype(dialog, "name_var", "Rent");
            {
                // The inner block ends the catcher's life before the test goes on with the dialog,
                // which has to stay open after the refusal.
                BoxCatcher boxes; // the empty amount is refused first
                click_save(dialog);
                QCOMPARE(boxes.text(), QString("Enter a valid amount."));
            }
            // The form is now valid, so nothing but the Escape key can explain why no payment is
            // stored.
            retype(dialog, "amount_var", "450");
            QTest::keyClick(field(dialog, "amount_var"), Qt::Key_Escape);
        },
        &seen);
    screen.click("_add_btn");
    QVERIFY(seen);
    QVERIFY(get_all_recurring_payments().empty());
    QCOMPARE(screen.tree()->topLevelItemCount(), 0);
}

// Changes two fields of the second payment added, then checks that its other fields and the other
// payment are as they were.
void PaymentsManagerTest::edit_by_button() {
    Screen screen;
    add_payment("Rent", 950, "direct_debit", 1);
    add_payment("Phone", 20, "direct_debit", 12, std::nullopt, "2026-01", 0, "contract");
    screen.view->_load();
    screen.select("Phone");

    bool seen = false;
    when_modal<RecurringDialog>(
        [](RecurringDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QString("Edit Payment"));
            QCOMPARE(field(dialog, "name_var")->text(), QString("Phone"));
            // The amount is filled in with two decimals and no pound sign, ready to be typed over.
            QCOMPARE(field(dialog, "amount_var")->text(), QString("20.00"));
            QCOMPARE(field(dialog, "notes_var")->text(), QString("contract"));
            retype(dialog, "amount_var", "25.5");
            auto* active = dialog->findChild<QCheckBox*>("active_var");
            QVERIFY(active && active->isChecked());
            active->setChecked(false);
            click_save(dialog);
        },
        &seen);
    screen.click("_edit_btn");
    QVERIFY(seen);

    const auto phone = stored("Phone");
    QCOMPARE(phone->amount, 25.5);
    QCOMPARE(phone->is_active, std::optional<std::int64_t>(0));
    QCOMPARE(phone->end_month, std::optional<std::string>("2026-01"));
    QCOMPARE(phone->day_of_month, std::optional<std::int64_t>(12));
    QCOMPARE(stored("Rent")->amount, 950.0);
    QCOMPARE(screen.row("Phone")->data(0, theme::TAG_ROLE).toString(), QString("inactive"));
    // The row shows the new amount with two decimals, although 25.5 was typed.
    QCOMPARE(screen.row("Phone")->text(1), QString("£25.50"));
    QVERIFY(screen.tree()->selectedItems().isEmpty());
    // Phone is inactive now, so only Rent's 950 is left in the total.
    QCOMPARE(screen.info()->text(), status(1, "£950.00"));
}

void PaymentsManagerTest::edit_by_double_click_on_a_row() {
    Screen screen;
    add_payment("Rent", 950);
    add_payment("Water", 40);
    screen.view->_load();
    const auto before = get_all_recurring_payments();

    // Filled inside the handler and compared outside it, so the dialog is closed whatever name it
    // shows.
    QString opened_with;
    bool seen = false;
    when_modal<RecurringDialog>(
        [&](RecurringDialog* dialog) {
            opened_with = field(dialog, "name_var")->text();
            QTest::mouseClick(dialog->findChild<QPushButton*>("cancel_btn"), Qt::LeftButton);
        },
        &seen);
    // Water is the second row, so opening the first row, or none, would be noticed.
    double_click(screen.tree()->viewport(), screen.centre_of("Water"));
    QVERIFY(seen);
    QCOMPARE(opened_with, QString("Water"));
    // Cancel must leave every field of both payments untouched, so the full lists are compared.
    QCOMPARE(get_all_recurring_payments(), before);
}

void PaymentsManagerTest::toggle_active_without_a_question() {
    Screen screen;
    add_payment("Gym", 30, "other", std::nullopt, std::nullopt, std::nullopt, 0, "");
    add_payment("Rent", 450);
    set_active("Gym", 0);
    screen.view->_load();
    QCOMPARE(screen.info()->text(), status(1, "£450.00"));
    // Read after set_active(), which may turn nulls into empty values; read earlier, the
    // comparison below could fail for that reason alone.
    RecurringPayment before = *stored("Gym");

    // Stays in place for the whole test, so a question at either toggle would be counted.
    BoxCatcher boxes;
    screen.select("Gym");
    screen.click("_toggle_btn");
    QCOMPARE(boxes.count(), 0);

    RecurringPayment after = *stored("Gym");
    QCOMPARE(after.is_active, std::optional<std::int64_t>(1));
    // With this one field changed in the old copy, equality shows that the toggle altered nothing
    // else in the record.
    before.is_active = 1;
    QCOMPARE(after, before);
    QCOMPARE(row_texts(screen.tree(), 0),
             QStringList({"Gym", "£30.00", "Other", "—", "—", "Always", "Ongoing", "Yes", ""}));
    QCOMPARE(screen.row("Gym")->data(0, theme::TAG_ROLE).toString(), QString("active"));
    // 450 + 30 = 480 once Gym counts again.
    QCOMPARE(screen.info()->text(), status(2, "£480.00"));
    QVERIFY(screen.tree()->selectedItems().isEmpty());

    // The reload cleared the selection, so the row has to be chosen again before the second
    // toggle.
    screen.select("Gym");
    screen.click("_toggle_btn");
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(stored("Gym")->is_active, std::optional<std::int64_t>(0));
    QCOMPARE(screen.row("Gym")->text(7), QString("No"));
}

// The first three values are the object names of buttons; the last is a word the test handles
// itself.
void PaymentsManagerTest::actions_without_a_row_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("edit") << "_edit_btn";
    QTest::newRow("delete") << "_delete_btn";
    QTest::newRow("toggle active") << "_toggle_btn";
    QTest::newRow("double-click below the rows") << "double-click";
}

void PaymentsManagerTest::actions_without_a_row() {
    QFETCH(QString, action);
    Screen screen;
    add_payment("Rent", 450);
    screen.view->_load();
    const auto before = get_all_recurring_payments();
    QVERIFY(screen.tree()->selectedItems().isEmpty());

    BoxCatcher boxes;
    if (action == "double-click") {
        // Ten pixels above the bottom edge, far below the single row; the next line confirms that
        // no item lies there.
        const QPoint empty_area(100, screen.tree()->viewport()->height() - 10);
        QVERIFY(!screen.tree()->itemAt(empty_area));
        double_click(screen.tree()->viewport(), empty_area);
    } else {
        screen.click(action.toUtf8().constData());
    }
    // Exactly one, which also shows that the first click of a double-click brings up no box of its
    // own.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.title(), QString("Select"));
    QCOMPARE(boxes.text(), NO_SELECTION);
    QCOMPARE(boxes.icon(), QMessageBox::Information);
    // The box belongs to the screen, so it opens over it and blocks it.
    QCOMPARE(boxes.owner(), screen.view.get());
    QCOMPARE(get_all_recurring_payments(), before);
}

void PaymentsManagerTest::delete_asks_first() {
    Screen screen;
    const std::int64_t rent = add_payment("Rent", 950);
    add_payment("Water", 40);
    screen.view->_load();
    // A month seeded from the payment keeps its entry after the payment goes.
    const MonthRecord june = get_or_create_month(2025, 6);
    // Kept to compare with after the deletion. The entries must be the same then, payment id
    // included.
    const auto seeded = get_month_entries(june.id);

    screen.select("Rent");
    {
        // Answers No. The two catchers live in separate blocks, so each one counts and answers its
        // own question.
        BoxCatcher no(QMessageBox::No);
        screen.click("_delete_btn");
        QCOMPARE(no.count(), 1);
        QCOMPARE(no.title(), QString("Delete"));
        QCOMPARE(no.text(), QString("Delete 'Rent'?\n\nThis won't affect past month entries."));
        QCOMPARE(no.icon(), QMessageBox::Question);
        QCOMPARE(no.owner(), screen.view.get());
        QCOMPARE(no.default_button(), QMessageBox::No); // a stray Return keeps the payment
        QCOMPARE(no.text_format(), Qt::PlainText);      // a name is shown as typed, never as markup
    }
    QVERIFY(stored("Rent"));
    // Refusing must leave both rows in the table as well as in the store.
    QCOMPARE(screen.names(), QStringList({"Rent", "Water"}));

    // Selected again, so this round does not depend on whether the refusal kept the selection.
    screen.select("Rent");
    {
        BoxCatcher yes(QMessageBox::Yes);
        screen.click("_delete_btn");
        QCOMPARE(yes.count(), 1);
    }
    QVERIFY(!stored("Rent"));
    QVERIFY(stored("Water"));
    QCOMPARE(screen.names(), QStringList({"Water"}));
    QCOMPARE(screen.info()->text(), status(1, "£40.00"));
    QCOMPARE(get_month_entries(june.id), seeded);
    // Shows that the entry compared above really came from the deleted payment, and that it keeps
    // the id of a payment no longer on record.
    QCOMPARE(seeded.front().recurring_payment_id, std::optional<std::int64_t>(rent));
}

void PaymentsManagerTest::store_failure_is_reported_and_changes_nothing() {
    Screen screen;
    add_payment("Rent", 450);
    screen.view->_load();
    // Selected while the store still works, so the toggle gets past its check for a selection and
    // reaches the store.
    screen.select("Rent");

    const std::filesystem::path good = db_path();
    // A plain file where the data folder should be: every store call now fails.
    const std::filesystem::path blocker = screen.store.folder() / "blocked";
    QFile file(QString::fromStdString(blocker.string()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The database's folder is now a plain file, so it can neither be opened nor created there.
    set_db_path(blocker / "paylune.db");

    BoxCatcher boxes;
    screen.click("_toggle_btn");
    // One failure gives one box, even if the screen would also have reloaded from the same store.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.title(), STORE_ERROR_TITLE);
    QCOMPARE(boxes.icon(), QMessageBox::Critical);
    // The table keeps what it last read and is not emptied by the failure.
    QCOMPARE(screen.names(), QStringList({"Rent"}));

    // Put back before the check, because stored() reads through the same path.
    set_db_path(good);
    QCOMPARE(stored("Rent")->is_active, std::optional<std::int64_t>(1));
    screen.select("Rent");
    screen.click("_toggle_btn");
    // Still the one box from before: the same screen works again without being rebuilt.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(stored("Rent")->is_active, std::optional<std::int64_t>(0));
}

void PaymentsManagerTest::app_reloads_the_screen_on_every_show() {
    TempStore store;
    set_fixed_clock(MAY_2025);
    App app;
    app.show();
    // The sidebar's buttons carry the key of their screen as object name, the same key that
    // app.view() takes.
    QTest::mouseClick(app.findChild<QPushButton*>("payments"), Qt::LeftButton);
    auto* view = qobject_cast<PaymentsManagerView*>(app.view("payments"));
    QVERIFY(view);
    auto* tree = view->findChild<QTreeWidget*>("_tree");
    QCOMPARE(tree->topLevelItemCount(), 0);

    add_payment("Rent", 450);
    QCOMPARE(tree->topLevelItemCount(), 0); // nothing reloads by itself
    QTest::mouseClick(app.findChild<QPushButton*>("dashboard"), Qt::LeftButton);
    QTest::mouseClick(app.findChild<QPushButton*>("payments"), Qt::LeftButton);
    // The screen is kept and reused, not built anew, which is why the tree pointer taken earlier
    // can still be used.
    QCOMPARE(app.view("payments"), view);
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(view->findChild<QLabel*>("_info_lbl")->text(), status(1, "£450.00"));

    add_payment("Water", 40);
    // A click on the button of the screen already in view reloads it too.
    QTest::mouseClick(app.findChild<QPushButton*>("payments"), Qt::LeftButton);
    QCOMPARE(tree->topLevelItemCount(), 2);
}

// Follows payments from the form into a month across two screens, in one window. May is on record
// before any payment exists and must stay empty, while April is opened afterwards and must be
// filled.
void PaymentsManagerTest::payments_seed_a_month_opened_without_a_previous_month() {
    TempStore store;
    set_fixed_clock(MAY_2025);
    App app;
    app.resize(1180, 720);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    // Start-up opened May 2025 with nothing to seed it from.

    QTest::mouseClick(app.findChild<QPushButton*>("payments"), Qt::LeftButton);
    QWidget* payments = app.view("payments");
    // Adds one payment as a user would. The dialog has to be finished by the time this returns, as
    // the next call opens another one.
    auto add_through_form = [&](const QString& name, const QString& amount, const QString& day) {
        bool seen = false;
        when_modal<RecurringDialog>(
            [=](RecurringDialog* dialog) {
                retype(dialog, "name_var", name);
                retype(dialog, "amount_var", amount);
                retype(dialog, "day_var", day);
                click_save(dialog);
            },
            &seen);
        QTest::mouseClick(payments->findChild<QPushButton*>("_add_btn"), Qt::LeftButton);
        QVERIFY(seen);
    };
    add_through_form("Rent", "950", "1");
    add_through_form("Spotify", "11.99", "20");
    // Made inactive below, to show that seeding leaves it out.
    add_through_form("Old gym", "30", "5");
    auto* payments_tree = payments->findChild<QTreeWidget*>("_tree");
    QTest::mouseClick(
        payments_tree->viewport(), Qt::LeftButton, {},
        payments_tree->visualItemRect(payments_tree->findItems("Old gym", Qt::MatchExactly).first())
            .center());
    QTest::mouseClick(payments->findChild<QPushButton*>("_toggle_btn"), Qt::LeftButton);
    QCOMPARE(stored("Old gym")->is_active, std::optional<std::int64_t>(0));

    QTest::mouseClick(app.findChild<QPushButton*>("dashboard"), Qt::LeftButton);
    QWidget* dashboard = app.view("dashboard");
    auto* prev = dashboard->findChild<QPushButton*>("_prev_btn");
    QVERIFY(prev);
    auto* entries = dashboard->findChild<QTreeWidget*>("_tree");
    QCOMPARE(entries->topLevelItemCount(), 0); // May was on record before the payments existed

    // April's previous month, March, is not on record: April is seeded from the active payments.
    QTest::mouseClick(prev, Qt::LeftButton);
    QStringList seeded;
    for (int i = 0; i < entries->topLevelItemCount(); ++i)
        seeded << entries->topLevelItem(i)->text(0);
    // Sorted, because this test is about which entries arrive and not about the dashboard's order.
    seeded.sort();
    QCOMPARE(seeded, QStringList({"Rent", "Spotify"}));
    // April is already on record by now, so this fetches it; a count of 2 also shows that asking
    // again does not seed it twice.
    const MonthRecord april = get_or_create_month(2025, 4);
    QCOMPARE(get_month_entries(april.id).size(), std::size_t(2));

    // May stays as it was on record.
    QTest::mouseClick(dashboard->findChild<QPushButton*>("_next_btn"), Qt::LeftButton);
    QCOMPARE(entries->topLevelItemCount(), 0);
}

QTEST_MAIN(PaymentsManagerTest)
#include "test_payments_manager.moc"
