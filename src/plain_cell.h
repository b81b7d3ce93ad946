#pragma once
// A table cell of one line of plain text drawn as the program's style draws an item view's cell, with its
// text laid out once. The style lays a cell's text out five times: for each of the three rectangles of the
// cell (check box, icon, text), to test whether it must be cut with an ellipsis, and to draw it; shaping
// the text is most of a table's paint. Each text is laid out once for its font, alignment and cell size and
// kept for the run (the last 512), as the same texts fill many cells and come back on every repaint.

class QPainter;
class QStyleOptionViewItem;

namespace paylune::theme {

/// Draws the cell (its panel and its text) as the program's style would, and true; false, having drawn
/// nothing, when the cell is not one line of plain text drawn whole (a check box, an icon, wrapped, cut,
/// being edited, in focus, right to left, another style), which the style must draw itself.
bool draw_plain_cell(QPainter* painter, const QStyleOptionViewItem& option);

} // namespace paylune::theme
