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
//
// Shell operations. Each "plugin:" key is first checked against the packaged
// permission list for the calling window; a refused key answers "Command
// <key> not allowed by ACL", a granted key this shell does not carry out
// "Command <key> is not supported". Arguments are one JSON object, read as
// the own commands' are (shell/call_args.h: the same reader, limits and
// "invalid args" text); `label` names a window ("main", "settings") and
// defaults to the caller's own.
//   event|listen       {event}                  -> a listener id (number)
//   event|unlisten     {event, eventId}         -> null
//                      (delivery does not wait for these: every event sent
//                      to a window reaches its listen(fn) callbacks)
//   event|emit         {event, payload?}        -> null; to every window,
//                                                  the sender's included
//   event|emit_to      {target, event, payload?} -> null; to the windows
//                      labelled target ({label} is read as well)
//   window|get_all_windows {}                   -> [label, ...]
//   window|set_focus, close, start_dragging, internal_toggle_maximize
//                      {label?}                 -> null
//   window|set_title   {label?, value}          -> null
//   window|title {label?} -> text; theme -> "light" | "dark";
//     is_focused, is_maximized, is_minimized, is_fullscreen, is_visible,
//     is_resizable, is_maximizable, is_minimizable, is_closable,
//     is_decorated, is_enabled, is_always_on_top -> boolean;
//     scale_factor -> number; inner_size, outer_size -> {width, height}
//     and inner_position, outer_position -> {x, y}, in physical pixels
//   webview|create_webview_window {options: {label, url, title?, width?,
//                      height?, resizable?, minimizable?, maximizable?,
//                      center?, focus?}} (the keys may also stand at the top
//                      level) -> null. url is a page of the packaged origin
//                      ("index.html?window=settings"); a label in use fails.
//   webview|get_all_webviews {}                 -> [label, ...]
//   app|name, version, identifier {}            -> text
//   app|supports_multiple_windows {}            -> true
//   app|set_app_theme  {theme: "light" | "dark" | null} -> null (null: the
//                      desktop's own choice)
//   dialog|open        {directory?, multiple?, title?, defaultPath?,
//                      filters?: [{name, extensions: ["csv", ...]}]}
//                      -> path | [path, ...] (multiple) | null (cancelled)
//   dialog|save        {title?, defaultPath?, filters?} -> path | null
//   dialog|message     {message, title?, kind?: "info" | "warning" | "error",
//                      okLabel?, cancelLabel?} -> true when the ok button was
//                      chosen, false otherwise (two buttons with cancelLabel)
//   opener|open_url    {url, with?}             -> null; only the URLs the
//                      permission scope admits, never with an application
//   opener|reveal_item_in_dir {paths: [path, ...]} ({path} as well) -> null;
//                      fails for a path that does not exist
//   menu|new           {items: [entry, ...]}    -> the menu's id (number);
//                      entry: "separator" | {id, text, enabled?, checked?,
//                      accelerator?} | {text, enabled?, items: [entry, ...]}
//   menu|popup         {rid, at?}               -> null once shown: at `at`
//                      ({Logical: {x, y}} in the page's coordinates, or
//                      {Physical: {x, y}} in device pixels; a menu opened
//                      from the keyboard), else at the pointer of the
//                      window's last button press
//   resources|close    {rid}                    -> null (drops a menu)
//   path|resolve_directory {directory: "appData"} -> the data folder
//   path|join          {paths: [text, ...]}     -> text
//
// Context menus. Every popup ends with exactly one event kMenuEvent to the
// window that popped it up, after the menu has closed, with the payload
// {"menu": <the menu's id>, "item": <the chosen entry's id, or null when the
// menu closed without a choice>}; the page awaits it to run the entry's
// action.

#include <string_view>

namespace lumvex::shell {

inline constexpr std::string_view kIpcPath = "/ipc/";
inline constexpr std::string_view kShellObject = "__LUMVEX_SHELL__";
inline constexpr std::string_view kJsonType = "application/json";
inline constexpr std::string_view kBytesType = "application/octet-stream";
inline constexpr std::string_view kFailureType = "text/plain; charset=utf-8";
inline constexpr std::string_view kMenuEvent = "lumvex://menu";

}  // namespace lumvex::shell
