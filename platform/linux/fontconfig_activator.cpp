#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "lumvex-core/util/paths.h"
#include "platform/linux/fontconfig_activator.h"
#include "platform/linux/system_paths.h"

namespace lumvex::platform {

namespace fs = std::filesystem;

namespace {

std::string key_of(const fs::path& path) { return paths::normalize(path); }

// The answers of a bulk operation while it is worked out: a path's answer is
// set once, by the first step that decides it.
class Outcomes {
 public:
  explicit Outcomes(std::size_t n) : answers_(n) {}

  bool decided(std::size_t i) const { return answers_[i].has_value(); }
  void succeed(std::size_t i) { answers_[i].emplace(); }
  void fail_with(std::size_t i, const fs::path& path, std::string reason) {
    answers_[i].emplace(fail(CoreError::activation(path, std::move(reason))));
  }
  void set(std::size_t i, Result<void> r) { answers_[i].emplace(std::move(r)); }

  std::vector<std::size_t> open() const {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < answers_.size(); ++i) {
      if (!decided(i)) out.push_back(i);
    }
    return out;
  }

  std::vector<Result<void>> take() {
    std::vector<Result<void>> out;
    out.reserve(answers_.size());
    for (auto& a : answers_) out.push_back(a ? std::move(*a) : Result<void>{});
    return out;
  }

 private:
  std::vector<std::optional<Result<void>>> answers_;
};

}  // namespace

FontconfigActivator::FontconfigActivator()
    : FontconfigActivator(default_fontconfig_locations(XdgEnvironment::of_process()).value_or(FontconfigLocations{})) {}

FontconfigActivator::FontconfigActivator(FontconfigLocations locations)
    : layer_(locations), desktop_(std::make_shared<DesktopFonts>(std::move(locations), fs::path(kSystemFontsDir))) {}

FontconfigActivator::FontconfigActivator(FontconfigLocations locations, std::shared_ptr<DesktopFonts> desktop)
    : layer_(std::move(locations)), desktop_(std::move(desktop)) {}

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

// Switching on removes every reject entry that names the file, by its own
// path or by one of its links in the link folder.
std::vector<Result<void>> FontconfigActivator::enable(const std::vector<fs::path>& files,
                                                      const std::vector<fs::path>& targets) {
  std::vector<Result<void>> out(files.size());
  std::unordered_map<std::string, std::vector<std::size_t>> by_target;
  for (std::size_t i = 0; i < targets.size(); ++i) by_target[targets[i].native()].push_back(i);

  const auto read = layer_.rejected_files();
  if (!read) {
    // A file that cannot be read is never written over.
    for (std::size_t i = 0; i < files.size(); ++i) {
      out[i] = fail(CoreError::activation(files[i], std::string(kConfUnreadable) + read.error()));
    }
    return out;
  }
  const std::vector<std::string>& before = *read;
  std::vector<std::string> kept;
  std::vector<bool> had_entries(files.size(), false);
  for (const std::string& entry : before) {
    bool matched = false;
    for (const std::string& key : {key_of(fs::path(entry)), key_of(layer_.map_to_target(fs::path(entry)))}) {
      const auto it = by_target.find(key);
      if (it == by_target.end()) continue;
      matched = true;
      for (const std::size_t i : it->second) had_entries[i] = true;
    }
    if (!matched) kept.push_back(entry);
  }
  if (kept.size() == before.size()) return out;  // nothing to change

  std::optional<std::string> reason;
  if (layer_.locations().conf_file.empty()) {
    reason = kReasonNoHome;
  } else if (auto w = layer_.write_conf(kept); !w) {
    reason = w.error();
  }
  if (reason) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (had_entries[i]) out[i] = fail(CoreError::activation(files[i], *reason));
    }
  }
  return out;
}

