/*
 * Combines two live sources of the desktop's appearance, the settings portal and GSettings. The
 * constructor connects to GSettings first, then subscribes to the portal's signal and sends one
 * asynchronous read per key. Replies and later signals both end in on_portal_value, which stores
 * the parsed value and calls the callback; prefers_dark falls back to GSettings while the portal
 * has not answered. The free functions parse raw values and keep no state. GLib callbacks hold a
 * bare pointer to the object, so the destructor has to detach them.
 */
#include "platform/linux/shell/appearance.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace lumvex::linux_shell {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";
constexpr const char* kAccentColor = "accent-color";
constexpr const char* kInterfaceSchema = "org.gnome.desktop.interface";
// A portal that does not answer within this time counts as absent.
constexpr int kPortalTimeoutMs = 3000;

// Read answers the value inside one more variant; some portals nest deeper.
GVariant* unwrap(GVariant* value) {
  int depth = 0;
  while (value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT) && depth++ < 4) {
    GVariant* inner = g_variant_get_variant(value);
    g_variant_unref(inner);  // still held by its container
    value = inner;
  }
  return value;
}

// Travels with one asynchronous read and is freed by its completion callback, on success and on
// error alike. It holds its own copy of the key.
struct PendingRead {
  DesktopAppearance* self;
  std::string key;
};

}  // namespace

std::optional<bool> portal_color_scheme(GVariant* value) {
  value = unwrap(value);
  if (value == nullptr || !g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) return std::nullopt;
  switch (g_variant_get_uint32(value)) {
    case 1: return true;
    case 2: return false;
    default: return std::nullopt;
  }
}

std::optional<Rgb> portal_accent_color(GVariant* value) {
  value = unwrap(value);
  if (value == nullptr || !g_variant_is_of_type(value, G_VARIANT_TYPE("(ddd)"))) return std::nullopt;
  double c[3] = {0, 0, 0};
  g_variant_get(value, "(ddd)", &c[0], &c[1], &c[2]);
  std::uint8_t out[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    // isfinite is needed beside the range checks because both comparisons are false for NaN. One
    // bad component rejects the whole colour.
    if (!std::isfinite(c[i]) || c[i] < 0.0 || c[i] > 1.0) return std::nullopt;
    // Rounds to the nearest step instead of cutting off: (0.2, 0.5, 1.0) gives 51, 128 and 255,
    // which css_hex writes as #3380ff.
    out[i] = static_cast<std::uint8_t>(std::lround(c[i] * 255.0));
  }
  return Rgb{out[0], out[1], out[2]};
}

std::optional<bool> gsettings_color_scheme(std::string_view value) {
  if (value == "prefer-dark") return true;
  if (value == "prefer-light") return false;
  return std::nullopt;
}

std::string css_hex(const Rgb& color) {
  // Exactly room for the hash sign, six digits and the terminating NUL.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", color.r, color.g, color.b);
  return text;
}

DesktopAppearance::DesktopAppearance(std::function<void()> changed) : changed_(std::move(changed)) {
  if (GSettingsSchemaSource* source = g_settings_schema_source_get_default()) {
    // GSettings aborts the process when a missing schema or key is used, so both are checked
    // first; interface_ stays null if either is absent.
    if (GSettingsSchema* schema = g_settings_schema_source_lookup(source, kInterfaceSchema, TRUE)) {
      if (g_settings_schema_has_key(schema, kColorScheme)) {
        interface_ = g_settings_new_full(schema, nullptr, nullptr);
        g_signal_connect_swapped(interface_, "changed::color-scheme", G_CALLBACK(+[](gpointer self) {
                                   auto* a = static_cast<DesktopAppearance*>(self);
                                   // Once the portal has answered, prefers_dark no longer looks at
                                   // GSettings, so a change here would alter nothing and is not
                                   // reported.
                                   if (!a->portal_dark_ && a->changed_) a->changed_();
                                 }),
                                 this);
      }
      g_settings_schema_unref(schema);
    }
  }

  // Made before the early return below, since the destructor cancels and releases it
  // unconditionally.
  cancellable_ = g_cancellable_new();
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus_ == nullptr) return;  // no session bus: GSettings and GTK only
  // Subscribed before the reads are sent, so a change made while they are under way still arrives.
  // kAppearance is matched against the signal's first argument, the namespace.
  subscription_ = g_dbus_connection_signal_subscribe(bus_, kPortalName, kSettingsInterface, "SettingChanged",
                                                     kPortalPath, kAppearance, G_DBUS_SIGNAL_FLAGS_NONE,
                                                     &DesktopAppearance::on_setting_changed, this, nullptr);
  read_portal(kColorScheme);
  read_portal(kAccentColor);
}

DesktopAppearance::~DesktopAppearance() {
  // Pending reads then finish with an error, and their callbacks free the PendingRead without
  // touching this object, which is gone by the time they run.
  g_cancellable_cancel(cancellable_);
  if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
  if (bus_ != nullptr) g_object_unref(bus_);
  if (interface_ != nullptr) {
    g_signal_handlers_disconnect_by_data(interface_, this);
    g_object_unref(interface_);
  }
  g_object_unref(cancellable_);
}

void DesktopAppearance::read_portal(const char* key) {
  auto* pending = new PendingRead{this, key};
  // A reply of any type other than (v) is reported as an error too, so child 0 exists whenever
  // there is an answer.
  g_dbus_connection_call(
      bus_, kPortalName, kPortalPath, kSettingsInterface, "Read", g_variant_new("(ss)", kAppearance, key),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kPortalTimeoutMs, cancellable_,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* p = static_cast<PendingRead*>(data);
        GError* error = nullptr;
        GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (answer == nullptr) {
          // Cancelled means the object is gone; any other error means the
          // desktop has no portal or no such setting.
          g_error_free(error);
          delete p;
          return;
        }
        GVariant* value = g_variant_get_child_value(answer, 0);
        p->self->on_portal_value(p->key.c_str(), value);
        g_variant_unref(value);
        g_variant_unref(answer);
        delete p;
      },
      pending);
}

void DesktopAppearance::on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                           GVariant* parameters, gpointer self) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* ns = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  // &s borrows both strings from parameters, while v hands out a new reference that the unref
  // below gives back.
  g_variant_get(parameters, "(&s&sv)", &ns, &key, &value);
  if (g_strcmp0(ns, kAppearance) == 0) static_cast<DesktopAppearance*>(self)->on_portal_value(key, value);
  g_variant_unref(value);
}

void DesktopAppearance::on_portal_value(const char* key, GVariant* value) {
  if (g_strcmp0(key, kColorScheme) == 0) {
    // Assigning sets the outer optional even when the inner one is empty, which keeps "no
    // preference" apart from "not answered yet".
    portal_dark_ = portal_color_scheme(value);
  } else if (g_strcmp0(key, kAccentColor) == 0) {
    // An unset or malformed colour clears the one held before.
    portal_accent_ = portal_accent_color(value);
  } else {
    return;
  }
  if (changed_) changed_();
}

std::optional<bool> DesktopAppearance::prefers_dark() const {
  // Tests the outer optional only: an answer of "no preference" is returned as an empty value,
  // without asking GSettings.
  if (portal_dark_) return *portal_dark_;
  if (interface_ != nullptr) {
    gchar* scheme = g_settings_get_string(interface_, kColorScheme);
    const std::optional<bool> dark = gsettings_color_scheme(scheme != nullptr ? scheme : "");
    g_free(scheme);
    return dark;
  }
  return std::nullopt;
}

}  // namespace lumvex::linux_shell
