#include "payments_manager.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "categories.h"
#include "clock.h"
#include "insights.h"
#include "payment_history.h"
#include "payment_history_dialog.h"
#include "empty_hint.h"
#include "message_box.h"
#include "money.h"
#include "month.h"
#include "recurring_dialog.h"
#include "store_guard.h"
#include "theme.h"

namespace paylune {
namespace {

const QString DASH = QStringLiteral("—");
const QString NO_PAYMENTS_HINT =
    QStringLiteral("No recurring payments yet — click “+ Add Payment” (or here) to add the first one");

const theme::RowTag ACTIVE_TAG{"active", theme::TEXT, std::nullopt};
const theme::RowTag INACTIVE_TAG{"inactive", QColor("#475569"), QColor("#0d0d1a")};
const theme::RowTag ENDING_SOON_TAG{"ending_soon", theme::GOLD, std::nullopt};

const std::vector<theme::Column>& COLUMNS() {
    static const std::vector<theme::Column> columns = {
        {"name", "Name", 190, Qt::AlignLeft},           {"amount", "Amount", 90, Qt::AlignRight},
        {"category", "Category", 115, Qt::AlignLeft},   {"day", "Due Day", 70, Qt::AlignHCenter},
        {"balance", "Balance", 90, Qt::AlignRight},     {"start", "Start", 85, Qt::AlignHCenter},
        {"end", "Last Payment", 115, Qt::AlignHCenter}, {"active", "Active", 60, Qt::AlignHCenter},
        {"notes", "Notes", 160, Qt::AlignLeft},
    };
    return columns;
}

QString from_utf8(const std::string& text) {
    return QString::fromStdString(text);
}

/// Keeps the columns filling the table: extra width is shared evenly; missing width comes out of the
/// rightmost columns first (the notes), none narrower than 40, so the amounts stay readable.
class ColumnFit : public QObject {
public:
    ColumnFit(QTreeWidget* tree, std::vector<int> widths)
        : QObject(tree), _tree(tree), _widths(std::move(widths)) {
        tree->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && watched == _tree->viewport()) _fit(_tree->viewport()->width());
        return false;
    }

private:
    void _fit(int available) {
        const int count = static_cast<int>(_widths.size());
        int slack = available;
        for (int width : _widths)
            slack -= width;
        std::vector<int> fitted = _widths;
        if (slack >= 0) {
            for (int c = 0; c < count; ++c)
                fitted[c] += slack / count + (c >= count - slack % count ? 1 : 0);
        } else {
            for (int c = count - 1; c >= 0 && slack < 0; --c) {
                const int taken = std::min(-slack, std::max(0, fitted[c] - 40));
                fitted[c] -= taken;
                slack += taken;
            }
        }
        for (int c = 0; c < count; ++c)
            _tree->setColumnWidth(c, fitted[c]);
    }

    QTreeWidget* _tree;
    std::vector<int> _widths;
};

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

const theme::RowTag& tag_for(const RecurringPayment& payment, const LocalTime& today) {
    if (!is_active(payment)) return INACTIVE_TAG;
    if (blank(payment.end_month)) return ACTIVE_TAG;
    const auto left = months_left(*payment.end_month, today.year, today.month);
    return (left && *left <= 3) ? ENDING_SOON_TAG : ACTIVE_TAG;
}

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

constexpr int BALANCE_COLUMN = 4;

QString projection_tooltip(const RecurringPayment& payment, const LocalTime& today) {
    const std::optional<DebtProjection> projection = project_debt(payment, today);
    if (!projection) return {};
    QStringList lines;
    for (const std::string& line : projection_lines(*projection)) lines << from_utf8(line);
    return lines.join('\n');
}

QString status_text(int active_count, double total) {
    return QStringLiteral("%1 active  ·  Monthly total: %2  ·  Gold = ending ≤3 months")
        .arg(active_count)
        .arg(from_utf8(money_text(total)));
}


} // namespace

PaymentsManagerView::PaymentsManagerView(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    _style();
    _build();
    _load();
}

void PaymentsManagerView::_style() {
    theme::register_table_style("P");
}

void PaymentsManagerView::_build() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(theme::make_titled_top_bar(this, "💳  Recurring Payments",
                                               "  —  Auto-added when a new month is opened"),
                    0, 0);
    grid->addWidget(theme::with_margins(_build_toolbar(), 20, 16, 20, 0), 1, 0);
    grid->addWidget(theme::with_margins(_build_table(), 20, 10, 20, 18), 2, 0);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
}

