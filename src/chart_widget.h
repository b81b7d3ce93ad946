#pragma once
// A small chart of money per month, drawn with QPainter: bars side by side or lines, a "£" value axis,
// month names along the bottom (as many as fit without touching), and the figures of the month under
// the pointer.

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace paylune {

/// One series: a value (or none) for each month of the chart.
struct ChartSeries {
    QString name;
    QColor colour;
    std::vector<std::optional<double>> values;
};

class ChartWidget : public QWidget {
    Q_OBJECT
public:
    enum class Kind { bars, lines };
    ChartWidget(Kind kind, QWidget* parent);

    /// The text shown while the pointer is over a month's slot; composed only when it is wanted.
    using HoverText = std::function<QString(int slot)>;

    /// Consecutive months (as month_index values), the series over them, and the text of each month's
    /// slot while the pointer is over it.
    void set_data(std::vector<std::int64_t> months, std::vector<ChartSeries> series, HoverText hover_text_of);

    /// The text of the month under the pointer; empty when the pointer is not over a month.
    QString hover_text() const;
    /// The month slot at a point of the widget, when the point is over the plot.
    std::optional<int> slot_at(const QPoint& point) const;
    /// The middle of a month's slot, in widget coordinates.
    QPoint slot_centre(int slot) const;
    /// The month labels drawn along the bottom, with the slots they stand under.
    std::vector<std::pair<int, QString>> month_labels() const;
    /// The value axis labels, bottom to top.
    QStringList value_labels() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRect _plot() const;
    std::vector<double> _ticks() const;
    double _slot_width() const;
    /// slot_centre within a plot already placed.
    QPoint _centre(int slot, const QRect& plot) const;
    int _y_of(double value, const QRect& plot, double low, double high) const;
    void _paint_axes(QPainter& painter, const QRect& plot, const std::vector<double>& ticks) const;
    void _paint_bars(QPainter& painter, const QRect& plot, double low, double high) const;
    void _paint_lines(QPainter& painter, const QRect& plot, double low, double high) const;
    void _paint_legend(QPainter& painter) const;
    void _paint_hover(QPainter& painter, const QRect& plot) const;

    Kind _kind;
    std::vector<std::int64_t> _months;
    std::vector<ChartSeries> _series;
    HoverText _hover_text_of;
    std::optional<int> _hover;
};

} // namespace paylune
