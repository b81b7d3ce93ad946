/*
 * Parses the raw bytes as an amount and checks that padding or a pound sign leaves the result
 * alone, and that an accepted amount survives being formatted and parsed again.
 */
#include "checks.h"
#include "entries.h"
#include "money.h"

#include <cfloat>
#include <cmath>

namespace paylune::fuzz {

int parse_amount(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<double> value = paylune::parse_amount(text);
    // Two empty results compare equal, so refused text has to stay refused when padded. A NaN
    // would fail here, being unequal to itself.
    require(paylune::parse_amount(" \t" + text + "\n ") == value, "surrounding white space changes nothing",
            text);
    require(paylune::parse_amount("\xC2\xA3" + text) == value, "a pound sign in front changes nothing", text);
    if (!value) return 0;
    require(std::isfinite(*value), "an accepted amount is finite", text);
    std::optional<double> again = paylune::parse_amount(paylune::money_text(*value));
    require(again.has_value(), "the money text of an accepted amount reads back", text);
    require(std::fabs(*again - *value) <= 0.005 + 4 * DBL_EPSILON * std::fabs(*value),
            "the money text of an accepted amount reads back within half a penny", text);
    return 0;
}

} // namespace paylune::fuzz
