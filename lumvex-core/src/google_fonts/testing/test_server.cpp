// cpp-httplib as Debian builds it (TLS, zlib and brotli on).
#define CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#include <httplib.h>

#include "lumvex-core/google_fonts/testing/test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace lumvex::google_fonts::testkit {

namespace {

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "test server: %s\n", what);
  std::abort();
}

// The value is in OpenSSL's configuration syntax. The context names issuer and subject because
// "hash" and "keyid" are worked out from those certificates. X509_add_ext stores a copy, so the
// extension made here is freed.
void add_ext(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr || X509_add_ext(cert, ext, -1) != 1) die("certificate extension");
  X509_EXTENSION_free(ext);
}

// A null issuer makes a self-signed CA, and issuer_key is then not used; otherwise the result is a
// server certificate signed with issuer_key. The caller owns the certificate returned.
X509* make_cert(EVP_PKEY* key, const char* cn, long serial, X509* issuer, EVP_PKEY* issuer_key) {
  X509* cert = X509_new();
  if (cert == nullptr) die("X509_new");
  // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Valid from an hour ago, which tolerates small clock differences, until 7 * 86400 = 604800
  // seconds (one week) from now.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  const bool is_ca = issuer == nullptr;
  X509* signer = is_ca ? cert : issuer;
  // For the CA the signer is the certificate itself, so its subject has to be filled in before it
  // is copied as issuer.
  X509_set_issuer_name(cert, X509_get_subject_name(signer));
  // The subject key identifier goes in first: for the self-signed CA, the authority key identifier
  // on the next line is read from it.
  add_ext(cert, signer, NID_subject_key_identifier, "hash");
  add_ext(cert, signer, NID_authority_key_identifier, "keyid:always");
  if (is_ca) {
    add_ext(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
    add_ext(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_ext(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
    add_ext(cert, signer, NID_key_usage, "critical,digitalSignature");
    add_ext(cert, signer, NID_ext_key_usage, "serverAuth");
    // Clients connect by address, and host checking compares an IP address with this entry.
    add_ext(cert, signer, NID_subject_alt_name, "IP:127.0.0.1");
  }
  // Signing comes last because the signature covers the names, dates and extensions set above.
  if (X509_sign(cert, is_ca ? key : issuer_key, EVP_sha256()) == 0) die("X509_sign");
  return cert;
}

struct Pki {
  EVP_PKEY* ca_key = nullptr;
  X509* ca = nullptr;
  EVP_PKEY* server_key = nullptr;
  X509* server = nullptr;
  std::filesystem::path ca_file;
  // The process that created the folder; a forked child inherits this value but has another pid,
  // which the destructor compares.
  pid_t made_by = 0;

  Pki() = default;
  Pki(const Pki&) = delete;
  Pki& operator=(const Pki&) = delete;
  // The CA's folder goes when the process ends; a child process that ends
  // (it shares the folder with its parent) leaves it to the parent.
  ~Pki() {
    // An empty path means pki() never got as far as making the folder, so there is nothing to
    // remove.
    if (ca_file.empty() || ::getpid() != made_by) return;
    // The error_code form keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(ca_file.parent_path(), ec);
  }
};

// Makes keys, certificates and CA file on the first call; later calls return the same object.
// Being a static, it is destroyed at normal process exit, which is when the folder goes.
const Pki& pki() {
  static Pki made;
  static std::once_flag once;
  std::call_once(once, [] {
    Pki& p = made;
    p.ca_key = EVP_EC_gen("P-256");
    p.server_key = EVP_EC_gen("P-256");
    if (p.ca_key == nullptr || p.server_key == nullptr) die("EVP_EC_gen");
    p.ca = make_cert(p.ca_key, "Lumvex Test CA", 1, nullptr, nullptr);
    p.server = make_cert(p.server_key, "127.0.0.1", 2, p.ca, p.ca_key);

    // mkdtemp replaces the six X characters in place, so afterwards tmpl holds the name of the
    // real folder.
    std::string tmpl = (std::filesystem::temp_directory_path() / "lumvex-test-ca-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) die("mkdtemp");
    p.ca_file = std::filesystem::path(tmpl) / "ca.pem";
    p.made_by = ::getpid();
    FILE* f = std::fopen(p.ca_file.c_str(), "w");
    if (f == nullptr || PEM_write_X509(f, p.ca) != 1) die("writing the CA file");
    std::fclose(f);
  });
  return made;
}

}  // namespace

// Compares names without regard to case, as HTTP requires, and returns the first match. A header
// that is absent and one with an empty value both give an empty string.
std::string SeenRequest::header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
  }
  return {};
}

const std::filesystem::path& test_ca_file() { return pki().ca_file; }

// The server's threads run answer() while the test thread calls on() and requests(); the mutex
// guards the two things they share, handlers and seen.
struct TestServer::Impl {
  httplib::SSLServer server{pki().server, pki().server_key};
  std::thread thread;
  int port = 0;
  mutable std::mutex mutex;
  std::map<std::string, Handler> handlers;
  std::vector<SeenRequest> seen;

  // Records the request, finds its handler by exact path, then turns the Reply into a response.
  // The body modes are tried in a fixed order and the first that is set wins: with both halfway
  // and chunked set, for example, only halfway takes effect.
  void answer(const httplib::Request& req, httplib::Response& res) {
    SeenRequest r;
    r.method = req.method;
    r.path = req.path;
    for (const auto& [k, v] : req.params) r.params.emplace(k, v);
    for (const auto& [k, v] : req.headers) r.headers.emplace(k, v);
    Handler h;
    {
      std::lock_guard lock(mutex);
      // Stored before the lookup, so requests that end in 404 also show up in requests().
      seen.push_back(r);
      const auto it = handlers.find(req.path);
      // The handler is copied and called after the lock is released, so it may itself call on() or
      // requests() without deadlock, and a slow one does not hold up other requests.
      if (it != handlers.end()) h = it->second;
    }
    if (!h) {
      res.status = 404;
      res.set_content("not here", "text/plain");
      return;
    }
    const Reply reply = h(r);
    if (reply.delay.count() > 0) std::this_thread::sleep_for(reply.delay);
    res.status = reply.status;
    for (const auto& [k, v] : reply.headers) res.set_header(k, v);
    if (reply.generated_size > 0) {
      // A body longer than generated_size is cut to it: 5 bytes with a size of 3 send 3.
      const std::string head = reply.body.substr(0, static_cast<std::size_t>(reply.generated_size));
      const std::uint64_t size = reply.generated_size;
      res.set_content_provider(static_cast<std::size_t>(size), reply.content_type,
                               [head, size](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 constexpr std::size_t kPiece = 64 * 1024;
                                 static const std::string filler(kPiece, 'x');
                                 if (offset < head.size())
                                   return sink.write(head.data() + offset, head.size() - offset);
                                 // The last piece is only what remains: for a size of 100000 and a
                                 // 10-byte head, the filler comes as 65536 and then 34454 bytes.
                                 const auto n =
                                     static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, size - offset));
                                 return sink.write(filler.data(), n);
                               });
    } else if (reply.halfway) {
      const std::string body = reply.body;
      auto hook = reply.halfway;
      // Shared through a pointer, so that copies of the provider see one flag and the hook runs
      // once.
      auto called = std::make_shared<bool>(false);
      res.set_content_provider(body.size(), reply.content_type,
                               [body, hook, called](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 const std::size_t half = body.size() / 2;
                                 // With 10 bytes, the first call sends 5; the next starts at
                                 // offset 5, runs the hook and sends the other 5. A 1-byte body
                                 // has half 0, so the hook runs before anything is sent.
                                 if (offset < half) return sink.write(body.data() + offset, half - offset);
                                 if (!*called) {
                                   *called = true;
                                   hook();
                                 }
                                 return sink.write(body.data() + offset, body.size() - offset);
                               });
    } else if (reply.cut_short) {
      const std::string body = reply.body;
      // A 100-byte body is announced as 200: the first call sends the 100, and the second, at
      // offset 100, returns false.
      res.set_content_provider(body.size() * 2, reply.content_type,
                               [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset == 0) sink.write(body.data(), body.size());
                                 return offset == 0;  // false closes the connection
                               });
    } else if (reply.body_delay.count() > 0) {
      const std::string body = reply.body;
      const auto wait = reply.body_delay;
      res.set_content_provider(body.size(), reply.content_type,
                               [body, wait](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset == 0) std::this_thread::sleep_for(wait);
                                 return sink.write(body.data() + offset, body.size() - offset);
                               });
    } else if (reply.chunked) {
      const std::string body = reply.body;
      // Without a length the provider itself must signal the end through done(). 40000 bytes go
      // out as 16384, 16384 and 7232, and the next call finishes.
      res.set_chunked_content_provider(reply.content_type, [body](std::size_t offset, httplib::DataSink& sink) {
        constexpr std::size_t kPiece = 16 * 1024;
        if (offset >= body.size()) {
          sink.done();
          return true;
        }
        const std::size_t n = std::min(kPiece, body.size() - offset);
        return sink.write(body.data() + offset, n);
      });
    } else {
      res.set_content(reply.body, reply.content_type);
    }
  }
};

