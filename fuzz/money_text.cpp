/*
 * Formats an amount made from the fuzz bytes, checks the text's shape with a small grammar of its
 * own, and reads finite amounts within the bound back through the amount parser.
 */
#include "checks.h"
#include "entries.h"
#include "fuzz_input.h"
#include "money.h"

#include <cfloat>
#include <cmath>

namespace paylune::fuzz {

namespace {

// "£", an optional minus, digits grouped in threes by commas, a point and two decimals.
bool is_money_text(std::string_view text) {
    if (text.substr(0, 2) != "\xC2\xA3") return false;
    text.remove_prefix(2);
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    std::size_t point = text.find('.');
    if (point == std::string_view::npos || text.size() != point + 3) return false;
    for (std::size_t i = point + 1; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    std::string_view whole = text.substr(0, point);
    if (whole.empty()) return false;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // Counted from the right, a comma stands at each fourth place: in "1,234" the comma has i
        // = 1, and 5 - 1 = 4.
        bool comma_place = (whole.size() - i) % 4 == 0;
        if (comma_place ? whole[i] != ',' : (whole[i] < '0' || whole[i] > '9')) return false;
    }
    // The loop alone would let ",234" through, as its comma is at a comma place.
    return whole[0] != ',';
}

} // namespace

int money_text(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    // Eight bytes or more can reach any double; shorter inputs go through the weighted choice of
    // amounts.
    double amount = size >= 8 ? in.raw_double() : in.amount();
    std::string text = paylune::money_text(amount);
    std::string detail = text + " from " + std::to_string(amount);
    require(text == "\xC2\xA3" + paylune::grouped_amount(amount),
            "money text is the pound sign and the amount", detail);
    if (!std::isfinite(amount)) return 0;
    require(is_money_text(text), "money text is well formed", detail);
    // Typed amounts beyond the bound are refused, so only those within it must read back.
    if (std::fabs(amount) > paylune::MAX_AMOUNT) return 0;
    std::optional<double> back = paylune::parse_amount(text);
    require(back.has_value(), "money text reads back as an amount", detail);
    // Two decimals can move the amount by half a penny; the second term allows for double
    // rounding, which grows with the amount.
    require(std::fabs(*back - amount) <= 0.005 + 4 * DBL_EPSILON * std::fabs(amount),
            "money text reads back within half a penny", detail);
    return 0;
}

} // namespace paylune::fuzz
