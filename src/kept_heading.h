#pragma once
// A table's headings measured and drawn once: a table is made afresh for every dialog and every screen's
// first show, and its headings would otherwise lay out their texts again for each measure and each paint.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPixmapCache>
#include <QSize>
#include <QString>

#include <array>
#include <functional>

class QHeaderView;
class QPainter;
class QStyleOptionHeader;

namespace paylune::theme {

/// Everything a heading's size depends on: the bold font the header measures with, its text, icon and
/// sort indicator, its orientation and the table's padding (-1 for a heading of no table).
struct HeadingSizeKey {
    QFont font;
    QString text;
    qint64 icon = 0;
    int sort_indicator = 0;
    int orientation = 0;
    int padding = 0;
    QSize contents;
    bool operator==(const HeadingSizeKey&) const = default;
};

/// Everything a heading's drawing depends on but its place.
struct HeadingPictureKey {
    QFont painter_font;
    QFont header_font;
    QSize size;
    int padding = 0;
    int text_alignment = 0;
    int icon_alignment = 0;
    qint64 icon = 0;
    int state = 0;
    int sort_indicator = 0;
    int position = 0;
    int selected_position = 0;
    bool drag_target = false;
    std::array<QRgb, 12> colours{}; ///< the palette's, in its current group
    int elide = 0;
    int direction = 0;
    int orientation = 0;
    int render_hints = 0;
    qreal ratio = 1;
    QString text;
    bool operator==(const HeadingPictureKey&) const = default;
};

/// The sizes and pictures of one style's table headings.
class KeptHeadings {
public:
    /// The heading's size, measured by `measure` the first time it is asked for. `padding` is the table's,
    /// or -1 for a header of no table.
    QSize size(const QStyleOptionHeader& heading, const QHeaderView& header, int padding,
               const QSize& contents, const std::function<QSize()>& measure);
    /// Draws the heading at its place from its kept picture, or through `draw` (as it would be drawn on
    /// `painter`, at the option's place) onto a picture that is then kept. `beneath` is the colour the
    /// picture is filled with before: `draw` must cover every pixel of the heading with opaque paint.
    void paint(QPainter* painter, const QStyleOptionHeader& heading, const QHeaderView& header, int padding,
               const QColor& beneath, const std::function<void(QPainter*, const QStyleOptionHeader&)>& draw);

private:
    QHash<HeadingSizeKey, QSize> _sizes;
    QHash<HeadingPictureKey, QPixmapCache::Key> _pictures;
};

} // namespace paylune::theme
