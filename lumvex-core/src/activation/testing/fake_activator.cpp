/*
 * Simulates a font manager in memory, with its sets, switches, failures and logs in one block that
 * copies of the activator share. Public calls lock the block's mutex and then read or change it
 * directly or through its helpers. Single and bulk operations both end in `run`, which logs the
 * call, looks for a configured failure and only then changes the sets. The helpers take no lock
 * themselves, so they must be called with the mutex held.
 */
#include "lumvex-core/activation/testing/fake_activator.h"

#include <mutex>
#include <utility>

namespace lumvex::activation::testkit {

struct FakeActivator::State {
  struct Failure {
    ActivatorOp op;
    std::filesystem::path path;
    CoreError error;
  };

  mutable std::mutex mutex;
  PathSet available;
  bool can_report = true;
  bool applies_changes = true;
  bool hands_back_availability = true;
  // The record of switched-off files of a font manager that keeps one in a
  // file others can edit; absent: it keeps none.
  std::optional<PathSet> record;
  // Present while the record counts as damaged; the value is the path that
  // `set_aside_damaged_record` will answer.
  std::optional<std::filesystem::path> damaged_kept_as;
  std::vector<Failure> failures;
  std::vector<ActivatorCall> calls;
  std::vector<BulkCall> bulk_calls;

  // The earliest matching entry wins, so a second failure set for the same operation and path has
  // no effect until the list is cleared. The pointer leads into `failures` and must not outlive
  // the lock or a change to that vector.
  const CoreError* failure_for(ActivatorOp op, const std::filesystem::path& path) const {
    for (const auto& f : failures) {
      if (f.op == op && paths::equal(f.path, path)) return &f.error;
    }
    return nullptr;
  }

  // One logged operation on one path; the caller holds the mutex.
  Result<void> run(ActivatorOp op, const std::filesystem::path& path, bool session_only) {
    // Logged before the failure check so that failed calls appear too; the flag is forced to false
    // for anything but Activate.
    calls.push_back({op, path, op == ActivatorOp::Activate && session_only});
    if (const CoreError* e = failure_for(op, path)) return fail(*e);
    if (applies_changes) {
      if (op == ActivatorOp::Activate) {
        available.insert(path);
      } else {
        available.erase(path);
      }
      // A damaged record is skipped while the available set still changes, so the two can drift
      // apart until the record is set aside.
      if (record && !damaged_kept_as) {
        if (op == ActivatorOp::Deactivate) {
          record->insert(path);
        } else {
          // Reached by Activate and Unregister alike: neither leaves the path recorded as switched
          // off.
          record->erase(path);
        }
      }
    }
    return {};
  }

