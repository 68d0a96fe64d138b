/*
 * Builds a working command environment for tests and sends calls through it. The constructor opens
 * a library, wraps it in an AppState and registers that state with the application handle. Calls
 * then pass through the chosen handler, whose answer arrives in a reply that the caller may wait
 * on, and the free functions take JSON answers apart.
 */
#include "app/commands/testing/command_rig.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "app/lib/invoke_handler.h"

namespace lumvex::commands::testkit {

RigOptions with_files(std::function<std::vector<scanner::ScannedFile>(const library::testkit::LibraryRig&)> files) {
  RigOptions o;
  o.files = std::move(files);
  return o;
}

CommandRig::CommandRig(RigOptions options) : handler_(std::move(options.handler)) {
  if (!handler_) handler_ = lumvex_app_lib::invoke_handler;
  std::vector<scanner::ScannedFile> files;
  // lib_ is already constructed here, so the callback can use the rig's folders.
  if (options.files) files = options.files(lib_);
  for (const scanner::ScannedFile& f : files) lib_.activator.add_available(f.path);
  auto opened = lib_.open(files);
  // A constructor has no result to report through, so a failed open throws before app_ and state_
  // exist.
  if (!opened) throw std::runtime_error("library did not open: " + opened.error().display());
  app_ = std::make_unique<shell::testkit::TestAppHandle>(options.runtime);
  state_ = std::make_shared<AppState>(std::move(*opened), std::move(options.google_fonts), std::move(options.scan));
  // The rig and the handle share ownership, so state() shows the same object the commands work on.
  app_->manage(state_);
}

shell::testkit::TestReply CommandRig::send(std::string name, std::string json_args) {
  shell::testkit::TestReply reply;
  shell::testkit::deliver(*app_, handler_, shell::testkit::request(std::move(name), std::move(json_args), reply));
  return reply;
}

shell::testkit::TestReply CommandRig::send_bytes(std::string name, shell::Bytes body) {
  shell::testkit::TestReply reply;
  shell::testkit::deliver(*app_, handler_, shell::testkit::bytes_request(std::move(name), std::move(body), reply));
  return reply;
}

shell::Answer CommandRig::call(std::string name, std::string json_args) {
  // Copied first because name is moved away before the failure message needs it.
  const std::string label = name;
  auto answer = send(std::move(name), std::move(json_args)).wait();
  if (!answer) {
    ADD_FAILURE() << label << " was not answered in time";
    return shell::Answer::failure("no answer");
  }
  return std::move(*answer);
}

json::Value parse_answer(const shell::Answer& answer) {
  EXPECT_EQ(answer.kind, shell::Answer::Kind::Json) << answer.text;
  auto v = json::parse(answer.text);
  if (!v) {
    ADD_FAILURE() << "not JSON: " << answer.text;
    return json::Value::null_value();
  }
  return std::move(*v);
}

const json::Value& field(const json::Value& object, std::string_view key) {
  // Static because a reference is returned; a match refers into object, which must outlive the
  // result.
  static const json::Value null_value = json::Value::null_value();
  for (const json::Member& m : object.members()) {
    if (m.first == key) return m.second;
  }
  return null_value;
}

std::vector<std::string> ids_of(const json::Value& records) {
  std::vector<std::string> out;
  for (const json::Value& r : records.items()) out.push_back(field(r, "id").as_string());
  return out;
}

}  // namespace lumvex::commands::testkit
