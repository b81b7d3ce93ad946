/*
 * Lists the recurring payments in a table with a toolbar, and adds, edits, deletes and switches
 * them through the store. _read() loads _payments and _fill() turns them into rows and a status
 * line; the commands in _action_rows() then act on the selected payment as held in _payments. Each
 * write is wrapped in a RecordedChange that is kept, and the table reloaded, in the function given
 * to run after it. Selecting a row starts a background read of that payment's history, which
 * show_payment_history() waits for before opening its dialog.
 */
#include "payments_manager.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <string>
#include <system_error>

#include "categories.h"
#include "clock.h"
#include "empty_hint.h"
#include "insights.h"
#include "message_box.h"
#include "money.h"
#include "month.h"
#include "payment_history.h"
#include "payment_history_dialog.h"
#include "recurring_dialog.h"
#include "store_guard.h"
#include "theme.h"

namespace paylune {
namespace {

const QString DASH = QStringLiteral("—");
const QString NO_PAYMENTS_HINT =
    QStringLiteral("No recurring payments yet — click “+ Add Payment” (or here) to add the first one");

const theme::RowTag ACTIVE_TAG{"active", theme::TEXT, std::nullopt};
const theme::RowTag INACTIVE_TAG{"inactive", theme::MUTED, QColor("#0d0d1a")};
const theme::RowTag ENDING_SOON_TAG{"ending_soon", theme::GOLD, std::nullopt};

// cell_texts() fills these by position and BALANCE_COLUMN counts into them, so a change of order
// has to be made in all three places.
const std::vector<theme::Column>& COLUMNS() {
    static const std::vector<theme::Column> columns = {
        {"name", "Name", 190, Qt::AlignLeft, theme::ColumnFit::gives_way},
        {"amount", "Amount", 90, Qt::AlignRight},
        {"category", "Category", 115, Qt::AlignLeft, theme::ColumnFit::gives_way},
        {"day", "Due Day", 70, Qt::AlignHCenter},
        {"balance", "Balance", 90, Qt::AlignRight},
        {"start", "Start", 85, Qt::AlignHCenter},
        {"end", "Last Payment", 115, Qt::AlignHCenter},
        {"active", "Active", 60, Qt::AlignHCenter},
        {"notes", "Notes", 160, Qt::AlignLeft, theme::ColumnFit::gives_way},
    };
    return columns;
}

QString from_utf8(const std::string& text) {
    return QString::fromStdString(text);
}

// An absent flag counts as inactive, both for the row's look and for the monthly total.
bool is_active(const RecurringPayment& payment) {
    return payment.is_active.value_or(0) != 0;
}

bool blank(const std::optional<std::string>& text) {
    return !text || text->empty();
}

/// Months from today's month to a last-payment month, when it reads as two whole numbers around one "-".
std::optional<std::int64_t> months_left(const std::string& end_month, int year, int month) {
    const std::optional<YearMonth> end = read_month_key(end_month);
    if (!end) return std::nullopt;
    return months_between({year, month}, *end);
}

// Being inactive outranks ending soon, and an end month that cannot be read keeps the ordinary
// look. With today in March, a last payment in June is 3 months off and turns gold, one in July
// does not. The result is a reference to a constant of this file, which matters because _fill()
// stores its address in the row.
const theme::RowTag& tag_for(const RecurringPayment& payment, const LocalTime& today) {
    if (!is_active(payment)) return INACTIVE_TAG;
    if (blank(payment.end_month)) return ACTIVE_TAG;
    const auto left = months_left(*payment.end_month, today.year, today.month);
    return (left && *left <= 3) ? ENDING_SOON_TAG : ACTIVE_TAG;
}

// A day or balance of 0 is shown as a dash, just like an absent one.
QStringList cell_texts(const RecurringPayment& p) {
    const bool has_day = p.day_of_month && *p.day_of_month != 0;
    const bool has_balance = p.outstanding_balance && *p.outstanding_balance != 0;
    return {
        from_utf8(p.name),
        from_utf8(money_text(p.amount)),
        from_utf8(category_display(p.category.value_or(""))),
        has_day ? QStringLiteral("Day %1").arg(*p.day_of_month) : DASH,
        has_balance ? from_utf8(money_text(*p.outstanding_balance)) : DASH,
        blank(p.start_month) ? QStringLiteral("Always") : from_utf8(*p.start_month),
        blank(p.end_month) ? QStringLiteral("Ongoing") : from_utf8(*p.end_month),
        is_active(p) ? QStringLiteral("Yes") : QStringLiteral("No"),
        from_utf8(p.notes.value_or("")),
    };
}

const QString PAYMENT_GONE = QStringLiteral("This payment no longer exists");

// Position of "balance" in COLUMNS(), counted from 0; _fill() hangs the projection tooltip on that
// cell.
constexpr int BALANCE_COLUMN = 4;

// Gives an empty text when the payment has no projection.
QString projection_tooltip(const RecurringPayment& payment, const LocalTime& today) {
    const std::optional<DebtProjection> projection = project_debt(payment, today);
    if (!projection) return {};
    QStringList lines;
    for (const std::string& line : projection_lines(*projection))
        lines << from_utf8(line);
    return lines.join('\n');
}

// The "≤3 months" in the text repeats the limit written in tag_for(); change them together.
QString status_text(int active_count, double total) {
    return QStringLiteral("%1 active  ·  Monthly total: %2  ·  Gold = ending ≤3 months")
        .arg(active_count)
        .arg(from_utf8(money_text(total)));
}

} // namespace

// The order matters: the style "P" is registered before _build() makes the table that names it,
// and _load() writes to the table and label that _build() creates.
PaymentsManagerView::PaymentsManagerView(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    _style();
    _build();
    _load();
}

// One row per command, pairing its description with the method that runs it. The keys are also
// used for lookup: _build_table() asks for "edit_payment" by name, so renaming that key means
// changing it there too. Commands placed with ButtonPlace::none have no button name and are
// reached by menu or shortcut.
const std::vector<ActionRow<PaymentsManagerView>>& PaymentsManagerView::_action_rows() {
    using V = PaymentsManagerView;
    static const std::vector<ActionRow<V>> rows = {
        {{.key = "add_payment",
          .button_name = "_add_btn",
          .text = QStringLiteral("+ Add Payment"),
          .plain_name = QStringLiteral("Add a recurring payment"),
          .look = toolbar_look(130, theme::ACCENT),
          .in_row_menu = true,
          .in_empty_menu = true,
          .shortcuts = standard_keys(QKeySequence::New, Qt::CTRL | Qt::Key_N)},
         &V::_add},
        {{.key = "edit_payment",
          .button_name = "_edit_btn",
          .text = QStringLiteral("✏  Edit"),
          .plain_name = QStringLiteral("Edit the selected payment"),
          .look = toolbar_look(80, theme::NEUTRAL_BUTTON),
          .needs_row = true,
          .in_row_menu = true,
          .shortcuts = {QKeySequence(Qt::Key_F2)}},
         &V::_edit},
        {{.key = "delete_payment",
          .button_name = "_delete_btn",
          .text = QStringLiteral("🗑  Delete"),
          .plain_name = QStringLiteral("Delete the selected payment"),
          .look = toolbar_look(90, theme::DESTRUCTIVE_BUTTON),
          .needs_row = true,
          .in_row_menu = true,
          .shortcuts = standard_keys(QKeySequence::Delete, Qt::Key_Delete)},
         &V::_delete},
        {{.key = "toggle_active",
          .button_name = "_toggle_btn",
          .text = QStringLiteral("⏸  Toggle Active"),
          .plain_name = QStringLiteral("Switch the selected payment on or off"),
          .look = toolbar_look(130, theme::SECONDARY_BUTTON),
          .needs_row = true,
          .in_row_menu = true,
          .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_T)}},
         &V::_toggle_active},
        {{.key = "payment_history",
          .text = QStringLiteral("History…"),
          .plain_name = QStringLiteral("Show the history of the selected payment"),
          .place = ButtonPlace::none,
          .needs_row = true,
          .in_row_menu = true,
          .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_H)}},
         &V::show_payment_history},
        {{.key = "refresh",
          .text = QStringLiteral("Refresh"),
          .plain_name = QStringLiteral("Read every payment again"),
          .place = ButtonPlace::none,
          .in_row_menu = true,
          .in_empty_menu = true,
          .shortcuts = standard_keys(QKeySequence::Refresh, Qt::Key_F5)},
         &V::_refresh},
    };
    return rows;
}

