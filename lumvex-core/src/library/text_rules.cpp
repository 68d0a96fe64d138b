/*
 * Cleans user-typed names and rule values before they are used, and picks the text shown for a
 * failure. Names and rule values share trim_and_cut, so both count characters the same way.
 */
#include "lumvex-core/library/text_rules.h"

#include "lumvex-core/util/unicode_text.h"
#include "lumvex-core/util/utf8.h"

namespace lumvex::library {

std::string trim_and_cut(std::string_view text, std::size_t max_chars) {
  // Declared outside the branch because `text` may point into it until the return copies the
  // result.
  std::string valid;
  if (!utf8::is_valid(text)) {
    valid = utf8::lossy(text);
    text = valid;
  }
  return std::string(utf8::take_chars(text::trim_white_space(text), max_chars));
}

Result<std::string> clean_name(std::string_view name) {
  std::string cleaned = trim_and_cut(name, kMaxNameChars);
  if (cleaned.empty()) return fail(CoreError::invalid_input("Collection name cannot be empty"));
  return cleaned;
}

Result<std::vector<models::SmartRule>> clean_rules(std::vector<models::SmartRule> rules) {
  if (rules.empty()) return fail(CoreError::invalid_input("A smart collection needs at least one rule"));
  // A value that is blank after trimming stays as an empty string; the rule is not refused.
  for (models::SmartRule& rule : rules) rule.value = trim_and_cut(rule.value, kMaxRuleValueChars);
  return rules;
}

std::string short_reason(const CoreError& error) {
  if (error.kind() == CoreError::Kind::Activation) return error.text();
  return error.display();
}

}  // namespace lumvex::library
