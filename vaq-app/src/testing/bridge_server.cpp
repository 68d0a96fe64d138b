// The browser rig's backend: the page's files and its bridge over loopback
// HTTP, so the page's tests run in a plain browser against the real command
// layer, library, fontconfig activator and face reader.
//
//   lumvex_bridge_server --dist <folder> --data <data folder> [--port N]
//
// Prints "listening <port>" on stdout once it accepts connections; ends on
// SIGTERM or SIGINT. Only 127.0.0.1 is bound. The library opens in the data
// folder with the machine's environment as the process gets it (HOME,
// XDG_*, FONTCONFIG_FILE), which the tests point at temporary folders; the
// Google Fonts service is the one LUMVEX_TEST_GOOGLE_FONTS_URL and _CA name.
//
// Calls follow shell/bridge_protocol.h: POST /ipc/<percent-encoded key>
// with a JSON or byte body; 200 with JSON or bytes, 400 with the failure
// text. The window label comes from the X-Lumvex-Window header (the desktop
// shell takes it from the view; the rig has none). The shell operations the
// page needs have stand-ins here: plugin:event|listen and |unlisten answer
// null, plugin:event|emit and |emit_to send {event, payload, target} to
// every GET /events stream (Server-Sent Events), as AppHandle::emit and
// emit_to do; every other plugin: key answers null.
//
// The page's tests answer the save dialog themselves; what the desktop
// shell's dialog grants, they grant with POST /testing/grant-save-path and
// the chosen path as the body (this server only: the program has no such
// route).
#define CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#include <httplib.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/commands/app_state.h"
#include "app/commands/google_service.h"
#include "lumvex-core/library/library.h"
#include "lumvex-core/util/json.h"
#include "shell/bridge_protocol.h"
#include "shell/call_args.h"
#include "shell/shell.h"
#include "shell/testing/test_app.h"
#include "vaq-app/lib/vaq_handler.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace shell = lumvex::shell;
namespace json = lumvex::json;

// Every open /events stream gets every event from the moment it opened.
class EventHub {
 public:
  struct Stream {
    std::deque<std::string> pending;
  };

  std::shared_ptr<Stream> open() {
    auto s = std::make_shared<Stream>();
    std::lock_guard lk(m_);
    streams_.push_back(s);
    return s;
  }
  void close(const std::shared_ptr<Stream>& s) {
    std::lock_guard lk(m_);
    streams_.remove(s);
  }
  void publish(const std::string& message) {
    std::lock_guard lk(m_);
    for (auto& s : streams_) s->pending.push_back(message);
    cv_.notify_all();
  }
  // The next message of `s`, waiting at most `timeout`; nothing on time-out
  // or once the hub is shut.
  std::optional<std::string> next(const std::shared_ptr<Stream>& s, std::chrono::milliseconds timeout) {
    std::unique_lock lk(m_);
    cv_.wait_for(lk, timeout, [&] { return shut_ || !s->pending.empty(); });
    if (shut_ || s->pending.empty()) return std::nullopt;
    std::string out = std::move(s->pending.front());
    s->pending.pop_front();
    return out;
  }
  bool shut() {
    std::lock_guard lk(m_);
    return shut_;
  }
  void shut_down() {
    std::lock_guard lk(m_);
    shut_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::list<std::shared_ptr<Stream>> streams_;
  bool shut_ = false;
};

// {"event":…,"payload":…,"target":… or null}; a payload that is not JSON
// travels as null.
std::string event_message(const std::string& event, std::string_view payload_json,
                          const std::optional<std::string>& target) {
  json::Writer w;
  w.begin_object().key("event").string(event).key("payload");
  if (auto payload = json::parse(payload_json)) {
    json::write_json(w, *payload);
  } else {
    w.null();
  }
  w.key("target").optional_string(target).end_object();
  return std::move(w).finish().value_or("null");
}

// A page event sent through the plugin:event stand-ins: its body's event,
// payload and (emit_to) target, read by the bridge's argument reader.
std::optional<std::string> page_event(const std::string& body, bool with_target) {
  const shell::CallArgs args("plugin:event|emit", std::string_view(body));
  auto event = args.require("event");
  if (!event || !(*event)->is_string()) return std::nullopt;
  std::optional<std::string> target;
  if (with_target) {
    auto t = args.require("target");
    if (!t || !(*t)->is_string()) return std::nullopt;
    target = (*t)->as_string();
  }
  auto payload = args.present("payload");
  if (!payload) return std::nullopt;
  std::string payload_json = "null";
  if (*payload != nullptr) {
    json::Writer w;
    json::write_json(w, **payload);
    payload_json = std::move(w).finish().value_or("null");
  }
  return event_message((*event)->as_string(), payload_json, target);
}

struct Settings {
  fs::path dist;
  fs::path data;
  int port = 0;
};

std::optional<Settings> parse_settings(int argc, char** argv) {
  Settings s;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const std::string value = argv[++i];
    if (flag == "--dist") {
      s.dist = value;
    } else if (flag == "--data") {
      s.data = value;
    } else if (flag == "--port") {
      s.port = std::atoi(value.c_str());
    } else {
      return std::nullopt;
    }
  }
  if (s.dist.empty() || s.data.empty() || s.port < 0 || s.port > 65535) return std::nullopt;
  return s;
}

