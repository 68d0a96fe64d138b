#include "lumvex-core/activation/activator.h"

namespace lumvex::activation {

Result<void> FontActivator::activate_bulk(const std::vector<std::filesystem::path>& paths, bool session_only) {
  for (const auto& p : paths) {
    if (auto r = activate(p, session_only); !r) return r;
  }
  return {};
}

Result<void> FontActivator::deactivate_bulk(const std::vector<std::filesystem::path>& paths) {
  for (const auto& p : paths) {
    if (auto r = deactivate(p); !r) return r;
  }
  return {};
}

}  // namespace lumvex::activation
