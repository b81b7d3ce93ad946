#include "column_widths.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace paylune {
namespace {

std::vector<int> widened(std::vector<int> widths, int slack) {
    const int count = static_cast<int>(widths.size());
    for (int c = 0; c < count; ++c)
        widths[static_cast<std::size_t>(c)] += slack / count + (c >= count - slack % count ? 1 : 0);
    return widths;
}

int spare_of(int width, int floor) {
    return std::max(0, width - floor);
}

// Each shrink takes what it can of the missing width, no column below its floor, and returns what is
// still missing.
int shrink_proportionally(std::vector<int>& widths, const std::vector<int>& floors, int missing) {
    int spare = 0;
    for (std::size_t c = 0; c < widths.size(); ++c)
        spare += spare_of(widths[c], floors[c]);
    if (spare == 0) return missing; // every column is at its floor already
    const int taken = std::min(missing, spare);
    int cut_so_far = 0;
    std::vector<int> cuts(widths.size());
    for (std::size_t c = 0; c < widths.size(); ++c) {
        cuts[c] = static_cast<int>(static_cast<long long>(taken) * spare_of(widths[c], floors[c]) / spare);
        cut_so_far += cuts[c];
    }
    for (std::size_t c = 0; c < widths.size(); ++c)
        widths[c] -= cuts[c];
    // Taking the rest off the column with the most left to give keeps the sum exact, so no horizontal
    // scrolling starts; with the floors all at the minimum that is the widest column.
    for (int rest = taken - cut_so_far; rest > 0;) {
        std::size_t most = 0;
        for (std::size_t c = 1; c < widths.size(); ++c)
            if (spare_of(widths[c], floors[c]) > spare_of(widths[most], floors[most])) most = c;
        const int cut = std::min(rest, spare_of(widths[most], floors[most]));
        widths[most] -= cut;
        rest -= cut;
    }
    return missing - taken;
}

int shrink_from_the_right(std::vector<int>& widths, const std::vector<int>& floors, int missing) {
    for (std::size_t c = widths.size(); c-- > 0 && missing > 0;) {
        const int taken = std::min(missing, spare_of(widths[c], floors[c]));
        widths[c] -= taken;
        missing -= taken;
    }
    return missing;
}

} // namespace

std::vector<int> fit_column_widths(const std::vector<ColumnRoom>& columns, int available,
                                   ShrinkPolicy policy) {
    std::vector<int> widths;
    std::vector<int> giving_way; // round one: only the columns that give way move
    std::vector<int> keeping;    // round two: the others down to their whole text
    std::vector<int> minimum(columns.size(), MIN_COLUMN_WIDTH);
    for (const ColumnRoom& column : columns) {
        const int least = std::max(MIN_COLUMN_WIDTH, column.least);
        const int width = column.gives_way ? column.width : std::max(column.width, least);
        widths.push_back(width);
        giving_way.push_back(column.gives_way ? MIN_COLUMN_WIDTH : width);
        keeping.push_back(column.gives_way ? MIN_COLUMN_WIDTH : least);
    }
    if (widths.empty()) return widths;
    const int slack = available - std::accumulate(widths.begin(), widths.end(), 0);
    if (slack >= 0) return widened(widths, slack);
    int missing = -slack;
    for (const std::vector<int>* floors : {&giving_way, &keeping, &minimum})
        missing = policy == ShrinkPolicy::proportional ? shrink_proportionally(widths, *floors, missing)
                                                       : shrink_from_the_right(widths, *floors, missing);
    return widths;
}

std::vector<int> fit_column_widths(const std::vector<int>& widths, int available, ShrinkPolicy policy) {
    std::vector<ColumnRoom> columns;
    for (int width : widths)
        columns.push_back({width});
    return fit_column_widths(columns, available, policy);
}

int widen_for_text(int width, int text_width, int cap) {
    return std::max(width, std::min(text_width, cap));
}

} // namespace paylune
