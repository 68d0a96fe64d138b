/*
 * Assembles the shell's start-up record from constants compiled into the program, plus the asset
 * table the caller hands over. The development URL and the version go through small strict parsers
 * that answer nullopt on unexpected text, and build_app_context turns such a refusal, or
 * unreadable permission data, into a ContextError. Order matters in that function: the asset table
 * and the permission catalogue are read first and moved into the result only at the end.
 */
#include "shell/context/app_context.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "shell/context/content_security_policy.h"
#include "shell/context/icon_mark.h"

namespace lumvex::shell {
namespace {

constexpr std::string_view kProductName = "Lumvex";
// The project's version (CMakeLists.txt), which the package also carries.
constexpr std::string_view kVersion = LUMVEX_VERSION;
constexpr std::string_view kIdentifier = "com.kirnalab.lumvex.direct";
// Vite's development server.
constexpr std::string_view kDevUrl = "http://localhost:5173/";

// The default window icon, drawn while compiling.
constexpr std::uint32_t kIconSize = 32;
// Filled during compilation and kept for the whole run, which lets default_window_icon hand out a
// view of these bytes without copying or owning them.
constexpr auto kIconPixels = [] {
  std::array<std::uint8_t, kIconSize * kIconSize * 4> pixels{};
  mark::draw(kIconSize, pixels);
  return pixels;
}();

// Accepts plain decimal digits only: "0" passes, while "", "01", "+1" and "-1" are refused, as is
// a value too large for 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is not a digit without reporting an error, so the
  // end position must be compared too; otherwise "0-beta" would read as 0.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

WindowConfig main_window() {
  WindowConfig w;
  w.label = "main";
  w.url = "index.html";
  w.title = std::string(kProductName);
  w.width = 1200;
  w.height = 780;
  w.min_width = 760;
  w.min_height = 520;
  w.create_at_start = true;
  w.transparent = true;
  w.window_effects = WindowEffects{{"sidebar"}, "followsWindowActiveState", std::nullopt, std::nullopt};
  w.title_bar_style = TitleBarStyle::Overlay;
  w.hidden_title = true;
  w.traffic_light_position = LogicalPoint{22, 28};
  w.drag_drop_enabled = false;
  return w;
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  std::array<std::uint64_t, 3> parts{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    auto number = parse_number(text.substr(0, dot));
    if (!number) return std::nullopt;
    parts[i] = *number;
    text = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  }
  return SemanticVersion{parts[0], parts[1], parts[2]};
}

std::optional<HttpUrl> parse_http_url(std::string_view text) {
  HttpUrl url;
  const auto sep = text.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  url.scheme = std::string(text.substr(0, sep));
  if (url.scheme != "http" && url.scheme != "https") return std::nullopt;
  std::string_view rest = text.substr(sep + 3);
  const auto slash = rest.find('/');
  // Without a slash the length is npos, which takes the whole remainder as the authority.
  std::string_view authority = rest.substr(0, slash);
  url.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  url.port = url.scheme == "http" ? 80 : 443;
  if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    auto port = parse_number(authority.substr(colon + 1));
    // The range is checked before the narrowing below, where 65536 would wrap to 0.
    if (!port || *port == 0 || *port > 65535) return std::nullopt;
    url.port = static_cast<std::uint16_t>(*port);
    authority = authority.substr(0, colon);
  }
  auto host_char = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
  };
  // The permitted characters also shut out user names ("u@h"), bracketed IPv6 addresses and a
  // query placed straight after the host. The empty case needs its own test, since all_of holds
  // for an empty range.
  if (authority.empty() || !std::ranges::all_of(authority, host_char)) return std::nullopt;
  url.host = std::string(authority);
  // Refuses spaces and control characters. The cast keeps bytes above 0x7F from turning negative
  // where char is signed and being caught by the comparison.
  if (std::ranges::any_of(url.path, [](char c) { return static_cast<unsigned char>(c) <= 0x20; })) return std::nullopt;
  return url;
}

// The pointer refers to an element of windows, so adding or removing windows can leave it
// dangling.
const WindowConfig* AppConfig::window(std::string_view label) const {
  auto it = std::ranges::find(windows, label, &WindowConfig::label);
  return it == windows.end() ? nullptr : &*it;
}

RgbaImage default_window_icon() { return RgbaImage{kIconPixels, kIconSize, kIconSize}; }

std::expected<AppContext, ContextError> build_app_context(AssetTable assets) {
  AppConfig config;
  config.identity = {std::string(kProductName), std::string(kVersion), std::string(kIdentifier)};
  config.windows.push_back(main_window());

  auto dev_url = parse_http_url(kDevUrl);
  if (!dev_url) return std::unexpected(ContextError{"the development URL does not parse"});
  config.build = {"../dist", std::move(*dev_url)};

  // The macOS icon documents (.icns, .icon) have no use here.
  config.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.png"};

  // The digests must be taken while assets is still intact; it is moved away in the return
  // statement.
  config.security.content_security_policy = content_security_policy(assets.script_digests());
  config.app = AppSwitches{};

  // Comes from the same constant as identity.version, so text and numbers agree. A project version
  // with a suffix, such as "1.0.0-beta", would make the build of the context fail here.
  auto version = parse_semantic_version(kVersion);
  if (!version) return std::unexpected(ContextError{"the version does not parse"});
  PackageInfo package{std::string(kProductName), *version,
                      "Lumvex, the font manager, with watched folders, web export, deactivation rules and font "
                      "reports",
                      "Kirnalab"};

  PermissionCatalogue catalogue = packaged_permission_catalogue();
  auto permissions = packaged_permission_list(catalogue);
  if (!permissions) return std::unexpected(ContextError{"the permission data does not read: " + permissions.error()});

  return AppContext{std::move(config), std::move(package), std::nullopt, default_window_icon(),
                    std::move(catalogue), std::move(*permissions), std::move(assets)};
}

}  // namespace lumvex::shell
