#include "plain_cell.h"

#include "app_style.h"

#include <QApplication>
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

// The text's one line, laid out at the width the style gives it and placed where the style draws it; false
// when the style would draw something else (the text cut with an ellipsis, or above the cell).
bool lay_out_line(const QStyleOptionViewItem& option, const QRect& text_rect, QTextLayout& layout,
                  QPointF& position) {
    QTextOption text_option;
    text_option.setWrapMode(QTextOption::ManualWrap);
    text_option.setTextDirection(option.direction);
    text_option.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
    layout.setTextOption(text_option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return false;
    }
    line.setLineWidth(text_rect.width());
    line.setPosition(QPointF(0, 0));
    const bool one_line = !layout.createLine().isValid();
    layout.endLayout();
    if (!one_line || line.textStart() != 0 || line.textLength() != option.text.size()) return false;
    if (line.naturalTextWidth() > text_rect.width()) return false;
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment,
                                             layout.boundingRect().size().toSize(), text_rect);
    if (line.height() + placed.top() <= text_rect.top()) return false;
    position = QPointF(text_rect.x(), placed.top());
    return true;
}

} // namespace

bool draw_plain_cell(QPainter* painter, const QStyleOptionViewItem& option) {
    const QStyle* style = style_of(option);
    if (!dynamic_cast<const AppStyle*>(style) || !plain(option)) return false;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    const QRect text_rect = option.rect.adjusted(margin, 0, -margin, 0);
    QTextLayout layout(option.text, option.font);
    QPointF position;
    if (!lay_out_line(option, text_rect, layout, position)) return false;

    painter->save();
    painter->setClipRegion(painter->hasClipping() ? (painter->clipRegion() & option.rect)
                                                  : QRegion(option.rect));
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, option.widget);
    const QPalette::ColorGroup group = text_group(option);
    painter->setPen(option.palette.color(
        group, (option.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    layout.draw(painter, position);
    painter->restore();
    return true;
}

} // namespace paylune::theme
