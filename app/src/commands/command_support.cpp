/*
 * Turns core errors, raw bytes and failure texts into answers for the shell, and looks up the
 * shared application state that command bodies run against.
 */
#include "app/commands/command_support.h"

namespace lumvex::commands {

std::string err(const CoreError& error) { return error.display(); }

std::shared_ptr<AppState> state_of(shell::AppHandle& app) {
  std::shared_ptr<AppState> state = app.state<AppState>();
  // Inside blocking() this throw ends the work early, and the request is answered with the
  // runtime's text.
  if (!state) throw std::logic_error("the application state is not registered");
  return state;
}

void answer_bytes(const shell::Reply& reply, Outcome<std::vector<std::uint8_t>> outcome) {
  if (!outcome) {
    reply.send(shell::Answer::failure(std::move(outcome.error())));
    return;
  }
  reply.send(shell::Answer::raw(std::move(*outcome)));
}

void answer_failure(const shell::Reply& reply, std::string text) { reply.send(shell::Answer::failure(std::move(text))); }

}  // namespace lumvex::commands
