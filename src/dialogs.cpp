/*
 * Builds fixed-size modal forms for entering a month's entry and for marking one paid, and turns
 * the typed text into a checked result. The base form stacks its rows from the top in the order
 * its helpers are called, so a derived constructor adds its fields first and the button row last.
 * The confirm button and the Return key both lead to the derived form's _save, which either shows
 * an error and leaves the form open, or fills result and accepts. Nothing here writes to the
 * store; acting on result is left to whoever opened the form.
 */
#include "dialogs.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app_style.h"
#include "categories.h"
#include "message_box.h"
#include "money.h"
#include "qt_text.h"
#include "theme.h"

namespace paylune {
namespace {

// "Cancel" has always stood at its text's least room: 60 for the label and 4 each side.
constexpr int CANCEL_WIDTH = 68;

} // namespace

void _center(QWidget* window, int w, int h) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, w, h);
    // Floor division: an odd difference drops the half pixel to the left and above.
    auto floor_half = [](int difference) { return difference >= 0 ? difference / 2 : (difference - 1) / 2; };
    window->setFixedSize(w, h);
    // C++ division truncates towards zero, hence the extra 1 for a window larger than its screen:
    // a difference of -61 gives -31, not -30, while 1501 gives 750.
    window->move(area.x() + floor_half(area.width() - w), area.y() + floor_half(area.height() - h));
}

void _make_modal(QDialog* dialog, const QString& title, int width, int height) {
    dialog->setWindowTitle(title);
    // This replaces every flag the dialog had, so Qt::Dialog must be named again. Qt hides a
    // visible window when its flags change, so this belongs before the dialog is shown.
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    dialog->setModal(true);
    dialog->setSizeGripEnabled(false);
    _center(dialog, width, height);
}

FormDialog::FormDialog(QWidget* parent, const QString& title, int width, int height) : QDialog(parent) {
    _make_modal(this, title, width, height);
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    // Keeps the layout from imposing its own size limits on the size _make_modal has just fixed.
    _layout->setSizeConstraint(QLayout::SetNoConstraint);
}

QLabel* FormDialog::_add_label(const QString& text, int margin_above) {
    auto* label = new QLabel(text, this);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _layout->addWidget(theme::with_margins(label, 20, margin_above, 20, 0));
    return label;
}

QLineEdit* FormDialog::_field(const QString& label, const QString& value, const QString& placeholder,
                              const QString& object_name) {
    _add_label(label, 8);
    auto* entry = new QLineEdit(value, this);
    entry->setObjectName(object_name);
    // A screen reader reads the field by the label's words before any bracket; the rest is its description.
    QString words = label;
    // "Amount (£):" gives "Amount"; "Name:" has no bracket, so the whole text is kept and only the
    // colon goes.
    words = words.left(words.indexOf('(') < 0 ? words.size() : words.indexOf('(')).remove(':').trimmed();
    entry->setAccessibleName(words);
    entry->setAccessibleDescription(label);
    entry->setPlaceholderText(placeholder);
    entry->setMinimumHeight(28);
    _layout->addWidget(theme::with_margins(entry, 20, 2, 20, 0));
    return entry;
}

