#pragma once

// The menu model's accelerators in GTK's accelerator syntax.

#include <optional>
#include <string>

#include "shell/shell.h"

namespace lumvex::linux_shell {

// "<Primary>comma" for CmdOrCtrl+","; letters as lower-case key names with
// <Shift> only when Shift is asked for. Nothing for a key GTK has no name for.
[[nodiscard]] std::optional<std::string> gtk_accelerator(const shell::Accelerator& accel);

}  // namespace lumvex::linux_shell
