// The photo unit family over a link it is given (here one on a scripted
// port, as an older stand server's would be): commands without an answer
// switch the link to acknowledge mode 1 for the command and back, also
// when the command fails; queries are sent as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/stand_link/commands/photo_unit_commands.h"
#include "ZOV/stand_link/testing/scripted_backend.h"
#include "ZOV/unit_families/photo_unit/photo_unit.h"

namespace {

using Lines = std::vector<std::string>;

class PhotoUnitFamilyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port.probeAnswer = "11999\r";
    ASSERT_EQ(link.Open("/kit/servers/Qzwu.so", "mic\\photo.dat", "COM1", "QZWU", caller), 1);
    port.written.clear();
    port.answers.clear();
  }

  qzlinktest::ScriptedBackend port;
  qzlink::StandLink link{port};
  qzphoto::PhotoUnit unit{link};
  std::uint32_t flag = 0;
  ErrorRecord record{};
  qzlink::Caller caller{11, &flag, &record};
};

TEST_F(PhotoUnitFamilyTest, CommandsWithoutAnAnswerWaitForTheAcknowledgeInEveryMode) {
  for (std::int32_t mode : {0, 1, 2}) {
    port.ack = mode;
    port.onWrite["110026"] = {"11002\r"};
    EXPECT_EQ(unit.Set(qzphoto::kDataCor, 6, caller), 1) << mode;
    EXPECT_TRUE(port.answers.empty()) << "mode " << mode << ": the acknowledge was read";
    EXPECT_EQ(port.ack, mode) << "and the mode set back";

    // No acknowledge comes: the command fails, the mode is set back.
    port.onWrite.clear();
    EXPECT_EQ(unit.Act(qzcmd::photo_unit::kStartExpo, caller), 0) << mode;
    EXPECT_EQ(record.number, qz::kErrTimeout);
    EXPECT_EQ(port.ack, mode);
    flag = 0;
  }
  port.failWrites = true;
  port.ack = 2;
  EXPECT_EQ(unit.Set(qzphoto::kDataCor, 1, caller), 0);
  EXPECT_EQ(record.number, qz::kErrPortError);
  EXPECT_EQ(port.ack, 2) << "set back after a failed write";
}

TEST_F(PhotoUnitFamilyTest, ARefusedCommandLeavesTheLinkAlone) {
  port.ack = 0;
  EXPECT_EQ(unit.Set(qzphoto::kDataCor, 7, caller), 0);
  EXPECT_EQ(unit.SetText(qzphoto::kData8, "\r", caller), 0);
  EXPECT_EQ(record.number, qz::kErrBadParameter);
  EXPECT_EQ(port.ack, 0);
  EXPECT_TRUE(port.written.empty());
}

TEST_F(PhotoUnitFamilyTest, QueriesAreSentAsTheyAre) {
  port.ack = 2;
  port.onWrite["11008"] = {"1100825\r"};
  EXPECT_EQ(unit.Query(qzcmd::photo_unit::kAsaStat, caller), 25);
  EXPECT_EQ(port.written, Lines{"11008"});
  EXPECT_EQ(flag, 0u);
}

}  // namespace
