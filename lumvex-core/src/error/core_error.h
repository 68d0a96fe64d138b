#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lumvex-core/util/json_error.h"

namespace lumvex {

// An operating-system I/O failure: the error number and the C library's
// message for it.
struct IoError {
  int code = 0;         // errno value; 0 when the failure has no number
  std::string message;  // e.g. "No such file or directory (os error 2)"

  static IoError from_errno(int code);
  // A failure without an error number, with the given text as its message.
  static IoError other(std::string message);

  bool operator==(const IoError&) const = default;
};

// A failure of the SQLite store, with SQLite's own message.
struct DatabaseError {
  int code = 0;  // SQLite result code, 0 when the failure is the store's own
  std::string message;

  bool operator==(const DatabaseError&) const = default;
};

// The core's one error type. Every fallible core operation answers
// `Result<T>`, i.e. its value or a CoreError.
class CoreError {
 public:
  enum class Kind : std::uint8_t {
    Io,
    FontParse,
    Activation,
    Database,
    Serialization,
    NotFound,
    Network,
    InvalidInput,
  };

  static CoreError io(const std::filesystem::path& path, IoError error);
  static CoreError io_errno(const std::filesystem::path& path, int error_number);
  static CoreError font_parse(const std::filesystem::path& path, std::string reason);
  static CoreError activation(const std::filesystem::path& path, std::string reason);
  static CoreError database(DatabaseError error);
  static CoreError serialization(json::Error error);
  static CoreError not_found(std::string text);
  static CoreError network(std::string text);
  static CoreError invalid_input(std::string text);

  Kind kind() const { return kind_; }

  // Io, FontParse, Activation: the file concerned (raw bytes).
  const std::filesystem::path& path() const { return path_; }
  // FontParse, Activation: the reason; NotFound, Network, InvalidInput: the text.
  const std::string& text() const { return text_; }
  // Io only.
  const IoError& io_error() const { return io_; }
  // Database only.
  const DatabaseError& database_error() const { return db_; }
  // Serialization only.
  const json::Error& json_error() const { return json_; }

  // The text the user reads, e.g.
  //   I/O error at "/x/a.ttf": No such file or directory (os error 2)
  std::string display() const;
  // The variant's name and fields, for diagnostics only.
  std::string debug() const;
  // The wrapped error's text for Io, Database and Serialization; nothing for
  // the other variants.
  std::optional<std::string> source() const;

  bool operator==(const CoreError&) const = default;

 private:
  explicit CoreError(Kind kind) : kind_(kind) {}

  Kind kind_;
  std::filesystem::path path_;
  std::string text_;
  IoError io_;
  DatabaseError db_;
  json::Error json_;
};

template <class T>
using Result = std::expected<T, CoreError>;

inline std::unexpected<CoreError> fail(CoreError e) { return std::unexpected<CoreError>(std::move(e)); }

// The quoted form in which error texts show a path or text: double quotes,
// escapes for quotes, backslashes, control and invisible characters and
// combining marks, and \xHH for every byte that is not well-formed UTF-8.
std::string quote_path(std::string_view bytes);

}  // namespace lumvex
