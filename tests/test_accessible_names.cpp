// Every button, field, table and dialog a screen reader reaches has a name in plain words, and the
// tables give their headings; walked through the accessibility interfaces as an assistive tool walks them.
#include <QtTest>

#include <QAccessible>
#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>

#include "dashboard.h"
#include "dialogs.h"
#include "history.h"
#include "keys_support.h"
#include "month_fill_dialog.h"
#include "payment_history_dialog.h"
#include "payments_manager.h"
#include "recurring_dialog.h"
#include "shortcut_overview.h"
#include "statement_dialog.h"
#include "theme.h"
#include "trend_dialog.h"

using namespace paylune;
using namespace paylune::testing;

namespace {

// Roles for which a bad name counts as a fault. For other roles walk() skips the name check but
// still goes down into the children.
bool named_role(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::List:
    case QAccessible::Dialog:
    case QAccessible::Window:
        return true;
    default:
        return false;
    }
}

/// Plain words: at least one letter or digit, and no emoji or other pictograph.
bool plain_words(const QString& name) {
    bool word = false;
    for (const QChar c : name) {
        if (c.isLetterOrNumber()) word = true;
        // Characters outside the 16-bit range, such as most emoji, are stored in a QString as two
        // surrogates, so one surrogate is enough to refuse the name, even when a proper word
        // stands beside it. An empty name falls through the loop and is refused too.
        if (c.category() == QChar::Symbol_Other || c.isSurrogate()) return false;
    }
    return word;
}

/// The names that fail, as "role: name (objectName)".
void walk(QAccessibleInterface* node, QStringList& faults, int depth = 0) {
    // The root has depth 0, so at most 41 levels are looked at; the limit keeps the recursion
    // bounded. A null child simply ends its branch.
    if (!node || !node->isValid() || depth > 40) return;
    // Returning here skips the whole subtree, so a hidden screen adds no faults while another one
    // is shown.
    if (node->state().invisible) return;
    const QString name = node->text(QAccessible::Name);
    if (named_role(node->role()) && !plain_words(name)) {
        // An interface need not have a QObject behind it; the brackets are then left empty.
        // Otherwise they hold the class name as well as the object name, which helps to find a
        // control that was given no object name.
        const QObject* object = node->object();
        faults << QStringLiteral("%1: '%2' (%3)")
                      .arg(int(node->role()))
                      .arg(name, object ? object->objectName() + " " + object->metaObject()->className()
                                        : QString());
    }
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), faults, depth + 1);
}

QStringList faults_of(QWidget* widget) {
    QStringList faults;
    walk(QAccessible::queryAccessibleInterface(widget), faults);
    return faults;
}

/// Opens a dialog as the user does and walks it while it is open.
QStringList faults_of_dialog(const std::function<void()>& open) {
    // The visitor has to be registered before open(), which blocks until the dialog closes. It
    // writes to these two locals by reference, so they must live until open() returns.
    QStringList faults;
    bool seen = false;
    when_modal<QDialog>([&](QDialog* dialog) { faults = faults_of(dialog); }, &seen);
    open();
    // Without this a dialog that did not open would give an empty list and pass as faultless.
    if (!seen) faults << "no dialog opened";
    return faults;
}

// June 2025 is created between the second and the third payment, so the last one is a payment the
// month was not created with. The dialog test needs at least one entry in June and one payment, as
// it takes the first of both.
void seed() {
    add_recurring_payment("Netflix", 10.99, "direct_debit", 3, std::nullopt, std::nullopt, 0, "");
    add_recurring_payment("Gym", 30, "other", 5, std::nullopt, std::nullopt, 0, "");
    get_or_create_month(2025, 6);
    add_recurring_payment("Phone", 12, "other", 8, std::nullopt, std::nullopt, 0, "");
}

} // namespace

class AccessibleNamesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots, so the test windows are built with the theme
    // in place.
    void initTestCase() { theme::apply(*qApp); }

    void every_screen_names_its_controls_in_plain_words();
    void every_dialog_names_its_controls_in_plain_words();
    void tables_are_named_and_give_their_headings();
    void the_check_catches_a_symbol_name();
};

void AccessibleNamesTest::every_screen_names_its_controls_in_plain_words() {
    WindowFixture window(seed);
    for (const QString screen : {"dashboard", "payments", "history"}) {
        window.app->_show(screen);
        // The walk starts at the main window and not at the view, so the controls around the
        // screen are checked again with each screen.
        const QStringList faults = faults_of(window.app.get());
        QVERIFY2(faults.isEmpty(), qPrintable(screen + ": " + faults.join("; ")));
    }
}

