#include "column_widths.h"

#include <algorithm>
#include <cstddef>

namespace paylune {
namespace {

std::vector<int> widened(std::vector<int> widths, int slack) {
    const int count = static_cast<int>(widths.size());
    for (int c = 0; c < count; ++c)
        widths[static_cast<std::size_t>(c)] += slack / count + (c >= count - slack % count ? 1 : 0);
    return widths;
}

int spare_of(int width) {
    return std::max(0, width - MIN_COLUMN_WIDTH);
}

std::vector<int> shrunk_proportionally(std::vector<int> widths, int missing) {
    int spare = 0;
    for (int width : widths)
        spare += spare_of(width);
    if (spare == 0) return widths; // every column is at the minimum already
    missing = std::min(missing, spare);
    int cut_so_far = 0;
    for (int& width : widths) {
        const int cut = static_cast<int>(static_cast<long long>(missing) * spare_of(width) / spare);
        width -= cut;
        cut_so_far += cut;
    }
    // Taking the rest off the widest column keeps the sum exact, so no horizontal scrolling starts.
    *std::max_element(widths.begin(), widths.end()) -= missing - cut_so_far;
    return widths;
}

std::vector<int> shrunk_from_the_right(std::vector<int> widths, int missing) {
    for (auto width = widths.rbegin(); width != widths.rend() && missing > 0; ++width) {
        const int taken = std::min(missing, spare_of(*width));
        *width -= taken;
        missing -= taken;
    }
    return widths;
}

} // namespace

std::vector<int> fit_column_widths(const std::vector<int>& widths, int available, ShrinkPolicy policy) {
    if (widths.empty()) return widths;
    int slack = available;
    for (int width : widths)
        slack -= width;
    if (slack >= 0) return widened(widths, slack);
    return policy == ShrinkPolicy::proportional ? shrunk_proportionally(widths, -slack)
                                                : shrunk_from_the_right(widths, -slack);
}

int widen_for_text(int width, int text_width, int cap) {
    return std::max(width, std::min(text_width, cap));
}

} // namespace paylune