activation::BulkOutcome FontconfigActivator::activate_bulk(const std::vector<fs::path>& files, bool session_only) {
  // fontconfig has no registrations that end with the login session: a
  // session registration is the same link as a persistent one.
  (void)session_only;
  Outcomes outcomes(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (auto r = check_file(files[i]); !r) {
      outcomes.set(i, std::move(r));
    } else if (!layer_.can_read(files[i])) {
      outcomes.fail_with(i, files[i], kReasonUnreadable);
    }
  }

  std::vector<std::size_t> open = outcomes.open();
  if (open.empty()) return {outcomes.take(), std::nullopt};
  {
    std::vector<fs::path> open_paths, open_targets;
    for (const std::size_t i : open) {
      open_paths.push_back(files[i]);
      open_targets.push_back(paths::normalize(files[i]));
    }
    std::vector<Result<void>> enabled = enable(open_paths, open_targets);
    for (std::size_t k = 0; k < open.size(); ++k) {
      if (!enabled[k]) outcomes.set(open[k], std::move(enabled[k]));
    }
  }

  // Files fontconfig now lists are on; the others need a link in the link
  // folder, made for all of them with one more write.
  open = outcomes.open();
  if (open.empty()) return {outcomes.take(), std::nullopt};
  PathSet listed = layer_.available();
  std::vector<std::size_t> unlisted;
  for (const std::size_t i : open) {
    if (listed.contains(paths::normalize(files[i]))) {
      outcomes.succeed(i);
    } else {
      unlisted.push_back(i);
    }
  }
  if (unlisted.empty()) return {outcomes.take(), std::move(listed)};

  std::vector<std::optional<std::string>> reasons(unlisted.size());
  if (layer_.locations().link_dir.empty() || layer_.locations().conf_file.empty()) {
    for (auto& r : reasons) r = kReasonNoHome;
  } else {
    std::vector<fs::path> targets;
    for (const std::size_t i : unlisted) targets.push_back(paths::normalize(files[i]));
    const auto linked = layer_.add_links(targets);
    for (std::size_t k = 0; k < unlisted.size(); ++k) {
      if (!linked[k]) reasons[k] = linked[k].error();
    }
  }
  PathSet now = layer_.available();
  for (std::size_t k = 0; k < unlisted.size(); ++k) {
    const std::size_t i = unlisted[k];
    if (now.contains(paths::normalize(files[i]))) {
      outcomes.succeed(i);
    } else {
      outcomes.fail_with(i, files[i], reasons[k].value_or(kReasonNotAvailable));
    }
  }
  return {outcomes.take(), std::move(now)};
}