TestServer::TestServer() : impl_(std::make_unique<Impl>()) {
  // The server is on the loopback address: a proxy from the environment
  // would only get in the way.
  static std::once_flag no_proxy;
  std::call_once(no_proxy, [] {
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "http_proxy"}) ::unsetenv(name);
  });
  if (!impl_->server.is_valid()) die("SSL server setup");
  impl_->server.set_keep_alive_timeout(1);
  // The pattern matches any GET path, so answer() alone decides between a handler and 404.
  impl_->server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { impl_->answer(req, res); });
  // Binding happens before the thread starts, so the port is already known when the constructor
  // returns.
  impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) die("bind");
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // Waits for the loop to run, for about a second at most (500 times 2 ms), because the
  // destructor's stop() acts only on a running server.
  for (int i = 0; i < 500 && !impl_->server.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TestServer::~TestServer() {
  // stop() makes listen_after_bind() return; joining before it would wait forever.
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

void TestServer::on(const std::string& path, Reply reply) {
  on(path, [reply](const SeenRequest&) { return reply; });
}

// Replaces an earlier handler for the same path, and may be called while the server is answering.
void TestServer::on(const std::string& path, Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->handlers[path] = std::move(handler);
}

int TestServer::port() const { return impl_->port; }

std::string TestServer::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(impl_->port) + std::string(path);
}

ServiceSettings TestServer::settings(std::chrono::milliseconds timeout) const {
  ServiceSettings s;
  s.base_url = url("");
  s.ca_file = test_ca_file();
  s.timeout = timeout;
  return s;
}

// Returns a copy made under the lock, so the caller can walk it while more requests arrive.
std::vector<SeenRequest> TestServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->seen;
}

std::string gzip(std::string_view bytes) {
  z_stream zs{};
  // Adding 16 to the window bits of 15 asks zlib for a gzip wrapper instead of its own format.
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) die("deflateInit2");
  // The whole output must fit at once, since the single deflate call below has to reach
  // Z_STREAM_END.
  std::string out(deflateBound(&zs, static_cast<uLong>(bytes.size())) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  zs.avail_in = static_cast<uInt>(bytes.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  if (deflate(&zs, Z_FINISH) != Z_STREAM_END) die("deflate");
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

Reply Reply::gzipped() const {
  Reply r = with_header("Content-Encoding", "gzip");
  r.body = gzip(body);
  return r;
}

int closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) die("socket");
  // The port stays zero, which lets the system pick a free one; getsockname then reads which it
  // was.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    die("bind");
  }
  const int port = ntohs(addr.sin_port);
  ::close(fd);
  return port;
}

}  // namespace lumvex::google_fonts::testkit
