/*
 * Has the text report of one generated month written and checks its encoding, then its number of
 * lines against the same month with plain names and dates.
 */
#include "checks.h"
#include "entries.h"
#include "export.h"
#include "fuzz_input.h"

#include <algorithm>

namespace paylune::fuzz {

int compose_txt(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    GeneratedMonth month = generated_month(in);
    std::string report;
    try {
        report = report::compose_txt(month.month, month.entries, month.summary);
    } catch (const report::ExportError&) {
        require(month.month.month < 1 || month.month.month > 12,
                "only a month number out of range is refused");
        return 0;
    }
    // A line break in a name would itself add a line, and a malformed byte would itself spoil the
    // UTF-8, so such a month is held only to the rule on refusals.
    bool clean = all_texts(month, [](const std::string& t) {
        return is_valid_utf8(t) && t.find_first_of("\r\n") == std::string::npos;
    });
    if (!clean) return 0;
    require(is_valid_utf8(report), "a report of well-formed texts is well-formed UTF-8", report);
    std::string plain = report::compose_txt(month.month, plain_entries(month.entries), month.summary);
    require(std::count(report.begin(), report.end(), '\n') == std::count(plain.begin(), plain.end(), '\n'),
            "names change no line of the report's layout", report);
    return 0;
}

} // namespace paylune::fuzz
