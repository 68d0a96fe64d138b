#pragma once

// The catalogue of the shell's permissions, one entry per group, from which
// the packaged `PermissionList` is composed. For every operation X of a
// group it holds "allow-" + X and "deny-" + X (X with "-" for "_":
// "allow-set-title"), plus one default set "default". Exceptions: the
// dialog entry's allow-/deny-ask and allow-/deny-confirm act on `message`;
// the opener entry's allow-default-urls names no operation and carries
// four URL rules (mailto:, tel:, http:// and https:// addresses).
//
// The catalogue takes part in no check: it is what the list was resolved
// from, kept beside it.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lumvex-core/util/json_value.h"

namespace lumvex::shell {

struct ScopeEntries {
  std::vector<json::Value> allow;
  std::vector<json::Value> deny;
};

struct Permission {
  std::string identifier;                  // "allow-set-title"
  std::vector<std::string> commands_allow;  // operations: "set_title"
  std::vector<std::string> commands_deny;
  std::optional<std::string> description;  // absent throughout
  std::optional<ScopeEntries> scope;       // allow-default-urls only
  std::optional<std::vector<std::string>> platforms;
  std::optional<std::string> version;
};

struct PermissionSet {
  std::string identifier;                // "default"
  std::string description;               // empty
  std::vector<std::string> permissions;  // member identifiers, stored order
};

struct CatalogueEntry {
  std::optional<PermissionSet> default_set;
  std::map<std::string, Permission, std::less<>> permissions;  // by identifier
  std::map<std::string, PermissionSet, std::less<>> sets;      // none besides the default
};

struct PermissionCatalogue {
  // By catalogue key: "core", "core:app" … "core:window", "dialog", "opener".
  std::map<std::string, CatalogueEntry, std::less<>> entries;

  // Permissions in all entries (361 in the packaged catalogue).
  [[nodiscard]] std::size_t permission_count() const;
};

// The packaged catalogue (eleven groups under the keys above, 361
// permissions).
[[nodiscard]] PermissionCatalogue packaged_permission_catalogue();

// The group a catalogue key stands for in command keys: "core:window" →
// "window", "dialog" → "dialog", "core" → "".
[[nodiscard]] std::string group_of_catalogue_key(std::string_view catalogue_key);

}  // namespace lumvex::shell
