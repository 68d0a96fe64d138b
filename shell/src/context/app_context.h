#pragma once

// The packaged application context: everything the shell is started with,
// compiled into the program and put together once at start-up by
// `build_app_context`. Nothing is read from outside the program; the record
// is immutable once built and lives until the process ends.
//
// What the shell takes from it:
//   config.identity         product name (application submenu, About), version, identifier
//                           (last component of the data folder)
//   config.windows          the window list; `main` is created at start
//   config.security.content_security_policy
//                           the Content-Security-Policy header of every page response
//   default_window_icon     the windows' icon (32 × 32 RGBA)
//   permissions             the check before every plugin: call (shell/context/permissions.h)
//   assets                  the packaged page (shell/context/asset_table.h)

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/context/asset_table.h"
#include "shell/context/permission_catalogue.h"
#include "shell/context/permissions.h"
#include "shell/context/window_config.h"

namespace lumvex::shell {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};
// "1.0.0" → {1, 0, 0}; three dot-separated decimal numbers without leading
// zeros, nothing else (no pre-release or build part).
[[nodiscard]] std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// An absolute http(s) address as the development URL is written.
struct HttpUrl {
  std::string scheme;  // "http" or "https"
  std::string host;
  std::uint16_t port = 0;  // the scheme's default when the text names none
  std::string path;        // begins with "/"
};
[[nodiscard]] std::optional<HttpUrl> parse_http_url(std::string_view text);

struct Identity {
  std::string product_name;  // "Lumvex"
  std::string version;       // "1.0.0"
  std::string identifier;    // "com.kirnalab.lumvex.direct"
};

struct BuildConfig {
  std::string frontend_dist;  // "../dist", relative to the configuration folder
  HttpUrl dev_url;            // a development build loads the page from here
};

struct BundleConfig {
  bool active = true;
  std::string targets = "all";  // every package type the shell can make
  bool create_updater_artifacts = false;
  // Relative to the configuration folder (web/): "icons/32x32.png",
  // "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.png". The build
  // renders them into <build>/web/icons/ (target lumvex_bundle_icons).
  std::vector<std::string> icons;
};

struct AssetProtocol {
  bool enabled = false;
  std::vector<std::string> scope;  // allowed paths: none
};

struct SecurityConfig {
  // Sent with every page response (shell/context/content_security_policy.h),
  // built from the asset table's script digests.
  std::string content_security_policy;
  AssetProtocol asset_protocol;
  bool freeze_prototype = false;
  bool isolation = false;                // no isolation frame
  std::vector<std::string> capabilities;  // none selected: every permission entry applies
};

struct AppSwitches {
  // A transparent window's web view draws no background of its own, so
  // whatever stands behind the page shows where the page is transparent
  // (on GTK 3: the theme's window colour, there being no window material).
  bool transparent_web_views = true;
  bool inject_global_object = false;    // the page carries its own code for calling the shell
  bool tray_icon = false;
};

struct AppConfig {
  Identity identity;
  BuildConfig build;
  BundleConfig bundle;
  SecurityConfig security;
  AppSwitches app;
  std::vector<WindowConfig> windows;            // exactly `main`
  std::map<std::string, std::string> plugins;  // service settings: none

  // The window labelled `label`, or null.
  [[nodiscard]] const WindowConfig* window(std::string_view label) const;
};

struct PackageInfo {
  std::string name;  // "Lumvex"
  SemanticVersion version;
  std::string description;
  std::string authors;
};

// An image of 8-bit red, green, blue and alpha samples (straight alpha),
// rows from top to bottom, referring to constant data in place.
struct RgbaImage {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The product's mark at 32 × 32 (4,096 bytes of constant data): a light
// glyph on a dark rounded square on a transparent ground.
[[nodiscard]] RgbaImage default_window_icon();

struct AppContext {
  AppConfig config;
  PackageInfo package;
  std::optional<RgbaImage> app_icon;  // no override
  RgbaImage default_window_icon;
  PermissionCatalogue permission_catalogue;
  PermissionList permissions;
  AssetTable assets;
};

// A fault of the program's constant data found while building the context.
struct ContextError {
  std::string message;
};

// Builds the context, taking ownership of `assets`. Reads only constants;
// it fails only when a constant does not parse, a fault of the program, on
// which the start-up ends the process (exit status 101). Called once per
// process, on the start-up thread.
[[nodiscard]] std::expected<AppContext, ContextError> build_app_context(AssetTable assets);

}  // namespace lumvex::shell
