#include <sys/stat.h>

#include <algorithm>

#include "lumvex-core/util/paths.h"
#include "platform/linux/fontconfig_activator.h"
#include "platform/linux/system_paths.h"

namespace lumvex::platform {

namespace fs = std::filesystem;

namespace {

bool has_wildcard(std::string_view glob) { return glob.find_first_of("*?[") != std::string_view::npos; }

}  // namespace

FontconfigActivator::FontconfigActivator()
    : layer_(default_fontconfig_locations(XdgEnvironment::of_process()).value_or(FontconfigLocations{})) {}

FontconfigActivator::FontconfigActivator(FontconfigLocations locations) : layer_(std::move(locations)) {}

// The file must exist (symbolic links followed) and be named by an absolute
// path that fontconfig can be told about.
Result<void> FontconfigActivator::check_file(const fs::path& path) const {
  const std::string& raw = path.native();
  struct stat st {};
  if (raw.empty() || paths::has_nul(raw) || ::stat(raw.c_str(), &st) != 0) {
    return fail(CoreError::activation(path, kReasonMissingFile));
  }
  if (!path.is_absolute()) return fail(CoreError::activation(path, kReasonInvalidPath));
  return {};
}

// Switching on removes the file's reject entries; switching off adds an
// exact-path reject entry for the file and for every name under which
// fontconfig lists it (its links in the link folder), then reads fontconfig's
// list back: when the file is still listed, the conf file is put back as it
// was and the switch fails.
Result<void> FontconfigActivator::set_enabled(const fs::path& path, bool enabled) {
  if (!layer_.can_read(path)) return fail(CoreError::activation(path, kReasonUnreadable));
  const fs::path target = paths::normalize(path);
  const std::vector<std::string> before = layer_.rejected_globs();
  std::vector<std::string> globs = before;

  if (enabled) {
    std::erase_if(globs, [&](const std::string& g) {
      return paths::equal(fs::path(g), target) || paths::equal(layer_.map_to_target(fs::path(g)), target);
    });
    if (globs.size() == before.size()) return {};
    if (layer_.locations().conf_file.empty()) return fail(CoreError::activation(path, kReasonNoHome));
    if (auto w = layer_.write_conf(globs); !w) return fail(CoreError::activation(path, w.error()));
    return {};
  }

  if (layer_.locations().conf_file.empty()) return fail(CoreError::activation(path, kReasonNoHome));
  const std::vector<ListedFile> listed = layer_.list().value_or(std::vector<ListedFile>{});
  std::vector<std::string> wanted{target.native()};
  if (auto link = layer_.link_to(target)) wanted.push_back(link->native());
  for (const auto& e : listed) {
    if (paths::equal(e.target, target)) wanted.push_back(e.listed);
  }
  std::vector<std::string> added;
  for (auto& g : wanted) {
    if (std::find(globs.begin(), globs.end(), g) != globs.end()) continue;
    if (std::find(added.begin(), added.end(), g) != added.end()) continue;
    added.push_back(g);
  }
  for (const auto& g : added) {
    if (!xml_escape(g)) return fail(CoreError::activation(path, kReasonInvalidPath));
    // fontconfig has no way to quote `*` or `?` in a glob: refuse an entry
    // that would also hide another listed file. (A file that is not listed
    // now cannot be checked; it would be hidden when it appears.)
    if (!has_wildcard(g)) continue;
    for (const auto& e : listed) {
      if (!paths::equal(e.target, target) && glob_may_match(g, e.listed)) {
        return fail(CoreError::activation(path, kReasonWildcard));
      }
    }
  }
  if (added.empty() && !layer_.available().contains(target)) return {};
  globs.insert(globs.end(), added.begin(), added.end());
  if (auto w = layer_.write_conf(globs); !w) return fail(CoreError::activation(path, w.error()));

  if (layer_.available().contains(target)) {
    (void)layer_.write_conf(before);  // an entry that does not work is not kept
    return fail(CoreError::activation(path, kReasonStillAvailable));
  }
  return {};
}

Result<void> FontconfigActivator::activate(const fs::path& path, bool session_only) {
  // fontconfig has no registrations that end with the login session: a
  // session registration is the same link as a persistent one.
  (void)session_only;
  if (auto r = check_file(path); !r) return r;
  if (auto r = set_enabled(path, true); !r) return r;
  const fs::path target = paths::normalize(path);
  if (layer_.available().contains(target)) return {};

  std::optional<std::string> reason;
  if (layer_.locations().link_dir.empty() || layer_.locations().conf_file.empty()) {
    reason = kReasonNoHome;
  } else if (auto linked = layer_.add_link(target); !linked) {
    reason = linked.error();
  }
  if (layer_.available().contains(target)) return {};
  return fail(CoreError::activation(path, reason.value_or(kReasonNotAvailable)));
}

Result<void> FontconfigActivator::deactivate(const fs::path& path) {
  if (paths::lies_under(path, fs::path(kSystemFontsDir))) {
    return fail(CoreError::activation(path, kReasonProtected));
  }
  if (auto r = check_file(path); !r) return r;
  return set_enabled(path, false);
}

Result<void> FontconfigActivator::unregister(const fs::path& path) {
  if (auto r = check_file(path); !r) return r;
  (void)set_enabled(path, true);
  layer_.remove_links(paths::normalize(path));
  return {};
}

std::optional<activation::PathSet> FontconfigActivator::available_font_paths() { return layer_.available(); }

}  // namespace lumvex::platform
