/*
 * Reads the fuzz bytes as a CSV statement held in memory and checks either the accepted statement
 * and its matching, or the wording of the refusal.
 */
#include "entries.h"
#include "statement_checks.h"

namespace paylune::fuzz {

int statement_csv(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const BankStatement statement = read_csv_statement(text);
        check_statement(statement, text);
        check_matching(statement, text);
    } catch (const StatementError& refused) {
        check_refusal(refused, text);
    }
    return 0;
}

} // namespace paylune::fuzz
