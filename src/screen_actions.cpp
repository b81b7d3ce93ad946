/*
 * Turns a screen's table of command rows into QActions and routes shortcuts, buttons, menus and
 * row activation through them, so a command runs the same function however it is reached. _add()
 * fills the list in table order, which the toolbar and the context menus then follow. Buttons and
 * single actions are found later by key through _command().
 */
#include "screen_actions.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <stdexcept>
#include <string>

namespace paylune {
namespace {

// Mouse events of a scrolling view arrive at its viewport but key presses at the tree itself, so
// one filter watches both. Being a child of the tree, it is deleted with it.
class DoubleClickActivation : public QObject {
public:
    DoubleClickActivation(QTreeWidget* tree, QAction* action, Qt::MouseButtons buttons)
        : QObject(tree), _tree(tree), _viewport(tree->viewport()), _action(action), _buttons(buttons) {
        _viewport->installEventFilter(this);
        _tree->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _tree && event->type() == QEvent::KeyPress)
            return _on_key(static_cast<QKeyEvent*>(event));
        if (watched != _viewport || event->type() != QEvent::MouseButtonDblClick) return false;
        if (!(static_cast<QMouseEvent*>(event)->button() & _buttons)) return false;
        // Returning true after this ends the event here, so the tree does not also handle the
        // double-click, by expanding the row, say.
        _action->trigger();
        return true;
    }

private:
    bool _on_key(const QKeyEvent* key) {
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter on the number pad carries KeypadModifier, so that one is let through; Ctrl+Return
        // or Shift+Return is left to the tree.
        if (!enter || key->modifiers() & ~Qt::KeypadModifier) return false;
        if (_tree->selectedItems().isEmpty()) return false;
        _action->trigger();
        return true;
    }

    QTreeWidget* _tree;
    QWidget* _viewport;
    QAction* _action;
    Qt::MouseButtons _buttons;
};

} // namespace

QList<QKeySequence> standard_keys(QKeySequence::StandardKey key, const QKeySequence& also) {
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    // The added key goes first because QAction treats the first of its shortcuts as the primary
    // one, which menus show. A key the platform already lists is not added twice and keeps its
    // place.
    if (!keys.contains(also)) keys.prepend(also);
    return keys;
}

ButtonLook toolbar_look(int width, const QColor& fill) {
    return {width, 34, fill, 7, 12, std::nullopt};
}

void ScreenActions::_add(const ActionSpec& desc, std::function<void()> run) {
    auto* action = new QAction(desc.text, _owner);
    action->setObjectName(desc.key);
    action->setShortcuts(desc.shortcuts);
    // A shortcut acts on the screen it belongs to only: a hidden screen's actions never match, and
    // neither do they while a modal dialog is the active window.
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, _owner, [run = std::move(run)] { run(); });
    // A shortcut is only live for an action that has been added to a widget; being its child is
    // not enough.
    _owner->addAction(action);
    _commands.push_back({desc, action});
}

// Compares the text of the keys and gives the first match, so keys must be unique within a table.
// The reference points into _commands and would not survive an addition to it.
const ScreenActions::Command& ScreenActions::_command(std::string_view key) const {
    for (const Command& command : _commands)
        if (key == command.desc.key) return command;
    throw std::logic_error("no screen command named " + std::string(key));
}

QAction* ScreenActions::action(std::string_view key) const {
    return _command(key).action;
}

QPushButton* ScreenActions::make_button(std::string_view key, QWidget* parent) const {
    const Command& command = _command(key);
    const ButtonLook& look = command.desc.look;
    QPushButton* button = theme::make_button(parent, command.desc.text, look.width, look.height, look.fill,
                                             look.radius, look.pixel_size, look.hover);
    button->setObjectName(command.desc.button_name);
    button->setAccessibleName(command.desc.plain_name);
    QObject::connect(button, &QPushButton::clicked, command.action, &QAction::trigger);
    return button;
}

void ScreenActions::fill_toolbar(theme::Toolbar& toolbar) const {
    for (const Command& command : _commands)
        if (command.desc.place == ButtonPlace::toolbar)
            theme::add_toolbar_button(toolbar, make_button(command.desc.key, toolbar.card));
}

QList<QAction*> ScreenActions::context_actions(QTreeWidget* tree, const QPoint& pos) const {
    // The selection is settled before the menu opens, because commands that need a row act on the
    // selected one, not on the position clicked.
    QTreeWidgetItem* item = tree->itemAt(pos);
    if (item) {
        tree->setCurrentItem(item);
        item->setSelected(true);
    } else {
        tree->clearSelection();
    }
    QList<QAction*> actions;
    for (const Command& command : _commands)
        if (item ? command.desc.in_row_menu : command.desc.in_empty_menu) actions << command.action;
    return actions;
}

void ScreenActions::attach_context_menu(QTreeWidget* tree) const {
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The lambda keeps this, so the ScreenActions must stay alive and at the same address while
    // the tree can send the signal.
    QObject::connect(tree, &QWidget::customContextMenuRequested, tree, [this, tree](const QPoint& pos) {
        const QList<QAction*> actions = context_actions(tree, pos);
        if (actions.isEmpty()) return;
        // The menu lives only until exec() returns. It does not own the actions added to it, so
        // they outlast it.
        QMenu menu(tree);
        menu.setObjectName("_context_menu");
        menu.setAccessibleName(QStringLiteral("Commands"));
        menu.addActions(actions);
        // A scrolling view reports the position in viewport coordinates; mapping it through the
        // tree would shift the menu by the header's height.
        menu.exec(tree->viewport()->mapToGlobal(pos));
    });
}

void activate_rows_with(QTreeWidget* tree, QAction* action, Qt::MouseButtons buttons) {
    new DoubleClickActivation(tree, action, buttons);
}

} // namespace paylune
