#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace paylune {

/// One category: the key the store keeps, the label forms and tables show, the heading of its group in
/// reports.
struct Category {
    std::string_view key;
    std::string_view label;
    std::string_view heading;
};

/// The five categories in their fixed order, which is also their rank (1 to 5) in a month's entries.
/// Every category table of the program is built from this one.
inline constexpr std::array<Category, 5> CATEGORY_TABLE = {{
    {"direct_debit", "Direct Debit", "Direct Debits"},
    {"credit_card", "Credit Card", "Credit Cards"},
    {"loan", "Loan / Debt", "Loans / Debts"},
    {"variable", "Variable", "Variable Expenses"},
    {"other", "Other", "Other"},
}};

/// The last category takes every key that is not in the table (and an absent one) when ranking.
inline constexpr std::string_view FALLBACK_CATEGORY = CATEGORY_TABLE.back().key;
static_assert(FALLBACK_CATEGORY == "other");

/// A fixed mapping between two fields of CATEGORY_TABLE (key to label, label to key, key to heading).
class CategoryMapping {
public:
    using Field = std::string_view Category::*;
    constexpr CategoryMapping(Field from, Field to) : _from(from), _to(to) {}

    constexpr std::optional<std::string_view> find(std::string_view value) const {
        for (const Category& category : CATEGORY_TABLE)
            if (category.*_from == value) return category.*_to;
        return std::nullopt;
    }
    constexpr bool contains(std::string_view value) const { return find(value).has_value(); }
    /// The mapped value; std::out_of_range for a value that is not in the table.
    constexpr std::string_view at(std::string_view value) const {
        if (auto found = find(value)) return *found;
        throw std::out_of_range("no category " + std::string(value));
    }
    constexpr std::size_t size() const { return CATEGORY_TABLE.size(); }

private:
    Field _from;
    Field _to;
};

namespace detail {
template <std::size_t N, std::string_view Category::*field>
constexpr std::array<std::string_view, N> category_column() {
    std::array<std::string_view, N> column{};
    for (std::size_t i = 0; i < N; ++i)
        column[i] = CATEGORY_TABLE[i].*field;
    return column;
}
} // namespace detail

/// The five categories as (key, form label), in their fixed order.
inline constexpr auto CATEGORIES = [] {
    std::array<std::pair<std::string_view, std::string_view>, CATEGORY_TABLE.size()> pairs{};
    for (std::size_t i = 0; i < CATEGORY_TABLE.size(); ++i)
        pairs[i] = {CATEGORY_TABLE[i].key, CATEGORY_TABLE[i].label};
    return pairs;
}();
/// The form labels, in category order.
inline constexpr auto CAT_LABELS = detail::category_column<CATEGORY_TABLE.size(), &Category::label>();
/// Key to form label.
inline constexpr CategoryMapping CAT_MAP{&Category::key, &Category::label};
/// Form label to key.
inline constexpr CategoryMapping CAT_RMAP{&Category::label, &Category::key};

namespace detail {
constexpr std::size_t digits_of(std::size_t n) {
    return n < 10 ? 1 : 1 + digits_of(n / 10);
}

// Writes "CASE category WHEN 'k1' THEN 1 ... ELSE n END" into out (when given) and gives its length.
constexpr std::size_t write_rank_sql(char* out) {
    std::size_t length = 0;
    auto put = [&](std::string_view text) {
        for (char c : text) {
            if (out) out[length] = c;
            ++length;
        }
    };
    auto put_number = [&](std::size_t n) {
        char digits[20]{};
        std::size_t count = digits_of(n);
        for (std::size_t i = count; i-- > 0; n /= 10)
            digits[i] = static_cast<char>('0' + n % 10);
        put(std::string_view(digits, count));
    };
    put("CASE category");
    for (std::size_t i = 0; i + 1 < CATEGORY_TABLE.size(); ++i) {
        put(" WHEN '");
        put(CATEGORY_TABLE[i].key);
        put("' THEN ");
        put_number(i + 1);
    }
    put(" ELSE ");
    put_number(CATEGORY_TABLE.size());
    put(" END");
    return length;
}

constexpr auto rank_sql() {
    std::array<char, write_rank_sql(nullptr) + 1> text{};
    write_rank_sql(text.data());
    return text;
}
} // namespace detail

/// The SQL expression giving a month entry's category rank: the table's order, the fallback category's
/// rank for any other key and for no category.
inline constexpr auto CATEGORY_RANK_SQL = detail::rank_sql();

/// The label a table shows: CAT_MAP's, or the key in words (home_insurance gives Home Insurance).
std::string category_display(std::string_view key);
/// The label a form pre-selects: CAT_MAP's, or "Other" for a key it does not know.
std::string category_form_label(std::string_view key);
/// The key a form stores: CAT_RMAP's, or "other" for a label it does not know.
std::string category_key_for_label(std::string_view label);

} // namespace paylune
