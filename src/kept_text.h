#pragma once
// Cells and check boxes whose text holds colour emoji, measured and drawn once. A colour emoji glyph is a
// PNG bitmap the font engine decodes every time a text holding it is laid out, for its size as for its
// drawing; these keep the size (and a cell's picture) of each such text for the run, so a dialog opened
// again lays out none of them. Texts without emoji are measured and drawn as usual.

#include <QCheckBox>
#include <QStyledItemDelegate>

namespace paylune::theme {

/// Draws and measures cells as QStyledItemDelegate does, but keeps a cell holding emoji as a picture and
/// its size, keyed by everything they depend on.
class KeptTextDelegate : public QStyledItemDelegate {
public:
    explicit KeptTextDelegate(QObject* parent) : QStyledItemDelegate(parent) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

/// A check box that keeps the size of a text holding emoji for its font and style.
class KeptTextCheckBox : public QCheckBox {
public:
    KeptTextCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};

/// Texts laid out for a size since the start (each one decodes its emoji); for tests.
int kept_text_measures();

} // namespace paylune::theme
