// The browser rig's backend, started as the page's tests start it: on a
// temporary library with a private fontconfig configuration, reached over
// loopback HTTP.
#define CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lumvex-core/util/json.h"
#include "lumvex-core/util/testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using lumvex::testkit::TempDir;
namespace json = lumvex::json;

// The member `key` of an object (the first one), or a null value.
const json::Value& at(const json::Value& v, std::string_view key) {
  // A static, because the function answers a reference: a chain such as at(at(at(v, "fonts"), 0),
  // "id") can miss at one step and still hold a living null value.
  static const json::Value none;
  for (const json::Member& m : v.members()) {
    if (m.first == key) return m.second;
  }
  return none;
}
// An index past the end answers null too: with one font in the list, index 0 is the font and index
// 1 is null.
const json::Value& at(const json::Value& v, std::size_t i) {
  static const json::Value none;
  return i < v.items().size() ? v.items()[i] : none;
}
// Text that does not parse becomes null, the same as a literal null body, so callers see it as
// missing members.
json::Value parsed(const std::string& text) { return json::parse(text).value_or(json::Value::null_value()); }

// Set by main before the tests run; SetUpTestSuite executes it.
std::string g_server;  // the executable, from the command line

// A private fontconfig configuration, as the page's rig writes it: one font
// folder, its own cache, and the program's conf.d folder (where switching a
// file off writes its entry). Written here rather than taken from the
// platform's test support, which the application layers do not see.
struct PrivateFontconfig {
  TempDir dir{"lumvex-bridge-fc"};
  fs::path root() const { return dir.path(); }
  fs::path fonts_dir() const { return root() / "fonts"; }
  fs::path config_file() const { return root() / "fonts.conf"; }
  // Must stay the fontconfig/conf.d folder below the XDG_CONFIG_HOME that SetUpTestSuite hands the
  // server, or the written entries would be neither included nor found by conf_text.
  fs::path conf_d() const { return root() / "config/fontconfig/conf.d"; }

  // Creates the font folder but not conf_d(), which is why the include carries ignore_missing: the
  // configuration has to load before any entry is written.
  PrivateFontconfig() {
    fs::create_directories(fonts_dir());
    lumvex::testkit::write_file(config_file(),
                                "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                "<fontconfig>\n  <dir>" +
                                    fonts_dir().string() + "</dir>\n  <cachedir>" + (root() / "cache").string() +
                                    "</cachedir>\n  <include ignore_missing=\"yes\">" + conf_d().string() +
                                    "</include>\n</fontconfig>\n");
  }
  // Every conf file the program wrote, one after the other.
  std::string conf_text() const {
    std::string out;
    std::error_code ec;
    // The error_code forms keep a folder that does not exist yet from throwing; the answer is then
    // empty. Directory order is unspecified, so search the text, don't compare it whole.
    for (fs::directory_iterator it(conf_d(), ec), end; !ec && it != end; it.increment(ec)) {
      out += lumvex::testkit::read_file(it->path());
    }
    return out;
  }
};

