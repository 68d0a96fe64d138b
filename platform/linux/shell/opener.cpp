// opener|open_url (the default handler, after the permission scope's test)
// and opener|reveal_item_in_dir (the desktop's file manager over D-Bus,
// falling back to opening the containing folder).

#include <sys/stat.h>

#include <set>
#include <utility>

#include "platform/linux/shell/app_shell.h"

namespace lumvex::linux_shell {

namespace {

// Opens addresses one after another and then answers the call. Each object lives on the heap and
// deletes itself in finish(), so after next() or finish() no member may be touched. It answers
// once: success after the last address, or the first failure, which leaves the remaining ones
// unopened.
struct Launch {
  shell::Reply reply;
  std::vector<std::string> uris;  // still to open, in order
  GAppLaunchContext* context;

  void next() {
    if (uris.empty()) {
      answer_json(reply, nullptr);
      return finish();
    }
    const std::string uri = uris.front();
    uris.erase(uris.begin());
    // on_done carries on from here, so one launch runs at a time.
    g_app_info_launch_default_for_uri_async(uri.c_str(), context, nullptr, &Launch::on_done, this);
  }
  static void on_done(GObject*, GAsyncResult* result, gpointer self) {
    auto* l = static_cast<Launch*>(self);
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
      answer_failure(l->reply, error != nullptr ? error->message : "the address could not be opened");
      if (error != nullptr) g_error_free(error);
      return l->finish();
    }
    l->next();
  }
  void finish() {
    if (context != nullptr) g_object_unref(context);
    delete this;
  }
};

void launch(std::vector<std::string> uris, shell::Reply reply) {
  GdkAppLaunchContext* ctx = gdk_display_get_app_launch_context(gdk_display_get_default());
  // The object is deleted by its own methods, so the pointer is not kept. An empty list answers
  // success at once.
  auto* l = new Launch{std::move(reply), std::move(uris), G_APP_LAUNCH_CONTEXT(ctx)};
  l->next();
}

// State of one reveal call while D-Bus works. It is deleted in on_shown, or in on_bus when there
// is no bus.
struct Reveal {
  shell::Reply reply;
  std::vector<std::string> parents;  // file: addresses of the folders, for the fallback

  static void on_shown(GObject* source, GAsyncResult* result, gpointer self) {
    auto* r = static_cast<Reveal*>(self);
    GError* error = nullptr;
    GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (answer != nullptr) {
      g_variant_unref(answer);
      answer_json(r->reply, nullptr);
    } else {
      // No file manager answers on the bus: show the folders instead.
      g_error_free(error);
      // The folders and the reply pass on to a Launch, which answers later; this object is done.
      launch(std::move(r->parents), r->reply);
    }
    delete r;
  }
};

// Frees the pair, then either hands the Reveal to on_shown or, without a session bus, opens the
// folders and deletes it.
void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  auto* state = static_cast<std::pair<Reveal*, std::vector<std::string>>*>(data);
  Reveal* r = state->first;
  std::vector<std::string> uris = std::move(state->second);
  delete state;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (bus == nullptr) {
    g_error_free(error);
    launch(std::move(r->parents), r->reply);
    delete r;
    return;
  }
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const std::string& u : uris) g_variant_builder_add(&list, "s", u.c_str());
  // "(ass)" is a list of addresses and one more string. The builder is consumed by g_variant_new,
  // and the call fails after 10000 ms without an answer, which leads on_shown to the fallback.
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &list, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &Reveal::on_shown, r);
  g_object_unref(bus);
}

std::optional<std::string> file_uri(const std::string& path) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (uri == nullptr) {
    g_error_free(error);
    return std::nullopt;
  }
  std::string out(uri);
  g_free(uri);
  return out;
}

}  // namespace

void AppShell::run_opener(Call& call, const std::string& op, const Args& args) {
  if (op == "open_url") {
    auto parsed = shell::parse_open_url_args(args);
    if (!parsed) return answer_failure(call.reply, parsed.error());
    // A refusal ends here, before any handler is started.
    if (auto allowed = context_.permissions.check_open_url(call.grants, parsed->url, parsed->with); !allowed) {
      return answer_failure(call.reply, allowed.error());
    }
    return launch({parsed->url}, call.reply);
  }
  if (op == "reveal_item_in_dir") {
    auto paths = read_paths(args, true);
    if (!paths) return answer_failure(call.reply, paths.error());
    std::vector<std::string> uris;
    std::vector<std::string> parents;
    std::set<std::string> seen_parents;
    for (const std::string& p : *paths) {
      // Every call below would read the path as ending at its NUL.
      if (p.find('\0') != std::string::npos) return answer_failure(call.reply, "The path contains a NUL character");
      struct stat st{};
      // lstat looks at the entry itself, so a link whose target is gone still counts as existing.
      // One bad path fails the whole call, before anything is opened.
      if (!g_path_is_absolute(p.c_str()) || ::lstat(p.c_str(), &st) != 0) {
        return answer_failure(call.reply, "The path does not exist: " + p);
      }
      auto uri = file_uri(p);
      gchar* dir = g_path_get_dirname(p.c_str());
      auto parent = file_uri(dir);
      g_free(dir);
      if (!uri || !parent) return answer_failure(call.reply, "The path cannot be shown: " + p);
      uris.push_back(*uri);
      // Each folder once, in the order first met: /a/x and /a/y leave one entry for /a.
      if (seen_parents.insert(*parent).second) parents.push_back(*parent);
    }
    auto* r = new Reveal{call.reply, std::move(parents)};
    auto* state = new std::pair<Reveal*, std::vector<std::string>>(r, std::move(uris));
    // on_bus takes over the pair and the Reveal.
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, state);
    return;
  }
  answer_failure(call.reply, not_supported(call.key));
}

}  // namespace lumvex::linux_shell
