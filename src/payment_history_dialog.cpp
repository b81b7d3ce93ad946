/*
 * Shows one payment's history in a modal window whose table and bar chart are built once and
 * reused. The constructor stacks the table, the chart and the close row in a column. Each fill()
 * first calls empty(), then makes the heading, the figures and, where there is one, the
 * projection, inserts them around the table and chart, and hands both the months. _texts holds the
 * widgets made for the payment on show, which empty() deletes, so one dialog can be filled again
 * and again. The functions in the unnamed namespace turn values into text, with a dash for what is
 * absent.
 */
#include "payment_history_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "calendar.h"
#include "categories.h"
#include "chart_widget.h"
#include "dialogs.h"
#include "insights.h"
#include "money.h"
#include "month.h"
#include "qt_text.h"
#include "theme.h"

namespace paylune {
namespace {

constexpr int WIDTH = 760;
constexpr int HEIGHT = 680;
constexpr int CHART_MONTHS = 24;
const QString DASH = QStringLiteral("—");
const QColor SCHEDULED_COLOUR{"#6366f1"};
const QColor PAID_COLOUR{"#4ade80"};
const theme::RowTag ROW_TAG{QStringLiteral("month"), theme::TEXT, std::nullopt};

// The order must match the strings row_texts() returns, which are placed by position: a column
// added or moved here has to be added or moved there as well.
const std::vector<theme::Column>& COLUMNS() {
    static const std::vector<theme::Column> columns = {
        {"month", "Month", 170, Qt::AlignLeft},
        {"scheduled", "Scheduled", 120, Qt::AlignRight},
        {"paid", "Paid", 120, Qt::AlignRight},
        {"date_paid", "Date Paid", 120, Qt::AlignHCenter},
        {"difference", "Difference", 120, Qt::AlignRight},
    };
    return columns;
}

// A month outside 1 to 12 is shown as its number, so 13 in 2024 reads "13 2024" and never indexes
// MONTH_NAMES. The array is indexed by the month number itself, with no one taken off.
QString month_title(std::int64_t year, std::int64_t month) {
    if (month < 1 || month > 12) return QString::number(month) + ' ' + QString::number(year);
    return QString::fromUtf8(MONTH_NAMES[static_cast<std::size_t>(month)]) + ' ' + QString::number(year);
}

// The difference is paid less scheduled: 120 paid against 100 scheduled gives 20, and a shortfall
// is negative. Date and difference both depend on the paid amount, so an unpaid entry shows dashes
// even if it carries a date.
QStringList row_texts(const PaymentMonth& m) {
    const QString date = m.date_paid && !m.date_paid->empty() ? q(*m.date_paid) : DASH;
    return {month_title(m.year, m.month), money(m.scheduled), m.paid ? money(*m.paid) : DASH,
            m.paid ? date : DASH, m.paid ? money(*m.paid - m.scheduled) : DASH};
}

QLabel* figure_label(QWidget* parent, const QString& name, const QString& text) {
    QLabel* label = theme::make_label(parent, text, 12, theme::TEXT);
    label->setObjectName(name);
    return label;
}

// The base is the paid months that could be judged, not all paid months: with 10 paid, 8 of them
// having a day and a readable date, and 2 late, it reads "2 of 8". With none to judge it says so
// instead of showing "0 of 0".
QString late_text(const PaymentHistorySummary& s) {
    if (s.months_with_due_day == 0) return QStringLiteral("Paid late: no paid month with a due day");
    return QStringLiteral("Paid late: %1 of %2 paid months with a due day")
        .arg(s.months_paid_late)
        .arg(s.months_with_due_day);
}

// A day of 0 is left out like an absent one, and the same test ensures there is a value before it
// is dereferenced. An absent active flag counts as inactive.
QString subtitle_of(const RecurringPayment& p) {
    QStringList parts{money(p.amount) + QStringLiteral(" a month")};
    if (p.day_of_month.value_or(0) != 0) parts << QStringLiteral("Day %1").arg(*p.day_of_month);
    parts << q(category_display(p.category.value_or("")));
    if (p.is_active.value_or(0) == 0) parts << QStringLiteral("Inactive");
    return parts.join(QStringLiteral("  ·  "));
}

} // namespace

PaymentHistoryDialog::PaymentHistoryDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("payment_history_dialog");
    // The title stays empty here because fill() sets it for each payment.
    _make_modal(this, QString(), WIDTH, HEIGHT);
    theme::register_table_style("I");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    // The table and the chart stay from one showing to the next; the texts around them are made anew.
    column->addWidget(_build_list(), 1);
    _chart = new ChartWidget(ChartWidget::Kind::bars, this);
    _chart->setObjectName("_chart");
    _chart->setFixedHeight(180);
    column->addWidget(_chart);
    column->addWidget(make_close_row(this));
}

