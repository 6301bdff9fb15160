// The download link forwards each call to the export of the same name.
#include "firmware_update/links/kyr_stand_link.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app_common/kyr_api/testing/fake_kyr_api.h"

namespace jorvekt {
namespace {

using qz::testing::FakeKyrApi;
using qz::testing::Failure;
using qz::testing::Result;

// The link holds a reference to the fake, so kyr_ is declared before link_.
class KyrStandLinkTest : public ::testing::Test {
 protected:
  FakeKyrApi kyr_;
  KyrStandLink link_{kyr_};
  KyrDownloadHandle* const handle_ = FakeKyrApi::Handle<KyrDownloadHandle>(3);
  // Starts at a value that no check expects, so a call that leaves err untouched is noticed:
  // success must write 0 and failure 1.
  std::uint32_t err_ = 7;
};

TEST_F(KyrStandLinkTest, OpensThroughTheKitsOrThePrivateConfiguration) {
  kyr_.On("KyrDownloadOpen").Returns(static_cast<const void*>(handle_));
  EXPECT_EQ(link_.DownloadOpen(&err_), handle_);
  EXPECT_EQ(err_, 0u);

  // The failure also becomes the fake's last error, which GetLastError reads back below.
  kyr_.On("KyrPrivateDownloadOpen").Default(Failure(100, 3, 9, "no download"));
  EXPECT_EQ(link_.PrivateDownloadOpen("C:\\Kit", "MIC\\KYR.INI", "MIC\\ZOV.INI", "ENG", &err_), nullptr);
  EXPECT_EQ(err_, 1u);
  const auto calls = kyr_.CallsTo("KyrPrivateDownloadOpen");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Arg("root"), "C:\\Kit");
  EXPECT_EQ(calls[0].Arg("logConfFile"), "MIC\\KYR.INI");
  EXPECT_EQ(calls[0].Arg("phyConfFile"), "MIC\\ZOV.INI");
  EXPECT_EQ(calls[0].Arg("lang"), "ENG");

  // Cleared first, so the module, number and text found afterwards must have come through the
  // link.
  ErrorRecord record{};
  EXPECT_EQ(link_.GetLastError(&record), 0);
  EXPECT_EQ(record.module, 100);
  EXPECT_EQ(record.number, 9);
  EXPECT_STREQ(record.text, "no download");
}

TEST_F(KyrStandLinkTest, PassesCommandsAndTheirAnswers) {
  // The replies are used up in order: the first ByPass gets the answer text, the second the
  // failure.
  kyr_.On("KyrByPass").Then(Result(1).Text("answer", " LIST 70 71")).Then(Failure(10, 1, 503, "timed out"));
  char answer[kStandAnswerSize] = {};
  EXPECT_EQ(link_.ByPass(handle_, "70001", nullptr, answer, &err_), 1);
  EXPECT_EQ(err_, 0u);
  EXPECT_STREQ(answer, " LIST 70 71");
  // Passes a null answer buffer, for a command whose answer the caller does not want.
  EXPECT_EQ(link_.ByPass(handle_, "71010", " :00000001FF", nullptr, &err_), 0);
  EXPECT_EQ(err_, 1u);

  const auto calls = kyr_.CallsTo("KyrByPass");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Arg("handle"), FakeKyrApi::Describe(handle_));
  EXPECT_EQ(calls[0].Arg("command"), "70001");
  EXPECT_EQ(calls[1].Arg("params"), " :00000001FF");
}

TEST_F(KyrStandLinkTest, ReadsAndSetsTheStandTimeoutAndCloses) {
  kyr_.On("KyrGetStandTimeout").Returns(2000);
  // A queued reply goes before the default: the first call gets 45000 and the second, with the
  // queue empty, falls back to the failure and returns 0.
  kyr_.On("KyrSetStandTimeout").Default(Failure(10, 3, 17)).Then(Result(45000));
  EXPECT_EQ(link_.GetStandTimeout(handle_, &err_), 2000);
  EXPECT_EQ(link_.SetStandTimeout(handle_, 45000, &err_), 45000);
  EXPECT_EQ(err_, 0u);
  EXPECT_EQ(link_.SetStandTimeout(handle_, 60000, &err_), 0);
  EXPECT_EQ(err_, 1u);
  EXPECT_EQ(kyr_.CallsTo("KyrSetStandTimeout")[1].IntArg("timeout"), 60000);

  kyr_.On("KyrDownloadClose").Returns(1);
  EXPECT_EQ(link_.DownloadClose(handle_, &err_), 1);
  EXPECT_EQ(kyr_.CallsTo("KyrDownloadClose")[0].Arg("handle"), FakeKyrApi::Describe(handle_));
  // The complete list shows that each link call made exactly one facade call, in the same order.
  EXPECT_EQ(kyr_.CallNames(),
            (std::vector<std::string>{"KyrGetStandTimeout", "KyrSetStandTimeout", "KyrSetStandTimeout",
                                      "KyrDownloadClose"}));
}

}  // namespace
}  // namespace jorvekt
