#pragma once
// F1: the keyboard shortcuts of the window and of each screen, read from their action tables, so the
// overview always lists what the keys do.

#include <QDialog>
#include <QString>

#include <vector>

#include "screen_actions.h"

class QTreeWidget;

namespace paylune {

/// One part of the overview: where the keys work and the commands there.
struct ShortcutSection {
    QString title;
    std::vector<ActionSpec> commands;
};

/// The window's keys, then those of the dashboard, the payments and the history screens; commands
/// without a key are left out.
std::vector<ShortcutSection> shortcut_sections();

/// The keys of a command as the overview and the menus show them, "Alt+Left or Ctrl+PgUp".
QString keys_text(const QList<QKeySequence>& keys);

/// Made once by the window and shown again on each F1: the window, and its picture on the display,
/// outlive a showing.
class ShortcutOverview : public QDialog {
    Q_OBJECT
public:
    explicit ShortcutOverview(QWidget* parent);

    /// Shows the overview until it is closed as a new one would open: at its own size, the list at its top
    /// and the keyboard focus where the window gives it on opening. Once closed, the hidden window holds
    /// the focus no longer.
    void run();

private:
    QTreeWidget* _table = nullptr;
};

} // namespace paylune
