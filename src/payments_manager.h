#pragma once
// The recurring payments screen: the standing list from which new months are seeded.

#include <QFrame>

#include <optional>
#include <vector>

#include "database.h"
#include "screen_actions.h"

class QLabel;
class QTreeWidget;

namespace paylune {

class PaymentsManagerView : public QFrame {
    Q_OBJECT
public:
    explicit PaymentsManagerView(QWidget* parent = nullptr);

    /// Reads every payment again and rebuilds the table and the status label.
    void _load();
    /// Opens the history of the selected payment, or says to select one.
    void show_payment_history();

private:
    static const std::vector<ActionRow<PaymentsManagerView>>& _action_rows();
    void _style();
    void _build();
    QWidget* _build_toolbar();
    QWidget* _build_table();
    /// The selected payment, or absent after telling the user to select one.
    std::optional<RecurringPayment> _selected_or_tell();
    void _add();
    void _edit();
    void _delete();
    void _toggle_active();

    std::optional<ScreenActions> _actions;
    std::vector<RecurringPayment> _payments;
    QTreeWidget* _tree = nullptr;
    QLabel* _info_lbl = nullptr;
};

} // namespace paylune
