#include "shell/shell.h"

#include <atomic>
#include <utility>

namespace lumvex::shell {

namespace {
constexpr std::string_view kNeverAnswered = "The command ended without an answer";
}

// Shared by every copy of one Reply. When the last copy goes, an unanswered
// channel still answers, so the page's call never hangs on a lost task.
struct Reply::Channel {
  Sink sink;
  DefectHandler on_defect;
  std::atomic<bool> answered{false};

  Channel(Sink s, DefectHandler d) : sink(std::move(s)), on_defect(std::move(d)) {}
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  ~Channel() {
    if (answered.exchange(true)) return;
    // Neither callback may throw out of a destructor; a faulty sink loses
    // only this one answer.
    try {
      if (on_defect) on_defect(ReplyDefect::NeverAnswered);
      if (sink) sink(Answer::failure(std::string(kNeverAnswered)));
    } catch (...) {
    }
  }
};

Reply::Reply(Sink sink, DefectHandler on_defect)
    : channel_(std::make_shared<Channel>(std::move(sink), std::move(on_defect))) {}

bool Reply::send(Answer answer) const {
  if (!channel_) return false;
  if (channel_->answered.exchange(true)) {
    if (channel_->on_defect) channel_->on_defect(ReplyDefect::AnsweredTwice);
    return false;
  }
  if (channel_->sink) channel_->sink(std::move(answer));
  return true;
}

bool Reply::answered() const { return channel_ && channel_->answered.load(); }

void AppHandle::grant_chosen_path(std::string path) {
  std::lock_guard lock(chosen_mutex_);
  chosen_paths_.insert(std::move(path));
}

bool AppHandle::chosen_path_granted(std::string_view path) const {
  std::lock_guard lock(chosen_mutex_);
  return chosen_paths_.contains(path);
}

std::string command_not_found(std::string_view name) {
  std::string out = "Command ";
  out += name;
  out += " not found";
  return out;
}

}  // namespace lumvex::shell
