/*
 * Lets the user check a bank statement against the entries of one month and turns the ticks into a
 * StatementApply. fill takes the data, _build makes the widgets, and _fill runs the matching and
 * writes the four tables; a changed column menu reads the lines again through _remap and ends in
 * _fill too. Table rows, check boxes and category menus stand in the same order as the vectors of
 * _match, and _save gets from a row back to its statement line by that position alone. The outcome
 * is left in result for the caller; the store is not touched here.
 */
#include "statement_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app_style.h"
#include "categories.h"
#include "kept_text.h"
#include "money.h"
#include "month.h"
#include "qt_text.h"
#include "theme.h"

namespace paylune {
namespace {

const QString FILE_TYPES = QStringLiteral("Bank statements (*.csv *.ofx *.qfx);;All files (*)");
const QString NO_COLUMN = QStringLiteral("(none)");
const QString ADD_TEXT = QStringLiteral("add as a new entry of this month");
constexpr int WIDTH = 900;
constexpr int HEIGHT = 700;

// The static is made on the first call, and the returned reference is what lets
// set_open_path_prompt assign to it.
OpenPathPrompt& open_path_prompt() {
    static OpenPathPrompt prompt;
    return prompt;
}

QString ask_with_file_dialog(QWidget* parent, const QString& title, const QString& filters) {
    return QFileDialog::getOpenFileName(parent, title, QString(), filters);
}

// A missing day and a stored 0 both count as no due day and show as a dash.
QString due_text(const MonthEntry& entry) {
    const std::int64_t day = entry.day_of_month.value_or(0);
    return day != 0 ? QStringLiteral("Day %1").arg(day) : QStringLiteral("—");
}

/// The mapping's columns in the order of the menus.
std::vector<int*> mapping_slots(ColumnMapping& mapping) {
    // The order has to agree with captions and names in _build_mapping, because _remap pairs menu
    // i with slot i. The pointers lead into the mapping passed in and last only as long as it
    // does.
    return {&mapping.date, &mapping.description, &mapping.amount, &mapping.paid_out, &mapping.paid_in};
}

QString month_title(int year, int month) {
    const std::optional<std::string_view> name = month_name(month);
    return QStringLiteral("%1 %2")
        .arg(name ? QString::fromUtf8(name->data(), qsizetype(name->size())) : QString::number(month))
        .arg(year);
}

} // namespace

void set_open_path_prompt(OpenPathPrompt prompt) {
    open_path_prompt() = std::move(prompt);
}

QString ask_statement_path(QWidget* parent) {
    // The two arms differ in type, so the conditional yields a temporary OpenPathPrompt, which the
    // const reference keeps alive until the function returns. With no prompt set, the stored
    // function is empty and tests false, and the file dialog is used.
    const OpenPathPrompt& prompt = open_path_prompt() ? open_path_prompt() : ask_with_file_dialog;
    return prompt(parent, QStringLiteral("Import Bank Statement"), FILE_TYPES);
}

StatementDialog::StatementDialog(QWidget* parent)
    : FormDialog(parent, QStringLiteral("Import Bank Statement"), WIDTH, HEIGHT) {}

StatementDialog::StatementDialog(QWidget* parent, BankStatement statement, std::vector<MonthEntry> entries,
                                 int year, int month)
    : StatementDialog(parent) {
    fill(std::move(statement), std::move(entries), year, month);
}

// The widget pointers are nulled together with the contents they belong to. _year and _month keep
// their old values, which fill overwrites before anything reads them.
void StatementDialog::empty() {
    delete_contents(_layout);
    result.reset();
    _statement = {};
    _entries.clear();
    _match = {};
    // Has to go back to true: a statement without column menus does not run _remap, so a false
    // left from an earlier showing would make _save read the text of a null _mapping_note.
    _mapping_usable = true;
    _mapping_menus.clear();
    _mapping_note = nullptr;
    _summary = nullptr;
    _matches = _unmatched_entries = _unmatched_lines = _outside = nullptr;
    _add_boxes.clear();
    _add_categories.clear();
}

// The order matters: empty clears the earlier showing, _build reads the format, mapping, year and
// month just stored, and _fill writes into the widgets _build has made.
void StatementDialog::fill(BankStatement statement, std::vector<MonthEntry> entries, int year, int month) {
    empty();
    _statement = std::move(statement);
    _entries = std::move(entries);
    _year = year;
    _month = month;
    _center(this, WIDTH, HEIGHT);
    _build();
    _fill();
}

void StatementDialog::_build() {
    _summary = _add_label(QString(), 12);
    _summary->setObjectName("_summary_lbl");
    _summary->setFont(theme::ui_font(14, true));
    // In the other cases _mapping_menus stays empty and _mapping_note stays null, so code that
    // uses them has to be reachable from the menus or guarded by _mapping_usable.
    if (_statement.format == StatementFormat::csv && !_statement.mapping_sure) _build_mapping();
    _matches = _add_table("Proposed matches (checked when sure):", "_matches_tree",
                          {"Pay", "Entry", "Scheduled", "Statement date", "Statement amount", "Payee"}, 190);
    _unmatched_entries = _add_table("Unpaid entries the statement does not pay:", "_unmatched_entries_tree",
                                    {"Entry", "Category", "Due", "Scheduled"}, 90);
    _unmatched_lines = _add_table("Money out that no entry expects:", "_unmatched_lines_tree",
                                  {"Date", "Amount", "Description", "Add", "Category"}, 130);
    _outside = _add_table(QStringLiteral("Outside %1 (never matched):").arg(month_title(_year, _month)),
                          "_outside_tree", {"Date", "Amount", "Description"}, 70);
    _add_button_row("Apply", 12, 12);
    // Each width list is one shorter than its table's headings: the last column gets no width
    // because _add_table lets it stretch over the rest.
    for (auto [tree, widths] : {std::pair{_matches, QList<int>{44, 170, 100, 120, 130}},
                                std::pair{_unmatched_entries, QList<int>{214, 120, 100}},
                                std::pair{_unmatched_lines, QList<int>{100, 100, 260, 240}},
                                std::pair{_outside, QList<int>{100, 100}}})
        for (int c = 0; c < widths.size(); ++c)
            tree->setColumnWidth(c, widths[c]);
}

void StatementDialog::_build_mapping() {
    _add_label("The columns were guessed: check them.", 8)->setObjectName("_mapping_lbl");
    auto* row_holder = new QWidget(this);
    auto* row = new QHBoxLayout(row_holder);
    row->setContentsMargins(20, 4, 20, 0);
    const QStringList captions = {"Date", "Description", "Amount", "Paid out", "Paid in"};
    const QStringList names = {"_map_date", "_map_description", "_map_amount", "_map_paid_out",
                               "_map_paid_in"};
    std::vector<int*> columns = mapping_slots(_statement.mapping);
    for (int i = 0; i < captions.size(); ++i) {
        row->addWidget(new QLabel(captions[i] + ":", row_holder));
        auto* menu = new QComboBox(row_holder);
        menu->setObjectName(names[i]);
        menu->setAccessibleName(captions[i] + QStringLiteral(" column"));
        menu->addItem(NO_COLUMN);
        for (const std::string& heading : _statement.headings)
            menu->addItem(q(heading));
        // "(none)" sits at index 0, so column c of the file is menu item c + 1 and a slot of -1
        // means no column: column 2 selects item 3. The index is set before the signal is
        // connected; otherwise _remap would run while later menus, the note and the tables do not
        // exist yet.
        menu->setCurrentIndex(*columns[static_cast<std::size_t>(i)] + 1);
        connect(menu, &QComboBox::currentIndexChanged, this, &StatementDialog::_remap);
        row->addWidget(menu, 1);
        _mapping_menus.push_back(menu);
    }
    _layout->addWidget(row_holder);
    _mapping_note = _add_label(QString(), 2);
    _mapping_note->setObjectName("_mapping_note");
    theme::set_label_colour(_mapping_note, QColor("#fb7185"));
}

QTreeWidget* StatementDialog::_add_table(const QString& caption, const QString& object_name,
                                         const QStringList& headings, int height) {
    _add_label(caption, 10);
    auto* tree = new QTreeWidget(this);
    tree->setObjectName(object_name);
    // The accessible name is the caption up to its bracket, without the colon: "Proposed matches
    // (checked when sure):" gives "Proposed matches". A caption without a bracket is kept whole
    // apart from the colon.
    tree->setAccessibleName(
        caption.left(caption.indexOf('(') < 0 ? caption.size() : caption.indexOf('(')).remove(':').trimmed());
    tree->setHeaderLabels(headings);
    tree->setRootIsDecorated(false);
    tree->setIndentation(0);
    tree->setItemsExpandable(false);
    tree->setSelectionMode(QAbstractItemView::NoSelection);
    tree->setFixedHeight(height);
    // The same names show each time: each text is measured once for the run, a text with emoji drawn once.
    tree->setItemDelegate(new theme::KeptTextDelegate(tree));
    tree->header()->setStretchLastSection(true);
    _layout->addWidget(theme::with_margins(tree, 20, 4, 20, 0));
    return tree;
}

// Builds the mapping from all the menus at once, undoing the + 1 of _build_mapping, so "(none)"
// gives -1 again. Both outcomes end in _fill, which rebuilds the tables; ticks and categories
// chosen before the change are lost.
void StatementDialog::_remap() {
    ColumnMapping mapping;
    std::vector<int*> columns = mapping_slots(mapping);
    for (std::size_t i = 0; i < _mapping_menus.size(); ++i)
        *columns[i] = _mapping_menus[i]->currentIndex() - 1;
    _statement.mapping = mapping;
    try {
        _statement.lines = apply_mapping(_statement.table, mapping);
        _mapping_usable = true;
        _mapping_note->clear();
    } catch (const StatementError& refused) {
        // When apply_mapping throws, the assignment has not happened and the lines of the previous
        // mapping are still there. Clearing them empties the tables, so nothing read under other
        // columns can be ticked, and the flag makes _save refuse with the text of the note.
        _statement.lines.clear();
        _mapping_usable = false;
        _mapping_note->setText(QString::fromUtf8(refused.what()));
    }
    _fill();
}

// _match holds positions in _statement.lines, so it has to be computed again whenever the lines
// change, and all four tables have to follow it before the user can act on them.
void StatementDialog::_fill() {
    _match = match_statement(_entries, _statement.lines, _year, _month);
    _summary->setText(QStringLiteral("%1: %2 lines read, %3 proposed matches")
                          .arg(month_title(_year, _month))
                          .arg(_statement.lines.size())
                          .arg(_match.matches.size()));
    _fill_matches();
    _fill_unmatched_entries();
    _fill_unmatched_lines();
    _fill_outside();
}

// The ids asked for come from a match over these same _entries, so the search finds one, and
// callers use the pointer without a test. It points into _entries and is good until the next fill
// or empty.
const MonthEntry* StatementDialog::_entry(std::int64_t id) const {
    for (const MonthEntry& entry : _entries)
        if (entry.id == id) return &entry;
    return nullptr;
}

// Row r shows _match.matches[r], and _save reads the ticks back by that number. Sorting the table
// or leaving out a match here would attach ticks to the wrong payments.
void StatementDialog::_fill_matches() {
    _matches->clear();
    for (const ProposedMatch& m : _match.matches) {
        const MonthEntry* entry = _entry(m.entry_id);
        const StatementLine& line = _statement.lines[m.line];
        auto* item = new QTreeWidgetItem(
            _matches, QStringList{QString(), q(entry->name), q(money_text(entry->amount)),
                                  q(iso_date(line.date)), q(money_text(m.paid)), q(line.description)});
        // These flags replace the default ones: a row can be ticked but not selected, edited or
        // dragged.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(0, m.sure ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(0, m.sure ? QStringLiteral("The name and the amount fit.")
                                   : QStringLiteral("Unsure: check that this payment is the entry's."));
    }
}

