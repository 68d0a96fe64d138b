#pragma once

#include <cstdint>
#include <string>

namespace lumvex::json {

// A failure of the JSON reader or writer. Reading failures carry the place
// where they were noticed (lines and columns count from 1); writing failures
// carry none.
struct Error {
  std::string message;
  std::uint64_t line = 0;
  std::uint64_t column = 0;

  static Error at(std::string message, std::uint64_t line, std::uint64_t column) {
    return Error{std::move(message), line, column};
  }
  static Error plain(std::string message) { return Error{std::move(message), 0, 0}; }

  bool has_position() const { return line != 0; }

  // The message, followed by " at line L column C" when the place is known.
  std::string text() const;

  bool operator==(const Error&) const = default;
};

}  // namespace lumvex::json
