#include "history.h"

#include <QBrush>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <utility>

#include "categories.h"
#include "clock.h"
#include "export_dialog.h"
#include "history_text.h"
#include "laid_out_label.h"
#include "listings_read_ahead.h"
#include "message_box.h"
#include "money.h"
#include "store_guard.h"
#include "text.h"
#include "theme.h"
#include "trend_dialog.h"

namespace paylune {
namespace {

const QColor CLOSED_TEXT{"#64748b"};
constexpr int DETAIL_WRAP_LENGTH = 560;
// The detail's entry lines are this many characters long unless an amount overflows its field.
constexpr int DETAIL_LINE_LENGTH = 52;
// Around the detail's text: the holder's margins and the scroll frame's, each side.
constexpr int DETAIL_MARGINS = 2 * 10 + 2 * 4;
// Between the list's card and the detail's.
constexpr int PANE_GAP = 12;
// The month list's texts stand closer to their cell edges than the other tables' do, so that at the
// window's first size the list leaves the detail the width of its lines.
constexpr int LIST_TEXT_INSET = 3;

const std::vector<theme::Column>& month_columns() {
    static const std::vector<theme::Column> columns = {
        {"month", "Month", 130, Qt::AlignLeft},     {"income", "Income", 90, Qt::AlignRight},
        {"out", "Out", 90, Qt::AlignRight},         {"remaining", "Left", 80, Qt::AlignRight},
        {"savings", "Savings", 80, Qt::AlignRight}, {"status", "Status", 65, Qt::AlignHCenter},
    };
    return columns;
}

// What the detail pane needs beside the list to show a whole entry line: the line, the label's own two
// pixels, the margins and the vertical scroll bar of a long month.
int detail_need(const QScrollArea* scroll, const QLabel* body) {
    const int line =
        QFontMetrics(body->font()).horizontalAdvance(QString(DETAIL_LINE_LENGTH, QLatin1Char('0')));
    const int bar =
        scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll->verticalScrollBar());
    return line + 2 + DETAIL_MARGINS + bar;
}

bool is_set(const std::optional<std::int64_t>& flag) {
    return flag.value_or(0) != 0;
}

QString month_title(const MonthRecord& month) {
    return QString::fromStdString(history_month_title(month));
}

struct Standing {
    theme::RowTag tag;
    QString status;
};

// The current month wins over the closed flag, so a closed current month still shows "Now".
Standing standing_of(const MonthRecord& month, const LocalTime& now) {
    if (month.year == now.year && month.month == now.month) return {{"current", theme::GREEN, {}}, "Now"};
    if (is_set(month.is_closed)) return {{"closed", CLOSED_TEXT, {}}, "Done"};
    return {{"open", theme::TEXT, {}}, "Open"};
}

QStringList row_texts(const MonthListing& listing, const QString& status) {
    auto money = [](double amount) { return QString::fromStdString(money_text(amount)); };
    return {month_title(listing.month), money(listing.income),        money(listing.total_out),
            money(listing.remaining),   money(listing.total_savings), status};
}

// A month's row of the list. It answers the roles every cell shares (alignment, colour) and the row's key
// and tag from what it keeps, as the table's rows hold them, instead of storing them cell by cell: those
// stores were most of the cost of filling the list.
// What the cells of every row with one tag answer, made once for those rows: answered as stored values, so
// that a paint or a size hint asking for them costs what it costs on any row.
struct RowLook {
    std::vector<QVariant> alignments;
    QVariant foreground;
    QVariant background;
    QVariant tag;
};

class MonthRow : public QTreeWidgetItem {
public:
    MonthRow(qint64 id, const QStringList& texts, std::shared_ptr<const RowLook> look)
        : QTreeWidgetItem(texts), _id(QString::number(id)), _look(std::move(look)) {}

    QVariant data(int column, int role) const override {
        if (_set_later.empty() || !_set_later.contains({column, role})) {
            const bool in_row = column >= 0 && column < static_cast<int>(_look->alignments.size());
            if (in_row && role == Qt::TextAlignmentRole)
                return _look->alignments[static_cast<std::size_t>(column)];
            if (in_row && role == Qt::ForegroundRole) return _look->foreground;
            if (in_row && role == Qt::BackgroundRole && _look->background.isValid()) return _look->background;
            if (column == 0 && role == Qt::UserRole) return _id;
            if (column == 0 && role == theme::TAG_ROLE) return _look->tag;
        }
        return QTreeWidgetItem::data(column, role);
    }