QWidget* PaymentsManagerView::_build_toolbar() {
    theme::Toolbar toolbar = theme::make_toolbar(this);
    auto add_button = [&](const QString& text, int width, const QColor& fill, const QString& name,
                          void (PaymentsManagerView::*action)()) {
        QPushButton* button = theme::make_toolbar_button(toolbar.card, text, width, fill);
        button->setObjectName(name);
        connect(button, &QPushButton::clicked, this, action);
        theme::add_toolbar_button(toolbar, button);
    };
    add_button("+ Add Payment", 130, theme::ACCENT, "_add_btn", &PaymentsManagerView::_add);
    add_button("✏  Edit", 80, theme::NEUTRAL_BUTTON, "_edit_btn", &PaymentsManagerView::_edit);
    add_button("🗑  Delete", 90, theme::DESTRUCTIVE_BUTTON, "_delete_btn", &PaymentsManagerView::_delete);
    add_button("⏸  Toggle Active", 130, theme::SECONDARY_BUTTON, "_toggle_btn",
               &PaymentsManagerView::_toggle_active);
    _info_lbl = theme::add_status_label(toolbar, "_info_lbl");
    return toolbar.card;
}

QWidget* PaymentsManagerView::_build_table() {
    theme::TableCard table = theme::make_table_card(this, "_tree", COLUMNS(), "P");
    _tree = table.tree;
    // Narrower heading padding than the other tables: "Due Day", "Active" and "Last Payment" in bold
    // would not fit their columns otherwise.
    _tree->setStyleSheet(_tree->styleSheet() + "QHeaderView::section { padding: 0px 5px; }");
    std::vector<int> widths;
    for (const theme::Column& column : COLUMNS())
        widths.push_back(column.width);
    new ColumnFit(_tree, std::move(widths));
    // Watch the viewport so a double-click on the empty area also reaches _edit.
    _tree->viewport()->installEventFilter(this);
    new EmptyTableHint(_tree, NO_PAYMENTS_HINT, "_empty_hint", [this] { _add(); });
    return table.card;
}

bool PaymentsManagerView::eventFilter(QObject* watched, QEvent* event) {
    if (_tree && watched == _tree->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        _edit();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void PaymentsManagerView::_load() {
    _payments = get_all_recurring_payments();
    _tree->clear();
    const LocalTime today = local_now();
    double total = 0;
    int active_count = 0;
    for (const RecurringPayment& payment : _payments) {
        QTreeWidgetItem* row = theme::add_row(_tree, payment.id, cell_texts(payment), tag_for(payment, today));
        row->setToolTip(BALANCE_COLUMN, projection_tooltip(payment, today));
        if (!is_active(payment)) continue;
        total += payment.amount;
        ++active_count;
    }
    _info_lbl->setText(status_text(active_count, total));
}

std::optional<RecurringPayment> PaymentsManagerView::_selected_payment() const {
    const std::optional<qint64> id = theme::selected_row_id(_tree);
    if (!id) return std::nullopt;
    for (const RecurringPayment& payment : _payments) {
        if (payment.id == *id) return payment;
    }
    return std::nullopt;
}

std::optional<RecurringPayment> PaymentsManagerView::_selected_or_tell() {
    std::optional<RecurringPayment> payment = _selected_payment();
    if (!payment) show_box(this, QMessageBox::Information, "Select", "Select a payment first.");
    return payment;
}

void PaymentsManagerView::_add() {
    RecurringDialog dialog(this, "Add Recurring Payment");
    dialog.exec();
    if (!dialog.result) return;
    const RecurringFormResult& r = *dialog.result;
    run_store_action(this, [&] {
        add_recurring_payment(r.name, r.amount, r.category, r.day_of_month, r.start_month, r.end_month,
                              r.outstanding_balance, r.notes);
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
    run_store_action(this, [&] {
        update_recurring_payment(payment->id, r.name, r.amount, r.category, r.day_of_month, r.start_month,
                                 r.end_month, r.outstanding_balance, r.notes, r.is_active);
        _load();
    });
}

void PaymentsManagerView::_delete() {
    const std::optional<RecurringPayment> payment = _selected_or_tell();
    if (!payment) return;
    const QString question =
        QStringLiteral("Delete '%1'?\n\nThis won't affect past month entries.").arg(from_utf8(payment->name));
    if (!ask_yes_no(this, "Delete", question)) return;
    run_store_action(this, [&] {
        delete_recurring_payment(payment->id);
        _load();
    });
}

void PaymentsManagerView::_toggle_active() {
    const std::optional<RecurringPayment> payment = _selected_or_tell();
    if (!payment) return;
    const RecurringPayment& p = *payment;
    run_store_action(this, [&] {
        update_recurring_payment(p.id, p.name, p.amount, p.category.value_or(""), p.day_of_month,
                                 p.start_month, p.end_month, p.outstanding_balance.value_or(0),
                                 p.notes.value_or(""), is_active(p) ? 0 : 1);
        _load();
    });
}

void PaymentsManagerView::show_payment_history() {
    const std::optional<RecurringPayment> payment = _selected_or_tell();
    if (!payment) return;
    PaymentHistory history;
    if (!run_store_action(this, [&] { history = get_payment_history(payment->id); })) return;
    PaymentHistoryDialog dialog(this, *payment, history, local_now());
    dialog.exec();
}

} // namespace paylune
