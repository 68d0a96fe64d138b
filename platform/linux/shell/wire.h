#pragma once

// The pure parts of serving the packaged page and its calls: the packaged
// origin, reading request addresses and command keys, window labels, event
// names and page addresses. No GTK here, so all of it is tested headless.

#include <optional>
#include <string>
#include <string_view>

#include "shell/context/app_context.h"

namespace lumvex::linux_shell {

// The packaged page lives at lumvex://localhost/. The scheme is registered
// with WebKit as secure and CORS-enabled (not local: a local scheme may not
// load module scripts).
inline constexpr std::string_view kScheme = "lumvex";
inline constexpr std::string_view kOrigin = "lumvex://localhost";

// Percent-decoding; answers nothing for a broken escape or a decoded NUL.
[[nodiscard]] std::optional<std::string> percent_decode(std::string_view text);

// The path of a request address of the packaged origin, without query and
// fragment and still percent-encoded ("/ipc/load_library"); nothing for an
// address of any other origin.
[[nodiscard]] std::optional<std::string> packaged_path(std::string_view uri);

// The command key of a call path ("/ipc/plugin%3Awindow%7Cset_title" ->
// "plugin:window|set_title"); nothing when the path is not a call or the key
// is empty or does not decode.
[[nodiscard]] std::optional<std::string> ipc_key(std::string_view path);
[[nodiscard]] bool is_ipc_path(std::string_view path);

// The packaged-file table's key for a page path: decoded, "/" standing for
// "/index.html". Nothing when the path does not decode.
[[nodiscard]] std::optional<std::string> asset_key(std::string_view path);

// "scheme://host[:port]" of an absolute address, scheme and host in lower
// case; nothing for an address without a scheme or host.
[[nodiscard]] std::optional<std::string> origin_of(std::string_view url);
[[nodiscard]] inline bool is_packaged(std::string_view url) { return origin_of(url) == std::string(kOrigin); }

// Window labels: 1 to 64 characters of A-Z a-z 0-9 - _ / :.
[[nodiscard]] bool valid_label(std::string_view label);

// Event names: 1 to 256 characters of A-Z a-z 0-9 - _ / : .
[[nodiscard]] bool valid_event_name(std::string_view name);

// A page address for a new window: a path relative to the packaged origin
// ("index.html?window=settings", "/index.html") or an absolute address of
// the packaged origin; nothing for anything else (other origins, "//host",
// backslashes, control characters).
[[nodiscard]] std::optional<std::string> packaged_page_url(std::string_view url);

// --- The development server -------------------------------------------------
// A development build loads its pages from the development URL of the
// packaged configuration; that origin then counts as the program's own,
// beside the packaged one. Any other build knows no development origin.

// "http://localhost:5173": the origin of the development URL as a browser
// writes it (host in lower case, the scheme's default port left out).
[[nodiscard]] std::string origin_of(const shell::HttpUrl& url);

// The address a development build loads for a packaged page address:
// "lumvex://localhost/index.html?window=settings" becomes
// "http://localhost:5173/index.html?window=settings" (below the development
// URL's path). Nothing for an address of another origin.
[[nodiscard]] std::optional<std::string> development_page_url(std::string_view packaged_url,
                                                              const shell::HttpUrl& development);

// True for a page address, or an Origin header, of the program's own: the
// packaged origin always, the development origin only when one is given
// (a development build).
[[nodiscard]] bool trusted_page(std::string_view url_or_origin, const std::optional<std::string>& development_origin);

}  // namespace lumvex::linux_shell
