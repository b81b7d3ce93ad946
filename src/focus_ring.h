#pragma once
// The keyboard focus made visible: a ring in the accent colour round the button, field or table that has
// the focus, while the user works from the keyboard. Focus given by the mouse, or by the window at
// start-up, draws nothing, so the screens look as they always have until a key is pressed.

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace paylune {

/// The ring itself: a frame lying over the focused widget's edge, never taking a click.
class FocusRingFrame : public QWidget {
    Q_OBJECT
public:
    /// Gap between the widget and the ring, and the ring's width.
    static constexpr int GAP = 1;
    static constexpr int WIDTH = 2;

    explicit FocusRingFrame(QWidget* window);

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// Watches every widget of the program (dialogs too) for focus and input.
class FocusRing : public QObject {
    Q_OBJECT
public:
    explicit FocusRing(QObject* parent = nullptr);
    ~FocusRing() override;

    /// The ring shown now, or null when none is shown.
    QWidget* shown_ring() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _follow(QWidget* target);
    void _place();
    void _hide();

    bool _keyboard = false;
    QPointer<QWidget> _target;
    QPointer<FocusRingFrame> _frame;
};

} // namespace paylune
