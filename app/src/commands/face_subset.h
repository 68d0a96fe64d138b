#pragma once

// A preview's cut of one face: only the glyphs that draw a short sample text,
// so a tile that shows two glyphs of a 20 MB face costs a few kilobytes in the
// page. The cutting is HarfBuzz's subsetter; the face comes in as one
// standalone font (what scanner::extract_face_bytes answers).
//
// Pure and stateless; safe to call from any thread at once.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lumvex-core/util/json.h"

namespace lumvex::commands {

// The longest sample a subset is made for, in characters (Unicode scalar
// values); a longer text is drawn from the whole face.
inline constexpr std::size_t kMaxSubsetTextChars = 256;

// The `text` argument of a subset request: a string of 1 to
// kMaxSubsetTextChars characters. Fails with "expected a string", "text is
// empty" or "text is longer than 256 characters".
[[nodiscard]] std::expected<std::string, json::Error> read_subset_text(const json::Value& v);

// A standalone font holding the glyphs that draw `text` (valid UTF-8) in
// `face` (a standalone font, face index 0), with what layout needs to draw
// them (substitutions and marks reached from those characters), the names
// and the variation axes; hinting is kept. Fails with "the face cannot be
// subset: …" when HarfBuzz cannot read the face or makes nothing of it.
// Characters the face lacks are left out, as a web view would draw them from
// a fallback anyway.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> subset_face(std::span<const std::uint8_t> face,
                                                                                std::string_view text);

}  // namespace lumvex::commands
