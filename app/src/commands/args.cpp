/*
 * Builds the shared id-list reader from the JSON library's list and UUID readers.
 */
#include "app/commands/args.h"

namespace lumvex::commands::args {

std::expected<std::vector<Uuid>, json::Error> read_uuid_list(const json::Value& v) {
  return json::read_list<Uuid>(v, json::read_uuid);
}

}  // namespace lumvex::commands::args
