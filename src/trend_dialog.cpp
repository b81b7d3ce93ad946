/*
 * Draws a run of months as a line chart above a table of outgoings per category, both cut to the
 * range chosen in a combo box. A fill clears the layout, takes the months, builds heading, chart
 * and table anew and then shows the first range. Showing a range slices the months, gives three
 * series to the chart and passes the same slice on for the category read. Only after that does a
 * worker start reading the totals of all months ahead, and later category reads wait for it. The
 * widget pointers are set by a fill and null again after emptying.
 */
#include "trend_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstddef>

#include "app_style.h"
#include "calendar.h"
#include "categories.h"
#include "chart_widget.h"
#include "dialogs.h"
#include "money.h"
#include "month.h"
#include "qt_text.h"
#include "store_guard.h"
#include "theme.h"

namespace paylune {
namespace {

constexpr int WIDTH = 900;
constexpr int HEIGHT = 680;
const QColor INCOME_COLOUR{"#6366f1"};
const QColor OUT_COLOUR{"#f43f5e"};
const QColor SAVINGS_COLOUR{"#4ade80"};
const theme::RowTag ROW_TAG{QStringLiteral("category"), theme::TEXT, std::nullopt};

// One list serves both the making of the table and the fitting of its columns. Its order must
// match the texts that _show_categories passes for each row.
const std::vector<theme::Column>& COLUMNS() {
    static const std::vector<theme::Column> columns = {
        {"category", "Category", 260, Qt::AlignLeft, theme::ColumnFit::gives_way},
        {"total", "Outgoings", 140, Qt::AlignRight},
        {"per_month", "Per Month", 140, Qt::AlignRight},
        {"share", "Share", 100, Qt::AlignRight},
    };
    return columns;
}

// A month outside 1 to 12 is written as its number, such as "13 2024", so that MONTH_NAMES is
// never indexed with it. The names are indexed by the month itself, not by the month less one.
QString point_title(const TrendPoint& point) {
    if (point.month < 1 || point.month > 12)
        return QString::number(point.month) + ' ' + QString::number(point.year);
    return QString::fromUtf8(MONTH_NAMES[static_cast<std::size_t>(point.month)]) + ' ' +
           QString::number(point.year);
}

QString hover_text_of(const TrendPoint& p) {
    return point_title(p) + QStringLiteral("\nIncome: ") + money(p.income) + QStringLiteral("\nTotal out: ") +
           money(p.total_out) + QStringLiteral("\nTotal savings: ") + money(p.total_savings);
}

QString category_label(const std::string& key) {
    const std::string label = category_display(key);
    return label.empty() ? QStringLiteral("—") : q(label);
}

// A part of 25 in a whole of 200 gives "12.5%". A whole of 0 gives a dash instead of a division by
// zero.
QString share_text(double part, double whole) {
    if (whole == 0) return QStringLiteral("—");
    return QString::number(100.0 * part / whole, 'f', 1) + '%';
}

} // namespace

TrendDialog::TrendDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("trend_dialog");
    _make_modal(this, QStringLiteral("Trend"), WIDTH, HEIGHT);
    theme::register_table_style("I");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
}

TrendDialog::TrendDialog(QWidget* parent, const std::vector<MonthOverview>& overviews)
    : TrendDialog(parent, trend_series(overviews)) {}

TrendDialog::TrendDialog(QWidget* parent, std::vector<TrendPoint> months) : TrendDialog(parent) {
    fill(std::move(months));
}

// The wait comes first, so no read started by an earlier fill is still running when the contents
// go. The pointers lead to widgets among those contents, so they are reset with them.
void TrendDialog::empty() {
    wait_for_all_months_read();
    delete_contents(layout());
    _range = nullptr;
    _chart = nullptr;
    _categories_title = nullptr;
    _categories = nullptr;
}

void TrendDialog::fill(std::vector<TrendPoint> months) {
    // The old contents go before _months is replaced, because the old chart's hover text indexes
    // into _months with an offset worked out for the old list.
    empty();
    _months = std::move(months);
    _center(this, WIDTH, HEIGHT);
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->addWidget(_build_heading());
    _chart = new ChartWidget(ChartWidget::Kind::lines, this);
    _chart->setObjectName("_chart");
    _chart->setFixedHeight(300);
    column->addWidget(_chart);
    column->addWidget(_build_categories(), 1);
    column->addWidget(make_close_row(this));
    _show_range();
    // Started after the first range is shown: _show_categories waits for this read, so starting it
    // earlier would hold up the opening of the dialog.
    _read_all_months_ahead();
}

// "All months" over decades of months reads every entry on record: read while the user looks at the
// first range, it is ready by the time they choose it. What it reads is kept only with the stamp of the
// file it read, so a change before the choice is read again then.
void TrendDialog::_read_all_months_ahead() {
    if (_months.size() <= static_cast<std::size_t>(RANGES[0])) return; // the range shown already
    // The task gets its own copies of the path and the two months, so replacing _months later does
    // not affect it.
    _all_months_read = std::async(std::launch::async, keep_category_totals_ahead, db_path(), _months.front(),
                                  _months.back());
}

