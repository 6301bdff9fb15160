// What the reader thread does with received bytes: whole lines only, "$"
// lines apart, one answer per chunk, kept in a bounded queue.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ZOV/current_stand/answer_ring.h"
#include "ZOV/current_stand/receive_split.h"

namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

TEST(ReceiveSplitterTest, ChunksBecomeAnswersAndMessagesOfWholeLines) {
  const struct {
    const char* name;
    std::vector<std::string> chunks;
    // An answer keeps its "\r" and several whole lines stay joined in one string; a message is
    // listed without its "\r".
    Strings answers;   // one per chunk ("" for none)
    Strings messages;  // in order, over all chunks
    // What is left after the last "\r" of the last chunk.
    std::string pending;
  } cases[] = {
      {"an answer and a message", {"71023 5\r$71004 1 0 0 0 1\r"}, {"71023 5\r"}, {"$71004 1 0 0 0 1"}, ""},
      {"messages only", {"$71023 5\r$72023 7\r"}, {""}, {"$71023 5", "$72023 7"}, ""},
      {"several lines, one answer", {"72023 1\r71023 5\r"}, {"72023 1\r71023 5\r"}, {}, ""},
      {"a message cut by the chunk", {"$710", "23 5\r71", "023 6\r"}, {"", "", "71023 6\r"}, {"$71023 5"}, ""},
      {"an answer cut by the chunk", {"71023 5", "0\r"}, {"", "71023 50\r"}, {}, ""},
      {"a cut line stays kept", {"71023 5\r7102"}, {"71023 5\r"}, {}, "7102"},
      {"empty lines belong to the answer", {"\r\r"}, {"\r\r"}, {}, ""},
  };
  for (const auto& c : cases) {
    // A new splitter for each case, since an unfinished line carries over from one Feed to the
    // next.
    qzh2::ReceiveSplitter splitter;
    Strings answers;
    Strings messages;
    for (const std::string& chunk : c.chunks) {
      // In the cut message case "$710" yields nothing, "23 5\r71" completes "$71023 5" and leaves
      // "71", and "023 6\r" completes the answer "71023 6\r".
      qzh2::ReceiveSplitter::Split split = splitter.Feed(chunk);
      // Pushed even when empty, so that the answers line up with the chunks.
      answers.push_back(split.answer);
      messages.insert(messages.end(), split.messages.begin(), split.messages.end());
    }
    EXPECT_EQ(answers, c.answers) << c.name;
    EXPECT_EQ(messages, c.messages) << c.name;
    EXPECT_EQ(splitter.pending(), c.pending) << c.name;
  }
}

TEST(ReceiveSplitterTest, NoiseWithoutCrIsBoundedAndResetForgetsIt) {
  qzh2::ReceiveSplitter splitter;
  // 51200 bytes without a "\r": the kept line must stop exactly at the limit, not merely below it.
  for (int i = 0; i < 100; ++i) splitter.Feed(std::string(512, '\x9f'));
  EXPECT_EQ(splitter.pending().size(), qzh2::kMaxPendingLine);
  splitter.Reset();
  EXPECT_EQ(splitter.Feed("71023 5\r").answer, "71023 5\r");
}

TEST(AnswerRingTest, AnswersComeOutWholeInOrder) {
  qzh2::AnswerRing ring;
  ring.Put(std::string(300, 'a'));
  ring.Put("71023 5\r");
  std::string answer;
  ASSERT_TRUE(ring.Take(&answer, 0ms));
  EXPECT_EQ(answer.size(), 300u) << "no answer is cut";
  ASSERT_TRUE(ring.Take(&answer, 0ms));
  EXPECT_EQ(answer, "71023 5\r");
  EXPECT_FALSE(ring.Take(&answer, 0ms));
  EXPECT_TRUE(ring.Empty());
}

TEST(AnswerRingTest, UnreadAnswersCannotGrowItBeyondItsCapacity) {
  qzh2::AnswerRing ring(64);
  // Ten answers make 60 bytes; an eleventh would make 66 and pass the capacity of 64.
  for (int i = 0; i < 100; ++i) ring.Put("7102" + std::to_string(i % 10) + "\r");  // 6 bytes each
  EXPECT_LE(ring.BytesHeld(), 64u);
  std::string answer;
  ASSERT_TRUE(ring.Take(&answer, 0ms));
  // The ten left are those of i = 90 to 99, so the first one out ends in 0.
  EXPECT_EQ(answer, "71020\r") << "the oldest were dropped: 100 - 10 answers";
  ring.Clear();
  EXPECT_TRUE(ring.Empty());
  EXPECT_EQ(ring.BytesHeld(), 0u);
}

TEST(AnswerRingTest, AWaitEndsWithTheAnswerOrTheTimeOut) {
  qzh2::AnswerRing ring;
  std::string answer;
  // Taken before the call, so the measured time covers the whole wait.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ring.Take(&answer, 50ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
  // The Put may come before or during the Take; both must deliver the answer, and 10s is only the
  // upper bound.
  std::thread reader([&ring] { ring.Put("76023 3\r"); });
  // EXPECT, not ASSERT: an early return would skip the join, and destroying a joinable thread ends
  // the process.
  EXPECT_TRUE(ring.Take(&answer, 10s));
  EXPECT_EQ(answer, "76023 3\r");
  reader.join();
}

}  // namespace
