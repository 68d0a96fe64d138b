// bench-deps: lumvex_vaq_app lumvex_platform_system lumvex_activation_testing
//
// The command layer end to end: requests go through the combined dispatcher
// and the task runtime to a 10,000-face library in a temporary folder, and
// every figure is taken from the request to its reply.
//
//   command_bench [--files N] [--faces F] [--runs R] [--calls C]
//
// Defaults: 5000 files of 2 faces each, median of 5 runs, 1000 small calls.
// The activator is an in-memory one; the largest font file under
// /usr/share/fonts is read in place, never changed.
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/commands/app_state.h"
#include "bench/bench_faces.h"
#include "lumvex-core/activation/testing/fake_activator.h"
#include "lumvex-core/scanner/faces/face_reader.h"
#include "platform/linux/system/system.h"
#include "shell/runtime/runtime.h"
#include "shell/shell.h"
#include "vaq-app/lib/vaq_handler.h"

namespace {

using namespace lumvex;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The shell as far as commands need it: state and the runtime; no windows.
class BenchApp final : public shell::AppHandle {
 public:
  shell::Runtime& runtime() override { return runtime_; }
  // Events go nowhere but report success, so a command that emits one carries on as if it had been
  // delivered.
  std::expected<void, shell::ShellError> emit(std::string_view, std::string_view) override { return {}; }
  std::expected<void, shell::ShellError> emit_to(std::string_view, std::string_view, std::string_view) override {
    return {};
  }
  // Shutting down in the destructor body runs while runtime_ and the base class are still whole;
  // member destruction comes only afterwards.
  ~BenchApp() override { runtime_.shutdown(); }

 private:
  shell::Runtime runtime_;
};

// Counts answers and wakes the waiter when the last one arrives.
struct Replies {
  std::mutex m;
  std::condition_variable cv;
  // Requests announced by expect() and not yet answered, guarded by m like the other counters.
  std::size_t pending = 0;
  std::size_t failures = 0;
  std::size_t bytes = 0;
  std::string first_failure;

  // The callback keeps a pointer to this object, so Replies must stay in place until every reply
  // made here has been sent.
  shell::Reply make() {
    return shell::Reply(
        [this](shell::Answer a) {
          std::lock_guard lk(m);
          if (a.kind == shell::Answer::Kind::Failure) {
            if (failures++ == 0) first_failure = a.text;
          }
          // Failure texts are counted too, so the total is a pure payload size only when nothing
          // failed.
          bytes += a.kind == shell::Answer::Kind::Bytes ? a.bytes.size() : a.text.size();
          if (--pending == 0) cv.notify_all();
        },
        nullptr);
  }
  // Call this before the matching send(). A reply that came first would take the unsigned count
  // below zero, and it would wrap to a huge value.
  void expect(std::size_t n) {
    std::lock_guard lk(m);
    pending += n;
  }
  // The predicate is tested before sleeping, so replies that all arrived earlier are not missed,
  // and a batch of zero calls returns at once.
  void wait() {
    std::unique_lock lk(m);
    cv.wait(lk, [&] { return pending == 0; });
  }
};

void send(BenchApp& app, Replies& replies, std::string name, std::string args) {
  shell::CommandRequest req{std::move(name), shell::JsonArgs{std::move(args)}, "main", replies.make()};
  // A request the handler does not take is still answered, as a failure. Without that, pending
  // would never fall to zero and wait() would hang.
  if (!lumvex_vaq_app_lib::invoke_handler(app, req)) req.reply.send(shell::Answer::failure("not found"));
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts its own copy. The list must not be empty; with an even count the upper middle is taken, so
// {1, 2, 3, 4} gives 3.
double median(std::vector<double> v) {
  std::ranges::sort(v);
  return v[v.size() / 2];
}

// The largest font file below `root` (symbolic links not followed).
std::optional<fs::path> largest_font(const fs::path& root) {
  std::optional<fs::path> best;
  std::uintmax_t best_size = 0;
  std::error_code ec;
  // ec is shared with the per-entry calls below, but increment() sets it anew before the condition
  // is tested. A file that can't be examined is therefore skipped, while a failed step ends the
  // walk with the best found so far.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string ext = it->path().extension().string();
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes of a non-ASCII name can be.
    std::ranges::transform(ext, ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext != ".ttf" && ext != ".otf" && ext != ".ttc" && ext != ".otc") continue;
    const std::uintmax_t size = it->file_size(ec);
    // Starting from 0 with a strict comparison, empty files are never chosen and the first of
    // several equal sizes stays.
    if (!ec && size > best_size) best = it->path(), best_size = size;
  }
  return best;
}

unsigned process_threads() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The label is 8 characters long and strtoul skips the blanks after it, so "Threads:  12"
    // gives 12.
    if (line.rfind("Threads:", 0) == 0) return static_cast<unsigned>(std::strtoul(line.c_str() + 8, nullptr, 10));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t files = 5000;
  std::uint32_t faces = 2;
  int runs = 5;
  std::size_t calls = 1000;
  // Arguments are read in flag and value pairs; unknown pairs and a last flag without a value are
  // ignored. Runs are held to at least 1 because median() needs a sample.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--files") files = std::strtoull(argv[i + 1], nullptr, 10);
    if (flag == "--faces") faces = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
    if (flag == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (flag == "--calls") calls = std::strtoull(argv[i + 1], nullptr, 10);
  }

