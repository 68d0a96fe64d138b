#pragma once

// Owned file descriptors and system calls retried when a signal interrupts
// them: one copy of both for every module that opens files itself.

#include <cerrno>
#include <string_view>
#include <utility>

namespace lumvex::sys {

// Closes the descriptor it holds when it goes; moves, never copies.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  // Gives up ownership without closing; -1 afterwards.
  [[nodiscard]] int release() noexcept { return std::exchange(fd_, -1); }
  // Closes what it holds (a failure to close is not reported).
  void reset() noexcept;
  // Closes now: 0, or the errno of a failed close (for files just written,
  // where that failure means lost data). Holds nothing afterwards.
  [[nodiscard]] int close() noexcept;

 private:
  int fd_ = -1;
};

// Calls `call` again for as long as it fails with EINTR and answers its
// last result (system calls that answer -1 and set errno on failure).
template <class Call>
auto retry(Call&& call) {
  for (;;) {
    auto result = call();
    if (!(result < 0 && errno == EINTR)) return result;
  }
}

// Writes every byte to `fd`: 0, or the errno of the write that failed.
[[nodiscard]] int write_all(int fd, std::string_view bytes) noexcept;

}  // namespace lumvex::sys
