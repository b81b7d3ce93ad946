/*
 * Parses the raw bytes as a month and sorts the reading into three outcomes: refused, acceptable
 * but blank, or a key, which must have the right form and read as itself.
 */
#include "checks.h"
#include "entries.h"
#include "money.h"

namespace paylune::fuzz {

namespace {

bool is_month_key(const std::string& key) {
    if (key.size() != 7 || key[4] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6})
        if (key[i] < '0' || key[i] > '9') return false;
    // The digit check has to come first: stoi throws on text without a number and would take a
    // sign or leading space.
    int year = std::stoi(key.substr(0, 4));
    int month = std::stoi(key.substr(5, 2));
    return year >= 1900 && year <= 2100 && month >= 1 && month <= 12;
}

} // namespace

int parse_month(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    MonthKeyReading reading = paylune::_parse_month(text);
    require(paylune::_parse_month(" " + text + "  ") == reading, "surrounding white space changes nothing",
            text);
    if (!reading.acceptable) {
        require(!reading.key, "a refused month has no key", text);
        return 0;
    }
    // Blank text counts as acceptable, so a missing key alone does not mean a refusal.
    if (!reading.key) {
        require(paylune::trimmed(text).empty(), "only blank text is acceptable without a key", text);
        return 0;
    }
    require(is_month_key(*reading.key), "the key is YYYY-MM within 1900 to 2100", *reading.key);
    require(paylune::_parse_month(*reading.key) == reading, "a key reads as itself", *reading.key);
    return 0;
}

} // namespace paylune::fuzz
