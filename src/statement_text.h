#pragma once
// Small text helpers the statement reader and the matching share.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace paylune {

namespace statement_text {

/// ASCII lower case with every run of other ASCII characters (punctuation, spaces) as one space,
/// trimmed; bytes of non-ASCII characters are kept as letters. "COUNCIL-TAX  DD." gives "council tax dd".
std::string fold(std::string_view text);
/// The words of the folded text.
std::vector<std::string> words(std::string_view text);
/// The line (from 1) that holds the byte at offset; CRLF, LF and a lone CR each end a line.
int line_of_offset(std::string_view text, std::size_t offset);

} // namespace statement_text

/// The bytes of a statement file, refused when missing, empty or larger than MAX_STATEMENT_BYTES.
std::string read_statement_bytes(const std::filesystem::path& file);

} // namespace paylune