// One server process and one library serve every test of the suite, so what a test switches or
// grants stays in force for the tests after it.
class BridgeServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sandbox_ = new PrivateFontconfig();
    tmp_ = new TempDir("lumvex-bridge");
    font_ = sandbox_->fonts_dir() / "Sans.ttf";
    // Needs DejaVu Sans installed at this path; copy_file throws when it is not there. As the only
    // file in the private font folder, it accounts for the single font the tests expect.
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", font_);
    fs::create_directories(tmp_->path() / "dist/assets");
    lumvex::testkit::write_file(tmp_->path() / "dist/index.html", "<!doctype html><title>rig</title>");
    lumvex::testkit::write_file(tmp_->path() / "dist/assets/app.js", "export const x = 1;\n");

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    // The child's whole environment: execve passes these entries and nothing inherited, so the
    // machine's own library, settings and font configuration stay out of the tests.
    const std::vector<std::string> env = {
        "HOME=" + (tmp_->path() / "home").string(),
        "XDG_DATA_HOME=" + (sandbox_->root() / "data").string(),
        "XDG_CONFIG_HOME=" + (sandbox_->root() / "config").string(),
        "XDG_CACHE_HOME=" + (tmp_->path() / "cache").string(),
        "FONTCONFIG_FILE=" + sandbox_->config_file().string(),
    };
    const std::string dist = (tmp_->path() / "dist").string();
    const std::string data = (tmp_->path() / "data").string();
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      // The server announces its port on stdout, so the child's stdout becomes the pipe's write
      // end before the program is replaced.
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<char*> envp;
      for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
      envp.push_back(nullptr);
      const char* args[] = {g_server.c_str(), "--dist", dist.c_str(), "--data", data.c_str(), nullptr};
      execve(g_server.c_str(), const_cast<char* const*>(args), envp.data());
      // Reached only when execve fails. _exit skips the exit handlers and stream buffers copied
      // from the test process; the parent then sees the pipe end without a "listening" line.
      _exit(127);
    }
    // While the parent held a write end of its own, the pipe would never report its end, and a
    // server that died early would cost the full 30 seconds.
    close(out[1]);
    out_ = out[0];
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{out_, POLLIN, 0};
      // Waits in steps of 200 ms, so the deadline is checked even while the server prints nothing.
      if (poll(&p, 1, 200) <= 0) continue;
      char buf[64];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<std::size_t>(n));
    }
    ASSERT_TRUE(line.starts_with("listening ")) << "the server said: " << line;
    // "listening " is 10 characters long: "listening 40123\n" leaves "40123\n", and stoi stops at
    // the line break. No --port is passed, so the system picks the port and it differs between
    // runs.
    port_ = std::stoi(line.substr(10));
    ASSERT_GT(port_, 0);
  }

  static void TearDownTestSuite() {
    // pid_ is -1 when no child was started, and kill with -1 would signal every process this user
    // may signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      // Waits for the exit before the folders' owners are deleted, since the server works in them
      // until then.
      waitpid(pid_, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the server ends cleanly on SIGTERM";
    }
    // Closed only after the server has ended: without a reader, a write to its stdout would raise
    // SIGPIPE.
    if (out_ >= 0) close(out_);
    delete tmp_;
    delete sandbox_;
  }

  // A fresh client per call, so the listener thread of the event test shares no connection with
  // the main thread.
  static httplib::Client client() {
    httplib::Client c("127.0.0.1", port_);
    c.set_url_encode(false);  // keys arrive percent-encoded already
    // Longer than the 15 seconds after which a quiet event stream sends its keep-alive, so waiting
    // for events does not time out.
    c.set_read_timeout(30, 0);
    return c;
  }
  // The key goes into the path as given, so callers encode it: plugin:event|emit is written
  // plugin%3Aevent%7Cemit.
  static httplib::Result call(const std::string& key, const std::string& body = "{}") {
    return client().Post("/ipc/" + key, body, "application/json");
  }
  // Rescans first, so the id comes from the font folder's present content. An empty string means
  // that the call failed.
  static std::string first_face_id() {
    auto res = call("rescan_library");
    if (!res || res->status != 200) return {};
    const json::Value snapshot = parsed(res->body);
    return at(at(at(snapshot, "fonts"), 0), "id").as_string();
  }

  static inline PrivateFontconfig* sandbox_ = nullptr;
  static inline TempDir* tmp_ = nullptr;
  static inline fs::path font_;
  static inline pid_t pid_ = -1;
  static inline int out_ = -1;
  static inline int port_ = 0;
};

