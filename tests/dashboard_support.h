#pragma once
// A dashboard on a fresh store with the clock fixed, and the ways a user reaches its widgets.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <sqlite3.h>
#include <string>

#include "dashboard.h"
#include "gui_support.h"
#include "theme.h"

namespace paylune::testing {

/// 20 December 2025, so the dashboard opens December 2025.
inline constexpr LocalTime DECEMBER_2025{2025, 12, 20, 9, 30};

/// A store with the clock fixed; the view is made on demand, after the test has seeded the store.
class DashboardFixture {
public:
    DashboardFixture() { set_fixed_clock(DECEMBER_2025); }

    DashboardView& open() {
        _view = std::make_unique<DashboardView>();
        _view->resize(1000, 660);
        _view->show();
        if (!QTest::qWaitForWindowExposed(_view.get())) qFatal("the dashboard was never shown");
        return *_view;
    }
    DashboardView& view() { return *_view; }

    QLabel* label(const char* name) const { return _view->findChild<QLabel*>(name); }
    QPushButton* button(const char* name) const { return _view->findChild<QPushButton*>(name); }
    QLineEdit* income_field() const { return _view->findChild<QLineEdit*>("_income_entry"); }
    QTreeWidget* tree() const { return _view->findChild<QTreeWidget*>("_tree"); }
    QString card(const std::string& key) const { return label(("card_" + key).c_str())->text(); }

    /// The table row showing the entry of that name, or null.
    QTreeWidgetItem* row_named(const QString& name) const {
        for (int r = 0; r < tree()->topLevelItemCount(); ++r)
            if (tree()->topLevelItem(r)->text(0) == name) return tree()->topLevelItem(r);
        return nullptr;
    }
    /// Clicks the row as a user would.
    void click_row(const QString& name) {
        QTreeWidgetItem* item = row_named(name);
        QVERIFY2(item, qPrintable("no row " + name));
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(item).center());
    }
    void double_click_row(const QString& name) {
        QTreeWidgetItem* item = row_named(name);
        QVERIFY2(item, qPrintable("no row " + name));
        const QPoint centre = tree()->visualItemRect(item).center();
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, centre);
    }
    void type_income(const QString& text) {
        income_field()->clear();
        QTest::keyClicks(income_field(), text);
    }

    /// The December 2025 month as the store holds it now.
    MonthRecord december() const { return get_or_create_month(2025, 12); }
    std::vector<MonthEntry> december_entries() const { return get_month_entries(december().id); }

    /// Runs one statement on the database file behind the store's back.
    void run_sql(const char* sql) const {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(db_path().c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
        const QString message = error ? QString::fromUtf8(error) : QString();
        sqlite3_free(error);
        sqlite3_close(db);
        QVERIFY2(rc == SQLITE_OK, qPrintable(message));
    }

private:
    TempStore _store;
    std::unique_ptr<DashboardView> _view;
};

} // namespace paylune::testing
