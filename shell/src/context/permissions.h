#pragma once

// The permission data of the shell's built-in operations and the check the
// shell makes before running one.
//
// The page reaches native code two ways. The program's own commands
// ("load_library") go to the command dispatcher. The shell's built-in
// operations are called by keys "plugin:" + group + "|" + operation
// ("plugin:window|set_title"); the shell runs one only when the
// `PermissionList` grants its key to the calling window:
//
//   auto admitted = context.permissions.admit(key, window_label, webview_label, origin);
//   if (!admitted) reply.send(Answer::failure(admitted.error()));   // "Command … not allowed by ACL"
//   else if (admitted->own_command) dispatch(...);
//   else run(admitted->group, admitted->operation, admitted->grants);
//
// and inside plugin:opener|open_url, before opening anything:
//
//   if (auto ok = context.permissions.check_open_url(admitted->grants, url, with); !ok) fail(ok.error());
//
// The window label, web-view label and origin come from the view that sent
// the call (the shell's knowledge), never from the page.
//
// Threading: the data is immutable once built; every member may be called
// from any thread at once.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumvex-core/util/json_value.h"
#include "shell/call_args.h"
#include "shell/context/permission_catalogue.h"
#include "shell/context/wildcard.h"

namespace lumvex::shell {

// Where a call comes from: a page the shell served from the packaged files
// (local), or any other page, with its address (remote).
class CallerOrigin {
 public:
  [[nodiscard]] static CallerOrigin local() { return CallerOrigin(true, {}); }
  [[nodiscard]] static CallerOrigin remote(std::string url) { return CallerOrigin(false, std::move(url)); }
  [[nodiscard]] bool is_local() const { return local_; }
  [[nodiscard]] const std::string& url() const { return url_; }  // remote only

 private:
  CallerOrigin(bool local, std::string url) : local_(local), url_(std::move(url)) {}
  bool local_;
  std::string url_;
};

// Which pages may use a grant: local pages, or remote pages whose address
// matches `url_pattern`. Local and remote never match each other.
struct GrantOrigin {
  bool local = true;
  std::optional<WildcardPattern> url_pattern;  // remote only

  [[nodiscard]] bool admits(const CallerOrigin& origin) const;
};

// One grant of one key.
struct PermissionGrant {
  GrantOrigin caller_origin;
  std::vector<WildcardPattern> window_patterns;   // "main", "settings"
  std::vector<WildcardPattern> webview_patterns;  // empty here
  std::optional<std::uint64_t> scope_number;      // 1 for plugin:opener|open_url
};

// Key → grants, ordered by the key's text, looked up by exact,
// case-sensitive text.
using PermissionMap = std::map<std::string, std::vector<PermissionGrant>, std::less<>>;

// The entries of one scope; their meaning belongs to the group that reads
// them (for the opener: `UrlRule` objects {"url": "<pattern>"}).
struct OperationScope {
  std::vector<json::Value> allow;
  std::vector<json::Value> deny;
};
using OperationScopes = std::map<std::uint64_t, OperationScope>;

// A "plugin:" key split after the prefix at the first "|".
struct PluginKey {
  std::string_view group;
  std::string_view operation;
};
// Answers nothing for a key without the "plugin:" prefix or without "|".
[[nodiscard]] std::optional<PluginKey> split_plugin_key(std::string_view key);

// What `PermissionList::admit` lets through. `group` and `operation` view
// the key passed to `admit`; `grants` point into the list. Neither outlives
// its source.
struct Admission {
  bool own_command = false;                      // a name without "plugin:"
  std::string_view group;                        // plugin calls only
  std::string_view operation;                    // plugin calls only
  std::vector<const PermissionGrant*> grants;    // the admitting grants, in list order (plugin calls)
};

// The arguments of plugin:opener|open_url: `url` (text) and `with` (an
// application to open it with; absent or null when the call names none).
struct OpenUrlArgs {
  std::string url;
  std::optional<std::string> with;
};
// Reads them from the call's arguments; a missing or non-text `url`, or a
// `with` that is neither text nor null, answers the bridge's failure text.
[[nodiscard]] std::expected<OpenUrlArgs, std::string> parse_open_url_args(const CallArgs& args);

class PermissionList {
 public:
  PermissionList(PermissionMap allowed, PermissionMap denied, OperationScopes scopes, bool checks_own_commands);

  // The grants of `key` that admit a call from the web view labelled
  // `webview_label` in the window labelled `window_label` with `origin`, in
  // list order and never empty; or nothing (no access). A denied grant that
  // matches the origin refuses first. A grant admits when its origin admits
  // and some web-view pattern matches the web-view label or, failing that,
  // some window pattern matches the window label.
  [[nodiscard]] std::optional<std::vector<const PermissionGrant*>> check(std::string_view key,
                                                                         std::string_view window_label,
                                                                         std::string_view webview_label,
                                                                         const CallerOrigin& origin) const;

  // The whole decision for one call of the page:
  // - a "plugin:" key without access fails with
  //   "Command " + key + " not allowed by ACL";
  // - a "plugin:" key with access answers its group, operation and grants;
  // - the program's own commands are not under the list
  //   (`checks_own_commands` is false) and are admitted from any window,
  //   but only from the packaged page: from a remote origin they fail with
  //   the same text, since the page's commands write files.
  [[nodiscard]] std::expected<Admission, std::string> admit(std::string_view key, std::string_view window_label,
                                                            std::string_view webview_label,
                                                            const CallerOrigin& origin) const;

  // The scope test of plugin:opener|open_url over the admitting grants'
  // scopes: refused when a deny rule matches, admitted when an allow rule
  // matches, refused otherwise. A rule names no application, so a call
  // that names one in `with` matches no rule. Refusal text:
  // "Not allowed to open url " + url.
  [[nodiscard]] std::expected<void, std::string> check_open_url(const std::vector<const PermissionGrant*>& grants,
                                                                std::string_view url,
                                                                const std::optional<std::string>& with) const;

  [[nodiscard]] const PermissionMap& allowed() const { return allowed_; }
  [[nodiscard]] const PermissionMap& denied() const { return denied_; }
  [[nodiscard]] const OperationScopes& scopes() const { return scopes_; }
  [[nodiscard]] bool checks_own_commands() const { return checks_own_commands_; }

 private:
  PermissionMap allowed_;
  PermissionMap denied_;
  OperationScopes scopes_;
  bool checks_own_commands_;
};

// The failure texts.
[[nodiscard]] std::string not_allowed_by_acl(std::string_view key);
[[nodiscard]] std::string not_allowed_to_open_url(std::string_view url);

// The packaged permission data: the list composed from `catalogue` (the
// default sets of the nine core groups and of the dialog group, plus
// app set_app_theme, webview create_webview_window, window close,
// set_focus, set_title and start_dragging, opener open_url with scope 1 and
// reveal_item_in_dir), every grant local for the windows "main" and
// "settings"; an empty deny list; scope 1 allowing
// {"url": "https://fonts.google.com/*"}. Fails only on a fault of the
// constant data (an unknown permission, a pattern that does not parse).
[[nodiscard]] std::expected<PermissionList, std::string> packaged_permission_list(
    const PermissionCatalogue& catalogue);

}  // namespace lumvex::shell
