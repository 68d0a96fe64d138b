#pragma once

// Test support for the command layer: a library in temporary folders on the
// test activator, registered as AppState with a headless application handle,
// and calls through a dispatcher the way the shell makes them.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/app_state.h"
#include "lumvex-core/library/testing/library_rig.h"
#include "lumvex-core/util/json.h"
#include "shell/shell.h"
#include "shell/testing/test_app.h"

namespace lumvex::commands::testkit {

struct RigOptions {
  // Stored as the file cache before the library opens, given the rig's
  // folders; their files count as active (available to the test activator).
  std::function<std::vector<scanner::ScannedFile>(const library::testkit::LibraryRig&)> files;
  shell::Runtime::Options runtime{.workers = 4, .blocking_cap = 64};
  scanner::ScanOptions scan;
  // Where the Google Fonts commands reach the service (a TestServer's
  // settings).
  google_fonts::ServiceSettings google_fonts;
  // The dispatcher the calls go through; unset: the base table.
  shell::Builder::InvokeHandler handler;
};

// Options with these files and everything else as by default.
RigOptions with_files(std::function<std::vector<scanner::ScannedFile>(const library::testkit::LibraryRig&)> files);

class CommandRig {
 public:
  explicit CommandRig(RigOptions options = {});

  // Sends one call and answers its reply without waiting.
  shell::testkit::TestReply send(std::string name, std::string json_args = "{}");
  shell::testkit::TestReply send_bytes(std::string name, shell::Bytes body);
  // Sends one call and waits for its answer (a failure answer when none came).
  shell::Answer call(std::string name, std::string json_args = "{}");

  AppState& state() { return *state_; }
  shell::testkit::TestAppHandle& app() { return *app_; }
  activation::testkit::FakeActivator& activator() { return lib_.activator; }
  library::testkit::LibraryRig& lib() { return lib_; }

 private:
  library::testkit::LibraryRig lib_;  // first in, last out: the folders outlive everything
  shell::Builder::InvokeHandler handler_;
  std::unique_ptr<shell::testkit::TestAppHandle> app_;
  std::shared_ptr<AppState> state_;
};

// The JSON text of an answer, parsed; fails the test when it is not JSON.
json::Value parse_answer(const shell::Answer& answer);

// `key` of an object value (the first one), or a null value.
const json::Value& field(const json::Value& object, std::string_view key);

// The "id" texts of an array of records.
std::vector<std::string> ids_of(const json::Value& records);

}  // namespace lumvex::commands::testkit
