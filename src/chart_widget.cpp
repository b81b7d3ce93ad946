/*
 * Draws monthly values as bars or lines and shows the figures of the slot under the pointer.
 * set_data replaces the months, the series and the hover callback together and asks for a repaint.
 * Painting derives the value ticks first, since the width of their labels decides where the plot
 * starts, then hands one plot and one scale to the drawing steps. Mouse events change only the
 * hovered slot, which the next paint reads.
 */
#include "chart_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "month.h"
#include "theme.h"
#include "trend.h"

namespace paylune {
namespace {

const QColor GRID{"#1a1a32"};
const QColor AXIS_TEXT{"#94a3b8"};
const QColor HOVER_BG{"#1e1b4b"};
constexpr int VALUE_TICKS = 5;
constexpr int LEGEND_HEIGHT = 22;
constexpr int LABEL_GAP = 14;

QString short_month(std::int64_t index) {
    // The double remainder keeps indexes before year 0 in range: -1 gives 11, then month 12.
    const std::int64_t month = ((index % 12) + 12) % 12 + 1;
    return QString::fromUtf8(MONTH_NAMES[static_cast<std::size_t>(month)].substr(0, 3));
}

std::int64_t year_of(std::int64_t index) {
    // Rounds down for negative indexes, so -1 and -12 both belong to year -1 and -13 to year -2.
    return index >= 0 ? index / 12 : (index - 11) / 12;
}

// Every how many months a label fits: steps that keep the labels on the same months of each year.
int label_step(double slot_width, int label_width) {
    // Steps up to 12 divide a year and larger ones are whole years. With 20 px slots and a 50 px
    // label, 64 px are needed: three slots give 60, so the step is 4.
    for (int step : {1, 2, 3, 4, 6, 12, 24, 60, 120, 240, 600, 1200}) {
        if (slot_width * step >= label_width + LABEL_GAP) return step;
    }
    return 1200;
}

} // namespace

ChartWidget::ChartWidget(Kind kind, QWidget* parent) : QWidget(parent), _kind(kind) {
    // Without tracking, Qt sends move events only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    setMinimumHeight(140);
    setFont(theme::ui_font(11));
}

void ChartWidget::set_data(std::vector<std::int64_t> months, std::vector<ChartSeries> series,
                           HoverText hover_text_of) {
    _months = std::move(months);
    _series = std::move(series);
    _hover_text_of = std::move(hover_text_of);
    // The old slot number may lie beyond the new months or mean a different one, so hovering
    // starts again at the next mouse move.
    _hover.reset();
    update();
}

QString ChartWidget::hover_text() const {
    // Calling an empty std::function throws, so a missing callback counts as no text.
    if (!_hover || !_hover_text_of || *_hover >= static_cast<int>(_months.size())) return {};
    return _hover_text_of(*_hover);
}

std::vector<double> ChartWidget::_ticks() const {
    // Both ends start at 0, so the range handed to axis_ticks includes zero even when the values
    // are all positive or all negative. Bars need that as their baseline.
    double low = 0;
    double high = 0;
    for (const ChartSeries& series : _series) {
        for (const std::optional<double>& value : series.values) {
            // An infinite value would stretch the range without limit, so only finite values shape
            // the axis.
            if (!value || !std::isfinite(*value)) continue;
            low = std::min(low, *value);
            high = std::max(high, *value);
        }
    }
    return axis_ticks(low, high, VALUE_TICKS);
}

QStringList ChartWidget::value_labels() const {
    const std::vector<double> ticks = _ticks();
    // A single tick has no neighbour to measure a step from, so 1 stands in.
    const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : 1;
    QStringList labels;
    for (double tick : ticks)
        labels << QString::fromStdString(axis_money_text(tick, step));
    return labels;
}

QRect ChartWidget::_plot() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString& label : value_labels())
        widest = std::max(widest, metrics.horizontalAdvance(label));
    // The left margin follows the widest value label: with a 50 px label in a 400 px widget the
    // plot starts at 62 and is 400 - 62 - 14 = 324 px wide. The lower limit of 1 keeps the size
    // positive in a tiny widget.
    const int left = widest + 12;
    const int top = LEGEND_HEIGHT + metrics.height() / 2 + 4;
    const int bottom = metrics.height() + 10;
    return QRect(left, top, std::max(1, width() - left - 14), std::max(1, height() - top - bottom));
}

double ChartWidget::_slot_width() const {
    return _months.empty() ? 0 : static_cast<double>(_plot().width()) / static_cast<double>(_months.size());
}

