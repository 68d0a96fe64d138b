// The application menu (the menu model rendered as a GTK menubar with
// application actions) and the page's native context menus.

#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

#include "platform/linux/shell/accel.h"
#include "platform/linux/shell/app_shell.h"
#include "platform/linux/shell/menu_layout.h"
#include "shell/bridge_protocol.h"

namespace lumvex::linux_shell {

namespace {

// Maps a key name of the menu model to GDK's name for it. GDK's names are case-sensitive and
// differ in places (Enter is Return, PageUp is Page_Up), and gtk_accelerator compares the model
// side exactly.
struct NamedKey {
  const char* model;
  const char* gdk;
};
constexpr NamedKey kNamedKeys[] = {
    {"Space", "space"},
    {"Tab", "Tab"},
    {"Enter", "Return"},
    {"Escape", "Escape"},
    {"Backspace", "BackSpace"},
    {"Delete", "Delete"},
    {"Insert", "Insert"},
    {"Home", "Home"},
    {"End", "End"},
    {"PageUp", "Page_Up"},
    {"PageDown", "Page_Down"},
    {"Up", "Up"},
    {"Down", "Down"},
    {"Left", "Left"},
    {"Right", "Right"},
    {"Plus", "plus"},
};

// Predefined items GTK renders, with their action and accelerator; their
// labels are the menubar's (menu_layout.h). Services and Hide Others have
// no place on this desktop and are left out.
struct Predefined {
  shell::PredefinedItem item;
  // Name inside the application's action map; menu items refer to it as "app." plus this name, and
  // on_predefined picks its branch by it, so a rename has to be made in both places.
  const char* action;
  const char* accel;
};
constexpr Predefined kPredefined[] = {
    {shell::PredefinedItem::About, "about", nullptr},
    {shell::PredefinedItem::Quit, "quit", "<Primary>q"},
    {shell::PredefinedItem::CloseWindow, "close-window", "<Primary>w"},
    {shell::PredefinedItem::Undo, "undo", "<Primary>z"},
    {shell::PredefinedItem::Redo, "redo", "<Primary><Shift>z"},
    {shell::PredefinedItem::Cut, "cut", "<Primary>x"},
    {shell::PredefinedItem::Copy, "copy", "<Primary>c"},
    {shell::PredefinedItem::Paste, "paste", "<Primary>v"},
    {shell::PredefinedItem::SelectAll, "select-all", "<Primary>a"},
    {shell::PredefinedItem::Fullscreen, "fullscreen", "F11"},
    {shell::PredefinedItem::Minimize, "minimize", "<Primary>m"},
    {shell::PredefinedItem::ToggleMaximized, "toggle-maximized", nullptr},
    {shell::PredefinedItem::Hide, "hide", nullptr},
};

// The row for `item`, or nullptr for one that is not rendered here.
const Predefined* predefined(shell::PredefinedItem item) {
  for (const Predefined& p : kPredefined) {
    if (p.item == item) return &p;
  }
  return nullptr;
}

// Matches GTK's active window against the shell's own list; nullptr when no window is active or
// the active one is not in that list, so callers must check. The pointer is borrowed from the
// shell.
Window* active_window(AppShell& shell) {
  GtkWindow* active = gtk_application_get_active_window(shell.application());
  for (const auto& w : shell.windows()) {
    if (w->window == active) return w.get();
  }
  return nullptr;
}

void editing(AppShell& shell, const char* command) {
  if (Window* w = active_window(shell)) webkit_web_view_execute_editing_command(w->view, command);
}

// The one handler behind every predefined action: it tells them apart by the action's name, which
// must match kPredefined. Quit, About and Hide work without an active window; the others do
// nothing then.
void on_predefined(GSimpleAction* action, GVariant*, gpointer self) {
  auto* shell = static_cast<AppShell*>(self);
  const std::string name = g_action_get_name(G_ACTION(action));
  Window* w = active_window(*shell);
  if (name == "quit") {
    shell->begin_quit();
  } else if (name == "about") {
    const shell::Identity& c = shell->identity();
    GdkPixbuf* logo = window_icon(shell->context().default_window_icon);
    gtk_show_about_dialog(w != nullptr ? w->window : nullptr, "program-name", c.product_name.c_str(), "version",
                          c.version.c_str(), "logo", logo, nullptr);
    // The dialog's logo property holds its own reference, so ours goes here.
    if (logo != nullptr) g_object_unref(logo);
  } else if (name == "close-window") {
    if (w != nullptr) gtk_window_close(w->window);
  } else if (name == "undo") {
    editing(*shell, WEBKIT_EDITING_COMMAND_UNDO);
  } else if (name == "redo") {
    editing(*shell, WEBKIT_EDITING_COMMAND_REDO);
  } else if (name == "cut") {
    editing(*shell, WEBKIT_EDITING_COMMAND_CUT);
  } else if (name == "copy") {
    editing(*shell, WEBKIT_EDITING_COMMAND_COPY);
  } else if (name == "paste") {
    editing(*shell, WEBKIT_EDITING_COMMAND_PASTE);
  } else if (name == "select-all") {
    editing(*shell, WEBKIT_EDITING_COMMAND_SELECT_ALL);
  } else if (name == "fullscreen") {
    if (w != nullptr) {
      GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w->window));
      // The state is asked of GDK at each activation rather than kept in a flag, so it stays right
      // when the window manager changes it. A window not yet realized has no GdkWindow and counts
      // as not fullscreen.
      if (gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0) {
        gtk_window_unfullscreen(w->window);
      } else {
        gtk_window_fullscreen(w->window);
      }
    }
  } else if (name == "minimize") {
    if (w != nullptr) gtk_window_iconify(w->window);
  } else if (name == "toggle-maximized") {
    if (w != nullptr && w->maximizable && gtk_window_get_resizable(w->window)) {
      if (gtk_window_is_maximized(w->window)) {
        gtk_window_unmaximize(w->window);
      } else {
        gtk_window_maximize(w->window);
      }
    }
  } else if (name == "hide") {
    for (const auto& each : shell->windows()) {
      if (each->minimizable) gtk_window_iconify(each->window);
    }
  }
}

