/*
 * Runs HTTPS GET requests through one reused libcurl handle and turns each outcome into a byte
 * count, a body or an HttpFailure. get_text builds on get_bytes, which builds on get_streamed,
 * where the handle is set up and the transfer runs. During the transfer curl calls on_header and
 * on_body, which share one Transfer record: they end the exchange early and note the reason in it.
 * get_streamed reads that record before curl's own result, because a stop by a callback looks to
 * curl like a plain write error.
 */
#include "lumvex-core/google_fonts/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "lumvex-core/util/utf8.h"

namespace lumvex::google_fonts {

namespace {

constexpr const char* kUserAgent = "Lumvex/0.1";
// Typed long because curl_easy_setopt is variadic and reads numeric options as long; an int would
// not be converted.
constexpr long kMaxRedirects = 10;

// curl_global_init has to come before the first handle. call_once keeps it to a single run even
// when agents are built on several threads.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State of one request, shared by the callbacks and get_streamed. It is built afresh for each
// request, so no count or flag carries over to the next one on the same handle.
struct Transfer {
  CURL* handle = nullptr;
  const HttpAgent::BodySink* sink = nullptr;
  std::uint64_t received = 0;
  bool sink_stopped = false;
  std::uint64_t limit = 0;
  bool status_checked = false;
  long failing_status = 0;
  bool body_too_large = false;
  std::uint64_t header_bytes = 0;
  bool header_too_large = false;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t len = size * count;
  if (!t.status_checked) {
    t.status_checked = true;
    long code = 0;
    curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 400 && code <= 599) {
      t.failing_status = code;
      // For an empty piece 0 would equal len and count as success, hence the 1.
      return len == 0 ? 1 : 0;  // anything but len stops the transfer
    }
  }
  // Counted on decoded bytes: a compressed body or one of unknown length
  // cannot slip past the limit.
  if (static_cast<std::uint64_t>(len) > t.limit - t.received) {
    // received stays at or below limit, so the unsigned subtraction above cannot wrap. With limit
    // 1000 and 900 received, a piece of 100 passes; one of 101 is refused whole and the sink sees
    // none of it.
    t.body_too_large = true;
    return len == 0 ? 1 : 0;
  }
  t.received += len;
  if (len > 0 && !(*t.sink)(std::string_view(data, len))) {
    t.sink_stopped = true;
    return 0;
  }
  return len;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t len = size * count;
  // Each response of a redirect chain starts with its status line.
  if (len >= 5 && std::memcmp(data, "HTTP/", 5) == 0) t.header_bytes = 0;
  // Added before the check, so the size reported in the failure includes the line that crossed the
  // limit.
  t.header_bytes += len;
  if (t.header_bytes > kMaxHeaderBytes) {
    t.header_too_large = true;
    return len == 0 ? 1 : 0;
  }
  // The blank line ends a response's header: a failing status stops the
  // exchange here, without waiting for (or reading) its body.
  const bool header_done = (len == 2 && data[0] == '\r' && data[1] == '\n') || (len == 1 && data[0] == '\n');
  if (header_done && t.failing_status == 0) {
    long code = 0;
    curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 400 && code <= 599) {
      t.failing_status = code;
      t.status_checked = true;
      // The blank line is one or two bytes long, so 0 differs from len and ends the transfer.
      return 0;
    }
  }
  return len;
}

// Copies errbuf into a string, so the failure outlives the caller's stack buffer.
HttpFailure transport(CURLcode code, const char* errbuf) {
  HttpFailure f;
  f.kind = HttpFailure::Kind::Transport;
  f.curl_code = static_cast<int>(code);
  f.detail = errbuf;
  return f;
}

}  // namespace

std::string describe(const HttpFailure& f) {
  switch (f.kind) {
    case HttpFailure::Kind::Status: return "http status: " + std::to_string(f.status);
    case HttpFailure::Kind::BodyTooLarge:
      return "the response body is larger than request limit: " + std::to_string(f.limit);
    case HttpFailure::Kind::HeaderTooLarge:
      return "response header is too big: " + std::to_string(f.size) + " > " + std::to_string(f.limit);
    case HttpFailure::Kind::NotUtf8: return "io: stream did not contain valid UTF-8";
    case HttpFailure::Kind::Stopped: return "the transfer was stopped by its receiver";
    case HttpFailure::Kind::Transport: break;
  }
  // Transport is the one kind that leaves the switch above without returning. Common codes get a
  // fixed wording; the rest show curl's text.
  const auto code = static_cast<CURLcode>(f.curl_code);
  const std::string own = f.detail.empty() ? std::string(curl_easy_strerror(code)) : f.detail;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return "timeout: global";
    case CURLE_COULDNT_RESOLVE_HOST: return "host not found";
    case CURLE_COULDNT_CONNECT: return "connection failed";
    case CURLE_TOO_MANY_REDIRECTS: return "too many redirects";
    case CURLE_BAD_CONTENT_ENCODING: return "gzip decompression failed: " + own;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING: return "io: " + own;
    default:
      // TLS failures and everything else: curl's own description.
      return own;
  }
}

bool timed_out(const HttpFailure& failure) {
  return failure.kind == HttpFailure::Kind::Transport && failure.curl_code == CURLE_OPERATION_TIMEDOUT;
}

CoreError network_err(const HttpFailure& failure) { return CoreError::network(describe(failure)); }

// A handle that could not be created is not reported here: get_streamed finds it null and answers
// CURLE_FAILED_INIT.
HttpAgent::HttpAgent(const ServiceSettings& settings) : handle_(nullptr), settings_(settings) {
  global_init();
  handle_ = curl_easy_init();
}