// Delegates to the other constructor first, since fill() needs the table, the chart and the layout
// to exist.
PaymentHistoryDialog::PaymentHistoryDialog(QWidget* parent, const RecurringPayment& payment,
                                           const PaymentHistory& history, const LocalTime& today)
    : PaymentHistoryDialog(parent) {
    fill(payment, history, today);
}

// Deleting a text widget also takes it out of the column, so the table, the chart and the close
// row are what remains there.
void PaymentHistoryDialog::empty() {
    for (QWidget* part : _texts)
        delete part;
    // The pointers dangle after the loop; clearing them keeps the next call, from fill() or the
    // owner, from deleting them twice.
    _texts.clear();
    _tree->clear();
    _chart->set_data({}, {}, {});
    if (QWidget* focused = focusWidget()) focused->clearFocus();
}

void PaymentHistoryDialog::fill(const RecurringPayment& payment, const PaymentHistory& history,
                                const LocalTime& today) {
    // The old texts must be gone before new ones are pushed, as the inserts below take _texts to
    // hold this payment's widgets only.
    empty();
    setWindowTitle(QStringLiteral("History: %1").arg(q(payment.name)));
    _center(this, WIDTH, HEIGHT);
    _texts.push_back(_build_heading(payment));
    _texts.push_back(_build_figures(history.summary, today));
    // _texts ends with two or three widgets, heading first; the code below relies on that order.
    if (QWidget* projection = _build_projection(payment, today)) _texts.push_back(projection);
    // The heading above the table, the figures and the projection between the table and the chart.
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->insertWidget(0, _texts.front());
    // The chart's index is looked up anew each time because every insert moves it down by one. The
    // figures go in at 2 and push the chart to 3, then the projection goes in at 3, so the order
    // of _texts is kept.
    for (std::size_t k = 1; k < _texts.size(); ++k)
        column->insertWidget(column->indexOf(_chart), _texts[k]);
    _show_months(history);
    _show_chart(history);
}

QWidget* PaymentHistoryDialog::_build_heading(const RecurringPayment& payment) {
    auto* holder = new QWidget(this);
    auto* rows = new QVBoxLayout(holder);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    QLabel* title = theme::make_label(holder, q(payment.name), 16, theme::TEXT, true);
    title->setObjectName("_title_lbl");
    // A name containing something like "<b>" is shown as typed; by default a label would guess the
    // format and might render it as markup.
    title->setTextFormat(Qt::PlainText);
    QLabel* subtitle = theme::make_label(holder, subtitle_of(payment), 11, theme::SECONDARY_TEXT);
    subtitle->setObjectName("_subtitle_lbl");
    rows->addWidget(title);
    rows->addWidget(subtitle);
    return holder;
}

QWidget* PaymentHistoryDialog::_build_list() {
    theme::TableCard table = theme::make_table_card(this, "_months_tree", COLUMNS(), "I");
    table.tree->setAccessibleName(QStringLiteral("Months table"));
    _tree = table.tree;
    theme::fit_columns_to_view(_tree, COLUMNS(), ShrinkPolicy::proportional);
    return table.card;
}

void PaymentHistoryDialog::_show_months(const PaymentHistory& history) {
    std::vector<theme::TableRow> rows;
    rows.reserve(history.months.size());
    for (const PaymentMonth& month : history.months)
        rows.push_back({month.entry_id, row_texts(month)});
    theme::add_rows(_tree, rows, ROW_TAG);
    theme::refit_columns(_tree);
}

