/*
 * Checks the HTTPS client in two ways: failure texts and URL encoding as plain functions, and the
 * agent itself against a TestServer. The server tests register a reply under a path, fetch it, and
 * compare the body or the text that describe gives for the failure. Most go through the fixture's
 * get, which builds a new agent per call; tests that need other settings, raw bytes or a reused
 * handle make their own agent. Expected texts are compared literally, so a change of wording in
 * describe shows up here.
 */
#include "lumvex-core/google_fonts/http.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumvex-core/google_fonts/testing/test_server.h"

namespace lumvex::google_fonts {
namespace {

using namespace std::chrono_literals;
using testkit::Reply;
using testkit::TestServer;

// Leaves kind alone, relying on Transport being the default of HttpFailure.
HttpFailure transport(CURLcode code, std::string detail) {
  HttpFailure f;
  f.curl_code = static_cast<int>(code);
  f.detail = std::move(detail);
  return f;
}

// Needs no server: failures are built by hand. The details given for time-out, host, connection
// and redirect failures differ from the expected texts, which proves that the fixed wording wins
// over curl's message. The TLS case with an empty detail covers the fallback to
// curl_easy_strerror.
TEST(NetworkErr, EveryFailureGetsItsText) {
  HttpFailure status;
  status.kind = HttpFailure::Kind::Status;
  status.status = 503;
  HttpFailure body;
  body.kind = HttpFailure::Kind::BodyTooLarge;
  body.limit = 67108864;
  HttpFailure header;
  header.kind = HttpFailure::Kind::HeaderTooLarge;
  header.size = 70000;
  header.limit = 65536;
  HttpFailure utf8;
  utf8.kind = HttpFailure::Kind::NotUtf8;

  const std::vector<std::pair<HttpFailure, std::string>> cases = {
      {status, "http status: 503"},
      {body, "the response body is larger than request limit: 67108864"},
      {header, "response header is too big: 70000 > 65536"},
      {utf8, "io: stream did not contain valid UTF-8"},
      {transport(CURLE_OPERATION_TIMEDOUT, "Operation timed out after 90000 milliseconds"), "timeout: global"},
      {transport(CURLE_COULDNT_RESOLVE_HOST, "Could not resolve host: x"), "host not found"},
      {transport(CURLE_COULDNT_CONNECT, "Failed to connect"), "connection failed"},
      {transport(CURLE_TOO_MANY_REDIRECTS, "Maximum (10) redirects followed"), "too many redirects"},
      {transport(CURLE_BAD_CONTENT_ENCODING, "invalid block type"), "gzip decompression failed: invalid block type"},
      {transport(CURLE_RECV_ERROR, "Connection reset by peer"), "io: Connection reset by peer"},
      {transport(CURLE_SEND_ERROR, "Broken pipe"), "io: Broken pipe"},
      {transport(CURLE_PARTIAL_FILE, "transfer closed with 5 bytes remaining to read"),
       "io: transfer closed with 5 bytes remaining to read"},
      {transport(CURLE_PEER_FAILED_VERIFICATION, "SSL certificate problem: self-signed certificate"),
       "SSL certificate problem: self-signed certificate"},
      {transport(CURLE_SSL_CONNECT_ERROR, ""), curl_easy_strerror(CURLE_SSL_CONNECT_ERROR)},
      {transport(CURLE_UNSUPPORTED_PROTOCOL, "Protocol \"http\" not supported"), "Protocol \"http\" not supported"},
  };
  for (const auto& [failure, text] : cases) {
    const CoreError e = network_err(failure);
    EXPECT_EQ(e.kind(), CoreError::Kind::Network);
    EXPECT_EQ(e.text(), text);
    EXPECT_EQ(e.display(), "Network error: " + text);
  }
}

// The last input holds a two-byte UTF-8 character, which must come out as two escapes, %C3%A9, in
// upper-case hex.
TEST(UrlEncode, KeepsOnlyUnreservedBytes) {
  EXPECT_EQ(url_encode("M+ 1p"), "M%2B%201p");
  EXPECT_EQ(url_encode("a-b.c_d~e"), "a-b.c_d~e");
  EXPECT_EQ(url_encode("&family=x/\xc3\xa9"), "%26family%3Dx%2F%C3%A9");
}

// GoogleTest builds a new fixture for each test, so replies and recorded requests do not leak from
// one test to another.
class HttpAgentTest : public ::testing::Test {
 protected:
  // The time-out goes in through the agent's settings, not through get_text's own argument. The
  // default limit is 1048576 bytes, well above the bodies of tests that are not about limits.
  std::expected<std::string, HttpFailure> get(const std::string& path, std::uint64_t limit = 1 << 20,
                                              std::chrono::milliseconds timeout = 10s) {
    HttpAgent agent(server.settings(timeout));
    return agent.get_text(server.url(path), limit);
  }
  // Answers a marker on success, so a comparison with an expected failure text fails readably
  // instead of reading an error that is not there.
  std::string failure_text(const std::expected<std::string, HttpFailure>& r) {
    return r ? std::string("(no failure)") : describe(r.error());
  }
  TestServer server;
};

TEST_F(HttpAgentTest, SendsOneGetWithItsUserAgentAndAsksForGzip) {
  server.on("/hello", Reply::of("hi"));
  auto got = get("/hello");
  ASSERT_TRUE(got.has_value()) << failure_text(got);
  EXPECT_EQ(*got, "hi");
  const auto seen = server.requests();
  // One request in total: the agent neither probes first nor repeats the GET.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].header("User-Agent"), "Lumvex/0.1");
  EXPECT_EQ(seen[0].header("Accept-Encoding"), "gzip");
}

TEST_F(HttpAgentTest, StatusesFromFourHundredToFiveNinetyNineFail) {
  // 399 and 400 sit on either side of the lower bound, and 599 is the last failing value. 204 gets
  // an empty body, as HTTP allows it none.
  for (int status : {200, 204, 399, 400, 404, 503, 599}) {
    const std::string path = "/s" + std::to_string(status);
    server.on(path, Reply::of(status == 204 ? "" : "body", status));
    auto got = get(path);
    if (status >= 400) {
      EXPECT_EQ(failure_text(got), "http status: " + std::to_string(status));
    } else {
      EXPECT_TRUE(got.has_value()) << status << ": " << failure_text(got);
    }
  }
  // With no body there may be no call of on_body, so the status has to be caught at the end of the
  // header.
  server.on("/empty404", Reply::of("", 404));
  EXPECT_EQ(failure_text(get("/empty404")), "http status: 404");

  // A failing status is answered once the header is in; its body is never
  // waited for. A good status still waits for its body, within the time-out.
  server.on("/slow503", Reply::of("down for a while", 503).body_after(900ms));
  // The body is due after 900 ms but the request may take 250 ms. Waiting for it would give
  // "timeout: global", so seeing the status proves the early stop.
  EXPECT_EQ(failure_text(get("/slow503", 1 << 20, 250ms)), "http status: 503");
  server.on("/slow200", Reply::of("late body").body_after(900ms));
  EXPECT_EQ(failure_text(get("/slow200", 1 << 20, 250ms)), "timeout: global");
}

TEST_F(HttpAgentTest, GzipIsDecodedAndBrokenGzipFails) {
  // A single repeated letter compresses to a small fraction of its 50000 bytes, so the comparison
  // would fail if the body came through undecoded.
  const std::string text(50'000, 'a');
  server.on("/gz", Reply::of(text).gzipped());
  auto got = get("/gz");
  ASSERT_TRUE(got.has_value()) << failure_text(got);
  EXPECT_EQ(*got, text);

  server.on("/bad", Reply::of("this is not gzip at all").with_header("Content-Encoding", "gzip"));
  // Just the prefix is compared, since the rest is curl's own message.
  EXPECT_TRUE(failure_text(get("/bad")).starts_with("gzip decompression failed: ")) << failure_text(get("/bad"));
}

TEST_F(HttpAgentTest, BodyLimitCountsDecodedBytesWhateverTheFraming) {
  const std::string exact(1000, 'x');
  const std::string over(1001, 'x');
  struct Case {
    const char* name;
    Reply reply;
    bool fits;
  };
  // The limit below is 1000. A body of exactly 1000 bytes fits, as on_body refuses a piece only
  // when it is larger than what is left. The 1001 repeated letters take far less than 1000 bytes
  // once gzipped, so that case fails only if decoded bytes are counted.
  const std::vector<Case> cases = {
      {"exact", Reply::of(exact), true},
      {"one over", Reply::of(over), false},
      {"chunked over", Reply::of(std::string(100'000, 'y')).without_length(), false},
      {"gzip small on the wire", Reply::of(over).gzipped(), false},
      {"gzip chunked", Reply::of(std::string(1 << 20, 'z')).gzipped().without_length(), false},
      {"gzip exact", Reply::of(exact).gzipped(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case registers its reply under the same path, so it has to take the place of the one
    // before.
    server.on("/limit", c.reply);
    auto got = get("/limit", 1000);
    if (c.fits) {
      EXPECT_TRUE(got.has_value()) << failure_text(got);
    } else {
      EXPECT_EQ(failure_text(got), "the response body is larger than request limit: 1000");
    }
  }
}

TEST_F(HttpAgentTest, TextMustBeUtf8ButBytesNeedNot) {
  // 0xff and 0xfe occur nowhere in valid UTF-8. The same four bytes are then fetched with
  // get_bytes, which must hand them over unchanged.
  server.on("/bin", Reply::of(std::string("ok\xff\xfe", 4)));
  EXPECT_EQ(failure_text(get("/bin")), "io: stream did not contain valid UTF-8");
  HttpAgent agent(server.settings());
  auto bytes = agent.get_bytes(server.url("/bin"), 100);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(*bytes, std::string("ok\xff\xfe", 4));
}

TEST_F(HttpAgentTest, RedirectsFollowedUpToTen) {
  // /r<n> redirects to /r<n-1>; /r0 answers.
  for (int n = 0; n <= 11; ++n) {
    if (n == 0) {
      server.on("/r0", Reply::of("landed"));
    } else {
      server.on("/r" + std::to_string(n), testkit::redirect(server.url("/r" + std::to_string(n - 1))));
    }
  }
  // /r10 needs ten hops to reach /r0, exactly the agent's maximum; /r11 needs one more and fails.
  auto ten = get("/r10");
  ASSERT_TRUE(ten.has_value()) << failure_text(ten);
  EXPECT_EQ(*ten, "landed");
  EXPECT_EQ(failure_text(get("/r11")), "too many redirects");
}

TEST_F(HttpAgentTest, OnlyHttpsIsSpokenAlsoAfterARedirect) {
  server.on("/to-http", testkit::redirect("http://127.0.0.1:" + std::to_string(server.port()) + "/x"));
  server.on("/to-file", testkit::redirect("file:///etc/passwd"));
  server.on("/x", Reply::of("plain"));
  for (const char* path : {"/to-http", "/to-file"}) {
    auto got = get(path);
    ASSERT_FALSE(got.has_value()) << path;
    // The code is compared, not the text, because describe passes on curl's own wording for it.
    EXPECT_EQ(got.error().curl_code, static_cast<int>(CURLE_UNSUPPORTED_PROTOCOL)) << describe(got.error());
  }
  EXPECT_EQ(server.requests().size(), 2u);  // "/x" was never asked for
  // The redirects above are held back by CURLOPT_REDIR_PROTOCOLS_STR; these addresses, given
  // directly, by CURLOPT_PROTOCOLS_STR.
  HttpAgent agent(server.settings());
  for (const std::string& url :
       {std::string("file:///etc/hostname"), "http://127.0.0.1:" + std::to_string(server.port()) + "/x",
        std::string("ftp://127.0.0.1/x")}) {
    auto got = agent.get_bytes(url, 1000);
    ASSERT_FALSE(got.has_value()) << url;
    EXPECT_EQ(got.error().curl_code, static_cast<int>(CURLE_UNSUPPORTED_PROTOCOL)) << describe(got.error());
  }
}

TEST_F(HttpAgentTest, CertificatesAreVerified) {
  server.on("/x", Reply::of("secret"));
  ServiceSettings system_store = server.settings();
  // An empty ca_file makes the agent fall back to the system's trust store, which does not know
  // the test server's CA.
  system_store.ca_file.clear();
  auto untrusted = HttpAgent(system_store).get_text(server.url("/x"), 100);
  ASSERT_FALSE(untrusted.has_value());
  // Only tested for being non-empty, as the message depends on the TLS library in use.
  EXPECT_NE(describe(untrusted.error()), "");

  // The certificate names 127.0.0.1 only.
  auto wrong_name =
      HttpAgent(server.settings()).get_text("https://localhost:" + std::to_string(server.port()) + "/x", 100);
  // The CA is accepted here, so the refusal comes from the host name check alone.
  ASSERT_FALSE(wrong_name.has_value());
  EXPECT_EQ(wrong_name.error().curl_code, static_cast<int>(CURLE_PEER_FAILED_VERIFICATION))
      << describe(wrong_name.error());
}

TEST_F(HttpAgentTest, TimeoutConnectionAndBrokenBodies) {
  server.on("/slow", Reply::of("late").after(400ms));
  // The reply starts after 400 ms, well past the 100 ms allowed.
  EXPECT_EQ(failure_text(get("/slow", 100, 100ms)), "timeout: global");

  server.on("/cut", Reply::of("half").broken_off());
  EXPECT_TRUE(failure_text(get("/cut")).starts_with("io: ")) << failure_text(get("/cut"));

  // The padding alone is 70000 bytes, above the header limit of 64 * 1024 = 65536. The exact size
  // is left open because other header lines count too.
  server.on("/fat-header", Reply::of("x").with_header("X-Pad", std::string(70'000, 'p')));
  EXPECT_TRUE(failure_text(get("/fat-header")).starts_with("response header is too big: "))
      << failure_text(get("/fat-header"));

  HttpAgent agent(server.settings());
  // No server listens on this port, so the connection is refused before TLS or HTTP begins.
  auto refused = agent.get_text("https://127.0.0.1:" + std::to_string(testkit::closed_port()) + "/", 100);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(describe(refused.error()), "connection failed");
}

// The 500 makes the agent break off a transfer midway. The third request shows that the same
// handle still works afterwards and that the failure does not carry over.
TEST_F(HttpAgentTest, OneAgentServesSeveralRequests) {
  server.on("/a", Reply::of("A"));
  server.on("/b", Reply::of("", 500));
  HttpAgent agent(server.settings());
  EXPECT_EQ(agent.get_text(server.url("/a"), 10).value_or("?"), "A");
  EXPECT_FALSE(agent.get_text(server.url("/b"), 10).has_value());
  EXPECT_EQ(agent.get_text(server.url("/a"), 10).value_or("?"), "A");
  // Each call reached the server, the repeated /a included: the agent keeps no copy of earlier
  // bodies.
  EXPECT_EQ(server.requests().size(), 3u);
}

}  // namespace
}  // namespace lumvex::google_fonts
