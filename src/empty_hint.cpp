/*
 * Keeps a clickable label over a tree's viewport in step with the tree's number of top-level rows.
 * Row signals from the model lead to _follow_rows, which shows or hides the label and then places
 * it, while a viewport resize, seen through the event filter, just places it again. A Refill sets
 * _held on the hint, so row signals have no effect until its destructor clears the flag and
 * applies the row count once.
 */
#include "empty_hint.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeWidget>

#include <algorithm>

#include "theme.h"

namespace paylune {

EmptyTableHint::EmptyTableHint(QTreeWidget* tree, const QString& text, const QString& object_name,
                               std::function<void()> on_click)
    : _tree(tree), _label(theme::make_label(tree->viewport(), text, 13, theme::MUTED)),
      _on_click(std::move(on_click)) {
    // Owned by its label, so the watching ends when the table takes the label down.
    setParent(_label);
    _label->setObjectName(object_name);
    _label->setTextFormat(Qt::PlainText);
    _label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _label->setCursor(Qt::PointingHandCursor);
    _label->setAttribute(Qt::WA_TranslucentBackground);
    _label->installEventFilter(this);
    tree->viewport()->installEventFilter(this);
    const QAbstractItemModel* model = tree->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &EmptyTableHint::_follow_rows);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &EmptyTableHint::_follow_rows);
    connect(model, &QAbstractItemModel::modelReset, this, &EmptyTableHint::_follow_rows);
    // Signals report later changes, so the state the table has now is applied here.
    _follow_rows();
}

bool EmptyTableHint::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _tree->viewport() && event->type() == QEvent::Resize) _place();
    // The release must come from the left button and lie within the label, so a press dragged off
    // the text does nothing.
    if (watched == _label && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        _label->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        if (_on_click) _on_click();
        return true;
    }
    return false;
}

// findChild searches recursively and so reaches the hint beneath its label; a table without one
// gives null, and the guard then does nothing.
EmptyTableHint::Refill::Refill(QTreeWidget* tree) : _hint(tree->viewport()->findChild<EmptyTableHint*>()) {
    if (_hint) _hint->_held = true;
}

EmptyTableHint::Refill::~Refill() {
    if (!_hint) return;
    // The flag has to fall first, because _follow_rows returns at once while it is set.
    _hint->_held = false;
    _hint->_follow_rows();
}

void EmptyTableHint::_follow_rows() {
    if (_held) return;
    _label->setVisible(_tree->topLevelItemCount() == 0);
    _place();
}

// Centred on one line; a viewport narrower than the text keeps the start of it in view.
void EmptyTableHint::_place() {
    const QRect area = _tree->viewport()->rect();
    const QSize size = _label->sizeHint();
    // A text 200 wide starts at x 50 in a viewport 300 wide; in one 150 wide it gets width 150 at
    // x 0.
    const int width = std::min(size.width(), area.width());
    _label->setGeometry((area.width() - width) / 2, (area.height() - size.height()) / 2, width,
                        size.height());
}

} // namespace paylune
