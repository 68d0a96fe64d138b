#include "platform/linux/shell/wire.h"

#include <algorithm>
#include <cctype>

namespace lumvex::linux_shell {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // The parameter is unsigned char because tolower is undefined for negative values, which bytes
  // above 0x7f could become.
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool scheme_char(char c, bool first) {
  const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return alpha;
  return alpha || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Length of a leading "scheme:", or 0.
std::size_t scheme_length(std::string_view url) {
  for (std::size_t i = 0; i < url.size(); ++i) {
    // The length includes the colon: "ab:c" gives 3, while ":c" and "/a:b" give 0.
    if (url[i] == ':') return i > 0 ? i + 1 : 0;
    if (!scheme_char(url[i], i == 0)) return 0;
  }
  return 0;
}

bool label_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '/' || c == ':';
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must be present: "%4" is refused, and "%41" just fits.
      if (i + 2 >= text.size()) return std::nullopt;
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // For "%2F" this is 2 * 16 + 15 = 47, a slash. Decoded text is not scanned again, so "%2541"
      // yields "%41".
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    // Checked after decoding, so "%00" is refused as well as a raw zero byte.
    if (c == '\0') return std::nullopt;
    out.push_back(c);
  }
  return out;
}

std::optional<std::string> packaged_path(std::string_view uri) {
  const std::string prefix = std::string(kOrigin);
  if (uri.size() < prefix.size() || lower(uri.substr(0, prefix.size())) != prefix) return std::nullopt;
  std::string_view rest = uri.substr(prefix.size());
  // The origin must end here; otherwise a longer host that merely starts with the same text would
  // match.
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return std::nullopt;
  const std::size_t end = rest.find_first_of("?#");
  std::string path(rest.substr(0, end));
  if (path.empty()) path = "/";
  return path;
}

// Looks at the path before decoding, so an escaped spelling of /ipc/ is treated as an asset.
bool is_ipc_path(std::string_view path) { return path.starts_with("/ipc/"); }

std::optional<std::string> ipc_key(std::string_view path) {
  if (!is_ipc_path(path)) return std::nullopt;
  // Skips the five characters of "/ipc/": "/ipc/plugin%3Atest%7Cop" gives "plugin:test|op".
  auto key = percent_decode(path.substr(5));
  if (!key || key->empty()) return std::nullopt;
  return key;
}

std::optional<std::string> asset_key(std::string_view path) {
  auto decoded = percent_decode(path);
  if (!decoded) return std::nullopt;
  if (*decoded == "/") return std::string("/index.html");
  return decoded;
}

std::optional<std::string> origin_of(std::string_view url) {
  const std::size_t s = scheme_length(url);
  if (s == 0 || url.substr(s, 2) != "//") return std::nullopt;
  const std::string_view rest = url.substr(s + 2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  if (authority.empty()) return std::nullopt;
  return lower(url.substr(0, s)) + "//" + lower(authority);
}

bool valid_label(std::string_view label) {
  return !label.empty() && label.size() <= 64 && std::ranges::all_of(label, label_char);
}

bool valid_event_name(std::string_view name) {
  return !name.empty() && name.size() <= 256 &&
         std::ranges::all_of(name, [](char c) { return label_char(c) || c == '.'; });
}

std::optional<std::string> packaged_page_url(std::string_view url) {
  if (url.empty()) return std::nullopt;
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    // Refuses control characters and spaces, and the backslash, which browsers read as a slash.
    // Through the unsigned cast, bytes from 0x80 up pass.
    if (u < 0x21 || u == 0x7f || c == '\\') return std::nullopt;
  }
  if (scheme_length(url) > 0) {
    // Exactly the origin followed by a path, query or nothing.
    if (url.size() < kOrigin.size() || lower(url.substr(0, kOrigin.size())) != kOrigin) return std::nullopt;
    const std::string_view rest = url.substr(kOrigin.size());
    if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return std::nullopt;
    // Inserts the slash when the path is missing: a rest of "?q" becomes "/?q", and an empty one
    // "/".
    return std::string(kOrigin) + (rest.empty() || rest.front() != '/' ? "/" : "") + std::string(rest);
  }
  // Such an address has no scheme but names a host, so it would leave the packaged origin.
  if (url.starts_with("//")) return std::nullopt;
  if (url.front() == '/') return std::string(kOrigin) + std::string(url);
  return std::string(kOrigin) + "/" + std::string(url);
}

std::string origin_of(const shell::HttpUrl& url) {
  const bool default_port = (url.scheme == "http" && url.port == 80) || (url.scheme == "https" && url.port == 443);
  return lower(url.scheme) + "://" + lower(url.host) + (default_port ? "" : ":" + std::to_string(url.port));
}

std::optional<std::string> development_page_url(std::string_view packaged_url, const shell::HttpUrl& development) {
  auto packaged = packaged_page_url(packaged_url);
  if (!packaged) return std::nullopt;
  std::string_view rest = *packaged;
  rest.remove_prefix(kOrigin.size() + 1);  // the origin and its "/"
  std::string base = development.path;
  if (base.empty() || base.back() != '/') base += '/';
  return origin_of(development) + base + std::string(rest);
}

bool trusted_page(std::string_view url_or_origin, const std::optional<std::string>& development_origin) {
  // An Origin header is an origin already; a page address is read for one.
  const std::optional<std::string> origin = origin_of(url_or_origin);
  if (!origin) return false;
  if (*origin == kOrigin) return true;
  return development_origin.has_value() && *origin == *development_origin;
}

}  // namespace lumvex::linux_shell
