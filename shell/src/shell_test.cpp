/*
 * Checks that a reply channel gives exactly one answer, and that the headless test handle and
 * reply collector behave as other tests expect. Recorder builds replies whose two callbacks append
 * to its vectors. Several tests keep their replies in an inner scope, because the channel's
 * destructor may still answer or report a defect; the vectors are compared once that scope has
 * closed. The later tests send events through TestAppHandle and requests through TestReply.
 */
#include "shell/shell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace lumvex::shell {
namespace {

// The callbacks capture this, so a Recorder has to outlive every copy of the replies it made; the
// tests declare it first for that reason. The mutex guards appends from sender threads, and the
// tests read the vectors only after joining those threads.
struct Recorder {
  std::mutex m;
  std::vector<Answer> answers;
  std::vector<ReplyDefect> defects;

  Reply reply() {
    return Reply(
        [this](Answer a) {
          std::lock_guard lk(m);
          answers.push_back(std::move(a));
        },
        [this](ReplyDefect d) {
          std::lock_guard lk(m);
          defects.push_back(d);
        });
  }
};

TEST(Reply, OneAnswerFromAnotherThreadReachesTheSinkOnce) {
  Recorder rec;
  {
    Reply reply = rec.reply();
    Reply copy = reply;
    // The lambda holds its own copy of the reply, so the answer travels through a different object
    // than the one asked below. Both share one channel.
    std::thread t([copy] { EXPECT_TRUE(copy.send(Answer::json("{\"a\":1}"))); });
    t.join();
    EXPECT_TRUE(reply.answered());
  }
  ASSERT_EQ(rec.answers.size(), 1u);
  EXPECT_EQ(rec.answers[0].kind, Answer::Kind::Json);
  EXPECT_EQ(rec.answers[0].text, "{\"a\":1}");
  EXPECT_TRUE(rec.defects.empty()) << "an answered channel reports nothing when it goes";
}

TEST(Reply, SecondAnswerIsRefusedAndReported) {
  Recorder rec;
  {
    Reply reply = rec.reply();
    EXPECT_TRUE(reply.send(Answer::raw({1, 2, 3})));
    // The refused answer never reaches the sink; it leaves only the AnsweredTwice report.
    EXPECT_FALSE(reply.send(Answer::failure("late")));
  }
  ASSERT_EQ(rec.answers.size(), 1u);
  EXPECT_EQ(rec.answers[0].kind, Answer::Kind::Bytes);
  EXPECT_EQ(rec.answers[0].bytes, (Bytes{1, 2, 3}));
  EXPECT_EQ(rec.defects, std::vector<ReplyDefect>{ReplyDefect::AnsweredTwice});
}

TEST(Reply, LastCopyGoingUnansweredAnswersTheFailureAndReportsIt) {
  Recorder rec;
  {
    Reply reply = rec.reply();
    { Reply copy = reply; }
    EXPECT_TRUE(rec.answers.empty()) << "one copy going is not the end of the channel";
  }
  // This answer was sent by the channel's destructor, when the scope above released the last copy.
  ASSERT_EQ(rec.answers.size(), 1u);
  EXPECT_EQ(rec.answers[0].kind, Answer::Kind::Failure);
  EXPECT_EQ(rec.answers[0].text, "The command ended without an answer");
  EXPECT_EQ(rec.defects, std::vector<ReplyDefect>{ReplyDefect::NeverAnswered});
}

TEST(Reply, RacingSendersLeaveExactlyOneAnswer) {
  Recorder rec;
  std::atomic<int> accepted{0};
  {
    Reply reply = rec.reply();
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
      // Each thread owns a copy of the reply, and the atomic exchange in send() lets a single
      // thread through.
      threads.emplace_back([reply, i, &accepted] {
        if (reply.send(Answer::json(std::to_string(i)))) accepted++;
      });
    }
    for (auto& t : threads) t.join();
  }
  EXPECT_EQ(accepted.load(), 1);
  EXPECT_EQ(rec.answers.size(), 1u);
  // Eight senders less the one accepted leave seven reports. The loop below also rules out a
  // NeverAnswered among them.
  EXPECT_EQ(rec.defects.size(), 7u);
  for (ReplyDefect d : rec.defects) EXPECT_EQ(d, ReplyDefect::AnsweredTwice);
}

TEST(Reply, ChannelOfAMovedFromRequestGoesNowhere) {
  Recorder rec;
  CommandRequest req{"load_library", JsonArgs{"{}"}, "main", rec.reply()};
  // Moving the request moves the shared pointer inside its reply and leaves req without a channel.
  // Sending there answers false and reports no defect, since there is no channel to report to.
  CommandRequest taken = std::move(req);
  EXPECT_FALSE(req.reply.send(Answer::json("1")));  // NOLINT(bugprone-use-after-move): the point of the test
  EXPECT_FALSE(req.reply.answered());
  EXPECT_TRUE(taken.reply.send(Answer::json("2")));
  EXPECT_EQ(rec.answers.size(), 1u);
  EXPECT_TRUE(rec.defects.empty());
}

TEST(CommandNotFound, NamesTheCommandAsSent) {
  EXPECT_EQ(command_not_found("vaq_"), "Command vaq_ not found");
  EXPECT_EQ(command_not_found("Load_Library"), "Command Load_Library not found");
  // The name is inserted unchanged, so an empty one leaves two spaces in a row.
  EXPECT_EQ(command_not_found(""), "Command  not found");
}

}  // namespace
}  // namespace lumvex::shell

#include "shell/testing/test_app.h"

namespace lumvex::shell::testkit {
namespace {

TEST(TestAppHandle, RecordsEventsAndRefusesUnreachableTargets) {
  TestAppHandle app(Runtime::Options{.workers = 1});
  std::vector<EmittedEvent> heard;
  app.on_emit([&](const EmittedEvent& e) { heard.push_back(e); });
  EXPECT_TRUE(app.emit("lumvex://pref", "{\"k\":1}").has_value());
  EXPECT_TRUE(app.emit_to("main", "lumvex://open-settings", "null").has_value());
  // The handle starts with just the window "main". A refused event is neither recorded nor passed
  // on, which is why only two are expected below.
  const auto missing = app.emit_to("settings", "lumvex://open-settings", "null");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "no window labelled settings");
  const std::vector<EmittedEvent> want{{std::nullopt, "lumvex://pref", "{\"k\":1}"},
                                       {"main", "lumvex://open-settings", "null"}};
  EXPECT_EQ(app.events(), want);
  EXPECT_EQ(heard, want);
  // With no window open even a broadcast fails.
  app.set_windows({});
  EXPECT_FALSE(app.emit("x", "null").has_value());
}

TEST(TestReply, WaitsForTheAnswerOfATaskAndSeesALostOne) {
  TestAppHandle app(Runtime::Options{.workers = 2});
  TestReply answered, lost;
  CommandRequest a = request("x", "{}", answered);
  // The task takes a copy of the reply, and wait() below blocks until the worker has sent through
  // it.
  app.runtime().spawn([r = a.reply] { r.send(Answer::json("true")); });
  { CommandRequest b = request("y", "{}", lost); }
  const auto got = answered.wait();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->text, "true");
  EXPECT_TRUE(answered.defects().empty());
  // No wait is needed: dropping the request released the last copy on this thread, so its
  // destructor had already answered.
  ASSERT_TRUE(lost.answer().has_value());
  EXPECT_EQ(lost.answer()->text, "The command ended without an answer");
  EXPECT_EQ(lost.defects(), std::vector<ReplyDefect>{ReplyDefect::NeverAnswered});
}

}  // namespace
}  // namespace lumvex::shell::testkit
