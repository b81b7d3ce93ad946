#pragma once
// The recurring payments screen: the standing list from which new months are seeded.

#include <QFrame>

#include <future>
#include <optional>
#include <utility>
#include <vector>

#include "clock.h"
#include "database.h"
#include "recorded_change.h"
#include "screen_actions.h"
#include "undo.h"

class QLabel;
class QTreeWidget;

namespace paylune {

class PaymentHistoryDialog;

class PaymentsManagerView : public QFrame {
    Q_OBJECT
public:
    explicit PaymentsManagerView(QWidget* parent = nullptr);

    /// Reads every payment again and rebuilds the table and the status label, unless nothing was written
    /// to the file and the month is the same since the last read.
    void _load();
    /// Opens the history of the selected payment, or says to select one.
    void show_payment_history();
    /// Waits for a read ahead of the selected payment's history under way to end.
    void wait_for_history_read();
    /// Where the changes made here are recorded; none by default.
    void set_undo_stack(undo::UndoStack* stack) { _undo = stack; }
    const ScreenActions& actions() const { return *_actions; }
    static const std::vector<ActionRow<PaymentsManagerView>>& action_rows() { return _action_rows(); }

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
    void _refresh();
    void _read(bool always);
    void _fill(const LocalTime& today);
    void _unselect();
    void _read_history_ahead();

    RecordedChange _change(const std::string& what, const std::string& name) const;

    std::optional<ScreenActions> _actions;
    undo::UndoStack* _undo = nullptr;
    std::vector<RecurringPayment> _payments;
    ReadMark _last_read;
    QTreeWidget* _tree = nullptr;
    QLabel* _info_lbl = nullptr;
    // The selected payment's history, read on a worker as its row is selected (the view's end waits for it).
    std::future<void> _history_read;
    PaymentHistoryDialog* _history_dialog = nullptr;
};

} // namespace paylune