void PaymentsManagerView::_style() {
    // Narrower heading padding than the other tables: "Due Day", "Active" and "Last Payment" in bold
    // would not fit their columns otherwise.
    theme::register_table_style("P", theme::NARROW_HEADING_PADDING);
}

void PaymentsManagerView::_build() {
    // Comes before the rest because both _build_toolbar() and _build_table() use _actions.
    _actions.emplace(this, _action_rows());
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(theme::make_titled_top_bar(this, "💳  Recurring Payments",
                                               "  —  Auto-added when a new month is opened"),
                    0, 0);
    grid->addWidget(theme::with_margins(_build_toolbar(), 20, 16, 20, 0), 1, 0);
    grid->addWidget(theme::with_margins(_build_table(), 20, 10, 20, 18), 2, 0);
    // The table's row takes all the spare height; the bar and the toolbar keep theirs.
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
}

QWidget* PaymentsManagerView::_build_toolbar() {
    theme::Toolbar toolbar = theme::make_toolbar(this);
    _actions->fill_toolbar(toolbar);
    _info_lbl = theme::add_status_label(toolbar, "_info_lbl");
    return toolbar.card;
}

QWidget* PaymentsManagerView::_build_table() {
    theme::TableCard table = theme::make_table_card(this, "_tree", COLUMNS(), "P");
    _tree = table.tree;
    _tree->setAccessibleName(QStringLiteral("Payments table"));
    // Missing width comes out of the notes, the category and the name, in that order, before any column
    // of money, dates or days gives up its whole text.
    theme::fit_columns_to_view(_tree, COLUMNS(), ShrinkPolicy::rightmost_first);
    // A double-click on the empty area also reaches _edit, which then asks for a selection.
    activate_rows_with(_tree, _actions->action("edit_payment"));
    _actions->attach_context_menu(_tree);
    new EmptyTableHint(_tree, NO_PAYMENTS_HINT, "_empty_hint", [this] { _add(); });
    // The signal also comes when the selection is cleared, which _read_history_ahead() answers by
    // doing nothing.
    connect(_tree, &QTreeWidget::itemSelectionChanged, this, &PaymentsManagerView::_read_history_ahead);
    return table.card;
}

