#include "lumvex-core/library/text_rules.h"

#include <unicode/uchar.h>

#include "lumvex-core/util/utf8.h"

namespace lumvex::library {

namespace {

bool is_space_at(std::string_view text, std::size_t pos, std::size_t& length) {
  const utf8::Step step = utf8::decode(text, pos);
  length = step.length;
  return step.ok && u_isUWhiteSpace(static_cast<UChar32>(step.code_point));
}

std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t length = 0;
  while (begin < text.size() && is_space_at(text, begin, length)) begin += length;
  // Scan forward to find where the trailing run of white space starts; UTF-8
  // is decoded from the front only.
  std::size_t end = begin;
  std::size_t pos = begin;
  while (pos < text.size()) {
    const bool space = is_space_at(text, pos, length);
    pos += length;
    if (!space) end = pos;
  }
  return text.substr(begin, end - begin);
}

}  // namespace

std::string trim_and_cut(std::string_view text, std::size_t max_chars) {
  std::string valid;
  if (!utf8::is_valid(text)) {
    valid = utf8::lossy(text);
    text = valid;
  }
  return std::string(utf8::take_chars(trim(text), max_chars));
}

Result<std::string> clean_name(std::string_view name) {
  std::string cleaned = trim_and_cut(name, kMaxNameChars);
  if (cleaned.empty()) return fail(CoreError::invalid_input("Collection name cannot be empty"));
  return cleaned;
}

Result<std::vector<models::SmartRule>> clean_rules(std::vector<models::SmartRule> rules) {
  if (rules.empty()) return fail(CoreError::invalid_input("A smart collection needs at least one rule"));
  for (models::SmartRule& rule : rules) rule.value = trim_and_cut(rule.value, kMaxRuleValueChars);
  return rules;
}

std::string short_reason(const CoreError& error) {
  if (error.kind() == CoreError::Kind::Activation) return error.text();
  return error.display();
}

}  // namespace lumvex::library
