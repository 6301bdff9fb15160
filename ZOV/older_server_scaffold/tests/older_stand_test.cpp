// The older stands' shared rules without a stand: reply characters a short
// reply lacks, change flags kept for later polls, text parameters that may
// not reach a command line, and the pass-through's answer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/older_server_scaffold/older_stand.h"
#include "ZOV/stand_link/testing/scripted_backend.h"

namespace {

using Lines = std::vector<std::string>;

// Words shorter than their shape go straight to the helpers here; AskWord would have refused them
// before.
TEST(OlderStandReplyTest, ShortRepliesGiveNothingTheyDoNotHave) {
  EXPECT_TRUE(qzolder::CharacterIs("01", 2, '1'));
  EXPECT_FALSE(qzolder::CharacterIs("01", 3, '0')) << "past the end is not '0'";
  EXPECT_FALSE(qzolder::CharacterIs("", 1, '\0'));
  EXPECT_FALSE(qzolder::CharacterIs("1", 0, '1')) << "characters count from 1";
  // The status word's "0" conditions do not hold for characters it lacks.
  EXPECT_EQ(qzolder::StatusWordError("1", qzolder::ErrorView::kFull), qz::kErrTestMode);
  // Positions 2 and 3 are missing, and a missing character does not count as the '0' that reports
  // a threshold error.
  EXPECT_EQ(qzolder::StatusWordError("0", qzolder::ErrorView::kFull), 0);
  EXPECT_EQ(qzolder::StatusWordError("01", qzolder::ErrorView::kFull), 0);
  // With the third character present, its '0' reports the lower threshold.
  EXPECT_EQ(qzolder::StatusWordError("010", qzolder::ErrorView::kFull), qz::kErrNoLowerThreshold);
  EXPECT_EQ(qzolder::ErrorWordError("00000000", qzolder::ErrorView::kFull), 0);
  // Position 9 is among the three that the short view keeps.
  EXPECT_EQ(qzolder::ErrorWordError("000000001", qzolder::ErrorView::kShort), qz::kErrStandFunction);
}

TEST(OlderStandReplyTest, PendingChangesKeepEachFlagUntilItsOwnerTakesIt) {
  qzolder::PendingChanges changes;
  // Leaves the flags 1, 0, 2, 0 at positions 1 to 4.
  changes.Note("1020", 4);
  changes.Note("0001", 2);  // only the first two characters count
  // Sets position 2 to 1; positions 3 to 10 are not in the word and keep their flags.
  changes.Note("01", 10);   // a word shorter than the count
  EXPECT_EQ(changes.Take(1), 1);
  EXPECT_EQ(changes.Take(1), 0);
  EXPECT_EQ(changes.Peek(2), 1) << "a later '1' marks it";
  // Still 2 from the first word, since neither later word reached position 3.
  EXPECT_EQ(changes.Take(3), 2);
  EXPECT_EQ(changes.Take(4), 0);
  // Position 2 was only peeked at and still holds 1, which the '2' now replaces.
  changes.Note("0200", 4);
  EXPECT_EQ(changes.Take(2), 2) << "the latest change counts";
  // Positions outside 1 to 10 give 0 instead of reading beyond the flags.
  EXPECT_EQ(changes.Take(0), 0);
  EXPECT_EQ(changes.Take(11), 0);
}

// Runs the exchange helpers on a real StandLink over a scripted port, so the tests can compare
// exactly what was written.
class OlderStandLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Opening the link probes the stand, so the answer has to be in place before Open.
    port.probeAnswer = "50999\r";
    ASSERT_EQ(link.Open("/kit/Kem.so", "mic\\kem.dat", "COM1", "KEM", caller), 1);
    // Drops what the opening wrote; the tests then compare their own lines alone.
    port.written.clear();
  }

  // Declared before link and caller on purpose: link is built on port, and caller on the addresses
  // of flag and record, so these must exist first and go last.
  qzlinktest::ScriptedBackend port;
  qzlink::StandLink link{port};
  std::uint32_t flag = 0;
  ErrorRecord record{};
  qzlink::Caller caller{8, &flag, &record};
};

TEST_F(OlderStandLinkTest, TextParametersWithControlCharactersAreRefusedWithNothingSent) {
  // The explicit length 3 keeps the NUL and the "B" in the view; from the bare literal it would
  // end after "A".
  const std::string_view refused[] = {"A\rB", "A\nB", std::string_view("A\0B", 3), "\x1b[2J", "DEL\x7f",
                                      std::string(300, 'A')};
  for (const std::string_view text : refused) {
    // Cleared on each pass, so an error left by the previous text cannot satisfy the check.
    flag = 0;
    EXPECT_EQ(qzolder::SendText(link, "50042", text, nullptr, caller), -1);
    EXPECT_EQ(flag, 1u);
    EXPECT_EQ(record.errClass, qz::kClassConfig);
    EXPECT_EQ(record.number, qz::kErrBadParameter);
    EXPECT_EQ(record.module, 8);
  }
  EXPECT_TRUE(port.written.empty());

  flag = 0;
  // The script is keyed by the whole line: code "50042" and text "11  A1" join without a blank.
  port.onWrite["5004211  A1"] = {"50042\r"};
  EXPECT_EQ(qzolder::SendText(link, "50042", "11  A1", nullptr, caller), 1) << "blanks are text";
  EXPECT_EQ(port.written, Lines{"5004211  A1"});
}

TEST_F(OlderStandLinkTest, ThePassThroughIsRawAndItsAnswerFitsTheCallersBuffer) {
  // 300 characters of data exceed the 256-byte answer, so 255 arrive with the terminating zero.
  port.onWrite["50009"] = {"50009" + std::string(300, '7') + "\r"};
  char answer[512];
  // The filler has no zero in it, so strlen gives 255 only if ByPass wrote the terminator itself.
  std::memset(answer, 'x', sizeof answer);
  EXPECT_EQ(qzolder::ByPass(link, "50009", nullptr, answer, caller), 1);
  EXPECT_EQ(std::strlen(answer), qzolder::kByPassAnswerSize - 1);

  port.onWrite["71040 1\r2"] = {"71040\r"};  // the pass-through is not checked
  // SendText would refuse this carriage return; here it reaches the port unchanged.
  EXPECT_EQ(qzolder::ByPass(link, "71040", " 1\r2", nullptr, caller), 1);
  EXPECT_EQ(port.written.back(), "71040 1\r2");

  EXPECT_EQ(qzolder::ByPass(link, nullptr, nullptr, answer, caller), 0);
  EXPECT_EQ(record.number, qz::kErrBadParameter);
  // Still the two lines from above: the null code was refused before anything was sent.
  EXPECT_EQ(port.written.size(), 2u);
}

TEST_F(OlderStandLinkTest, StepsWithoutAcknowledgesDoNotWaitForOne) {
  port.ack = 0;
  // Count -1 allows 1 + 1 = 2 tries: the first sends '3' and the last '6'. With no acknowledge
  // scripted, waiting for one would take the '3' meant for the handshake.
  port.bytes = {'3', '6'};
  EXPECT_EQ(qzolder::StepSequence(link, -1, caller), 1);
  EXPECT_EQ(port.written, (Lines{"50018", "3", "6"}));
  EXPECT_EQ(flag, 0u);
}

}  // namespace