std::optional<int> ChartWidget::slot_at(const QPoint& point) const {
    const QRect plot = _plot();
    // The empty test comes first because the slot width is 0 without months and is the divisor
    // below.
    if (_months.empty() || point.x() < plot.left() || point.x() > plot.right() || point.y() < plot.top() ||
        point.y() > plot.bottom())
        return std::nullopt;
    // With the plot starting at 60 and slots 10 px wide, x = 85 gives 2.5, which truncates to slot
    // 2. The clamp guards against rounding at the right edge.
    const int slot = static_cast<int>((point.x() - plot.left()) / _slot_width());
    return std::clamp(slot, 0, static_cast<int>(_months.size()) - 1);
}

QPoint ChartWidget::slot_centre(int slot) const {
    return _centre(slot, _plot());
}

// The plot's place measures every value label, and its scale reads every value: a paint works it out once.
QPoint ChartWidget::_centre(int slot, const QRect& plot) const {
    const double slot_width =
        _months.empty() ? 0 : static_cast<double>(plot.width()) / static_cast<double>(_months.size());
    return QPoint(plot.left() + static_cast<int>((slot + 0.5) * slot_width), plot.center().y());
}

std::vector<std::pair<int, QString>> ChartWidget::month_labels() const {
    std::vector<std::pair<int, QString>> labels;
    if (_months.empty()) return labels;
    const QFontMetrics metrics(font());
    // One sample text sets the step for all labels, so spacing depends on the font and slot width,
    // not on which months are loaded.
    const int step = label_step(_slot_width(), metrics.horizontalAdvance(QStringLiteral("May 2025")));
    for (int slot = 0; slot < static_cast<int>(_months.size()); ++slot) {
        const std::int64_t month = _months[static_cast<std::size_t>(slot)];
        const std::int64_t year = year_of(month);
        // Step 3 picks January, April, July and October, wherever the data starts. Step 24 picks
        // January of even years. From step 12 on, the label is the year alone.
        const bool on_step =
            step <= 12 ? ((month % 12) + 12) % 12 % step == 0 : month % 12 == 0 && year % (step / 12) == 0;
        if (!on_step) continue;
        labels.emplace_back(slot, step < 12 ? short_month(month) + ' ' + QString::number(year)
                                            : QString::number(year));
    }
    return labels;
}

int ChartWidget::_y_of(double value, const QRect& plot, double low, double high) const {
    // high must differ from low, as their difference is the divisor. Widget y grows downwards, so
    // the share is taken off the bottom: 25 on a 0 to 100 scale, in a plot 200 px high with its
    // bottom at 250, lands at 200.
    const double share = (value - low) / (high - low);
    return plot.bottom() - static_cast<int>(std::lround(share * plot.height()));
}

void ChartWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), theme::CARD);
    if (_months.empty()) {
        painter.setPen(AXIS_TEXT);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No months on record"));
        return;
    }
    // Data and grid lines share the first and last tick as their scale, so they line up. The axes
    // are painted first and the hover box last, because later painting covers earlier.
    const QRect plot = _plot();
    const std::vector<double> ticks = _ticks();
    _paint_axes(painter, plot, ticks);
    if (_kind == Kind::bars)
        _paint_bars(painter, plot, ticks.front(), ticks.back());
    else
        _paint_lines(painter, plot, ticks.front(), ticks.back());
    _paint_legend(painter);
    _paint_hover(painter, plot);
}

void ChartWidget::_paint_axes(QPainter& painter, const QRect& plot, const std::vector<double>& ticks) const {
    const QFontMetrics metrics(font());
    const QStringList labels = value_labels();
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const int y = _y_of(ticks[i], plot, ticks.front(), ticks.back());
        painter.setPen(QPen(ticks[i] == 0 ? AXIS_TEXT : GRID, 1));
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(AXIS_TEXT);
        const QRect label(0, y - metrics.height() / 2, plot.left() - 8, metrics.height());
        // value_labels builds its texts from the same ticks, so position i matches in both lists.
        painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, labels[static_cast<int>(i)]);
    }
    int right_of_last = -1;
    for (const auto& [slot, text] : month_labels()) {
        const int width = metrics.horizontalAdvance(text);
        const int centre = _centre(slot, plot).x();
        // Labels are pushed back inside the widget: at width 400, a 50 px label centred on 390
        // starts at 348 instead of 365. That can bring it close to its neighbour, so the next line
        // drops a label that would crowd the last one drawn.
        const int x = std::max(0, std::min(centre - width / 2, this->width() - width - 2));
        if (x < right_of_last + 6) continue;
        painter.setPen(GRID);
        painter.drawLine(centre, plot.bottom(), centre, plot.bottom() + 4);
        painter.setPen(AXIS_TEXT);
        painter.drawText(QRect(x, plot.bottom() + 6, width, metrics.height()), Qt::AlignCenter, text);
        right_of_last = x + width;
    }
}

