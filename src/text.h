#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace paylune {

/// Number of characters (code points) in UTF-8 text; a stray byte counts as one.
std::size_t char_count(std::string_view text);
/// The first n characters of UTF-8 text.
std::string first_chars(std::string_view text, std::size_t n);
/// Text filled with spaces on the right to width characters (never cut).
std::string pad_right(std::string_view text, std::size_t width);
/// Text filled with spaces on the left to width characters (never cut).
std::string pad_left(std::string_view text, std::size_t width);
/// The first width characters, filled with spaces on the right to width.
std::string cut_or_fill(std::string_view text, std::size_t width);
/// Text that is valid UTF-8: every ill-formed sequence (each maximal part of one, as Unicode recommends)
/// becomes U+FFFD and every NUL is dropped; well-formed text comes back unchanged.
std::string valid_utf8(std::string_view text);
/// ASCII upper case; other characters unchanged.
std::string upper_ascii(std::string_view text);

} // namespace paylune
