/*
 * Turns broken face properties into an abort with a message on stderr, so that a fuzz run or
 * replay stops at the input that caused them. check_face sends its conditions through require one
 * by one, and the first failure ends the process.
 */
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "lumvex-core/models/font.h"
#include "lumvex-core/util/utf8.h"

namespace lumvex::fuzz {

// Stops the run with a message when a property every face must have fails.
inline void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
  }
}

inline void check_face(const models::Font& f) {
  require(!f.family.empty() && utf8::is_valid(f.family), "family is valid, non-empty text");
  require(!f.style.empty() && utf8::is_valid(f.style), "style is valid, non-empty text");
  require(utf8::is_valid(f.full_name), "full name is valid text");
  // Each pointer leads to an optional: an absent name passes, but one that is present must not be
  // empty.
  for (const auto* o : {&f.postscript_name, &f.version, &f.designer, &f.license}) {
    require(!o->has_value() || (!(*o)->empty() && utf8::is_valid(**o)), "optional names are valid text");
  }
  require(!f.license || utf8::count_chars(*f.license) <= 401, "licence is cut");
  require(f.width >= 1 && f.width <= 9, "width class in 1..9");
  require(!f.sample_text.empty() && utf8::is_valid(f.sample_text) && utf8::count_chars(f.sample_text) <= 2,
          "sample text of one or two characters");
  // One-way rule: a variable face without axes still passes.
  require(f.is_variable || f.axes.empty(), "axes only on variable faces");
  for (const auto& a : f.axes) {
    require(utf8::is_valid(a.tag) && utf8::is_valid(a.name) && !a.name.empty(), "axis texts");
    require(a.min_value <= a.default_value && a.default_value <= a.max_value, "axis range holds its default");
  }
}

}  // namespace lumvex::fuzz
