/*
 * Lists the Google Fonts catalogue, installs a family and uninstalls one. Each command entry point
 * reads its arguments, answers a bad one at once, and otherwise hands a body to the blocking
 * runner, whose completion writes the JSON reply. The bodies that use the network take the locks
 * in short turns: they copy what they need, release, exchange with the service, then lock again to
 * apply the result. The catalogue list is kept in the shared state between calls, while the
 * library's flags go only onto the copy being answered.
 */
#include "app/commands/google_fonts_commands.h"

#include <array>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "app/commands/args.h"
#include "app/commands/catalog_memory.h"
#include "app/commands/path_checks.h"
#include "lumvex-core/google_fonts/client.h"

namespace lumvex::commands {

namespace {

// The order must match the enumerators of InstallFormat, since an index into this array is cast
// straight to the enum: 0 is Variable, 1 is Static.
constexpr std::array<std::string_view, 2> kInstallFormats = {"variable", "static"};

// A client of the configured service, taken under the library lock and used
// after it is released.
struct ClientAndRoot {
  google_fonts::GoogleFontsClient client;
  std::filesystem::path root;
};

// Both members are filled while the library guard is still alive; it goes when the function
// returns, so the caller can use the client for a long download without blocking others. The
// service settings come from the application state and replace the client's own.
Outcome<ClientAndRoot> client_of(AppState& state) {
  auto lib = state.lock();
  if (!lib) return failure(std::move(lib.error()));
  google_fonts::GoogleFontsClient client = (*lib)->google_fonts_client();
  client.service = state.google_fonts_service;
  return ClientAndRoot{std::move(client), (*lib)->google_fonts_dir()};
}

Outcome<models::LibrarySnapshot> snapshot_of(const library::Library& lib) {
  auto snapshot = lib.snapshot();
  if (!snapshot) return failure(err(snapshot.error()));
  return std::move(*snapshot);
}

}  // namespace

void write_json(json::Writer& w, const GoogleCatalog& catalog) {
  w.begin_object().key("entries").begin_array();
  for (const google_fonts::GoogleFontEntry& e : catalog.entries) write_json(w, e);
  w.end_array().key("is_stale").boolean(catalog.is_stale);
  w.key("download_failed").boolean(catalog.download_failed).end_object();
}

void write_json(json::Writer& w, const InstallResult& result) {
  w.begin_object().key("snapshot");
  models::write_json(w, result.snapshot);
  w.key("failures").begin_array();
  for (const std::string& f : result.failures) w.string(f);
  w.end_array().end_object();
}

std::expected<InstallFormat, json::Error> read_install_format(const json::Value& v) {
  if (v.is_string()) {
    auto index = json::read_enum(v, kInstallFormats);
    if (!index) return std::unexpected(std::move(index.error()));
    return static_cast<InstallFormat>(*index);
  }
  // The one-key form names the value by its key and carries null.
  if (!v.is_object() || v.members().size() != 1) return std::unexpected(v.invalid_type("enum InstallFormat"));
  // The size check above guarantees that there is a front member; an empty object or one with two
  // keys has already been refused.
  const auto& [key, inner] = v.members().front();
  for (std::size_t i = 0; i < kInstallFormats.size(); ++i) {
    if (key != kInstallFormats[i]) continue;
    if (!inner.is_null()) return std::unexpected(inner.invalid_type("unit variant"));
    return static_cast<InstallFormat>(i);
  }
  return std::unexpected(v.error(json::unknown_variant_message(key, kInstallFormats)));
}

Outcome<GoogleCatalog> google_catalog(AppState& state, bool force_refresh, bool cached_only) {
  std::optional<CatalogCache> memory;
  {
    auto held = state.lock_catalog();
    if (!held) return failure(std::move(held.error()));
    // A copy, so that the choice below can read the list after the catalogue lock is gone.
    memory = **held;
  }
  auto client = client_of(state);
  if (!client) return failure(std::move(client.error()));

  // No lock is held here: a download takes as long as the service needs.
  auto choice = choose_catalog(cached_only, force_refresh, memory, client->client, CatalogClock::now());
  if (!choice) return failure(err(choice.error()));

  // Without a value in keep the stored copy stays as it is, date included. The store comes before
  // the annotation, so later calls start from a list without library flags.
  if (choice->keep) {
    auto held = state.lock_catalog();
    if (!held) return failure(std::move(held.error()));
    **held = std::move(*choice->keep);
  }

  // The flags are computed for each answer under a fresh library lock, so a list from memory still
  // reflects installs and removals made since it was stored.
  auto lib = state.lock();
  if (!lib) return failure(std::move(lib.error()));
  (*lib)->annotate_catalog(choice->entries);
  return GoogleCatalog{std::move(choice->entries), choice->is_stale, choice->download_failed};
}

Outcome<InstallResult> install_family(AppState& state, const std::string& family, InstallFormat format) {
  auto client = client_of(state);
  if (!client) return failure(std::move(client.error()));

  // Reinstalling replaces the family's folder. Just before that, with the old
  // files still in place, the library lets them go: their registrations end
  // and their faces leave the cache, so nothing points at files about to
  // vanish. The download holds no lock but its own per-folder one.
  bool library_unavailable = false;
  // The callback takes the library lock itself, so install_family must not hold that lock while
  // the download runs. An error returned from here is passed on as the download's refusal to
  // replace the folder.
  const google_fonts::BeforeReplace forget_old = [&](const std::filesystem::path& family_dir) -> Result<void> {
    auto lib = state.lock();
    if (!lib) {
      library_unavailable = true;
      return fail(CoreError::invalid_input(std::string(kLibraryUnavailable)));
    }
    return (*lib)->forget_google_family(family_dir);
  };
  auto files = client->client.download_family(family, client->root, format == InstallFormat::Static, forget_old);
  // The flag tells a library that could not be locked from a failed download, so the first answers
  // with its plain text and not with the wrapped core error.
  if (!files) return failure(library_unavailable ? std::string(kLibraryUnavailable) : err(files.error()));

  // One lock covers the finishing step and the snapshot, so no other command can change the
  // library between the two.
  auto lib = state.lock();
  if (!lib) return failure(std::move(lib.error()));
  auto failures = (*lib)->finish_google_install(*files);
  if (!failures) return failure(err(failures.error()));
  auto snapshot = snapshot_of(**lib);
  if (!snapshot) return failure(std::move(snapshot.error()));
  return InstallResult{std::move(*snapshot), std::move(*failures)};
}

Outcome<models::LibrarySnapshot> uninstall_family(AppState& state, const std::string& family) {
  auto lib = state.lock();
  if (!lib) return failure(std::move(lib.error()));
  if (auto removed = (*lib)->uninstall_google_font(family); !removed) return failure(err(removed.error()));
  // Still under the lock of the removal, so the snapshot shows the library exactly as the removal
  // left it.
  return snapshot_of(**lib);
}

void get_google_fonts(shell::AppHandle& app, shell::CommandRequest request) {
  static constexpr std::string_view kName = "get_google_fonts";
  auto read = args::read(kName, request.args,
                         std::tuple{args::optional<bool>("forceRefresh", json::read_bool),
                                    args::optional<bool>("cachedOnly", json::read_bool)});
  // The reply is moved into the completion only further down, so it is still whole for a refusal
  // here.
  if (!read) return answer_failure(request.reply, std::move(read.error()));
  const auto [force, cached_only] = *read;
  blocking<GoogleCatalog>(
      app, [force, cached_only](AppState& state) { return google_catalog(state, force, cached_only); },
      [reply = std::move(request.reply)](Outcome<GoogleCatalog> answer) { answer_json(reply, answer); });
}

void install_google_font(shell::AppHandle& app, shell::CommandRequest request) {
  static constexpr std::string_view kName = "install_google_font";
  // The family becomes part of a folder path, hence the path reader, which refuses a NUL
  // character. A format that is absent or null ends up as Variable, the enum's zero value.
  auto read = args::read(kName, request.args,
                         std::tuple{args::required<std::string>("family", read_path_text),
                                    args::optional<InstallFormat>("format", read_install_format)});
  if (!read) return answer_failure(request.reply, std::move(read.error()));
  auto [family, format] = std::move(*read);
  blocking<InstallResult>(
      app, [family = std::move(family), format](AppState& state) { return install_family(state, family, format); },
      [reply = std::move(request.reply)](Outcome<InstallResult> answer) { answer_json(reply, answer); });
}

void uninstall_google_font(shell::AppHandle& app, shell::CommandRequest request) {
  static constexpr std::string_view kName = "uninstall_google_font";
  auto read = args::read(kName, request.args, std::tuple{args::required<std::string>("family", read_path_text)});
  if (!read) return answer_failure(request.reply, std::move(read.error()));
  auto [family] = std::move(*read);
  blocking<models::LibrarySnapshot>(
      app, [family = std::move(family)](AppState& state) { return uninstall_family(state, family); },
      [reply = std::move(request.reply)](Outcome<models::LibrarySnapshot> answer) { answer_json(reply, answer); });
}

}  // namespace lumvex::commands
