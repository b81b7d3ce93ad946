#include "dialogs.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "categories.h"
#include "theme.h"

namespace paylune {
namespace {

QWidget* margined(QWidget* widget, int left, int top, int right, int bottom) {
    widget->setContentsMargins(0, 0, 0, 0);
    auto* holder = new QWidget(widget->parentWidget());
    auto* box = new QVBoxLayout(holder);
    box->setContentsMargins(left, top, right, bottom);
    box->setSpacing(0);
    box->addWidget(widget);
    return holder;
}

} // namespace

void _center(QWidget* window, int w, int h) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, w, h);
    // Floor division: an odd difference drops the half pixel to the left and above.
    auto floor_half = [](int difference) { return difference >= 0 ? difference / 2 : (difference - 1) / 2; };
    window->setFixedSize(w, h);
    window->move(area.x() + floor_half(area.width() - w), area.y() + floor_half(area.height() - h));
}

FormDialog::FormDialog(QWidget* parent, const QString& title, int width, int height) : QDialog(parent) {
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setSizeGripEnabled(false);
    _center(this, width, height);
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    _layout->setSizeConstraint(QLayout::SetNoConstraint);
}

QLabel* FormDialog::_add_label(const QString& text, int margin_above) {
    auto* label = new QLabel(text, this);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _layout->addWidget(margined(label, 20, margin_above, 20, 0));
    return label;
}

QLineEdit* FormDialog::_field(const QString& label, const QString& value, const QString& placeholder,
                              const QString& object_name) {
    _add_label(label, 8);
    auto* entry = new QLineEdit(value, this);
    entry->setObjectName(object_name);
    entry->setPlaceholderText(placeholder);
    entry->setMinimumHeight(28);
    _layout->addWidget(margined(entry, 20, 2, 20, 0));
    return entry;
}

QComboBox* FormDialog::_add_category_menu(const QString& selected_label) {
    auto* menu = new QComboBox(this);
    menu->setObjectName("cat_var");
    for (const std::string& label : CAT_LABELS) menu->addItem(QString::fromStdString(label));
    menu->setCurrentText(selected_label);
    menu->setMinimumHeight(28);
    _layout->addWidget(margined(menu, 20, 2, 20, 0));
    return menu;
}

void FormDialog::_add_button_row(const QString& confirm_text, int margin_above, int margin_below) {
    _layout->addStretch(1);
    auto* row_holder = new QWidget(this);
    auto* row = new QHBoxLayout(row_holder);
    row->setContentsMargins(20, margin_above, 20, margin_below);
    row->setSpacing(10);
    auto* confirm = new QPushButton(confirm_text, row_holder);
    confirm->setObjectName("save_btn");
    auto* cancel = theme::make_button(row_holder, "Cancel", 100, 30, theme::CANCEL_BUTTON, 6, 13);
    cancel->setObjectName("cancel_btn");
    for (QPushButton* button : {confirm, cancel}) button->setAutoDefault(false);
    confirm->setFixedHeight(30);
    confirm->setMinimumWidth(100);
    confirm->setCursor(Qt::PointingHandCursor);
    row->addWidget(confirm);
    row->addWidget(cancel);
    row->addStretch(1);
    _layout->addWidget(row_holder);
    connect(confirm, &QPushButton::clicked, this, &FormDialog::_save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void FormDialog::_add_space(int pixels) { _layout->addSpacing(pixels); }

void FormDialog::_refuse(const QString& message) { QMessageBox::critical(this, "Error", message); }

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

} // namespace paylune
