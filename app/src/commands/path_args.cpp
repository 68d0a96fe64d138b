/*
 * Reads a JSON value as text and passes it on only when the NUL check finds nothing; either
 * failure comes back as a json::Error.
 */
#include "app/commands/path_args.h"

#include "lumvex-core/error/core_error.h"
#include "lumvex-core/util/paths.h"

namespace lumvex::commands {

std::expected<std::string, json::Error> read_path_text(const json::Value& v) {
  auto text = json::read_string(v);
  if (!text) return text;
  if (paths::has_nul(*text)) {
    return std::unexpected(json::Error::plain("a path or name cannot contain a NUL character: " + quote_path(*text)));
  }
  return text;
}

}  // namespace lumvex::commands
