/*
 * Lays the program's own look over Qt's Fusion style. Small predicates sort a widget into a kind
 * (field, menu, menu list, table, heading, dialog button) by its class, its parents and, for
 * tables, a dynamic property; each style hook asks them first and hands what it does not recognise
 * to Fusion. Polishing sets the palettes, the size and rectangle hooks add and remove the same
 * padding constants, and the drawing hooks paint inside those rectangles. A padding changed in one
 * hook therefore has to change in its counterpart. Headings are painted and measured through
 * KeptHeadings, with the drawing and measuring passed in as callbacks.
 */
#include "app_style.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>
#include <QTreeView>

#include "kept_heading.h"
#include "painted.h"
#include "theme.h"

namespace paylune::theme {
namespace {

// Shared by a menu's open list (through its palette in polish) and by tool tips (painted in
// drawPrimitive).
const QColor POPUP_BG{"#2b2b2b"};

// Line edits: a 2 px border, corners of 6 px, 2 px above and below the text and 6 px beside it.
constexpr int FIELD_BORDER_WIDTH = 2;
// Corner radius for fields, menus and dialog buttons alike. A box smaller than 12 px in either
// direction cannot hold two such corners and is drawn square.
constexpr int CORNER = 6;
constexpr QMargins FIELD_PADDING{6, 2, 6, 2};
// Menus: no border, 4 px above and below, 8 px beside; the drop-down button is 16 px wide.
constexpr QMargins MENU_PADDING{8, 4, 8, 4};
// Used twice: sizeFromContents adds it to a menu's width and drop_down_rect takes it off again, so
// the text keeps its room.
constexpr int DROP_DOWN_WIDTH = 16;
// The menu's width leaves a pixel either side of its widest item text.
constexpr int MENU_TEXT_MARGINS = 2;
// The open list: no frame, and 4 px of the menu panel above and below its rows.
constexpr int MENU_LIST_MARGIN = 4;
// Dialog buttons: 6 px above and below, 14 px beside, the text's room at least 60 px.
constexpr QMargins BUTTON_PADDING{14, 6, 14, 6};
// Enforced both in sizeFromContents, for the size hint, and in keep_minimum_text_width, for the
// widget's own minimum width.
constexpr int BUTTON_MIN_TEXT_WIDTH = 60;
constexpr int CHECK_BOX_SPACING = 8;

// The walk starts at the parent, so a dialog does not count as inside itself unless it has another
// dialog above it. A null widget gives false.
bool inside_dialog(const QWidget* widget) {
    for (const QWidget* above = widget ? widget->parentWidget() : nullptr; above;
         above = above->parentWidget())
        if (qobject_cast<const QDialog*>(above)) return true;
    return false;
}

// A coloured button paints its own face at its own size.
bool is_dialog_button(const QWidget* widget) {
    // A null widget fails the first cast and ends the test there. The answer depends on the
    // current parents, so a button counts once it has been placed under a dialog.
    return qobject_cast<const QPushButton*>(widget) && !dynamic_cast<const FillButton*>(widget) &&
           inside_dialog(widget);
}

// True for a QLineEdit wherever it sits, in a dialog or not, and false for null, since
// qobject_cast passes null through.
bool is_field(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) != nullptr;
}

bool is_menu(const QWidget* widget) {
    return qobject_cast<const QComboBox*>(widget) != nullptr;
}

// A menu's open list: the popup frame the menu owns, and the item view inside it.
bool is_menu_list_frame(const QWidget* widget) {
    // The isWindow test tells the popup from a menu's other children: the popup is a top-level
    // window although its parent is the menu, while an embedded line edit is not a window.
    return widget && widget->isWindow() && is_menu(widget->parentWidget());
}

bool is_menu_list(const QWidget* widget) {
    return qobject_cast<const QAbstractItemView*>(widget) && is_menu_list_frame(widget->parentWidget());
}

// A table of a table card: the tree that carries its headings' padding.
bool is_table(const QWidget* widget) {
    // The property is dynamic, so it reads as invalid until someone sets it. A tree without it
    // keeps Fusion's row height and focus frame.
    return qobject_cast<const QTreeView*>(widget) && widget->property(TABLE_HEADING_PADDING).isValid();
}

// Goes from the header view up to the tree that owns it. Null means "not a table's heading", and
// callers use that to choose Fusion's look instead.
const QWidget* table_of_heading(const QWidget* widget) {
    if (!qobject_cast<const QHeaderView*>(widget)) return nullptr;
    const QWidget* tree = widget->parentWidget();
    return is_table(tree) ? tree : nullptr;
}

// Expects a table that is_table has accepted; the value is the padding on one side, in pixels.
int heading_padding(const QWidget* table) {
    return table->property(TABLE_HEADING_PADDING).toInt();
}

// A heading: its fill, then its text between the paddings, in the heading colour, cut with an ellipsis
// where the section is too narrow.
void draw_heading(const QProxyStyle& style, const QStyleOptionHeader& heading, QPainter* painter,
                  const QWidget* widget, int padding) {
    // The clip keeps a long label from running into the neighbouring section, and the save and
    // restore pair gives the painter back without that clip.
    painter->save();
    painter->setClipRect(heading.rect);
    painter->fillRect(heading.rect, HEADING_BG);
    QStyleOptionHeaderV2 label;
    // The base fields are copied first, so a plain header option also works. If the option is
    // really a V2, the whole of it is then copied so that its extra fields are kept.
    static_cast<QStyleOptionHeader&>(label) = heading;
    if (const auto* v2 = qstyleoption_cast<const QStyleOptionHeaderV2*>(&heading)) label = *v2;
    // With a padding of 10, a section 100 wide leaves 80 for the text. A section 15 wide would
    // leave -5, which makes the rectangle invalid, and just the fill is painted.
    label.rect = heading.rect.adjusted(padding, 0, -padding, 0);
    label.palette.setColor(QPalette::ButtonText, HEADING_TEXT);
    if (label.rect.isValid()) style.QProxyStyle::drawControl(QStyle::CE_HeaderLabel, &label, painter, widget);
    painter->restore();
}

// A disabled widget does not count as hovered even with the mouse over it, so it keeps the resting
// fill.
bool hovered(const QStyleOption* option) {
    return (option->state & QStyle::State_Enabled) && (option->state & QStyle::State_MouseOver);
}

// Shared by dialog buttons and menus. Pressing has no colour of its own here: only hovering
// changes the fill.
QColor button_fill(const QStyleOption* option) {
    return hovered(option) ? DEFAULT_BUTTON_HOVER : DEFAULT_BUTTON;
}

// The fill's outline runs along the middle of the border so that the border's anti-aliased arcs cover
// its edge.
QPainterPath rounded_outline(const QRectF& r, qreal border, qreal radius) {
    // Diameter of an arc along the middle of the border: radius 6 and border 2 give 10, while
    // border 0 gives the full 12 and an outline on the very edge of the rectangle.
    const qreal inner = 2 * radius - border;
    const qreal half = border / 2;
    QPainterPath path;
    // The outline runs clockwise from the end of the top-left corner. Each arcTo starts where the
    // straight line before it stopped, so the order of the segments matters. Qt counts positive
    // angles counter-clockwise, hence the spans of -90.
    path.moveTo(r.x() + radius, r.y() + half);
    path.lineTo(r.right() - radius, r.y() + half);
    const qreal right = r.right() - half;
    path.arcTo(right - 2 * radius + border, r.y() + half, inner, inner, 90, -90);
    path.lineTo(right, r.bottom() - radius);
    const qreal bottom = r.bottom() - half;
    path.arcTo(right - 2 * radius + border, bottom - 2 * radius + border, inner, inner, 0, -90);
    path.lineTo(r.x() + radius, bottom);
    const qreal left = r.left() + half;
    path.arcTo(left, r.bottom() - 2 * radius + half, inner, inner, 270, -90);
    path.lineTo(left, r.top() + radius);
    path.arcTo(left, r.top() + half, inner, inner, 180, -90);
    path.closeSubpath();
    return path;
}

// Two corners must fit along each direction: radius 6 needs at least 12 by 12 pixels. Both
// fill_box and draw_bordered_box ask this, so fill and border agree on round or square.
bool corners_fit(const QRect& r, int radius) {
    return 2 * radius <= r.width() && 2 * radius <= r.height();
}

// The border width only moves the outline inwards by half of it; no border is drawn here. Callers
// without a border pass 0, so the fill reaches the edge of the rectangle.
void fill_box(QPainter* painter, const QRect& rect, int border, int radius, const QColor& fill) {
    if (!corners_fit(rect, radius)) {
        painter->fillRect(rect, fill);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(rounded_outline(QRectF(rect), border, radius), fill);
    painter->restore();
}

// One straight side of the border, then the two eighths of the corner arcs it owns.
struct Side {
    QRectF straight;
    QRectF arcs[2];
    // Start angles and spans are whole degrees; draw_side multiplies them by 16 because
    // QPainter::drawArc counts in sixteenths of a degree.
    int starts[2];
    int spans[2];
};

void draw_side(QPainter* painter, const Side& side, int width, const QColor& colour) {
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawRect(side.straight);
    painter->restore();
    painter->save();
    painter->setBrush(Qt::NoBrush);
    // The pen is as wide as the border and its square caps reach half that width past each end, so
    // neighbouring eighths overlap and leave no gap where they meet.
    QPen pen(colour, width, Qt::SolidLine, Qt::SquareCap);
    painter->setPen(pen);
    for (int i = 0; i < 2; ++i)
        painter->drawArc(side.arcs[i], side.starts[i] * 16, side.spans[i] * 16);
    painter->restore();
}

void draw_rounded_border(QPainter* painter, const QRect& rect, int width, int radius, const QColor& colour) {
    const QRectF r(rect);
    // For radius 6 and width 2, the arc boxes are 10 across and start 1 px inside the edge. A 2 px
    // pen centred on that arc then covers exactly the 2 px of border.
    const qreal w = width, d = 2 * radius - width, half = width / 2.0, R = radius;
    const qreal left = r.x(), top = r.y(), right = r.x() + r.width(), bottom = r.y() + r.height();
    // Angle 0 points right and positive spans turn counter-clockwise. The bottom side starts both
    // arcs at -90, the lowest point, and goes 45 degrees each way: to 225 in the left corner and
    // to 315 in the right one. The left side covers 180 to 225, so the two eighths complete the
    // bottom-left corner. The other corners are shared in the same way.
    const Side sides[] = {
        // bottom, right, left, top: later sides are drawn over earlier ones
        {QRectF(left + R, bottom - w, r.width() - 2 * R, w),
         {QRectF(left + R - R + half, bottom - 2 * R + half, d, d),
          QRectF(right - R - R + half, bottom - 2 * R + half, d, d)},
         {-90, -90},
         {-45, 45}},
        {QRectF(right - w, top + R, w, r.height() - 2 * R),
         {QRectF(right - 2 * R + half, top + R - R + half, d, d),
          QRectF(right - 2 * R + half, bottom - R - R + half, d, d)},
         {45, 315},
         {-45, 45}},
        {QRectF(left, top + R, w, r.height() - 2 * R),
         {QRectF(left + half, top + R - R + half, d, d), QRectF(left + half, bottom - R - R + half, d, d)},
         {135, 180},
         {45, 45}},
        {QRectF(left + R, top, r.width() - 2 * R, w),
         {QRectF(left + R - R + half, top + half, d, d), QRectF(right - R - R + half, top + half, d, d)},
         {135, 45},
         {-45, 45}},
    };
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    for (const Side& side : sides)
        draw_side(painter, side, width, colour);
    painter->restore();
}

// A field's look: the dialogs' unless the field was given its own.
struct FieldLook {
    // These defaults hold one by one: a field given just a fill keeps the standard border colour
    // and padding.
    QColor fill = FIELD_BG;
    QColor border = FIELD_BORDER;
    QMargins padding = FIELD_PADDING;
};

// Reads the dynamic properties that set_field_look writes; the names must match there and here, as
// a misspelt one simply reads as invalid and leaves the default. A null field gets all defaults.
// Painting, measuring and polishing all ask this function, so they see the same look.
FieldLook field_look(const QWidget* field) {
    FieldLook look;
    if (!field) return look;
    if (const QVariant fill = field->property("fieldFill"); fill.isValid()) look.fill = fill.value<QColor>();
    if (const QVariant border = field->property("fieldBorder"); border.isValid())
        look.border = border.value<QColor>();
    if (const QVariant padding = field->property("fieldPadding"); padding.isValid())
        look.padding = padding.value<QMargins>();
    return look;
}

void draw_field(QPainter* painter, const QRect& rect, const FieldLook& look) {
    draw_bordered_box(painter, rect, FIELD_BORDER_WIDTH, CORNER, look.fill, look.border);
}

} // namespace

void draw_bordered_box(QPainter* painter, const QRect& rect, int border, int radius, const QColor& fill,
                       const QColor& border_colour) {
    // The fill goes first because its edge lies under the middle of the border, which is then
    // painted over it.
    fill_box(painter, rect, border, radius, fill);
    if (corners_fit(rect, radius)) {
        draw_rounded_border(painter, rect, border, radius, border_colour);
    } else {
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(border_colour);
        const int b = border;
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: with y 0, height 10
        // and border 2 the bottom strip starts at 9 - 2 + 1 = 8 and covers rows 8 and 9.
        painter->drawRect(rect.x(), rect.bottom() - b + 1, rect.width(), b);
        painter->drawRect(rect.right() - b + 1, rect.y(), b, rect.height());
        painter->drawRect(rect.x(), rect.y(), b, rect.height());
        painter->drawRect(rect.x(), rect.y(), rect.width(), b);
        painter->restore();
    }
}

namespace {

// The strip at the right end, full height. For a menu 100 wide at x 0 it starts at 99 - 16 + 1 =
// 84 and covers columns 84 to 99.
QRect drop_down_rect(const QRect& menu) {
    return QRect(menu.right() - DROP_DOWN_WIDTH + 1, menu.top(), DROP_DOWN_WIDTH, menu.height());
}

// The colours a classic bevel takes from a fill.
QPalette bevel_palette(QPalette palette, const QColor& fill) {
    // Light and midlight are 15 and 7 percent brighter than the fill, dark and shadow have two
    // thirds and one third of its brightness. Deriving them all from the fill makes the bevel
    // follow the hover colour.
    palette.setColor(QPalette::Button, fill);
    palette.setColor(QPalette::Window, fill);
    palette.setColor(QPalette::Light, fill.lighter(115));
    palette.setColor(QPalette::Midlight, fill.lighter(107));
    palette.setColor(QPalette::Dark, fill.darker(150));
    palette.setColor(QPalette::Shadow, fill.darker(300));
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        palette.setColor(role, DEFAULT_TEXT);
    return palette;
}

// Starts from the widget's present palette, so roles not listed stay as they are. setColor without
// a group sets active, inactive and disabled together, so a listed role looks the same in all
// three.
void set_roles(QWidget* widget, std::initializer_list<std::pair<QPalette::ColorRole, QColor>> roles) {
    QPalette palette = widget->palette();
    for (const auto& [role, colour] : roles)
        palette.setColor(role, colour);
    widget->setPalette(palette);
}

// A dialog's palette is inherited by its children, but roles set on the child itself win. The
// brushes are copied group by group, so the disabled state keeps its own colours.
void keep_program_colours(QWidget* widget) {
    const QPalette program = QApplication::palette(widget);
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role :
         {QPalette::Window, QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setBrush(group, role, program.brush(group, role));
    widget->setPalette(palette);
}

// A dialog's buttons leave at least 60 px for their text, beside their own padding, whatever minimum
// width they were given before they were first shown.
void keep_minimum_text_width(QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    // The rectangle is a yardstick: the style is asked how much of 1000 px is left for contents,
    // and the difference is the padding. With 14 px on each side 972 remain, the padding is 28 and
    // the minimum width becomes 88.
    option.rect = QRect(0, 0, 1000, 100);
    const int padding =
        1000 - button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    button->setMinimumWidth(BUTTON_MIN_TEXT_WIDTH + padding);
}

// Draws the drop-down's bevel with the classic style; its arrow and geometry come from the program's style.
class DropDownStyle : public QProxyStyle {
public:
    // The classic style is created for this proxy, which owns it. The arrows style is only
    // borrowed and has to stay alive for as long as this one draws.
    DropDownStyle(const QStyle* arrows) : QProxyStyle(QStyleFactory::create("Windows")), _arrows(arrows) {}

    // The classic style asks its proxy for the arrow's place, so this answer makes the bevel fill
    // the same strip that AppStyle reserves for it.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub_control,
                         const QWidget* widget) const override {
        if (control == CC_ComboBox && sub_control == SC_ComboBoxArrow) return drop_down_rect(option->rect);
        return QProxyStyle::subControlRect(control, option, sub_control, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_IndicatorArrowDown) {
            _arrows->drawPrimitive(element, option, painter, widget);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    const QStyle* _arrows;
};

} // namespace

// The Fusion base is constructed before the members, so baseStyle() already returns it when the
// drop-down style takes it as the source of its arrows.
AppStyle::AppStyle()
    : QProxyStyle(QStyleFactory::create("Fusion")), _drop_down(new DropDownStyle(baseStyle())),
      _headings(std::make_unique<KeptHeadings>()) {}

AppStyle::~AppStyle() = default;

void AppStyle::polish(QPalette& palette) {
    QProxyStyle::polish(palette);
}

void AppStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (qobject_cast<QDialog*>(widget)) {
        // Setting these roles on the dialog also passes them down to its children, which is why
        // the children are handled separately below. A dialog needs nothing from the later
        // branches.
        set_roles(widget, {{QPalette::Window, DIALOG_BG},
                           {QPalette::WindowText, DEFAULT_TEXT},
                           {QPalette::Text, DEFAULT_TEXT},
                           {QPalette::ButtonText, DEFAULT_TEXT}});
        return;
    }
    // The dialog's colours are its own: what sits on it keeps the program's colours unless its kind has its
    // own.
    if (!widget->isWindow() && inside_dialog(widget)) keep_program_colours(widget);
    // This chain must run after keep_program_colours, which would otherwise overwrite the text and
    // window roles set here. The first matching kind wins.
    if (is_field(widget)) {
        QColor placeholder = DEFAULT_TEXT;
        // 128 of 255 makes the placeholder about half transparent, so it appears fainter than
        // typed text on whatever fill the field has.
        placeholder.setAlpha(128);
        const QColor fill = field_look(widget).fill;
        set_roles(widget, {{QPalette::Base, fill},
                           {QPalette::Window, fill},
                           {QPalette::Button, fill},
                           {QPalette::Text, DEFAULT_TEXT},
                           {QPalette::WindowText, DEFAULT_TEXT},
                           {QPalette::ButtonText, DEFAULT_TEXT},
                           {QPalette::PlaceholderText, placeholder},
                           {QPalette::Highlight, DEFAULT_BUTTON}});
    } else if (is_menu(widget)) {
        // No fill role is set, because drawComplexControl paints the menu's face itself and
        // changes it on hover.
        set_roles(widget, {{QPalette::Text, DEFAULT_TEXT},
                           {QPalette::WindowText, DEFAULT_TEXT},
                           {QPalette::ButtonText, DEFAULT_TEXT}});
    } else if (is_menu_list(widget)) {
        set_roles(widget, {{QPalette::Base, POPUP_BG},
                           {QPalette::Window, POPUP_BG},
                           {QPalette::Text, DEFAULT_TEXT},
                           {QPalette::WindowText, DEFAULT_TEXT},
                           {QPalette::ButtonText, DEFAULT_TEXT},
                           {QPalette::HighlightedText, DEFAULT_TEXT},
                           {QPalette::Highlight, DEFAULT_BUTTON}});
    } else if (qobject_cast<QCheckBox*>(widget)) {
        set_roles(widget, {{QPalette::Text, DEFAULT_TEXT},
                           {QPalette::WindowText, DEFAULT_TEXT},
                           {QPalette::ButtonText, DEFAULT_TEXT}});
    } else if (is_dialog_button(widget)) {
        keep_minimum_text_width(static_cast<QPushButton*>(widget));
        set_roles(widget, {{QPalette::Button, DEFAULT_BUTTON},
                           {QPalette::Window, DEFAULT_BUTTON},
                           {QPalette::ButtonText, DEFAULT_TEXT},
                           {QPalette::WindowText, DEFAULT_TEXT},
                           {QPalette::Text, DEFAULT_TEXT}});
    } else if (qobject_cast<QLabel*>(widget) && inside_dialog(widget)) {
        // Labels outside dialogs are left alone and keep the palette they have.
        set_roles(widget, {{QPalette::WindowText, DEFAULT_TEXT},
                           {QPalette::Text, DEFAULT_TEXT},
                           {QPalette::ButtonText, DEFAULT_TEXT}});
    }
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    switch (element) {
    case PE_PanelLineEdit:
        if (is_field(widget)) {
            draw_field(painter, option->rect, field_look(widget));
            return;
        }
        break;
    case PE_FrameLineEdit:
        // The panel has already been drawn with its border, so a second frame from Fusion would
        // lie on top of it.
        if (is_field(widget)) return;
        break;
    case PE_FrameFocusRect:
        if (is_table(widget)) return;
        break;
    case PE_PanelTipLabel:
        // The fill comes first, then four lines of 1 px along the bottom, right, left and top;
        // bottom() and right() are the last row and column inside the rectangle.
        painter->fillRect(option->rect, POPUP_BG);
        painter->fillRect(QRect(option->rect.x(), option->rect.bottom(), option->rect.width(), 1),
                          FIELD_BORDER);
        painter->fillRect(QRect(option->rect.right(), option->rect.y(), 1, option->rect.height()),
                          FIELD_BORDER);
        painter->fillRect(QRect(option->rect.x(), option->rect.y(), 1, option->rect.height()), FIELD_BORDER);
        painter->fillRect(QRect(option->rect.x(), option->rect.y(), option->rect.width(), 1), FIELD_BORDER);
        return;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void AppStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const {
    switch (element) {
    case CE_Header:
        if (const auto* heading = qstyleoption_cast<const QStyleOptionHeader*>(option)) {
            if (const QWidget* table = table_of_heading(widget)) {
                const int padding = heading_padding(table);
                // The callback must draw with the painter and the option it is handed, not with
                // those of this call, since KeptHeadings decides where the heading is placed.
                _headings->paint(painter, *heading, *static_cast<const QHeaderView*>(widget), padding,
                                 HEADING_BG, [&](QPainter* on, const QStyleOptionHeader& placed) {
                                     draw_heading(*this, placed, on, widget, padding);
                                 });
                return;
            }
            // A header of no table: Fusion's, whose section is a gradient of the button colour over it all.
            if (const auto* header = qobject_cast<const QHeaderView*>(widget)) {
                // The padding of -1 stands for a header without a table. sizeFromContents passes
                // the same value for such headers.
                _headings->paint(painter, *heading, *header, -1, heading->palette.color(QPalette::Button),
                                 [&](QPainter* on, const QStyleOptionHeader& placed) {
                                     QProxyStyle::drawControl(element, &placed, on, widget);
                                 });
                return;
            }
        }
        break;
    case CE_HeaderEmptyArea:
        // Continues the heading colour past the last section, so the row of headings has no break
        // at its end.
        if (table_of_heading(widget)) {
            painter->fillRect(option->rect, HEADING_BG);
            return;
        }
        break;
    case CE_PushButtonBevel:
        if (is_dialog_button(widget)) {
            // Border 0 lets the rounded fill reach the button's edge. Only the bevel is replaced;
            // the label is a separate element that goes on to Fusion.
            fill_box(painter, option->rect, 0, CORNER, button_fill(option));
            return;
        }
        break;
    case CE_CheckBox:
        if (const auto* box = qstyleoption_cast<const QStyleOptionButton*>(option);
            box && qobject_cast<const QCheckBox*>(widget)) {
            // One copy of the option serves both parts. Its rectangle is overwritten for each, so
            // the rectangles are always computed from the untouched original, box.
            QStyleOptionButton part(*box);
            part.rect = subElementRect(SE_CheckBoxIndicator, box, widget);
            drawPrimitive(PE_IndicatorCheckBox, &part, painter, widget);
            part.rect = subElementRect(SE_CheckBoxContents, box, widget);
            drawControl(CE_CheckBoxLabel, &part, painter, widget);
            if (box->state & State_HasFocus) {
                QStyleOptionFocusRect focus;
                // Takes over the common fields, such as state and palette, from the check box; the
                // rectangle is set afterwards because this assignment replaces it too.
                focus.QStyleOption::operator=(*box);
                focus.rect = subElementRect(SE_CheckBoxFocusRect, box, widget);
                drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
            }
            return;
        }
        break;
    case CE_ComboBoxLabel:
        if (const auto* menu = qstyleoption_cast<const QStyleOptionComboBox*>(option);
            menu && is_menu(widget)) {
            const QRect text_room = subControlRect(CC_ComboBox, menu, SC_ComboBoxEditField, widget);
            // An editable menu shows its text in its own line edit, so drawing it here as well
            // would double it.
            if (!menu->currentText.isEmpty() && !menu->editable) {
                painter->save();
                painter->setClipRect(text_room);
                QPalette palette(menu->palette);
                palette.setColor(QPalette::Text, DEFAULT_TEXT);
                drawItemText(painter, text_room, Qt::AlignLeft | Qt::AlignVCenter, palette,
                             menu->state & State_Enabled, menu->currentText, QPalette::Text);
                painter->restore();
            }
            // Returns even when nothing was drawn, so Fusion's label does not appear for an empty
            // or editable menu.
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                  QPainter* painter, const QWidget* widget) const {
    if (control == CC_ComboBox && is_menu(widget)) {
        if (const auto* menu = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            // The same fill is used for the face and for the arrow's bevel, so both change
            // together on hover.
            const QColor fill = button_fill(option);
            fill_box(painter, option->rect, 0, CORNER, fill);
            if (menu->subControls & SC_ComboBoxArrow) {
                // Works on a copy whose only sub-control is the arrow: the classic style then
                // draws the drop-down and leaves the face painted above untouched.
                QStyleOptionComboBox arrow(*menu);
                arrow.palette = bevel_palette(menu->palette, fill);
                arrow.subControls = SC_ComboBoxArrow;
                _drop_down->drawComplexControl(control, &arrow, painter, widget);
            }
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

// Both the indicator's and the contents' rectangles are built on this one, so the text starts
// beside the box that is really drawn.
QRect AppStyle::check_indicator_rect(const QStyleOption* option, const QWidget* widget) const {
    const QSize size(pixelMetric(PM_IndicatorWidth, option, widget),
                     pixelMetric(PM_IndicatorHeight, option, widget));
    return alignedRect(option->direction, Qt::AlignLeft | Qt::AlignVCenter, size, option->rect);
}

// The reverse of sizeFromContents: it removes the padding added there. A standard field of 100 by
// 30 loses 6 + 2 px on each side and 2 + 2 above and below, leaving 84 by 22 for the text.
QRect AppStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
    switch (element) {
    case SE_LineEditContents:
        if (is_field(widget))
            return option->rect.marginsRemoved(
                field_look(widget).padding +
                QMargins(FIELD_BORDER_WIDTH, FIELD_BORDER_WIDTH, FIELD_BORDER_WIDTH, FIELD_BORDER_WIDTH));
        break;
    case SE_PushButtonContents:
        if (is_dialog_button(widget)) return option->rect.marginsRemoved(BUTTON_PADDING);
        break;
    case SE_CheckBoxIndicator:
        if (qobject_cast<const QCheckBox*>(widget)) return check_indicator_rect(option, widget);
        break;
    case SE_CheckBoxContents:
        if (qobject_cast<const QCheckBox*>(widget)) {
            const QRect indicator = check_indicator_rect(option, widget);
            // With an indicator 16 wide at x 0, right() is 15 and the text starts at 15 + 1 + 8 =
            // 24. A check box 120 wide then leaves 96 px for it.
            const int left = indicator.right() + 1 + CHECK_BOX_SPACING;
            return QRect(left, option->rect.y(), option->rect.right() + 1 - left, option->rect.height());
        }
        break;
    default:
        break;
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

QRect AppStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                               SubControl sub_control, const QWidget* widget) const {
    if (control == CC_ComboBox && is_menu(widget)) {
        switch (sub_control) {
        case SC_ComboBoxArrow:
            return drop_down_rect(option->rect);
        case SC_ComboBoxEditField: {
            QRect field = option->rect.marginsRemoved(MENU_PADDING);
            // Stops the text at the drop-down. In a menu 100 wide at x 0 the padding alone would
            // end it at 91, but the drop-down starts at 84, so the smaller value is taken.
            field.setRight(std::min(drop_down_rect(option->rect).left(), field.right()));
            return field;
        }
        case SC_ComboBoxFrame:
            return option->rect;
        // The open list is laid out from the menu's own rectangle, so it starts out with the
        // menu's width and position.
        case SC_ComboBoxListBoxPopup:
            return option->rect;
        default:
            break;
        }
    }
    return QProxyStyle::subControlRect(control, option, sub_control, widget);
}

QSize AppStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                                 const QWidget* widget) const {
    switch (type) {
    case CT_HeaderSection:
        if (const QWidget* table = table_of_heading(widget)) {
            const int padding = heading_padding(table);
            // Fusion's width gets the padding on both sides, while the height is fixed to that of
            // a table row. It is a function because KeptHeadings takes the measuring as a
            // callback; without a header option it is run directly.
            const auto measure = [&] {
                const QSize text = QProxyStyle::sizeFromContents(type, option, contents, widget);
                return QSize(text.width() + 2 * padding, TABLE_ROW_HEIGHT);
            };
            const auto* heading = qstyleoption_cast<const QStyleOptionHeader*>(option);
            if (!heading) return measure();
            return _headings->size(*heading, *static_cast<const QHeaderView*>(widget), padding, contents,
                                   measure);
        }
        if (const auto* header = qobject_cast<const QHeaderView*>(widget)) {
            if (const auto* heading = qstyleoption_cast<const QStyleOptionHeader*>(option))
                return _headings->size(*heading, *header, -1, contents, [&] {
                    return QProxyStyle::sizeFromContents(type, option, contents, widget);
                });
        }
        break;
    case CT_ItemViewItem:
        // The width remains Fusion's; the height is fixed, so rows are as tall as the headings
        // whatever they contain.
        if (is_table(widget))
            return QSize(QProxyStyle::sizeFromContents(type, option, contents, widget).width(),
                         TABLE_ROW_HEIGHT);
        break;
    case CT_LineEdit:
        if (is_field(widget))
            return contents.grownBy(
                field_look(widget).padding +
                QMargins(FIELD_BORDER_WIDTH, FIELD_BORDER_WIDTH, FIELD_BORDER_WIDTH, FIELD_BORDER_WIDTH));
        break;
    case CT_ComboBox:
        // Contents of 66 by 20 become 66 + 16 + 2 = 84 wide, and the padding then makes the menu
        // 100 by 28.
        if (is_menu(widget))
            return QSize(contents.width() + DROP_DOWN_WIDTH + MENU_TEXT_MARGINS, contents.height())
                .grownBy(MENU_PADDING);
        break;
    case CT_CheckBox:
        // The taller of text and indicator decides the height, so a small font cannot cut the box
        // off.
        if (qobject_cast<const QCheckBox*>(widget))
            return QSize(contents.width() + pixelMetric(PM_IndicatorWidth, option, widget) +
                             CHECK_BOX_SPACING,
                         std::max(contents.height(), pixelMetric(PM_IndicatorHeight, option, widget)));
        break;
    case CT_PushButton:
        // The minimum applies to the text before the padding is added: a text of 40 by 20 counts
        // as 60 by 20 and gives a button of 88 by 32.
        if (is_dialog_button(widget))
            return QSize(std::max(contents.width(), BUTTON_MIN_TEXT_WIDTH), contents.height())
                .grownBy(BUTTON_PADDING);
        break;
    default:
        break;
    }
    return QProxyStyle::sizeFromContents(type, option, contents, widget);
}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    if (metric == PM_CheckBoxLabelSpacing && qobject_cast<const QCheckBox*>(widget)) return CHECK_BOX_SPACING;
    // Applies when the margin is asked for on behalf of a menu; other widgets get Fusion's value.
    if (metric == PM_MenuVMargin && is_menu(widget)) return MENU_LIST_MARGIN;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int AppStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returned) const {
    // Buttons in a QDialogButtonBox show their text without the standard icons.
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
    if (hint == SH_ComboBox_PopupFrameStyle && is_menu(widget)) return QFrame::NoFrame;
    return QProxyStyle::styleHint(hint, option, widget, returned);
}

void set_field_look(QLineEdit* field, const QColor& fill, const QColor& border, const QMargins& padding) {
    field->setProperty("fieldFill", fill);
    field->setProperty("fieldBorder", border);
    field->setProperty("fieldPadding", QVariant::fromValue(padding));
    // The fill also sits in the palette, which polish() writes, so a field already polished has to
    // go through it again. One that is not yet polished picks the properties up when Qt first
    // polishes it.
    if (field->testAttribute(Qt::WA_WState_Polished)) field->style()->polish(field);
    field->update();
}

} // namespace paylune::theme
