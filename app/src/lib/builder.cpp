/*
 * Returns a fresh shell builder by value, so a caller can extend it without touching another.
 */
#include "app/lib/builder.h"

#include "app/lib/menu.h"

namespace lumvex_app_lib {

lumvex::shell::Builder builder() {
  lumvex::shell::Builder b;
  b.dialog_service = true;
  b.opener_service = true;
  b.menu = build_menu;
  b.menu_listeners.push_back(handle_menu_event);
  return b;
}

}  // namespace lumvex_app_lib
