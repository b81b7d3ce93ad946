#pragma once
// How a table's columns share the width its view has: pure arithmetic on pixel widths, no widgets.

#include <vector>

namespace paylune {

/// No column is made narrower than this by fitting.
inline constexpr int MIN_COLUMN_WIDTH = 40;
/// The text of a cell starts this far inside each side of the cell.
inline constexpr int CELL_TEXT_INSET = 7;

/// Where the width comes from when the columns' own widths do not fit.
enum class ShrinkPolicy {
    /// From every column in proportion to its width above the minimum, so wide text columns give way
    /// most; what rounding leaves over comes off the widest column.
    proportional,
    /// From the rightmost column first, each down to the minimum, so the leftmost columns keep their widths.
    rightmost_first,
};

/// One column as fitting sees it: its own width, the least width that shows its whole text, and whether it
/// gives way (names, notes) before the columns that keep their text whole (money, dates).
struct ColumnRoom {
    int width;
    int least = MIN_COLUMN_WIDTH;
    bool gives_way = true;
};

/// The widths the columns take in the available width. A column that keeps its text first widens to its
/// least width. Extra width is shared evenly (the remainder one each to the rightmost columns). Missing width
/// is taken by the policy in three rounds, each only once the one before has nothing left: from the columns
/// that give way, down to MIN_COLUMN_WIDTH; from the others, down to their least widths; from every column,
/// down to MIN_COLUMN_WIDTH.
std::vector<int> fit_column_widths(const std::vector<ColumnRoom>& columns, int available,
                                   ShrinkPolicy policy);

/// The same with every column giving way at the minimum width.
std::vector<int> fit_column_widths(const std::vector<int>& widths, int available, ShrinkPolicy policy);

/// A column's width when it widens for its widest text: never below its own width, never above the cap.
int widen_for_text(int width, int text_width, int cap);

} // namespace paylune
