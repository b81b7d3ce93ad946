#pragma once
// Answering modal windows in the Qt Test programs: a handler armed for the next modal window, and the
// message-box answerers built on one way of recording a box and one way of answering it.

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

namespace paylune::testing {

/// Arms a handler for the next modal window of type T; call it before the call that blocks in exec().
/// The handler may use QVERIFY/QCOMPARE: a window it leaves open is rejected so exec() cannot hang.
/// Without a window by the deadline the watch lapses and the handler is never called.
template <typename T>
void when_modal(std::function<void(T*)> handler, bool* seen = nullptr, int timeout_ms = 5000) {
    if (seen) *seen = false;
    auto* timer = new QTimer;
    timer->setInterval(10);
    QDeadlineTimer deadline(timeout_ms);
    QObject::connect(timer, &QTimer::timeout, [=]() {
        T* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window && !deadline.hasExpired()) return;
        timer->stop();
        timer->deleteLater();
        if (seen) *seen = (window != nullptr);
        if (!window) return;
        handler(window);
        if (window->isVisible()) window->done(QDialog::Rejected);
    });
    timer->start();
}

/// What a message box showed.
struct SeenBox {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* owner = nullptr; ///< the box's parent window
    Qt::TextFormat text_format = Qt::AutoText;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
};

/// Records what the box shows.
inline SeenBox record_box(const QMessageBox* box) {
    SeenBox seen;
    seen.shown = true;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.owner = box->parentWidget();
    seen.text_format = box->textFormat();
    seen.default_button = box->standardButton(box->defaultButton());
    return seen;
}

/// Closes the box with its button, as a click would; a box without that button is rejected.
inline void press_box_button(QMessageBox* box, QMessageBox::StandardButton button) {
    if (QAbstractButton* b = box->button(button))
        b->click();
    else
        box->reject();
}

/// Answers the next message box with the given button and records what it showed in `seen`, which
/// must outlive the box (or the watch, when no box comes).
inline void answer_box(SeenBox* seen, QMessageBox::StandardButton button = QMessageBox::Ok,
                       int timeout_ms = 5000) {
    when_modal<QMessageBox>(
        [=](QMessageBox* box) {
            *seen = record_box(box);
            press_box_button(box, button);
        },
        nullptr, timeout_ms);
}

/// Runs the action, answering with the button and recording a message box that comes up within
/// `watch_ms`; when none came by the time the action returns, waits the watch out first.
inline SeenBox box_during(const std::function<void()>& action, int watch_ms = 300,
                          QMessageBox::StandardButton button = QMessageBox::Ok) {
    SeenBox seen;
    answer_box(&seen, button, watch_ms);
    action();
    if (!seen.shown) QTest::qWait(watch_ms + 50);
    return seen;
}

/// While it lives, answers every message box with the given button and records what the last one
/// showed. Message boxes here are raised synchronously by a click, so by the time the click returns
/// the box has been seen and answered; no timer outlives the catcher.
class BoxCatcher {
public:
    explicit BoxCatcher(QMessageBox::StandardButton answer = QMessageBox::Ok) : _answer(answer) {
        _timer.setInterval(5);
        QObject::connect(&_timer, &QTimer::timeout, [this] { _poll(); });
        _timer.start();
    }

    int count() const { return _count; }
    const SeenBox& last() const { return _last; }
    QString title() const { return _last.title; }
    QString text() const { return _last.text; }
    QMessageBox::Icon icon() const { return _last.icon; }
    QWidget* owner() const { return _last.owner; }
    Qt::TextFormat text_format() const { return _last.text_format; }
    QMessageBox::StandardButton default_button() const { return _last.default_button; }

private:
    void _poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        ++_count;
        _last = record_box(box);
        press_box_button(box, _answer);
    }

    QTimer _timer;
    QMessageBox::StandardButton _answer;
    int _count = 0;
    SeenBox _last;
};

} // namespace paylune::testing
