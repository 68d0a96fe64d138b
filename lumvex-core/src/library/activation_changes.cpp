#include <string>
#include <unordered_set>
#include <vector>

#include "lumvex-core/library/library.h"
#include "lumvex-core/library/text_rules.h"
#include "lumvex-core/util/paths.h"

namespace lumvex::library {

Result<ActivationReport> Library::set_active(std::span<const Uuid> ids, bool active) {
  const std::unordered_set<Uuid, UuidHash> wanted(ids.begin(), ids.end());

  struct Target {
    std::filesystem::path path;
    std::string family;  // of the first asked-for face of the file
  };
  std::vector<Target> targets;
  std::unordered_set<std::string> target_keys;
  std::vector<std::string> failures;  // refusals first, then per-file failures

  for (const models::Font& face : fonts_) {
    if (!wanted.contains(face.id)) continue;
    if (!active && face.is_system_protected) {
      failures.push_back(face.family + " is a protected system font");
      continue;
    }
    if (face.is_active == active) continue;
    if (target_keys.insert(paths::normalize(std::string_view(face.path.native()))).second) {
      targets.push_back({face.path, face.family});
    }
  }

  const bool can_report = activator_->available_font_paths().has_value();
  for (const Target& target : targets) {
    Result<void> done = active ? activator_->activate(target.path, false) : activator_->deactivate(target.path);
    if (!done) {
      failures.push_back(target.family + ": " + short_reason(done.error()));
      continue;
    }
    if (!can_report) {
      if (auto recorded = db_.set_activation_state(target.path, active); !recorded) {
        return fail(std::move(recorded.error()));
      }
    }
  }

  if (auto refreshed = refresh_activation_state(); !refreshed) return fail(std::move(refreshed.error()));

  ActivationReport report;
  for (const models::Font& face : fonts_) {
    if (target_keys.contains(paths::normalize(std::string_view(face.path.native())))) report.fonts.push_back(face);
  }
  for (std::string& text : failures) {
    if (!report.failures.empty() && report.failures.back() == text) continue;
    report.failures.push_back(std::move(text));
  }
  report.summary = models::LibrarySummary::from_fonts(fonts_);
  return report;
}

}  // namespace lumvex::library
