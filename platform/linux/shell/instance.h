#pragma once

// Which running process a start joins. Pure, so it is tested headless.

#include <filesystem>
#include <string>
#include <string_view>

namespace lumvex::linux_shell {

// The application id an automation session registers under: the identifier
// followed by ".automation.d" and 16 hex digits of a hash of the data folder.
// Automation sessions with their own data folders (every test run has one)
// run side by side and apart from the user's own instance; two on the same
// data folder are one instance, so the store is opened once.
[[nodiscard]] std::string automation_instance_id(std::string_view identifier, const std::filesystem::path& data_folder);

}  // namespace lumvex::linux_shell
