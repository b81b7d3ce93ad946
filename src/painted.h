#pragma once
// The main window's small painted widgets: a frame that paints its own (rounded) fill, a button that
// paints its rounded fill, hover and pressed states and its text, and a label that draws a text holding
// colour emoji from a picture made once. Colour emoji glyphs are PNG bitmaps the font engine decodes on
// every draw; these widgets decode each fixed text once.

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <optional>

class QPainter;
class QPixmap;

namespace paylune::theme {

/// Whether the text holds a character the fonts draw as a colour emoji (pictographs, symbols, flags).
bool has_emoji(const QString& text);

/// A frame filling its whole rectangle in one colour, corners rounded by radius (antialiased).
class FillFrame : public QFrame {
public:
    FillFrame(QWidget* parent, const QColor& fill, int radius);
    QColor fill() const { return _fill; }
    int radius() const { return _radius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _fill;
    int _radius;
};

/// How a FillButton looks: its fills (pressed falls back to fill), text colour, corner radius and where
/// its text stands (centred between the side paddings, or at the left after the left padding).
struct ButtonLook {
    QColor fill;
    QColor hover;
    std::optional<QColor> pressed;
    QColor text;
    int radius = 0;
    Qt::Alignment alignment = Qt::AlignCenter;
    int padding_left = 0;
    int padding_right = 0;

    bool operator==(const ButtonLook&) const = default;
};

/// A push button that paints its own look; a text with emoji is drawn from a picture made once.
class FillButton : public QPushButton {
public:
    FillButton(const QString& text, QWidget* parent, const ButtonLook& look);
    void set_look(const ButtonLook& look);
    const ButtonLook& look() const { return _look; }
    /// A button of fixed size is that size, its text unmeasured (the layout could use no other).
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor _current_fill() const;
    void _paint_face(QPainter& painter, const QColor& fill) const;

    ButtonLook _look;
};

/// A label whose text, when it holds emoji and the label stands on a FillFrame, is drawn from a picture
/// made once for its text, font, colour, size and background; any other label paints as QLabel does.
/// A plain one-line text is measured once for both size hints (QLabel lays it out three times, and an
/// emoji's bitmap is decoded for each), with QLabel's own result.
class EmojiLabel : public QLabel {
public:
    EmojiLabel(const QString& text, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _draws_plain_text() const;
    void _draw_text(QPainter& painter) const;
    bool _is_plain_line() const;
    QSize _plain_line_size() const;

    mutable QString _measured_key;
    mutable QSize _measured;
};

/// The colour of the FillFrame the widget stands on when nothing between them paints and the widget is
/// clear of the frame's rounded corners; none otherwise.
std::optional<QColor> plain_background(const QWidget* widget);

/// Number of pictures of emoji texts made so far (each one decodes the emoji once).
int emoji_pictures_made();

} // namespace paylune::theme
