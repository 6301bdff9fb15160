// A reply that comes after its read timed out, on every component of the
// simulated current stand: it never answers the next read, which gives
// the value the stand holds now; a reply that never comes costs no later
// read its answer. The stage's two-axis wait takes its own acknowledges.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ZOV/current_stand/tests/qzh2_fixture.h"
#include "ZOV/server_test_rigs/late_reply.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"

namespace {

using qzh2test::KitOptions;
using qzh2test::Qzh2Test;
using qzservertest::LateReplyRead;
namespace cmd = qzcmd;

class Qzh2LateReplyTest : public Qzh2Test {
 protected:
  explicit Qzh2LateReplyTest(const KitOptions& options = KitOptions("qzkev2", "kev2.", "Timeout=200\n"))
      : Qzh2Test(options) {}
  void SetUp() override {
    Qzh2Test::SetUp();
    for (const auto& [name, type] : {std::pair{"Lamp1", 1}, {"Focus", 2}, {"Turret", 3}, {"Stage", 5}, {"Tube", 6},
                                     {"Tubeoptic", 7}, {"Fluomod", 8}, {"Trdiamod", 9}, {"ICTurret", 12}}) {
      ASSERT_EQ(Open(name, type), 1) << name << ": " << rec.text;
    }
    Sent();
  }
  // How often the stand has sent the line since the transcript was cleared.
  int Answered(const std::string& line) {
    int count = 0;
    for (const qzsim::TranscriptEntry& entry : stand.sim().transcript().Entries()) {
      if (entry.direction != qzsim::TranscriptEntry::Direction::kFromDevice) continue;
      for (std::size_t at = entry.bytes.find(line); at != std::string::npos; at = entry.bytes.find(line, at + 1)) {
        ++count;
      }
    }
    return count;
  }
};

TEST_F(Qzh2LateReplyTest, EveryComponentsReadGivesTheValueOfNowNeverALateReply) {
  const auto stageX = [this] { return static_cast<std::int32_t>(Qzh2StgGetPosition(5, &flag, &rec)); };
  const auto stageY = [this] { return static_cast<std::int32_t>(Qzh2StgGetPosition(5, &flag, &rec) >> 32); };
  const std::vector<LateReplyRead> reads{
      {cmd::lamp::kIntensity, [&] { return Qzh2LmpGet(1, &flag, &rec); }, 77, "intensity", 120, 0, 120},
      {cmd::focus::kPosition, [&] { return Qzh2ZdrGetPos(2, 2, &flag, &rec); }, 71, "pos", 123456, 400000,
       123456},
      {cmd::nosepiece::kPosition, [&] { return Qzh2TurGetActiveLens(3, &flag, &rec); }, 76, "pos", 3, 1, 3},
      {cmd::stage_x::kPosition, stageX, 72, "pos", 1111, 500000, 1111},
      {cmd::stage_y::kPosition, stageY, 73, "pos", 2222, 500000, 2222},
      {cmd::tube::kPrismPosition, [&] { return Qzh2TubGetPrismPos(6, &flag, &rec); }, 80, "pos", 2, 1, 2},
      {cmd::tube_optic::kPosition, [&] { return Qzh2TopGetPos(7, &flag, &rec); }, 79, "pos", 2, 1, 2},
      {cmd::fluorescence::kFilterBlock, [&] { return Qzh2GetFilterblock(8, &flag, &rec); }, 78, "fb", 3, 1, 3},
      {cmd::fluorescence::kShutter, [&] { return Qzh2GetShutter(8, &flag, &rec); }, 78, "shutter", 1, 1, 2},
      {cmd::field_diaphragm::kPosition, [&] { return Qzh2GetFieldDiaPos(9, &flag, &rec); }, 83, "pos", 20,
       50, 20},
      {cmd::aperture::kPosition, [&] { return Qzh2GetApertureDiaPos(9, &flag, &rec); }, 84, "pos", 30, 50,
       30},
      {cmd::top_lens::kPosition, [&] { return Qzh2GetTopLensPos(9, &flag, &rec); }, 81, "pos", 0, 1, 2},
      {cmd::ic_turret::kPosition, [&] { return Qzh2GetICTurretPos(12, &flag, &rec); }, 85, "pos", 2, 1, 2},
  };
  qzservertest::ExpectLateRepliesNeverAnswer(stand.sim(), reads, flag, rec);
}

// The pass-through is as raw as an exchange gets: its late reply is told
// from its answer the same way.
TEST_F(Qzh2LateReplyTest, ThePassThroughGivesTheValueOfNowNeverALateReply) {
  qzservertest::ExpectLateRepliesNeverAnswer(
      stand.sim(),
      {{cmd::focus::kPosition, qzservertest::PassThroughRead(&Qzh2ByPass, cmd::focus::kPosition, 10, flag, rec), 71,
        "pos", 222222, 400000, 222222}},
      flag, rec);
}

// The stage's motions take their time: 50 ms for a fourth of its range.
qzh2test::StandOptions MovingStage() {
  qzh2test::StandOptions options([](qzsim::Profile& profile) { profile.stand.Set("MoveMs", "50"); });
  options.motionScale = 1.0;
  return options;
}

class Qzh2LateAcknowledgeTest : public Qzh2LateReplyTest {
 protected:
  Qzh2LateAcknowledgeTest() : Qzh2LateReplyTest(KitOptions("qzkev2", "kev2.", "Timeout=200\n", MovingStage())) {}
};

// A move whose X acknowledge came late, or never: the next moves take
// their own acknowledges and arrive.
TEST_F(Qzh2LateAcknowledgeTest, MovesAfterATimedOutOneTakeTheirOwnAcknowledges) {
  stand.sim().Inject(qzsim::Fault::HoldUntilNextCommand().For(cmd::stage_x::kMoveTo));
  EXPECT_EQ(Qzh2StgSetPosition(100000, 500000, 5, &flag, &rec), 0);
  ExpectError(5, 1, 503, "Device QZKEV2 timed out.");
  Clear();
  stand.sim().ClearTranscript();
  EXPECT_EQ(Qzh2StgSetPosition(400000, 500000, 5, &flag, &rec), 1);
  ExpectNoError();
  EXPECT_EQ(stand.sim().HeldReplies(), 0u);
  EXPECT_EQ(Answered(std::string(cmd::stage_x::kMoveTo) + "\r"), 2) << "the late acknowledge and its own came";
  EXPECT_EQ(stand.sim().Value(72, "pos"), 400000);
  // An acknowledge that never comes: the next move still takes its own.
  stand.sim().Inject(qzsim::Fault::Swallow().For(cmd::stage_x::kMoveTo));
  EXPECT_EQ(Qzh2StgSetPosition(300000, 500000, 5, &flag, &rec), 0);
  Clear();
  EXPECT_EQ(Qzh2StgSetPosition(200000, 500000, 5, &flag, &rec), 1);
  ExpectNoError();
  EXPECT_EQ(Qzh2StgSetPosition(100000, 400000, 5, &flag, &rec), 1);
  ExpectNoError();
  EXPECT_EQ(Qzh2StgGetPosition(5, &flag, &rec), (std::int64_t{400000} << 32) | 100000);
}

}  // namespace