// The history of a payment is mostly its read of every entry: reading it while the user moves to the
// History command lets the dialog take the months kept, while the file's stamp read with them is still
// the file's. One read at a time; the row selected when it ends is read next.
void PaymentsManagerView::_read_history_ahead() {
    const std::optional<qint64> id = theme::selected_row_id(_tree);
    if (!id) return;
    // The future is not valid before the first read. A wait of zero seconds only asks whether the
    // last read has ended, so the window does not stall.
    if (_history_read.valid() &&
        _history_read.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        // The retry looks up the selected row afresh: if the user moves from A through B to C
        // while A is being read, C is read next and B is skipped. Passing this as the context
        // drops the timer if the view is gone by then.
        QTimer::singleShot(5, this, &PaymentsManagerView::_read_history_ahead);
        return;
    }
    try {
        // The async policy forces a real thread; the default could put the work off until someone
        // waits for it. The path and the id are copied for the worker, so it touches nothing of
        // the view. Assigning over a future whose read still ran would block here until it ended,
        // which is why the check above comes first.
        _history_read = std::async(std::launch::async, keep_payment_history_ahead, db_path(), *id);
    } catch (const std::system_error&) {
        // No thread to spare: the dialog reads for itself, as it would without this.
    }
}

// Returns at once if no read was ever started or the last one has ended. Waiting leaves the future
// valid, so it can be called again.
void PaymentsManagerView::wait_for_history_read() {
    if (_history_read.valid()) _history_read.wait();
}

void PaymentsManagerView::_load() {
    _read(false);
}

// Refresh reads the file whatever its stamp says: it is the user's way to have every payment read again.
// The rows and the status depend only on the file and on today's month.
void PaymentsManagerView::_read(bool always) {
    const LocalTime today = local_now();
    // The mark is taken before the read, not after: a write landing between the two leaves the
    // file different from the mark, so the next load reads again instead of missing it.
    const ReadMark mark = ReadMark::take(today.year, today.month);
    if (!always && mark.unchanged_since(_last_read)) {
        // Nothing is read, but the selection is still dropped, so a caller finds the table in the
        // same state whichever way this goes.
        _unselect();
        return;
    }
    _payments = get_all_recurring_payments();
    // Stored only once the read has succeeded; if it throws, the old mark stays and a later load
    // does not take the failed read for a good one.
    _last_read = mark;
    _fill(today);
}

// As a refill of the same rows leaves the table: no payment selected or current, the scroll bars where
// they were, the columns fitted to the view.
void PaymentsManagerView::_unselect() {
    _tree->selectionModel()->clear();
    theme::fit_columns_again(_tree);
}

void PaymentsManagerView::_fill(const LocalTime& today) {
    // Lives until the method returns, so it spans both the clearing and the adding of rows.
    EmptyTableHint::Refill refill(_tree);
    _tree->clear();
    double total = 0;
    int active_count = 0;
    std::vector<theme::TableRow> rows;
    rows.reserve(_payments.size());
    for (const RecurringPayment& payment : _payments) {
        // The payment's id travels with its row and is what a selection is later resolved to.
        rows.push_back({payment.id,
                        cell_texts(payment),
                        &tag_for(payment, today),
                        {{BALANCE_COLUMN, projection_tooltip(payment, today)}}});
        // Inactive payments are listed but not counted: 100 and 50 active beside 30 inactive give
        // "2 active" and a total of 150.
        if (!is_active(payment)) continue;
        total += payment.amount;
        ++active_count;
    }
    theme::add_rows(_tree, rows, ACTIVE_TAG);
    theme::refit_columns(_tree);
    _info_lbl->setText(status_text(active_count, total));
}

