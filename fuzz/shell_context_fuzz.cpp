// The shell's readers of page input: the options of a window the page asks
// for, the arguments of open_url with its scope test, the wildcard matcher,
// and the arguments of the GTK shell's operations (events, dialogs, paths,
// menus) through the bridge's one argument reader. The first byte picks the
// reader; the rest is its input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/linux/shell/plugin_args.h"
#include "platform/linux/shell/wire.h"
#include "shell/call_args.h"
#include "shell/context/permissions.h"
#include "shell/context/window_config.h"

namespace {

// Aborting turns a broken property into a crash, which a fuzzer or a plain replay of the input
// both notice. Unlike assert, the check stays in when NDEBUG is defined.
void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
  }
}

// The list is built on the first call and kept for the life of the process, so later inputs reuse
// it.
const lumvex::shell::PermissionList& packaged() {
  static const auto list = *lumvex::shell::packaged_permission_list(lumvex::shell::packaged_permission_catalogue());
  return list;
}

// A refused text ends here without a check; the properties bind only a config that was accepted.
void window_options(std::string_view text) {
  auto config = lumvex::shell::window_config_from_webview_options(text);
  if (!config) return;
  const std::string& url = config->url;
  require(!url.empty() && !url.starts_with("//"), "a window's page has no authority");
  const auto colon = url.find(':');
  // A colon counts as a scheme only before the first slash, question mark or hash. "a/b:c" passes
  // with 3 > 1, while "x:y" fails, because find_first_of gives npos, which no position exceeds.
  require(colon == std::string::npos || colon > url.find_first_of("/?#"), "a window's page has no scheme");
  require(!config->label.empty() && config->label.size() <= 64, "a window has a short label");
  require(config->width >= 1 && config->width <= 16384 && config->height >= 1 && config->height <= 16384,
          "window sizes in range");
  require(!config->transparent && config->drag_drop_enabled, "a page-made window gets the shell's look");
}

// Every failure of the bridge's reader is its one text for the call.
void check_failure(const std::string& error, std::string_view key_of_call) {
  require(error.starts_with("invalid args `"), "a failure is an invalid-args text");
  require(error.find("` for command `" + std::string(key_of_call) + "`: ") != std::string::npos,
          "a failure names the call");
}

// Three stages in order: parse, get the grants for the command, then test the URL against those
// grants. Text that fails to parse never reaches the scope test.
void open_url(std::string_view text) {
  auto args = lumvex::shell::parse_open_url_args(lumvex::shell::CallArgs("plugin:opener|open_url", text));
  if (!args) return check_failure(args.error(), "plugin:opener|open_url");
  const auto& list = packaged();
  auto grants = list.check("plugin:opener|open_url", "main", "main", lumvex::shell::CallerOrigin::local());
  require(grants.has_value(), "open_url is granted to main");
  auto admitted = list.check_open_url(*grants, args->url, args->with);
  if (admitted) {
    // The slash after the host is part of the prefix; without it a longer host name starting with
    // the same letters would pass.
    require(args->url.starts_with("https://fonts.google.com/"), "only the Google Fonts website opens");
    require(!args->with.has_value(), "no application is named");
  } else {
    require(admitted.error() == "Not allowed to open url " + args->url, "the refusal names the URL");
  }
}

void wildcard(std::string_view text) {
  // The first newline divides the input, so "a*\nabc" tries pattern "a*" on "abc". A pattern
  // therefore never holds a newline, but the subject may hold some or be empty.
  const auto newline = text.find('\n');
  if (newline == std::string_view::npos) return;
  const std::string_view pattern_text = text.substr(0, newline);
  const std::string_view subject = text.substr(newline + 1);
  auto pattern = lumvex::shell::WildcardPattern::parse(pattern_text);
  if (!pattern) return;
  const bool matched = pattern->matches(subject);
  if (pattern_text.find_first_of("*?[") == std::string_view::npos) {
    require(matched == (pattern_text == subject), "a plain pattern matches itself only");
  }
  if (pattern_text == "*") require(matched, "a lone star matches everything");
}

// One text goes through every reader under the same key, so check_failure expects the emit
// command's name even in menu, dialog and path failures.
void operations(std::string_view text) {
  namespace ls = lumvex::linux_shell;
  const std::string key = "plugin:event|emit";
  const lumvex::shell::CallArgs args(key, text);
  if (auto emit = ls::read_emit(args, false)) {
    require(ls::valid_event_name(emit->event), "an emitted event has a valid name");
    // The payload is written back as JSON the reader takes again.
    const lumvex::shell::CallArgs again(key, R"({"event":"e","payload":)" + emit->payload_json + "}");
    // The payloads are compared as text, so a second pass must give the same bytes, not merely an
    // equal value.
    auto round = ls::read_emit(again, false);
    require(round.has_value() && round->payload_json == emit->payload_json, "a payload round-trips");
  } else {
    check_failure(emit.error(), key);
  }
  if (auto to = ls::read_emit(args, true)) {
    require(to->target.has_value(), "emit_to has a target");
  } else {
    check_failure(to.error(), key);
  }
  if (auto menu = ls::read_menu(args)) {
    std::size_t count = 0;
    // The lambda receives itself as an argument in order to recurse, and needs the written return
    // type because it calls itself before one could be deduced.
    auto walk = [&](auto& self, const std::vector<ls::MenuEntry>& entries, int depth) -> void {
      require(depth <= ls::kMaxMenuDepth, "menus nest within the bound");
      for (const auto& e : entries) {
        ++count;
        // Entries without items are walked too, so a single flat entry already reaches depth 2.
        self(self, e.items, depth + 1);
      }
    };
    walk(walk, *menu, 1);
    require(count <= ls::kMaxMenuEntries, "menus hold entries within the bound");
  } else {
    check_failure(menu.error(), key);
  }
  if (auto dialog = ls::read_file_dialog(args); !dialog) check_failure(dialog.error(), key);
  if (auto message = ls::read_message(args); !message) check_failure(message.error(), key);
  if (auto paths = ls::read_paths(args, true)) {
    require(!paths->empty(), "paths are never an empty list");
  } else {
    check_failure(paths.error(), key);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a first byte there is no reader to pick, and size - 1 would wrap round.
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  // The remainder gives every byte value a reader: 65 % 4 is 1, so "A" picks open_url. Changing
  // the divisor or the case numbers sends kept inputs to other readers.
  switch (data[0] % 4) {
    case 0: window_options(text); break;
    case 1: open_url(text); break;
    case 2: wildcard(text); break;
    default: operations(text); break;
  }
  return 0;
}
