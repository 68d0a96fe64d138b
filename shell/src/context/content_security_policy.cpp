/*
 * Builds the policy header from fixed directives and two checked inputs, the script digests and an
 * optional origin. Input that fails its check is left out without an error, so the caller still
 * gets a complete policy. Neither check admits a space or a semicolon, so an accepted value stays
 * one source within its directive.
 */
#include "shell/context/content_security_policy.h"

#include <algorithm>

namespace lumvex::shell {
namespace {

bool is_base64(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
  });
}

// "'sha256-…'", "'sha384-…'" or "'sha512-…'" with a Base64 value.
bool is_digest_source(std::string_view text) {
  // Ten is the shortest possible source: two quotes, a seven-character algorithm prefix and one
  // character of value.
  if (text.size() < 10 || !text.starts_with('\'') || !text.ends_with('\'')) return false;
  text = text.substr(1, text.size() - 2);
  for (std::string_view algorithm : {"sha256-", "sha384-", "sha512-"}) {
    if (text.starts_with(algorithm)) return is_base64(text.substr(algorithm.size()));
  }
  return false;
}

// scheme "://" host [":" port], letters, digits and the few characters a
// scheme or host may hold; no path, query, credentials or spaces.
bool is_bare_origin(std::string_view text) {
  const auto sep = text.find("://");
  if (sep == std::string_view::npos || sep == 0) return false;
  const std::string_view scheme = text.substr(0, sep);
  const std::string_view rest = text.substr(sep + 3);
  auto alnum = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (!std::ranges::all_of(scheme, [&](char c) { return alnum(c) || c == '+' || c == '-' || c == '.'; })) {
    return false;
  }
  return !rest.empty() &&
         std::ranges::all_of(rest, [&](char c) { return alnum(c) || c == '-' || c == '.' || c == ':'; });
}

}  // namespace

std::string content_security_policy(std::span<const std::string> script_digests, std::string_view own_origin) {
  // Shared by the script, style, font, image and connect directives, so an accepted origin appears
  // in all five.
  std::string self = "'self'";
  if (is_bare_origin(own_origin)) {
    self += ' ';
    self += own_origin;
  }
  std::string scripts = self;
  for (const auto& digest : script_digests) {
    if (is_digest_source(digest)) scripts += ' ' + digest;
  }
  std::string policy;
  policy += "default-src 'none'; ";
  policy += "script-src " + scripts + "; ";
  policy += "style-src " + self + " https://fonts.googleapis.com; ";
  policy += "font-src " + self + " https://fonts.gstatic.com blob: data:; ";
  policy += "img-src " + self + "; ";
  policy += "connect-src " + self + "; ";
  policy += "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
  return policy;
}

}  // namespace lumvex::shell
