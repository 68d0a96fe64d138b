/*
 * Turns page calls into font-library work and sends the outcome back on the request's reply
 * channel. The functions taking an AppHandle decode the JSON arguments first, and a decoding
 * failure is answered at once, before the library is touched. The functions taking an AppState do
 * the work and return an Outcome, so they need no request or reply. Library access goes through
 * with_library, whose callbacks hand back values, and what is built from those values is built
 * after the callback has returned. Watched-folder changes and rule application pass their reply on
 * in a callback; the other commands answer before they return.
 */
#include "vaq-app/commands/vaq_commands.h"

#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "app/commands/args.h"
#include "app/commands/path_checks.h"
#include "app/commands/watched_folders.h"
#include "vaq-app/commands/with_library.h"
#include "vaq-engine/analytics/csv_report.h"
#include "vaq-engine/analytics/report_file.h"

namespace lumvex::vaq_commands {

namespace args = commands::args;
namespace fs = std::filesystem;
using commands::AppState;
using commands::err;
using commands::failure;
using commands::Outcome;

namespace {

// Copies of the faces with these ids, in the given order; ids that match no
// face are skipped, an id given twice gives its face twice.
std::vector<models::Font> faces_of(const library::Library& lib, const std::vector<Uuid>& ids) {
  std::vector<models::Font> faces;
  // Sized for the case where every id matches. Faces are copied because callers use the list after
  // their with_library callback has returned, when a pointer into the library might no longer
  // hold.
  faces.reserve(ids.size());
  for (const Uuid& id : ids) {
    if (const models::Font* face = lib.font(id)) faces.push_back(*face);
  }
  return faces;
}

// Shared body of the two watched-folder commands, which differ only in the name given to the
// argument reader and in the operation run.
void watched_folder_command(shell::AppHandle& app, shell::CommandRequest request, std::string_view name,
                            void (*operation)(shell::AppHandle&, std::filesystem::path, commands::SnapshotThen)) {
  auto read = args::read(name, request.args, std::tuple{args::required<std::string>("path", commands::read_path_text)});
  if (!read) return commands::answer_failure(request.reply, std::move(read.error()));
  // The reply moves into the callback, so request.reply must not be used after this call. If the
  // operation drops the callback without calling it, the channel's last copy goes with it and the
  // page still gets the never-answered failure.
  operation(app, std::filesystem::path(std::get<0>(std::move(*read))),
            [reply = std::move(request.reply)](Outcome<models::LibrarySnapshot> snapshot) {
              commands::answer_json(reply, snapshot);
            });
}

}  // namespace

Outcome<subset::WebExport> web_export(AppState& state, const std::vector<Uuid>& ids, subset::CharsetPreset preset,
                                      subset::WebFontFormat format) {
  auto faces = commands::with_library(state, [&](library::Library& lib) -> Outcome<std::vector<models::Font>> {
    return faces_of(lib, ids);
  });
  if (!faces) return failure(std::move(faces.error()));
  // Reached for an empty id list as well as for ids that match no face, since faces_of skips
  // unknown ids without an error.
  if (faces->empty()) return failure(std::string(kNothingToExport));
  return subset::build_web_export(*faces, format, preset);
}

void write_json(json::Writer& w, const ReportWritten& report) {
  w.begin_object();
  w.key("written").unsigned_integer(report.written);
  w.key("left_out").unsigned_integer(report.left_out);
  w.end_object();
}

// An empty id list means the whole library except system-protected faces. With 5 faces, 2 of them
// protected, the report gets 3 and the result is written 3, left_out 2.
Outcome<ReportWritten> export_report(AppState& state, const std::vector<Uuid>& ids, const std::filesystem::path& path) {
  std::uint64_t left_out = 0;
  auto faces = commands::with_library(state, [&](library::Library& lib) -> Outcome<std::vector<models::Font>> {
    // Faces named by id skip the protection filter, and left_out stays 0 even when an id is
    // unknown: three ids with one unknown give written 2, left_out 0.
    if (!ids.empty()) return faces_of(lib, ids);
    std::vector<models::Font> unprotected;
    for (const models::Font& face : lib.fonts()) {
      if (face.is_system_protected) {
        ++left_out;
      } else {
        unprotected.push_back(face);
      }
    }
    return unprotected;
  });
  if (!faces) return failure(std::move(faces.error()));
  // No check for an empty list here, unlike web_export: a selection without faces still goes to
  // the writer and, on success, counts as written 0.
  const std::string text = analytics::export_csv_report(*faces);
  if (auto written = analytics::write_report_file(path, text); !written) {
    // The user reads the system's own words ("No space left on device (os
    // error 28)"), or why the chosen path was refused.
    const CoreError& e = written.error();
    return failure(e.kind() == CoreError::Kind::Io ? e.io_error().message : err(e));
  }
  return ReportWritten{static_cast<std::uint64_t>(faces->size()), left_out};
}

// Evaluates the rule against the current fonts and collections without calling set_active; a
// failure to read the collections ends it early.
Outcome<rules::RulePreview> preview_rule(AppState& state, const rules::SmartRule& rule) {
  return commands::with_library(state, [&](library::Library& lib) -> Outcome<rules::RulePreview> {
    auto collections = lib.collections();
    if (!collections) return failure(err(collections.error()));
    return rules::preview_rule(rule, lib.fonts(), *collections);
  });
}

Outcome<library::ActivationReport> apply_rule(AppState& state, const rules::SmartRule& rule) {
  return commands::with_library(state, [&](library::Library& lib) -> Outcome<library::ActivationReport> {
    auto collections = lib.collections();
    if (!collections) return failure(err(collections.error()));
    // Choosing the faces and deactivating them happen in one with_library callback, so both steps
    // work on the same library object. A collections failure returns before any face is changed.
    const std::vector<Uuid> ids = rules::faces_to_deactivate(rule, lib.fonts(), *collections);
    auto report = lib.set_active(ids, false);
    if (!report) return failure(err(report.error()));
    // Dereferencing report gives an lvalue, so without the move the activation report would be
    // copied into the returned Outcome.
    return std::move(*report);
  });
}

void vaq_add_watched_folder(shell::AppHandle& app, shell::CommandRequest request) {
  watched_folder_command(app, std::move(request), "vaq_add_watched_folder", commands::add_watched_folder);
}

void vaq_remove_watched_folder(shell::AppHandle& app, shell::CommandRequest request) {
  watched_folder_command(app, std::move(request), "vaq_remove_watched_folder", commands::remove_watched_folder);
}

void vaq_web_export(shell::AppHandle& app, shell::CommandRequest request) {
  auto read = args::read("vaq_web_export", request.args,
                         std::tuple{args::required<std::vector<Uuid>>("fontIds", args::read_uuid_list),
                                    args::required<subset::CharsetPreset>("preset", subset::charset_preset_from_json),
                                    args::required<subset::WebFontFormat>("format", subset::web_font_format_from_json)});
  if (!read) return commands::answer_failure(request.reply, std::move(read.error()));
  // These names refer into the tuple held by read, so read has to stay alive until the export is
  // done.
  const auto& [ids, preset, format] = *read;
  const std::shared_ptr<AppState> state = commands::state_of(app);
  commands::answer_json(request.reply, web_export(*state, ids, preset, format));
}

void vaq_export_report(shell::AppHandle& app, shell::CommandRequest request) {
  auto read = args::read("vaq_export_report", request.args,
                         std::tuple{args::required<std::vector<Uuid>>("fontIds", args::read_uuid_list),
                                    args::required<std::string>("path", commands::read_path_text)});
  if (!read) return commands::answer_failure(request.reply, std::move(read.error()));
  const auto& [ids, path] = *read;
  const std::shared_ptr<AppState> state = commands::state_of(app);
  // Collects the folders the path check needs: the library's data folder and the parent of each
  // sibling Google folder.
  auto data_dirs = commands::with_library(*state, [](library::Library& lib) -> Outcome<std::vector<fs::path>> {
    std::vector<fs::path> dirs{lib.data_dir()};
    for (const fs::path& google : lib.sibling_google_dirs()) dirs.push_back(google.parent_path());
    return dirs;
  });
  if (!data_dirs) return commands::answer_failure(request.reply, std::move(data_dirs.error()));
  // Only where the user chose to save, and never over the program's own files.
  if (auto allowed = commands::check_write_path(app, *data_dirs, path); !allowed) {
    // Answering here, ahead of export_report, means a refused path is not opened for writing.
    return commands::answer_failure(request.reply, std::move(allowed.error()));
  }
  commands::answer_json(request.reply, export_report(*state, ids, std::filesystem::path(path)));
}

void vaq_preview_rule(shell::AppHandle& app, shell::CommandRequest request) {
  auto read = args::read("vaq_preview_rule", request.args, std::tuple{args::required<rules::SmartRule>("rule", rules::smart_rule_from_json)});
  if (!read) return commands::answer_failure(request.reply, std::move(read.error()));
  const std::shared_ptr<AppState> state = commands::state_of(app);
  commands::answer_json(request.reply, preview_rule(*state, std::get<0>(*read)));
}

void vaq_apply_rule(shell::AppHandle& app, shell::CommandRequest request) {
  auto read = args::read("vaq_apply_rule", request.args, std::tuple{args::required<rules::SmartRule>("rule", rules::smart_rule_from_json)});
  if (!read) return commands::answer_failure(request.reply, std::move(read.error()));
  // Each closure owns what it uses, the rule in the first and the reply in the second, so neither
  // depends on this function's locals still existing when it runs.
  commands::blocking<library::ActivationReport>(
      app, [rule = std::get<0>(std::move(*read))](AppState& state) { return apply_rule(state, rule); },
      [reply = std::move(request.reply)](Outcome<library::ActivationReport> report) {
        commands::answer_json(reply, report);
      });
}

}  // namespace lumvex::vaq_commands
