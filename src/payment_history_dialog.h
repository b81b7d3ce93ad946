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

class PaymentHistoryDialog : public QDialog {
    Q_OBJECT
public:
    PaymentHistoryDialog(QWidget* parent, const RecurringPayment& payment, const PaymentHistory& history,
                         const LocalTime& today);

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
