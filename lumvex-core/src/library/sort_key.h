#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lumvex-core/models/font.h"

namespace lumvex::library {

// The family's full Unicode lower-case mapping (one character may become
// several; a word-final capital sigma becomes the final form), as UTF-8.
// Also the key by which catalogue families and face families are matched.
std::string family_key(std::string_view family);

// True for the hidden system families, whose names begin with ".".
bool is_hidden_family(std::string_view family);

// Drops hidden families and sorts the rest stably by family key, width,
// weight, upright before italic, then style bytes. Each key is computed once
// per face.
std::vector<models::Font> visible_sorted(std::vector<models::Font> faces);

}  // namespace lumvex::library
