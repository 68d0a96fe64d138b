#pragma once

// Helpers of the extended commands that run in their own task: work over the
// locked library on the calling thread, and the file-name form of a name.

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/commands/app_state.h"
#include "app/commands/command_support.h"
#include "vaq-engine/subset/web_export.h"

namespace lumvex::commands {

// Takes the library mutex, runs `work(Library&)` (answering an Outcome) and
// answers what it answers; a poisoned mutex answers kLibraryUnavailable and
// runs nothing. The mutex is released before this returns, so the caller
// builds texts and writes files from its copies without it.
template <class Work>
auto with_library(AppState& state, Work&& work) -> std::invoke_result_t<Work, library::Library&> {
  auto lib = state.lock();
  if (!lib) return failure(std::move(lib.error()));
  return std::forward<Work>(work)(**lib);
}

// The file-name form of a family or style name (see subset::slug).
[[nodiscard]] inline std::string slug(std::string_view text) { return subset::slug(text); }

}  // namespace lumvex::commands
