#pragma once
// What a widget looks like on its window: its pixels as drawn over whatever lies beneath it.

#include <QColor>
#include <QImage>
#include <QPushButton>
#include <QWidget>

namespace paylune::testing {

/// The widget's rectangle of its window, drawn now.
inline QImage seen_on_window(const QWidget* widget) {
    QWidget* window = widget->window();
    return window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

/// Whether some pixel of the picture is exactly the colour (a glyph's solid core, say).
inline bool shows_colour(const QImage& picture, const QColor& colour) {
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) == colour.rgb()) return true;
    return false;
}

/// Whether the sidebar button shows the current screen's look: the dark indigo fill, the light indigo text.
inline bool highlighted(const QPushButton* button) {
    const QImage seen = seen_on_window(button);
    return seen.pixel(4, seen.height() / 2) == QColor("#16163a").rgb() &&
           shows_colour(seen, QColor("#a5b4fc"));
}

} // namespace paylune::testing
