/*
 * Decides whether a command call may run, and composes the list those decisions read.
 * packaged_permission_list drives a Composer, which expands catalogue identifiers into two maps
 * from command key to grants and a table of numbered scopes; the finished PermissionList takes
 * these over. At a call, admit() separates own commands from plugin keys and relies on check() for
 * the latter. The grants it hands back lead check_open_url() to the scopes that limit an address.
 * A plugin key without a fitting grant is refused.
 */
#include "shell/context/permissions.h"

#include <algorithm>
#include <set>

#include "lumvex-core/util/json_read.h"

namespace lumvex::shell {

namespace {
constexpr std::string_view kPluginPrefix = "plugin:";

// The pattern text of a scope rule {"url": "<pattern>"}, or nullptr.
const std::string* rule_url(const json::Value& rule) {
  // A rule of any other shape yields nullptr rather than an error. The pointer refers to the
  // rule's own text, so it must not outlive the rule.
  auto object = json::ObjectReader::of(rule, "a map");
  if (!object) return nullptr;
  auto url = object->find("url");
  if (!url || *url == nullptr || !(*url)->is_string()) return nullptr;
  return &(*url)->as_string();
}

bool any_matches(const std::vector<WildcardPattern>& patterns, std::string_view text) {
  return std::ranges::any_of(patterns, [&](const WildcardPattern& p) { return p.matches(text); });
}
}  // namespace

bool GrantOrigin::admits(const CallerOrigin& origin) const {
  // As soon as either side is local, both must be: a local grant never admits a remote page, and a
  // URL pattern never admits a local caller. A grant that is neither local nor has a pattern
  // admits no one.
  if (local || origin.is_local()) return local && origin.is_local();
  return url_pattern && url_pattern->matches(origin.url());
}

std::optional<PluginKey> split_plugin_key(std::string_view key) {
  if (!key.starts_with(kPluginPrefix)) return std::nullopt;
  key.remove_prefix(kPluginPrefix.size());
  // The first bar splits: "plugin:window|set_title" gives "window" and "set_title", and a further
  // bar would stay in the operation.
  const auto bar = key.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  return PluginKey{key.substr(0, bar), key.substr(bar + 1)};
}

std::string not_allowed_by_acl(std::string_view key) { return "Command " + std::string(key) + " not allowed by ACL"; }

std::string not_allowed_to_open_url(std::string_view url) { return "Not allowed to open url " + std::string(url); }

PermissionList::PermissionList(PermissionMap allowed, PermissionMap denied, OperationScopes scopes,
                               bool checks_own_commands)
    : allowed_(std::move(allowed)),
      denied_(std::move(denied)),
      scopes_(std::move(scopes)),
      checks_own_commands_(checks_own_commands) {}

std::optional<std::vector<const PermissionGrant*>> PermissionList::check(std::string_view key,
                                                                         std::string_view window_label,
                                                                         std::string_view webview_label,
                                                                         const CallerOrigin& origin) const {
  // Denials come first and win over any allowance. They are matched on origin alone, so the labels
  // of the window and webview make no difference here.
  if (auto denied = denied_.find(key); denied != denied_.end()) {
    if (std::ranges::any_of(denied->second,
                            [&](const PermissionGrant& grant) { return grant.caller_origin.admits(origin); })) {
      return std::nullopt;
    }
  }
  auto allowed = allowed_.find(key);
  if (allowed == allowed_.end()) return std::nullopt;
  std::vector<const PermissionGrant*> grants;
  for (const PermissionGrant& grant : allowed->second) {
    if (!grant.caller_origin.admits(origin)) continue;
    // Either label is enough, and an empty pattern list matches nothing. All fitting grants are
    // collected, not just the first, because each may carry its own scope.
    if (any_matches(grant.webview_patterns, webview_label) || any_matches(grant.window_patterns, window_label)) {
      grants.push_back(&grant);
    }
  }
  // A returned list therefore holds at least one grant. Its pointers lead into allowed_ and are
  // good only while this object keeps that map.
  if (grants.empty()) return std::nullopt;
  return grants;
}

std::expected<Admission, std::string> PermissionList::admit(std::string_view key, std::string_view window_label,
                                                            std::string_view webview_label,
                                                            const CallerOrigin& origin) const {
  if (!key.starts_with(kPluginPrefix)) {
    // The program's own commands answer to the packaged page alone,
    // whichever of its windows calls.
    if (!origin.is_local()) return std::unexpected(not_allowed_by_acl(key));
    // With the flag off, as in the packaged list, an own command from a local caller passes
    // without a look at the maps.
    if (checks_own_commands_ && !check(key, window_label, webview_label, origin)) {
      return std::unexpected(not_allowed_by_acl(key));
    }
    Admission own;
    own.own_command = true;
    return own;
  }
  auto grants = check(key, window_label, webview_label, origin);
  auto split = split_plugin_key(key);
  // The error text is the same whether the key is unknown, denied, malformed or called from the
  // wrong window or origin.
  if (!grants || !split) return std::unexpected(not_allowed_by_acl(key));
  return Admission{
      .own_command = false, .group = split->group, .operation = split->operation, .grants = std::move(*grants)};
}

std::expected<void, std::string> PermissionList::check_open_url(const std::vector<const PermissionGrant*>& grants,
                                                                std::string_view url,
                                                                const std::optional<std::string>& with) const {
  // A rule is {"url": "<pattern>"}; it names no application, so it matches
  // only a call that names none.
  auto rule_matches = [&](const json::Value& rule) {
    const std::string* pattern_text = rule_url(rule);
    // `with` makes every rule fail, allow rules included, so a call that names an application ends
    // in refusal.
    if (with || pattern_text == nullptr) return false;
    auto pattern = WildcardPattern::parse(*pattern_text);
    return pattern && pattern->matches(url);
  };
  // A grant without a scope contributes nothing, so an unscoped grant alone opens no address. The
  // loop goes on after a match because a deny rule in a later scope still overrules it.
  bool allowed = false;
  for (const PermissionGrant* grant : grants) {
    if (grant == nullptr || !grant->scope_number) continue;
    auto scope = scopes_.find(*grant->scope_number);
    if (scope == scopes_.end()) continue;
    if (std::ranges::any_of(scope->second.deny, rule_matches)) return std::unexpected(not_allowed_to_open_url(url));
    allowed = allowed || std::ranges::any_of(scope->second.allow, rule_matches);
  }
  if (!allowed) return std::unexpected(not_allowed_to_open_url(url));
  return {};
}

std::expected<OpenUrlArgs, std::string> parse_open_url_args(const CallArgs& args) {
  auto url = args.require("url");
  if (!url) return std::unexpected(std::move(url.error()));
  auto url_text = json::read_string(**url);
  if (!url_text) return std::unexpected(args.fail("url", url_text.error().message));
  OpenUrlArgs out{std::move(*url_text), std::nullopt};
  auto with = args.present("with");
  if (!with) return std::unexpected(std::move(with.error()));
  // A null pointer leaves out.with unset. A given string sets it even when empty, and
  // check_open_url then refuses the call.
  if (*with != nullptr) {
    auto with_text = json::read_string(**with);
    if (!with_text) return std::unexpected(args.fail("with", with_text.error().message));
    out.with = std::move(*with_text);
  }
  return out;
}

namespace {

// Composes the list from catalogue identifiers: "<entry key>:<permission>"
// or "<entry key>:default" for the entry's default set, whose members are
// relative to their entry unless they name one.
class Composer {
 public:
  explicit Composer(const PermissionCatalogue& catalogue) : catalogue_(catalogue) {}