// The answer of one own command: the combined dispatcher, and the shell's
// not-found text when no table takes the name.
shell::Answer run_command(shell::AppHandle& app, std::string name, shell::Payload body, std::string window) {
  auto promise = std::make_shared<std::promise<shell::Answer>>();
  std::future<shell::Answer> answer = promise->get_future();
  shell::CommandRequest request{
      std::move(name), std::move(body), std::move(window),
      shell::Reply([promise](shell::Answer a) { promise->set_value(std::move(a)); }, nullptr)};
  shell::testkit::deliver(app, lumvex_vaq_app_lib::invoke_handler, std::move(request));
  return answer.get();
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Settings> settings = parse_settings(argc, argv);
  if (!settings) {
    std::fprintf(stderr, "usage: lumvex_bridge_server --dist <folder> --data <data folder> [--port N]\n");
    return 2;
  }
  // Signals are taken by one thread with sigwait, so every other thread
  // runs with them blocked.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  auto library = lumvex::library::Library::open(settings->data);
  if (!library) {
    std::fprintf(stderr, "the library did not open: %s\n", library.error().display().c_str());
    return 1;
  }

  EventHub hub;
  shell::testkit::TestAppHandle app;
  app.set_windows({"main", "settings"});
  app.on_emit(
      [&hub](const shell::testkit::EmittedEvent& e) { hub.publish(event_message(e.event, e.payload, e.target)); });
  // The Google Fonts service as the program itself finds it: the real one,
  // or the tests' local HTTPS service named by the environment.
  app.manage(std::make_shared<lumvex::commands::AppState>(std::move(*library),
                                                          lumvex::commands::google_fonts_service_from_env()));

  httplib::Server server;
  // Six previews in flight, two windows' event streams and the page's other
  // calls at once.
  server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  server.set_file_extension_and_mimetype_mapping("js", "text/javascript");
  server.set_file_extension_and_mimetype_mapping("mjs", "text/javascript");
  server.set_file_extension_and_mimetype_mapping("json", "application/json");
  server.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
  server.set_file_extension_and_mimetype_mapping("woff2", "font/woff2");
  if (!server.set_mount_point("/", settings->dist.string())) {
    std::fprintf(stderr, "not a folder: %s\n", settings->dist.c_str());
    return 1;
  }

  int port = settings->port;
  // Calls from another origin (a page elsewhere in the same browser) are
  // refused; the page's own calls carry its origin or none.
  auto foreign_origin = [&port](const httplib::Request& req) {
    if (!req.has_header("Origin")) return false;
    const std::string origin = req.get_header_value("Origin");
    return origin != "http://127.0.0.1:" + std::to_string(port) && origin != "http://localhost:" + std::to_string(port);
  };

  server.Post(std::string(shell::kIpcPath) + "(.+)", [&](const httplib::Request& req, httplib::Response& res) {
    if (foreign_origin(req)) {
      res.status = 403;
      res.set_content("calls from another origin are refused", std::string(shell::kFailureType));
      return;
    }
    const std::string key = req.matches[1];
    const std::string window = req.has_header("X-Lumvex-Window") ? req.get_header_value("X-Lumvex-Window") : "main";
    if (key.starts_with("plugin:")) {
      if (key == "plugin:event|emit" || key == "plugin:event|emit_to") {
        const std::optional<std::string> message = page_event(req.body, key == "plugin:event|emit_to");
        if (!message) {
          res.status = 400;
          res.set_content("invalid event arguments for " + key, std::string(shell::kFailureType));
          return;
        }
        hub.publish(*message);
      }
      res.set_content("null", std::string(shell::kJsonType));
      return;
    }
    shell::Payload body = shell::JsonArgs{req.body};
    if (req.get_header_value("Content-Type").starts_with(shell::kBytesType)) {
      body = shell::Bytes(req.body.begin(), req.body.end());
    }
    shell::Answer answer = run_command(app, key, std::move(body), window);
    switch (answer.kind) {
      case shell::Answer::Kind::Json: res.set_content(answer.text, std::string(shell::kJsonType)); break;
      case shell::Answer::Kind::Bytes:
        res.set_content(std::string(answer.bytes.begin(), answer.bytes.end()), std::string(shell::kBytesType));
        break;
      case shell::Answer::Kind::Failure:
        res.status = 400;
        res.set_content(answer.text, std::string(shell::kFailureType));
        break;
    }
  });

  server.Post("/testing/grant-save-path", [&](const httplib::Request& req, httplib::Response& res) {
    if (foreign_origin(req)) {
      res.status = 403;
      return;
    }
    app.grant_chosen_path(req.body);
    res.set_content("null", std::string(shell::kJsonType));
  });

  server.Get("/events", [&](const httplib::Request& req, httplib::Response& res) {
    if (foreign_origin(req)) {
      res.status = 403;
      return;
    }
    auto stream = hub.open();
    res.set_header("Cache-Control", "no-cache");
    res.set_chunked_content_provider(
        "text/event-stream",
        [&hub, stream, opened = false](std::size_t, httplib::DataSink& sink) mutable {
          if (!opened) {
            // A comment first, so the browser reports the stream open at once.
            opened = true;
            const std::string hello = ": open\n\n";
            return sink.write(hello.data(), hello.size());
          }
          if (hub.shut()) return false;
          const std::optional<std::string> message = hub.next(stream, 15s);
          const std::string chunk = message ? "data: " + *message + "\n\n" : std::string(": keep-alive\n\n");
          if (hub.shut()) return false;
          return sink.write(chunk.data(), chunk.size());
        },
        [&hub, stream](bool) { hub.close(stream); });
  });

  if (port == 0) {
    port = server.bind_to_any_port("127.0.0.1");
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    port = -1;
  }
  if (port <= 0) {
    std::fprintf(stderr, "could not listen on 127.0.0.1\n");
    return 1;
  }

  std::thread stopper([&] {
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    hub.shut_down();
    server.stop();
  });
  std::printf("listening %d\n", port);
  std::fflush(stdout);
  server.listen_after_bind();
  // listen_after_bind also ends when the socket fails; make sure the
  // stopper is not left waiting for a signal then.
  if (!hub.shut()) {
    hub.shut_down();
    pthread_kill(stopper.native_handle(), SIGTERM);
  }
  stopper.join();
  return 0;
}
