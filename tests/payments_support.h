#pragma once
// Helpers for the recurring payment form and screen tests.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace paylune::testing {

/// While it lives, answers every message box with the given button and records what they showed.
/// Message boxes here are raised synchronously by a click, so by the time the click returns the
/// box has been seen and answered; no timer outlives the catcher.
class BoxCatcher {
public:
    explicit BoxCatcher(QMessageBox::StandardButton answer = QMessageBox::Ok) : _answer(answer) {
        _timer.setInterval(5);
        QObject::connect(&_timer, &QTimer::timeout, [this] { _poll(); });
        _timer.start();
    }

    int count() const { return _count; }
    QString title() const { return _title; }
    QString text() const { return _text; }
    QMessageBox::Icon icon() const { return _icon; }
    QWidget* owner() const { return _owner; }
    Qt::TextFormat text_format() const { return _format; }
    QMessageBox::StandardButton default_button() const { return _default; }

private:
    void _poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        ++_count;
        _title = box->windowTitle();
        _text = box->text();
        _icon = box->icon();
        _owner = box->parentWidget();
        _format = box->textFormat();
        _default = box->standardButton(box->defaultButton());
        if (QAbstractButton* button = box->button(_answer)) {
            button->click();
        } else {
            box->reject();
        }
    }

    QTimer _timer;
    QMessageBox::StandardButton _answer;
    int _count = 0;
    QString _title;
    QString _text;
    QMessageBox::Icon _icon = QMessageBox::NoIcon;
    QWidget* _owner = nullptr;
    Qt::TextFormat _format = Qt::AutoText;
    QMessageBox::StandardButton _default = QMessageBox::NoButton;
};

} // namespace paylune::testing
