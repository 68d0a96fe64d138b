#pragma once

// A FontActivator for tests: an in-memory font manager with configurable
// answers, per-path failures and a log of every call.
//
// Copies share one state, so a test can hand a copy to the code under test
// (e.g. `std::make_unique<FakeActivator>(fake)`) and keep inspecting and
// steering `fake` afterwards.
//
// By default it behaves like a font manager that can report: it starts with
// no available files, `activate` adds the path to the available set,
// `deactivate` removes it, `unregister` removes it too, and
// `available_font_paths` answers the set. A bulk operation is logged once
// among the bulk requests and then path by path in the call log, as the
// single call that stands for each path, and hands back the set it leaves
// (when it can report), as a font manager that reads its list back does.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumvex-core/activation/activator.h"
#include "lumvex-core/error/core_error.h"

namespace lumvex::activation::testkit {

enum class ActivatorOp {
  Activate,
  Deactivate,
  Unregister,
  AvailableFontPaths,
};

struct ActivatorCall {
  ActivatorOp op;
  std::filesystem::path path;  // empty for AvailableFontPaths
  bool session_only = false;   // Activate only

  bool operator==(const ActivatorCall&) const = default;
};

// One request of a bulk operation.
struct BulkCall {
  ActivatorOp op;  // Activate or Deactivate
  std::vector<std::filesystem::path> paths;
  bool session_only = false;  // Activate only

  bool operator==(const BulkCall&) const = default;
};

class FakeActivator : public FontActivator {
 public:
  FakeActivator();

  // --- Steering -----------------------------------------------------------

  // Replaces the available set.
  void set_available(PathSet paths);
  void add_available(const std::filesystem::path& path);
  // false: `available_font_paths` answers absent (a back end that cannot
  // tell); the set is still kept and changed by the operations.
  void set_can_report(bool can_report);
  // false: successful operations leave the available set as it is (a font
  // manager that reports success but changes nothing).
  void set_applies_changes(bool applies);
  // false: bulk operations hand back no availability, as the interface's
  // own loop does.
  void set_hands_back_availability(bool hands_back);

  // Present: it keeps a record of switched-off files that others can edit,
  // starting with these; a successful `deactivate` adds its path, the other
  // operations take theirs out (the available set is steered apart).
  // Absent (the default): it keeps none.
  void set_editable_record(std::optional<PathSet> switched_off);
  // The record cannot be read from now on (`switched_off_paths` answers
  // absent, changes leave it alone) until `set_aside_damaged_record`
  // answers `kept_as` and empties it. The available set is left as it is.
  void damage_record(std::filesystem::path kept_as);

  // `op` on `path` (path equality) fails with `error` from now on, changing
  // nothing. Without an error: CoreError::activation(path, reason).
  void fail_on(ActivatorOp op, const std::filesystem::path& path, std::string reason);
  void fail_on(ActivatorOp op, const std::filesystem::path& path, CoreError error);
  void clear_failures();

  // --- Inspection ---------------------------------------------------------

  PathSet available() const;
  bool is_available(const std::filesystem::path& path) const;
  // Every call in order, failed ones included.
  std::vector<ActivatorCall> calls() const;
  // The calls of one operation, in order.
  std::vector<ActivatorCall> calls_of(ActivatorOp op) const;
  // Every bulk request in order (their paths are in `calls` as well).
  std::vector<BulkCall> bulk_calls() const;
  // Clears both logs.
  void clear_calls();

  // --- FontActivator ------------------------------------------------------

  [[nodiscard]] Result<void> activate(const std::filesystem::path& path, bool session_only) override;
  [[nodiscard]] Result<void> deactivate(const std::filesystem::path& path) override;
  [[nodiscard]] Result<void> unregister(const std::filesystem::path& path) override;
  std::optional<PathSet> available_font_paths() override;
  bool keeps_editable_record() const override;
  [[nodiscard]] Result<std::optional<std::filesystem::path>> set_aside_damaged_record() override;
  std::optional<PathSet> switched_off_paths() override;
  [[nodiscard]] BulkOutcome activate_bulk(const std::vector<std::filesystem::path>& paths, bool session_only) override;
  [[nodiscard]] BulkOutcome deactivate_bulk(const std::vector<std::filesystem::path>& paths) override;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Hands every single operation to another activator and keeps the
// interface's own bulk operations, which call them one path at a time: the
// way to compare a font manager's bulk operations with the calls they stand
// for.
class OneCallPerPath final : public FontActivator {
 public:
  explicit OneCallPerPath(std::unique_ptr<FontActivator> inner) : inner_(std::move(inner)) {}

  [[nodiscard]] Result<void> activate(const std::filesystem::path& path, bool session_only) override {
    return inner_->activate(path, session_only);
  }
  [[nodiscard]] Result<void> deactivate(const std::filesystem::path& path) override { return inner_->deactivate(path); }
  [[nodiscard]] Result<void> unregister(const std::filesystem::path& path) override { return inner_->unregister(path); }
  std::optional<PathSet> available_font_paths() override { return inner_->available_font_paths(); }
  bool keeps_editable_record() const override { return inner_->keeps_editable_record(); }
  [[nodiscard]] Result<std::optional<std::filesystem::path>> set_aside_damaged_record() override {
    return inner_->set_aside_damaged_record();
  }
  std::optional<PathSet> switched_off_paths() override { return inner_->switched_off_paths(); }

 private:
  std::unique_ptr<FontActivator> inner_;
};

}  // namespace lumvex::activation::testkit
