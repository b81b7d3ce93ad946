#include "screen_actions.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <stdexcept>
#include <string>

namespace paylune {
namespace {

class DoubleClickActivation : public QObject {
public:
    DoubleClickActivation(QTreeWidget* tree, QAction* action, Qt::MouseButtons buttons)
        : QObject(tree), _viewport(tree->viewport()), _action(action), _buttons(buttons) {
        _viewport->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != _viewport || event->type() != QEvent::MouseButtonDblClick) return false;
        if (!(static_cast<QMouseEvent*>(event)->button() & _buttons)) return false;
        _action->trigger();
        return true;
    }

private:
    QWidget* _viewport;
    QAction* _action;
    Qt::MouseButtons _buttons;
};

} // namespace

ButtonLook toolbar_look(int width, const QColor& fill) {
    return {width, 34, fill, 7, 12, std::nullopt};
}

void ScreenActions::_add(const ActionSpec& spec, std::function<void()> run) {
    auto* action = new QAction(spec.text, _owner);
    action->setObjectName(spec.key);
    action->setShortcuts(spec.shortcuts);
    // A shortcut acts on the screen it belongs to only, never on a hidden one.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(action, &QAction::triggered, _owner, [run = std::move(run)] { run(); });
    _owner->addAction(action);
    _commands.push_back({spec, action});
}

const ScreenActions::Command& ScreenActions::_command(std::string_view key) const {
    for (const Command& command : _commands)
        if (key == command.spec.key) return command;
    throw std::logic_error("no screen command named " + std::string(key));
}

QAction* ScreenActions::action(std::string_view key) const {
    return _command(key).action;
}

QPushButton* ScreenActions::make_button(std::string_view key, QWidget* parent) const {
    const Command& command = _command(key);
    const ButtonLook& look = command.spec.look;
    QPushButton* button = theme::make_button(parent, command.spec.text, look.width, look.height, look.fill,
                                             look.radius, look.pixel_size, look.hover);
    button->setObjectName(command.spec.button_name);
    button->setAccessibleName(command.spec.plain_name);
    QObject::connect(button, &QPushButton::clicked, command.action, &QAction::trigger);
    return button;
}

void ScreenActions::fill_toolbar(theme::Toolbar& toolbar) const {
    for (const Command& command : _commands)
        if (command.spec.place == ButtonPlace::toolbar)
            theme::add_toolbar_button(toolbar, make_button(command.spec.key, toolbar.card));
}

void activate_rows_with(QTreeWidget* tree, QAction* action, Qt::MouseButtons buttons) {
    new DoubleClickActivation(tree, action, buttons);
}

} // namespace paylune
