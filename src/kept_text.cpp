#include "kept_text.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include <array>

#include "kept_picture.h"

namespace paylune::theme {
namespace {

/// Sizes kept at most; past it the table starts again (a run shows far fewer texts in these dialogs).
constexpr qsizetype MAX_KEPT_SIZES = 4096;
/// Cell pictures whose place in the pixmap cache is kept at most.
constexpr qsizetype MAX_KEPT_PICTURES = 4096;

int measures = 0;

/// Everything a cell's size and drawing depend on but its rectangle and state; compared field by field,
/// so no text can pass for another cell's.
struct CellKey {
    const QStyle* style = nullptr;
    QFont font;
    int features = 0;
    int display_alignment = 0;
    int decoration_alignment = 0;
    int decoration_position = 0;
    QSize decoration_size;
    qint64 icon = 0;
    int check_state = 0;
    int elide = 0;
    int wrap_width = -1; ///< a wrapped text's size depends on its width too
    QString text;
    bool operator==(const CellKey&) const = default;
};

size_t qHash(const CellKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.style, key.font, key.features, key.display_alignment,
                      key.decoration_alignment, key.decoration_position, key.decoration_size.width(),
                      key.decoration_size.height(), key.icon, key.check_state, key.elide, key.wrap_width,
                      key.text);
}

/// A cell's picture: the cell, its size and state, the colours its drawing takes from the palette and its
/// background.
struct PictureKey {
    CellKey cell;
    QSize size;
    qreal ratio = 1;
    int state = 0;
    int position = 0;
    std::array<QRgb, 5> colours{};
    QRgb background = 0;
    bool filled = false;
    bool operator==(const PictureKey&) const = default;
};

size_t qHash(const PictureKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.cell, key.size.width(), key.size.height(), key.ratio, key.state, key.position,
                      key.colours[0], key.colours[1], key.colours[2], key.colours[3], key.colours[4],
                      key.background, key.filled);
}

// The tables keyed by cells are never destroyed: the fonts in their keys must not outlive the
// application's font cache, which is gone before the program's statics are.
QHash<CellKey, QSize>& kept_sizes() {
    static auto* sizes = new QHash<CellKey, QSize>;
    return *sizes;
}

QHash<QString, QSize>& kept_box_sizes() {
    static QHash<QString, QSize> sizes;
    return sizes;
}

/// Where each cell's picture is in the pixmap cache (which may have dropped it since).
QHash<PictureKey, QPixmapCache::Key>& kept_pictures() {
    static auto* pictures = new QHash<PictureKey, QPixmapCache::Key>;
    return *pictures;
}

template <typename Key, typename Measure>
QSize kept_size(QHash<Key, QSize>& sizes, const Key& key, Measure measure) {
    if (auto found = sizes.constFind(key); found != sizes.cend()) return *found;
    if (sizes.size() >= MAX_KEPT_SIZES) sizes.clear();
    ++measures;
    const QSize size = measure();
    sizes.insert(key, size);
    return size;
}

const QStyle* style_of(const QWidget* widget) {
    return widget ? widget->style() : QApplication::style();
}

QString number(quintptr value) {
    return QString::number(value, 16);
}

CellKey cell_key(const QStyleOptionViewItem& opt) {
    return {style_of(opt.widget),
            opt.font,
            static_cast<int>(opt.features),
            static_cast<int>(opt.displayAlignment),
            static_cast<int>(opt.decorationAlignment),
            static_cast<int>(opt.decorationPosition),
            opt.decorationSize,
            opt.icon.cacheKey(),
            static_cast<int>(opt.checkState),
            static_cast<int>(opt.textElideMode),
            opt.features & QStyleOptionViewItem::WrapText ? opt.rect.width() : -1,
            opt.text};
}

/// The colours a cell's drawing takes from its palette, in the group its state selects.
std::array<QRgb, 5> colours_of(const QStyleOptionViewItem& opt) {
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled)  ? QPalette::Disabled
                                       : !(opt.state & QStyle::State_Active) ? QPalette::Inactive
                                                                             : QPalette::Normal;
    return palette_colours(
        opt.palette, group,
        {QPalette::Base, QPalette::Text, QPalette::Highlight, QPalette::HighlightedText, QPalette::Window});
}

} // namespace

int kept_text_measures() {
    return measures;
}

QSize KeptTextDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The size hint of a view's item shows in its own data when given; only the laid out text is kept.
    if (index.data(Qt::SizeHintRole).isValid()) return QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    return kept_size(kept_sizes(), cell_key(opt),
                     [&] { return QStyledItemDelegate::sizeHint(option, index); });
}

// The cell is drawn once into a picture laid on the view's own colour, and the picture is shown on every
// later paint of the same cell at the same size and state: the same rows come back each time the dialog
// opens, and their texts are laid out (and their emoji decoded) only for the first.
void KeptTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QColor beneath = opt.palette.color(QPalette::Base);
    const QBrush background = opt.backgroundBrush;
    const bool plain = background.style() == Qt::NoBrush ||
                       (background.style() == Qt::SolidPattern && background.color().alpha() == 255);
    if (!plain || beneath.alpha() != 255 || !painter->device()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect cell = opt.rect;
    const qreal ratio = painter->device()->devicePixelRatioF();
    const PictureKey key{cell_key(opt),
                         cell.size(),
                         ratio,
                         static_cast<int>(opt.state),
                         static_cast<int>(opt.viewItemPosition),
                         colours_of(opt),
                         background.style() == Qt::NoBrush ? QRgb(0) : background.color().rgba(),
                         background.style() != Qt::NoBrush};
    paint_kept_picture(painter, kept_pictures(), MAX_KEPT_PICTURES, key, cell, ratio, beneath,
                       [&](QPainter* on_picture, const QRect& at_origin) {
                           QStyleOptionViewItem placed(option);
                           placed.rect = at_origin;
                           QStyledItemDelegate::paint(on_picture, placed, index);
                       });
}

QSize KeptTextCheckBox::sizeHint() const {
    // The key is read as QCheckBox measures: after the style has polished the box.
    ensurePolished();
    const QString key = QStringList{QStringLiteral("checkbox"),
                                    number(reinterpret_cast<quintptr>(style())),
                                    font().key(),
                                    QString::number(icon().cacheKey()),
                                    QStringLiteral("%1x%2").arg(iconSize().width()).arg(iconSize().height()),
                                    text()}
                            .join(QLatin1Char('|'));
    return kept_size(kept_box_sizes(), key, [this] { return QCheckBox::sizeHint(); });
}

} // namespace paylune::theme
