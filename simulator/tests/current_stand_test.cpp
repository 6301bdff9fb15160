// The current-stand dialect on the device level: replies, acknowledges,
// error lines, motions on the manual clock, "$" messages by report mask,
// the baud model and the loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "simulator/tests/device_harness.h"

namespace {

using namespace std::chrono_literals;
using qzsimtest::DeviceHarness;
using qzsimtest::ExpectReplies;

// Lines answered at once by the QZKEV2 profile, in order (state carries over).
TEST(CurrentStandTest, AnswersQueriesSetsAndErrorLines) {
  DeviceHarness stand("qzkev2");
  ExpectReplies(stand, {
                           {"  ", "70999\r"},
                           {"", "70999\r"},
                           {"70001", "70001 QZKEV2 70 71 72 73 75 76 77 78 79 80 81 83 84 85 86\r"},
                           {"70002", "70002 QZKEV2 V3.2\r"},
                           {"71001", "71001 FOCUS DRIVE\r"},
                           {"71002", "71002 FOCUS V1.0\r"},
                           {"71023", "71023 400000\r"},
                           {"71026 -5", "71126\r"},  // below the range
                           {"71026 150000", "71026\r"},
                           {"71028", "71028 150000\r"},
                           {"71029", "71029 600000\r"},
                           {"71025 16777217", "71125\r"},  // speed beyond 2 to the power 24
                           {"71004", "71004 0 1 0 0 1\r"},
                           {"71005 2", "71105\r"},
                           {"71005 0", "71005\r"},
                           {"71006", "71006 0\r"},
                           {"77020 120", "77020\r"},
                           {"77021", "77021 120\r"},
                           {"77020 256", "77120\r"},
                           {"7702 0", "77999\r"},    // four digits
                           {"77020120", "77999\r"},  // no blank before the parameter
                           {"x", "70999\r"},         // no unit at all
                           {"77050", "77950\r"},     // no such command
                           {"74001", "74997\r"},     // a unit the stand has not
                           {"12001", "12998\r"},     // no unit of this stand generation
                           {"76031", "76031 1 6\r"},
                           {"76033 1 3 1", "76033 1 3 1 20\r"},
                           {"76032 1 3 9 5", "76032\r"},
                           {"76033 1 3 9", "76033 1 3 9 5\r"},
                           {"76032 1 3 1 7", "76132\r"},  // no magnification 7
                           {"76032 1 3 1", "76132\r"},    // no value
                           {"76027 I", "76027\r"},
                           {"76028", "76028 I\r"},
                           {"78026", "78026 0 2 5\r"},
                           {"78025 4", "78025\r"},
                           {"78025 3", "78125\r"},
                           {"78026", "78026 0 4 5\r"},
                           {"78028 4 GFP1", "78028\r"},
                           {"78027 4", "78027 39 4 GFP1\r"},
                           {"78029 2 4", "78029\r"},
                           {"78030 2", "78030 2 4 GFP1\r"},
                           {"85025 2 E", "85025\r"},
                           {"85024 2", "85024 2 E\r"},
                           {"85005", "85005 1\r"},
                           {"86022 1", "86022\r"},
                           {"86023", "86023 1\r"},
                           {"86021", "86021 0\r"},
                           {"70024 3", "70024 ORDER BZ:NONE\r"},
                           {"70024 7", "70124\r"},
                       });
}

// The commands with which a saved state reads and restores a stand's
// modules: every identity item, the active objective's settings, the
// handwheel's step table.
TEST(CurrentStandTest, AnswersTheModuleCommandsOfASavedState) {
  DeviceHarness stand("qzkev2");
  ExpectReplies(stand, {
                           {"70024 0", "70024 NONE\r"},
                           {"70024 2", "70024 QZKEV2/UPRIGHT\r"},
                           {"70024 -1", "70124\r"},
                           {"76033 a 8", "76033 1 1 8 45000\r"},
                           {"76032 1 4 8 -120", "76032\r"},
                           {"76022 4", ""},
                       });
  EXPECT_EQ(stand.Advance(1s), "76022\r");
  ExpectReplies(stand, {
                           {"76033 a 8", "76033 1 4 8 -120\r"},
                           {"76033 a 1", "76033 1 4 1 40\r"},
                           {"76033 a 13", "76133\r"},
                           {"76033 b 8", "76133\r"},
                           {"86025 0", "86025 0 1\r"},
                           {"86025 4", "86025 4 20\r"},
                           {"86024 4 300", "86024\r"},
                           {"86025 4", "86025 4 300\r"},
                           {"86024 5 300", "86124\r"},
                           {"86024 0 0", "86124\r"},
                           {"86024 0", "86124\r"},
                           {"86025 5", "86125\r"},
                       });
}

// An objective's settings 10 to 12 come from the profile's
// "Objective<n>Extra", else "0".
TEST(CurrentStandTest, AnObjectivesLampAndFocusSettingsFromTheProfile) {
  std::string error;
  std::optional<qzsim::Profile> profile = qzsim::LoadProfile("qzkev2", &error);
  ASSERT_TRUE(profile) << error;
  profile->Unit(76)->keys.Set("Objective2Extra", "3,7000");
  DeviceHarness stand(std::move(*profile));
  ExpectReplies(stand, {
                           {"76033 1 2 10", "76033 1 2 10 3\r"},
                           {"76033 1 2 11", "76033 1 2 11 7000\r"},
                           {"76033 1 2 12", "76033 1 2 12 0\r"},
                           {"76033 1 1 11", "76033 1 1 11 0\r"},
                       });
}

// With LimitOrder=1 an axis keeps its limits in order, as a stand does: a
// limit that would cross the other is acknowledged and not taken.
TEST(CurrentStandTest, AnAxisThatKeepsItsLimitsInOrderTakesNoCrossingLimit) {
  for (const int unit : {71, 72, 73}) {
    SCOPED_TRACE(unit);
    std::string error;
    std::optional<qzsim::Profile> profile = qzsim::LoadProfile("qzkev2", &error);
    ASSERT_TRUE(profile) << error;
    profile->Unit(unit)->keys.Set("LimitOrder", "1");
    DeviceHarness stand(std::move(*profile));
    const std::string u = std::to_string(unit);
    ExpectReplies(stand, {
                             {u + "026 100000", u + "026\r"},
                             {u + "027 300000", u + "027\r"},
                             {u + "026 400000", u + "026\r"},
                             {u + "028", u + "028 100000\r"},
                             {u + "027 50000", u + "027\r"},
                             {u + "029", u + "029 300000\r"},
                             {u + "026 300000", u + "026\r"},
                             {u + "028", u + "028 300000\r"},
                         });
  }
}

// The focus drive takes -1, no limit, for either limit, which crosses no
// other limit and marks no end in its state word; a stage axis takes no
// negative limit.
TEST(CurrentStandTest, TheFocusDriveTakesNoLimit) {
  for (const char* order : {"0", "1"}) {
    SCOPED_TRACE(std::string("LimitOrder=") + order);
    std::string error;
    std::optional<qzsim::Profile> profile = qzsim::LoadProfile("qzkev2", &error);
    ASSERT_TRUE(profile) << error;
    for (const int unit : {71, 72}) profile->Unit(unit)->keys.Set("LimitOrder", order);
    DeviceHarness stand(std::move(*profile));
    ExpectReplies(stand, {
                             {"71027 -1", "71027\r"},
                             {"71029", "71029 -1\r"},
                             {"71026 700000", "71026\r"},
                             {"71028", "71028 700000\r"},
                             {"71026 -1", "71026\r"},
                             {"71028", "71028 -1\r"},
                             {"71004", "71004 0 1 0 0 1\r"},
                             {"71026 -2", "71126\r"},
                             {"72026 -1", "72126\r"},
                             {"72027 -1", "72127\r"},
                         });
  }
}

// The inverted stand's contrast-method commands of its condenser unit.
TEST(CurrentStandTest, TheInvertedStandKeepsItsTransmittedLightMethods) {
  DeviceHarness stand("revar2");
  ExpectReplies(stand, {
                           {"82036", "82036 0\r"},
                           {"82035 2", "82035\r"},
                           {"82036", "82036 2\r"},
                           {"82035 4", "82135\r"},
                           {"82033 5", "82033\r"},
                           {"82034", "82034 5\r"},
                           {"82033 16", "82133\r"},
                           {"82044 0", "82044\r"},
                           {"82045", "82045 0\r"},
                           {"82050 0", "82050\r"},
                           {"82050 2", "82150\r"},
                       });
  EXPECT_EQ(stand.device().Value(82, "handcontrol"), std::optional<std::int64_t>(0));
}

TEST(CurrentStandTest, MotionIsAcknowledgedAtItsEndAndRefusesBusySensitiveCommands) {
  DeviceHarness stand("qzkev2");  // MoveMs=30
  EXPECT_EQ(stand.Send("76022 4"), "");
  EXPECT_EQ(stand.Send("76023"), "76223\r");  // still turning
  EXPECT_EQ(stand.Send("76004"), "76004 1 1 1 1\r");
  EXPECT_EQ(stand.Send("76022 5"), "76222\r");
  EXPECT_EQ(stand.Advance(29ms), "");
  EXPECT_EQ(stand.Advance(1ms), "76022\r");
  EXPECT_EQ(stand.Send("76023"), "76023 4\r");
  EXPECT_EQ(stand.Send("76024 3"), "");
  EXPECT_EQ(stand.Advance(30ms), "76024\r");
  EXPECT_EQ(stand.Send("76023"), "76023 1\r");  // 4 + 3 wraps on six positions

  // Both stage axes start together; each acknowledges when it arrives.
  EXPECT_EQ(stand.Send("72022 600000"), "");
  EXPECT_EQ(stand.Send("73022 100"), "");
  EXPECT_EQ(stand.Send("72023"), "72023 500000\r");
  EXPECT_EQ(stand.Advance(15ms), "");
  EXPECT_EQ(stand.Send("72023"), "72023 550000\r");  // half way
  EXPECT_EQ(stand.Advance(15ms), "72022\r73022\r");

  // A stop ends a continuous focus move where it is and acknowledges.
  EXPECT_EQ(stand.Send("71025 1000"), "71025\r");
  EXPECT_EQ(stand.Send("71004"), "71004 1 1 0 0 1\r");
  stand.Advance(10ms);
  EXPECT_EQ(stand.Send("71021"), "71021\r");
  const std::optional<std::int64_t> stopped = stand.device().Value(71, "pos");
  ASSERT_TRUE(stopped.has_value());
  EXPECT_GT(*stopped, 400000);
  EXPECT_LT(*stopped, 800000);
  EXPECT_EQ(stand.Advance(1000ms), "");
}

TEST(CurrentStandTest, UninitialisedFocusRefusesMovesUntilInitialised) {
  std::string error;
  std::optional<qzsim::Profile> profile = qzsim::LoadProfile("qzpe", &error);
  ASSERT_TRUE(profile) << error;
  profile->Unit(71)->keys.Set("Position", "-1");
  DeviceHarness stand(std::move(*profile));
  EXPECT_EQ(stand.Send("71023"), "71023 -1\r");
  EXPECT_EQ(stand.Send("71022 100"), "71322\r");
  EXPECT_EQ(stand.Send("71020"), "");
  EXPECT_EQ(stand.Advance(30ms), "71020\r");
  EXPECT_EQ(stand.Send("71023"), "71023 0\r");
  EXPECT_EQ(stand.Send("71022 100"), "");
  EXPECT_EQ(stand.Advance(30ms), "71022\r");
}

TEST(CurrentStandTest, ReportMasksSelectTheDollarMessages) {
  DeviceHarness stand("qzkev2");
  // Nothing is reported while the masks are 0.
  EXPECT_EQ(stand.Send("77020 10"), "77020\r");
  EXPECT_TRUE(stand.device().SetValue(71, "pos", 1000));
  EXPECT_EQ(stand.Take(), "");

  EXPECT_EQ(stand.Send("71003 0 0 0 0 0 1 0 0"), "71003\r");
  EXPECT_EQ(stand.Send("71003 0 0 0 0 0 1 0"), "71103\r");  // seven bits for eight
  EXPECT_EQ(stand.Send("77003 0 1"), "77003\r");
  EXPECT_EQ(stand.Send("76003 1 1 0 0 0 0 1 1"), "76003\r");
  EXPECT_EQ(stand.Send("78003 1"), "78003\r");

  // By hand, by command, at the end of a move.
  EXPECT_TRUE(stand.device().SetValue(71, "pos", 2000));
  EXPECT_EQ(stand.Take(), "$71023 2000\r");
  EXPECT_EQ(stand.Send("77020 99"), "77020\r$77021 99\r");
  EXPECT_EQ(stand.Send("77020 99"), "77020\r");  // no change, no message
  EXPECT_EQ(stand.Send("71022 3000"), "");
  EXPECT_EQ(stand.Advance(30ms), "71022\r$71023 3000\r");
  EXPECT_EQ(stand.Send("71027 700000"), "71027\r");  // bit 7 (upper limit) is off
  // The nosepiece: state word at start and end, settings of the new objective.
  EXPECT_EQ(stand.Send("76022 2"), "$76004 1 1 1 1\r");
  EXPECT_EQ(stand.Advance(30ms), "76022\r$76033 1 2 1 10\r$76033 1 2 9 3\r$76004 1 0 1 1\r");
  EXPECT_EQ(stand.Send("76027 I"), "76027\r$76028 I\r");
  EXPECT_EQ(stand.Send("78025 1"), "78025\r$78023 1 0 1\r");
  // Masks off again.
  EXPECT_EQ(stand.Send("77003 0 0"), "77003\r");
  EXPECT_EQ(stand.Send("77020 5"), "77020\r");
}

TEST(CurrentStandTest, BaudSwitchIsAnsweredAtTheOldRateAndInputAtAnotherRateIsIgnored) {
  DeviceHarness stand("qzkev2");
  EXPECT_EQ(stand.Feed("  \r", 19200), "");  // the stand runs at 9600
  EXPECT_EQ(stand.device().baud(), 9600u);
  EXPECT_EQ(stand.Send("70022 191 0"), "70122\r");
  EXPECT_EQ(stand.Send("70022 192 2"), "70122\r");
  stand.device().Receive("70022 192 1\r", 9600);
  const std::vector<qzsim::Output> outputs = stand.device().TakeOutput();
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(outputs[0].bytes, "70022\r");
  EXPECT_EQ(outputs[0].baud, 9600u);  // sent before the change
  EXPECT_EQ(stand.device().baud(), 19200u);
  EXPECT_EQ(stand.Feed("  \r", 9600), "");
  EXPECT_EQ(stand.Feed("  \r", 19200), "70999\r");
}

TEST(CurrentStandTest, GarblingProfileTurnsWrongRateInputIntoAMalformedLine) {
  std::string error;
  std::optional<qzsim::Profile> profile = qzsim::LoadProfile("qzkev2", &error);
  ASSERT_TRUE(profile) << error;
  profile->wrongRate = qzsim::WrongRate::kGarble;
  DeviceHarness stand(std::move(*profile));
  EXPECT_EQ(stand.Feed("71023\r", 19200), "");  // the CR does not arrive as a CR
  EXPECT_EQ(stand.Feed("71023\r", 9600), "70999\r");
  EXPECT_EQ(stand.Feed("71023\r", 9600), "71023 400000\r");
}

TEST(CurrentStandTest, LoaderAnswersOnlyTheProbeAndItsOwnCommands) {
  DeviceHarness stand("qzkev2");
  stand.device().SetLoaderMode(true);
  EXPECT_EQ(stand.Send("  "), "70999\r");
  EXPECT_EQ(stand.Send("70001"), "70001 BIOS MASTER\r");
  EXPECT_EQ(stand.Send("70002"), "70002 BIOS V0.9\r");
  EXPECT_EQ(stand.Send("71023"), "");
  EXPECT_EQ(stand.Send("70024 5"), "70024 SERIAL-QZKEV2\r") << "the stand's identity items";
  EXPECT_EQ(stand.Send("70027 500000"), "");
  EXPECT_EQ(stand.Send("70022 192 0"), "70022\r");
  EXPECT_EQ(stand.device().baud(), 19200u);
  stand.device().SetLoaderMode(false);
  EXPECT_EQ(stand.Feed("71023\r", 19200), "71023 400000\r");
}

TEST(CurrentStandTest, QzgykStandAnswersAsUnitTwenty) {
  DeviceHarness stand("qzgyk");
  EXPECT_EQ(stand.Send("  "), "20999\r");
  EXPECT_EQ(stand.Send("20001"), "20001 SKERO-Qzgyk\r");
  EXPECT_EQ(stand.Send("70001"), "70997\r");
  EXPECT_EQ(stand.Send("77021"), "77997\r");  // no lamp control
  EXPECT_EQ(stand.Send("20022 192 0"), "20022\r");
  EXPECT_EQ(stand.device().baud(), 19200u);
}

// The lines of the device's state that differ between two dumps, each as
// "-old" or "+new".
std::vector<std::string> StateChanges(const std::string& before, const std::string& after) {
  auto lines = [](const std::string& text) {
    std::vector<std::string> all;
    std::string unit;
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t end = text.find('\n', at);
      const std::string line = text.substr(at, end - at);
      at = end == std::string::npos ? text.size() : end + 1;
      if (!line.empty() && line[0] == '[') {
        unit = line;
      } else {
        all.push_back(unit + line);
      }
    }
    return all;
  };
  const std::vector<std::string> a = lines(before);
  const std::vector<std::string> b = lines(after);
  std::vector<std::string> changes;
  for (const std::string& line : a)
    if (std::find(b.begin(), b.end(), line) == b.end()) changes.push_back("-" + line);
  for (const std::string& line : b)
    if (std::find(a.begin(), a.end(), line) == a.end()) changes.push_back("+" + line);
  return changes;
}