TEST_F(BridgeServer, ServesThePageFilesWithTheirTypes) {
  auto index = client().Get("/");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->status, 200);
  EXPECT_EQ(index->body, "<!doctype html><title>rig</title>");
  EXPECT_TRUE(index->get_header_value("Content-Type").starts_with("text/html"));
  auto script = client().Get("/assets/app.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->status, 200);
  // Compared whole, because the server maps "js" to exactly this type; a browser refuses module
  // scripts served with a type that is not JavaScript.
  EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript");
  auto missing = client().Get("/assets/none.js");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

TEST_F(BridgeServer, CommandsAnswerJsonFailureTextsAndFaceBytes) {
  auto loaded = call("load_library");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->status, 200);
  EXPECT_EQ(loaded->get_header_value("Content-Type"), "application/json");
  EXPECT_TRUE(at(parsed(loaded->body), "summary").is_object());

  // The rescan walks the private fontconfig folder with the real reader.
  const std::string id = first_face_id();
  ASSERT_FALSE(id.empty());
  const json::Value snapshot = parsed(call("load_library")->body);
  ASSERT_EQ(at(snapshot, "fonts").items().size(), 1u);
  EXPECT_EQ(at(at(at(snapshot, "fonts"), 0), "family").as_string(), "DejaVu Sans");
  EXPECT_EQ(at(at(at(snapshot, "fonts"), 0), "path").as_string(), font_.string());

  // `fontIds` is present though empty and `active` is left out, so the refusal comes from reading
  // the arguments, not from the empty list.
  auto refused = call("set_fonts_active", R"({"fontIds":[]})");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  EXPECT_EQ(refused->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(
      refused->body,
      "invalid args `active` for command `set_fonts_active`: command set_fonts_active missing required key active");
  // The "vaq_" prefix sends the name to the extended table only, so load_library in the base table
  // does not answer for it.
  auto unknown = call("vaq_load_library");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 400);
  EXPECT_EQ(unknown->body, "Command vaq_load_library not found");

  // The raw strings close around the id: an id of a1 gives {"fontId":"a1"}. The id is not escaped.
  auto bytes = call("read_font_face", R"({"fontId":")" + id + R"("})");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->status, 200);
  EXPECT_EQ(bytes->get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_EQ(bytes->body, lumvex::testkit::read_file(font_));

  // The content type makes the server pass the body on as bytes, which have no named arguments to
  // read.
  auto as_bytes = client().Post("/ipc/read_font_face", std::string("\x01\x02", 2), "application/octet-stream");
  ASSERT_TRUE(as_bytes);
  EXPECT_EQ(as_bytes->status, 400);
  EXPECT_EQ(as_bytes->body,
            "invalid args `fontId` for command `read_font_face`: command read_font_face expected a value for key "
            "fontId but the IPC call used a bytes payload");

  // Switching the face off goes through the real fontconfig layer.
  auto off = call("set_fonts_active", R"({"fontIds":[")" + id + R"("],"active":false})");
  ASSERT_TRUE(off);
  ASSERT_EQ(off->status, 200) << off->body;
  const json::Value report = parsed(off->body);
  ASSERT_EQ(at(report, "fonts").items().size(), 1u);
  const json::Value& off_active = at(at(at(report, "fonts"), 0), "is_active");
  // The type is checked first, to tell a real false from the null that at() answers for a missing
  // member.
  ASSERT_EQ(off_active.type(), json::Type::Bool);
  EXPECT_FALSE(off_active.as_bool());
  // Shows the change on disk as well as in the answer: an entry in conf.d names the font's file.
  EXPECT_NE(sandbox_->conf_text().find("Sans.ttf"), std::string::npos);
  auto on = call("set_fonts_active", R"({"fontIds":[")" + id + R"("],"active":true})");
  ASSERT_TRUE(on);
  // The parsed value is a temporary that lives to the end of this statement, so the references
  // at() answers must not be kept beyond it.
  EXPECT_TRUE(at(at(at(parsed(on->body), "fonts"), 0), "is_active").as_bool());
}

