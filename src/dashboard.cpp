/*
 * Shows one month as summary cards, an income field and a table of entries, and carries out the
 * changes made to it. The path from store to screen is _load, which reads the month named by _year
 * and _month, keeps the result in _month_data and _entries, and refills the widgets. The rows of
 * _action_rows tie buttons, menu items and shortcuts to the methods that do the work. An edit
 * writes inside a store helper together with a RecordedChange, which is kept once the write has
 * succeeded, and the screen is then refreshed. The widgets must be built before the first load,
 * since loading writes into them.
 */
#include "dashboard.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

#include "app_style.h"
#include "categories.h"
#include "clock.h"
#include "dialogs.h"
#include "empty_hint.h"
#include "export_dialog.h"
#include "insights.h"
#include "message_box.h"
#include "money.h"
#include "month.h"
#include "month_fill_dialog.h"
#include "qt_text.h"
#include "statement_dialog.h"
#include "store_guard.h"
#include "theme.h"

namespace paylune {
namespace {

// Stands in a cell that has no due day, paid amount or payment date to show.
const QString DASH = QStringLiteral("—");
// _refresh_tree puts pointers to these two tags in its rows, so they live at namespace scope and
// not in the function.
const theme::RowTag PAID_TAG{QStringLiteral("paid"), theme::GREEN, QColor("#041a0b")};
const theme::RowTag UNPAID_TAG{QStringLiteral("unpaid"), QColor("#fb7185"), QColor("#1a0408")};

// The order is shared with row_texts_for, which fills the cells by position: a column added or
// moved here needs the same change there. Payment and Category are marked as giving way, so long
// names shrink before amounts and dates do.
const std::vector<theme::Column>& ENTRY_COLUMNS() {
    static const std::vector<theme::Column> columns = {
        {"name", "Payment", 200, Qt::AlignLeft, theme::ColumnFit::gives_way},
        {"category", "Category", 120, Qt::AlignLeft, theme::ColumnFit::gives_way},
        {"day", "Due", 60, Qt::AlignHCenter},
        {"amount", "Scheduled", 95, Qt::AlignRight},
        {"paid_amt", "Paid", 95, Qt::AlignRight},
        {"status", "Status", 80, Qt::AlignHCenter},
        {"date_paid", "Date Paid", 100, Qt::AlignHCenter},
    };
    return columns;
}

// A missing day and day 0 both show the dash. The row's tooltip comes from a different due_text,
// which also takes the month shown and today's date.
QString due_text(const MonthEntry& entry) {
    const std::int64_t day = entry.day_of_month.value_or(0);
    return day != 0 ? QStringLiteral("Day %1").arg(day) : DASH;
}

// A recorded amount wins, whether or not the entry is marked paid. A paid entry without one shows
// its scheduled amount: 50 scheduled, paid, nothing recorded gives 50. An unpaid entry without one
// shows the dash.
QString paid_amount_text(const MonthEntry& entry) {
    if (entry.amount_paid) return q(money_text(*entry.amount_paid));
    return entry.paid() ? q(money_text(entry.amount)) : DASH;
}

// One text per column, in the order of ENTRY_COLUMNS. A date stored as an empty string is shown
// like a missing one.
QStringList row_texts_for(const MonthEntry& entry) {
    const std::string date = entry.date_paid.value_or("");
    return {q(entry.name),
            q(category_display(entry.category.value_or(""))),
            due_text(entry),
            q(money_text(entry.amount)),
            paid_amount_text(entry),
            entry.paid() ? QStringLiteral("✓ Paid") : QStringLiteral("Unpaid"),
            date.empty() ? DASH : q(date)};
}

// Makes the description of a recorded change, e.g. "edit entry" and "Rent" give edit entry 'Rent'.
std::string quoted(const std::string& what, const std::string& name) {
    return what + " '" + name + "'";
}

// Handed to run_record_write by the edits of an existing entry, for the case that the entry has
// gone from the store since the table was filled.
const QString ENTRY_GONE = QStringLiteral("This entry no longer exists");

ButtonLook arrow_look() {
    return {32, 32, theme::CARD, 6, 13, theme::BORDER};
}

} // namespace

// The key links a card to its number in summary_field, to its label in _card_vals and to the
// object names of its widgets, so it has to be unique and known to summary_field.
const std::vector<CardConfig>& CARD_CONFIGS() {
    static const std::vector<CardConfig> cards = {
        {QStringLiteral("💰"), QStringLiteral("Income"), theme::ACCENT, "income"},
        {QStringLiteral("📤"), QStringLiteral("Total Out"), QColor("#f43f5e"), "total_out"},
        {QStringLiteral("💵"), QStringLiteral("Remaining"), QColor("#22d3ee"), "remaining"},
        {QStringLiteral("🏦"), QStringLiteral("Total Savings"), theme::GREEN, "total_savings"},
    };
    return cards;
}

// Whatever is not matched above the last line gives the total savings, "total_savings" itself
// included. A new key therefore needs its own line here before a card uses it.
double summary_field(const MonthSummary& summary, const std::string& key) {
    if (key == "income") return summary.income;
    if (key == "savings_in") return summary.savings_in;
    if (key == "total_out") return summary.total_out;
    if (key == "total_paid") return summary.total_paid;
    if (key == "total_unpaid") return summary.total_unpaid;
    if (key == "remaining") return summary.remaining;
    return summary.total_savings;
}

// Starts on the current month by the local clock. The table style is registered before the table
// that names it is built. The load is not wrapped in run_store_action here, so an exception from
// the read reaches whoever creates the view.
DashboardView::DashboardView(QWidget* parent) : QFrame(parent) {
    setObjectName("dashboard_view");
    _style();
    const LocalTime today = local_now();
    _year = today.year;
    _month = today.month;
    _build();
    _load();
}

// The keys are also written out where buttons are made and signals connected, such as
// "save_income" and "mark_paid", so renaming one means changing it there too. Rows placed nowhere
// have no button and are reached by menu or shortcut.
const std::vector<ActionRow<DashboardView>>& DashboardView::_action_rows() {
    using V = DashboardView;
    // Actions that need a selected row are left out of the menu for empty space. Saving the income
    // and stepping between months are in neither menu, having their own buttons in the top bar.
    static const std::vector<ActionRow<V>> rows = {
        {{.key = "add_entry",
          .button_name = "_add_btn",
          .text = QStringLiteral("+ Add Entry"),
          .plain_name = QStringLiteral("Add an entry"),
          .look = toolbar_look(120, theme::ACCENT),
          .in_row_menu = true,
          .in_empty_menu = true,
          .shortcuts = standard_keys(QKeySequence::New, Qt::CTRL | Qt::Key_N)},
         &V::_add_entry},
        {{.key = "edit_entry",
          .button_name = "_edit_btn",
          .text = QStringLiteral("✏  Edit"),
          .plain_name = QStringLiteral("Edit the selected entry"),
          .look = toolbar_look(80, theme::NEUTRAL_BUTTON),
          .needs_row = true,
          .in_row_menu = true,
          .shortcuts = {QKeySequence(Qt::Key_F2)}},
         &V::_edit_entry},
        {{.key = "delete_entry",
          .button_name = "_delete_btn",
          .text = QStringLiteral("🗑  Delete"),
          .plain_name = QStringLiteral("Delete the selected entry"),
          .look = toolbar_look(90, theme::DESTRUCTIVE_BUTTON),
          .needs_row = true,
          .in_row_menu = true,
          .shortcuts = standard_keys(QKeySequence::Delete, Qt::Key_Delete)},
         &V::_delete_entry},
        {{.key = "mark_paid",
          .button_name = "_mark_paid_btn",
          .text = QStringLiteral("✔  Mark Paid"),
          .plain_name = QStringLiteral("Mark the selected entry paid"),
          .look = toolbar_look(110, theme::MARK_PAID_BUTTON),
          .needs_row = true,
          .in_row_menu = true,
          .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_M)}},
         &V::_mark_paid},
        {{.key = "unmark_paid",
          .button_name = "_unmark_btn",
          .text = QStringLiteral("↩  Unmark"),
          .plain_name = QStringLiteral("Mark the selected entry not paid"),
          .look = toolbar_look(95, theme::NEUTRAL_BUTTON),
          .needs_row = true,
          .in_row_menu = true,
          .shortcuts = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M)}},
         &V::_unmark_paid},
        {{.key = "save_income",
          .button_name = "_save_income_btn",
          .text = QStringLiteral("Save"),
          .plain_name = QStringLiteral("Save the income"),
          .look = {60, 32, theme::ACCENT, 6, 12, std::nullopt},
          .place = ButtonPlace::screen},
         &V::_save_income},
        {{.key = "previous_month",
          .button_name = "_prev_btn",
          .text = QStringLiteral("◀"),
          .plain_name = QStringLiteral("Show the previous month"),
          .look = arrow_look(),
          .place = ButtonPlace::screen,
          .shortcuts = {QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::CTRL | Qt::Key_PageUp)}},
         &V::_prev_month},
        {{.key = "next_month",
          .button_name = "_next_btn",
          .text = QStringLiteral("▶"),
          .plain_name = QStringLiteral("Show the next month"),
          .look = arrow_look(),
          .place = ButtonPlace::screen,
          .shortcuts = {QKeySequence(Qt::ALT | Qt::Key_Right), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}},
         &V::_next_month},
        {{.key = "update_from_recurring",
          .text = UPDATE_FROM_RECURRING_TEXT,
          .plain_name = UPDATE_FROM_RECURRING_TEXT,
          .place = ButtonPlace::none,
          .in_row_menu = true,
          .in_empty_menu = true,
          .shortcuts = {QKeySequence(UPDATE_FROM_RECURRING_KEY)}},
         &V::update_from_recurring},
        {{.key = "import_statement",
          .text = QStringLiteral("Import bank statement…"),
          .plain_name = QStringLiteral("Import a bank statement"),
          .place = ButtonPlace::none,
          .in_row_menu = true,
          .in_empty_menu = true,
          .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_I)}},
         &V::import_statement},
        {{.key = "export_month",
          .text = QStringLiteral("Export this month…"),
          .plain_name = QStringLiteral("Export the month shown"),
          .place = ButtonPlace::none,
          .in_row_menu = true,
          .in_empty_menu = true,
          .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_E)}},
         &V::_export_month},
        {{.key = "refresh",
          .text = QStringLiteral("Refresh"),
          .plain_name = QStringLiteral("Read the month shown again"),
          .place = ButtonPlace::none,
          .in_row_menu = true,
          .in_empty_menu = true,
          .shortcuts = standard_keys(QKeySequence::Refresh, Qt::Key_F5)},
         &V::_refresh},
    };
    return rows;
}

