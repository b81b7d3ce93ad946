/*
 * Drives a label laid over its parent through show, wait, fade and hide. announce() resets any
 * fade in progress, sizes and places the label and starts the timer; its timeout starts the
 * opacity animation, whose end hides the widget. An event filter on the parent places the label
 * again on each resize.
 */
#include "undo_notice.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

#include "app_style.h"
#include "theme.h"

namespace paylune {
namespace {

constexpr int FADE_MS = 600;
constexpr int BOTTOM_GAP = 24;
constexpr int BORDER_WIDTH = 1;
constexpr int CORNER = 8;

} // namespace

UndoNotice::UndoNotice(QWidget* area)
    : QLabel(area), _opacity(new QGraphicsOpacityEffect(this)),
      _fading(new QPropertyAnimation(_opacity, "opacity", this)), _timer(new QTimer(this)) {
    setObjectName("_undo_notice");
    setAccessibleName(QStringLiteral("Undo notice"));
    setFont(theme::ui_font(12));
    setAlignment(Qt::AlignCenter);
    // The text stands 8 px above and below and 16 px beside, inside the 1 px border.
    setContentsMargins(BORDER_WIDTH + 16, BORDER_WIDTH + 8, BORDER_WIDTH + 16, BORDER_WIDTH + 8);
    QPalette palette = this->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, theme::TEXT);
    setPalette(palette);
    // Clicks pass through to the screen underneath while the notice covers it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGraphicsEffect(_opacity);
    _fading->setDuration(FADE_MS);
    _fading->setStartValue(1.0);
    _fading->setEndValue(0.0);
    connect(_fading, &QPropertyAnimation::finished, this, &QWidget::hide);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &UndoNotice::_fade);
    area->installEventFilter(this);
    hide();
}

void UndoNotice::announce(const QString& text) {
    // A fade still running would go on lowering the opacity set next, and hide the new text at its
    // end.
    _fading->stop();
    _opacity->setOpacity(1.0);
    setText(text);
    adjustSize();
    // Placing reads the label's own size, so it must follow adjustSize().
    _place();
    show();
    raise();
    _timer->start(SHOWN_MS);
}

bool UndoNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) _place();
    return QLabel::eventFilter(watched, event);
}

void UndoNotice::paintEvent(QPaintEvent* event) {
    {
        // The inner scope ends this painter before QLabel paints the text with its own.
        QPainter painter(this);
        theme::draw_bordered_box(&painter, rect(), BORDER_WIDTH, CORNER, theme::CARD, theme::ACCENT);
    }
    QLabel::paintEvent(event);
}

void UndoNotice::_place() {
    const QWidget* area = parentWidget();
    // In an 800 by 600 area, a 200 by 40 notice lands at (300, 536).
    move((area->width() - width()) / 2, area->height() - height() - BOTTOM_GAP);
}

void UndoNotice::_fade() {
    _fading->start();
}

} // namespace paylune
