#pragma once

// The content-security policy sent with every page response. The page shows
// text taken from font files and the Google Fonts catalogue, and its
// commands write files, so the policy allows exactly what the page needs and
// nothing else:
//   default-src 'none'
//   script-src  own origin + the page-wide script digests
//   style-src   own origin, https://fonts.googleapis.com (catalogue style sheets)
//   font-src    own origin, https://fonts.gstatic.com (catalogue font files),
//               blob: and data: (previews built from a face's bytes)
//   img-src     own origin
//   connect-src own origin (the command bridge)
//   base-uri 'none'; form-action 'none'; frame-ancestors 'none'
// No 'unsafe-inline' and no 'unsafe-eval': an inline <script>, a <style>
// element, a style="" attribute in markup, eval and new Function are refused.
// Styles set through the CSS object model (element.style, FontFace) are not
// affected.

#include <span>
#include <string>
#include <string_view>

namespace lumvex::shell {

// The policy text (one header value, directives separated by "; ").
// `own_origin` ("lumvex://localhost", "http://127.0.0.1:4173"), when not
// empty, is listed beside 'self' in every directive that names it, for web
// views whose 'self' does not cover a custom URI scheme; it must be a bare
// origin (scheme, host and optional port, no path), anything else is left
// out. Each digest must have the form "'sha256-…'" (or sha384/sha512);
// others are left out, so no page text can widen the policy.
[[nodiscard]] std::string content_security_policy(std::span<const std::string> script_digests,
                                                  std::string_view own_origin = {});

}  // namespace lumvex::shell
