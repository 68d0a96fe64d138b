/*
 * Derives an application id from the normalised folder path, so "/tmp/./a" and "/tmp/a" give the
 * same id.
 */
#include "platform/linux/shell/instance.h"

#include <cstdint>

namespace lumvex::linux_shell {

std::string automation_instance_id(std::string_view identifier, const std::filesystem::path& data_folder) {
  // FNV-1a: only a stable, well-spread name is needed, not secrecy.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : data_folder.lexically_normal().string()) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(identifier);
  out += ".automation.d";
  // Takes four bits at a time from the top, keeping leading zeros, so the length is fixed.
  for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(hash >> shift) & 0xf];
  return out;
}

}  // namespace lumvex::linux_shell
