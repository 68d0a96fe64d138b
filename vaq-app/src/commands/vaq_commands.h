#pragma once

// The extended edition's six commands, entries of the extended table. The
// watched-folder commands and vaq_apply_rule run their work on a blocking
// thread; vaq_web_export, vaq_export_report and vaq_preview_rule run in their
// own task and hold the library only while they copy what they need.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/commands/app_state.h"
#include "app/commands/command_support.h"
#include "lumvex-core/library/library.h"
#include "lumvex-core/util/json_writer.h"
#include "lumvex-core/util/uuid.h"
#include "shell/shell.h"
#include "vaq-engine/rules/rules.h"
#include "vaq-engine/subset/web_export.h"

namespace lumvex::vaq_commands {

inline constexpr std::string_view kNothingToExport = "Choose a font family to export.";

// The bodies, callable without the dispatcher.
[[nodiscard]] commands::Outcome<subset::WebExport> web_export(commands::AppState& state, const std::vector<Uuid>& ids,
                                                              subset::CharsetPreset preset,
                                                              subset::WebFontFormat format);
// What a written report holds: its rows, and the desktop's own (protected)
// faces that a report of every face leaves out (0 for a report of given ids,
// which holds whichever faces the ids name). Answered as
// {"written": N, "left_out": M}.
struct ReportWritten {
  std::uint64_t written = 0;
  std::uint64_t left_out = 0;
  bool operator==(const ReportWritten&) const = default;
};
void write_json(json::Writer& w, const ReportWritten& report);

// Writes the report of the faces to `path` (no ids: every face that is not
// protected). The command checks the path first (commands::check_write_path):
// only a path the user chose in the save dialog, never the program's own
// files.
[[nodiscard]] commands::Outcome<ReportWritten> export_report(commands::AppState& state, const std::vector<Uuid>& ids,
                                                             const std::filesystem::path& path);
[[nodiscard]] commands::Outcome<rules::RulePreview> preview_rule(commands::AppState& state,
                                                                 const rules::SmartRule& rule);
// Selects from the library as it is now, under the same hold as the switch.
[[nodiscard]] commands::Outcome<library::ActivationReport> apply_rule(commands::AppState& state,
                                                                      const rules::SmartRule& rule);

void vaq_add_watched_folder(shell::AppHandle& app, shell::CommandRequest request);
void vaq_remove_watched_folder(shell::AppHandle& app, shell::CommandRequest request);
void vaq_web_export(shell::AppHandle& app, shell::CommandRequest request);
void vaq_export_report(shell::AppHandle& app, shell::CommandRequest request);
void vaq_preview_rule(shell::AppHandle& app, shell::CommandRequest request);
void vaq_apply_rule(shell::AppHandle& app, shell::CommandRequest request);

}  // namespace lumvex::vaq_commands
