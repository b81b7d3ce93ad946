#pragma once
// The history screen: every month on record with its totals, the selected month's detail, and its export.

#include <QFrame>

#include <optional>
#include <vector>

#include "database.h"
#include "screen_actions.h"

class QLabel;
class QScrollArea;
class QTreeWidget;

namespace paylune {

class HistoryView : public QFrame {
    Q_OBJECT
public:
    /// Lists every month on record; a store failure here is thrown to the caller, so no empty screen is
    /// shown.
    explicit HistoryView(QWidget* parent = nullptr);

    /// Reads every month and its totals from the store again and refills the month table; a store failure
    /// is thrown to the caller and leaves the table as it was.
    void _load();
    /// Opens the chart of every month on record.
    void show_trend();

private:
    static const std::vector<ActionRow<HistoryView>>& _action_rows();
    void _style();
    void _build();
    QWidget* _build_toolbar();
    QWidget* _build_split();
    QWidget* _build_detail_card(QWidget* parent);
    void _fill_table();
    void _fit_list();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void _refresh();
    void _on_select();
    void _export();

    std::optional<ScreenActions> _actions;
    std::vector<MonthRecord> _months;
    QTreeWidget* _list = nullptr;
    QWidget* _list_bar = nullptr;
    QWidget* _split = nullptr;
    std::vector<int> _column_needs;
    QLabel* _detail_title = nullptr;
    QScrollArea* _detail_scroll = nullptr;
    QLabel* _detail_body = nullptr;
};

} // namespace paylune
