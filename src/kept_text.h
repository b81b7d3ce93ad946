#pragma once
// Cells and check boxes whose sizes are measured once per text for the run, and cells drawn once. Measuring
// and drawing lay the text out (shape it), and a colour emoji glyph is a PNG bitmap the font engine decodes
// every time a text holding it is laid out, for its size as for its drawing. The dialogs that list the
// month's payments by name (the statement's review, the month's update) show the same names each time they
// open: each name is laid out for its size once, and each cell is drawn once.

#include <QCheckBox>
#include <QStyledItemDelegate>

namespace paylune::theme {

/// Draws and measures cells as QStyledItemDelegate does, but keeps each cell's size, and each cell on an
/// opaque background as a picture, keyed by everything they depend on.
class KeptTextDelegate : public QStyledItemDelegate {
public:
    explicit KeptTextDelegate(QObject* parent) : QStyledItemDelegate(parent) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

/// A check box that keeps the size of its text for its font and style.
class KeptTextCheckBox : public QCheckBox {
public:
    KeptTextCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};

/// Texts laid out for a size since the start; for tests.
int kept_text_measures();

} // namespace paylune::theme
