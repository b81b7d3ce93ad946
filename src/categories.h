#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace paylune {

/// The five categories as (key, form label), in their fixed order.
extern const std::vector<std::pair<std::string, std::string>> CATEGORIES;
/// The form labels, in category order.
extern const std::vector<std::string> CAT_LABELS;
/// Key to form label.
extern const std::map<std::string, std::string> CAT_MAP;
/// Form label to key.
extern const std::map<std::string, std::string> CAT_RMAP;

/// The label a table shows: CAT_MAP's, or the key in words (home_insurance gives Home Insurance).
std::string category_display(std::string_view key);
/// The label a form pre-selects: CAT_MAP's, or "Other" for a key it does not know.
std::string category_form_label(std::string_view key);
/// The key a form stores: CAT_RMAP's, or "other" for a label it does not know.
std::string category_key_for_label(std::string_view label);

/// English month names, index 1 to 12 (index 0 is empty).
extern const std::array<std::string, 13> MONTH_NAMES;

} // namespace paylune
