/*
 * Supplies the shared bulk loops, which dispatch virtually to the derived class's single-path
 * calls and store every result, failed or not; `available` stays absent because nothing here
 * queries it.
 */
#include "lumvex-core/activation/activator.h"

namespace lumvex::activation {

BulkOutcome FontActivator::activate_bulk(const std::vector<std::filesystem::path>& paths, bool session_only) {
  BulkOutcome out;
  out.results.reserve(paths.size());
  for (const auto& p : paths) out.results.push_back(activate(p, session_only));
  return out;
}

BulkOutcome FontActivator::deactivate_bulk(const std::vector<std::filesystem::path>& paths) {
  BulkOutcome out;
  out.results.reserve(paths.size());
  for (const auto& p : paths) out.results.push_back(deactivate(p));
  return out;
}

}  // namespace lumvex::activation
