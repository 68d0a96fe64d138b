// How the windows look on this desktop: the theme and accent colour the
// desktop asks for, and the title bar drawn over the top of the page.

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/linux/shell/app_shell.h"
#include "platform/linux/shell/title_bar.h"

namespace lumvex::linux_shell {

namespace {

// The window buttons lie over the page's top band: no background of their
// own, centred in the band as the page's toolbar controls are.
constexpr const char* kButtonsCss =
    "headerbar.lumvex-window-buttons {"
    "  background: none; border: none; box-shadow: none;"
    "  min-height: 56px; padding: 0 10px; margin: 0;"
    "}"
    "headerbar.lumvex-window-buttons:backdrop { background: none; }";

Rgb rgb_of(const GdkRGBA& c) {
  auto channel = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
  return Rgb{channel(c.red), channel(c.green), channel(c.blue)};
}

// The desktop's decoration layout ("close,minimize:maximize"), or GTK's default.
std::string decoration_layout() {
  gchar* layout = nullptr;
  // g_object_get hands out a copy that has to be freed. An unset and an empty layout both lead to
  // the default below.
  g_object_get(gtk_settings_get_default(), "gtk-decoration-layout", &layout, nullptr);
  std::string out = layout != nullptr ? layout : "";
  g_free(layout);
  return out.empty() ? std::string("menu:minimize,maximize,close") : out;
}

// The provider applies to the whole screen, so one is enough for all windows; without the flag
// each new window would stack another. The flag has no lock and relies on calls from the GTK
// thread.
void install_buttons_css() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, kButtonsCss, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

GtkWidget* button_bar(const std::string& layout, GtkAlign side) {
  GtkWidget* bar = gtk_header_bar_new();
  // GTK draws none of the layout's buttons, minimize and maximize included, unless this is on.
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
  gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(bar), layout.c_str());
  // No title: the bar is as wide as its buttons.
  gtk_header_bar_set_custom_title(GTK_HEADER_BAR(bar), gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
  gtk_header_bar_set_has_subtitle(GTK_HEADER_BAR(bar), FALSE);
  gtk_style_context_add_class(gtk_widget_get_style_context(bar), "lumvex-window-buttons");
  // Aligned to one end and to the top, the bar takes only the size it needs and leaves the rest of
  // the band to the page.
  gtk_widget_set_halign(bar, side);
  gtk_widget_set_valign(bar, GTK_ALIGN_START);
  return bar;
}

// A move the page asked for starts once the pointer has left the press's
// spot with the button still held, as GTK's own title bars do.
gboolean on_view_motion(GtkWidget* view, GdkEventMotion* motion, gpointer self) {
  Window* w = static_cast<AppShell*>(self)->window_of_view(WEBKIT_WEB_VIEW(view));
  if (w == nullptr || !w->drag_pending || w->last_press == nullptr) return FALSE;
  auto* press = reinterpret_cast<GdkEventButton*>(w->last_press);
  // The motion event reports held buttons as a mask, so the button of the stored press is
  // translated first. Any button other than 1 and 2 is looked for as button 3.
  const guint held = press->button == 1 ? GDK_BUTTON1_MASK : press->button == 2 ? GDK_BUTTON2_MASK : GDK_BUTTON3_MASK;
  if ((motion->state & held) == 0) {
    w->drag_pending = false;  // released before the page's request came
    return FALSE;
  }
  if (!gtk_drag_check_threshold(view, static_cast<gint>(press->x), static_cast<gint>(press->y),
                                static_cast<gint>(motion->x), static_cast<gint>(motion->y))) {
    return FALSE;
  }
  // Cleared before the move begins, so that further motion events do not start it again.
  w->drag_pending = false;
  // Uses the press's screen coordinates, not those of the current motion, so the move is measured
  // from where the button went down.
  gtk_window_begin_move_drag(w->window, static_cast<gint>(press->button), static_cast<gint>(press->x_root),
                             static_cast<gint>(press->y_root), motion->time);
  return FALSE;
}

// A release ends the wait for a move, so a later motion cannot start one. Like the motion handler
// it returns FALSE, which lets the event go on to the page.
gboolean on_view_release(GtkWidget* view, GdkEventButton*, gpointer self) {
  if (Window* w = static_cast<AppShell*>(self)->window_of_view(WEBKIT_WEB_VIEW(view))) w->drag_pending = false;
  return FALSE;
}

// A bar's width is known only once GTK has laid it out, so the room told to the page is refreshed
// at each allocation. apply_page_style returns early when nothing changed.
void on_buttons_allocated(GtkWidget*, GdkRectangle*, gpointer data) {
  auto* pair = static_cast<std::pair<AppShell*, Window*>*>(data);
  pair->first->apply_page_style(*pair->second);
}

}  // namespace

// The function passed in runs on later changes; the call at the end sets the theme for the first
// time, after `desktop_` is assigned so that its preference is already used.
void AppShell::follow_desktop_appearance() {
  desktop_ = std::make_unique<DesktopAppearance>([this] {
    apply_theme();
    for (const auto& w : windows_) apply_page_style(*w);
  });
  apply_theme();
}

void AppShell::apply_theme() {
  // The override comes first, then the desktop's preference, then the initial value, which also
  // serves when the desktop states none.
  bool dark = initial_dark_;
  if (theme_override_) {
    dark = *theme_override_;
  } else if (desktop_) {
    dark = desktop_->prefers_dark().value_or(initial_dark_);
  }
  // WebKit follows this setting for the page's prefers-color-scheme.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
  for (const auto& w : windows_) paint_background(*w);
}

void AppShell::apply_page_style(Window& w) {
  std::optional<Rgb> accent = desktop_ ? desktop_->accent() : std::nullopt;
  // Without an accent from the desktop the theme's selection colour stands in. If the theme does
  // not define it either, the accent is left out of the sheet.
  if (!accent) {
    GdkRGBA selected{};
    GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(w.window));
    if (gtk_style_context_lookup_color(style, "theme_selected_bg_color", &selected)) accent = rgb_of(selected);
  }
  PageStyle page;
  if (accent) page.accent = css_hex(*accent);
  // Follows the window's request, not the outcome: a window that asked for an overlay but is
  // decorated by the window manager is told its room too. A missing or hidden bar counts as 0.
  if (w.wants_overlay) {
    auto room = [](GtkWidget* bar) {
      if (bar == nullptr || !gtk_widget_get_visible(bar)) return 0;
      return gtk_widget_get_allocated_width(bar);
    };
    w.start_room = room(w.start_buttons);
    w.end_room = room(w.end_buttons);
    page.window_buttons = WindowButtonRoom{w.start_room, w.end_room};
  }
  const std::string css = page_style_sheet(page);
  auto* previous = static_cast<const char*>(g_object_get_data(G_OBJECT(w.view), "lumvex-page-style"));
  // The last sheet is remembered on the view itself. Comparing with it keeps repeated allocations
  // from replacing an identical sheet.
  if (previous != nullptr && css == previous) return;
  g_object_set_data_full(G_OBJECT(w.view), "lumvex-page-style", g_strdup(css.c_str()), g_free);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(w.view);
  // Removes every sheet of this content manager, so one added elsewhere to the same manager would
  // be lost as well.
  webkit_user_content_manager_remove_all_style_sheets(content);
  if (css.empty()) return;
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(css.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                            WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(content, sheet);
  webkit_user_style_sheet_unref(sheet);
}

void AppShell::set_up_title_bar(Window& w, const shell::WindowConfig& c, GtkWidget* content) {
  gtk_widget_add_events(content, GDK_BUTTON_MOTION_MASK | GDK_BUTTON_RELEASE_MASK);
  g_signal_connect(content, "motion-notify-event", G_CALLBACK(on_view_motion), this);
  g_signal_connect(content, "button-release-event", G_CALLBACK(on_view_release), this);

  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(w.window));
  const char* csd = g_getenv("GTK_CSD");
  const TitleBarFacts facts{c.title_bar_style == shell::TitleBarStyle::Overlay, c.decorations,
                            gdk_screen_is_composited(screen) != FALSE, csd == nullptr || g_strcmp0(csd, "0") != 0};
  // Set before the early return below, because apply_page_style needs it for windows without an
  // own title bar too.
  w.wants_overlay = facts.overlay_requested;
  if (!draws_own_title_bar(facts)) {
    gtk_container_add(GTK_CONTAINER(w.window), content);
    return;
  }
  install_buttons_css();
  // An empty title bar that is never shown: GTK then decorates the window
  // itself (shadow, resize edges) and the page reaches the window's top.
  GtkWidget* hidden_bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  // Keeps a gtk_widget_show_all on the window from making the empty bar visible.
  gtk_widget_set_no_show_all(hidden_bar, TRUE);
  // Has to happen before the window is realized, as GTK settles the decorations then.
  gtk_window_set_titlebar(w.window, hidden_bar);