    // A role set on the row later is answered as set, as on any other row.
    void setData(int column, int role, const QVariant& value) override {
        _set_later.insert({column, role});
        QTreeWidgetItem::setData(column, role, value);
    }

private:
    QVariant _id;
    std::shared_ptr<const RowLook> _look;
    std::set<std::pair<int, int>> _set_later;
};

bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool same_bits(const std::optional<double>& a, const std::optional<double>& b) {
    return a.has_value() == b.has_value() && (!a || same_bits(*a, *b));
}

// Bit for bit, so that no figure that would show differently (0.00 and -0.00) passes for the same.
bool same_listing(const MonthListing& a, const MonthListing& b) {
    const MonthRecord& m = a.month;
    const MonthRecord& n = b.month;
    return m.id == n.id && m.year == n.year && m.month == n.month && same_bits(m.income, n.income) &&
           same_bits(m.savings_from_previous, n.savings_from_previous) && m.is_closed == n.is_closed &&
           m.notes == n.notes && same_bits(a.income, b.income) && same_bits(a.total_out, b.total_out) &&
           same_bits(a.remaining, b.remaining) && same_bits(a.total_savings, b.total_savings);
}

bool same_listings(const std::vector<MonthListing>& a, const std::vector<MonthListing>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_listing);
}

} // namespace

HistoryView::HistoryView(QWidget* parent) : QFrame(parent) {
    setObjectName("history_view");
    // Unless the window's read ahead has begun, the listings are read on a worker while the screen is built.
    ListingsReadAhead::read_beside_the_build(*window());
    _style();
    _build();
    _load();
}

const std::vector<ActionRow<HistoryView>>& HistoryView::_action_rows() {
    using V = HistoryView;
    static const std::vector<ActionRow<V>> rows = {
        {{.key = "export_month",
          .button_name = "export_btn",
          .text = QStringLiteral("📥  Export Selected"),
          .plain_name = QStringLiteral("Export the selected month"),
          .look = toolbar_look(150, theme::SECONDARY_BUTTON),
          .needs_row = true,
          .in_row_menu = true,
          .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_E)}},
         &V::_export},
        {{.key = "refresh",
          .button_name = "refresh_btn",
          .text = QStringLiteral("🔄  Refresh"),
          .plain_name = QStringLiteral("Read every month again"),
          .look = toolbar_look(100, theme::NEUTRAL_BUTTON),
          .in_row_menu = true,
          .in_empty_menu = true,
          .shortcuts = standard_keys(QKeySequence::Refresh, Qt::Key_F5)},
         &V::_refresh},
        {{.key = "trend",
          .text = QStringLiteral("Trend…"),
          .plain_name = QStringLiteral("Show the trend of every month"),
          .place = ButtonPlace::none,
          .in_row_menu = true,
          .in_empty_menu = true,
          .shortcuts = {QKeySequence(Qt::CTRL | Qt::Key_T)}},
         &V::show_trend},
    };
    return rows;
}

// The table theme was switched by the dashboard, which always exists first.
void HistoryView::_style() {
    // Narrower heading padding, as in the payments table, so that "Status" in bold fits its column.
    theme::register_table_style("H", theme::NARROW_HEADING_PADDING);
}

void HistoryView::_build() {
    _actions.emplace(this, _action_rows());
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(theme::make_titled_top_bar(this, QStringLiteral("📅  Monthly History"),
                                               QStringLiteral("  —  Click to view · Double-click to export")),
                    0, 0);
    grid->addWidget(theme::with_margins(_build_toolbar(), 20, 16, 20, 0), 1, 0);
    grid->addWidget(theme::with_margins(_build_split(), 20, 10, 20, 18), 2, 0);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(2, 1);
}

QWidget* HistoryView::_build_toolbar() {
    theme::Toolbar toolbar = theme::make_toolbar(this);
    _actions->fill_toolbar(toolbar);
    return toolbar.card;
}

