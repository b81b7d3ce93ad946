/*
 * Paints a frame, a button and a label without decoding colour emoji on each repaint. A paint
 * event first asks whether the text holds emoji and whether plain_background can name the one
 * opaque colour behind the widget. If both hold, cached_picture finds or draws a finished picture
 * in Qt's global pixmap cache and the event just copies it; otherwise the widget paints directly,
 * the label through QLabel. The pictures rest on their keys: whatever changes the drawing must
 * change the key, or an outdated picture is shown. Label sizes are remembered in a similar way, in
 * the label itself and in a table shared by all labels.
 */
#include "painted.h"

#include <QEnterEvent>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>

namespace paylune::theme {
namespace {

// Counts cache misses, not distinct texts: a picture that QPixmapCache has evicted is drawn and
// counted again.
int pictures_made = 0;
// On reaching this many sizes the shared table is emptied whole, not trimmed, so sizes still in
// use are measured again when next asked for.
constexpr qsizetype MEASURED_LINES_KEPT = 512;

// The ranges are inclusive and take in whole blocks: U+2713, a check mark, counts because it lies
// between 0x2600 and 0x27BF. U+FE0F is the selector that asks for the emoji form of the character
// before it.
bool is_emoji_code_point(char32_t c) {
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2300 && c <= 0x23FF) ||
           (c >= 0x2B00 && c <= 0x2BFF) || c == 0xFE0F;
}

// The outline a rounded fill takes: straight edges on the rectangle's outer lines and quarter circles of
// the radius in the corners, drawn antialiased.
QPainterPath rounded_outline(const QRect& area, int radius) {
    // QRectF::right() is x plus width, while QRect::right() is one less; with the integer
    // rectangle the outline would stop a pixel short on the right and at the bottom.
    const QRectF r(area);
    const qreal d = 2.0 * radius;
    QPainterPath path;
    path.moveTo(r.x() + radius, r.y());
    path.lineTo(r.right() - radius, r.y());
    // arcTo takes the box of the full circle, hence the diameter, and angles that grow
    // counterclockwise, so -90 turns clockwise. With a width of 100 and radius 8, the top edge
    // ends at (92, 0); the box spans x 84 to 100, and the arc starts at 90 degrees on that very
    // point and ends at (100, 8).
    path.arcTo(r.right() - d, r.y(), d, d, 90, -90);
    path.lineTo(r.right(), r.bottom() - radius);
    path.arcTo(r.right() - d, r.bottom() - d, d, d, 0, -90);
    path.lineTo(r.x() + radius, r.bottom());
    path.arcTo(r.x(), r.bottom() - d, d, d, 270, -90);
    path.lineTo(r.x(), r.y() + radius);
    path.arcTo(r.x(), r.y(), d, d, 180, -90);
    path.closeSubpath();
    return path;
}

void paint_fill(QPainter& painter, const QRect& area, const QColor& fill, int radius) {
    if (fill.alpha() == 0) return;
    if (radius <= 0) {
        painter.fillRect(area, fill);
        return;
    }
    // The button draws its text with the same painter afterwards, so the antialiasing hint must
    // not outlast the fill.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(rounded_outline(area, radius), fill);
    painter.restore();
}

// The alpha is part of the number, so two colours that differ only in opacity get different keys.
QString colour_key(const QColor& colour) {
    return QString::number(colour.rgba(), 16);
}

// A picture of the widget's size from the cache, made with draw on a miss: the picture starts in the
// background colour, so every pixel is blended exactly as on the screen.
template <typename Draw>
QPixmap cached_picture(const QWidget* widget, const QString& key, const QColor& background, Draw draw) {
    // The ratio is part of the key, so a widget moved to a screen of another scale gets a picture
    // of its own instead of a stretched one.
    const qreal ratio = widget->devicePixelRatioF();
    const QString full_key = key + QLatin1Char('|') + QString::number(ratio) + QLatin1Char('|') +
                             colour_key(background) + QLatin1Char('|') + QString::number(widget->width()) +
                             QLatin1Char('x') + QString::number(widget->height());
    QPixmap picture;
    if (!QPixmapCache::find(full_key, &picture)) {
        // The pixmap is made in device pixels: 120 by 32 at a ratio of 1.5 gives 180 by 48. The
        // ratio must be set before draw runs, which then works in the widget's own coordinates.
        picture = QPixmap(widget->size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(background);
        // The painter that draw opens on the picture must have ended when draw returns, since the
        // pixmap is copied into the cache next. Both callers keep it local to their lambda.
        draw(picture);
        ++pictures_made;
        QPixmapCache::insert(full_key, picture);
    }
    return picture;
}

// Meta objects are compared for identity, not inheritance: a subclass with a meta object of its
// own may paint anything, so it counts as painting.
bool paints_nothing(const QWidget* widget) {
    if (widget->autoFillBackground()) return false;
    if (widget->metaObject() == &QWidget::staticMetaObject) return true;
    const auto* frame = qobject_cast<const QFrame*>(widget);
    return frame && frame->metaObject() == &QFrame::staticMetaObject &&
           frame->frameShape() == QFrame::NoFrame;
}

} // namespace

bool has_emoji(const QString& text) {
    // Most emoji lie above U+FFFF and take two QChars. U+1F600 is stored as D83D DE00, neither of
    // which is in the ranges, so the text is decoded to whole code points first.
    for (char32_t c : text.toUcs4())
        if (is_emoji_code_point(c)) return true;
    return false;
}

std::optional<QColor> plain_background(const QWidget* widget) {
    for (const QWidget* above = widget->parentWidget(); above; above = above->parentWidget()) {
        // FillFrame has no Q_OBJECT, so its meta object is QFrame's: qobject_cast could not tell
        // it apart, and paints_nothing would take it for an empty frame. Hence the dynamic_cast,
        // and hence this test comes before that one.
        if (const auto* frame = dynamic_cast<const FillFrame*>(above)) {
            // Through a translucent frame the colours beneath show, and those are not known here.
            if (frame->fill().alpha() != 255) return std::nullopt;
            // Only inside the rounded corners is the frame's colour all there is.
            const QRect inner =
                frame->rect().adjusted(frame->radius(), frame->radius(), -frame->radius(), -frame->radius());
            const QRect placed(widget->mapTo(frame, QPoint(0, 0)), widget->size());
            // The test is stricter than the corners need, as it insets all four sides. In a frame
            // of 300 by 200 with radius 12, a widget starting at x = 10 is refused even halfway
            // down the straight edge. With radius 0 the position does not matter.
            if (frame->radius() > 0 && !inner.contains(placed)) return std::nullopt;
            return frame->fill();
        }
        if (!paints_nothing(above)) return std::nullopt;
    }
    return std::nullopt;
}

int emoji_pictures_made() {
    return pictures_made;
}

FillFrame::FillFrame(QWidget* parent, const QColor& fill, int radius)
    : QFrame(parent), _fill(fill), _radius(radius) {
    setFrameShape(QFrame::NoFrame);
}

void FillFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint_fill(painter, rect(), _fill, _radius);
}

