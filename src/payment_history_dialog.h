#pragma once
// A recurring payment's history: every month on record holding its entry, the figures under the list,
// when its balance is cleared, and scheduled against paid for its last 24 months.

#include <QDialog>

#include "clock.h"
#include "database.h"
#include "payment_history.h"

class QLabel;
class QTreeWidget;

namespace paylune {

class ChartWidget;

/// Made once by its screen and shown again for each payment: the window, and its picture on the display,
/// outlive a showing, so only the contents are built anew.
class PaymentHistoryDialog : public QDialog {
    Q_OBJECT
public:
    explicit PaymentHistoryDialog(QWidget* parent);
    PaymentHistoryDialog(QWidget* parent, const RecurringPayment& payment, const PaymentHistory& history,
                         const LocalTime& today);

    /// Shows the payment's history, in place of what an earlier showing held, at the dialog's own size in
    /// the middle of the screen.
    void fill(const RecurringPayment& payment, const PaymentHistory& history, const LocalTime& today);
    /// Drops the contents (the months' rows most of all) until the next fill.
    void empty();

private:
    QWidget* _build_heading(const RecurringPayment& payment);
    QWidget* _build_list(const PaymentHistory& history);
    QWidget* _build_figures(const PaymentHistorySummary& summary, const LocalTime& today);
    QWidget* _build_projection(const RecurringPayment& payment, const LocalTime& today);
    QWidget* _build_chart(const PaymentHistory& history);

    QTreeWidget* _tree = nullptr;
    ChartWidget* _chart = nullptr;
};

} // namespace paylune