// The year in the label comes from today but the sums come ready made in the summary, so both
// should belong to the same date.
QWidget* PaymentHistoryDialog::_build_figures(const PaymentHistorySummary& s, const LocalTime& today) {
    auto* holder = new QWidget(this);
    auto* grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(4);
    grid->addWidget(
        figure_label(holder, "_this_year_lbl",
                     QStringLiteral("Paid in %1: %2").arg(today.year).arg(money(s.paid_this_year))),
        0, 0);
    grid->addWidget(
        figure_label(holder, "_last_12_lbl",
                     QStringLiteral("Paid in the last 12 months: %1").arg(money(s.paid_last_12_months))),
        0, 1);
    const QString average = s.average_per_paid_month ? money(*s.average_per_paid_month) : DASH;
    grid->addWidget(
        figure_label(holder, "_average_lbl",
                     QStringLiteral("Average per paid month: %1 (%2 paid)")
                         .arg(average)
                         .arg(s.paid_months == 1 ? QStringLiteral("1 month")
                                                 : QStringLiteral("%1 months").arg(s.paid_months))),
        1, 0);
    grid->addWidget(figure_label(holder, "_late_lbl", late_text(s)), 1, 1);
    grid->setColumnStretch(1, 1);
    return holder;
}

// Returns null when there is no projection to show, and fill() then adds no widget, leaving no gap
// between the figures and the chart.
QWidget* PaymentHistoryDialog::_build_projection(const RecurringPayment& payment, const LocalTime& today) {
    const std::optional<DebtProjection> projection = project_debt(payment, today);
    if (!projection) return nullptr;
    QStringList lines;
    for (const std::string& line : projection_lines(*projection))
        lines << q(line);
    QLabel* label = theme::make_label(this, lines.join('\n'), 12, theme::GOLD);
    label->setObjectName("_projection_lbl");
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The newest 24 months of the payment's history, every calendar month between shown in its slot.
void PaymentHistoryDialog::_show_chart(const PaymentHistory& history) {
    // front() needs at least one month. The chart stays blank in this case, as empty() has already
    // cleared its data.
    if (history.months.empty()) return;
    // Relies on the months being newest first: the front one fixes the last slot.
    const std::int64_t newest = month_index(history.months.front().year, history.months.front().month);
    // The newest month counts as one of the 24: with a newest index of 100 the slots run from 77
    // to 100.
    const std::int64_t first = newest - CHART_MONTHS + 1;
    std::vector<std::int64_t> months;
    for (std::int64_t m = first; m <= newest; ++m)
        months.push_back(m);
    // Slots start absent rather than 0, so a month without an entry can be told from one with an
    // amount of zero.
    std::vector<std::optional<double>> scheduled(months.size());
    std::vector<std::optional<double>> paid(months.size());
    for (const PaymentMonth& m : history.months) {
        const std::int64_t index = month_index(m.year, m.month);
        if (index < first || index > newest) continue;
        const auto slot = static_cast<std::size_t>(index - first);
        // Several entries in one month add up in its slot: 50 and 30 scheduled show as 80. The
        // paid slot stays absent until one of them is paid.
        scheduled[slot] = scheduled[slot].value_or(0) + m.scheduled;
        if (m.paid) paid[slot] = paid[slot].value_or(0) + *m.paid;
    }
    // The vectors are captured by copy because the function is handed to the chart and must not
    // depend on this method's locals. The slot is used as an index unchecked, so it must lie
    // within the months passed below.
    const auto hover_text_of = [months, scheduled, paid](int slot) -> QString {
        const auto s = static_cast<std::size_t>(slot);
        const QString title = QString::fromStdString(month_name_of_index(months[s]));
        // Every entry in range adds its scheduled amount, so an absent one means the month had no
        // entry.
        if (!scheduled[s]) return title + QStringLiteral("\nNo entry");
        return title + QStringLiteral("\nScheduled: ") + money(*scheduled[s]) + QStringLiteral("\nPaid: ") +
               (paid[s] ? money(*paid[s]) : DASH);
    };
    _chart->set_data(months,
                     {{QStringLiteral("Scheduled"), SCHEDULED_COLOUR, scheduled},
                      {QStringLiteral("Paid"), PAID_COLOUR, paid}},
                     hover_text_of);
}

} // namespace paylune