QWidget* HistoryView::_build_split() {
    QFrame* split = theme::make_transparent(this);
    split->setObjectName("split");
    split->installEventFilter(this);
    _split = split;
    auto* grid = new QGridLayout(split);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    theme::TableCard table = theme::make_table_card(split, "_list", month_columns(), "H", LIST_TEXT_INSET);
    _list = table.tree;
    _list->setAccessibleName(QStringLiteral("Months table"));
    _list_bar = table.scroll;
    _column_needs = theme::column_text_needs(_list, month_columns());
    activate_rows_with(_list, _actions->action("export_month"));
    _actions->attach_context_menu(_list);
    connect(_list, &QTreeWidget::itemSelectionChanged, this, &HistoryView::_on_select);
    grid->addWidget(theme::with_margins(table.card, 0, 0, 12, 0), 0, 0);

    grid->addWidget(_build_detail_card(split), 0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    return split;
}

QWidget* HistoryView::_build_detail_card(QWidget* parent) {
    QFrame* card = theme::make_frame(parent, theme::CARD, 10, "detailcard");
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    _detail_title =
        theme::make_label(card, QStringLiteral("Select a month to view details"), 14, theme::TEXT, true);
    _detail_title->setObjectName("_detail_title");
    _detail_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(theme::with_margins(_detail_title, 16, 14, 16, 6), 0, 0);

    _detail_scroll = new QScrollArea(card);
    _detail_scroll->setObjectName("_detail_scroll");
    _detail_scroll->setFrameShape(QFrame::NoFrame);
    _detail_scroll->setWidgetResizable(true);
    _detail_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _detail_scroll->viewport()->setAutoFillBackground(false);

    auto* holder = new QWidget;
    holder->setObjectName("_detail_holder");
    holder->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(10, 0, 10, 10);
    column->setSpacing(0);

    _detail_body = new LaidOutLabel(holder);
    _detail_body->setObjectName("_detail_body");
    _detail_body->setTextFormat(Qt::PlainText);
    _detail_body->setFont(theme::mono_font(11));
    theme::set_label_colour(_detail_body, theme::SECONDARY_TEXT);
    _detail_body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _detail_body->setWordWrap(true);
    _detail_body->setMaximumWidth(DETAIL_WRAP_LENGTH);
    column->addWidget(_detail_body, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addStretch(1);
    _detail_scroll->setWidget(holder);
    // The scroll area gives its widget a filled background; the card shows through instead.
    holder->setAutoFillBackground(false);

    grid->addWidget(theme::with_margins(_detail_scroll, 4, 0, 4, 4), 1, 0);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);
    return card;
}

void HistoryView::_load() {
    _read(false);
}

// Refresh reads the file whatever its stamp says: it is the user's way to have every month read again.
void HistoryView::_read(bool always) {
    const LocalTime now = local_now();
    const ReadMark mark = ReadMark::take(now.year, now.month);
    if (always || !mark.unchanged_since(_last_read)) {
        // One read for every month: a household with decades on record still loads at once.
        std::vector<MonthListing> listings = _listings_for(mark, always);
        const bool month_moved = mark.month != _last_read.month;
        _last_read = mark;
        if (month_moved || !same_listings(listings, _shown)) {
            _fill_table(std::move(listings), now);
            _column_needs = theme::column_text_needs(_list, month_columns());
            _fit_list();
            return;
        }
    }
    _unselect();
    _fit_list();
}

// The window's first read of the listings may have been made ahead of this show, on another thread: it is
// taken when the file and the month are still as they were then. Any read here spends it.
std::vector<MonthListing> HistoryView::_listings_for(const ReadMark& mark, bool always) {
    if (ListingsReadAhead* reader = ListingsReadAhead::of(*window())) {
        std::optional<std::vector<MonthListing>> ahead = reader->take(mark);
        delete reader;
        if (ahead && !always) return std::move(*ahead);
    }
    return get_month_listings();
}

// As a refill leaves the table: no month selected or current, the first rows in view.
void HistoryView::_unselect() {
    _list->selectionModel()->clear();
    _list->verticalScrollBar()->setValue(_list->verticalScrollBar()->minimum());
    _list->horizontalScrollBar()->setValue(_list->horizontalScrollBar()->minimum());
}

bool HistoryView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _split && event->type() == QEvent::Resize && _detail_body) _fit_list();
    return QFrame::eventFilter(watched, event);
}

