#pragma once
// What the fuzz entries hold the code to: a broken rule aborts, which libFuzzer and the replay test
// both report as a crash, with the rule printed.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace paylune::fuzz {

[[noreturn]] inline void broken(const char* rule, std::string_view detail = {}) {
    std::fprintf(stderr, "broken rule: %s\n%.*s\n", rule, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

inline void require(bool holds, const char* rule, std::string_view detail = {}) {
    if (!holds) broken(rule, detail);
}

/// Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
inline bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        unsigned char lead = byte(i);
        std::size_t extra = 0;
        unsigned min = 0, code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            min = 0x80;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            min = 0x800;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            min = 0x10000;
            code = lead & 0x07;
        } else
            return false;
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) return false;
            code = (code << 6) | (byte(i + k) & 0x3F);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

/// The names of the tags of an HTML page, in order ("html", "/td", ...): the page's structure.
inline std::vector<std::string> tag_names(std::string_view page) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while ((at = page.find('<', at)) != std::string_view::npos) {
        std::size_t end = page.find_first_of(" \t\n>", at + 1);
        if (end == std::string_view::npos) end = page.size();
        names.emplace_back(page.substr(at + 1, end - at - 1));
        at = end;
    }
    return names;
}

} // namespace paylune::fuzz
