#pragma once

// A face reader for scans that a test steers: it can hold every read at a
// gate, fail by throwing, and counts the files it reads. Each file reads as
// one face whose family is the file's stem. Copies share one state.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "lumvex-core/library/testing/library_rig.h"
#include "lumvex-core/scanner/discovery/scan.h"

namespace lumvex::commands::testkit {

// Polls `pred` until it holds or the time is up; answers its last value.
template <class Pred>
bool eventually(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return pred();
}

struct SteeredReader {
  struct State {
    std::mutex m;
    std::condition_variable cv;
    bool gated = false;
    bool open = false;
    int entered = 0;
    std::atomic<bool> explode{false};
    std::atomic<int> reads{0};
  };
  std::shared_ptr<State> s = std::make_shared<State>();

  scanner::ScanOptions options() const {
    scanner::ScanOptions o;
    o.processors = 2;
    o.parse = [st = s](const std::filesystem::path& path, models::FontSource source) -> Result<std::vector<models::Font>> {
      st->reads++;
      {
        std::unique_lock lk(st->m);
        st->entered++;
        st->cv.notify_all();
        if (st->gated) st->cv.wait_for(lk, std::chrono::seconds(20), [&] { return st->open; });
      }
      if (st->explode) throw std::runtime_error("reader exploded");
      library::testkit::FaceOptions fo;
      fo.source = source;
      return std::vector{library::testkit::make_face(path, 0, path.stem().string(), fo)};
    };
    return o;
  }
  void gate() {
    std::lock_guard lk(s->m);
    s->gated = true;
  }
  bool wait_entered(int n = 1) {
    std::unique_lock lk(s->m);
    return s->cv.wait_for(lk, std::chrono::seconds(10), [&] { return s->entered >= n; });
  }
  void release() {
    std::lock_guard lk(s->m);
    s->open = true;
    s->cv.notify_all();
  }
};

}  // namespace lumvex::commands::testkit
