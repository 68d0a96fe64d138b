/*
 * Turns a page's JSON window options into a checked WindowConfig, or into an error text that names
 * the offending key. The string form parses and hands over to the Value form, which runs
 * read_options on the outer object and then on a nested "options" object, both writing to one
 * config so that the later pass wins. Types and ranges are checked while reading. The label and
 * url rules are applied once at the end, to the merged result.
 */
#include "shell/context/window_config.h"

#include <algorithm>
#include <cmath>

#include "lumvex-core/util/json_read.h"

namespace lumvex::shell {
namespace {

std::string fault(std::string_view key, std::string_view reason) {
  return "invalid window option `" + std::string(key) + "`: " + std::string(reason);
}

bool valid_label(std::string_view label) {
  // The size counts bytes, and the explicit character ranges keep the answer independent of the C
  // locale; any byte of a multi-byte character is refused.
  return !label.empty() && label.size() <= 64 && std::ranges::all_of(label, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '/' || c == ':';
  });
}

// A path inside the packaged page: no scheme, no authority, no "..", no
// backslash, no control character. The web view resolves it against the
// packaged origin, which every view is locked to anyway.
bool valid_page_url(std::string_view url) {
  if (url.empty() || url.starts_with("//")) return false;
  // Without the cast, bytes of UTF-8 text would be negative where char is signed and would count
  // as control characters.
  if (std::ranges::any_of(url, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\\' || c == 0x7f; })) {
    return false;
  }
  // "name:" before any "/", "?" or "#" is a scheme.
  const auto colon = url.find(':');
  // With none of "/?#" present the search gives npos, the largest value, so any colon counts:
  // "javascript:void 0" is refused. In "a/b:c" the slash at 1 precedes the colon at 3, so it
  // passes.
  if (colon != std::string_view::npos && colon < url.find_first_of("/?#")) return false;
  const std::string_view path = url.substr(0, url.find_first_of("?#"));
  std::size_t start = 0;
  // The bound is inclusive so that an empty last segment is visited too; at the end, start becomes
  // size + 1 and stops the loop. "a/../../b" yields "a", then ".." and fails.
  while (start <= path.size()) {
    const auto end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (segment == "..") return false;
    start = end + 1;
  }
  return true;
}

// Overlays the keys present in `options` onto `config`.
// The value of `key` in the object `options`, nullptr when absent or null;
// a key given twice fails.
std::expected<const json::Value*, std::string> present(const json::Value& options, std::string_view key) {
  auto reader = json::ObjectReader::of(options, "a map");
  if (!reader) return std::unexpected(fault(key, reader.error().message));
  auto found = reader->find(key);
  if (!found) return std::unexpected(fault(key, found.error().message));
  return *found != nullptr && (*found)->is_null() ? nullptr : *found;
}

// Runs once per object on the same config: an absent or null key leaves what the defaults or an
// earlier pass put there. On failure config may be partly overwritten, so the caller must drop it.
std::expected<void, std::string> read_options(const json::Value& options, WindowConfig& config, bool& has_label) {
  auto text = [&](const char* key, std::string& out) -> std::expected<void, std::string> {
    auto v = present(options, key);
    if (!v) return std::unexpected(v.error());
    if (*v != nullptr) {
      if (!(*v)->is_string()) return std::unexpected(fault(key, "expected a string"));
      out = (*v)->as_string();
    }
    return {};
  };
  auto flag = [&](const char* key, bool& out) -> std::expected<void, std::string> {
    auto v = present(options, key);
    if (!v) return std::unexpected(v.error());
    if (*v != nullptr) {
      if ((*v)->type() != json::Type::Bool) return std::unexpected(fault(key, "expected a boolean"));
      out = (*v)->as_bool();
    }
    return {};
  };
  auto size = [&](const char* key, auto& out) -> std::expected<void, std::string> {
    auto found = present(options, key);
    if (!found) return std::unexpected(found.error());
    if (const json::Value* v = *found) {
      if (!v->is_number()) return std::unexpected(fault(key, "expected a number"));
      const double value = v->as_double();
      // The range is tested before rounding, so 0.6 is refused although it would round to 1, while
      // 640.6 is stored as 641. It also keeps the cast to int in range.
      if (!std::isfinite(value) || value < 1 || value > 16384) {
        return std::unexpected(fault(key, "expected a size from 1 to 16384"));
      }
      out = static_cast<int>(std::lround(value));
    }
    return {};
  };
  auto coordinate = [&](const char* key, std::optional<double>& out) -> std::expected<void, std::string> {
    auto found = present(options, key);
    if (!found) return std::unexpected(found.error());
    if (const json::Value* v = *found) {
      if (!v->is_number()) return std::unexpected(fault(key, "expected a number"));
      const double value = v->as_double();
      if (!std::isfinite(value) || std::abs(value) > 1e6) return std::unexpected(fault(key, "out of range"));
      out = value;
    }
    return {};
  };

  // An error is passed over here because text("label") below meets the same one and returns it.
  // The flag is only ever set, so a nested object without a label keeps the outer one.
  if (auto label = present(options, "label"); label && *label != nullptr) has_label = true;
  std::optional<double> x;
  std::optional<double> y;
  std::optional<int> width;
  std::optional<int> height;
  // The list is built in full before the loop starts, so every reader runs even after one fails;
  // the error returned is the first in list order.
  for (auto step : {
           text("label", config.label),
           text("url", config.url),
           text("title", config.title),
           size("width", width),
           size("height", height),
           size("minWidth", config.min_width),
           size("minHeight", config.min_height),
           size("maxWidth", config.max_width),
           size("maxHeight", config.max_height),
           coordinate("x", x),
           coordinate("y", y),
           flag("resizable", config.resizable),
           flag("minimizable", config.minimizable),
           flag("maximizable", config.maximizable),
           flag("closable", config.closable),
           flag("center", config.centered),
           flag("focus", config.focused),
           flag("visible", config.visible),
           flag("decorations", config.decorations),
           flag("alwaysOnTop", config.always_on_top),
       }) {
    if (!step) return step;
  }
  if (width) config.width = *width;
  if (height) config.height = *height;
  // The pair is checked per object: an outer x with a nested y fails, naming y. The error names
  // the coordinate that is absent.
  if (x.has_value() != y.has_value()) return std::unexpected(fault(x ? "y" : "x", "x and y go together"));
  if (x) config.position = LogicalPoint{*x, *y};
  return {};
}

}  // namespace

std::expected<WindowConfig, std::string> window_config_from_webview_options(const json::Value& options) {
  if (!options.is_object()) return std::unexpected(std::string("invalid window options: expected an object"));
  WindowConfig config;
  // Drops the struct's default "main", so that a request without a label can't pass as the main
  // window.
  config.label.clear();
  config.create_at_start = false;
  bool has_label = false;
  if (auto done = read_options(options, config, has_label); !done) return std::unexpected(done.error());
  auto nested = present(options, "options");
  if (!nested) return std::unexpected(nested.error());
  if (*nested != nullptr) {
    if (!(*nested)->is_object()) return std::unexpected(fault("options", "expected an object"));
    if (auto done = read_options(**nested, config, has_label); !done) return std::unexpected(done.error());
  }
  // Checked after both passes because the label may stand in either object; a nested label
  // replaces the outer one before its characters are judged.
  if (!has_label || !valid_label(config.label)) {
    return std::unexpected(fault("label", "expected 1 to 64 characters of A-Z, a-z, 0-9, -, _, / and :"));
  }
  if (!valid_page_url(config.url)) return std::unexpected(fault("url", "expected a page of the packaged files"));
  return config;
}

std::expected<WindowConfig, std::string> window_config_from_webview_options(std::string_view options_json) {
  const auto options = json::parse(options_json);
  if (!options) return std::unexpected("invalid window options: " + options.error().text());
  return window_config_from_webview_options(*options);
}

}  // namespace lumvex::shell