// Turns a laid-out menu into GMenu models and registers the actions behind them on the
// application. The actions keep a pointer to the shell after the builder is gone, so the shell has
// to outlive their activation.
struct MenubarBuilder {
  AppShell& shell;
  GtkApplication* app;
  // The shell's own list, written through: position n holds the id behind the action "item-n",
  // which on_menu_item reads back.
  std::vector<std::string>& custom_items;
  std::string product_name;

  void set_accel(const std::string& detailed, const char* accel) {
    // GTK takes a null-terminated list, and it replaces whatever shortcuts the action had.
    const char* accels[] = {accel, nullptr};
    gtk_application_set_accels_for_action(app, detailed.c_str(), accels);
  }

  void add_predefined_action(const Predefined& p) {
    // One item can stand in several menus (Close Window is in both File and Window of the default
    // menu); the action is registered once and every entry refers to it.
    if (g_action_map_lookup_action(G_ACTION_MAP(app), p.action) != nullptr) return;
    GSimpleAction* action = g_simple_action_new(p.action, nullptr);
    g_signal_connect(action, "activate", G_CALLBACK(on_predefined), &shell);
    g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action));
    g_object_unref(action);
    if (p.accel != nullptr) set_accel(std::string("app.") + p.action, p.accel);
  }

  std::expected<void, std::string> add_custom(GMenu* section, const shell::CustomItem& item) {
    // The action is named after the list position, not the id, so ids may repeat or hold
    // characters an action name cannot: with two ids stored, the next item becomes "item-2".
    const std::size_t index = custom_items.size();
    custom_items.push_back(item.id);
    const std::string name = "item-" + std::to_string(index);
    GSimpleAction* action = g_simple_action_new(name.c_str(), nullptr);
    g_simple_action_set_enabled(action, item.enabled ? TRUE : FALSE);
    g_signal_connect(action, "activate", G_CALLBACK(+[](GSimpleAction* a, GVariant*, gpointer self) {
                       auto* s = static_cast<AppShell*>(self);
                       const std::string n = g_action_get_name(G_ACTION(a));
                       s->on_menu_item(n);
                     }),
                     &shell);
    g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action));
    g_object_unref(action);
    if (item.accelerator) {
      auto accel = gtk_accelerator(*item.accelerator);
      // One shortcut without a GTK form fails the whole menubar; context menus leave such a
      // shortcut out instead.
      if (!accel) return std::unexpected("the accelerator of the menu item " + item.id + " has no GTK form");
      set_accel("app." + name, accel->c_str());
    }
    g_menu_append(section, item.text.c_str(), ("app." + name).c_str());
    return {};
  }

  // A GTK menu of the items, separators dividing it into sections; nothing
  // when no item is rendered.
  std::expected<GMenu*, std::string> build(const std::vector<shell::MenuItem>& items) {
    GMenu* menu = g_menu_new();
    GMenu* section = g_menu_new();
    // Closes the current section and starts a new one. An empty section is not appended, so
    // leading, trailing and doubled separators leave no trace: A, separator, separator, B gives
    // the two sections [A] and [B].
    auto flush = [&] {
      if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0) {
        g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
        g_object_unref(section);
        section = g_menu_new();
      }
    };
    for (const shell::MenuItem& item : items) {
      if (std::holds_alternative<shell::Separator>(item.item)) {
        flush();
      } else if (const auto* p = std::get_if<shell::PredefinedItem>(&item.item)) {
        const Predefined* def = predefined(*p);
        const auto label = predefined_label(*p, product_name);
        if (def == nullptr || !label) continue;
        add_predefined_action(*def);
        g_menu_append(section, label->c_str(), (std::string("app.") + def->action).c_str());
      } else if (const auto* c = std::get_if<shell::CustomItem>(&item.item)) {
        if (auto added = add_custom(section, *c); !added) {
          // `section` and `menu` are both owned here at any time, so each early return has to drop
          // both.
          g_object_unref(section);
          g_object_unref(menu);
          return std::unexpected(added.error());
        }
      } else if (const auto* s = std::get_if<shell::Submenu>(&item.item)) {
        auto sub = build(s->items);
        if (!sub) {
          g_object_unref(section);
          g_object_unref(menu);
          return sub;
        }
        // A submenu with nothing rendered comes back as nullptr and leaves no entry. The append
        // takes its own reference, hence the unref.
        if (*sub != nullptr) {
          g_menu_append_submenu(section, s->title.c_str(), G_MENU_MODEL(*sub));
          g_object_unref(*sub);
        }
      }
    }
    flush();
    g_object_unref(section);
    if (g_menu_model_get_n_items(G_MENU_MODEL(menu)) == 0) {
      g_object_unref(menu);
      return nullptr;
    }
    return menu;
  }
};

}  // namespace

