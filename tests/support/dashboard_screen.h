#pragma once
// A dashboard on a fresh store with the clock fixed, and the ways a user reaches its widgets.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <string>

#include "dashboard.h"
#include "support/raw_db.h"
#include "support/screens.h"

namespace paylune::testing {

/// 20 December 2025, so the dashboard opens December 2025.
inline constexpr LocalTime DECEMBER_2025{2025, 12, 20, 9, 30};

/// A store with the clock fixed; the view is made on demand, after the test has seeded the store.
class DashboardFixture {
public:
    DashboardFixture() { set_fixed_clock(DECEMBER_2025); }

    DashboardView& open() {
        _view = std::make_unique<DashboardView>();
        if (!ui::show_on_screen(_view.get(), 1000, 660)) qFatal("the dashboard was never shown");
        return *_view;
    }
    DashboardView& view() { return *_view; }

    QLabel* label(const char* name) const { return _view->findChild<QLabel*>(name); }
    QPushButton* button(const char* name) const { return _view->findChild<QPushButton*>(name); }
    QLineEdit* income_field() const { return _view->findChild<QLineEdit*>("_income_entry"); }
    QTreeWidget* tree() const { return _view->findChild<QTreeWidget*>("_tree"); }
    QString card(const std::string& key) const { return label(("card_" + key).c_str())->text(); }

    /// The table row showing the entry of that name, or null.
    QTreeWidgetItem* row_named(const QString& name) const { return ui::row_named(tree(), name); }
    /// Clicks the row as a user would.
    void click_row(const QString& name) {
        QTreeWidgetItem* item = row_named(name);
        QVERIFY2(item, qPrintable("no row " + name));
        ui::click_row(tree(), item);
    }
    void double_click_row(const QString& name) {
        QTreeWidgetItem* item = row_named(name);
        QVERIFY2(item, qPrintable("no row " + name));
        ui::double_click_row(tree(), item);
    }
    void type_income(const QString& text) { ui::retype(income_field(), text); }

    /// The December 2025 month as the store holds it now.
    MonthRecord december() const { return get_or_create_month(2025, 12); }
    std::vector<MonthEntry> december_entries() const { return get_month_entries(december().id); }

    /// Runs one statement on the database file behind the store's back.
    void run_sql(const char* sql) const {
        const std::string error = RawConnection(db_path()).try_exec(sql);
        QVERIFY2(error.empty(), error.c_str());
    }

private:
    TempStore _store;
    std::unique_ptr<DashboardView> _view;
};

} // namespace paylune::testing
