/*
 * Switches fonts one path at a time through the virtual single-file calls, storing each outcome at
 * its path's index, so a failure is recorded and the loop goes on to the next path.
 */
#include "lumvex-core/activation/activator.h"

namespace lumvex::activation {

std::vector<Result<void>> FontActivator::activate_bulk(const std::vector<std::filesystem::path>& paths,
                                                       bool session_only) {
  std::vector<Result<void>> out;
  out.reserve(paths.size());
  for (const auto& p : paths) out.push_back(activate(p, session_only));
  return out;
}

std::vector<Result<void>> FontActivator::deactivate_bulk(const std::vector<std::filesystem::path>& paths) {
  std::vector<Result<void>> out;
  out.reserve(paths.size());
  for (const auto& p : paths) out.push_back(deactivate(p));
  return out;
}

}  // namespace lumvex::activation