  std::string tmpl = (fs::temp_directory_path() / "lumvex-command-bench-XXXXXX").string();
  // mkdtemp writes the final name over the X characters, so dir may be built from tmpl only after
  // this call.
  if (::mkdtemp(tmpl.data()) == nullptr) return 1;
  const fs::path dir = tmpl;
  int status = 0;
  {
    auto list = bench::make_files(files, faces, "/fonts");
    activation::PathSet available;
    for (const auto& f : list) available.insert(f.path);
    const std::optional<fs::path> big = largest_font("/usr/share/fonts");
    std::optional<models::Font> big_face;
    if (big) {
      auto read = scanner::parse_font_file(*big, models::FontSource::System, platform::face_system());
      if (read && !read->empty()) {
        // Copy the first face before the next statement moves the whole list out of read.
        big_face = read->front();
        list.push_back(
            scanner::ScannedFile{*big, std::move(*read), scanner::FileStamp::of(*big).value_or(scanner::FileStamp{})});
        available.insert(*big);
      }
    }

    auto db = db::LibraryDb::open(dir / "library.sqlite");
    if (!db || !db->replace_file_cache(list)) {
      std::fprintf(stderr, "store setup failed\n");
      return 1;
    }
    auto activator = std::make_unique<activation::testkit::FakeActivator>();
    activator->set_available(std::move(available));
    auto lib = library::Library::with_parts(std::move(*db), std::move(activator), dir, library::Environment{});
    if (!lib) {
      std::fprintf(stderr, "open failed: %s\n", lib.error().display().c_str());
      return 1;
    }
    // Take the count now: the library is moved into the application state just below.
    const std::size_t face_count = lib->fonts().size();
    BenchApp app;
    app.manage(std::make_shared<commands::AppState>(std::move(*lib)));
    Replies replies;

    // load_library, request to reply text.
    std::vector<double> load_ms;
    std::size_t load_bytes = 0;
    for (int r = 0; r < runs; ++r) {
      // Nothing is pending here, so the reset needs no lock, and bytes then holds this run's reply
      // alone.
      replies.bytes = 0;
      replies.expect(1);
      const auto start = Clock::now();
      send(app, replies, "load_library", "{}");
      replies.wait();
      load_ms.push_back(ms_since(start));
      load_bytes = replies.bytes;
    }

    // Many small commands at once: summaries and collection changes.
    replies.expect(1);
    send(app, replies, "create_collection", R"({"name":"Bench"})");
    replies.wait();
    std::string collection_id;
    {
      // The inner block releases the state before the batch starts, so this thread does not hold
      // it while commands run.
      auto held = app.state<commands::AppState>()->lock();
      auto list_now = (*held)->collections();
      if (list_now && !list_now->empty()) collection_id = list_now->front().id.to_string();
    }
    unsigned peak_process_threads = process_threads();
    std::vector<double> small_ms;
    for (int r = 0; r < runs; ++r) {
      // The whole batch is announced first, so the count can't touch zero between two sends.
      replies.expect(calls);
      const auto start = Clock::now();
      for (std::size_t i = 0; i < calls; ++i) {
        // Even numbers rename and odd ones ask for the summary: 1000 calls make 500 of each.
        if (i % 2) {
          send(app, replies, "get_library_summary", "{}");
        } else {
          send(app, replies, "rename_collection",
               R"({"id":")" + collection_id + R"(","name":"Bench )" + std::to_string(i) + "\"}");
        }
        // Sampled at 0, 64, 128 and so on, 16 times for 1000 calls. The sampling falls inside the
        // timed span, and a peak between samples goes unseen.
        if (i % 64 == 0) peak_process_threads = std::max(peak_process_threads, process_threads());
      }
      replies.wait();
      small_ms.push_back(ms_since(start));
    }
    // Taken before the font face reads, so they don't count towards the blocking peak reported
    // below.
    const shell::Runtime::Stats stats = app.runtime().stats();

