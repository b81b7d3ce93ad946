#pragma once
// The fuzz entry points. Each libFuzzer target calls one of them; the replay test runs every file of
// fuzz/corpus/<name>/ through the same function, so a crash input found once is checked on every build.

#include <array>
#include <cstddef>
#include <cstdint>

namespace paylune::fuzz {

using Entry = int (*)(const std::uint8_t* data, std::size_t size);

int parse_amount(const std::uint8_t* data, std::size_t size);
int parse_month(const std::uint8_t* data, std::size_t size);
int parse_whole(const std::uint8_t* data, std::size_t size);
int money_text(const std::uint8_t* data, std::size_t size);
int compose_txt(const std::uint8_t* data, std::size_t size);
int compose_html(const std::uint8_t* data, std::size_t size);
int export_xlsx(const std::uint8_t* data, std::size_t size);
int statement_csv(const std::uint8_t* data, std::size_t size);
int statement_ofx(const std::uint8_t* data, std::size_t size);

struct Target {
    const char* name; ///< also the corpus folder's name
    Entry entry;
};

inline constexpr std::array<Target, 9> TARGETS = {{
    {"parse_amount", parse_amount},
    {"parse_month", parse_month},
    {"parse_whole", parse_whole},
    {"money_text", money_text},
    {"compose_txt", compose_txt},
    {"compose_html", compose_html},
    {"export_xlsx", export_xlsx},
    {"statement_csv", statement_csv},
    {"statement_ofx", statement_ofx},
}};

} // namespace paylune::fuzz