void AccessibleNamesTest::every_dialog_names_its_controls_in_plain_words() {
    WindowFixture window(seed);
    QWidget* parent = window.app.get();
    // The seed has already created this month, so the call fetches it; its id then leads to the
    // entries the dialogs are given.
    const MonthRecord june = get_or_create_month(2025, 6);
    const MonthEntry entry = get_month_entries(june.id).front();
    const RecurringPayment payment = get_all_recurring_payments().front();
    // Each opener builds its dialog when it is called, as a temporary that lives until exec()
    // returns. The captures by reference hold because the list is used up within this function.
    const std::vector<std::pair<QString, std::function<void()>>> dialogs = {
        {"entry", [&] { EntryDialog(parent, "Edit Entry", entry).exec(); }},
        {"mark paid", [&] { MarkPaidDialog(parent, entry).exec(); }},
        {"recurring", [&] { RecurringDialog(parent, "Edit Payment", payment).exec(); }},
        {"month fill", [&] { MonthFillDialog(parent, plan_month_fill(june.id), "June 2025").exec(); }},
        {"payment history",
         [&] { PaymentHistoryDialog(parent, payment, get_payment_history(payment.id), local_now()).exec(); }},
        {"trend", [&] { TrendDialog(parent, get_month_overviews()).exec(); }},
        {"shortcuts", [&] { ShortcutOverview(parent).exec(); }},
        {"statement",
         [&] {
             // The test run has to set this variable to the source folder; when it is unset the
             // string is empty and the path would start at /tests.
             const std::string source = qEnvironmentVariable("PAYLUNE_SOURCE_DIR").toStdString();
             StatementDialog(parent, read_statement(source + "/tests/statements/signed_amount.csv"),
                             get_month_entries(june.id), 2025, 6)
                 .exec();
         }},
        {"question", [&] { ask_yes_no(parent, "Delete", "Delete 'Netflix'?"); }},
    };
    for (const auto& [name, open] : dialogs) {
        const QStringList faults = faults_of_dialog(open);
        // QVERIFY2 leaves the function on failure, so the first dialog with faults ends the test
        // and its message names that dialog.
        QVERIFY2(faults.isEmpty(), qPrintable(name + ": " + faults.join("; ")));
    }
}

void AccessibleNamesTest::tables_are_named_and_give_their_headings() {
    WindowFixture window(seed);
    // The columns are the screen's key, the table's object name, the accessible name expected and
    // the first heading expected.
    const std::vector<std::tuple<QString, QString, QString, QString>> tables = {
        {"dashboard", "_tree", "Entries table", "Payment"},
        {"payments", "_tree", "Payments table", "Name"},
        {"history", "_list", "Months table", "Month"},
    };
    for (const auto& [screen, tree_name, name, first_heading] : tables) {
        window.app->_show(screen);
        // Two screens call their table "_tree", so the search begins at the screen's own view;
        // from the window it could find the wrong one.
        auto* tree = window.app->view(screen)->findChild<QTreeWidget*>(tree_name);
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(tree);
        QCOMPARE(table->text(QAccessible::Name), name);
        QAccessibleTableInterface* cells = table->tableInterface();
        // An interface that is no table gives null here, and the check stops the test before the
        // pointer is used.
        QVERIFY(cells);
        QCOMPARE(cells->columnCount(), tree->columnCount());
        QCOMPARE(cells->columnDescription(0), first_heading);
        QVERIFY(cells->rowCount() > 0);
    }
}

// The walk must see a button named only by symbols, as a screen reader would read it.
void AccessibleNamesTest::the_check_catches_a_symbol_name() {
    QDialog dialog;
    // The dialog's role needs a name as well. The title supplies it, so the faults counted below
    // come from the two buttons alone.
    dialog.setWindowTitle("Plain");
    auto* arrow = new QPushButton(QStringLiteral("◀"), &dialog);
    // This text has a word in it and still has to fail because of its pictograph, whereas the
    // arrow has no letter or digit at all.
    auto* emoji = new QPushButton(QStringLiteral("📊 Dashboard"), &dialog);
    // The dialog must be visible, since walk() stops at an invisible node and would count 0 faults
    // instead of 2.
    dialog.show();
    QCOMPARE(faults_of(&dialog).size(), 2);
    // An accessible name set explicitly takes the place of the button's text, so the symbols may
    // stay on the buttons and the list becomes empty.
    arrow->setAccessibleName("Previous month");
    emoji->setAccessibleName("Dashboard");
    QCOMPARE(faults_of(&dialog), QStringList());
}

QTEST_MAIN(AccessibleNamesTest)
#include "test_accessible_names.moc"