  // When a set fails part-way, the members before the failing one stay in the maps, so a composer
  // whose grant() failed must be discarded, as packaged_permission_list does.
  std::expected<void, std::string> grant(std::string_view identifier, const std::optional<OperationScope>& scope,
                                         const PermissionGrant& base) {
    return resolve(identifier, scope, base, 0);
  }

  PermissionMap allowed;
  PermissionMap denied;
  OperationScopes scopes;

 private:
  std::expected<void, std::string> resolve(std::string_view identifier, const std::optional<OperationScope>& scope,
                                           const PermissionGrant& base, int depth) {
    // Stops sets that contain each other. The packaged catalogue needs only depth 2:
    // "core:default" at 0, "core:path:default" at 1, "core:path:allow-join" at 2.
    if (depth > 4) return std::unexpected("permission sets nest too deep at " + std::string(identifier));
    // The last colon, since entry keys can contain one: "core:window:allow-close" is entry
    // "core:window" and permission "allow-close".
    const auto colon = identifier.rfind(':');
    if (colon == std::string_view::npos) return std::unexpected("unqualified permission " + std::string(identifier));
    const std::string_view entry_key = identifier.substr(0, colon);
    const std::string_view name = identifier.substr(colon + 1);
    auto entry = catalogue_.entries.find(entry_key);
    if (entry == catalogue_.entries.end()) return std::unexpected("unknown permission group " + std::string(entry_key));
    if (name == "default") {
      if (!entry->second.default_set) return std::unexpected("no default set in " + std::string(entry_key));
      for (const std::string& member : entry->second.default_set->permissions) {
        const std::string qualified =
            member.find(':') == std::string::npos ? std::string(entry_key) + ":" + member : member;
        if (auto done = resolve(qualified, scope, base, depth + 1); !done) return done;
      }
      return {};
    }
    auto permission = entry->second.permissions.find(name);
    if (permission == entry->second.permissions.end()) {
      return std::unexpected("unknown permission " + std::string(identifier));
    }
    const std::string group = group_of_catalogue_key(entry_key);
    PermissionGrant grant = base;
    // The permission's own scope entries and the grant's meet in one scope.
    OperationScope merged;
    if (permission->second.scope) {
      merged.allow = permission->second.scope->allow;
      merged.deny = permission->second.scope->deny;
    }
    if (scope) {
      merged.allow.insert(merged.allow.end(), scope->allow.begin(), scope->allow.end());
      merged.deny.insert(merged.deny.end(), scope->deny.begin(), scope->deny.end());
    }
    if (!merged.allow.empty() || !merged.deny.empty()) {
      // Numbers count from 1 and no scope is removed while composing, so size() + 1 is always
      // free. In the packaged list only open_url has rules, and its scope gets number 1.
      grant.scope_number = scopes.size() + 1;
      scopes.emplace(*grant.scope_number, std::move(merged));
    }
    for (const std::string& op : permission->second.commands_allow) add(allowed, group, op, grant);
    for (const std::string& op : permission->second.commands_deny) add(denied, group, op, grant);
    return {};
  }