FillButton::FillButton(const QString& text, QWidget* parent, const ButtonLook& look)
    : QPushButton(text, parent), _look(look) {
    setAttribute(Qt::WA_Hover);
}

void FillButton::set_look(const ButtonLook& look) {
    if (look == _look) return;
    _look = look;
    update();
}

// Without a pressed colour, a button held down by the mouse keeps its hover fill; one held down by
// the keyboard with the pointer elsewhere keeps its normal fill.
QColor FillButton::_current_fill() const {
    if (isDown()) return _look.pressed.value_or(underMouse() ? _look.hover : _look.fill);
    return underMouse() ? _look.hover : _look.fill;
}

// Serves the screen and the cached picture alike, so both look the same. A setting newly used here
// must also join the key in paintEvent.
void FillButton::_paint_face(QPainter& painter, const QColor& fill) const {
    paint_fill(painter, rect(), fill, _look.radius);
    QStyleOptionButton option;
    option.initFrom(this);
    int flags = Qt::TextShowMnemonic | static_cast<int>(_look.alignment);
    // An alignment such as Qt::AlignLeft alone names no vertical place, and the text would then
    // stand at the top.
    if (!(_look.alignment & Qt::AlignVertical_Mask)) flags |= Qt::AlignVCenter;
    // TextHideMnemonic only drops the underline; the ampersand is still read as a marker and not
    // drawn.
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this)) flags |= Qt::TextHideMnemonic;
    painter.setFont(font());
    painter.setPen(_look.text);
    painter.drawText(rect().adjusted(_look.padding_left, 0, -_look.padding_right, 0), flags, text());
}

void FillButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor fill = _current_fill();
    const std::optional<QColor> background = has_emoji(text()) ? plain_background(this) : std::nullopt;
    if (!background) {
        _paint_face(painter, fill);
        return;
    }
    // The current fill is in the key, so the normal, hover and pressed states each have their
    // picture when their colours differ. The leading word keeps buttons and labels from sharing
    // one.
    const QString key = QStringLiteral("button|") + text() + QLatin1Char('|') + font().key() +
                        QLatin1Char('|') + colour_key(fill) + QLatin1Char('|') + colour_key(_look.text) +
                        QLatin1Char('|') + QString::number(_look.radius) + QLatin1Char('|') +
                        QString::number(static_cast<int>(_look.alignment)) + QLatin1Char('|') +
                        QString::number(_look.padding_left) + QLatin1Char('|') +
                        QString::number(_look.padding_right);
    painter.drawPixmap(0, 0, cached_picture(this, key, *background, [&](QPixmap& picture) {
                           QPainter on_picture(&picture);
                           _paint_face(on_picture, fill);
                       }));
}

QSize FillButton::sizeHint() const {
    if (minimumSize() == maximumSize()) return maximumSize();
    return QPushButton::sizeHint();
}

void FillButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    update();
}

void FillButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    update();
}

EmojiLabel::EmojiLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

// Selectable text, a pixmap, a buddy, a margin or a frame need work that _draw_text does not do,
// so such labels stay with QLabel. The scan for emoji comes last, after the cheaper tests.
bool EmojiLabel::_draws_plain_text() const {
    const bool rich =
        textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text()));
    const auto selectable = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    return !rich && !(textInteractionFlags() & selectable) && pixmap().isNull() && !buddy() &&
           margin() == 0 && frameWidth() == 0 && has_emoji(text());
}

void EmojiLabel::_draw_text(QPainter& painter) const {
    // As QLabel draws a plain text with no frame, margin or shortcut.
    QStyleOption option;
    option.initFrom(this);
    // The direction comes from the text itself, not from the widget's layout: for a right-to-left
    // text visualAlignment turns AlignLeft into AlignRight.
    const bool left_to_right = !text().isRightToLeft();
    const int flags = static_cast<int>(QStyle::visualAlignment(
                          left_to_right ? Qt::LeftToRight : Qt::RightToLeft, alignment())) |
                      (left_to_right ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft) |
                      (wordWrap() ? Qt::TextWordWrap : 0);
    painter.setFont(font());
    style()->drawItemText(&painter, contentsRect(), flags, option.palette, isEnabled(), text(),
                          foregroundRole());
}

// A text QLabel draws itself, on one line, with no frame, indent, picture or shortcut: its size does not
// depend on the width offered, so QLabel's three measurements agree. (An empty label may be no text label.)
bool EmojiLabel::_is_plain_line() const {
    const bool rich = textFormat() == Qt::RichText || textFormat() == Qt::MarkdownText ||
                      (textFormat() == Qt::AutoText && Qt::mightBeRichText(text()));
    const auto selectable = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    return !text().isEmpty() && !rich && !wordWrap() && !(textInteractionFlags() & selectable) &&
           pixmap().isNull() && picture().isNull() && !movie() && !buddy() && frameWidth() == 0 &&
           indent() <= 0;
}