// The name must be the one _build_table passes to make_table_card.
void DashboardView::_style() {
    theme::register_table_style("D");
}

// The actions come first because the builders below take their buttons and actions from them. Row
// 3, the table, is the one row with stretch, so it takes the spare height when the window grows.
void DashboardView::_build() {
    _actions.emplace(this, _action_rows());
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(_build_top_bar(), 0, 0);
    grid->addWidget(theme::with_margins(_build_cards_row(), 20, 16, 20, 0), 1, 0);
    grid->addWidget(theme::with_margins(_build_toolbar(), 20, 14, 20, 0), 2, 0);
    grid->addWidget(theme::with_margins(_build_table(), 20, 10, 20, 18), 3, 0);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(3, 1);
}

QWidget* DashboardView::_build_top_bar() {
    QFrame* bar = theme::make_top_bar(this);
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(_build_navigation(bar), 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The empty middle column takes the spare width, which holds the month navigation at the left
    // edge and the income at the right.
    grid->setColumnStretch(1, 1);
    grid->addWidget(_build_income_group(bar), 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    return bar;
}

QWidget* DashboardView::_build_navigation(QWidget* parent) {
    QFrame* group = theme::make_transparent(parent);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(18, 12, 18, 12);
    row->setSpacing(0);
    QPushButton* prev = _actions->make_button("previous_month", group);
    _month_lbl = theme::make_label(group, QString(), 16, theme::TEXT, true);
    _month_lbl->setObjectName("_month_lbl");
    // A fixed width keeps the arrows in place while month names of different lengths go by, so
    // repeated clicks hit the same button.
    _month_lbl->setFixedWidth(160);
    _month_lbl->setAlignment(Qt::AlignCenter);
    QPushButton* next = _actions->make_button("next_month", group);
    row->addWidget(prev);
    row->addSpacing(8);
    row->addWidget(_month_lbl);
    row->addSpacing(8);
    row->addWidget(next);
    return group;
}

QWidget* DashboardView::_build_income_group(QWidget* parent) {
    QFrame* group = theme::make_transparent(parent);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(18, 12, 18, 12);
    row->setSpacing(0);
    QLabel* caption = theme::make_label(group, QStringLiteral("Income  £"), 13, theme::MUTED);
    _income_entry = new QLineEdit(group);
    _income_entry->setObjectName("_income_entry");
    _income_entry->setAccessibleName(QStringLiteral("Income"));
    _income_entry->setFixedSize(110, 32);
    _income_entry->setFont(theme::ui_font(13));
    // On the card's colour with the card border, and no padding above or below the text.
    theme::set_field_look(_income_entry, theme::CARD, theme::BORDER, QMargins(6, 0, 6, 0));
    QPushButton* save = _actions->make_button("save_income", group);
    row->addWidget(caption, 0, Qt::AlignVCenter);
    row->addWidget(_income_entry);
    row->addSpacing(8);
    row->addWidget(save);
    // Enter in the field triggers the same action as the Save button, so both go through
    // _save_income.
    connect(_income_entry, &QLineEdit::returnPressed, _actions->action("save_income"), &QAction::trigger);
    return group;
}

QWidget* DashboardView::_build_cards_row() {
    QFrame* cards = theme::make_transparent(this);
    auto* grid = new QGridLayout(cards);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    int column = 0;
    for (const CardConfig& config : CARD_CONFIGS()) {
        grid->addWidget(_build_card(cards, config), 0, column);
        // Equal stretch gives the cards equal shares of the spare width.
        grid->setColumnStretch(column, 1);
        ++column;
    }
    return cards;
}

// Builds a coloured strip above an icon, a caption and the amount. The amount's label is
// remembered in _card_vals under the card's key, where _show_cards looks it up with at(), so a
// configured card must have been built before the first load.
QWidget* DashboardView::_build_card(QWidget* parent, const CardConfig& config) {
    QFrame* card =
        theme::make_frame(parent, theme::CARD, 10, QString::fromStdString("card_frame_" + config.key));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QFrame* strip =
        theme::make_frame(card, config.colour, 0, QString::fromStdString("card_strip_" + config.key));
    strip->setFixedHeight(3);
    column->addWidget(strip);

    QFrame* inner = theme::make_transparent(card);
    auto* lines = new QVBoxLayout(inner);
    lines->setContentsMargins(14, 10, 14, 14);
    lines->setSpacing(0);
    auto* top_line = new QHBoxLayout();
    top_line->setSpacing(0);
    top_line->addWidget(theme::make_label(inner, config.icon, 18, theme::TEXT));
    top_line->addSpacing(6);
    top_line->addWidget(theme::make_label(inner, config.label, 11, theme::MUTED), 0, Qt::AlignVCenter);
    top_line->addStretch(1);
    lines->addLayout(top_line);
    lines->addSpacing(4);
    // The zero amount stands here until the first load replaces it.
    QLabel* value = theme::make_label(inner, QStringLiteral("£0.00"), 22, config.colour, true);
    value->setObjectName(QString::fromStdString("card_" + config.key));
    value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lines->addWidget(value);
    column->addWidget(inner);
    _card_vals[config.key] = value;
    return card;
}

// The status label is added after the buttons and gets its text from _refresh_tree.
QWidget* DashboardView::_build_toolbar() {
    theme::Toolbar toolbar = theme::make_toolbar(this);
    _actions->fill_toolbar(toolbar);
    _status_lbl = theme::add_status_label(toolbar, "_status_lbl");
    return toolbar.card;
}

QWidget* DashboardView::_build_table() {
    theme::TableCard table = theme::make_table_card(this, "_tree", ENTRY_COLUMNS(), "D");
    _tree = table.tree;
    _tree->setAccessibleName(QStringLiteral("Entries table"));
    // Under the proportional policy missing width comes first from the columns that give way, by
    // their width above the minimum of 40. If 60 pixels are missing, Payment has 160 to spare and
    // Category 80, so they lose 40 and 20.
    theme::fit_columns_to_view(_tree, ENTRY_COLUMNS(), ShrinkPolicy::proportional);
    // Activating a row triggers the mark-paid action, so for an entry already paid it ends in the
    // message _mark_paid shows.
    activate_rows_with(_tree, _actions->action("mark_paid"), Qt::AllButtons);
    _actions->attach_context_menu(_tree);
    new EmptyTableHint(_tree, empty_month_hint_text(), "_empty_hint", [this] { update_from_recurring(); });
    return table.card;
}

// Replaces the whole state of the screen. Entries and summary come from one read, so the table and
// the cards agree. Failures leave as exceptions: outside the constructor this is called from
// within the store helpers.
void DashboardView::_load() {
    // The reads come first, so a failing one leaves the screen as it was.
    MonthContents read = get_month_contents(_year, _month);
    _month_data = std::move(read.month);
    _entries = std::move(read.entries);
    _refresh_label();
    _refresh_income();
    _show_cards(read.summary);
    _refresh_tree();
}

// Month and year stand two spaces apart; update_from_recurring reduces them to one when it reuses
// this text as a title.
void DashboardView::_refresh_label() {
    _month_lbl->setText(
        QStringLiteral("%1  %2").arg(q(std::string(month_name(_month).value_or("")))).arg(_year));
}

// A missing income and an income of 0 both leave the field empty. Text typed but not saved is
// replaced.
void DashboardView::_refresh_income() {
    const double income = _month_data ? _month_data->income.value_or(0) : 0;
    _income_entry->setText(income != 0 ? q(two_decimals(income)) : QString());
}

// Reads the summary alone, for a change that leaves the entries as they are, so the table need not
// be refilled after the income is saved.
void DashboardView::_refresh_cards() {
    if (_month_data) _show_cards(get_month_summary(_month_data->id));
}

void DashboardView::_show_cards(const MonthSummary& summary) {
    for (const CardConfig& config : CARD_CONFIGS())
        _card_vals.at(config.key)->setText(q(money_text(summary_field(summary, config.key))));
}

void DashboardView::_refresh_tree() {
    // Lives until the function returns, so it spans the clearing, the adding and the refitting.
    EmptyTableHint::Refill refill(_tree);
    _tree->clear();
    int paid = 0;
    // The clock is read once, so the due texts of the whole table are worked out for the same
    // moment, even around midnight.
    const LocalTime today = local_now();
    // The rows are made whole, tooltips included, and go in at once: the table hears of them once.
    std::vector<theme::TableRow> rows;
    rows.reserve(_entries.size());
    for (const MonthEntry& entry : _entries) {
        if (entry.paid()) ++paid;
        const QString due = q(due_text(entry, _year, _month, today).value_or(""));
        std::vector<std::pair<int, QString>> tooltips;
        // The same text is set on each column, so the tooltip appears wherever the pointer rests
        // in the row.
        for (int c = 0; c < _tree->columnCount(); ++c)
            tooltips.emplace_back(c, due);
        rows.push_back(
            {entry.id, row_texts_for(entry), entry.paid() ? &PAID_TAG : &UNPAID_TAG, std::move(tooltips)});
    }
    theme::add_rows(_tree, rows, UNPAID_TAG);
    // The widths depend on the cell texts, so they are worked out again after the new rows are in.
    theme::refit_columns(_tree);
    // Counts entries, not money: three paid out of eight reads "3 of 8 paid", and an empty month
    // "0 of 0 paid".
    _status_lbl->setText(QStringLiteral("%1 of %2 paid").arg(paid).arg(_entries.size()));
}

// Reads the same month again; if the read fails, the entries and amounts already shown stay.
void DashboardView::_refresh() {
    run_store_action(this, [this] { _load(); });
}

// The month is read afresh, so the file holds what another program may have written since the last load.
void DashboardView::_export_month() {
    // Goes to the export alone; the screen keeps what it shows. If the read fails, no export is
    // offered.
    MonthContents month;
    if (run_store_action(this, [&] { month = get_month_contents(_year, _month); }))
        do_export(this, month.month, month.entries, month.summary);
}

// Starts a record tied to this screen and the month shown. Callers name the rows they are about to
// alter before the write, report new rows after it, and call keep() in the step that follows a
// successful write.
RecordedChange DashboardView::_change(const std::string& description) const {
    return RecordedChange(_undo, description, DASHBOARD_SCREEN, _year, _month);
}

void DashboardView::update_from_recurring() {
    // Without a loaded month there is no id to fill, so the command does nothing.
    if (!_month_data) return;
    RecordedChange change = _change("update from recurring payments");
    // The change is passed by pointer so that the fill can record what it does. It is kept, and
    // the month reloaded, when the fill reports true.
    if (run_month_fill(this, _month_data->id, _month_lbl->text().simplified(), &change))
        run_store_action(this, [&] {
            change.keep();
            _load();
        });
}

// At the first and last month of the four-digit years a step does nothing.
void DashboardView::_prev_month() {
    // The helper returns the year along with the month, so crossing a year's end needs no case of
    // its own.
    if (const std::optional<YearMonth> before = previous_month({_year, _month}))
        _step_to(before->year, before->month);
}

void DashboardView::_next_month() {
    if (const std::optional<YearMonth> after = next_month({_year, _month}))
        _step_to(after->year, after->month);
}

// A step whose load fails stays on the month still shown, so the next step starts from there.
void DashboardView::_step_to(int year, int month) {
    const int old_year = _year;
    const int old_month = _month;
    // _load takes the month to read from these members, so they are set before it runs and put
    // back if it fails. Otherwise they would name a month that is not on the screen.
    _year = year;
    _month = month;
    if (!run_store_action(this, [this] { _load(); })) {
        _year = old_year;
        _month = old_month;
    }
}

void DashboardView::_save_income() {
    // The text is checked before anything is written. Text that is no amount gives a message and
    // stays in the field to be corrected.
    const std::optional<double> income = parse_amount(_income_entry->text().toStdString());
    if (!income) {
        show_box(this, QMessageBox::Critical, "Invalid", "Enter a valid number for income.");
        return;
    }
    if (!_month_data) return;
    RecordedChange change = _change("save income");
    run_store_write(
        this,
        [&] {
            // The month is watched before the update, while its old income is still stored.
            change.watch_month(_month_data->id);
            update_month_income(_month_data->id, *income);
            // No reload follows this write, so the copy in memory is brought up to date by hand.
            // If the update throws, this line is not reached and the copy keeps the old income.
            _month_data->income = *income;
        },
        [&] {
            change.keep();
            _refresh_cards();
        });
}

// An empty result means the user has already been asked to select an entry, so callers just
// return.
std::optional<MonthEntry> DashboardView::_selected_or_say() {
    return selected_or_say(this, _tree, _entries, QStringLiteral("Select an entry first."));
}

void DashboardView::_add_entry() {
    if (!_month_data) return;
    EntryDialog dialog(this, "Add Entry");
    dialog.exec();
    // No result means the dialog was closed without accepting the form, and nothing is recorded or
    // written.
    if (!dialog.result) return;
    const EntryFormResult& form = *dialog.result;
    RecordedChange change = _change(quoted("add entry", form.name));
    run_store_write(
        this,
        [&] {
            // A new entry has no earlier state to watch, so its id is reported once the store has
            // given it one. The other edits watch their entry before they write.
            change.created_entry(
                add_month_entry(_month_data->id, form.name, form.amount, form.category, form.day_of_month));
        },
        [&] {
            change.keep();
            _load();
        });
}

void DashboardView::_edit_entry() {
    const std::optional<MonthEntry> entry = _selected_or_say();
    if (!entry) return;
    EntryDialog dialog(this, "Edit Entry", *entry);
    dialog.exec();
    if (!dialog.result) return;
    const EntryFormResult& form = *dialog.result;
    // The description carries the name the entry had before the edit, even when the edit renames
    // it.
    RecordedChange change = _change(quoted("edit entry", entry->name));
    run_record_write(
        this,
        [&] {
            change.watch_entry(entry->id);
            // The outcome is returned to run_record_write, which also gets ENTRY_GONE for an entry
            // that no longer exists.
            return update_entry(entry->id, form.name, form.amount, form.category, form.day_of_month, "");
        },
        [&] {
            change.keep();
            _load();
        },
        ENTRY_GONE);
}

void DashboardView::_delete_entry() {
    const std::optional<MonthEntry> entry = _selected_or_say();
    if (!entry) return;
    // The question comes before the change is created, so answering no leaves nothing behind.
    if (!ask_yes_no(this, "Delete", QStringLiteral("Delete '%1'?").arg(q(entry->name)))) return;
    RecordedChange change = _change(quoted("delete entry", entry->name));
    run_store_write(
        this,
        [&] {
            // Has to come before the deletion, since afterwards there is no row left to take the
            // old values from.
            change.watch_entry(entry->id);
            delete_month_entry(entry->id);
        },
        [&] {
            change.keep();
            _load();
        });
}

void DashboardView::_mark_paid() {
    const std::optional<MonthEntry> entry = _selected_or_say();
    if (!entry) return;
    // Judged by the entries as last loaded. The message replaces the dialog, so a payment already
    // recorded is not overwritten from here.
    if (entry->paid()) {
        show_box(this, QMessageBox::Information, "Already Paid",
                 QStringLiteral("'%1' is already marked as paid.").arg(q(entry->name)));
        return;
    }
    MarkPaidDialog dialog(this, *entry);
    dialog.exec();
    if (!dialog.result) return;
    RecordedChange change = _change(quoted("mark paid", entry->name));
    run_record_write(
        this,
        [&] {
            change.watch_entry(entry->id);
            // 1 marks the entry paid with what the dialog returned; _unmark_paid passes 0 and no
            // details.
            return toggle_entry_paid(entry->id, 1, *dialog.result);
        },
        [&] {
            change.keep();
            _load();
        },
        ENTRY_GONE);
}

void DashboardView::_unmark_paid() {
    const std::optional<MonthEntry> entry = _selected_or_say();
    if (!entry) return;
    // The counterpart of the check in _mark_paid: an entry that is not paid gets a message, and no
    // change is recorded.
    if (!entry->paid()) {
        show_box(this, QMessageBox::Information, "Not Paid",
                 QStringLiteral("'%1' is not marked as paid.").arg(q(entry->name)));
        return;
    }
    RecordedChange change = _change(quoted("unmark", entry->name));
    run_record_write(
        this,
        [&] {
            change.watch_entry(entry->id);
            return toggle_entry_paid(entry->id, 0);
        },
        [&] {
            change.keep();
            _load();
        },
        ENTRY_GONE);
}

// Goes from file to statement, to the user's choice in the dialog, to one recorded write. The
// steps before the write return early when the user cancels or something fails, leaving the month
// unchanged.
void DashboardView::import_statement() {
    if (!_month_data) return;
    const QString path = ask_statement_path(this);
    if (path.isEmpty()) return;
    BankStatement statement;
    try {
        // The file is read before the store or the dialog is touched, so a refused statement ends
        // here with the reader's own message.
        statement = read_statement(std::filesystem::path(path.toStdString()));
    } catch (const StatementError& refused) {
        show_box(this, QMessageBox::Warning, "Import Error", QString::fromUtf8(refused.what()));
        return;
    }
    std::vector<MonthEntry> entries;
    // The entries are read afresh instead of taken from _entries, so the statement is matched
    // against what the store holds now.
    if (!run_store_action(this, [&] { entries = get_month_entries(_month_data->id); })) return;
    // Created on the first import, with the view as its parent, and used again for later ones.
    // That is why it is filled before it is shown and emptied afterwards.
    if (!_statement_dialog) _statement_dialog = new StatementDialog(this);
    _statement_dialog->fill(std::move(statement), std::move(entries), _year, _month);
    _statement_dialog->exec();
    // Takes the choice out of the dialog and clears it there, so that cancelling a later import
    // cannot return this one's choice again.
    const std::optional<StatementApply> checked = std::exchange(_statement_dialog->result, std::nullopt);
    _statement_dialog->empty();
    if (!checked) return;
    StatementApplied applied;
    RecordedChange change = _change("import bank statement");
    run_store_write(
        this,
        [&] {
            // The entries to be paid are known beforehand and are watched before the write. Those
            // the statement adds get their ids from apply_statement, so they are reported after
            // it.
            std::vector<std::int64_t> paid;
            for (const StatementPayment& payment : checked->payments)
                paid.push_back(payment.entry_id);
            change.watch_entries(paid);
            std::vector<std::int64_t> added;
            applied = apply_statement(_month_data->id, *checked, &added);
            for (std::int64_t id : added)
                change.created_entry(id);
        },
        [&] {
            change.keep();
            _load();
        });
    // Entries can be marked paid elsewhere between the read above and the write. They are counted
    // instead of paid again, and the user is told once the screen has been reloaded.
    if (applied.already_paid > 0)
        show_box(this, QMessageBox::Information, "Already Paid",
                 QStringLiteral(
                     "%1 of the checked entries had been marked paid meanwhile and were left as they are.")
                     .arg(applied.already_paid));
}

} // namespace paylune
