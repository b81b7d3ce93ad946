#pragma once
// The window driven from the keyboard: a started window on a fresh store, keys sent as a user types them,
// the modal windows they open, and the store read back as text to compare.

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTreeWidget>

#include <iomanip>
#include <memory>
#include <sstream>

#include "app.h"
#include "gui_support.h"
#include "money.h"

namespace paylune::testing {

/// A shown, active main window over a fresh store, on 15 June 2025.
class WindowFixture {
public:
    /// before_start writes to the store before the window opens (and so before it opens June).
    explicit WindowFixture(const std::function<void()>& before_start = {}) {
        set_fixed_clock(LocalTime{2025, 6, 15, 9, 0});
        if (before_start) before_start();
        app = std::make_unique<App>(QString::fromStdString((store.folder() / "no_logo.png").string()));
        app->show();
        QApplication::setActiveWindow(app.get());
        if (!QTest::qWaitForWindowActive(app.get())) qWarning("the window did not become active");
    }
    ~WindowFixture() { app.reset(); }

    template <typename T = QWidget> T* find(const QString& name) const {
        T* found = nullptr;
        // The visible screen's widget first: every screen has its own "_tree" and "_add_btn".
        for (T* candidate : app->findChildren<T*>(name))
            if (candidate->isVisible() || !found) found = candidate;
        return found;
    }

    TempStore store;
    std::unique_ptr<App> app;
};

/// Sends the key to the widget with the keyboard focus, as a user's key press arrives. The offscreen
/// platform has no window manager to give the window back its activation once a dialog has closed (a
/// dialog kept hidden for its next showing stays the active window), so that is done here.
inline void press(QWidget* window, const QKeySequence& keys) {
    const QWidget* active = QApplication::activeWindow();
    if (!active || !active->isVisible()) QApplication::setActiveWindow(window->window());
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keySequence(target, keys);
}

/// What the next modal window showed: its class, title and (for a message box) its text.
struct SeenModal {
    bool shown = false;
    QString type;
    QString title;
    QString text;
};

/// Notes the next modal window, lets act answer it, and closes it if act leaves it open.
inline void note_modal(SeenModal* seen, std::function<void(QDialog*)> act = {}) {
    *seen = {};
    when_modal<QDialog>([seen, act](QDialog* dialog) {
        seen->shown = true;
        seen->type = QString::fromLatin1(dialog->metaObject()->className());
        seen->title = dialog->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) seen->text = box->text();
        if (act) act(dialog);
    });
}

/// Answers a message box with one of its buttons.
inline std::function<void(QDialog*)> answer(QMessageBox::StandardButton button) {
    return [button](QDialog* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            if (QAbstractButton* b = box->button(button)) b->click();
    };
}

/// Fills the named fields of a form and presses Return, as the user saves it.
inline std::function<void(QDialog*)> fill_and_save(std::vector<std::pair<QString, QString>> fields) {
    return [fields](QDialog* dialog) {
        for (const auto& [name, value] : fields)
            if (auto* field = dialog->findChild<QLineEdit*>(name)) field->setText(value);
        QTest::keyClick(dialog, Qt::Key_Return);
    };
}

/// Every month, entry and payment in the store as text, id and column by column.
inline std::string store_text() {
    std::ostringstream out;
    out << std::setprecision(17);
    auto opt = [](const auto& value) {
        std::ostringstream one;
        one << std::setprecision(17);
        if (value)
            one << *value;
        else
            one << "-";
        return one.str();
    };
    for (const MonthRecord& m : get_all_months()) {
        out << "month " << m.id << ' ' << m.year << '-' << m.month << ' ' << opt(m.income) << ' '
            << opt(m.savings_from_previous) << ' ' << opt(m.is_closed) << ' ' << opt(m.notes) << '\n';
        for (const MonthEntry& e : get_month_entries(m.id))
            out << "  entry " << e.id << ' ' << opt(e.recurring_payment_id) << ' ' << e.name << ' '
                << e.amount << ' ' << opt(e.amount_paid) << ' ' << opt(e.category) << ' '
                << opt(e.day_of_month) << ' ' << opt(e.is_paid) << ' ' << opt(e.date_paid) << ' '
                << opt(e.notes) << '\n';
    }
    for (const RecurringPayment& p : get_all_recurring_payments())
        out << "payment " << p.id << ' ' << p.name << ' ' << p.amount << ' ' << opt(p.category) << ' '
            << opt(p.day_of_month) << ' ' << opt(p.start_month) << ' ' << opt(p.end_month) << ' '
            << opt(p.outstanding_balance) << ' ' << opt(p.notes) << ' ' << opt(p.is_active) << '\n';
    return out.str();
}

/// Selects the row whose first column reads text.
inline void select_row(QTreeWidget* tree, const QString& text) {
    for (int r = 0; r < tree->topLevelItemCount(); ++r)
        if (tree->topLevelItem(r)->text(0) == text) {
            tree->setCurrentItem(tree->topLevelItem(r));
            return;
        }
    QFAIL(qPrintable("no row " + text));
}

} // namespace paylune::testing
