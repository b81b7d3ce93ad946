// OFX and QFX statements. libofx reads the payees (converting the file's character set and decoding its
// entities), through the OFX module opened on the first OFX read; the date and amount of each STMTTRN
// block are read here from the file as written, because libofx reports no errors (it returns success for
// any input, and fills in a missing amount as zero), turns the date into a moment of the local time zone,
// and reads amounts by the process locale.

#include "statement.h"

#include <algorithm>
#include <cmath>

#include "money.h"
#include "ofx_loader.h"
#include "statement_text.h"

namespace paylune {
namespace {

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

/// Where a <STMTTRN> block starts in the file.
struct Block {
    int line = 0;
    std::size_t offset = 0;
};

std::vector<Block> transaction_blocks(std::string_view text, const std::string& lower) {
    std::vector<Block> blocks;
    int line = 1;
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (lower.compare(i, 9, "<stmttrn>") == 0) blocks.push_back({line, i});
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++line;
    }
    return blocks;
}

/// The value of the block's first <tag> (the text up to the next tag or line end), absent when the
/// block has no such element.
std::optional<std::string> element_value(std::string_view text, const std::string& lower, std::size_t from,
                                         std::size_t to, const std::string& tag) {
    const std::size_t at = lower.find("<" + tag + ">", from);
    if (at == std::string::npos || at >= to) return std::nullopt;
    const std::size_t start = at + tag.size() + 2;
    std::size_t end = text.find_first_of("<\r\n", start);
    if (end == std::string_view::npos || end > to) end = to;
    return trimmed(text.substr(start, end - start));
}

/// The day the bank wrote in DTPOSTED (its first eight digits, YYYYMMDD). libofx turns the value into a
/// moment, whose day would then depend on the time zone the program runs in.
std::optional<CivilDate> posted_day(const std::string& value) {
    if (value.size() < 8 ||
        !std::all_of(value.begin(), value.begin() + 8, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return parse_statement_date(value.substr(0, 4) + "-" + value.substr(4, 2) + "-" + value.substr(6, 2));
}

/// TRNAMT as written: a decimal point, or a decimal comma as some servers send.
std::optional<double> posted_amount(std::string value) {
    if (value.find('.') == std::string::npos) std::replace(value.begin(), value.end(), ',', '.');
    if (value.find(',') != std::string::npos) return std::nullopt;
    return parse_statement_amount(value);
}

/// The block's date and amount, read from the file itself; throws naming the line when one is missing.
StatementLine read_block(std::string_view text, const std::string& lower, const Block& block,
                         std::size_t end) {
    const std::string where = "Line " + std::to_string(block.line) + ": ";
    std::optional<std::string> amount = element_value(text, lower, block.offset, end, "trnamt");
    if (!amount) throw StatementError(where + "the transaction has no amount (TRNAMT).");
    std::optional<std::string> posted = element_value(text, lower, block.offset, end, "dtposted");
    if (!posted) throw StatementError(where + "the transaction has no date posted (DTPOSTED).");
    std::optional<double> value = posted_amount(*amount);
    if (!value) throw StatementError(where + "the amount (TRNAMT) is not a number.");
    std::optional<CivilDate> day = posted_day(*posted);
    if (!day) throw StatementError(where + "the date posted (DTPOSTED) is not a date.");
    return {block.line, *day, *value, {}};
}

bool looks_like_ofx(std::string_view text) {
    const std::string head = lower_ascii(text.substr(0, 4096));
    return head.find("ofxheader") != std::string::npos || head.find("<ofx>") != std::string::npos;
}

std::vector<OfxTransaction> parse_with_libofx(const std::filesystem::path& file) {
    const ReadOfxTransactions read = ofx_transaction_reader();
    std::vector<OfxTransaction> transactions;
    std::string failure;
    if (!read(file.c_str(), transactions, failure)) throw StatementError(failure);
    return transactions;
}

std::string description_of(const OfxTransaction& t) {
    std::string name = trimmed(t.name), memo = trimmed(t.memo);
    if (memo.empty() || memo == name) return name;
    if (name.empty()) return memo;
    return name + " " + memo;
}

/// The payee libofx read (its character set converted, entities decoded) beside the line read here. Its
/// amount must agree with the one in the file, or its transactions are not the file's blocks in order.
void add_payee(StatementLine& line, const OfxTransaction& t) {
    if (!t.has_amount || std::fabs(t.amount - line.amount) > 0.005)
        throw StatementError("Line " + std::to_string(line.line) + ": the transaction could not be read.");
    line.description = description_of(t);
    if (first_invalid_utf8(line.description))
        throw StatementError("Line " + std::to_string(line.line) + ": the payee is not valid UTF-8 text.");
}

} // namespace

BankStatement read_ofx_statement(const std::filesystem::path& file) {
    const std::string bytes = read_statement_bytes(file);
    if (trimmed(bytes).empty()) throw StatementError("The file is empty.");
    if (!looks_like_ofx(bytes)) throw StatementError("Line 1: this is not an OFX statement (no OFX header).");
    const std::string lower = lower_ascii(bytes);
    const std::vector<Block> blocks = transaction_blocks(bytes, lower);
    if (blocks.empty()) throw StatementError("The OFX file holds no transactions (no STMTTRN).");
    BankStatement statement;
    statement.format = StatementFormat::ofx;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::size_t end = i + 1 < blocks.size() ? blocks[i + 1].offset : lower.size();
        statement.lines.push_back(read_block(bytes, lower, blocks[i], end));
    }
    const std::vector<OfxTransaction> transactions = parse_with_libofx(file);
    if (transactions.size() < blocks.size())
        throw StatementError("Line " + std::to_string(blocks[transactions.size()].line) +
                             ": the transaction could not be read.");
    for (std::size_t i = 0; i < blocks.size(); ++i)
        add_payee(statement.lines[i], transactions[i]);
    return statement;
}

} // namespace paylune
