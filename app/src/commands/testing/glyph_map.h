#pragma once

// Test support: which code points a font file's first face maps to a glyph,
// asked of HarfBuzz (the library the subsetter cuts with), so a test can tell
// what a cut kept without reading the file itself.

#include <hb.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace lumvex::commands::testkit {

inline std::vector<bool> maps(const std::vector<std::uint8_t>& font, std::u32string_view chars) {
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(font.data()), static_cast<unsigned>(font.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* hb = hb_font_create(face);
  std::vector<bool> out;
  for (const char32_t c : chars) {
    hb_codepoint_t glyph = 0;
    out.push_back(hb_font_get_nominal_glyph(hb, c, &glyph) != 0);
  }
  hb_font_destroy(hb);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return out;
}

}  // namespace lumvex::commands::testkit
