#pragma once

// The desktop's appearance: its dark/light preference and its accent colour.
//
// Where they come from, first answer wins:
//   dark/light  the settings portal's org.freedesktop.appearance color-scheme
//               (org.freedesktop.portal.Settings on the session bus, followed
//               through its SettingChanged signal); else GSettings
//               org.gnome.desktop.interface color-scheme, when that schema is
//               installed (followed through its change signal); else GTK's
//               own gtk-application-prefer-dark-theme as the process found it.
//               "No preference" from a source counts as GTK's own value.
//   accent      the portal's org.freedesktop.appearance accent-color, when the
//               desktop offers one; else the GTK theme's selected-background
//               colour (theme_selected_bg_color), read by the caller.
//
// Main thread only. The portal is asked asynchronously, so the first answer
// may come after the windows are made; every change calls `changed`.

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace lumvex::linux_shell {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The portal's color-scheme value (a uint32, possibly inside variants):
// 1 → dark, 2 → light; 0, any other number or another type → no preference.
[[nodiscard]] std::optional<bool> portal_color_scheme(GVariant* value);
// The portal's accent-color value ((ddd), possibly inside variants), each
// component from 0 to 1; nothing when a component lies outside (the portal's
// way of saying "not set") or the type differs.
[[nodiscard]] std::optional<Rgb> portal_accent_color(GVariant* value);
// GSettings' color-scheme: "prefer-dark" → dark, "prefer-light" → light,
// anything else → no preference.
[[nodiscard]] std::optional<bool> gsettings_color_scheme(std::string_view value);
// "#rrggbb".
[[nodiscard]] std::string css_hex(const Rgb& color);

class DesktopAppearance {
 public:
  // Starts asking and listening on the session bus (when there is one) and
  // GSettings (when the schema is installed).
  explicit DesktopAppearance(std::function<void()> changed);
  ~DesktopAppearance();
  DesktopAppearance(const DesktopAppearance&) = delete;
  DesktopAppearance& operator=(const DesktopAppearance&) = delete;

  // The desktop's preference: dark, light, or none stated.
  [[nodiscard]] std::optional<bool> prefers_dark() const;
  // The portal's accent colour, when the desktop offers one.
  [[nodiscard]] std::optional<Rgb> accent() const { return portal_accent_; }

 private:
  void on_portal_value(const char* key, GVariant* value);
  void read_portal(const char* key);

  static void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                 GVariant* parameters, gpointer self);

  std::function<void()> changed_;
  GCancellable* cancellable_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  guint subscription_ = 0;
  GSettings* interface_ = nullptr;
  // Set once the portal answered for the key; the portal's "no preference"
  // is kept as an answer (nothing inside).
  std::optional<std::optional<bool>> portal_dark_;
  std::optional<Rgb> portal_accent_;
};

}  // namespace lumvex::linux_shell