// Passing true skips the comparison of marks that _load() makes.
void PaymentsManagerView::_refresh() {
    run_store_action(this, [this] { _read(true); });
}

// Builds the change's label, such as "edit payment 'Rent'". The stack may be null, as none is set
// by default.
RecordedChange PaymentsManagerView::_change(const std::string& what, const std::string& name) const {
    return RecordedChange(_undo, what + " '" + name + "'", PAYMENTS_SCREEN);
}

// Looks among _payments, so the copy returned is as of the last read and may be older than the
// file.
std::optional<RecurringPayment> PaymentsManagerView::_selected_or_tell() {
    return selected_or_say(this, _tree, _payments, QStringLiteral("Select a payment first."));
}

// Cancelling the form leaves result absent, and nothing is recorded or written. Both functions
// below capture locals by reference, so they have to run before this method returns.
void PaymentsManagerView::_add() {
    RecurringDialog dialog(this, "Add Recurring Payment");
    dialog.exec();
    if (!dialog.result) return;
    const RecurringFormResult& r = *dialog.result;
    RecordedChange change = _change("add payment", r.name);
    run_store_write(
        this,
        [&] {
            // A new payment has no id until it is stored, so the id the insert returns is passed
            // on, where the other commands name theirs beforehand.
            change.created_payment(add_recurring_payment(r.name, r.amount, r.category, r.day_of_month,
                                                         r.start_month, r.end_month, r.outstanding_balance,
                                                         r.notes));
        },
        [&] {
            change.keep();
            _load();
        });
}

void PaymentsManagerView::_edit() {
    const std::optional<RecurringPayment> payment = _selected_or_tell();
    if (!payment) return;
    RecurringDialog dialog(this, "Edit Payment", payment);
    dialog.exec();
    if (!dialog.result) return;
    const RecurringFormResult& r = *dialog.result;
    // The label uses the name from before the edit: renaming "Gym" to "Club" is recorded as "edit
    // payment 'Gym'".
    RecordedChange change = _change("edit payment", payment->name);
    run_record_write(
        this,
        [&] {
            // Named before the update, while the store still holds the old values.
            change.watch_payment(payment->id);
            // The result is returned to run_record_write(), which also gets PAYMENT_GONE, the
            // message for a payment deleted since this table was loaded.
            return update_recurring_payment(payment->id, r.name, r.amount, r.category, r.day_of_month,
                                            r.start_month, r.end_month, r.outstanding_balance, r.notes,
                                            r.is_active);
        },
        [&] {
            change.keep();
            _load();
        },
        PAYMENT_GONE);
}

void PaymentsManagerView::_delete() {
    const std::optional<RecurringPayment> payment = _selected_or_tell();
    if (!payment) return;
    const QString question =
        QStringLiteral("Delete '%1'?\n\nThis won't affect past month entries.").arg(from_utf8(payment->name));
    // Asked before any change is set up, so answering no leaves nothing behind.
    if (!ask_yes_no(this, "Delete", question)) return;
    RecordedChange change = _change("delete payment", payment->name);
    run_store_write(
        this,
        [&] {
            // Has to come before the delete, as afterwards there is no row left to look at.
            change.watch_payment(payment->id);
            delete_recurring_payment(payment->id);
        },
        [&] {
            change.keep();
            _load();
        });
}

void PaymentsManagerView::_toggle_active() {
    const std::optional<RecurringPayment> payment = _selected_or_tell();
    if (!payment) return;
    // Only the flag is written, so another window's edit of the other fields since this screen's load stays.
    RecordedChange change = _change(is_active(*payment) ? "deactivate" : "activate", payment->name);
    run_record_write(
        this,
        [&] {
            change.watch_payment(payment->id);
            // The new value is the opposite of what this screen last loaded, not of what the file
            // holds now. An absent flag counts as off and so becomes 1.
            return set_recurring_active(payment->id, is_active(*payment) ? 0 : 1);
        },
        [&] {
            change.keep();
            _load();
        },
        PAYMENT_GONE);
}

void PaymentsManagerView::show_payment_history() {
    const std::optional<RecurringPayment> payment = _selected_or_tell();
    if (!payment) return;
    // A read ahead may still be running for this payment; letting it end first means its months
    // can be used instead of being read a second time.
    wait_for_history_read();
    PaymentHistory history;
    // If the read fails, the dialog is not opened.
    if (!run_store_action(this, [&] { history = get_payment_history_kept(payment->id); })) return;
    // Made at the first use and kept for later ones; as a child of the view it is deleted with it.
    if (!_history_dialog) _history_dialog = new PaymentHistoryDialog(this);
    _history_dialog->fill(*payment, history, local_now());
    _history_dialog->exec();
    // exec() returns when the dialog is closed, so the rows are dropped then instead of being held
    // until the next showing.
    _history_dialog->empty();
}

} // namespace paylune