// Switching off adds a reject entry for the file and for every name under
// which fontconfig lists it (its links in the link folder), then reads
// fontconfig's list back: a file still listed fails, and its entries are
// not kept. Each path is judged against the list as the paths before it
// leave it, so the outcomes are those of one call per path in order.
activation::BulkOutcome FontconfigActivator::deactivate_bulk(const std::vector<fs::path>& files) {
  Outcomes outcomes(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (desktop_ && desktop_->protects(files[i])) {
      outcomes.fail_with(i, files[i], kReasonProtected);
    } else if (auto r = check_file(files[i]); !r) {
      outcomes.set(i, std::move(r));
    } else if (!layer_.can_read(files[i])) {
      outcomes.fail_with(i, files[i], kReasonUnreadable);
    } else if (layer_.locations().conf_file.empty()) {
      outcomes.fail_with(i, files[i], kReasonNoHome);
    }
  }
  const std::vector<std::size_t> open = outcomes.open();
  if (open.empty()) return {outcomes.take(), std::nullopt};

  // The listing as the paths switched off so far leave it: each listed name
  // with the file it stands for, and each file's listed names.
  // Until something changes, that listing is also the availability to
  // hand back.
  std::unordered_map<std::string, std::string> target_of_name;
  std::unordered_map<std::string, std::vector<std::string>> names_of_target;
  PathSet before;
  for (ListedFile& e : layer_.list().value_or(std::vector<ListedFile>{})) {
    before.insert(e.target);
    const std::string target = key_of(e.target);
    if (target_of_name.emplace(e.listed, target).second) names_of_target[target].push_back(std::move(e.listed));
  }
  const std::map<std::string, fs::path> links = layer_.links();

  auto read = layer_.rejected_files();
  if (!read) {
    // A file that cannot be read is never written over.
    for (const std::size_t i : open) outcomes.fail_with(i, files[i], std::string(kConfUnreadable) + read.error());
    return {outcomes.take(), std::move(before)};
  }
  std::vector<std::string> entries = std::move(*read);
  std::unordered_set<std::string> entry_set(entries.begin(), entries.end());
  struct Pending {
    std::size_t index;
    std::size_t first_entry;  // its entries are entries[first_entry, end_entry)
    std::size_t end_entry;
  };
  std::vector<Pending> pending;

  for (const std::size_t i : open) {
    const fs::path& path = files[i];
    const std::string target = key_of(path);
    std::vector<std::string> wanted{target};
    if (const auto it = links.find(target); it != links.end()) wanted.push_back(it->second.native());
    const auto names = names_of_target.find(target);
    if (names != names_of_target.end()) wanted.insert(wanted.end(), names->second.begin(), names->second.end());

    std::vector<std::string> added;
    for (std::string& w : wanted) {
      if (entry_set.contains(w) || std::find(added.begin(), added.end(), w) != added.end()) continue;
      added.push_back(std::move(w));
    }
    std::optional<std::string> refused;
    for (const std::string& g : added) {
      if (!xml_escape(g)) {
        refused = kReasonInvalidPath;
        break;
      }
    }
    // An entry must hide no other listed file. (A file that is not listed
    // now cannot be checked; only a file pattern can hide one that appears
    // later, and only one named like it but for case and blanks.)
    for (std::size_t k = 0; k < added.size() && !refused; ++k) {
      const std::string& g = added[k];
      if (reject_form(g) == RejectForm::Glob) {
        const auto it = target_of_name.find(g);
        if (it != target_of_name.end() && it->second != target) refused = kReasonSimilarName;
      } else {
        for (const auto& [name, of] : target_of_name) {
          if (of != target && reject_hides(g, name)) {
            refused = kReasonSimilarName;
            break;
          }
        }
      }
    }
    if (refused) {
      outcomes.fail_with(i, path, *refused);
      continue;
    }
    if (added.empty() && names == names_of_target.end()) {
      outcomes.succeed(i);  // off already
      continue;
    }
    const std::size_t first = entries.size();
    for (std::string& g : added) {
      entry_set.insert(g);
      entries.push_back(std::move(g));
    }
    pending.push_back({i, first, entries.size()});
    if (names != names_of_target.end()) {
      for (const std::string& name : names->second) target_of_name.erase(name);
      names_of_target.erase(names);
    }
  }
  if (pending.empty()) return {outcomes.take(), std::move(before)};

  if (auto w = layer_.write_conf(entries); !w) {
    for (const Pending& p : pending) outcomes.fail_with(p.index, files[p.index], w.error());
    return {outcomes.take(), std::move(before)};
  }
  PathSet listed = layer_.available();
  std::vector<bool> drop(entries.size(), false);
  bool dropped_any = false;
  for (const Pending& p : pending) {
    if (listed.contains(paths::normalize(files[p.index]))) {
      // An entry that does not work is not kept.
      outcomes.fail_with(p.index, files[p.index], kReasonStillAvailable);
      for (std::size_t e = p.first_entry; e < p.end_entry; ++e) drop[e] = true;
      dropped_any = true;
    } else {
      outcomes.succeed(p.index);
    }
  }
  if (dropped_any) {
    std::vector<std::string> kept;
    for (std::size_t e = 0; e < entries.size(); ++e) {
      if (!drop[e]) kept.push_back(std::move(entries[e]));
    }
    // Entries that hid nothing: the listing stays as read.
    (void)layer_.write_conf(kept);
  }
  return {outcomes.take(), std::move(listed)};
}

Result<void> FontconfigActivator::activate(const fs::path& path, bool session_only) {
  return std::move(activate_bulk({path}, session_only).results.front());
}

Result<void> FontconfigActivator::deactivate(const fs::path& path) {
  return std::move(deactivate_bulk({path}).results.front());
}

Result<void> FontconfigActivator::unregister(const fs::path& path) {
  if (auto r = check_file(path); !r) return r;
  // Switching on is what fontconfig can read; its failure does not matter.
  if (layer_.can_read(path)) (void)enable({path}, {paths::normalize(path)});
  layer_.remove_links(paths::normalize(path));
  return {};
}

std::optional<activation::PathSet> FontconfigActivator::available_font_paths() { return layer_.available(); }

Result<std::optional<fs::path>> FontconfigActivator::set_aside_damaged_record() {
  auto kept = layer_.set_aside_damaged_conf();
  if (!kept) return fail(CoreError::activation(layer_.locations().conf_file, kept.error()));
  return *kept;
}

std::optional<activation::PathSet> FontconfigActivator::switched_off_paths() {
  auto entries = layer_.rejected_files();
  if (!entries) return std::nullopt;
  // An entry names the file itself, one of its links or a name fontconfig
  // lists it under; each stands for the file it reaches.
  PathSet out;
  for (const std::string& entry : *entries) out.insert(paths::normalize(layer_.map_to_target(fs::path(entry))));
  return out;
}

}  // namespace lumvex::platform
