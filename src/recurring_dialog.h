#pragma once
// The form in which the user adds or edits a recurring payment.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "dialogs.h"
#include "records.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace paylune {

/// What the recurring payment form gives when saved.
struct RecurringFormResult {
    std::string name;
    double amount = 0;
    std::string category;
    std::optional<std::int64_t> day_of_month;
    double outstanding_balance = 0;
    std::optional<std::string> start_month;
    std::optional<std::string> end_month;
    std::string notes;
    std::int64_t is_active = 1;
    bool operator==(const RecurringFormResult&) const = default;
};

/// Adds a payment (no record) or edits the given one; only edit mode has the "Active" box.
class RecurringDialog : public FormDialog {
    Q_OBJECT
public:
    explicit RecurringDialog(QWidget* parent, const QString& title = QStringLiteral("Recurring Payment"),
                             const std::optional<RecurringPayment>& payment = std::nullopt);

    std::optional<RecurringFormResult> result;

protected:
    void _save() override;

private:
    void _build(const std::optional<RecurringPayment>& payment);
    void _add_active_box(bool ticked);

    QLineEdit* name_var = nullptr;
    QLineEdit* amount_var = nullptr;
    QLineEdit* day_var = nullptr;
    QLineEdit* balance_var = nullptr;
    QLineEdit* start_var = nullptr;
    QLineEdit* end_var = nullptr;
    QLineEdit* notes_var = nullptr;
    QComboBox* cat_var = nullptr;
    QCheckBox* active_var = nullptr; ///< null in add mode
};

} // namespace paylune
