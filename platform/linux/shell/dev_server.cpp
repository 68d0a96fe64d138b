// A development build shows the page from the development server, so that
// the page's own tooling (reloading on change) works inside the window.

#include "platform/linux/shell/app_shell.h"
#include "platform/linux/shell/wire.h"

namespace lumvex::linux_shell {

std::optional<std::string> AppShell::development_origin() const {
  if (!options_.development) return std::nullopt;
  return origin_of(context_.config.build.dev_url);
}

bool AppShell::trusted_page(std::string_view url) const { return linux_shell::trusted_page(url, development_origin()); }

std::string AppShell::page_address(const std::string& packaged_url) const {
  if (!options_.development) return packaged_url;
  return development_page_url(packaged_url, context_.config.build.dev_url).value_or(packaged_url);
}

}  // namespace lumvex::linux_shell
