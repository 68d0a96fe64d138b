#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lumvex-core/error/core_error.h"

namespace lumvex::google_fonts {

// Where the Google Fonts web service is and how requests to it are bounded.
// Tests point it at a local server with its own CA; certificate and host
// verification are always on.
struct ServiceSettings {
  std::string base_url = "https://fonts.google.com";
  std::filesystem::path ca_file;              // empty: the system's trust store
  std::chrono::milliseconds timeout{90'000};  // whole request, first byte to last
};

// One failed exchange with a web server.
struct HttpFailure {
  enum class Kind : std::uint8_t {
    Status,          // the server answered 400 to 599
    BodyTooLarge,    // decoded body past the request's limit
    HeaderTooLarge,  // response header past the agent's limit
    NotUtf8,         // a body read as text is not UTF-8
    Transport,       // anything curl reports
    Stopped,         // the receiver of a streamed body stopped the transfer
  };
  Kind kind = Kind::Transport;
  long status = 0;          // Status
  std::uint64_t size = 0;   // HeaderTooLarge: bytes received so far
  std::uint64_t limit = 0;  // BodyTooLarge, HeaderTooLarge
  int curl_code = 0;        // Transport: the CURLcode
  std::string detail;       // Transport: curl's error buffer, may be empty

  bool operator==(const HttpFailure&) const = default;
};

// The user's text for a failure, e.g. "http status: 503", "timeout: global".
std::string describe(const HttpFailure& failure);

// Whether the exchange ran out of its time.
bool timed_out(const HttpFailure& failure);

// The failure as CoreError::Network.
CoreError network_err(const HttpFailure& failure);

// Largest response header the agent reads, all lines of one response.
inline constexpr std::uint64_t kMaxHeaderBytes = 64 * 1024;

// One HTTPS client for one operation: GET only, https only (redirects too, at
// most 10), gzip asked for and decoded, user agent "Lumvex/0.1". Its
// connections close when it is dropped.
class HttpAgent {
 public:
  explicit HttpAgent(const ServiceSettings& settings);
  ~HttpAgent();
  HttpAgent(const HttpAgent&) = delete;
  HttpAgent& operator=(const HttpAgent&) = delete;

  // Receives a body piece by piece as it arrives; answers false to stop the
  // transfer (the exchange then fails as Stopped).
  using BodySink = std::function<bool(std::string_view piece)>;

  // Streams the body to `sink`, at most `limit` decoded bytes, so that no
  // more than a piece of it is held at a time. `timeout` replaces the
  // settings' time-out for this request when it is shorter. Answers the
  // number of bytes received.
  [[nodiscard]] std::expected<std::uint64_t, HttpFailure> get_streamed(
      const std::string& url, std::uint64_t limit, const BodySink& sink,
      std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  // The whole body, at most `limit` decoded bytes.
  [[nodiscard]] std::expected<std::string, HttpFailure> get_bytes(
      const std::string& url, std::uint64_t limit, std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  // As get_bytes, and the body must be UTF-8.
  [[nodiscard]] std::expected<std::string, HttpFailure> get_text(
      const std::string& url, std::uint64_t limit, std::optional<std::chrono::milliseconds> timeout = std::nullopt);

 private:
  void* handle_;  // CURL*
  ServiceSettings settings_;
};

// Percent-encodes every byte but the unreserved ones (A-Z a-z 0-9 - . _ ~).
std::string url_encode(std::string_view text);

}  // namespace lumvex::google_fonts
