#include "plain_cell.h"

#include "app_style.h"

#include <QApplication>
#include <QCache>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTextLayout>
#include <QWidget>

namespace paylune::theme {
namespace {

constexpr QStyleOptionViewItem::ViewItemFeatures NOT_PLAIN = QStyleOptionViewItem::HasCheckIndicator |
                                                             QStyleOptionViewItem::HasDecoration |
                                                             QStyleOptionViewItem::WrapText;

bool has_line_break(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QChar::LineSeparator) ||
           text.contains(QChar::ParagraphSeparator);
}

// The cells the style lays out as one line beside no icon and no check box, with nothing drawn over them.
bool plain(const QStyleOptionViewItem& option) {
    return !(option.features & NOT_PLAIN) && option.icon.isNull() &&
           option.decorationPosition == QStyleOptionViewItem::Left && option.direction == Qt::LeftToRight &&
           !(option.state & (QStyle::State_Editing | QStyle::State_HasFocus)) && !option.text.isEmpty() &&
           !has_line_break(option.text);
}

const QStyle* style_of(const QStyleOptionViewItem& option) {
    return option.widget ? option.widget->style() : QApplication::style();
}

QPalette::ColorGroup text_group(const QStyleOptionViewItem& option) {
    if (!(option.state & QStyle::State_Enabled)) return QPalette::Disabled;
    return (option.state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
}

// A cell's text laid out for its cell: whether the style draws it whole on one line, and where then.
struct LaidOutText {
    QTextLayout layout;
    bool whole = false;
    qreal top = 0; // below the top of the cell
    // The glyphs are kept with the lines, or each drawing would shape the text again.
    LaidOutText(const QString& text, const QFont& font) : layout(text, font) { layout.setCacheEnabled(true); }
};

// The text's one line, laid out at the width the style gives it and placed where the style draws it; not
// whole when the style would draw something else (the text cut with an ellipsis, or above the cell).
void lay_out_line(const QStyleOptionViewItem& option, const QRect& text_rect, LaidOutText& laid_out) {
    QTextOption text_option;
    text_option.setWrapMode(QTextOption::ManualWrap);
    text_option.setTextDirection(option.direction);
    text_option.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
    QTextLayout& layout = laid_out.layout;
    layout.setTextOption(text_option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    line.setLineWidth(text_rect.width());
    line.setPosition(QPointF(0, 0));
    const bool one_line = !layout.createLine().isValid();
    layout.endLayout();
    if (!one_line || line.textStart() != 0 || line.textLength() != option.text.size()) return;
    if (line.naturalTextWidth() > text_rect.width()) return;
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment,
                                             layout.boundingRect().size().toSize(), text_rect);
    if (line.height() + placed.top() <= text_rect.top()) return;
    laid_out.whole = true;
    laid_out.top = placed.top() - text_rect.top();
}

// The same texts come back in a table's cells (a category, "—", a due day) and on every repaint: each is
// laid out (shaped) once for its font, alignment and cell size, and that layout drawn each time.
QCache<QString, LaidOutText>& laid_out_texts() {
    static QCache<QString, LaidOutText> texts(512);
    return texts;
}

const LaidOutText& laid_out_for(const QStyleOptionViewItem& option, const QRect& text_rect) {
    // Every part has a fixed form but the text, which comes last.
    const QString key = option.font.key() + QLatin1Char('|') +
                        QString::number(static_cast<int>(option.displayAlignment)) + QLatin1Char('|') +
                        QString::number(static_cast<int>(option.direction)) + QLatin1Char('|') +
                        QString::number(text_rect.width()) + QLatin1Char('x') +
                        QString::number(text_rect.height()) + QLatin1Char('|') + option.text;
    if (const LaidOutText* known = laid_out_texts().object(key)) return *known;
    auto* laid_out = new LaidOutText(option.text, option.font);
    lay_out_line(option, text_rect, *laid_out);
    laid_out_texts().insert(key, laid_out);
    return *laid_out;
}

} // namespace

bool draw_plain_cell(QPainter* painter, const QStyleOptionViewItem& option) {
    const QStyle* style = style_of(option);
    if (!dynamic_cast<const AppStyle*>(style) || !plain(option)) return false;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    const QRect text_rect = option.rect.adjusted(margin, 0, -margin, 0);
    const LaidOutText& laid_out = laid_out_for(option, text_rect);
    if (!laid_out.whole) return false;

    painter->save();
    painter->setClipRegion(painter->hasClipping() ? (painter->clipRegion() & option.rect)
                                                  : QRegion(option.rect));
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, option.widget);
    const QPalette::ColorGroup group = text_group(option);
    painter->setPen(option.palette.color(
        group, (option.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    laid_out.layout.draw(painter, QPointF(text_rect.x(), text_rect.top() + laid_out.top));
    painter->restore();
    return true;
}

} // namespace paylune::theme
