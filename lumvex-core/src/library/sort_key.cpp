#include "lumvex-core/library/sort_key.h"

#include <algorithm>
#include <cstddef>
#include <tuple>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace lumvex::library {

std::string family_key(std::string_view family) {
  // The root locale gives the language-neutral full mapping, with the
  // Final_Sigma context rule.
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(family.data(), static_cast<std::int32_t>(std::min<std::size_t>(family.size(), INT32_MAX))));
  text.toLower(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

bool is_hidden_family(std::string_view family) { return !family.empty() && family.front() == '.'; }

std::vector<models::Font> visible_sorted(std::vector<models::Font> faces) {
  // Sort small records that point at the faces, then move each face once.
  struct Keyed {
    std::string key;
    models::Font* face;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(faces.size());
  for (models::Font& face : faces) {
    if (is_hidden_family(face.family)) continue;
    keyed.push_back({family_key(face.family), &face});
  }
  std::ranges::stable_sort(keyed, [](const Keyed& a, const Keyed& b) {
    // std::string compares as unsigned bytes (char_traits<char>::compare
    // uses memcmp semantics), so this is UTF-8 byte order.
    const models::Font& fa = *a.face;
    const models::Font& fb = *b.face;
    return std::tie(a.key, fa.width, fa.weight, fa.is_italic, fa.style) <
           std::tie(b.key, fb.width, fb.weight, fb.is_italic, fb.style);
  });
  std::vector<models::Font> out;
  out.reserve(keyed.size());
  for (const Keyed& k : keyed) out.push_back(std::move(*k.face));
  return out;
}

}  // namespace lumvex::library