// As QLabel sizes a plain text: its bounding rectangle, laid out without centring, plus the margins.
QSize EmojiLabel::_plain_line_size() const {
    const QMargins around = contentsMargins();
    // The minimum size belongs in the key because the result is widened to it, and the DPI because
    // the same font measures differently on another screen.
    const QString key = text() + QLatin1Char('|') + font().key() + QLatin1Char('|') +
                        QString::number(logicalDpiX()) + QLatin1Char(',') + QString::number(logicalDpiY()) +
                        QLatin1Char('|') + QString::number(static_cast<int>(alignment())) + QLatin1Char('|') +
                        QString::number(margin()) + QLatin1Char('|') + QString::number(around.left()) +
                        QLatin1Char(',') + QString::number(around.top()) + QLatin1Char(',') +
                        QString::number(around.right()) + QLatin1Char(',') +
                        QString::number(around.bottom()) + QLatin1Char('|') +
                        QString::number(minimumWidth()) + QLatin1Char('x') + QString::number(minimumHeight());
    // Both size hints come here, so the second of a pair usually ends at this line without a look
    // into the shared table.
    if (key == _measured_key) return _measured;
    // The screens' fixed texts are measured once for the run, not again by each new screen's labels (which
    // would decode their emoji again).
    static QHash<QString, QSize> measured_lines;
    if (const auto found = measured_lines.constFind(key); found != measured_lines.cend()) {
        _measured = *found;
        _measured_key = key;
        return _measured;
    }
    const Qt::LayoutDirection direction = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int flags = static_cast<int>(QStyle::visualAlignment(direction, alignment())) &
                      ~(Qt::AlignVCenter | Qt::AlignHCenter);
    const int extra = 2 * margin();
    const QSize margins(around.left() + around.right(), around.top() + around.bottom());
    const QRect bounds =
        fontMetrics().boundingRect(0, 0, 2000 - extra - margins.width(), 2000, flags, text());
    // With margin 4 and contents margins of 6 at the sides and 2 above and below, a text of 90 by
    // 18 grows to 98 by 26 and then to 110 by 30. A minimum width of 120 makes it 120 by 30.
    _measured = (QSize(bounds.width() + extra, bounds.height() + extra) + margins).expandedTo(minimumSize());
    _measured_key = key;
    // Texts that change (a status, a count) would otherwise pile up.
    if (measured_lines.size() >= MEASURED_LINES_KEPT) measured_lines.clear();
    measured_lines.insert(key, _measured);
    return _measured;
}

QSize EmojiLabel::sizeHint() const {
    // Polishing may change the font, which is both measured and part of the key, so it must come
    // first.
    ensurePolished();
    return _is_plain_line() ? _plain_line_size() : QLabel::sizeHint();
}

QSize EmojiLabel::minimumSizeHint() const {
    ensurePolished();
    return _is_plain_line() ? _plain_line_size() : QLabel::minimumSizeHint();
}

void EmojiLabel::paintEvent(QPaintEvent* event) {
    const std::optional<QColor> background = _draws_plain_text() ? plain_background(this) : std::nullopt;
    if (!background) {
        QLabel::paintEvent(event);
        return;
    }
    const QRect contents = contentsRect();
    // The contents rectangle is in the key because the text is laid out inside it: new contents
    // margins move the text even when the widget keeps its size.
    const QString key = QStringLiteral("label|") + text() + QLatin1Char('|') + font().key() +
                        QLatin1Char('|') + colour_key(palette().color(foregroundRole())) + QLatin1Char('|') +
                        QString::number(static_cast<int>(alignment())) + QLatin1Char('|') +
                        QString::number(wordWrap()) + QString::number(isEnabled()) + QLatin1Char('|') +
                        QString::number(contents.x()) + QLatin1Char(',') + QString::number(contents.y()) +
                        QLatin1Char(',') + QString::number(contents.width()) + QLatin1Char(',') +
                        QString::number(contents.height());
    const QPixmap picture = cached_picture(this, key, *background, [&](QPixmap& target) {
        QPainter on_picture(&target);
        _draw_text(on_picture);
    });
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture);
}

} // namespace paylune::theme