    // read_font_face of the largest face on the machine.
    double face_ms = 0;
    std::size_t face_bytes = 0;
    if (big_face) {
      std::vector<double> t;
      for (int r = 0; r < runs; ++r) {
        replies.bytes = 0;
        replies.expect(1);
        const auto start = Clock::now();
        send(app, replies, "read_font_face", "{\"fontId\":\"" + big_face->id.to_string() + "\"}");
        replies.wait();
        t.push_back(ms_since(start));
        face_bytes = replies.bytes;
      }
      face_ms = median(t);
    }

    // Failed calls don't stop the report: the figures are still printed, and the exit status
    // becomes 1.
    if (replies.failures) {
      std::fprintf(stderr, "%zu calls failed, first: %s\n", replies.failures, replies.first_failure.c_str());
      status = 1;
    }
    const double load = median(load_ms);
    const double small = median(small_ms);
    std::printf("library: %zu faces, median of %d runs\n", face_count, runs);
    std::printf("load_library, request to reply     %9.2f ms   (goal < 100 ms)  JSON %.1f KiB\n", load,
                static_cast<double>(load_bytes) / 1024.0);
    std::printf("%zu small commands at once         %9.2f ms   (goal < 1000 ms)\n", calls, small);
    std::printf(
        "  threads: %u workers, %u blocking at most, %u in the process at most   (goal: workers = processors, "
        "no blocking thread for task commands)\n",
        stats.workers, stats.blocking_peak, peak_process_threads);
    if (big_face) {
      // Megabytes here are decimal: 20,000,000 bytes in 50 ms is 20 / 0.05 = 400 MB/s. A time of
      // zero prints 0 instead of dividing.
      std::printf("read_font_face %s   %9.2f ms   %.1f MB/s   (goal > 200 MB/s)  %zu bytes\n",
                  big_face->path.filename().c_str(), face_ms,
                  face_ms > 0 ? static_cast<double>(face_bytes) / 1e6 / (face_ms / 1000.0) : 0.0, face_bytes);
    } else {
      std::printf("read_font_face: no font file under /usr/share/fonts\n");
    }
  }
  std::error_code ec;
  // The block above has ended, so its database and application objects are destroyed before their
  // folder is removed. With ec, a failed removal neither throws nor changes the status.
  fs::remove_all(dir, ec);
  return status;
}
