/*
 * Has the page of one generated month written twice, as generated and with plain names and dates,
 * and aborts when the two differ in their tags.
 */
#include "checks.h"
#include "entries.h"
#include "export.h"
#include "fuzz_input.h"

namespace paylune::fuzz {

int compose_html(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    GeneratedMonth month = generated_month(in);
    std::string page;
    try {
        page = report::compose_html(month.month, month.entries, month.summary);
    } catch (const report::ExportError&) {
        require(month.month.month < 1 || month.month.month > 12,
                "only a month number out of range is refused");
        return 0;
    }
    std::string plain = report::compose_html(month.month, plain_entries(month.entries), month.summary);
    // A name such as "<b>" written unescaped would add a tag "b" that the plain page lacks.
    require(tag_names(page) == tag_names(plain), "names and dates add no tag to the page", page);
    if (all_texts(month, [](const std::string& t) { return is_valid_utf8(t); }))
        require(is_valid_utf8(page), "a page of well-formed texts is well-formed UTF-8", page);
    return 0;
}

} // namespace paylune::fuzz
