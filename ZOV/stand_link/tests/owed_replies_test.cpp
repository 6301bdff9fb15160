// The bounds of what a link remembers of replies still owed: each late
// reply is paid once, a read that took its answer settles its code, and a
// code is forgotten after its time, so a reply that never comes is not
// waited for ever.
#include "ZOV/stand_link/owed_replies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using qzlink::OwedReplies;

TEST(OwedRepliesTest, EachReplyIsPaidOnceAndAReadThatTookItsAnswerSettles) {
  OwedReplies owed;
  EXPECT_TRUE(owed.empty());
  for (int i = 0; i < 6; ++i) owed.Note("71023", 10s);
  EXPECT_EQ(owed.Owed("71023"), OwedReplies::kMostPerKey) << "time-outs in a row count up to a limit";
  owed.Note("72023", 10s);
  owed.Arrived("71023");
  EXPECT_EQ(owed.Owed("71023"), OwedReplies::kMostPerKey - 1);
  owed.ArrivedIf([](std::string_view key) { return key == "72023"; });
  EXPECT_EQ(owed.Owed("72023"), 0);
  owed.Settle("71023");
  EXPECT_EQ(owed.Owed("71023"), 0);
  EXPECT_TRUE(owed.empty());
}

TEST(OwedRepliesTest, CodesAreForgottenAfterTheirTimeAndTheOldestMakeRoom) {
  OwedReplies owed;
  owed.Note("71023", 30ms);
  owed.Note("76023", 10s);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(owed.Owed("71023"), 0) << "forgotten";
  EXPECT_EQ(owed.Owed("76023"), 1);
  for (std::size_t i = 0; i < OwedReplies::kMostKeys; ++i) owed.Note("7" + std::to_string(1000 + i), 20s);
  EXPECT_EQ(owed.Owed("76023"), 0) << "the key to be forgotten soonest went first";
  EXPECT_EQ(owed.Owed("71000"), 1);
  // Ten time-outs, and never less than ten seconds.
  EXPECT_EQ(qzlink::OwedKeptFor(300), 10s);
  EXPECT_EQ(qzlink::OwedKeptFor(5000), 50s);
  EXPECT_EQ(qzlink::OwedKeptFor(-1), 10s);
}

}  // namespace
