#include "vaq-app/lib/vaq_handler.h"

namespace lumvex_vaq_app_lib {

// The extended commands, one entry each as they are written, e.g.
//   Command{"vaq_add_watched_folder", lumvex::vaq_commands::add_watched_folder},
// Until then every "vaq_" name is not found.
std::span<const Command> vaq_commands() { return {}; }

}  // namespace lumvex_vaq_app_lib
