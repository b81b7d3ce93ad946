#pragma once
// "Update from recurring payments": the list of what would change in the month shown, a check box each.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "dialogs.h"
#include "month_fill.h"
#include "recorded_change.h"

class QCheckBox;

namespace paylune {

/// The dashboard action's text.
inline const QString UPDATE_FROM_RECURRING_TEXT = QStringLiteral("Update from recurring payments");
/// The action's shortcut, as the hints name it.
inline constexpr QKeyCombination UPDATE_FROM_RECURRING_KEY = Qt::CTRL | Qt::Key_U;

/// The empty-month hint over the dashboard's entry table.
QString empty_month_hint_text();

/// Lists the plan's additions and removals, all checked; Apply gives the checked ones.
class MonthFillDialog : public FormDialog {
    Q_OBJECT
public:
    /// month_title names the month shown, e.g. "June 2025".
    MonthFillDialog(QWidget* parent, const MonthFillPlan& plan, const QString& month_title);

    /// The checked rows when applied; absent when cancelled.
    std::optional<MonthFillPlan> result;

protected:
    void _save() override;

private:
    QWidget* _build_list();

    MonthFillPlan _plan;
    std::vector<QCheckBox*> _addition_boxes;
    std::vector<QCheckBox*> _removal_boxes;
};

/// The whole action for one month: reads the plan, says when there is nothing to do, otherwise asks
/// with the dialog and applies what was checked. True when the store may have changed (reload). A change
/// given gets the entries the apply removes and adds, once it is stored.
bool run_month_fill(QWidget* parent, std::int64_t month_id, const QString& month_title,
                    RecordedChange* change = nullptr);

} // namespace paylune
