// The connection's messages when the stand cannot be reached: no stand on
// the line, a stand of another type answering, a port that is no serial
// device. Each box says what failed, why, and what the user can do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app_common/kyr_api/testing/failed_open_texts.h"
#include "app_common/kyr_api/testing/startup_line_faults.h"
#include "control/tests/control_test_support.h"
#include "platform/testsupport/qz_testsupport.h"
#include "simulator/qz_simulator.h"

namespace {

using namespace pelvoran;

class ConnectionMessages : public ::testing::Test {
 protected:
  std::string Boxes() const { return real.Boxes(); }

  qztest::TestEnv env;
  pelvoran::testing::RealKitRig real;
  CMicSession& session = real.session;
  qzui::testing::RecordingServices& recorded = real.recorded;
};

// The kit of the older upright stand (KEV) on COM1, its stand replaced or
// its port pointed elsewhere.
class ConnectionOnTheKevKit : public ConnectionMessages {
 protected:
  void SetUp() override { ASSERT_TRUE(simulated.ok()) << simulated.error(); }
  // The boxes of one open of the connection on COM1 at that device.
  void OpenOn(const std::string& device) {
    ::setenv("QZ_COMPORT_1", device.c_str(), 1);
    EXPECT_EQ(session.Open(), 0);
  }
  const qzui::MessageRequest& FirstBox() const {
    static const qzui::MessageRequest kNone;
    return recorded.messages.shown.empty() ? kNone : recorded.messages.shown.front();
  }