// Builds GTK's accelerator string, trying the named keys, then function keys, then a single
// character; nothing when none fits. CmdOrCtrl+, gives "<Primary>comma", while a character of
// several UTF-8 bytes gives nothing.
std::optional<std::string> gtk_accelerator(const shell::Accelerator& accel) {
  std::string key;
  for (const NamedKey& k : kNamedKeys) {
    if (accel.key == k.model) key = k.gdk;
  }
  if (key.empty() && accel.key.size() >= 2 && accel.key[0] == 'F') key = accel.key;  // F1..F24
  if (key.empty() && accel.key.size() == 1) {
    const auto c = static_cast<unsigned char>(accel.key[0]);
    // Lower case, since Shift is written as a modifier of its own; GDK names punctuation by word,
    // so "," becomes "comma".
    const guint keyval = gdk_unicode_to_keyval(g_ascii_tolower(static_cast<gchar>(c)));
    const char* name = gdk_keyval_name(keyval);
    if (name != nullptr) key = name;
  }
  if (key.empty()) return std::nullopt;
  std::string out;
  if (accel.primary) out += "<Primary>";
  if (accel.shift) out += "<Shift>";
  if (accel.alt) out += "<Alt>";
  return out + key;
}

// Lays out the model, builds each submenu and sets the bar only once all of them succeeded; on an
// error the menubar in place stays.
std::expected<void, std::string> AppShell::install_menubar(const shell::Menu& model) {
  MenubarBuilder b{*this, app_, custom_items_, identity().product_name};
  const shell::Menu menu = linux_menubar(model, identity().product_name);
  GMenu* bar = g_menu_new();
  for (const shell::MenuItem& item : menu.items) {
    const auto* s = std::get_if<shell::Submenu>(&item.item);
    if (s == nullptr) continue;  // a menubar holds submenus only
    auto sub = b.build(s->items);
    if (!sub) {
      g_object_unref(bar);
      return std::unexpected(sub.error());
    }
    if (*sub == nullptr) continue;  // nothing of it is rendered here
    g_menu_append_submenu(bar, s->title.c_str(), G_MENU_MODEL(*sub));
    g_object_unref(*sub);
  }
  gtk_application_set_menubar(app_, G_MENU_MODEL(bar));
  g_object_unref(bar);
  return {};
}

