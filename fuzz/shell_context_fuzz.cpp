// The packaged context's readers of page input: the options of a window the
// page asks for, the arguments of open_url with its scope test, and the
// wildcard matcher. The first byte picks the reader; the rest is its input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "shell/context/permissions.h"
#include "shell/context/window_config.h"

namespace {

// Aborts rather than using assert, so the checks also hold in builds that define NDEBUG.
void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
  }
}

// Built on the first call and then shared, so later inputs skip the cost of making the list.
const lumvex::shell::PermissionList& packaged() {
  static const auto list = *lumvex::shell::packaged_permission_list(lumvex::shell::packaged_permission_catalogue());
  return list;
}

// A refusal is a valid answer to any text; only options that were accepted are checked.
void window_options(std::string_view text) {
  auto config = lumvex::shell::window_config_from_webview_options(text);
  if (!config) return;
  const std::string& url = config->url;
  require(!url.empty() && !url.starts_with("//"), "a window's page has no authority");
  const auto colon = url.find(':');
  // A colon counts as a scheme unless a slash, question mark or hash comes before it. `a/b:c`
  // passes with 3 > 1; `x:y` fails, because with none of them the search gives npos, which no
  // position exceeds.
  require(colon == std::string::npos || colon > url.find_first_of("/?#"), "a window's page has no scheme");
  require(!config->label.empty() && config->label.size() <= 64, "a window has a short label");
  require(config->width >= 1 && config->width <= 16384 && config->height >= 1 && config->height <= 16384,
          "window sizes in range");
  require(!config->transparent && config->drag_drop_enabled, "a page-made window gets the shell's look");
}

void open_url(std::string_view text) {
  auto args = lumvex::shell::parse_open_url_args(text);
  if (!args) return;
  const auto& list = packaged();
  // The grant does not depend on the input, so it must succeed for every text that parses.
  auto grants = list.check("plugin:opener|open_url", "main", "main", lumvex::shell::CallerOrigin::local());
  require(grants.has_value(), "open_url is granted to main");
  auto admitted = list.check_open_url(*grants, args->url, args->with);
  if (admitted) {
    // The slash ending the prefix closes the host name, so a longer host that merely begins the
    // same way fails.
    require(args->url.starts_with("https://fonts.google.com/"), "only the Google Fonts website opens");
    require(!args->with.has_value(), "no application is named");
  } else {
    require(admitted.error() == "Not allowed to open url " + args->url, "the refusal names the URL");
  }
}

// The first newline splits pattern from subject: `a*`, newline, `abc` tests `a*` against `abc`.
// Further newlines belong to the subject, and text without one is skipped.
void wildcard(std::string_view text) {
  const auto newline = text.find('\n');
  if (newline == std::string_view::npos) return;
  const std::string_view pattern_text = text.substr(0, newline);
  const std::string_view subject = text.substr(newline + 1);
  auto pattern = lumvex::shell::WildcardPattern::parse(pattern_text);
  if (!pattern) return;
  const bool matched = pattern->matches(subject);
  // Without `*`, `?` or `[` the expected answer is plain equality, which gives a check independent
  // of the matcher.
  if (pattern_text.find_first_of("*?[") == std::string_view::npos) {
    require(matched == (pattern_text == subject), "a plain pattern matches itself only");
  }
  if (pattern_text == "*") require(matched, "a lone star matches everything");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  // Byte 7 gives 1 and picks open_url; byte 5 gives 2 and picks the wildcard matcher.
  switch (data[0] % 3) {
    case 0: window_options(text); break;
    case 1: open_url(text); break;
    default: wildcard(text); break;
  }
  return 0;
}
