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

/// The widths the columns take in the available width: extra width is shared evenly (the remainder one
/// each to the rightmost columns); missing width is taken by the policy, never below MIN_COLUMN_WIDTH.
std::vector<int> fit_column_widths(const std::vector<int>& widths, int available, ShrinkPolicy policy);

/// A column's width when it widens for its widest text: never below its own width, never above the cap.
int widen_for_text(int width, int text_width, int cap);

} // namespace paylune