// The list keeps its columns' own widths, or wider where a text needs it, unless the detail would then lose
// the width of its lines: then the columns give up what their texts do not need. They never go below that:
// at the smallest windows the detail scrolls sideways instead.
void HistoryView::_fit_list() {
    const std::vector<theme::Column>& columns = month_columns();
    std::vector<ColumnRoom> rooms;
    int natural = 0;
    int least = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        rooms.push_back({columns[c].width, _column_needs[c], false});
        natural += std::max(columns[c].width, _column_needs[c]);
        least += std::max(MIN_COLUMN_WIDTH, _column_needs[c]);
    }
    const int room = _split->width() - PANE_GAP - _list_bar->sizeHint().width() -
                     detail_need(_detail_scroll, _detail_body);
    const std::vector<int> widths = fit_column_widths(
        rooms, std::clamp(room, least, std::max(least, natural)), ShrinkPolicy::proportional);
    for (std::size_t c = 0; c < widths.size(); ++c)
        _list->setColumnWidth(static_cast<int>(c), widths[c]);
    _list->setFixedWidth(std::accumulate(widths.begin(), widths.end(), 0) + 2 * _list->frameWidth());
}

void HistoryView::_refresh() {
    run_store_action(this, [this] { _read(true); });
}

// Clearing the rows also empties the selection; the detail pane keeps what it shows.
void HistoryView::_fill_table(std::vector<MonthListing> listings, const LocalTime& now) {
    _months.clear();
    _list->clear();
    std::vector<QVariant> alignments;
    for (int c = 0; c < _list->columnCount(); ++c)
        alignments.push_back(
            QVariant::fromValue(Qt::Alignment(QFlag(_list->headerItem()->textAlignment(c)))));
    std::map<QString, std::shared_ptr<const RowLook>> looks;
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(listings.size()));
    for (const MonthListing& listing : listings) {
        _months.push_back(listing.month);
        const Standing standing = standing_of(listing.month, now);
        std::shared_ptr<const RowLook>& look = looks[standing.tag.name];
        if (!look) {
            const theme::RowTag& tag = standing.tag;
            look = std::make_shared<const RowLook>(
                RowLook{alignments, QBrush(tag.text),
                        tag.background ? QVariant(QBrush(*tag.background)) : QVariant(), tag.name});
        }
        rows.append(new MonthRow(listing.month.id, row_texts(listing, standing.status), look));
    }
    // One insertion for every row: the list announces its new rows once.
    _list->addTopLevelItems(rows);
    _shown = std::move(listings);
}

void HistoryView::_on_select() {
    const std::optional<MonthRecord> month = selected_record(_list, _months);
    if (!month) return;
    MonthContents read;
    if (!run_store_action(this, [&] { read = get_month_contents(*month); })) return;
    _detail_title->setText(month_title(*month) +
                           (is_set(month->is_closed) ? QStringLiteral("  [CLOSED]") : QString()));
    _detail_body->set_laid_out_text(QString::fromStdString(history_detail_text(read.summary, read.entries)));
    const int widest = _detail_body->widest_line();
    // A wrapping label measures its whole text again for every width a layout asks about; lines that all
    // fit the wrap length draw the same unwrapped, measured once.
    const bool wraps = widest + 2 > DETAIL_WRAP_LENGTH;
    if (_detail_body->wordWrap() != wraps) _detail_body->setWordWrap(wraps);
    _detail_body->setFixedWidth(std::min(DETAIL_WRAP_LENGTH, widest + 2));
}

void HistoryView::_export() {
    const std::optional<MonthRecord> month =
        selected_or_say(this, _list, _months, QStringLiteral("Select a month first."));
    if (!month) return;
    MonthContents read;
    if (run_store_action(this, [&] { read = get_month_contents(*month); }))
        do_export(this, *month, read.entries, read.summary);
}

void HistoryView::show_trend() {
    std::vector<TrendPoint> months;
    if (!run_store_action(this, [&] { months = _trend_months(); })) return;
    if (!_trend_dialog) _trend_dialog = new TrendDialog(this);
    _trend_dialog->fill(std::move(months));
    _trend_dialog->exec();
    _trend_dialog->empty();
}

// The list's figures are the chart's: while nothing has been written since they were read, the chart takes
// them instead of reading every month again.
std::vector<TrendPoint> HistoryView::_trend_months() const {
    const LocalTime now = local_now();
    if (ReadMark::take(now.year, now.month).unchanged_since(_last_read)) return trend_series(_shown);
    return trend_series(get_month_overviews());
}

} // namespace paylune
