#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumvex-core/google_fonts/http.h"

namespace lumvex::google_fonts::testkit {

// A canned answer of the test server.
struct Reply {
  int status = 200;
  std::string body;
  // Not a compressible type, so the server never compresses on its own.
  std::string content_type = "application/octet-stream";
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds delay{0};       // before answering
  bool chunked = false;                     // body without a length
  bool cut_short = false;                   // promise twice the body, send it, close
  std::chrono::milliseconds body_delay{0};  // after the header, before the body
  // Called once the first half of the body is sent, before the rest is.
  std::function<void()> halfway;
  // With a size: the body is `body` followed by filler bytes up to this
  // many, made piece by piece as it is sent (never held whole).
  std::uint64_t generated_size = 0;

  static Reply of(std::string body_bytes, int status_code = 200) {
    Reply r;
    r.body = std::move(body_bytes);
    r.status = status_code;
    return r;
  }
  Reply with_header(std::string name, std::string value) const {
    Reply r = *this;
    r.headers.emplace_back(std::move(name), std::move(value));
    return r;
  }
  Reply gzipped() const;  // body gzip-compressed, with Content-Encoding: gzip
  Reply after(std::chrono::milliseconds d) const {
    Reply r = *this;
    r.delay = d;
    return r;
  }
  Reply body_after(std::chrono::milliseconds d) const {
    Reply r = *this;
    r.body_delay = d;
    return r;
  }
  Reply without_length() const {
    Reply r = *this;
    r.chunked = true;
    return r;
  }
  Reply broken_off() const {
    Reply r = *this;
    r.cut_short = true;
    return r;
  }
  Reply pausing_halfway(std::function<void()> hook) const {
    Reply r = *this;
    r.halfway = std::move(hook);
    return r;
  }
  // A body of `size` bytes that begins with `head`.
  static Reply generated(std::string head, std::uint64_t size) {
    Reply r = of(std::move(head));
    r.generated_size = size;
    return r;
  }
};

// A redirect to `location`.
inline Reply redirect(std::string location, int status = 302) {
  return Reply::of("", status).with_header("Location", std::move(location));
}

// One request as the server saw it.
struct SeenRequest {
  std::string method;
  std::string path;
  std::multimap<std::string, std::string> params;
  std::multimap<std::string, std::string> headers;  // names as sent
  std::string header(const std::string& name) const;
};

using Handler = std::function<Reply(const SeenRequest&)>;

// An HTTPS server on 127.0.0.1 (a free port) inside the test process, with a
// certificate for the IP 127.0.0.1 signed by a CA made when the process first
// needs it. Unknown paths answer 404.
class TestServer {
 public:
  TestServer();
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  void on(const std::string& path, Reply reply);
  void on(const std::string& path, Handler handler);

  int port() const;
  std::string url(std::string_view path) const;  // "https://127.0.0.1:<port>" + path
  // Points at this server, trusting the test CA, with the given time-out.
  ServiceSettings settings(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  std::vector<SeenRequest> requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The PEM file of the test CA (made once per process in a fresh temp folder).
const std::filesystem::path& test_ca_file();

// gzip (RFC 1952) of the bytes.
std::string gzip(std::string_view bytes);

// A port on 127.0.0.1 where nothing listens (bound, then released).
int closed_port();

}  // namespace lumvex::google_fonts::testkit
