/*
 * Implements the headless application handle and the reply collector used in tests. An emitted
 * event is checked against the open windows, recorded under the lock and then passed to the
 * listener. A request carries a Reply whose callbacks store into state shared with its TestReply,
 * where wait() picks the answer up. deliver() joins the two sides by handing a request to the
 * handler and answering for it when it is not taken.
 */
#include "shell/testing/test_app.h"

#include <utility>

namespace lumvex::shell::testkit {

TestAppHandle::TestAppHandle(Runtime::Options options) : runtime_(options) {}

// Runs before any member is destroyed, so a task that is still finishing can emit events as usual.
TestAppHandle::~TestAppHandle() { runtime_.shutdown(); }

std::expected<void, ShellError> TestAppHandle::emit(std::string_view event, std::string_view payload_json) {
  std::function<void(const EmittedEvent&)> listener;
  EmittedEvent e{std::nullopt, std::string(event), std::string(payload_json)};
  {
    std::lock_guard lk(m_);
    if (windows_.empty()) return std::unexpected(ShellError{"no window is open"});
    events_.push_back(e);
    listener = listener_;
  }
  // Called on a copy after the lock is released, so the listener may itself call events() or emit
  // again; the mutex is not recursive.
  if (listener) listener(e);
  return {};
}

std::expected<void, ShellError> TestAppHandle::emit_to(std::string_view target, std::string_view event,
                                                       std::string_view payload_json) {
  std::function<void(const EmittedEvent&)> listener;
  EmittedEvent e{std::string(target), std::string(event), std::string(payload_json)};
  {
    std::lock_guard lk(m_);
    if (!windows_.contains(e.target.value())) {
      // Returns before anything is recorded, so events() holds only events that reached a window.
      return std::unexpected(ShellError{"no window labelled " + std::string(target)});
    }
    events_.push_back(e);
    listener = listener_;
  }
  if (listener) listener(e);
  return {};
}

void TestAppHandle::set_windows(std::set<std::string> labels) {
  std::lock_guard lk(m_);
  windows_ = std::move(labels);
}

void TestAppHandle::on_emit(std::function<void(const EmittedEvent&)> listener) {
  std::lock_guard lk(m_);
  listener_ = std::move(listener);
}

std::vector<EmittedEvent> TestAppHandle::events() const {
  std::lock_guard lk(m_);
  return events_;
}

TestReply::TestReply() : state_(std::make_shared<State>()) {}

Reply TestReply::reply() const {
  // The callbacks hold the shared state and not this, so an answer may arrive after the TestReply
  // is gone.
  std::shared_ptr<State> state = state_;
  return Reply(
      [state](Answer a) {
        std::lock_guard lk(state->m);
        state->answer = std::move(a);
        state->cv.notify_all();
      },
      [state](ReplyDefect d) {
        std::lock_guard lk(state->m);
        state->defects.push_back(d);
      });
}

std::optional<Answer> TestReply::wait(std::chrono::milliseconds timeout) const {
  std::unique_lock lk(state_->m);
  // On a time-out the answer is still empty, and the caller gets nullopt.
  state_->cv.wait_for(lk, timeout, [&] { return state_->answer.has_value(); });
  return state_->answer;
}

std::optional<Answer> TestReply::answer() const {
  std::lock_guard lk(state_->m);
  return state_->answer;
}

std::vector<ReplyDefect> TestReply::defects() const {
  std::lock_guard lk(state_->m);
  return state_->defects;
}

void deliver(AppHandle& app, const Builder::InvokeHandler& handler, CommandRequest request) {
  // The handler receives the request by reference. One that answers false has to leave the reply
  // in place, because the failure is sent through it. If it answers true without replying, the
  // channel itself answers once its last copy goes.
  if (handler && handler(app, request)) return;
  request.reply.send(Answer::failure(command_not_found(request.name)));
}

CommandRequest request(std::string name, std::string json_args, const TestReply& reply, std::string window) {
  return CommandRequest{std::move(name), JsonArgs{std::move(json_args)}, std::move(window), reply.reply()};
}

CommandRequest bytes_request(std::string name, Bytes body, const TestReply& reply, std::string window) {
  return CommandRequest{std::move(name), std::move(body), std::move(window), reply.reply()};
}

}  // namespace lumvex::shell::testkit
