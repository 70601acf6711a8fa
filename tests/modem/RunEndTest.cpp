#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Shared.h"
#include "modem/RunEnd.h"

namespace zv {
namespace {

// The steps as they are taken, in order; in a child that ends, on its standard error.
class RunEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The child runs the test binary again and repeats this test up to the statement that ends it,
    // so fixture changes made before that statement hold there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CancelRequested = false;
  }

  // The returned step keeps the pointer, not a copy of the text, so name must outlive it; string
  // literals do.
  std::function<void()> Step(const char* name) {
    return [this, name] {
      taken.emplace_back(name);
      std::fprintf(stderr, "%s;", name);
    };
  }

  std::vector<std::string> taken;
  bool hangUpSent = true;
  // Whether something holds the port outside a run (the terminal): only then does the
  // release say so, and it tells of a hang-up written.
  bool held = false;
  // The hang-up at once comes after the cancel.
  RunEnd ending{
      {Step("closeBox"),
       [this] {
         Step(CancelRequested ? "cancelled;hangUpNow" : "hangUpNow")();
         return hangUpSent;
       },
       Step("close"),
       [](int signal, bool hungUpNow) {
         std::fprintf(stderr, "lastWord %d%s;", signal, hungUpNow ? " hung up" : "");
       },
       [this](RunEnd::Release how) {
         if (!held) return false;
         const char* const names[] = {"releaseClose", "releaseSignal", "releaseDisplayLost"};
         Step(names[static_cast<int>(how)])();
         held = false;
         return true;
       }}};
};

TEST_F(RunEndTest, ARunThatEndsByItselfHangsUpAfterItsBody) {
  ending.Carry(Step("body"), Step("hangUp"), RunEnd::HangUp::Always);
  // Nothing ended this run, so WhenEnded leaves its hang-up out.
  ending.Carry(Step("init"), Step("never"), RunEnd::HangUp::WhenEnded);
  EXPECT_EQ(taken, (std::vector<std::string>{"body", "hangUp", "init"}));
  EXPECT_FALSE(ending.InRun());
  EXPECT_FALSE(CancelRequested);
}

TEST_F(RunEndTest, AnErrorPassesOnAfterTheHangUp) {
  EXPECT_THROW(ending.Carry([] { throw std::runtime_error("lost"); }, Step("hangUp"),
                            RunEnd::HangUp::Always),
               std::runtime_error);
  EXPECT_THROW(ending.Carry(
                   Step("body"), [] { throw std::logic_error("hang-up"); }, RunEnd::HangUp::Always),
               std::logic_error);
  EXPECT_EQ(taken, (std::vector<std::string>{"hangUp", "body"}));
  EXPECT_FALSE(ending.InRun());
}

TEST_F(RunEndTest, TheRunButtonCancelsTheWaitAndNothingMore) {
  bool inRun = false;
  ending.Carry(
      [&] {
        inRun = ending.InRun();
        ending.Cancel();
        EXPECT_TRUE(CancelRequested);
        taken.emplace_back("body");
      },
      Step("hangUp"), RunEnd::HangUp::Always);
  EXPECT_TRUE(inRun);
  EXPECT_FALSE(ending.Ended());
  EXPECT_EQ(taken, (std::vector<std::string>{"body", "hangUp"}));
}

TEST_F(RunEndTest, ACloseDuringARunClosesOnceTheRunHasHungUp) {
  // The true result leaves closing to the caller: the "close" step does not run, as the list below
  // starts with "body".
  EXPECT_TRUE(ending.Close());  // no run: at once, and nothing is left over
  ending.Carry(
      [&] {
        EXPECT_FALSE(ending.Close());
        EXPECT_FALSE(CancelRequested);  // the run goes on to its end
        taken.emplace_back("body");
      },
      Step("hangUp"), RunEnd::HangUp::Always);
  // A second run shows that the request is used up: "close" appears once.
  ending.Carry(Step("next"), Step("hangUp"), RunEnd::HangUp::Always);
  EXPECT_EQ(taken, (std::vector<std::string>{"body", "hangUp", "close", "next", "hangUp"}));
}

TEST_F(RunEndTest, ASignalOutsideARunEndsTheProgramAtOnce) {
  EXPECT_EXIT(ending.Signalled(SIGTERM), ::testing::KilledBySignal(SIGTERM),
              "^lastWord " + std::to_string(SIGTERM) + ";$");
}

TEST_F(RunEndTest, ASignalInARunCancelsHangsUpThenEndsByThatSignal) {
  const auto run = [this](RunEnd::HangUp when) {
    ending.Carry(
        [&] {
          ending.Signalled(SIGHUP);
          ending.Signalled(SIGINT);  // already ending: changes nothing
          // Printed because the parent cannot inspect the child's state.
          if (CancelRequested && ending.Ended()) std::fprintf(stderr, "cancelled;");
        },
        Step("hangUp"), when);
  };
  const std::string steps = "^closeBox;cancelled;hangUp;lastWord " + std::to_string(SIGHUP) + ";$";
  EXPECT_EXIT(run(RunEnd::HangUp::Always), ::testing::KilledBySignal(SIGHUP), steps);
  // Here WhenEnded does hang up, as the signal ended the run.
  EXPECT_EXIT(run(RunEnd::HangUp::WhenEnded), ::testing::KilledBySignal(SIGHUP), steps);
}

TEST_F(RunEndTest, ALostDisplayHangsUpAtOnceInARunThenEndsWithOne) {
  const auto run = [this] {
    ending.Carry([&] { ending.DisplayLost(); }, Step("hangUp"), RunEnd::HangUp::Always);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "^cancelled;hangUpNow;lastWord 0 hung up;$");
  hangUpSent = false;  // the port would not open
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "^cancelled;hangUpNow;lastWord 0;$");
  // Outside a run there is nothing to cancel or hang up, so only the last word appears, with
  // signal 0.
  EXPECT_EXIT(ending.DisplayLost(), ::testing::ExitedWithCode(1), "^lastWord 0;$");
}

// What holds the port outside a run lets it go before every end: before the window
// closes, before the last word of a signal and of a lost display (whose hang-up it is then).
TEST_F(RunEndTest, WhatHoldsThePortOutsideARunIsReleasedBeforeEveryEnd) {
  held = true;
  EXPECT_EXIT(ending.Signalled(SIGTERM), ::testing::KilledBySignal(SIGTERM),
              "^releaseSignal;lastWord " + std::to_string(SIGTERM) + ";$");
  EXPECT_EXIT(ending.DisplayLost(), ::testing::ExitedWithCode(1),
              "^releaseDisplayLost;lastWord 0 hung up;$");
  EXPECT_TRUE(ending.Close());
  EXPECT_EQ(taken, std::vector<std::string>{"releaseClose"});
  EXPECT_TRUE(ending.Close());  // nothing held any more: nothing told
  EXPECT_EQ(taken.size(), 1u);
}

// A signal outside a run gives the release the hang-up's time: a release that never ends
// is ended by the signal's second delivery, without the last word.
TEST_F(RunEndTest, AReleaseThatNeverEndsGetsTheHangUpsTimeAfterASignal) {
  RunEnd stuck{{{},
                {},
                {},
                [](int, bool) { std::fprintf(stderr, "lastWord;"); },
                [](RunEnd::Release) {
                  std::fprintf(stderr, "release;");
                  for (;;) pause();
                  return false;
                }}};
  EXPECT_EXIT(stuck.Signalled(SIGINT), ::testing::KilledBySignal(SIGINT), "^release;$");
}

}  // namespace
}  // namespace zv
