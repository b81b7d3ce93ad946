#pragma once
// The months as a chart: income, total out and total savings per month over the last 12 or 24 months
// on record or all of them, and the outgoings per category over the same months.

#include <QDialog>

#include <future>
#include <vector>

#include "database.h"
#include "trend.h"

class QComboBox;
class QLabel;
class QTreeWidget;

namespace paylune {

class ChartWidget;

/// Made once by the history and shown again: the window, and its picture on the display, outlive a
/// showing, so only the contents are built anew.
class TrendDialog : public QDialog {
    Q_OBJECT
public:
    /// An empty dialog, shown once filled.
    explicit TrendDialog(QWidget* parent);
    /// The overviews as get_month_overviews gives them; the outgoings per category are read for each range.
    TrendDialog(QWidget* parent, const std::vector<MonthOverview>& overviews);
    /// Every month on record in calendar order, oldest first, as trend_series gives them.
    TrendDialog(QWidget* parent, std::vector<TrendPoint> months);

    /// Shows the months (as the constructor takes them) in place of what an earlier showing held, on the
    /// first range, at the dialog's own size in the middle of the screen.
    void fill(std::vector<TrendPoint> months);
    /// Drops the contents until the next fill, once the read of all months under way has ended.
    void empty();

    /// The months a range choice shows: 12, 24, or 0 for all.
    static constexpr int RANGES[] = {12, 24, 0};

    /// Until the outgoings per category over all months, read on a worker thread as the dialog opens,
    /// have been read (at once when none is under way).
    void wait_for_all_months_read();

private:
    QWidget* _build_heading();
    QWidget* _build_categories();
    void _show_range();
    void _show_categories(const std::vector<TrendPoint>& points);
    void _read_all_months_ahead();

    std::vector<TrendPoint> _months;
    QComboBox* _range = nullptr;
    ChartWidget* _chart = nullptr;
    QLabel* _categories_title = nullptr;
    QTreeWidget* _categories = nullptr;
    /// Waited for on leaving: the read uses nothing of the dialog's.
    std::future<void> _all_months_read;
};

} // namespace paylune
