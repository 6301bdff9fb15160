// The conformance check of server maps and libraries, run on the fake
// servers and on the demo kit's maps.
#include "logical_microscope/conformance/server_conformance.h"

#include <gmock/gmock.h>

#include "logical_microscope/tests/autofocus_test_kit.h"
#include "logical_microscope/tests/fixtures/fake_contract.h"
#include "logical_microscope/tests/kyr_test_kit.h"
#include "logical_microscope/tests/lamp_focus_kit.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using qz::conformance::Serves;
namespace server = qz::server;

class ConformanceTest : public ::testing::Test {
 protected:
  // The file name is fixed, so a second call in the same test replaces the text and returns the
  // same path. Use a map before writing the next one.
  std::string Map(const std::string& text) { return kit.WriteFile("map.api", text); }

  static std::string Fixture(const char* name) { return std::string(QZ_FIXTURE_DIR) + "/" + name; }

  // Must stand before kit, whose initializer calls dir.path(): members are initialised in the
  // order of their declaration.
  qztest::TempDir dir;
  qztest::TempKit kit{dir.path()};
};

// The map of every family of the fake stand and component server.
std::string FakeServerMap() {
  // Joins the common entries with the tags of eight families. The second argument is the prefix of
  // the fake's export names, which differs for the tube, the tube optic and the photo unit.
  return kyrtest::FakeApi() + kyrtest::FakeApiLines(server::turret::kTags, "Fake") +
         kyrtest::FakeApiLines(server::ic_turret::kTags, "Fake") + kyrtest::FakeApiLines(server::stage::kTags, "Fake") +
         kyrtest::FakeApiLines(server::tube::kTags, "FakeTub") +
         kyrtest::FakeApiLines(server::tube_optic::kTags, "FakeTop") +
         kyrtest::FakeApiLines(server::fluorescence::kTags, "Fake") +
         kyrtest::FakeApiLines(server::transmitted_light::kTags, "Fake") +
         kyrtest::FakeApiLines(server::photo::kTags, "FakePho");
}

// Three fake libraries are checked, each against its own map and the families it claims to serve.
// Focus is claimed by two of them, so a family is not tied to one server.
TEST_F(ConformanceTest, TheFakeServersConform) {
  qz::conformance::ExpectConformingServer(
      Map(FakeServerMap()), Fixture("KyrFakeServer.so"),
      {Serves(server::kStand), Serves(server::kDownload), Serves(server::kEvents), Serves(server::kTurret),
       Serves(server::kIcTurret), Serves(server::kStage), Serves(server::kTube), Serves(server::kTubeOptic),
       Serves(server::kFluorescence), Serves(server::kTransmittedLight), Serves(server::kPhoto)});
  qz::conformance::ExpectConformingServer(Map(lftest::ServerApi()), Fixture("KyrFakeLampFocus.so"),
                                          {Serves(server::kLamp), Serves(server::kFocus)});
  qz::conformance::ExpectConformingServer(Map(aftest::FfsApi()), Fixture("FakeFocusScore.so"),
                                          {Serves(server::kFocus), Serves(server::kFocusScore)});
}

TEST_F(ConformanceTest, FaultsOfAMapAndALibrary) {
  // An empty family list demands no tags, so those rows test the entries alone: an export that
  // does not exist, a misspelt tag, and one export behind two tags with different signatures. The
  // last row shows that sharing is allowed where the signatures agree, as for GetLampErr and
  // GetZdriveErr. The fault lists are compared whole, so an extra fault fails the row too.
  const struct {
    const char* map;
    std::vector<qz::conformance::ServedFamily> families;
    std::vector<std::string> faults;
  } cases[] = {
      {"[ServerApi]\nOpen=LfOpen\nClose=LfClose\nSetLamp=LfSetLamp\nGetLamp=LfGetLamp\nGetLampChng=LfGetLampChng\n",
       {Serves(server::kLamp)},
       {"Lamp: required tag GetLampErr has no entry"}},
      {"[ServerApi]\nGetLamp=LfGetLamp\nSetLamp=NoSuchExport\n",
       {},
       {"entry SetLamp names NoSuchExport, which the library does not export"}},
      {"[ServerApi]\nGetLampp=LfGetLamp\n", {}, {"entry GetLampp is no tag of any family"}},
      {"[ServerApi]\nGetLamp=LfGetLamp\nGetLampChng=LfGetLamp\n",
       {},
       {"export LfGetLamp serves GetLamp (NoArgs) and GetLampChng (IntOut)"}},
      {"[ServerApi]\nGetLampErr=LfGetLampErr\nGetZdriveErr=LfGetLampErr\n", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    EXPECT_EQ(qz::conformance::ServerFaults(Map(c.map), Fixture("KyrFakeLampFocus.so"), c.families), c.faults);
  }
  // A library that cannot be loaded gives one fault and no list of missing exports. Only the start
  // of the text is compared, as the loader's own message may follow.
  EXPECT_THAT(qz::conformance::ServerFaults(Map("[ServerApi]\n"), Fixture("NoSuchServer.so"), {}),
              ElementsAre(::testing::StartsWith("library " + Fixture("NoSuchServer.so") + " cannot be loaded")));
  EXPECT_THAT(qz::conformance::MapFaults(kit.root() + "/none.api", {}),
              ElementsAre("server map " + kit.root() + "/none.api" + " cannot be read"));
}

TEST_F(ConformanceTest, ConditionalTagsAreRequiredWhereTheServerServesTheirCondition) {
  // SetIctPos is left out of an otherwise complete map. With kAlways the server promises just the
  // unconditional tags, so there is no fault; without a named condition the conditional tags are
  // demanded too, and the gap is reported.
  const std::string map =
      Map(kyrtest::FakeApi() + kyrtest::FakeApiLines(server::ic_turret::kTags, "Fake", "SetIctPos"));
  EXPECT_THAT(qz::conformance::MapFaults(map, std::vector{Serves(server::kIcTurret, server::kAlways)}), IsEmpty());
  EXPECT_THAT(qz::conformance::MapFaults(map, std::vector{Serves(server::kIcTurret)}),
              ElementsAre("ICTurret: required tag SetIctPos has no entry"));
}

// The demo kit's maps name every tag its servers must serve; the servers
// are checked against them by their own tests.
TEST(DemoKitMaps, CoverTheFamiliesOfTheirServers) {
  // The maps are read from the source tree and checked without loading a library, so this test
  // finds missing tags but no missing exports. The tube of the first map names kMotorizedTube as
  // the condition its server meets.
  const std::string mic = std::string(QZ_SOURCE_DIR) + "/kit/mic/";
  qz::conformance::ExpectConformingMap(
      mic + "qzh2.api",
      {Serves(server::kStand), Serves(server::kDownload), Serves(server::kEvents), Serves(server::kLamp),
       Serves(server::kFocus), Serves(server::kTurret), Serves(server::kIcTurret), Serves(server::kStage),
       Serves(server::kTube, server::tube::kMotorizedTube), Serves(server::kTubeOptic),
       Serves(server::kFluorescence), Serves(server::kTransmittedLight)});
  qz::conformance::ExpectConformingMap(mic + "kem.api", {Serves(server::kStand), Serves(server::kLamp),
                                                          Serves(server::kFocus), Serves(server::kTurret)});
  qz::conformance::ExpectConformingMap(mic + "qzwu.api", {Serves(server::kPhoto)});
  qz::conformance::ExpectConformingMap(mic + "corvatt.api", {Serves(server::kFocusScore)});
}

}  // namespace