TEST_F(BridgeServer, PageEventsReachEveryEventStream) {
  std::atomic<bool> opened{false};
  // Filled by the listener thread without a lock, so it is read here only after the join.
  std::vector<std::string> received;
  std::thread listener([&] {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string buffer;
    client().Get("/events", [&](const char* data, std::size_t n) {
      buffer.append(data, n);
      opened = true;
      // Network chunks need not match messages, so the buffer is cut at each blank line and an
      // unfinished rest waits for more data. The 2 added to `end` removes the two line breaks as
      // well.
      for (std::size_t end; (end = buffer.find("\n\n")) != std::string::npos;) {
        const std::string chunk = buffer.substr(0, end);
        buffer.erase(0, end + 2);
        // Drops the ": open" and ": keep-alive" comments and takes the JSON after the six
        // characters of "data: ".
        if (chunk.starts_with("data: ")) received.push_back(chunk.substr(6));
      }
      // Answering false ends the request. Two messages are the two emits below; the time limit is
      // looked at only when data arrives, which the keep-alives see to.
      return received.size() < 2 && std::chrono::steady_clock::now() < give_up;
    });
  });
  // Waits up to 5 seconds (500 times 10 ms) for the first bytes. The hub registers a stream before
  // sending them and replays nothing, so an event emitted earlier would be lost.
  for (int i = 0; i < 500 && !opened; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(opened.load());

  auto listen = call("plugin%3Aevent%7Clisten", R"({"event":"lumvex://pref"})");
  ASSERT_TRUE(listen);
  EXPECT_EQ(listen->body, "null");
  auto emitted = call("plugin%3Aevent%7Cemit", R"({"event":"lumvex://pref","payload":{"key":"theme","v":[1,2]}})");
  ASSERT_TRUE(emitted);
  EXPECT_EQ(emitted->status, 200);
  EXPECT_EQ(emitted->body, "null");
  // Leaves the payload out, which must arrive as null. The target only travels in the message;
  // this stream receives it without naming a window.
  auto targeted = call("plugin%3Aevent%7Cemit_to", R"({"target":"settings","event":"lumvex://library-changed"})");
  ASSERT_TRUE(targeted);
  EXPECT_EQ(targeted->body, "null");
  listener.join();

  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0], R"({"event":"lumvex://pref","payload":{"key":"theme","v":[1,2]},"target":null})");
  EXPECT_EQ(received[1], R"({"event":"lumvex://library-changed","payload":null,"target":"settings"})");

  auto other = call("plugin%3Awindow%7Cset_title", R"({"title":"x"})");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->body, "null");
}

TEST_F(BridgeServer, TheReportIsWrittenOnlyOnceItsPathIsGrantedAsTheSaveDialogWould) {
  const fs::path target = tmp_->path() / "report.csv";
  const std::string args = R"({"fontIds":[],"path":")" + target.string() + R"("})";
  auto refused = call("vaq_export_report", args);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  EXPECT_EQ(refused->body, "Choose where to save the file in the save dialog: \"" + target.string() + "\"");
  EXPECT_FALSE(fs::exists(target));

  httplib::Client c = client();
  // Only the Origin header sets this request apart from the accepted one below. The export tried
  // again afterwards shows that the 403 left no grant behind.
  auto foreign = c.Post("/testing/grant-save-path", httplib::Headers{{"Origin", "http://example.com"}}, target.string(),
                        "text/plain");
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 403);
  EXPECT_EQ(call("vaq_export_report", args)->status, 400) << "a grant from another origin does not count";

  // Without an Origin header the request counts as the page's own.
  auto granted = c.Post("/testing/grant-save-path", target.string(), "text/plain");
  ASSERT_TRUE(granted);
  EXPECT_EQ(granted->status, 200);
  auto written = call("vaq_export_report", args);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->status, 200) << written->body;
  EXPECT_TRUE(lumvex::testkit::read_file(target).starts_with("Family,Style,Weight,Variable,License\n"));
}

TEST_F(BridgeServer, CallsFromAnotherOriginAreRefused) {
  httplib::Client c = client();
  auto res = c.Post("/ipc/load_library", httplib::Headers{{"Origin", "http://example.com"}}, "{}", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 403);
  // Scheme, host and port must all match, so the origin is built from the port this run was given.
  auto own = c.Post("/ipc/load_library", httplib::Headers{{"Origin", "http://127.0.0.1:" + std::to_string(port_)}},
                    "{}", "application/json");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->status, 200);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has taken its own --gtest_ flags out of argv by now, so the first argument left
  // is the server's path even when a filter came before it.
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <path of lumvex_bridge_server>\n", argv[0]);
    return 2;
  }
  g_server = argv[1];
  return RUN_ALL_TESTS();
}
