/*
 * Parses the raw bytes as a whole number and checks that padding and a second reading change
 * nothing.
 */
#include "checks.h"
#include "entries.h"
#include "money.h"

namespace paylune::fuzz {

int parse_whole(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::optional<std::int64_t> value = paylune::parse_whole(text);
    require(paylune::parse_whole("  " + text + "\t") == value, "surrounding white space changes nothing",
            text);
    if (!value) return 0;
    // If "007" is accepted, it must give the same number as "7".
    require(paylune::parse_whole(std::to_string(*value)) == value,
            "a number read reads again from its digits", text);
    return 0;
}

} // namespace paylune::fuzz
