#include "kept_text.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include "painted.h"

namespace paylune::theme {
namespace {

/// Sizes kept at most; past it the table starts again (a run shows far fewer texts in these dialogs).
constexpr qsizetype MAX_KEPT_SIZES = 4096;

int measures = 0;

QHash<QString, QSize>& kept_sizes() {
    static QHash<QString, QSize> sizes;
    return sizes;
}

template <typename Measure> QSize kept_size(const QString& key, Measure measure) {
    QHash<QString, QSize>& sizes = kept_sizes();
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

/// Everything a cell's size and drawing depend on but its rectangle and state; the text comes last, so no
/// text can pass for another cell's key.
QString cell_key(const QStyleOptionViewItem& opt) {
    return QStringList{
        number(reinterpret_cast<quintptr>(style_of(opt.widget))),
        opt.font.key(),
        QString::number(static_cast<int>(opt.features)),
        QString::number(static_cast<int>(opt.displayAlignment)),
        QString::number(static_cast<int>(opt.decorationAlignment)),
        QString::number(static_cast<int>(opt.decorationPosition)),
        QStringLiteral("%1x%2").arg(opt.decorationSize.width()).arg(opt.decorationSize.height()),
        QString::number(opt.icon.cacheKey()),
        QString::number(static_cast<int>(opt.checkState)),
        QString::number(static_cast<int>(opt.textElideMode)),
        opt.text}
        .join(QLatin1Char('|'));
}

/// The colours a cell's drawing takes from its palette, in the group its state selects.
QString colours_key(const QStyleOptionViewItem& opt) {
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled)  ? QPalette::Disabled
                                       : !(opt.state & QStyle::State_Active) ? QPalette::Inactive
                                                                             : QPalette::Normal;
    QStringList colours;
    for (QPalette::ColorRole role :
         {QPalette::Base, QPalette::Text, QPalette::Highlight, QPalette::HighlightedText, QPalette::Window})
        colours << number(opt.palette.color(group, role).rgba());
    return colours.join(QLatin1Char(','));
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
    // A wrapped text's size depends on its width too.
    const QString width =
        opt.features & QStyleOptionViewItem::WrapText ? QString::number(opt.rect.width()) : QString();
    return kept_size(QStringLiteral("cell|") + width + QLatin1Char('|') + cell_key(opt),
                     [&] { return QStyledItemDelegate::sizeHint(option, index); });
}

// The cell is drawn once into a picture laid on the view's own colour, and the picture is shown on every
// later paint of the same cell at the same size and state.
void KeptTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QColor beneath = opt.palette.color(QPalette::Base);
    const QBrush background = opt.backgroundBrush;
    const bool plain = background.style() == Qt::NoBrush ||
                       (background.style() == Qt::SolidPattern && background.color().alpha() == 255);
    if (!has_emoji(opt.text) || !plain || beneath.alpha() != 255 || !painter->device()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect cell = opt.rect;
    const qreal ratio = painter->device()->devicePixelRatioF();
    const QString key =
        QStringList{QStringLiteral("keptcell"),
                    QStringLiteral("%1x%2").arg(cell.width()).arg(cell.height()),
                    QString::number(ratio),
                    QString::number(static_cast<int>(opt.state)),
                    QString::number(static_cast<int>(opt.viewItemPosition)),
                    colours_key(opt),
                    background.style() == Qt::NoBrush ? QString() : number(background.color().rgba()),
                    cell_key(opt)}
            .join(QLatin1Char('|'));
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        picture = QPixmap(cell.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(beneath);
        QPainter on_picture(&picture);
        QStyleOptionViewItem at_origin(option);
        at_origin.rect = QRect(QPoint(0, 0), cell.size());
        QStyledItemDelegate::paint(&on_picture, at_origin, index);
        on_picture.end();
        QPixmapCache::insert(key, picture);
    }
    painter->drawPixmap(cell.topLeft(), picture);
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
    return kept_size(key, [this] { return QCheckBox::sizeHint(); });
}

} // namespace paylune::theme
