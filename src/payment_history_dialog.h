#pragma once
// A recurring payment's history: every month on record holding its entry, the figures under the list,
// when its balance is cleared, and scheduled against paid for its last 24 months.

#include <QDialog>

#include <vector>

#include "clock.h"
#include "database.h"
#include "payment_history.h"

class QLabel;
class QTreeWidget;

namespace paylune {

class ChartWidget;

/// Made once by its screen and shown again for each payment: the window, its picture on the display, the
/// table and the chart outlive a showing, so only the rows, the chart's data and the texts are made anew.
class PaymentHistoryDialog : public QDialog {
    Q_OBJECT
public:
    explicit PaymentHistoryDialog(QWidget* parent);
    PaymentHistoryDialog(QWidget* parent, const RecurringPayment& payment, const PaymentHistory& history,
                         const LocalTime& today);

    /// Shows the payment's history, in place of what an earlier showing held, at the dialog's own size in
    /// the middle of the screen.
    void fill(const RecurringPayment& payment, const PaymentHistory& history, const LocalTime& today);
    /// Drops the contents (the months' rows most of all) until the next fill, and the keyboard focus.
    void empty();

private:
    QWidget* _build_list();
    QWidget* _build_heading(const RecurringPayment& payment);
    QWidget* _build_figures(const PaymentHistorySummary& summary, const LocalTime& today);
    QWidget* _build_projection(const RecurringPayment& payment, const LocalTime& today);
    void _show_months(const PaymentHistory& history);
    void _show_chart(const PaymentHistory& history);

    QTreeWidget* _tree = nullptr;
    ChartWidget* _chart = nullptr;
    /// The texts of the payment shown (heading, figures, projection), made for each showing.
    std::vector<QWidget*> _texts;
};

} // namespace paylune
