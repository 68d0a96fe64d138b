#include <string>
#include <unordered_set>
#include <vector>

#include "lumvex-core/library/library.h"
#include "lumvex-core/library/text_rules.h"
#include "lumvex-core/util/paths.h"

namespace lumvex::library {

Result<ActivationReport> Library::set_active(std::span<const Uuid> ids, bool active) {
  // A record damaged since the library opened is rebuilt before it changes.
  if (auto checked = check_activation_record(false); !checked) return fail(std::move(checked.error()));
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

  // The whole request is one bulk operation: a font manager whose every
  // change is costly makes one change for all files, with the outcome per
  // file that one call per file would give.
  std::vector<std::filesystem::path> files;
  files.reserve(targets.size());
  for (const Target& target : targets) files.push_back(target.path);
  activation::BulkOutcome outcome;
  if (!files.empty()) outcome = active ? activator_->activate_bulk(files, false) : activator_->deactivate_bulk(files);
  const std::vector<Result<void>> outcomes = std::move(outcome.results);
  std::vector<std::filesystem::path> switched;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (i >= outcomes.size()) {
      // An activator that answered fewer outcomes than paths: the rest
      // cannot count as done.
      failures.push_back(targets[i].family + ": The font manager gave no answer for this file");
      continue;
    }
    if (!outcomes[i]) {
      failures.push_back(targets[i].family + ": " + short_reason(outcomes[i].error()));
      continue;
    }
    switched.push_back(targets[i].path);
  }
  // The availability the activator read back with the change, else asked.
  std::optional<paths::PathSet> available = std::move(outcome.available);
  if (!available) available = activator_->available_font_paths();
  // Recorded together, before the flags are set (an activator that cannot
  // tell goes by the record); for an activator whose own record others can
  // edit, the store's is what rebuilds that one when it is damaged.
  if (!available || activator_->keeps_editable_record()) {
    if (auto recorded = db_.set_activation_states(switched, active); !recorded)
      return fail(std::move(recorded.error()));
  }
  // The list no longer follows from the last rebuild's available files alone.
  rebuilt_with_.reset();
  if (auto refreshed = apply_availability(available); !refreshed) return fail(std::move(refreshed.error()));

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
