/*
 * Keeps the measured sizes and drawn pictures of table headings, so that a heading alike in every
 * keyed respect is not laid out again. Both entry points first turn away headings that a key
 * cannot describe, passing them straight to the caller's function. Otherwise they build a key from
 * the option and header and look it up, calling that function when nothing is found. Anything new
 * that affects a heading's size or look must join the matching key, or a stale result will be
 * shown.
 */
#include "kept_heading.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionHeader>

#include "kept_picture.h"

namespace paylune::theme {

// Stands in the key's own namespace, outside the unnamed one, so that QHash finds it by
// argument-dependent lookup. Keys that compare equal must hash equal, so it may use just what the
// comparison uses.
size_t qHash(const HeadingSizeKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.font, key.text, key.icon, key.sort_indicator, key.orientation, key.padding,
                      key.contents.width(), key.contents.height());
}

size_t qHash(const HeadingPictureKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.painter_font, key.header_font, key.size.width(), key.size.height(),
                      key.padding, key.text_alignment, key.icon_alignment, key.icon, key.state,
                      key.sort_indicator, key.position, key.selected_position, key.drag_target,
                      qHashRange(key.colours.begin(), key.colours.end()), key.elide, key.direction,
                      key.orientation, key.render_hints, key.ratio, key.text);
}

namespace {

// Headings are a few fixed words per table; a program showing more than this has something else in them.
constexpr qsizetype MAX_KEPT = 512;

// A section given a font of its own is measured and drawn with it; such a heading is never kept.
bool has_own_font(const QStyleOptionHeader& heading, const QHeaderView& header) {
    // Without a model the font cannot be asked for, so the heading is treated as having its own
    // and is not kept.
    const QAbstractItemModel* model = header.model();
    return !model || model->headerData(heading.section, header.orientation(), Qt::FontRole).isValid();
}

// What a style may draw a heading with of its palette, in the group the option's state selected.
std::array<QRgb, 12> heading_colours(const QPalette& palette) {
    return palette_colours(palette, palette.currentColorGroup(),
                           {QPalette::Button, QPalette::ButtonText, QPalette::Window, QPalette::WindowText,
                            QPalette::Base, QPalette::Text, QPalette::Light, QPalette::Midlight,
                            QPalette::Mid, QPalette::Dark, QPalette::Shadow, QPalette::Highlight});
}

// The font the header measures its sections with: its own, in bold.
QFont measuring_font(const QHeaderView& header) {
    QFont font = header.font();
    font.setBold(true);
    return font;
}

} // namespace

QSize KeptHeadings::size(const QStyleOptionHeader& heading, const QHeaderView& header, int padding,
                         const QSize& contents, const std::function<QSize()>& measure) {
    // The key holds the header's font alone, so a section with another font would be given the
    // wrong size.
    if (has_own_font(heading, header)) return measure();
    const HeadingSizeKey key{measuring_font(header),
                             heading.text,
                             heading.icon.cacheKey(),
                             static_cast<int>(heading.sortIndicator),
                             static_cast<int>(heading.orientation),
                             padding,
                             contents};
    if (auto found = _sizes.constFind(key); found != _sizes.cend()) return *found;
    const QSize measured = measure();
    // The whole table is emptied when full, rather than one entry chosen to go; sizes still in use
    // are measured again when next asked for.
    if (_sizes.size() >= MAX_KEPT) _sizes.clear();
    _sizes.insert(key, measured);
    return measured;
}

void KeptHeadings::paint(QPainter* painter, const QStyleOptionHeader& heading, const QHeaderView& header,
                         int padding, const QColor& beneath,
                         const std::function<void(QPainter*, const QStyleOptionHeader&)>& draw) {
    // A gradient in the palette is drawn by its stops, which no key holds.
    if (has_own_font(heading, header) || beneath.alpha() != 255 || !heading.rect.isValid() ||
        heading.palette.window().gradient()) {
        // Drawn directly, keeping nothing. A fill that is not opaque would leave the picture
        // partly see-through, and an invalid rectangle has no area to make a picture of.
        draw(painter, heading);
        return;
    }
    // Null when the option is not of the extended kind; its drag target and elide mode can be read
    // only when this is set.
    const auto* v2 = qstyleoption_cast<const QStyleOptionHeaderV2*>(&heading);
    // The picture is made in device pixels: at a ratio of 1.5, a heading of 100 by 24 needs 150 by
    // 36. Since the ratio is in the key, a screen of another scale gets its own picture.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Takes the rectangle's size but not its position, so equal headings in different places share
    // one picture. An elide mode of -1 marks an option without that field, apart from the real
    // modes.
    const HeadingPictureKey key{painter->font(),
                                header.font(),
                                heading.rect.size(),
                                padding,
                                static_cast<int>(heading.textAlignment),
                                static_cast<int>(heading.iconAlignment),
                                heading.icon.cacheKey(),
                                static_cast<int>(heading.state),
                                static_cast<int>(heading.sortIndicator),
                                static_cast<int>(heading.position),
                                static_cast<int>(heading.selectedPosition),
                                v2 && v2->isSectionDragTarget,
                                heading_colours(heading.palette),
                                v2 ? static_cast<int>(v2->textElideMode) : -1,
                                static_cast<int>(heading.direction),
                                static_cast<int>(heading.orientation),
                                static_cast<int>(painter->renderHints()),
                                ratio,
                                heading.text};
    paint_kept_picture(painter, _pictures, MAX_KEPT, key, heading.rect, ratio, beneath,
                       [&](QPainter* on_picture, const QRect& at_origin) {
                           // A painter newly opened on a picture starts with its own defaults, so
                           // the font, hints and direction are copied for the text to come out as
                           // it would on the target.
                           on_picture->setFont(painter->font());
                           on_picture->setRenderHints(painter->renderHints());
                           on_picture->setLayoutDirection(painter->layoutDirection());
                           if (v2) {
                               // Copied as the extended type: a copy of the base type would drop
                               // the drag target and elide mode before `draw` could read them.
                               QStyleOptionHeaderV2 placed(*v2);
                               placed.rect = at_origin;
                               draw(on_picture, placed);
                           } else {
                               QStyleOptionHeader placed(heading);
                               // The picture is only as large as the heading, so the copy is moved
                               // to its origin; at its place in the table, it would be drawn
                               // outside the picture.
                               placed.rect = at_origin;
                               draw(on_picture, placed);
                           }
                       });
}

} // namespace paylune::theme
