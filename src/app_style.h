#pragma once
// The program's widget style: Fusion, with the dialogs' fields, menus, buttons and tooltips drawn in the
// dark theme's colours and shapes (rounded fills, the field border, the paddings).

#include <QProxyStyle>

#include <memory>

class QLineEdit;
class QPainter;

namespace paylune::theme {

class KeptHeadings;

class AppStyle : public QProxyStyle {
public:
    AppStyle();
    ~AppStyle() override;

    void polish(QWidget* widget) override;
    void polish(QPalette& palette) override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub_control,
                         const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override;

private:
    QRect check_indicator_rect(const QStyleOption* option, const QWidget* widget) const;

    // The bevelled drop-down of the menus is the classic one; it is drawn by this second style.
    std::unique_ptr<QStyle> _drop_down;
    // Drawing and measuring never change what the style shows, so its kept headings change in const calls.
    std::unique_ptr<KeptHeadings> _headings;
};

/// A box with a rounded border of the given width drawn inside its rectangle, filled within the border.
void draw_bordered_box(QPainter* painter, const QRect& rect, int border, int radius, const QColor& fill,
                       const QColor& border_colour);

/// Gives a field its own fill, border colour and padding inside its 2 px border, in place of the dialogs'.
void set_field_look(QLineEdit* field, const QColor& fill, const QColor& border, const QMargins& padding);

} // namespace paylune::theme
