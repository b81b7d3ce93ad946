/*
 * Shows the planned changes for a month as checked rows and carries out those left checked.
 * run_month_fill drives it: it reads the plan, runs the dialog and applies the result, with each
 * store call inside run_store_action. The dialog writes nothing to the store; _save only copies
 * the checked rows into result. It pairs box i with plan row i, so the box lists must keep the
 * order and length of _plan. A plan that went stale while the dialog was open ends in a warning
 * box.
 */
#include "month_fill_dialog.h"

#include <QCheckBox>
#include <QKeySequence>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "kept_text.h"
#include "message_box.h"
#include "money.h"
#include "qt_text.h"
#include "store_guard.h"
#include "theme.h"

namespace paylune {
namespace {

constexpr int DIALOG_WIDTH = 480;
constexpr int DIALOG_HEIGHT = 420;

/// Check box text is read for mnemonics: a name like "M&S" must keep its ampersand.
QString literal(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString addition_text(const RecurringPayment& payment) {
    // A missing day and a day of 0 both show as "no day".
    const std::int64_t day = payment.day_of_month.value_or(0);
    const QString when = day != 0 ? QStringLiteral("day %1").arg(day) : QStringLiteral("no day");
    // All three texts go in with one arg call, so a payment name containing "%2" is not taken for
    // a placeholder.
    return literal(
        QStringLiteral("%1  ·  %2  ·  %3").arg(q(payment.name), q(money_text(payment.amount)), when));
}

QString removal_text(const FillRemoval& removal) {
    return literal(QStringLiteral("%1  ·  %2  ·  %3")
                       .arg(q(removal.entry.name), q(money_text(removal.entry.amount)), q(removal.reason)));
}

QCheckBox* checked_box(QWidget* parent, const QString& text, const QString& object_name) {
    // The same payments show each month: each text is measured once for the run.
    auto* box = new theme::KeptTextCheckBox(text, parent);
    box->setObjectName(object_name);
    box->setChecked(true);
    box->setFont(theme::ui_font(13));
    return box;
}

QLabel* section_label(QWidget* parent, const QString& text) {
    QLabel* label = theme::make_label(parent, text, 12, theme::SECONDARY_TEXT, true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QString empty_month_hint_text() {
    // NativeText spells the shortcut the way the platform does, and the action's text is lowered
    // to sit inside the sentence.
    return QStringLiteral("No payments in this month yet — click here or press %1 to %2")
        .arg(QKeySequence(UPDATE_FROM_RECURRING_KEY).toString(QKeySequence::NativeText),
             UPDATE_FROM_RECURRING_TEXT.toLower());
}

MonthFillDialog::MonthFillDialog(QWidget* parent, const MonthFillPlan& plan, const QString& month_title)
    : FormDialog(parent, UPDATE_FROM_RECURRING_TEXT, DIALOG_WIDTH, DIALOG_HEIGHT), _plan(plan) {
    QLabel* title = theme::make_label(this, month_title, 16, theme::TEXT, true);
    title->setObjectName("_month_title");
    _layout->addWidget(theme::with_margins(title, 20, 16, 20, 2));
    QLabel* note = theme::make_label(this, QStringLiteral("The checked rows change when you press Apply."),
                                     12, theme::SECONDARY_TEXT);
    _layout->addWidget(theme::with_margins(note, 20, 0, 20, 8));
    _layout->addWidget(theme::with_margins(_build_list(), 20, 0, 20, 0), 1);
    // The button row has to be in the layout first: the stretch call below addresses whichever
    // item is last.
    _add_button_row(QStringLiteral("Apply"), 12, 16);
    // The list, not the space below the buttons, takes the spare height.
    _layout->setStretch(_layout->count() - 1, 0);
    // Focus starts on the topmost box. Additions are listed above removals, so a removal gets it
    // only when there are no additions; the outer test keeps front() off an empty vector.
    if (!_addition_boxes.empty() || !_removal_boxes.empty())
        (_addition_boxes.empty() ? _removal_boxes : _addition_boxes).front()->setFocus();
}

QWidget* MonthFillDialog::_build_list() {
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    if (!_plan.additions.empty()) rows->addWidget(section_label(list, QStringLiteral("Add to this month")));
    // emplace_back returns the stored pointer, so each box is recorded and shown in one step and
    // its index stays that of its payment.
    for (const RecurringPayment& payment : _plan.additions)
        rows->addWidget(_addition_boxes.emplace_back(
            checked_box(list, addition_text(payment), QStringLiteral("add_%1").arg(payment.id))));
    if (!_plan.removals.empty()) {
        // The gap separates two sections; with removals alone the heading starts at the top.
        if (!_plan.additions.empty()) rows->addSpacing(8);
        rows->addWidget(section_label(list, QStringLiteral("Remove from this month (unpaid)")));
    }
    for (const FillRemoval& removal : _plan.removals)
        rows->addWidget(_removal_boxes.emplace_back(
            checked_box(list, removal_text(removal), QStringLiteral("remove_%1").arg(removal.entry.id))));
    // Takes the spare height so that a short list stays packed at the top.
    rows->addStretch(1);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("_fill_list");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of list, which had no parent until now. Its layout is
    // already in place, as QScrollArea needs for the widget to show.
    scroll->setWidget(list);
    // The dialog shows through the list: the scroll area fills neither its viewport nor its widget.
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, which turns this property on.
    list->setAutoFillBackground(false);
    return scroll;
}

void MonthFillDialog::_save() {
    MonthFillPlan chosen{_plan.month_id, {}, {}};
    // With three additions and the second unchecked, rows 0 and 2 are copied, still in the plan's
    // order.
    for (std::size_t i = 0; i < _addition_boxes.size(); ++i)
        if (_addition_boxes[i]->isChecked()) chosen.additions.push_back(_plan.additions[i]);
    for (std::size_t i = 0; i < _removal_boxes.size(); ++i)
        if (_removal_boxes[i]->isChecked()) chosen.removals.push_back(_plan.removals[i]);
    // Set before accept() so that the caller finds it once exec() returns. With every box
    // unchecked it is present but holds no rows, unlike a cancelled dialog.
    result = std::move(chosen);
    accept();
}

bool run_month_fill(QWidget* parent, std::int64_t month_id, const QString& month_title,
                    RecordedChange* change) {
    std::optional<MonthFillPlan> plan;
    if (!run_store_action(parent, [&] { plan = plan_month_fill(month_id); })) return false;
    if (plan->empty()) {
        show_box(parent, QMessageBox::Information, QStringLiteral("Nothing to Update"),
                 QStringLiteral("%1 already matches the recurring payments; new ones are added on the "
                                "Payments screen.")
                     .arg(month_title));
        return false;
    }
    MonthFillDialog dialog(parent, *plan, month_title);
    dialog.exec();
    // Cancelling and applying with nothing checked both end here, with the store only read.
    if (!dialog.result || dialog.result->empty()) return false;
    bool outdated = false;
    run_store_action(parent, [&] {
        try {
            // An outdated plan writes nothing, so the watched rows read again would show no change.
            if (change) {
                std::vector<std::int64_t> removed;
                for (const FillRemoval& removal : dialog.result->removals)
                    removed.push_back(removal.entry.id);
                // Removed entries are watched before the apply, while their rows still exist.
                // Added ones can be reported only afterwards, since their ids come from the
                // inserts.
                change->watch_entries(removed);
            }
            const std::vector<std::int64_t> added = apply_month_fill(*dialog.result);
            if (change)
                for (std::int64_t id : added)
                    change->created_entry(id);
        } catch (const MonthFillOutdated&) {
            // Caught inside the action so that it does not reach run_store_action; the flag lets
            // the warning wait until the action is over.
            outdated = true;
        }
    });
    if (outdated)
        show_box(parent, QMessageBox::Warning, QStringLiteral("Changed"),
                 QStringLiteral("The month or its recurring payments changed while the list was open, so "
                                "nothing was changed; open the update again to see the current list."));
    // Also true after an outdated or failed apply, so the caller reloads and shows what the store
    // holds now.
    return true;
}

} // namespace paylune
