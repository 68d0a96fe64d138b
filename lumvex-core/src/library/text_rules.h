#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lumvex-core/error/core_error.h"
#include "lumvex-core/models/records.h"

namespace lumvex::library {

// Longest collection and smart-collection name, in Unicode scalar values.
inline constexpr std::size_t kMaxNameChars = 120;
// Longest smart-rule value, in Unicode scalar values.
inline constexpr std::size_t kMaxRuleValueChars = 200;

// Trims Unicode white space from both ends, then keeps at most `max_chars`
// scalar values. Nothing is trimmed after the cut, so the result may end in
// white space. Bytes that are not well-formed UTF-8 are replaced first.
std::string trim_and_cut(std::string_view text, std::size_t max_chars);

// The name rule of collections and smart collections: trimmed and cut to
// 120 characters; an empty result is refused with
// "Collection name cannot be empty".
[[nodiscard]] Result<std::string> clean_name(std::string_view name);

// Refuses an empty rule list ("A smart collection needs at least one rule");
// otherwise trims every value and cuts it to 200 characters, keeping field,
// operator, order and length.
[[nodiscard]] Result<std::vector<models::SmartRule>> clean_rules(std::vector<models::SmartRule> rules);

// The short text of a failure list: an activation failure's reason alone,
// the full display text of every other error.
std::string short_reason(const CoreError& error);

}  // namespace lumvex::library
