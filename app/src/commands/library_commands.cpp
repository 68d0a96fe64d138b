#include <stdexcept>
#include <utility>

#include "app/commands/commands.h"

namespace lumvex::commands {

namespace {

// Clears the scan flag however the rescan that set it ends.
class ScanFlagGuard {
 public:
  explicit ScanFlagGuard(std::atomic<bool>& flag) : flag_(flag) {}
  ~ScanFlagGuard() { flag_.store(false); }
  ScanFlagGuard(const ScanFlagGuard&) = delete;
  ScanFlagGuard& operator=(const ScanFlagGuard&) = delete;

 private:
  std::atomic<bool>& flag_;
};

Outcome<models::LibrarySnapshot> current_snapshot(AppState& state) {
  auto lib = state.lock();
  if (!lib) return failure(std::move(lib.error()));
  auto snapshot = (*lib)->snapshot();
  if (!snapshot) return failure(err(snapshot.error()));
  return std::move(*snapshot);
}

}  // namespace

void load_library(shell::AppHandle& app, shell::CommandRequest request) {
  const std::shared_ptr<AppState> state = state_of(app);
  // The snapshot is a copy; it is written out after the lock is released.
  answer_json(request.reply, current_snapshot(*state));
}

void get_library_summary(shell::AppHandle& app, shell::CommandRequest request) {
  const std::shared_ptr<AppState> state = state_of(app);
  Outcome<models::LibrarySummary> summary = [&]() -> Outcome<models::LibrarySummary> {
    auto lib = state->lock();
    if (!lib) return failure(std::move(lib.error()));
    return (*lib)->summary();
  }();
  answer_json(request.reply, summary);
}

void rescan_library(shell::AppHandle& app, shell::CommandRequest request) {
  blocking<models::LibrarySnapshot>(
      app, [](AppState& state) { return rescan(state); },
      [reply = std::move(request.reply)](Outcome<models::LibrarySnapshot> snapshot) { answer_json(reply, snapshot); });
}

namespace {

// One scan: plan and the cache's stamps under the lock, the walk without it,
// the result stored under the lock again (only the files read anew travel).
Outcome<models::LibrarySnapshot> scan_once(AppState& state) {
  scanner::ScanPlan plan;
  scanner::StampCache stamps;
  {
    auto lib = state.lock();
    if (!lib) return failure(std::move(lib.error()));
    auto got = (*lib)->scan_plan();
    if (!got) return failure(err(got.error()));
    plan = std::move(*got);
    stamps = (*lib)->scan_stamps();
  }

  // Walking folders and reading files takes seconds; every other command
  // runs meanwhile.
  auto scanned = plan.scan_changes(stamps, state.scan_options);
  if (!scanned) throw std::runtime_error(err(scanned.error()));

  auto lib = state.lock();
  if (!lib) return failure(std::move(lib.error()));
  if (auto applied = (*lib)->apply_scan(std::move(*scanned)); !applied) {
    return failure(err(applied.error()));
  }
  auto snapshot = (*lib)->snapshot();
  if (!snapshot) return failure(err(snapshot.error()));
  return std::move(*snapshot);
}

}  // namespace

Outcome<models::LibrarySnapshot> rescan(AppState& state) {
  for (;;) {
    if (state.scan_in_progress.exchange(true)) {
      // Another rescan is scanning and will clear the flag itself.
      return current_snapshot(state);
    }
    // A request made before this point is covered by the plan taken below.
    state.rescan_requested.store(false);
    Outcome<models::LibrarySnapshot> result = [&] {
      const ScanFlagGuard clear(state.scan_in_progress);
      return scan_once(state);
    }();
    // A folder recorded while this scan ran: scan again, unless another
    // rescan has started meanwhile (its plan covers the folder).
    if (!result || !state.rescan_requested.load()) return result;
  }
}

}  // namespace lumvex::commands