void TrendDialog::wait_for_all_months_read() {
    // The future is not valid until a read has been started. Waiting, unlike get, leaves it valid,
    // so this can be called again and then returns at once.
    if (_all_months_read.valid()) _all_months_read.wait();
}

QWidget* TrendDialog::_build_heading() {
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(theme::make_label(holder, QStringLiteral("Trend"), 16, theme::TEXT, true));
    titles->addWidget(theme::make_label(
        holder, QStringLiteral("Income, total out and total savings per month"), 11, theme::SECONDARY_TEXT));
    row->addLayout(titles);
    row->addStretch(1);
    _range = new QComboBox(holder);
    _range->setObjectName("_range_menu");
    _range->addItems(
        {QStringLiteral("Last 12 months"), QStringLiteral("Last 24 months"), QStringLiteral("All months")});
    _range->setMinimumHeight(28);
    _range->setMinimumWidth(150);
    // Connected after the items are added: the first item added becomes the current one, and its
    // signal would run _show_range before the category table exists.
    connect(_range, &QComboBox::currentIndexChanged, this, &TrendDialog::_show_range);
    row->addWidget(_range, 0, Qt::AlignVCenter);
    return holder;
}

QWidget* TrendDialog::_build_categories() {
    auto* holder = new QWidget(this);
    auto* rows = new QVBoxLayout(holder);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    _categories_title = theme::make_label(holder, QString(), 13, theme::TEXT, true);
    _categories_title->setObjectName("_categories_title");
    rows->addWidget(_categories_title);
    theme::TableCard table = theme::make_table_card(holder, "_categories_tree", COLUMNS(), "I");
    table.tree->setAccessibleName(QStringLiteral("Categories table"));
    _categories = table.tree;
    theme::fit_columns_to_view(_categories, COLUMNS(), ShrinkPolicy::proportional);
    rows->addWidget(table.card, 1);
    return holder;
}

void TrendDialog::_show_range() {
    // The combo box gives -1 when nothing is selected, which counts as the first range.
    const int choice = std::max(0, _range->currentIndex());
    const std::size_t last = static_cast<std::size_t>(RANGES[choice]);
    // The index of the first month shown. With 30 months and a range of 12 it is 18; with 8 months
    // the min keeps the unsigned subtraction at 0 instead of wrapping round.
    const std::size_t first = last == 0 ? 0 : _months.size() - std::min(last, _months.size());
    const std::vector<TrendPoint> points(_months.begin() + static_cast<std::ptrdiff_t>(first), _months.end());
    std::vector<std::int64_t> months;
    std::vector<std::optional<double>> income, out, savings;
    for (const TrendPoint& p : points) {
        months.push_back(month_index(p.year, p.month));
        income.push_back(p.income);
        out.push_back(p.total_out);
        savings.push_back(p.total_savings);
    }
    // The hover text takes the slot as a position within the shown range, so the range's start is
    // added: slot 0 of the last 12 among 30 months is _months[18].
    _chart->set_data(
        months,
        {{QStringLiteral("Income"), INCOME_COLOUR, income},
         {QStringLiteral("Total out"), OUT_COLOUR, out},
         {QStringLiteral("Total savings"), SAVINGS_COLOUR, savings}},
        [this, first](int slot) { return hover_text_of(_months[first + static_cast<std::size_t>(slot)]); });
    _show_categories(points);
}

// The table is cleared before anything can fail, so a failed read leaves it empty under a title
// that says so, not with the rows of the previous range.
void TrendDialog::_show_categories(const std::vector<TrendPoint>& points) {
    _categories->clear();
    if (points.empty()) {
        _categories_title->setText(QStringLiteral("Outgoings per category: no months on record"));
        return;
    }
    _categories_title->setText(QStringLiteral("Outgoings per category, %1 to %2 (%3 months)")
                                   .arg(point_title(points.front()), point_title(points.back()))
                                   .arg(points.size()));
    // A read of every month under way on the worker is what the read below would do.
    wait_for_all_months_read();
    std::vector<CategoryTotal> totals;
    if (!run_store_action(this, [&] { totals = get_category_totals_kept(points.front(), points.back()); })) {
        _categories_title->setText(QStringLiteral("Outgoings per category could not be read"));
        return;
    }
    // Shares are of the sum of the listed totals. The monthly figure divides by all months shown,
    // including those without an entry in the category: 240 over 12 months is 20.
    double whole = 0;
    for (const CategoryTotal& t : totals)
        whole += t.total;
    qint64 row = 0;
    for (const CategoryTotal& t : totals) {
        theme::add_row(_categories, row++,
                       {category_label(t.category), money(t.total),
                        money(t.total / static_cast<double>(points.size())), share_text(t.total, whole)},
                       ROW_TAG);
    }
    theme::refit_columns(_categories);
}

} // namespace paylune