  const ButtonLayout layout =
      split_decoration_layout(decoration_layout(), w.minimizable, w.maximizable && c.resizable, w.closable);
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), content);
  // The pair belongs to the overlay and is deleted with it. It holds plain pointers, so the shell
  // and the Window must stay at their addresses while the bars can still be allocated.
  auto* data = new std::pair<AppShell*, Window*>(this, &w);
  g_object_set_data_full(G_OBJECT(overlay), "lumvex-title-bar", data,
                         [](gpointer p) { delete static_cast<std::pair<AppShell*, Window*>*>(p); });
  auto add = [&](const std::string& side_layout, GtkAlign align) -> GtkWidget* {
    if (side_layout.empty()) return nullptr;
    // The colon puts the buttons on the right side: "close" becomes "close:" at the start and
    // ":close" at the end.
    GtkWidget* bar = button_bar(align == GTK_ALIGN_START ? side_layout + ":" : ":" + side_layout, align);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), bar);
    g_signal_connect(bar, "size-allocate", G_CALLBACK(on_buttons_allocated), data);
    return bar;
  };
  // Either pointer is null when its side has no buttons.
  w.start_buttons = add(layout.start, GTK_ALIGN_START);
  w.end_buttons = add(layout.end, GTK_ALIGN_END);
  w.overlaid_title_bar = true;
  gtk_container_add(GTK_CONTAINER(w.window), overlay);
}

}  // namespace lumvex::linux_shell
