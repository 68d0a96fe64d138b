#include "app/commands/google_service.h"

#include <cstdlib>

namespace lumvex::commands {

std::optional<std::string> process_env(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

google_fonts::ServiceSettings google_fonts_service_from_env(const EnvLookup& env) {
  google_fonts::ServiceSettings settings;
  auto url = env(kTestGoogleFontsUrlVar);
  if (!url || url->empty()) return settings;
  // The request paths begin with "/": a base ending in one would double it.
  while (url->size() > 1 && url->back() == '/') url->pop_back();
  settings.base_url = std::move(*url);
  if (auto ca = env(kTestGoogleFontsCaVar); ca && !ca->empty()) settings.ca_file = std::move(*ca);
  return settings;
}

}  // namespace lumvex::commands
