/*
 * Picks one of two command tables by the request's name prefix and passes the request on to that
 * table's dispatcher.
 */
#include "vaq-app/lib/vaq_handler.h"

#include <string_view>

#include "app/lib/invoke_handler.h"

namespace lumvex_vaq_app_lib {

namespace {
constexpr std::string_view kExtendedPrefix = "vaq_";
}

bool vaq_handler(lumvex::shell::AppHandle& app, lumvex::shell::CommandRequest& request) {
  return lumvex_app_lib::dispatch(vaq_commands(), app, request);
}

bool invoke_handler(lumvex::shell::AppHandle& app, lumvex::shell::CommandRequest& request) {
  // A miss here does not fall back: "vaq_load_library" fails although the base table has
  // "load_library".
  if (request.name.starts_with(kExtendedPrefix)) return vaq_handler(app, request);
  return lumvex_app_lib::invoke_handler(app, request);
}

}  // namespace lumvex_vaq_app_lib
