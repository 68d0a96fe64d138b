#pragma once

// How the page's calls and the shell's events travel, the same in the
// desktop shell (a custom URI scheme) and in the browser test rig (a
// loopback HTTP server), so the page's bridge runs one code path in both.
//
// Calls. The page POSTs to its own origin at kIpcPath followed by the
// percent-encoded command key: an own command ("load_library") or a shell
// operation ("plugin:window|set_title"). The body is the JSON object of the
// arguments (Content-Type application/json) or raw bytes
// (application/octet-stream). The answer:
//   200, application/json           the JSON value
//   200, application/octet-stream   raw bytes (read_font_face)
//   400, text/plain; charset=utf-8  the failure text, which the page's call
//                                   rejects with unchanged
// The caller's window label and origin are the shell's knowledge (taken from
// the view), never read from the request.
//
// The shell object. Before any page script runs, the shell defines
// window.__LUMVEX_SHELL__ (its presence is what makes the page "in the
// desktop shell"):
//   label                      this window's label ("main", "settings")
//   listen(fn) -> unlisten     fn(eventName, payloadJsonText) for every event
//                              delivered to this window
//   deliver(eventName, text)   called by the shell to deliver one event
// Events are sent by the page with "plugin:event|emit" ({event, payload}) or
// "plugin:event|emit_to" ({target, event, payload}); the backend sends
// through AppHandle::emit/emit_to. Each delivery is one call of deliver with
// the payload as JSON text ("null" when there is none).

#include <string_view>

namespace lumvex::shell {

inline constexpr std::string_view kIpcPath = "/ipc/";
inline constexpr std::string_view kShellObject = "__LUMVEX_SHELL__";
inline constexpr std::string_view kJsonType = "application/json";
inline constexpr std::string_view kBytesType = "application/octet-stream";
inline constexpr std::string_view kFailureType = "text/plain; charset=utf-8";

}  // namespace lumvex::shell
