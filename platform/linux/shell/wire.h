#pragma once

// The pure parts of serving the packaged page and its calls: the packaged
// origin, reading request addresses and command keys, window labels, event
// names and page addresses. No GTK here, so all of it is tested headless.

#include <optional>
#include <string>
#include <string_view>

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

}  // namespace lumvex::linux_shell