void StatementDialog::_fill_unmatched_entries() {
    _unmatched_entries->clear();
    for (std::int64_t id : _match.unmatched_entries) {
        const MonthEntry* entry = _entry(id);
        new QTreeWidgetItem(_unmatched_entries,
                            QStringList{q(entry->name), q(category_display(entry->category.value_or(""))),
                                        due_text(*entry), q(money_text(entry->amount))});
    }
}

// Box i and menu i belong to _match.unmatched_lines[i]. The lists are emptied with the table
// because its row widgets go when it is cleared, and old pointers would dangle.
void StatementDialog::_fill_unmatched_lines() {
    _unmatched_lines->clear();
    _add_boxes.clear();
    _add_categories.clear();
    for (std::size_t l : _match.unmatched_lines) {
        const StatementLine& line = _statement.lines[l];
        auto* item = new QTreeWidgetItem(
            _unmatched_lines,
            QStringList{q(iso_date(line.date)), q(money_text(-line.amount)), q(line.description)});
        const int row = static_cast<int>(_add_boxes.size());
        auto* add = new QCheckBox(ADD_TEXT);
        add->setObjectName(QStringLiteral("add_line_%1").arg(row));
        auto* category = new QComboBox;
        category->setObjectName(QStringLiteral("category_line_%1").arg(row));
        for (std::string_view label : CAT_LABELS)
            category->addItem(QString::fromUtf8(label.data(), qsizetype(label.size())));
        category->setCurrentText(QStringLiteral("Other"));
        // The box and the menu are created without a parent; setItemWidget hands them to the
        // table, which then owns them.
        _unmatched_lines->setItemWidget(item, 3, add);
        _unmatched_lines->setItemWidget(item, 4, category);
        _add_boxes.push_back(add);
        _add_categories.push_back(category);
    }
}

