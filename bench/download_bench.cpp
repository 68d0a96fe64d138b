// bench-deps: lumvex_google_fonts lumvex_google_fonts_testing
//
// Memory of one family download: GoogleFontsClient::download_family against
// the in-process HTTPS test server, whose bodies are made piece by piece as
// they are sent, so that the process's peak resident size grows only by what
// the download itself holds. Two downloads: three large font files, and one
// body past the per-file limit (refused).
//
//   download_bench [--mib M]
//
// Default: files of 150 MiB. Everything is written to a temporary folder that
// is removed at the end.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lumvex-core/google_fonts/client.h"
#include "lumvex-core/google_fonts/download.h"
#include "lumvex-core/google_fonts/testing/test_server.h"
#include "lumvex-core/util/testing/temp_dir.h"

namespace {

using namespace lumvex;
using google_fonts::testkit::Reply;

double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t mib = 150;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--mib") mib = std::strtoull(argv[i + 1], nullptr, 10);
  }
  const std::uint64_t size = mib * 1024 * 1024;
  const std::uint64_t over = google_fonts::kFontFileLimit + 1024 * 1024;

  testkit::TempDir dir("lumvex-download-bench");
  google_fonts::testkit::TestServer server;
  std::string list = "{\"manifest\":{\"fileRefs\":[";
  for (int i = 0; i < 3; ++i) {
    const std::string path = "/files/big" + std::to_string(i);
    if (i) list += ',';
    list += "{\"filename\":\"Big" + std::to_string(i) + ".ttf\",\"url\":\"" + server.url(path) + "\"}";
    server.on(path, Reply::generated("OTTO", size));
  }
  list += "]}}";
  server.on("/download/list", [&](const google_fonts::testkit::SeenRequest& r) {
    const auto family = r.params.find("family");
    if (family != r.params.end() && family->second == "Over") {
      return Reply::of("{\"manifest\":{\"fileRefs\":[{\"filename\":\"Over.ttf\",\"url\":\"" +
                       server.url("/files/over") + "\"}]}}");
    }
    if (family != r.params.end() && family->second == "Small") {
      return Reply::of("{\"manifest\":{\"fileRefs\":[{\"filename\":\"S.ttf\",\"url\":\"" + server.url("/files/small") +
                       "\"}]}}");
    }
    return Reply::of(list);
  });
  server.on("/files/over", Reply::generated("OTTO", over));
  server.on("/files/small", Reply::generated("OTTO", 1024));

  const google_fonts::GoogleFontsClient client(dir / "data", server.settings(std::chrono::minutes(10)));
  const auto root = dir / "data" / "Google Fonts";
  // A first small download sets up TLS and the server's threads.
  if (!client.download_family("Small", root, false)) return 1;

  const double base = peak_rss_mib();
  auto t0 = std::chrono::steady_clock::now();
  auto big = client.download_family("Big", root, false);
  const double big_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (!big || big->size() != 3) {
    std::fprintf(stderr, "download failed: %s\n", big ? "wrong files" : big.error().display().c_str());
    return 1;
  }
  const double after_big = peak_rss_mib();
  auto refused = client.download_family("Over", root, false);
  if (refused) {
    std::fprintf(stderr, "a body past the limit was kept\n");
    return 1;
  }
  const double after_over = peak_rss_mib();

  const double limit_mib = static_cast<double>(google_fonts::kFontFileLimit) / (1024.0 * 1024.0);
  std::printf(
      "download of 3 x %llu MiB in %.1f s: peak memory grew by %.1f MiB (goal: at most one body limit, %.0f MiB)\n",
      static_cast<unsigned long long>(mib), big_s, after_big - base, limit_mib);
  std::printf(
      "a body of %.0f MiB, past the limit, refused (%s): peak memory grew by %.1f MiB more (goal: at most one body "
      "limit)\n",
      static_cast<double>(over) / (1024.0 * 1024.0), refused.error().display().c_str(), after_over - after_big);
  return 0;
}
