#pragma once

// Faces for the engine's tests, built as records (no font files): a face of
// `file` with the id the face reader would give it. Tests set the other
// fields they care about on the answer.

#include <cstdint>
#include <filesystem>
#include <string>

#include "lumvex-core/models/font.h"

namespace lumvex::vaq_engine::testkit {

models::Font face(const std::filesystem::path& file, std::uint32_t index, std::string family,
                  std::string style = "Regular");

}  // namespace lumvex::vaq_engine::testkit