void StatementDialog::_fill_outside() {
    _outside->clear();
    for (std::size_t l : _match.outside_month) {
        const StatementLine& line = _statement.lines[l];
        new QTreeWidgetItem(
            _outside, QStringList{q(iso_date(line.date)), q(money_text(-line.amount)), q(line.description)});
    }
}

// A refusal returns before result is set, so result holds a value only after a complete pass. The
// payments carry the amount and date of the statement line, not the scheduled amount of the entry.
void StatementDialog::_save() {
    if (!_mapping_usable) return _refuse(_mapping_note->text());
    StatementApply checked;
    for (int row = 0; row < _matches->topLevelItemCount(); ++row) {
        if (_matches->topLevelItem(row)->checkState(0) != Qt::Checked) continue;
        const ProposedMatch& m = _match.matches[static_cast<std::size_t>(row)];
        checked.payments.push_back({m.entry_id, m.paid, iso_date(_statement.lines[m.line].date)});
    }
    for (std::size_t i = 0; i < _add_boxes.size(); ++i) {
        if (!_add_boxes[i]->isChecked()) continue;
        // Two steps of indexing: box i gives a position in unmatched_lines, and that entry is the
        // position in the statement's lines.
        const StatementLine& line = _statement.lines[_match.unmatched_lines[i]];
        const std::string name =
            line.description.empty() ? std::string("Statement payment") : line.description;
        // The amount is turned positive, the label shown in the menu is turned back into its
        // category key, and the line's day goes along with its full date: a line of -12.5 on
        // 2024-03-07 gives 12.5, day 7 and "2024-03-07".
        checked.new_entries.push_back(
            {name, -line.amount, category_key_for_label(_add_categories[i]->currentText().toStdString()),
             line.date.day, iso_date(line.date)});
    }
    if (checked.payments.empty() && checked.new_entries.empty())
        return _refuse("Nothing is checked: check a match or a line to add, or press Cancel.");
    // Set before accept, so that whoever reacts to the dialog closing already finds it.
    result = std::move(checked);
    accept();
}

} // namespace paylune
