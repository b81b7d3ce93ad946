#pragma once
// The history screen: every month on record with its totals, the selected month's detail, and its export.

#include <QFrame>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

#include "clock.h"
#include "database.h"
#include "screen_actions.h"
#include "trend.h"

class QLabel;
class QScrollArea;
class QTreeWidget;

namespace paylune {

class LaidOutLabel;
class TrendDialog;

class HistoryView : public QFrame {
    Q_OBJECT
public:
    /// Lists every month on record; a store failure here is thrown to the caller, so no empty screen is
    /// shown.
    explicit HistoryView(QWidget* parent = nullptr);

    /// Shows every month and its totals as the store holds them: read again unless nothing has been written
    /// to the file since the last read, the table refilled only where what it shows changed. Either way the
    /// table is left at its top with no month selected. A store failure is thrown to the caller and leaves
    /// the table as it was.
    void _load();
    /// Opens the chart of every month on record.
    void show_trend();
    const ScreenActions& actions() const { return *_actions; }
    static const std::vector<ActionRow<HistoryView>>& action_rows() { return _action_rows(); }

private:
    static const std::vector<ActionRow<HistoryView>>& _action_rows();
    void _style();
    void _build();
    QWidget* _build_toolbar();
    QWidget* _build_split();
    QWidget* _build_detail_card(QWidget* parent);
    void _read(bool always);
    std::vector<MonthListing> _listings_for(const ReadMark& mark, bool always);
    void _fill_table(std::vector<MonthListing> listings, const LocalTime& now);
    void _unselect();
    void _fit_list();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void _refresh();
    void _on_select();
    void _export();
    std::vector<TrendPoint> _trend_months() const;

    std::optional<ScreenActions> _actions;
    std::vector<MonthRecord> _months;
    // What the table shows, and the file's stamp and the month that was current when it was read.
    std::vector<MonthListing> _shown;
    ReadMark _last_read;
    QTreeWidget* _list = nullptr;
    TrendDialog* _trend_dialog = nullptr;
    QWidget* _list_bar = nullptr;
    QWidget* _split = nullptr;
    std::vector<int> _column_needs;
    QLabel* _detail_title = nullptr;
    QScrollArea* _detail_scroll = nullptr;
    LaidOutLabel* _detail_body = nullptr;
};

} // namespace paylune
