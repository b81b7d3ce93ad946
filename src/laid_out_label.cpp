#include "laid_out_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QStyleOption>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace paylune {
namespace {

// Going back and forth between a few months shapes nothing again.
constexpr std::size_t KEPT_TEXTS = 4;
// An unwrapped line is laid out this wide, as QPainter does, so that only the line breaks end it.
constexpr qreal UNWRAPPED_LINE_WIDTH = 0x01000000;

// Characters the painter's text layout treats specially (tabs expanded, carriage returns shown as spaces,
// the length-variant mark): texts holding them are left to QLabel.
bool has_special_characters(const QString& text) {
    return text.contains(QLatin1Char('\t')) || text.contains(QLatin1Char('\r')) || text.contains(QChar(0x9c));
}

} // namespace

LaidOutLabel::LaidOutLabel(QWidget* parent) : QLabel(parent) {}

void LaidOutLabel::set_laid_out_text(const QString& text) {
    setText(text);
    if (_draws_itself()) (void)_laid();
}

int LaidOutLabel::widest_line() const {
    if (_draws_itself()) return _laid().widest;
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString& line : text().split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// As QLabel measures a plain unwrapped text: the text's bounding rectangle in whole pixels, no narrower
// than the label's minimum size.
QSize LaidOutLabel::sizeHint() const {
    if (!_draws_itself()) return QLabel::sizeHint();
    const QSizeF size = _laid().size;
    const QSize text(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
    const QMargins margins = contentsMargins();
    return (text + QSize(margins.left() + margins.right(), margins.top() + margins.bottom()))
        .expandedTo(minimumSize());
}

QSize LaidOutLabel::minimumSizeHint() const {
    return _draws_itself() ? sizeHint() : QLabel::minimumSizeHint();
}

// What QLabel's paint does for a plain text at the top left: the frame, then the text in the foreground
// role's brush, clipped to the contents only when it overflows them.
void LaidOutLabel::paintEvent(QPaintEvent* event) {
    if (!_draws_itself()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const Laid& laid = _laid();
    QStyleOption option;
    option.initFrom(this);
    painter.setPen(QPen(option.palette.brush(foregroundRole()), painter.pen().widthF()));
    const QRectF room = contentsRect();
    if (!room.contains(QRectF(room.topLeft(), laid.size))) painter.setClipRect(room, Qt::IntersectClip);
    for (int i = 0; i < laid.layout->lineCount(); ++i)
        laid.layout->lineAt(i).draw(&painter, room.topLeft());
}

void LaidOutLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) _kept.clear();
    QLabel::changeEvent(event);
}

// Only the label as the history uses it draws itself: plain text, unwrapped, enabled, at the top left,
// left to right, not selectable, without margins, indent or buddy. Anything else is QLabel's own.
bool LaidOutLabel::_draws_itself() const {
    const QString& shown = text();
    return !shown.isEmpty() && textFormat() == Qt::PlainText && !wordWrap() && isEnabled() && margin() == 0 &&
           indent() <= 0 && frameWidth() == 0 && buddy() == nullptr &&
           !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)) &&
           (alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)) ==
               (Qt::AlignLeft | Qt::AlignTop) &&
           layoutDirection() == Qt::LeftToRight && !shown.isRightToLeft() && !has_special_characters(shown);
}

const LaidOutLabel::Laid& LaidOutLabel::_laid() const {
    const QString& shown = text();
    auto kept =
        std::find_if(_kept.begin(), _kept.end(), [&](const Laid& laid) { return laid.text == shown; });
    if (kept != _kept.end()) return *kept;
    if (_kept.size() >= KEPT_TEXTS) _kept.erase(_kept.begin());
    _kept.push_back(_lay_out(shown));
    return _kept.back();
}

// The layout QPainter makes for a multi-line text: the line breaks made line separators, each line placed
// on a whole pixel below the last and the font's leading. The text's width leaves out trailing spaces, as
// QLabel's measure does; a line's advance keeps them, as QFontMetrics' does.
LaidOutLabel::Laid LaidOutLabel::_lay_out(const QString& text) const {
    Laid laid;
    laid.text = text;
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    laid.layout = std::make_unique<QTextLayout>(lines, font());
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    laid.layout->setTextOption(option);
    laid.layout->setCacheEnabled(true);

    const qreal leading = QFontMetricsF(font()).leading();
    qreal height = -leading;
    qreal width = 0;
    laid.layout->beginLayout();
    for (QTextLine line = laid.layout->createLine(); line.isValid(); line = laid.layout->createLine()) {
        line.setLineWidth(UNWRAPPED_LINE_WIDTH);
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        width = std::max(width, line.naturalTextWidth());
        // The line's own end, before the separator: the cursor there stands after any trailing spaces.
        int end = line.textStart() + line.textLength();
        if (end > line.textStart() && lines.at(end - 1) == QChar::LineSeparator) --end;
        laid.widest = std::max(laid.widest, qRound(line.cursorToX(end)));
    }
    laid.layout->endLayout();
    laid.size = QSizeF(width, height);
    return laid;
}

} // namespace paylune
