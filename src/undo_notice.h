#pragma once
// A short line at the bottom of the window's content area saying what an undo or redo did; it lies over
// the screen (no layout row), so nothing moves, and fades out after a few seconds.

#include <QLabel>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QTimer;

namespace paylune {

class UndoNotice : public QLabel {
    Q_OBJECT
public:
    /// How long the notice stays before it fades.
    static constexpr int SHOWN_MS = 3000;

    /// Lies over the bottom of area, which it follows as it resizes.
    explicit UndoNotice(QWidget* area);

    /// Shows the text, raised over the screen, and starts the time before it fades.
    void announce(const QString& text);

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _place();
    void _fade();

    QGraphicsOpacityEffect* _opacity;
    QPropertyAnimation* _fading;
    QTimer* _timer;
};

} // namespace paylune
