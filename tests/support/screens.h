#pragma once
// Screens in the Qt Test programs: a fresh store per test, showing a screen as the user has it, and
// reaching the rows of its tables and its fields as a user would.

#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

#include <filesystem>
#include <optional>

#include "clock.h"
#include "database.h"
#include "support/folders.h"

namespace paylune::testing {

/// A fresh database in its own temporary folder, made current for the store; init_db has run.
class TempStore {
public:
    TempStore() {
        set_db_path(_folder.path() / "data" / "paylune.db");
        init_db();
    }
    ~TempStore() { set_fixed_clock(std::nullopt); }
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;
    std::filesystem::path folder() const { return _folder.path(); }

private:
    ScratchFolder _folder{"paylune-gui-test"};
};

/// The texts of one table row, column by column.
inline QStringList row_texts(const QTreeWidget* tree, int row) {
    QStringList texts;
    const QTreeWidgetItem* item = tree->topLevelItem(row);
    for (int c = 0; item && c < tree->columnCount(); ++c)
        texts << item->text(c);
    return texts;
}

/// Reaching a screen as a user would; in a namespace of their own, so that the tests' own helpers of
/// the same names stay unambiguous.
namespace ui {

/// Shows the widget at the size given and waits until the window system has it on screen.
inline bool show_on_screen(QWidget* widget, int width, int height) {
    widget->resize(width, height);
    widget->show();
    return QTest::qWaitForWindowExposed(widget);
}

/// The texts of one table column, top to bottom (none for a missing table).
inline QStringList column_texts(const QTreeWidget* tree, int column) {
    QStringList texts;
    for (int r = 0; tree && r < tree->topLevelItemCount(); ++r)
        texts << tree->topLevelItem(r)->text(column);
    return texts;
}

/// The first table row whose first column reads `text`, or null.
inline QTreeWidgetItem* row_named(const QTreeWidget* tree, const QString& text) {
    for (int r = 0; r < tree->topLevelItemCount(); ++r)
        if (tree->topLevelItem(r)->text(0) == text) return tree->topLevelItem(r);
    return nullptr;
}

/// Clicks the row's centre as a user would.
inline void click_row(QTreeWidget* tree, QTreeWidgetItem* item) {
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

/// A double-click as the window system delivers it: a click, then the second press as a double-click.
inline void double_click_row(QTreeWidget* tree, QTreeWidgetItem* item) {
    const QPoint centre = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, centre);
}

/// Replaces the field's text by typing, as a user would.
inline void retype(QLineEdit* field, const QString& text) {
    field->clear();
    QTest::keyClicks(field, text);
}

} // namespace ui

} // namespace paylune::testing