HttpAgent::~HttpAgent() {
  if (handle_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(handle_));
}

std::expected<std::uint64_t, HttpFailure> HttpAgent::get_streamed(const std::string& url, std::uint64_t limit,
                                                                  const BodySink& sink,
                                                                  std::optional<std::chrono::milliseconds> timeout) {
  // Zeroed so that detail is empty when curl writes no message; describe then falls back to
  // curl_easy_strerror.
  char errbuf[CURL_ERROR_SIZE] = {};
  auto* h = static_cast<CURL*>(handle_);
  if (h == nullptr) return std::unexpected(transport(CURLE_FAILED_INIT, ""));

  Transfer t;
  t.handle = h;
  t.sink = &sink;
  t.limit = limit;

  curl_easy_reset(h);  // keeps the connection cache, clears the last request's options
  // With settings of 90000 ms, a timeout of 250 ms gives 250, one of 0 gives 1, and one of 120000
  // leaves 90000.
  long timeout_ms = static_cast<long>(settings_.timeout.count());
  if (timeout && *timeout < settings_.timeout) {
    // curl takes 0 as no time-out at all: the shortest one it keeps instead.
    timeout_ms = std::max(1L, static_cast<long>(timeout->count()));
  }
  // One refused option makes ok false for good, and the request is then not sent; it cannot run
  // without, say, the https restriction.
  bool ok = curl_easy_setopt(h, CURLOPT_URL, url.c_str()) == CURLE_OK;
  ok &= curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf) == CURLE_OK;
  ok &= curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  ok &= curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent) == CURLE_OK;
  ok &= curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout_ms) == CURLE_OK;
  // Keeps curl from using signals for time-outs, which would be a hazard in a program with several
  // threads.
  ok &= curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok &= curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
  ok &= curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK;
  // Addresses come from outside (download lists, redirects): https and nothing else.
  ok &= curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
  ok &= curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK;
  // Makes curl both ask for gzip and decode it, so on_body receives decoded bytes.
  ok &= curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip") == CURLE_OK;
  ok &= curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
  ok &= curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
  if (!settings_.ca_file.empty()) {
    ok &= curl_easy_setopt(h, CURLOPT_CAINFO, settings_.ca_file.c_str()) == CURLE_OK;
  }
  ok &= curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body) == CURLE_OK;
  ok &= curl_easy_setopt(h, CURLOPT_WRITEDATA, &t) == CURLE_OK;
  ok &= curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header) == CURLE_OK;
  ok &= curl_easy_setopt(h, CURLOPT_HEADERDATA, &t) == CURLE_OK;
  if (!ok) {
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    return std::unexpected(transport(CURLE_FAILED_INIT, "the HTTPS client could not be set up"));
  }

  const CURLcode rc = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // The buffer dies with this frame; the handle must not keep pointing at it.
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);

  HttpFailure f;
  // For a 503 on_header stops the transfer, so rc is a write error while failing_status holds 503.
  // The recorded reasons are therefore tested before rc.
  if (t.failing_status != 0 || (rc == CURLE_OK && status >= 400 && status <= 599)) {
    f.kind = HttpFailure::Kind::Status;
    f.status = t.failing_status != 0 ? t.failing_status : status;
    return std::unexpected(f);
  }
  if (t.body_too_large) {
    f.kind = HttpFailure::Kind::BodyTooLarge;
    f.limit = limit;
    return std::unexpected(f);
  }
  if (t.header_too_large) {
    f.kind = HttpFailure::Kind::HeaderTooLarge;
    f.size = t.header_bytes;
    f.limit = kMaxHeaderBytes;
    return std::unexpected(f);
  }
  if (t.sink_stopped) {
    f.kind = HttpFailure::Kind::Stopped;
    return std::unexpected(f);
  }
  // The handle has let go of errbuf, but its text is still there to be copied.
  if (rc != CURLE_OK) return std::unexpected(transport(rc, errbuf));
  return t.received;
}

std::expected<std::string, HttpFailure> HttpAgent::get_bytes(const std::string& url, std::uint64_t limit,
                                                             std::optional<std::chrono::milliseconds> timeout) {
  std::string body;
  // This sink accepts each piece, so get_bytes does not fail as Stopped. If the transfer fails
  // midway, the partial body is dropped.
  const BodySink append = [&body](std::string_view piece) {
    body.append(piece);
    return true;
  };
  auto got = get_streamed(url, limit, append, timeout);
  if (!got) return std::unexpected(std::move(got.error()));
  return body;
}

std::expected<std::string, HttpFailure> HttpAgent::get_text(const std::string& url, std::uint64_t limit,
                                                            std::optional<std::chrono::milliseconds> timeout) {
  auto body = get_bytes(url, limit, timeout);
  // Checked on the complete body: a character split across two pieces would look invalid in either
  // one.
  if (body && !utf8::is_valid(*body)) {
    HttpFailure f;
    f.kind = HttpFailure::Kind::NotUtf8;
    return std::unexpected(f);
  }
  return body;
}

std::string url_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Worst case: each byte becomes three characters.
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    // A plain char may be negative from 0x80 up, which would give a negative index into kHex.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out.push_back(ch);
    } else {
      out.push_back('%');
      // High half first: '+' is 0x2B and becomes "%2B". A space becomes "%20", and '/' is encoded
      // too, so pass single components, not a whole URL.
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

}  // namespace lumvex::google_fonts
