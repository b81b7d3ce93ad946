#include "undo_notice.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QTimer>

#include "theme.h"

namespace paylune {
namespace {

constexpr int FADE_MS = 600;
constexpr int BOTTOM_GAP = 24;

} // namespace

UndoNotice::UndoNotice(QWidget* area)
    : QLabel(area), _opacity(new QGraphicsOpacityEffect(this)),
      _fading(new QPropertyAnimation(_opacity, "opacity", this)), _timer(new QTimer(this)) {
    setObjectName("_undo_notice");
    setAccessibleName(QStringLiteral("Undo notice"));
    setFont(theme::ui_font(12));
    setAlignment(Qt::AlignCenter);
    setStyleSheet(
        QStringLiteral("QLabel#_undo_notice { background-color: %1; color: %2; border: 1px solid %3; "
                       "border-radius: 8px; padding: 8px 16px; }")
            .arg(theme::CARD.name(), theme::TEXT.name(), theme::ACCENT.name()));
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
    _fading->stop();
    _opacity->setOpacity(1.0);
    setText(text);
    adjustSize();
    _place();
    show();
    raise();
    _timer->start(SHOWN_MS);
}

bool UndoNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) _place();
    return QLabel::eventFilter(watched, event);
}

void UndoNotice::_place() {
    const QWidget* area = parentWidget();
    move((area->width() - width()) / 2, area->height() - height() - BOTTOM_GAP);
}

void UndoNotice::_fade() {
    _fading->start();
}

} // namespace paylune
