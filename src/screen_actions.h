#pragma once
// A screen's commands as actions, built from one table per screen: each row makes a QAction and, where
// asked, the button that triggers it. Row activation and the selected record are shared here too.

#include <QAction>
#include <QColor>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "message_box.h"
#include "theme.h"

class QPushButton;
class QTreeWidget;

namespace paylune {

/// How a command's button looks.
struct ButtonLook {
    int width = 0;
    int height = 34;
    QColor fill = {};
    int radius = 7;
    int pixel_size = 12;
    std::optional<QColor> hover = {};
};
/// The platform's keys for a standard command, with the key a user would guess first added when the
/// platform leaves it out (F5 for refresh, say).
QList<QKeySequence> standard_keys(QKeySequence::StandardKey key, const QKeySequence& also);

/// A toolbar button: height 34, corner radius 7, font size 12, the hover a lighter fill.
ButtonLook toolbar_look(int width, const QColor& fill);

/// Where a command's button goes.
enum class ButtonPlace {
    toolbar, ///< on the screen's toolbar, in table order
    screen,  ///< made by make_button and placed by the screen itself (the month arrows, the income Save)
    none,    ///< no button: the command is reached by its shortcuts and menus only
};

/// What a command is, apart from the code it runs: one row of a screen's table. Every field has a default,
/// so a row names only what it needs (a menu-only command leaves out the button's name and look).
struct ActionSpec {
    const char* key = "";         ///< the action's objectName, e.g. "mark_paid"
    const char* button_name = ""; ///< the button's objectName, e.g. "_mark_paid_btn"
    QString text = {};            ///< the button's text, also the menu entry's
    QString plain_name = {};      ///< the command in plain words, for screen readers and the overview
    ButtonLook look = {};
    ButtonPlace place = ButtonPlace::toolbar;
    bool needs_row = false;     ///< acts on the selected row
    bool in_row_menu = false;   ///< listed in the context menu of a row
    bool in_empty_menu = false; ///< listed in the context menu of the table's empty area
    QList<QKeySequence> shortcuts = {};
};

/// A table row: the command and the screen's member function that runs it.
template <class View> struct ActionRow {
    ActionSpec desc;
    void (View::*run)();
};

/// The commands of one screen, each a QAction owned by and added to the screen.
class ScreenActions {
public:
    struct Command {
        ActionSpec desc;
        QAction* action = nullptr;
    };

    template <class View> ScreenActions(View* view, const std::vector<ActionRow<View>>& rows) : _owner(view) {
        for (const ActionRow<View>& row : rows)
            _add(row.desc, [view, run = row.run] { (view->*run)(); });
    }

    /// The action of the row with that key; a key missing from the table is a programming error.
    QAction* action(std::string_view key) const;
    /// A button of the row's look and name that triggers the row's action.
    QPushButton* make_button(std::string_view key, QWidget* parent) const;
    /// Makes the toolbar rows' buttons and adds them to the toolbar in table order.
    void fill_toolbar(theme::Toolbar& toolbar) const;
    /// Every command in table order.
    const std::vector<Command>& commands() const { return _commands; }

    /// The commands a right-click at pos (viewport coordinates) offers: on a row, that row is selected
    /// first and the row commands are given; on the empty area the selection is cleared and the
    /// empty-area commands are given.
    QList<QAction*> context_actions(QTreeWidget* tree, const QPoint& pos) const;
    /// Gives the table its context menu of context_actions.
    void attach_context_menu(QTreeWidget* tree) const;

private:
    void _add(const ActionSpec& desc, std::function<void()> run);
    const Command& _command(std::string_view key) const;

    QWidget* _owner;
    std::vector<Command> _commands;
};

/// Triggers the action when a row of the table is activated: a double-click with one of the buttons
/// anywhere on the table (its first click has already selected the row under the pointer), or Return
/// or Enter while a row is selected.
void activate_rows_with(QTreeWidget* tree, QAction* action, Qt::MouseButtons buttons = Qt::LeftButton);

/// The record whose id the selected row carries, when a row is selected.
template <class Record>
std::optional<Record> selected_record(const QTreeWidget* tree, const std::vector<Record>& records) {
    const std::optional<qint64> id = theme::selected_row_id(tree);
    if (!id) return std::nullopt;
    for (const Record& record : records)
        if (record.id == *id) return record;
    return std::nullopt;
}

/// The selected record, or absent after the "Select" box with the given text.
template <class Record>
std::optional<Record> selected_or_say(QWidget* parent, const QTreeWidget* tree,
                                      const std::vector<Record>& records, const QString& text) {
    std::optional<Record> record = selected_record(tree, records);
    if (!record) show_box(parent, QMessageBox::Information, QStringLiteral("Select"), text);
    return record;
}

} // namespace paylune
