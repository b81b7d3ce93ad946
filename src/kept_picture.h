#pragma once
// A cell drawn once into a picture and shown from it on later paints: the pictures live in Qt's pixmap
// cache (which may drop any of them), found through a table of keys compared field by field.

#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>
#include <QRect>

#include <array>
#include <cstddef>

namespace paylune {

/// The palette's colours of `roles` in `group`, for a key: a drawing that takes them from its palette
/// looks the same wherever they are the same, though each widget holds a palette of its own.
template <std::size_t N>
std::array<QRgb, N> palette_colours(const QPalette& palette, QPalette::ColorGroup group,
                                    const QPalette::ColorRole (&roles)[N]) {
    std::array<QRgb, N> colours{};
    for (std::size_t i = 0; i < N; ++i)
        colours[i] = palette.color(group, roles[i]).rgba();
    return colours;
}

/// Draws the picture kept for `key` at the cell's place, or draws the cell afresh through
/// `draw_at_origin(QPainter*, QRect)` onto a picture filled with `beneath`, shows it and keeps it. The
/// table forgets every key once it holds `max_keys`.
template <typename Key, typename DrawAtOrigin>
void paint_kept_picture(QPainter* painter, QHash<Key, QPixmapCache::Key>& pictures, qsizetype max_keys,
                        const Key& key, const QRect& cell, qreal ratio, const QColor& beneath,
                        DrawAtOrigin draw_at_origin) {
    QPixmap picture;
    if (auto found = pictures.constFind(key);
        found != pictures.cend() && QPixmapCache::find(*found, &picture)) {
        painter->drawPixmap(cell.topLeft(), picture);
        return;
    }
    picture = QPixmap(cell.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(beneath);
    QPainter on_picture(&picture);
    draw_at_origin(&on_picture, QRect(QPoint(0, 0), cell.size()));
    on_picture.end();
    painter->drawPixmap(cell.topLeft(), picture);
    if (pictures.size() >= max_keys) pictures.clear();
    pictures.insert(key, QPixmapCache::insert(picture));
}

} // namespace paylune