// Turns an activated custom action back into the item's id and tells the listeners. Names come
// from add_custom, so what follows the prefix is digits only; "item-12" reads as 1, then 1 * 10 +
// 2 = 12.
void AppShell::on_menu_item(const std::string& action_name) {
  // "item-<index>" -> the item's own id.
  const std::string prefix = "item-";
  if (!action_name.starts_with(prefix)) return;
  std::size_t index = 0;
  for (char c : action_name.substr(prefix.size())) index = index * 10 + static_cast<std::size_t>(c - '0');
  if (index >= custom_items_.size()) return;
  const shell::MenuEvent event{custom_items_[index]};
  for (const auto& listener : builder_.menu_listeners) {
    if (listener) listener(*this, event);
  }
}

// --- Context menus ---------------------------------------------------------

struct MenuPopup {
  AppShell* shell;
  // A label rather than a Window pointer, so no pointer to a window is held while the menu is
  // open.
  std::string window;
  std::uint64_t menu_id;
  // Id of the activated item, empty when the menu is dismissed without a choice.
  std::optional<std::string> chosen;
  // Set at the first deactivate, so one popup sends one answer.
  bool ended = false;

  // Builds the GTK widgets for the entries. Submenus recurse on the same popup, so an item at any
  // depth writes to the same `chosen`.
  GtkWidget* build(const std::vector<MenuEntry>& entries) {
    GtkWidget* menu = gtk_menu_new();
    for (const MenuEntry& e : entries) {
      GtkWidget* item = nullptr;
      switch (e.kind) {
        case MenuEntry::Kind::Separator: item = gtk_separator_menu_item_new(); break;
        case MenuEntry::Kind::Submenu:
          item = gtk_menu_item_new_with_label(e.text.c_str());
          gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), build(e.items));
          break;
        case MenuEntry::Kind::Check:
          item = gtk_check_menu_item_new_with_label(e.text.c_str());
          // Before the handler: setting the state activates the item.
          gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), e.checked ? TRUE : FALSE);
          [[fallthrough]];
        case MenuEntry::Kind::Item: {
          if (item == nullptr) item = gtk_menu_item_new_with_label(e.text.c_str());
          // The id is copied onto the widget and freed with it, so nothing points back into
          // `entries`; the stored menu may be closed while this one is open.
          g_object_set_data_full(G_OBJECT(item), "lumvex-id", g_strdup(e.id.c_str()), g_free);
          g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* mi, gpointer self) {
                             static_cast<MenuPopup*>(self)->chosen =
                                 static_cast<const char*>(g_object_get_data(G_OBJECT(mi), "lumvex-id"));
                           }),
                           this);
          if (e.accelerator) {
            if (auto accel = gtk_accelerator(*e.accelerator)) {
              guint key = 0;
              GdkModifierType mods{};
              gtk_accelerator_parse(accel->c_str(), &key, &mods);
              GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
              // Only shown: no accelerator group is involved, so the key itself triggers nothing
              // here.
              if (GTK_IS_ACCEL_LABEL(label)) gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
            }
          }
          break;
        }
      }
      gtk_widget_set_sensitive(item, e.enabled ? TRUE : FALSE);
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);
    return menu;
  }

  // GTK closes the menu before it activates the chosen item, so the answer
  // waits for the loop's next turn.
  static void on_deactivate(GtkMenuShell* menu, gpointer self) {
    auto* p = static_cast<MenuPopup*>(self);
    if (p->ended) return;
    p->ended = true;
    // Keeps the menu, and with it the popup data, alive until the idle callback has run; that
    // callback drops the reference.
    g_object_ref(menu);
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        +[](gpointer data) -> gboolean {
          GtkWidget* m = GTK_WIDGET(data);
          if (auto* popup = static_cast<MenuPopup*>(g_object_get_data(G_OBJECT(m), "lumvex-popup"))) {
            // Sends {"item": "copy", "menu": 3} for a choice, and a null item when the menu was
            // dismissed, so the page hears of the end either way.
            json::Writer payload;
            payload.begin_object().key("item");
            if (popup->chosen) {
              payload.string(*popup->chosen);
            } else {
              payload.null();
            }
            payload.key("menu").unsigned_integer(popup->menu_id).end_object();
            if (auto text = std::move(payload).finish()) {
              popup->shell->deliver(popup->window, std::string(shell::kMenuEvent), *text);
            }
          }
          // Only after the event is sent: once the menu's last reference goes, its data destructor
          // deletes the popup.
          gtk_widget_destroy(m);
          g_object_unref(m);
          return G_SOURCE_REMOVE;
        },
        menu, nullptr);
  }
};

