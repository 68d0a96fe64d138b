#pragma once

// The reader of command arguments that name a path or become one (a
// family's folder), for the commands' key tables (app/commands/args.h).

#include <expected>
#include <string>

#include "lumvex-core/util/json.h"

namespace lumvex::commands {

// A JSON string, refused when it holds a NUL byte, so a command never acts
// on a shorter path than the one it was sent. The refusal reads
//   a path or name cannot contain a NUL character: "<text>"
// (the text quoted as error texts quote paths, the NUL shown as \0), and
// args::read puts the key and the command before it.
[[nodiscard]] std::expected<std::string, json::Error> read_path_text(const json::Value& v);

}  // namespace lumvex::commands
