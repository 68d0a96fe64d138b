#pragma once

// What every command shares: the one conversion of a core error into a
// failure text, the hand-off of work to the blocking pool, and how values,
// bytes and failures are answered.

#include <cstdint>
#include <expected>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/commands/app_state.h"
#include "lumvex-core/error/core_error.h"
#include "lumvex-core/util/json.h"
#include "shell/runtime/runtime.h"
#include "shell/shell.h"

namespace lumvex::commands {

// A command body's answer: its value or one failure text.
template <class T>
using Outcome = std::expected<T, std::string>;

inline std::unexpected<std::string> failure(std::string text) { return std::unexpected(std::move(text)); }

// The display text of a core error; the only way one becomes a failure text.
[[nodiscard]] std::string err(const CoreError& error);

// The registered state; throws when the shell has none yet (setup always
// registers it before the first command, so this is a fault of the shell).
[[nodiscard]] std::shared_ptr<AppState> state_of(shell::AppHandle& app);

// Runs `work(AppState&)` (answering Outcome<T>) on a blocking thread, then
// `then(Outcome<T>)` on a worker: with the work's own answer, or with the
// runtime's text when the work did not complete ("task 7 panicked with
// message \"…\"", "task 7 panicked", "task 7 was cancelled"). No thread
// waits in between. The handle must outlive its runtime's tasks.
template <class T, class Work, class Then>
void blocking(shell::AppHandle& app, Work work, Then then) {
  app.runtime().blocking<Outcome<T>>(
      [&app, w = std::move(work)]() mutable -> Outcome<T> {
        const std::shared_ptr<AppState> state = state_of(app);
        return w(*state);
      },
      [t = std::move(then)](shell::TaskOutcome<Outcome<T>> done) mutable {
        if (!done) {
          t(Outcome<T>(failure(done.error().text())));
        } else {
          t(std::move(*done));
        }
      });
}

// The JSON text of a value or of a list of values, or "JSON error: " and the
// writer's message.
template <class T>
Outcome<std::string> json_text(const T& value) {
  auto text = json::to_string(value);
  if (!text) return failure("JSON error: " + text.error().message);
  return std::move(*text);
}
template <class T>
Outcome<std::string> json_text(const std::vector<T>& values) {
  auto text = json::array_to_string<T>(std::span<const T>(values));
  if (!text) return failure("JSON error: " + text.error().message);
  return std::move(*text);
}

// Sends a value as compact JSON, or the failure text.
template <class T>
void answer_json(const shell::Reply& reply, const Outcome<T>& outcome) {
  if (!outcome) {
    reply.send(shell::Answer::failure(outcome.error()));
    return;
  }
  Outcome<std::string> text = json_text(*outcome);
  reply.send(text ? shell::Answer::json(std::move(*text)) : shell::Answer::failure(std::move(text.error())));
}

// Sends raw bytes, or the failure text.
void answer_bytes(const shell::Reply& reply, Outcome<std::vector<std::uint8_t>> outcome);

// Sends a failure text.
void answer_failure(const shell::Reply& reply, std::string text);

}  // namespace lumvex::commands