// Serves "new", which stores parsed entries under a fresh id, and "popup", which builds widgets
// from them. Each popup builds its own, so one stored menu can be opened again and again. Every
// path through here answers the call once.
void AppShell::run_menu(Call& call, const std::string& op, const Args& args) {
  if (op == "new") {
    auto entries = read_menu(args);
    if (!entries) return answer_failure(call.reply, entries.error());
    const std::uint64_t id = next_menu_id_++;
    menus_[id] = std::move(*entries);
    return answer_json(call.reply, id);
  }
  if (op == "popup") {
    auto rid = required_id(args, "rid");
    if (!rid) return answer_failure(call.reply, rid.error());
    auto at = read_menu_position(args);
    if (!at) return answer_failure(call.reply, at.error());
    auto it = menus_.find(*rid);
    if (it == menus_.end()) return answer_failure(call.reply, "no menu with the id " + std::to_string(*rid));
    Window* w = find_window(call.window);
    if (w == nullptr) return answer_failure(call.reply, "no window labelled " + call.window);
    auto* popup = new MenuPopup{this, w->label, *rid, std::nullopt, false};
    GtkWidget* menu = popup->build(it->second);
    // From here the GTK menu owns the popup and deletes it when finalized; nothing else may free
    // it.
    g_object_set_data_full(G_OBJECT(menu), "lumvex-popup", popup,
                           [](gpointer p) { delete static_cast<MenuPopup*>(p); });
    g_signal_connect(menu, "deactivate", G_CALLBACK(MenuPopup::on_deactivate), popup);
    gtk_menu_attach_to_widget(GTK_MENU(menu), GTK_WIDGET(w->view), nullptr);
    GdkWindow* view_window = gtk_widget_get_window(GTK_WIDGET(w->view));
    if (*at && view_window != nullptr) {
      // At the point the page names (a menu opened from the keyboard pops
      // up at the focused item), kept inside the view.
      const double scale = (*at)->physical ? gtk_widget_get_scale_factor(GTK_WIDGET(w->view)) : 1.0;
      GtkAllocation view{};
      gtk_widget_get_allocation(GTK_WIDGET(w->view), &view);
      // Physical pixels are divided by the scale factor first: x = 300 at scale 2 is 150. The
      // result is clamped to 0..width - 1, so 5000 in a view 800 wide becomes 799. std::max keeps
      // the upper bound from falling below zero for an empty view, which std::clamp does not
      // allow.
      GdkRectangle rect{static_cast<int>(std::clamp((*at)->x / scale, 0.0, std::max(0, view.width - 1) * 1.0)),
                        static_cast<int>(std::clamp((*at)->y / scale, 0.0, std::max(0, view.height - 1) * 1.0)), 1, 1};
      if (!gtk_widget_get_has_window(GTK_WIDGET(w->view))) {
        // A view without a window of its own draws at its allocation in its parent's.
        rect.x += view.x;
        rect.y += view.y;
      }
      gtk_menu_popup_at_rect(GTK_MENU(menu), view_window, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                             nullptr);
    } else if (w->last_press != nullptr) {
      // At the pointer of the press that asked for the menu; the grab takes
      // the present time, since the press may be a moment old.
      GdkEvent* trigger = gdk_event_copy(w->last_press);
      trigger->button.time = GDK_CURRENT_TIME;
      gtk_menu_popup_at_pointer(GTK_MENU(menu), trigger);
      gdk_event_free(trigger);
    } else {
      // With neither a point nor a press, the menu's top left corner goes to the middle of the
      // view.
      gtk_menu_popup_at_widget(GTK_MENU(menu), GTK_WIDGET(w->view), GDK_GRAVITY_CENTER, GDK_GRAVITY_NORTH_WEST,
                               nullptr);
    }
    // The call is answered without waiting for a choice, which follows later as a kMenuEvent from
    // on_deactivate.
    return answer_json(call.reply, nullptr);
  }
  answer_failure(call.reply, not_supported(call.key));
}

void AppShell::close_resource(Call& call, const Args& args) {
  auto rid = required_id(args, "rid");
  if (!rid) return answer_failure(call.reply, rid.error());
  // Erasing an unknown id is no error, so closing twice answers the same way.
  menus_.erase(*rid);
  answer_json(call.reply, nullptr);
}

}  // namespace lumvex::linux_shell