  static void add(PermissionMap& map, const std::string& group, const std::string& op, const PermissionGrant& grant) {
    // Operation "set_title" of entry "core:window" lands under "plugin:window|set_title", the form
    // check() looks up and split_plugin_key takes apart.
    auto& grants = map["plugin:" + group + "|" + op];
    // A key reached twice without a scope keeps one grant.
    if (!grant.scope_number && std::ranges::any_of(grants, [](const auto& g) { return !g.scope_number; })) return;
    // A scoped grant is always added, since its rules may differ from those present. The test
    // above compares neither origin nor patterns, which is enough only while every grant() call
    // gets the same base.
    grants.push_back(grant);
  }

  const PermissionCatalogue& catalogue_;
};

}  // namespace

std::expected<PermissionList, std::string> packaged_permission_list(const PermissionCatalogue& catalogue) {
  // Shared by all grants below: local callers in the windows named here. Webview patterns stay
  // empty, so the window label alone decides.
  PermissionGrant base;
  base.caller_origin = GrantOrigin{.local = true, .url_pattern = std::nullopt};
  for (std::string_view label : {"main", "settings"}) {
    auto pattern = WildcardPattern::parse(label);
    if (!pattern) return std::unexpected(pattern.error());
    base.window_patterns.push_back(std::move(*pattern));
  }

  // The opener may show pages of the Google Fonts website, nothing else.
  OperationScope google_fonts_pages;
  google_fonts_pages.allow.push_back(json::Value::object({{"url", json::Value::string("https://fonts.google.com/*")}}));

  Composer composer(catalogue);
  // "core:default" brings in the nine groups' default sets, and the longer core lines add
  // operations those sets leave out, such as set_title. The opener's operations are named singly,
  // so its default set takes no part.
  const std::pair<std::string_view, std::optional<OperationScope>> grants[] = {
      {"core:default", std::nullopt},
      {"dialog:default", std::nullopt},
      {"core:app:allow-set-app-theme", std::nullopt},
      {"core:webview:allow-create-webview-window", std::nullopt},
      {"core:window:allow-close", std::nullopt},
      {"core:window:allow-set-focus", std::nullopt},
      {"core:window:allow-set-title", std::nullopt},
      {"core:window:allow-start-dragging", std::nullopt},
      {"opener:allow-open-url", google_fonts_pages},
      {"opener:allow-reveal-item-in-dir", std::nullopt},
  };
  for (const auto& [identifier, scope] : grants) {
    // One unknown identifier fails the whole list, so a misspelling cannot quietly lose a grant.
    if (auto done = composer.grant(identifier, scope, base); !done) return std::unexpected(done.error());
  }
  // Every scope rule must parse, so a check never meets a broken one.
  for (const auto& [number, scope] : composer.scopes) {
    for (const auto* list : {&scope.allow, &scope.deny}) {
      for (const auto& rule : *list) {
        // check_open_url takes a rule it cannot read for one that does not match, so without this
        // pass a broken rule would go unnoticed.
        const std::string* url = rule_url(rule);
        if (url == nullptr) return std::unexpected("scope " + std::to_string(number) + ": a rule has no url");
        if (auto pattern = WildcardPattern::parse(*url); !pattern) return std::unexpected(pattern.error());
      }
    }
  }
  // Nothing is denied: the deny permissions of the catalogue are not granted.
  return PermissionList(std::move(composer.allowed), std::move(composer.denied), std::move(composer.scopes),
                        /*checks_own_commands=*/false);
}

}  // namespace lumvex::shell