QComboBox* FormDialog::_add_category_menu(const QString& selected_label) {
    auto* menu = new QComboBox(this);
    menu->setObjectName("cat_var");
    menu->setAccessibleName(QStringLiteral("Category"));
    for (std::string_view label : CAT_LABELS)
        menu->addItem(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
    // Must follow the filling of the list: a text that matches no item changes nothing, which
    // leaves the first category selected.
    menu->setCurrentText(selected_label);
    menu->setMinimumHeight(28);
    _layout->addWidget(theme::with_margins(menu, 20, 2, 20, 0));
    return menu;
}

void FormDialog::_add_button_row(const QString& confirm_text, int margin_above, int margin_below) {
    auto* row_holder = new QWidget(this);
    auto* row = new QHBoxLayout(row_holder);
    row->setContentsMargins(20, margin_above, 20, margin_below);
    row->setSpacing(10);
    auto* confirm = new QPushButton(confirm_text, row_holder);
    confirm->setObjectName("save_btn");
    auto* cancel = theme::make_button(row_holder, "Cancel", CANCEL_WIDTH, 30, theme::CANCEL_BUTTON, 6, 13);
    cancel->setObjectName("cancel_btn");
    // Push buttons in a dialog are auto-default unless told otherwise and would handle Return
    // themselves; with that off, the key reaches keyPressEvent.
    for (QPushButton* button : {confirm, cancel})
        button->setAutoDefault(false);
    confirm->setFixedHeight(30);
    confirm->setMinimumWidth(100);
    confirm->setCursor(Qt::PointingHandCursor);
    row->addWidget(confirm);
    row->addWidget(cancel);
    row->addStretch(1);
    _layout->addWidget(row_holder);
    // The form is stacked from the top; spare height stays below the buttons.
    _layout->addStretch(1);
    connect(confirm, &QPushButton::clicked, this, &FormDialog::_save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FormDialog::_add_space(int pixels) {
    _layout->addSpacing(pixels);
}

void FormDialog::_refuse(const QString& message) {
    show_box(this, QMessageBox::Critical, "Error", message);
}

// A line edit passes Return on after handling it, so pressing it inside a field also saves. These
// keys don't go on to QDialog, which has its own handling for them.
void FormDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        _save();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

namespace {

// A missing entry, a missing day and a stored day of 0 all show as an empty field, which _save
// reads back as no day.
QString day_text(const std::optional<MonthEntry>& entry) {
    if (!entry || entry->day_of_month.value_or(0) == 0) return {};
    return QString::number(*entry->day_of_month);
}

} // namespace

// Without an entry the form starts blank with "Other" selected; with one, each field starts from
// the stored value.
EntryDialog::EntryDialog(QWidget* parent, const QString& title, const std::optional<MonthEntry>& entry)
    : FormDialog(parent, title, 420, 360) {
    _name = _field("Name:", entry ? q(entry->name) : QString(), QString(), "name_var");
    _amount = _field("Amount (£):", entry ? q(two_decimals(entry->amount)) : QString(), "e.g. 450.00",
                     "amount_var");
    _day = _field("Day of month (1–31, when it goes out — optional):", day_text(entry), "e.g. 1", "day_var");
    _add_label("Category:", 8);
    _category = _add_category_menu(q(entry ? category_form_label(entry->category.value_or("")) : "Other"));
    _add_button_row("Save", 16, 16);
    _name->setFocus();
}

// Checks run in field order and the first failure ends the save, so result is set only when every
// field has passed.
void EntryDialog::_save() {
    const std::string name = trimmed(_name->text().toStdString());
    if (name.empty()) return _refuse("Name is required.");
    const std::optional<double> amount = parse_amount(_amount->text().toStdString());
    if (!amount) return _refuse("Enter a valid amount (numbers only).");
    const std::string day = trimmed(_day->text().toStdString());
    // Stays absent when the field is blank. "31" is kept, while "0", "32" or text that doesn't
    // parse is refused.
    std::optional<std::int64_t> day_of_month;
    if (!day.empty()) {
        day_of_month = parse_whole(day);
        if (!day_of_month || *day_of_month < 1 || *day_of_month > 31)
            return _refuse("Day must be a number between 1 and 31.");
    }
    result = EntryFormResult{name, *amount, category_key_for_label(_category->currentText().toStdString()),
                             day_of_month};
    accept();
}

MarkPaidDialog::MarkPaidDialog(QWidget* parent, const MonthEntry& entry)
    : FormDialog(parent, "Mark as Paid", 360, 220) {
    auto* name = new QLabel(QStringLiteral("'%1'").arg(q(entry.name)), this);
    name->setObjectName("_name_lbl");
    // Without this, QLabel would guess the format and could render a name containing tags as rich
    // text.
    name->setTextFormat(Qt::PlainText);
    name->setFont(theme::ui_font(14, true));
    _layout->addWidget(theme::with_margins(name, 20, 18, 20, 4));

    auto* scheduled = new QLabel(
        QStringLiteral("Scheduled: %1   |   Enter what you actually paid:").arg(q(money_text(entry.amount))),
        this);
    scheduled->setObjectName("_scheduled_lbl");
    scheduled->setFont(theme::ui_font(11));
    theme::set_label_colour(scheduled, theme::SECONDARY_TEXT);
    _layout->addWidget(theme::with_margins(scheduled, 20, 0, 20, 0));

    _paid = new QLineEdit(q(two_decimals(entry.amount)), this);
    _paid->setObjectName("paid_var");
    _paid->setAccessibleName(QStringLiteral("Amount paid"));
    _paid->setFont(theme::ui_font(15));
    _paid->setMinimumHeight(32);
    _layout->addWidget(theme::with_margins(_paid, 20, 12, 20, 12));
    _add_button_row("Mark Paid", 0, 16);
    // Typing replaces the scheduled amount; Return at once accepts it.
    _paid->selectAll();
    _paid->setFocus();
}

void MarkPaidDialog::_save() {
    const std::optional<double> paid = parse_amount(_paid->text().toStdString());
    if (!paid) return _refuse("Enter a valid amount.");
    // Set before accept, so the amount is already there when the dialog closes.
    result = *paid;
    accept();
}

// Taking an item makes this loop its owner, so both widget and item are deleted here. Spacers and
// nested layouts have no widget, and deleting null does nothing; widgets inside a nested layout
// are not reached. Deletion is immediate, so don't call this from a signal of a widget the layout
// holds.
void delete_contents(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// The caller places the returned row in its own layout. Close ends the dialog as accepted, not
// rejected.
QWidget* make_close_row(QDialog* dialog) {
    auto* holder = new QWidget(dialog);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), holder);
    close->setObjectName("close_btn");
    close->setFixedSize(100, 30);
    close->setCursor(Qt::PointingHandCursor);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    row->addWidget(close);
    return holder;
}

} // namespace paylune