  // Calls `run` rather than the public methods, which would lock the already held, non-recursive
  // mutex again.
  BulkOutcome run_bulk(ActivatorOp op, const std::vector<std::filesystem::path>& paths, bool session_only) {
    bulk_calls.push_back({op, paths, op == ActivatorOp::Activate && session_only});
    BulkOutcome out;
    out.results.reserve(paths.size());
    for (const auto& p : paths) out.results.push_back(run(op, p, session_only));
    // Taken after the last path, so it shows the combined effect of the list, with failed paths
    // left as they were.
    if (can_report && hands_back_availability) out.available = available;
    return out;
  }
};

FakeActivator::FakeActivator() : state_(std::make_shared<State>()) {}

void FakeActivator::set_available(PathSet paths) {
  std::lock_guard lock(state_->mutex);
  state_->available = std::move(paths);
}

void FakeActivator::add_available(const std::filesystem::path& path) {
  std::lock_guard lock(state_->mutex);
  state_->available.insert(path);
}

void FakeActivator::set_can_report(bool can_report) {
  std::lock_guard lock(state_->mutex);
  state_->can_report = can_report;
}

void FakeActivator::set_applies_changes(bool applies) {
  std::lock_guard lock(state_->mutex);
  state_->applies_changes = applies;
}

void FakeActivator::set_hands_back_availability(bool hands_back) {
  std::lock_guard lock(state_->mutex);
  state_->hands_back_availability = hands_back;
}

void FakeActivator::set_editable_record(std::optional<PathSet> switched_off) {
  std::lock_guard lock(state_->mutex);
  state_->record = std::move(switched_off);
  // A new record starts out readable, even if the previous one was marked damaged.
  state_->damaged_kept_as.reset();
}

void FakeActivator::damage_record(std::filesystem::path kept_as) {
  std::lock_guard lock(state_->mutex);
  // Only sets the mark; the recorded paths stay until the record is set aside. With no record
  // kept, the mark changes no answer.
  state_->damaged_kept_as = std::move(kept_as);
}

void FakeActivator::fail_on(ActivatorOp op, const std::filesystem::path& path, std::string reason) {
  // Takes no lock here because the overload it calls does.
  fail_on(op, path, CoreError::activation(path, std::move(reason)));
}

void FakeActivator::fail_on(ActivatorOp op, const std::filesystem::path& path, CoreError error) {
  std::lock_guard lock(state_->mutex);
  state_->failures.push_back({op, path, std::move(error)});
}

void FakeActivator::clear_failures() {
  std::lock_guard lock(state_->mutex);
  state_->failures.clear();
}

PathSet FakeActivator::available() const {
  std::lock_guard lock(state_->mutex);
  // Returns a copy, so the caller can use it after the lock is gone.
  return state_->available;
}

bool FakeActivator::is_available(const std::filesystem::path& path) const {
  std::lock_guard lock(state_->mutex);
  return state_->available.contains(path);
}

std::vector<ActivatorCall> FakeActivator::calls() const {
  std::lock_guard lock(state_->mutex);
  return state_->calls;
}

std::vector<ActivatorCall> FakeActivator::calls_of(ActivatorOp op) const {
  std::lock_guard lock(state_->mutex);
  std::vector<ActivatorCall> out;
  for (const auto& c : state_->calls) {
    if (c.op == op) out.push_back(c);
  }
  return out;
}

std::vector<BulkCall> FakeActivator::bulk_calls() const {
  std::lock_guard lock(state_->mutex);
  return state_->bulk_calls;
}

void FakeActivator::clear_calls() {
  std::lock_guard lock(state_->mutex);
  state_->calls.clear();
  state_->bulk_calls.clear();
}

Result<void> FakeActivator::activate(const std::filesystem::path& path, bool session_only) {
  std::lock_guard lock(state_->mutex);
  return state_->run(ActivatorOp::Activate, path, session_only);
}

Result<void> FakeActivator::deactivate(const std::filesystem::path& path) {
  std::lock_guard lock(state_->mutex);
  return state_->run(ActivatorOp::Deactivate, path, false);
}

Result<void> FakeActivator::unregister(const std::filesystem::path& path) {
  std::lock_guard lock(state_->mutex);
  return state_->run(ActivatorOp::Unregister, path, false);
}

std::optional<PathSet> FakeActivator::available_font_paths() {
  std::lock_guard lock(state_->mutex);
  // Logged before the check, so a query answered with absent still counts as a call.
  state_->calls.push_back({ActivatorOp::AvailableFontPaths, {}, false});
  if (!state_->can_report) return std::nullopt;
  return state_->available;
}

bool FakeActivator::keeps_editable_record() const {
  std::lock_guard lock(state_->mutex);
  // Stays true while the record is damaged, as only its presence is asked.
  return state_->record.has_value();
}

Result<std::optional<std::filesystem::path>> FakeActivator::set_aside_damaged_record() {
  std::lock_guard lock(state_->mutex);
  if (!state_->record || !state_->damaged_kept_as) return std::optional<std::filesystem::path>{};
  // Taking the path out also ends the damaged state. With record {a, b} damaged as /old, this call
  // answers /old, `switched_off_paths` then gives an empty set, and a second call here answers
  // absent.
  std::optional<std::filesystem::path> kept = std::exchange(state_->damaged_kept_as, std::nullopt);
  state_->record->clear();
  return kept;
}

std::optional<PathSet> FakeActivator::switched_off_paths() {
  std::lock_guard lock(state_->mutex);
  // Absent means no record or an unreadable one; a readable record with no entries gives an empty
  // set instead.
  if (!state_->record || state_->damaged_kept_as) return std::nullopt;
  return state_->record;
}

BulkOutcome FakeActivator::activate_bulk(const std::vector<std::filesystem::path>& paths, bool session_only) {
  // One lock covers the whole list, so calls from other threads cannot land between its paths in
  // the log.
  std::lock_guard lock(state_->mutex);
  return state_->run_bulk(ActivatorOp::Activate, paths, session_only);
}

BulkOutcome FakeActivator::deactivate_bulk(const std::vector<std::filesystem::path>& paths) {
  std::lock_guard lock(state_->mutex);
  return state_->run_bulk(ActivatorOp::Deactivate, paths, false);
}

}  // namespace lumvex::activation::testkit
