/*
 * Lists the keyboard shortcuts in a dialog, read from the same action tables that the screens
 * build their commands from, so a key changed there changes here too. shortcut_sections() gathers
 * the rows that have keys and adds the Return key of each screen's table, and the constructor lays
 * them out once. run() can show the same dialog repeatedly, and puts its size, scroll position and
 * current row back each time.
 */
#include "shortcut_overview.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app.h"
#include "dashboard.h"
#include "history.h"
#include "kept_text.h"
#include "payments_manager.h"
#include "theme.h"

namespace paylune {
namespace {

constexpr int WIDTH = 520;
constexpr int HEIGHT = 560;

// A template because each screen's rows have their own type; only the description is copied, in
// table order, and the member function is left behind.
template <class View> std::vector<ActionSpec> keyed(const std::vector<ActionRow<View>>& rows) {
    std::vector<ActionSpec> specs;
    for (const ActionRow<View>& row : rows)
        if (!row.desc.shortcuts.isEmpty()) specs.push_back(row.desc);
    return specs;
}

/// Return on a selected row runs what a double-click runs; the tables name it here.
ActionSpec row_activation(const QString& what) {
    return {.plain_name = what, .shortcuts = {QKeySequence(Qt::Key_Return)}};
}

} // namespace

// Native text follows the platform's own key names: F5 and Ctrl+R give "F5 or Ctrl+R" on Windows.
// An empty list gives an empty string.
QString keys_text(const QList<QKeySequence>& keys) {
    QStringList texts;
    for (const QKeySequence& key : keys)
        texts << key.toString(QKeySequence::NativeText);
    return texts.join(QStringLiteral(" or "));
}

std::vector<ShortcutSection> shortcut_sections() {
    std::vector<ShortcutSection> sections = {
        {QStringLiteral("Everywhere"), keyed(App::action_rows())},
        {QStringLiteral("Dashboard"), keyed(DashboardView::action_rows())},
        {QStringLiteral("Payments"), keyed(PaymentsManagerView::action_rows())},
        {QStringLiteral("History"), keyed(HistoryView::action_rows())},
    };
    // These indexes follow the order of the list above: 1 is Dashboard, 2 Payments, 3 History. A
    // section inserted before them would move the rows under the wrong heading unless the indexes
    // move too.
    sections[1].commands.push_back(row_activation(QStringLiteral("Mark the selected entry paid (on a row)")));
    sections[2].commands.push_back(row_activation(QStringLiteral("Edit the selected payment (on a row)")));
    sections[3].commands.push_back(row_activation(QStringLiteral("Export the selected month (on a row)")));
    return sections;
}

ShortcutOverview::ShortcutOverview(QWidget* parent) : QDialog(parent) {
    setObjectName("shortcut_overview");
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    setModal(true);
    resize(WIDTH, HEIGHT);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    _table = new QTreeWidget(this);
    _table->setObjectName("_shortcuts");
    _table->setAccessibleName(QStringLiteral("Shortcuts table"));
    _table->setHeaderLabels({QStringLiteral("Command"), QStringLiteral("Keys")});
    _table->setRootIsDecorated(false);
    _table->setIndentation(0);
    _table->setItemsExpandable(false);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    // Every row's text is laid out for its size on each layout of the table and for each paint: kept.
    _table->setItemDelegate(new theme::KeptTextDelegate(_table));
    _table->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    _table->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // A tree's header stretches its last column by default, which would override the fit to
    // contents set for the keys.
    _table->header()->setStretchLastSection(false);
    // Headings and commands are all top-level items of one flat list; the leading spaces in a
    // command's text, not tree indentation, set it under its heading.
    for (const ShortcutSection& section : shortcut_sections()) {
        auto* heading = new QTreeWidgetItem(_table, {section.title});
        QFont bold = heading->font(0);
        bold.setBold(true);
        heading->setFont(0, bold);
        heading->setForeground(0, theme::HEADING_TEXT);
        for (const ActionSpec& desc : section.commands)
            new QTreeWidgetItem(_table,
                                {QStringLiteral("    ") + desc.plain_name, keys_text(desc.shortcuts)});
    }
    column->addWidget(_table, 1);

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName("close_btn");
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(close, 0, Qt::AlignRight);
}

void ShortcutOverview::run() {
    resize(WIDTH, HEIGHT);
    _table->scrollToTop();
    // There is always an item 0, as the first section's heading is added even when it has no
    // commands.
    _table->setCurrentItem(_table->topLevelItem(0));
    exec();
    // A closed dialog remembers which child had the focus; clearing it keeps the next showing from
    // starting there.
    if (QWidget* focused = focusWidget()) focused->clearFocus();
}

} // namespace paylune
