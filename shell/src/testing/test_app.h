#pragma once

// Headless stand-ins for the shell in tests: an application handle that owns
// a task runtime and records every event it is asked to send, and a reply
// channel that collects the one answer of a request and lets a test wait
// for it.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/runtime/runtime.h"
#include "shell/shell.h"

namespace lumvex::shell::testkit {

// One event the application sent. `target` is absent for a broadcast.
struct EmittedEvent {
  std::optional<std::string> target;
  std::string event;
  std::string payload;  // JSON text

  bool operator==(const EmittedEvent&) const = default;
};

class TestAppHandle : public AppHandle {
 public:
  explicit TestAppHandle(Runtime::Options options = {});
  // Shuts the runtime down first, so no task outlives the state it uses.
  ~TestAppHandle() override;

  Runtime& runtime() override { return runtime_; }

  // Records the event and passes it to the listener. emit fails when no
  // window is open, emit_to when none carries the label.
  std::expected<void, ShellError> emit(std::string_view event, std::string_view payload_json) override;
  std::expected<void, ShellError> emit_to(std::string_view target, std::string_view event,
                                          std::string_view payload_json) override;

  // The labels of the windows that count as open; {"main"} at first.
  void set_windows(std::set<std::string> labels);
  // Called (on the emitting thread) for every event that reached a window.
  void on_emit(std::function<void(const EmittedEvent&)> listener);

  std::vector<EmittedEvent> events() const;

 private:
  mutable std::mutex m_;
  std::set<std::string> windows_{"main"};
  std::vector<EmittedEvent> events_;
  std::function<void(const EmittedEvent&)> listener_;
  Runtime runtime_;
};

// Collects the answer of one request. Copies share the collection.
class TestReply {
 public:
  TestReply();

  // A channel whose answer lands here; hand one to one request.
  Reply reply() const;

  // The answer, waiting at most `timeout` for it.
  std::optional<Answer> wait(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  // The answer if one has arrived.
  std::optional<Answer> answer() const;
  // The defects the channel reported (a second answer, or none at all).
  std::vector<ReplyDefect> defects() const;

 private:
  struct State {
    mutable std::mutex m;
    std::condition_variable cv;
    std::optional<Answer> answer;
    std::vector<ReplyDefect> defects;
  };
  std::shared_ptr<State> state_;
};

// What the shell does with a page call: hands it to `handler` and, when the
// handler does not take it, answers "Command <name> not found".
void deliver(AppHandle& app, const Builder::InvokeHandler& handler, CommandRequest request);

// A request for `name` with a JSON object text (or bytes) answered into `reply`.
CommandRequest request(std::string name, std::string json_args, const TestReply& reply,
                       std::string window = "main");
CommandRequest bytes_request(std::string name, Bytes body, const TestReply& reply, std::string window = "main");

}  // namespace lumvex::shell::testkit