  qztest::ScriptedKit simulated{std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh", QZ_BIN_PARENT,
                                env.dir().Path("kit-sim"), "kev"};
};

// No stand: the box is captioned by what failed, names the device, says
// why the system refuses it and what the user can do.
TEST_F(ConnectionOnTheKevKit, NoStandIsAFailedConnectionWithTheSystemsReason) {
  const std::string gone = env.dir().Path("no-stand");
  OpenOn(gone);
  ASSERT_EQ(recorded.messages.shown.size(), 1u) << Boxes();
  EXPECT_EQ(FirstBox().caption, "Connection to the stand");
  EXPECT_NE(FirstBox().text.find("Cannot open port COM1 (" + gone + ")."), std::string::npos) << FirstBox().text;
  EXPECT_NE(FirstBox().text.find(gone + ": No such file or directory."), std::string::npos) << FirstBox().text;
  EXPECT_NE(FirstBox().text.find("Check that the stand is switched on"), std::string::npos) << FirstBox().text;
}

// A port another program holds (a second Pelvoran on the same kit): said
// so, naming the holder, and not blamed on the stand's cable or power.
TEST_F(ConnectionOnTheKevKit, APortAnotherProgramHoldsIsSaidWithItsHolder) {
  const char* line = std::getenv("QZ_COMPORT_1");
  ASSERT_NE(line, nullptr);
  qztest::HeldPort held(1, line);
  ASSERT_TRUE(held.ok());
  EXPECT_EQ(session.Open(), 0);
  ASSERT_EQ(recorded.messages.shown.size(), 1u) << Boxes();
  EXPECT_EQ(FirstBox().caption, "Connection to the stand");
  const std::string& text = FirstBox().text;
  EXPECT_NE(text.find(qz::testing::HeldPortAdvice(held.Holder())), std::string::npos) << text;
  EXPECT_EQ(text.find("switched on"), std::string::npos) << text;
}

// A device that is no serial device: said so, with the system's reason.
TEST_F(ConnectionOnTheKevKit, APortThatIsNoSerialDeviceIsSaidToBeOne) {
  OpenOn("/dev/null");
  ASSERT_EQ(recorded.messages.shown.size(), 1u) << Boxes();
  EXPECT_EQ(FirstBox().caption, "Connection to the stand");
  EXPECT_NE(FirstBox().text.find("Cannot open port COM1 (/dev/null). /dev/null: it is no serial device ("),
            std::string::npos)
      << FirstBox().text;
}

// A stand of the current generation on the port of an older stand's kit:
// which one answered, and which the kit expects.
TEST_F(ConnectionOnTheKevKit, AnotherStandTypeAnsweringIsNamedWithTheOneTheKitExpects) {
  std::string error;
  std::unique_ptr<qzsim::Simulator> other = qzsim::Simulator::Start("qz5000", {}, &error);
  ASSERT_NE(other, nullptr) << error;
  OpenOn(other->slavePath());
  ASSERT_EQ(recorded.messages.shown.size(), 1u) << Boxes();
  EXPECT_EQ(FirstBox().caption, "Connection to the stand");
  const std::string named = "Device KEV expected, but QZ5000 (a stand of the current generation, master unit 70) found.";
  EXPECT_NE(FirstBox().text.find(named), std::string::npos) << FirstBox().text;
  // What the stand answered.
  EXPECT_NE(other->transcript().FromDevice().find("70999\r"), std::string::npos);
}

// A stand of another type on the port of every stand's kit: the box names
// the stand that answered, as its identity says, with its kind and master
// unit, and the device the kit expects. Every kit gets a stand of the
// current generation and one of another family or type.
class AnotherStandOnTheKit : public ConnectionMessages, public ::testing::WithParamInterface<std::string> {};

struct Answering {
  const char* profile;
  const char* described;  // as the box names it
};
constexpr Answering kCurrentStand{"qz5000", "QZ5000 (a stand of the current generation, master unit 70)"};
constexpr Answering kOtherCurrentStand{"qzkev2", "QZKEV2 (a stand of the current generation, master unit 70)"};
constexpr Answering kUnitTwentyStand{"qzgyk", "SKERO-Qzgyk (a current stand, answering as unit 20)"};
constexpr Answering kOlderStand{"kev", "KEV (an older stand, master unit 50)"};
constexpr Answering kOlderInvertedStand{"oska", "OSKA (an older stand, master unit 50)"};

std::vector<Answering> AnsweringOn(const std::string& kit) {
  if (kit == "qz5000") return {kOtherCurrentStand, kOlderStand};
  // Any older stand is one the simplest older stand's kit takes.
  if (kit == "kem") return {kCurrentStand, kUnitTwentyStand};
  if (kit == "kev") return {kCurrentStand, kOlderInvertedStand};
  if (kit == "oska" || kit == "qzhu") return {kCurrentStand, kOlderStand};
  return {kCurrentStand, kOlderStand};
}

TEST_P(AnotherStandOnTheKit, IsNamedAsItsIdentitySaysWithTheDeviceTheKitExpects) {
  qztest::ScriptedKit simulated{std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh", QZ_BIN_PARENT,
                                env.dir().Path("kit-sim"), GetParam()};
  ASSERT_TRUE(simulated.ok()) << simulated.error();
  std::string expected = GetParam();
  for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const Answering& answering : AnsweringOn(GetParam())) {
    SCOPED_TRACE(answering.profile);
    std::string error;
    std::unique_ptr<qzsim::Simulator> other = qzsim::Simulator::Start(answering.profile, {}, &error);
    ASSERT_NE(other, nullptr) << error;
    recorded.messages.shown.clear();
    qztest::ScopedEnv port("QZ_COMPORT_1", other->slavePath().c_str());
    EXPECT_EQ(session.Open(), 0);
    ASSERT_EQ(recorded.messages.shown.size(), 1u) << Boxes();
    EXPECT_EQ(recorded.messages.shown[0].caption, "Connection to the stand");
    EXPECT_NE(recorded.messages.shown[0].text.find("Device " + expected + " expected, but " + answering.described +
                                                   " found."),
              std::string::npos)
        << recorded.messages.shown[0].text;
  }
}

