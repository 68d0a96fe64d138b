/*
 * Turns plain facts and strings into the title bar decision, the buttons of each end and the
 * page's style sheet. No state outlives a call. The two halves of a layout share one list of
 * buttons already placed, so the start is worked out first and wins a button named on both sides.
 */
#include "platform/linux/shell/title_bar.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace lumvex::linux_shell {

namespace {

std::string buttons_of(std::string_view side, bool minimizable, bool maximizable, bool closable,
                       std::vector<std::string>& seen) {
  std::string out;
  while (!side.empty()) {
    const auto comma = side.find(',');
    const std::string_view token = side.substr(0, comma);
    side = comma == std::string_view::npos ? std::string_view{} : side.substr(comma + 1);
    const bool allowed =
        (token == "minimize" && minimizable) || (token == "maximize" && maximizable) || (token == "close" && closable);
    // Unknown, empty and disallowed words are skipped without a mark in `seen`. With
    // "close:close,maximize" the end keeps only "maximize".
    if (!allowed || std::ranges::find(seen, token) != seen.end()) continue;
    seen.emplace_back(token);
    if (!out.empty()) out += ',';
    out += token;
  }
  return out;
}

// The accent is pasted into CSS as it stands, so nothing but "#" and hex digits may pass. The cast
// is needed because isxdigit is undefined for negative values.
bool hex_colour(std::string_view text) {
  return text.size() == 7 && text[0] == '#' &&
         std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

bool draws_own_title_bar(const TitleBarFacts& f) {
  return f.overlay_requested && f.decorated && f.composited && f.client_side_allowed;
}

ButtonLayout split_decoration_layout(std::string_view layout, bool minimizable, bool maximizable, bool closable) {
  const auto colon = layout.find(':');
  const std::string_view start = layout.substr(0, colon);
  const std::string_view end = colon == std::string_view::npos ? std::string_view{} : layout.substr(colon + 1);
  std::vector<std::string> seen;
  ButtonLayout out;
  out.start = buttons_of(start, minimizable, maximizable, closable, seen);
  out.end = buttons_of(end, minimizable, maximizable, closable, seen);
  return out;
}

std::string page_style_sheet(const PageStyle& style) {
  std::string body;
  // In a user style sheet, !important makes this value win over the page's own.
  if (style.accent && hex_colour(*style.accent)) body += " --accent: " + *style.accent + " !important;";
  if (style.window_buttons) {
    body += " --window-buttons-start: " + std::to_string(std::max(0, style.window_buttons->start)) + "px;";
    body += " --window-buttons-end: " + std::to_string(std::max(0, style.window_buttons->end)) + "px;";
  }
  if (body.empty()) return {};
  return ":root {" + body + " }";
}

}  // namespace lumvex::linux_shell
