#pragma once

#include <QMessageBox>
#include <QString>

namespace paylune {

/// A modal message box owned by parent. Its text is always plain, so names show as typed, never as markup.
QMessageBox::StandardButton show_box(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                     const QString& text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                     QMessageBox::StandardButton default_button = QMessageBox::NoButton);

/// A yes/no question whose default answer is No, so a stray Return never deletes anything.
bool ask_yes_no(QWidget* parent, const QString& title, const QString& text);

} // namespace paylune