// What a unit stores shows in the device's state: each set changes exactly
// its own line (from whatever the profile gave it), a read changes nothing.
TEST(CurrentStandTest, StateHoldsWhatEachUnitStores) {
  struct Case {
    const char* profile;
    const char* line;
    std::string changed;  // the line as the set leaves it; empty: nothing changes
  };
  const Case cases[] = {
      {"qzkev2", "71026 150000", "[Unit71]lower=150000"},
      {"qzkev2", "76032 1 3 9 5", "[Unit76]objective.1.3.9=5"},
      {"qzkev2", "76027 I", "[Unit76]imm=0"},
      {"qzkev2", "78028 4 GFP1", "[Unit78]filter.4=GFP1"},
      {"qzkev2", "78029 2 4", "[Unit78]cube.2=4"},
      {"qzkev2", "85025 2 E", "[Unit85]prism.2=E"},
      {"qzkev2", "86024 2 99", "[Unit86]step2=99"},
      {"qzkev2", "75020 HELLO", "[Unit75]text=HELLO"},
      {"revar2", "82028 3 PH2", "[Unit82]name.3=PH2"},
      {"revar2", "82038 2 3", "[Unit82]code.2=3"},
      {"qzkev2", "76033 1 3 9", ""},
      {"qzkev2", "78030 2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DeviceHarness stand(c.profile);
    const std::string before = stand.device().StateText();
    stand.Send(c.line);
    const std::vector<std::string> changes = StateChanges(before, stand.device().StateText());
    if (c.changed.empty()) {
      EXPECT_TRUE(changes.empty());
      continue;
    }
    const std::string key = c.changed.substr(0, c.changed.find('=') + 1);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), "+" + c.changed);
    for (std::size_t i = 0; i + 1 < changes.size(); ++i) EXPECT_EQ(changes[i].rfind("-" + key, 0), 0u) << changes[i];
    EXPECT_LE(changes.size(), 2u);
  }
}

}  // namespace
