#include <glib.h>

#include <filesystem>

#include "platform/linux/shell/app_shell.h"

namespace lumvex::linux_shell {

std::string webview_cache_dir(const std::string& identifier) {
  // GLib reads XDG_CACHE_HOME and falls back to ~/.cache, as the XDG base
  // directory rules have it.
  return (std::filesystem::path(g_get_user_cache_dir()) / identifier / "webview").string();
}

}  // namespace lumvex::linux_shell
