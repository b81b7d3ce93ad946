#pragma once
// The history screen: every month on record with its totals, the selected month's detail, and its export.

#include <QFrame>

#include <optional>
#include <vector>

#include "database.h"

class QLabel;
class QScrollArea;
class QTreeWidget;

namespace paylune {

class HistoryView : public QFrame {
    Q_OBJECT
public:
    explicit HistoryView(QWidget* parent = nullptr);

    /// Reads every month and its totals from the store again and refills the month table.
    void _load();
    /// Opens the chart of every month on record.
    void show_trend();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _style();
    void _build();
    QWidget* _build_toolbar();
    QWidget* _build_split();
    QWidget* _build_detail_card(QWidget* parent);
    void _fill_table();
    std::optional<MonthRecord> _selected_month() const;
    void _on_select();
    void _export();

    std::vector<MonthRecord> _months;
    QTreeWidget* _list = nullptr;
    QLabel* _detail_title = nullptr;
    QScrollArea* _detail_scroll = nullptr;
    QLabel* _detail_body = nullptr;
};

} // namespace paylune
