// ExpectErrorRecord reports each field that differs from the expectation,
// and only the fields it was asked to check.
#include "UTILS/QZ_UTILS/testing/expect_error.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using qztest::ExpectedError;
using qztest::ExpectErrorRecord;

// Tests the record checker itself, both where it should pass and where it should fail. Passing
// checks call it directly, while failing ones run through Failures or a gtest macro, which catch
// the reported failures so that they don't fail the test. Record builds the samples; its zeroed
// text stays terminated because at most size - 1 characters are copied.
ErrorRecord Record(std::int32_t module, std::int32_t errClass, std::int32_t number, const char* text) {
  ErrorRecord record{module, errClass, number, {}};
  std::strncpy(record.text, text, sizeof record.text - 1);
  return record;
}

const ErrorRecord kPortBusy = Record(5, 1, 38, "COM1 is used by another program");

// The messages of the non-fatal failures the check reported.
std::vector<std::string> Failures(std::optional<std::uint32_t> flag, const ErrorRecord& record,
                                  const ExpectedError& expected) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    ExpectErrorRecord(flag, record, expected);
  }
  // The reporter's block has ended, so failures from here on count for the running test again.
  std::vector<std::string> messages;
  for (int i = 0; i < results.size(); ++i) {
    EXPECT_TRUE(results.GetTestPartResult(i).nonfatally_failed());
    messages.push_back(results.GetTestPartResult(i).message());
  }
  return messages;
}

TEST(ExpectErrorRecord, AMatchingRecordPasses) {
  ExpectErrorRecord(1u, kPortBusy,
                    {.module = 5, .errClass = 1, .number = 38, .text = "COM1 is used by another program"});
  ExpectErrorRecord(1u, kPortBusy, {.errClass = 1, .number = 38, .textPart = "another program"});
  ExpectErrorRecord(std::nullopt, kPortBusy, {.module = 5});
  // An empty expectation still checks a given flag; only std::nullopt leaves it out.
  EXPECT_EQ(Failures(0u, kPortBusy, {}).size(), 1u) << "the flag is checked even with no field";
  EXPECT_TRUE(Failures(std::nullopt, Record(9, 9, 9, "other"), {}).empty()) << "nothing asked, nothing checked";
}

TEST(ExpectErrorRecord, AFailingExpectationIsReported) {
  EXPECT_NONFATAL_FAILURE(ExpectErrorRecord(1u, kPortBusy, {.number = 37, .context = "Open COM1"}), "Open COM1");
  EXPECT_NONFATAL_FAILURE(ExpectErrorRecord(0u, kPortBusy, {.number = 38}), "flag");
}

// The cases vary the expectation and keep the record. "COM1 is used" begins the real text and
// still fails as .text, which needs the whole text, while .textPart looks for a piece.
TEST(ExpectErrorRecord, EachDifferingFieldIsOneFailure) {
  struct Case {
    const char* what;
    std::optional<std::uint32_t> flag;
    ExpectedError expected;
  };
  const Case cases[] = {
      {"flag", 0u, {.errClass = 1}},
      {"module", 1u, {.module = 6, .errClass = 1}},
      {"class", 1u, {.errClass = 2, .number = 38}},
      {"number", 1u, {.module = 5, .number = 39}},
      {"text", 1u, {.number = 38, .text = "COM1 is used"}},
      {"text part", 1u, {.number = 38, .textPart = "COM2"}},
  };
  for (const Case& c : cases) {
    ExpectedError expected = c.expected;
    // The case's name travels as context, so finding it in the message shows that the context is
    // reported.
    expected.context = c.what;
    const std::vector<std::string> failures = Failures(c.flag, kPortBusy, expected);
    // Fatal, because failures[0] is read next.
    ASSERT_EQ(failures.size(), 1u) << c.what;
    EXPECT_NE(failures[0].find(c.what), std::string::npos) << failures[0];
  }
  // Flag, module, class, number and text all differ: the checker goes on after the first
  // difference.
  EXPECT_EQ(Failures(0u, Record(6, 2, 39, "x"), {.module = 5, .errClass = 1, .number = 38, .text = "y"}).size(), 5u);
}

}  // namespace
