/*
 * Shows a payment's stored values as editable text and turns what was typed back into a
 * RecurringFormResult. The constructor builds the fields, filled by the prefill helpers, and
 * _save() later reads them one after another, stopping at the first that is refused. The helpers
 * and readers must agree on what blank means: a blank day is read as absent, while a blank balance
 * is read as 0.0.
 */
#include "recurring_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "categories.h"
#include "money.h"

namespace paylune {
namespace {

constexpr int DIALOG_WIDTH = 440;
constexpr int DIALOG_HEIGHT = 580;

QString from_utf8(const std::string& text) {
    return QString::fromStdString(text);
}
std::string utf8(const QLineEdit* field) {
    return field->text().toStdString();
}

// Unlike the balance, an amount of zero is shown, since a blank box here stands for a new payment.
QString amount_prefill(const std::optional<RecurringPayment>& payment) {
    return payment ? from_utf8(two_decimals(payment->amount)) : QString();
}

// An absent balance and a balance of 0 both show as blank, and read_balance() gives 0.0 for blank,
// so a payment that had no balance comes out of an untouched form with 0.0.
QString balance_prefill(const std::optional<RecurringPayment>& payment) {
    if (!payment || !payment->outstanding_balance || *payment->outstanding_balance == 0) return {};
    return from_utf8(two_decimals(*payment->outstanding_balance));
}

// A stored day of 0 is shown as blank because read_day() would refuse "0"; saved untouched, it
// becomes an absent day.
QString day_prefill(const std::optional<RecurringPayment>& payment) {
    if (!payment || !payment->day_of_month || *payment->day_of_month == 0) return {};
    return QString::number(*payment->day_of_month);
}

QString text_prefill(const std::optional<std::string>& value) {
    return value ? from_utf8(*value) : QString();
}

QString category_prefill(const std::optional<RecurringPayment>& payment) {
    if (!payment || !payment->category) return QStringLiteral("Other");
    return from_utf8(category_form_label(*payment->category));
}

/// Blank is absent; otherwise a whole number from 1 to 31, or nothing when it is not one.
std::optional<std::optional<std::int64_t>> read_day(const std::string& typed) {
    const std::string text = trimmed(typed);
    // The outer optional says whether the text was accepted, the inner one whether there is a day:
    // "" gives an accepted absent day, "31" gives 31, and "0" or "32" gives an empty outer
    // optional. The type is spelled out because a plain {} or nullopt here would empty the outer
    // one and turn blank into a refusal.
    if (text.empty()) return std::optional<std::int64_t>{};
    const std::optional<std::int64_t> day = parse_whole(text);
    if (!day || *day < 1 || *day > 31) return std::nullopt;
    return day;
}

/// Blank is 0.0; otherwise the amount input rule.
std::optional<double> read_balance(const std::string& typed) {
    const std::string text = trimmed(typed);
    if (text.empty()) return 0.0;
    return parse_amount(text);
}

} // namespace

RecurringDialog::RecurringDialog(QWidget* parent, const QString& title,
                                 const std::optional<RecurringPayment>& payment)
    : FormDialog(parent, title, DIALOG_WIDTH, DIALOG_HEIGHT) {
    _build(payment);
}

void RecurringDialog::_build(const std::optional<RecurringPayment>& payment) {
    // Gives the conditionals below an empty optional of the same type as the payment's own, so
    // that add mode leaves those fields blank.
    const std::optional<std::string> none;
    name_var = _field("Name:", payment ? from_utf8(payment->name) : QString(), {}, "name_var");
    amount_var = _field("Amount (£):", amount_prefill(payment), "e.g. 450.00", "amount_var");
    day_var = _field("Day of month (1–31, when it goes out):", day_prefill(payment), "e.g. 1", "day_var");
    balance_var = _field("Outstanding balance (£, for debts/cards — optional):", balance_prefill(payment),
                         "e.g. 2880.00", "balance_var");
    start_var = _field("Start month (YYYY-MM, leave blank = always):",
                       text_prefill(payment ? payment->start_month : none), "e.g. 2025-01", "start_var");
    end_var = _field("Last payment month (YYYY-MM, leave blank = ongoing):",
                     text_prefill(payment ? payment->end_month : none), "e.g. 2029-04", "end_var");
    notes_var = _field("Notes:", text_prefill(payment ? payment->notes : none), {}, "notes_var");
    _add_label("Category:", 8);
    cat_var = _add_category_menu(category_prefill(payment));
    // An absent flag opens unticked, as if it were 0. In add mode active_var stays null, which
    // _save() takes as active.
    if (payment) _add_active_box(payment->is_active.value_or(0) != 0);
    _add_button_row("Save", 14, 14);
    name_var->setFocus();
}

void RecurringDialog::_add_active_box(bool ticked) {
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(20, 10, 20, 0);
    active_var = new QCheckBox("Active", holder);
    active_var->setObjectName("active_var");
    active_var->setChecked(ticked);
    row->addWidget(active_var, 0, Qt::AlignLeft);
    _layout->addWidget(holder);
}

// Each refusal returns before result is assigned and before accept(), so a result from this dialog
// has passed every check.
void RecurringDialog::_save() {
    const std::string name = trimmed(utf8(name_var));
    if (name.empty()) return _refuse("Name is required.");
    const std::optional<double> amount = parse_amount(utf8(amount_var));
    if (!amount) return _refuse("Enter a valid amount.");
    const auto day = read_day(utf8(day_var));
    // Tests the outer optional only: a blank day passes, and *day below is then an absent day.
    if (!day) return _refuse("Day must be 1–31.");
    const std::optional<double> balance = read_balance(utf8(balance_var));
    if (!balance) return _refuse("Enter a valid balance.");
    const MonthKeyReading start = _parse_month(utf8(start_var));
    if (!start.acceptable) return _refuse("Start month must be YYYY-MM (e.g. 2025-01).");
    const MonthKeyReading end = _parse_month(utf8(end_var));
    if (!end.acceptable) return _refuse("Last payment month must be YYYY-MM (e.g. 2029-04).");

    // Filled before accept(), so that whoever is told of the dialog's closing already finds it.
    result = RecurringFormResult{
        .name = name,
        .amount = *amount,
        .category = category_key_for_label(cat_var->currentText().toStdString()),
        .day_of_month = *day,
        .outstanding_balance = *balance,
        .start_month = start.key,
        .end_month = end.key,
        .notes = trimmed(utf8(notes_var)),
        .is_active = active_var ? (active_var->isChecked() ? 1 : 0) : 1,
    };
    accept();
}

} // namespace paylune
