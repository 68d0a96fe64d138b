#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "activation/activator.h"
#include "error/core_error.h"
#include "models/font.h"
#include "scanner/faces/parsed_face.h"

namespace lumvex::scanner::detail {

// The operating system's description of a file, asked when the table reader
// finds no face. Tests hand in their own.
using DescribeFn = std::function<std::vector<activation::DescribedFace>(const std::filesystem::path&)>;

Result<std::vector<models::Font>> parse_font_file_with(const std::filesystem::path& path,
                                                       models::FontSource source,
                                                       const DescribeFn& describe);

// Every face the table reader finds in the source.
std::vector<models::Font> read_faces_from(sfnt::ByteSource& source, const std::filesystem::path& path,
                                          models::FontSource font_source, std::uint64_t file_size);

// One face built from its tables.
models::Font build_face(const ParsedFace& face, const std::filesystem::path& path, std::uint32_t index,
                        models::FontSource source, std::uint64_t file_size);

}  // namespace lumvex::scanner::detail
