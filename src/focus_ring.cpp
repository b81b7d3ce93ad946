/*
 * Follows the keyboard focus through one event filter on the application. Key and mouse presses
 * set _keyboard, which helps decide whether a focus change shows the ring or hides it; after that
 * the target's own move, resize and hide events keep the frame in step. The frame is a child of
 * the target's window, so it is made again when the focus goes to another window.
 */
#include "focus_ring.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>

#include "theme.h"

namespace paylune {

FocusRingFrame::FocusRingFrame(QWidget* window) : QWidget(window) {
    setObjectName("_focus_ring");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void FocusRingFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::ACCENT, WIDTH));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so the path lies half its width inside, 1 pixel for a width
    // of 2; otherwise the outer half would be clipped.
    const qreal half = WIDTH / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 6, 6);
}

FocusRing::FocusRing(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

FocusRing::~FocusRing() {
    qApp->removeEventFilter(this);
    delete _frame;
}

QWidget* FocusRing::shown_ring() const {
    return _frame && _frame->isVisible() ? _frame.data() : nullptr;
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    // A key used up by a shortcut arrives as ShortcutOverride with no KeyPress after it.
    case QEvent::ShortcutOverride:
        _keyboard = true;
        if (!shown_ring())
            if (QWidget* focused = QApplication::focusWidget()) _follow(focused);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        _keyboard = false;
        _hide();
        break;
    case QEvent::FocusIn: {
        auto* widget = qobject_cast<QWidget*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool by_key = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                            reason == Qt::ShortcutFocusReason;
        if (widget && widget == QApplication::focusWidget() && (by_key || _keyboard))
            _follow(widget);
        else if (widget && widget == QApplication::focusWidget())
            _hide();
        break;
    }
    case QEvent::Move:
    case QEvent::Resize:
        // Placing the frame sends its own move and resize events through here; they are not the
        // target's, so nothing loops.
        if (watched == _target) _place();
        break;
    case QEvent::Hide:
        if (watched == _target) _hide();
        break;
    default:
        break;
    }
    return false;
}

void FocusRing::_follow(QWidget* target) {
    if (!target->isVisible() || target->isWindow() || qobject_cast<FocusRingFrame*>(target)) return;
    _target = target;
    QWidget* window = target->window();
    if (!_frame || _frame->parentWidget() != window) {
        delete _frame;
        _frame = new FocusRingFrame(window);
    }
    _place();
    _frame->show();
    _frame->raise();
}

void FocusRing::_place() {
    if (!_target || !_frame) return;
    // The margin is 1 + 2 = 3: a 100 by 30 target at (20, 40) gets a 106 by 36 frame at (17, 37).
    const int margin = FocusRingFrame::GAP + FocusRingFrame::WIDTH;
    const QPoint at = _target->mapTo(_frame->parentWidget(), QPoint(0, 0));
    _frame->setGeometry(QRect(at, _target->size()).adjusted(-margin, -margin, margin, margin));
}

void FocusRing::_hide() {
    if (_frame) _frame->hide();
    _target = nullptr;
}

} // namespace paylune