void ChartWidget::_paint_bars(QPainter& painter, const QRect& plot, double low, double high) const {
    const double slot = _slot_width();
    // The bars of a month fill 80% of its slot, with 10% free on each side. With 40 px slots and
    // two series, each bar gets 16 px and the second starts 20 px into the slot.
    const double group = slot * 0.8;
    const double bar = group / static_cast<double>(std::max<std::size_t>(1, _series.size()));
    const int zero = _y_of(0, plot, low, high);
    for (std::size_t s = 0; s < _series.size(); ++s) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(_series[s].colour);
        // Stops at the shorter of the two lists, so a series with fewer values than months leaves
        // the remaining slots empty.
        for (std::size_t m = 0; m < _months.size() && m < _series[s].values.size(); ++m) {
            const std::optional<double>& value = _series[s].values[m];
            if (!value) continue;
            const double left =
                plot.left() + slot * static_cast<double>(m) + slot * 0.1 + bar * static_cast<double>(s);
            const int y = _y_of(*value, plot, low, high);
            // Taking the smaller y as the top lets negative values hang below the zero line with a
            // positive height.
            painter.drawRect(QRectF(left, std::min(y, zero), std::max(1.0, bar - 1), std::abs(zero - y)));
        }
    }
}

void ChartWidget::_paint_lines(QPainter& painter, const QRect& plot, double low, double high) const {
    // Dots are 5 px across and would run together in narrower slots.
    const bool dots = _slot_width() >= 8;
    for (const ChartSeries& series : _series) {
        QPainterPath path;
        bool started = false;
        for (std::size_t m = 0; m < _months.size() && m < series.values.size(); ++m) {
            // A month without a value gets no point, and the line joins the months on either side
            // directly.
            if (!series.values[m]) continue;
            const QPointF point(_centre(static_cast<int>(m), plot).x(),
                                _y_of(*series.values[m], plot, low, high));
            // The first present value must move the path, since a line from an empty path would
            // start at the widget's corner.
            started ? path.lineTo(point) : path.moveTo(point);
            started = true;
            if (dots) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(series.colour);
                painter.drawEllipse(point, 2.5, 2.5);
            }
        }
        // The dots leave a filled brush set, which would make drawPath fill the area under the
        // line.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(series.colour, 2));
        painter.drawPath(path);
    }
}

void ChartWidget::_paint_legend(QPainter& painter) const {
    const QFontMetrics metrics(font());
    int x = _plot().left();
    for (const ChartSeries& series : _series) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(series.colour);
        painter.drawRoundedRect(QRect(x, 6, 10, 10), 2, 2);
        painter.setPen(theme::TEXT);
        const int width = metrics.horizontalAdvance(series.name);
        painter.drawText(QRect(x + 15, 0, width + 2, LEGEND_HEIGHT), Qt::AlignLeft | Qt::AlignVCenter,
                         series.name);
        // Each entry advances by its 15 px swatch space, its name and an 18 px gap, so a 60 px
        // name puts the next swatch 93 px on.
        x += 15 + width + 18;
    }
}

void ChartWidget::_paint_hover(QPainter& painter, const QRect& plot) const {
    const QString text = hover_text();
    // Must come before _hover is dereferenced: the text is empty whenever no slot is hovered.
    if (text.isEmpty()) return;
    const int x = _centre(*_hover, plot).x();
    painter.setPen(QPen(AXIS_TEXT, 1, Qt::DashLine));
    painter.drawLine(x, plot.top(), x, plot.bottom());
    const QFontMetrics metrics(font());
    const QStringList lines = text.split('\n');
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // The extra 16 and 10 px match the 8 and 5 px insets of the text below; change them together.
    QRect box(0, plot.top() + 4, width + 16, metrics.height() * static_cast<int>(lines.size()) + 10);
    // Beside the guide, on whichever side has room.
    box.moveLeft(x + 10 + box.width() <= plot.right() ? x + 10 : x - 10 - box.width());
    painter.setPen(QPen(GRID, 1));
    painter.setBrush(HOVER_BG);
    painter.drawRoundedRect(box, 6, 6);
    painter.setPen(theme::TEXT);
    painter.drawText(box.adjusted(8, 5, -8, -5), Qt::AlignLeft | Qt::AlignTop, text);
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event) {
    const std::optional<int> slot = slot_at(event->position().toPoint());
    // Repaints only when the slot changes, including to or from none, so moves within one month
    // cost no painting.
    if (slot != _hover) {
        _hover = slot;
        update();
    }
}

void ChartWidget::leaveEvent(QEvent*) {
    // No move event follows once the pointer has left, so the guide would otherwise stay on
    // screen.
    _hover.reset();
    update();
}

} // namespace paylune