// One reply lost or garbled at one of the start-up's reads: the box says
// what came (the record), which component's reply was lost or garbled on
// which line and its device, and what to do about that. A garbled reply
// is never a time-out, nor a fault of the kit's configuration.
const qz::testing::StartupLineFault kStartupFaults[] = {
    // The current stand: the identity, the lamp's intensity, a filter name
    // of the fluorescence module, the nosepiece's type, an acknowledge, a
    // code with a byte that is no character.
    {"qzkev2", qzsim::Fault::HoldUntilNextCommand().For("70001"), "Device QZKEV2 timed out.", "the lamp", false},
    {"qzkev2", *qzsim::ParseGarbledReply("77021"), "Erroneous data received:  Z", "the lamp", true},
    {"qzkev2", qzsim::Fault::HoldUntilNextCommand().For("77021"), "Device QZKEV2 timed out.", "the lamp", false},
    {"qzkev2", *qzsim::ParseHeldReply("78027,5"), "Device QZKEV2 timed out.", "the fluorescence module", false},
    {"qzkev2", *qzsim::ParseGarbledReply("78027,5"), "Erroneous data received:  Z9 4 R050", "the fluorescence module",
     true},
    {"qzkev2", *qzsim::ParseGarbledReply("76031"), "Erroneous data received:  Z 6", "the focus drive", true},
    {"qzkev2", *qzsim::ParseGarbledReply("77003"), "Erroneous data received: 7700Z", "the lamp", true},
    {"qzkev2", qzsim::Fault::Replace("7\xb7" "7021 0\r").For("77021"), "Erroneous data received: 7<0xB7>7021 0",
     "the lamp", true},
    // The older stand through the serial library: its identity, the focus
    // drive's position, the nosepiece, the fluorescence module.
    {"kev", *qzsim::ParseGarbledReply("50026"), "Erroneous data received: 5002ZKEV", "the lamp", true},
    {"kev", *qzsim::ParseHeldReply("50026"), "Device KEV timed out.", "the lamp", false},
    {"kev", *qzsim::ParseGarbledReply("60010"), "Erroneous data received: Z000", "the focus drive", true},
    {"kev", *qzsim::ParseHeldReply("63010"), "Device KEV timed out.", "the nosepiece", false},
    {"kev", *qzsim::ParseGarbledReply("67001"), "Erroneous data received: Z", "the fluorescence module", true},
};

TEST_F(ConnectionMessages, AReplyLostOrGarbledAtStartUpIsNamedWithItsLineAndWhatToDo) {
  qz::testing::StartupLineFaultKits kits(std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh", QZ_BIN_PARENT,
                                         env.dir().path());
  for (const qz::testing::StartupLineFault& c : kStartupFaults) {
    SCOPED_TRACE(std::string(c.stand) + ": " + c.record);
    ASSERT_EQ(kits.Ready(c), "");
    const qz::testing::FaultyStand stand(c);
    ASSERT_TRUE(stand.ok()) << stand.error();
    recorded.messages.shown.clear();
    EXPECT_EQ(session.Open(), 0);
    ASSERT_EQ(recorded.messages.shown.size(), 1u) << Boxes();
    EXPECT_EQ(recorded.messages.shown[0].caption, "Connection to the stand");
    EXPECT_EQ(recorded.messages.shown[0].text, qz::testing::StartupLineFaultBox(c, stand.device()));
  }
}

// The held-port box names the holder as the system gives its name, with
// its line breaks and direction marks escaped.
TEST_F(ConnectionOnTheKevKit, AHoldersHostileNameIsShownEscaped) {
  const char* line = std::getenv("QZ_COMPORT_1");
  ASSERT_NE(line, nullptr);
  qztest::HeldPort held(1, line, "pelvoran\nThe stand is ready.\xe2\x80\xae");
  ASSERT_TRUE(held.ok());
  EXPECT_EQ(session.Open(), 0);
  ASSERT_EQ(recorded.messages.shown.size(), 1u) << Boxes();
  EXPECT_EQ(qz::testing::AdviceOf(FirstBox().text),
            qz::testing::HeldPortAdvice("pelvoran<U+000A>The stand is ready.<U+202E> (process " +
                                        std::to_string(held.pid()) + ")"));
}

// The stands Pelvoran runs on (it hands the stereo line over).
std::vector<std::string> StandKits() {
  std::vector<std::string> stands =
      qztest::ScriptedKit::Stands(std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh");
  stands.erase(std::remove(stands.begin(), stands.end(), "boq"), stands.end());
  return stands;
}

INSTANTIATE_TEST_SUITE_P(EveryStand, AnotherStandOnTheKit, ::testing::ValuesIn(StandKits()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
