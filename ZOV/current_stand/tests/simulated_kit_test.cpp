// The simulated-stand kit of the demo (simulator/simulated_kit.sh): the kit
// it makes opens through the logical microscope on the qzstandsim it
// starts, every component in hardware mode, with events and a traffic log.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "logical_microscope/qz_kyr.h"
#include "platform/dynload.h"
#include "platform/ini.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

namespace fs = std::filesystem;

using qztest::ReadFile;

std::int32_t g_lastFocusEvent = -1;
std::int32_t OnFocus(std::int32_t, KyrEvtRecord* record, void*) {
  std::int32_t value = 0;
  KyrEvtGetData(record, &value);
  g_lastFocusEvent = value;
  return 1;
}

class SimulatedKitTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(simulated.ok()) << simulated.error(); }

  qztest::TestEnv env;
  const std::string kit = env.dir().Path("kit-sim");
  qztest::ScriptedKit simulated{std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh", QZ_BIN_PARENT, kit};
  std::uint32_t err = 0;
};

TEST_F(SimulatedKitTest, TheKitRunsOnTheSimulatedStandWithEventsAndATrafficLog) {
  KyrHandle* h = KyrOpn(&err);
  ASSERT_NE(h, nullptr);
  for (const char* component : {"Lamp1", "Focus", "Turret", "Stage", "Tube", "Fluomod", "Trdiamod", "ICTurret"}) {
    EXPECT_EQ(KyrIsStandComponent(h, component, &err), 1) << component;
  }
  auto* focus = static_cast<ZdrHandle*>(KyrGetComponentHandle(h, "Focus", &err));
  ASSERT_NE(focus, nullptr);
  KyrEvtObject* events = KyrGetEventHandle(h, &err);
  ASSERT_NE(events, nullptr);
  ASSERT_EQ(KyrEvtSubscribe(events, 1, &OnFocus, nullptr, 0), 1);

  EXPECT_EQ(ZdrSetPos(focus, 250000, 2, &err), 250000);
  EXPECT_EQ(ZdrGetPos(focus, 2, &err), 250000);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (g_lastFocusEvent != 250000 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(g_lastFocusEvent, 250000);
  KyrClo(h, &err);

  bool traffic = false;
  for (const auto& entry : fs::directory_iterator(kit + "/LOG")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("QZKEV2 ", 0) == 0 && ReadFile(entry.path().string()).find("W: 71022") != std::string::npos) {
      traffic = true;
    }
  }
  EXPECT_TRUE(traffic) << "a traffic log of the stand with the focus move";
  EXPECT_NE(ReadFile(kit + "/LOG/qzstandsim.transcript").find("host> \"71022 250000\\r\""), std::string::npos);
}

// The simplest older stand sets its lamp with the stand-level command,
// which takes 0..51: the kit's lamp table ends there, so the whole slider
// range reaches the stand.
TEST(SimulatedOlderStandKit, TheKemLampTableEndsWhereTheStandDoes) {
  qztest::TestEnv env;
  const std::string kit = env.dir().Path("kit-sim-kem");
  qztest::ScriptedKit simulated{std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh", QZ_BIN_PARENT, kit,
                                "kem"};
  ASSERT_TRUE(simulated.ok()) << simulated.error();
  std::uint32_t err = 0;
  KyrHandle* h = KyrOpn(&err);
  ASSERT_NE(h, nullptr);
  auto* lamp = static_cast<LmpHandle*>(KyrGetComponentHandle(h, "Lamp1", &err));
  ASSERT_NE(lamp, nullptr);
  ASSERT_EQ(LmpSelectUnits(lamp, "Control", &err), 1);
  EXPECT_EQ(LmpGetUpperLimit(lamp, &err), 51);
  ASSERT_EQ(LmpSelectUnits(lamp, "Volts", &err), 1);
  const std::int32_t top = LmpGetUpperLimit(lamp, &err);
  EXPECT_EQ(top, 120);
  for (const std::int32_t volts : {top, 60}) {
    LmpSetBrightness(lamp, volts, &err);
    EXPECT_EQ(err, 0u) << volts;
    EXPECT_EQ(LmpGetBrightness(lamp, &err), volts);
  }
  KyrClo(h, &err);
  const std::string transcript = ReadFile(kit + "/LOG/qzstandsim.transcript");
  EXPECT_NE(transcript.find("host> \"5000651\\r\""), std::string::npos);
  EXPECT_NE(transcript.find("host> \"5000626\\r\""), std::string::npos);
}

const std::string kKitScript = std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh";

// The kit of the stand profile of the test's parameter, opened through the
// logical microscope on its simulated stand.
class OpenedSimulatedKit : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(simulated.ok()) << simulated.error();
    h = KyrOpn(&err);
    ErrorRecord opened{};
    if (h == nullptr) KyrGetLastError(&opened);
    ASSERT_NE(h, nullptr) << opened.text;
  }
  void TearDown() override {
    if (h != nullptr) KyrClo(h, &err);
  }

  qztest::TestEnv env;
  qztest::ScriptedKit simulated{kKitScript, QZ_BIN_PARENT, env.dir().Path("kit-sim"), GetParam()};
  std::uint32_t err = 0;
  KyrHandle* h = nullptr;
};

// On every simulated stand with a nosepiece the objective records come
// from the stand and the lens numbers from the kit's nosepiece data: both
// name the same objectives, so what the programs show on a simulated stand
// is their own doing.
class SimulatedStandObjectives : public ::testing::TestWithParam<std::string> {};

TEST_P(SimulatedStandObjectives, TheStandsObjectiveRecordsAreTheKits) {
  qztest::TestEnv env;
  qztest::ScriptedKit simulated{std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh", QZ_BIN_PARENT,
                                env.dir().Path("kit-sim"), GetParam()};
  ASSERT_TRUE(simulated.ok()) << simulated.error();
  std::uint32_t err = 0;
  KyrHandle* h = KyrOpn(&err);
  ErrorRecord record{};
  if (h == nullptr) KyrGetLastError(&record);
  ASSERT_NE(h, nullptr) << record.text;
  ASSERT_EQ(KyrIsStandComponent(h, "Turret", &err), 1) << "the stand serves the nosepiece";
  auto* turret = static_cast<TurHandle*>(KyrGetComponentHandle(h, "Turret", &err));
  ASSERT_NE(turret, nullptr);
  const std::int32_t holes = TurGetUpperLimit(turret, &err);
  ASSERT_GT(holes, 0);
  for (std::int32_t hole = 1; hole <= holes; ++hole) {
    for (const char* key : {"Mag", "Phase", "DIM", "ICPrism", "ApertDia", "FieldDia", "ConTop", "Step"}) {
      std::int32_t inStand = -1;
      std::int32_t inKit = -1;
      err = 0;
      TurGetLensPosData(turret, 2, hole, key, &inStand, &err);
      if (err != 0) continue;  // a record the stand does not keep
      TurGetLensPosData(turret, 1, hole, key, &inKit, &err);
      EXPECT_EQ(inStand, inKit) << "hole " << hole << " " << key;
    }
  }
  KyrClo(h, &err);
}

// Every stand the kit script makes a kit for, but the stereo line, which
// has no nosepiece.
std::vector<std::string> StandsWithANosepiece() {
  std::vector<std::string> stands =
      qztest::ScriptedKit::Stands(std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh");
  stands.erase(std::remove(stands.begin(), stands.end(), "boq"), stands.end());
  return stands;
}

INSTANTIATE_TEST_SUITE_P(EveryStand, SimulatedStandObjectives, ::testing::ValuesIn(StandsWithANosepiece()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// On every simulated stand what the kit states about the stand is what the
// stand reports: each unit that drives a component serves the kit's
// component, the nosepiece powers up in normal operation (mode 0, as the
// programs leave it), the stand's tube turns to every exit port the kit's
// motorised tube takes, the reflector turret reaches the kit's last
// position, each position's cube name is the same in the kit's data and on
// the stand, and every cube name the kit's lists offer is one the stand
// takes; a nosepiece has the kit's number of holes.
class SimulatedStandAgreement : public OpenedSimulatedKit {};

std::string CubeName(FloHandle* flo, std::int32_t source, std::int32_t pos, std::uint32_t* err) {
  char name[64] = {};
  FloGetPosName(flo, source, pos, name, sizeof name, err);
  return name;
}

// The names of the list the setup pages offer: the maker's names where the
// stand keeps them, else the data file's lists.
std::vector<std::string> OfferedCubeNames(FloHandle* flo, std::uint32_t* err) {
  const std::int32_t list = FloAdvancedOrviaFilterNameHandling(flo, err) != 0 ? 5 : 4;
  char text[2048] = {};
  const std::int32_t count = FloGetAllOrviaNames(flo, text, sizeof text, list, err);
  std::vector<std::string> names;
  std::stringstream in(text);
  for (std::string name; names.size() < static_cast<std::size_t>(std::max(count, 0)) && std::getline(in, name, ',');) {
    name.erase(0, name.find_first_not_of(' '));
    names.push_back(name);
  }
  return names;
}

TEST_P(SimulatedStandAgreement, WhatTheKitStatesIsWhatTheStandReports) {
  const std::string profile = std::string(QZ_SOURCE_DIR) + "/simulator/profiles/" + GetParam() + ".ini";
  const auto profileText = [&](const char* section, const char* key) {
    char text[256] = {};
    plat::GetPrivateProfileString(section, key, "", text, sizeof text, profile.c_str());
    return std::string(text);
  };
  const std::string units = " " + profileText("Stand", "Units") + " ";

  // Each unit of the stand that drives a component is served to the kit.
  static const std::map<std::string, const char*> kComponentOfUnit = {
      {"71", "Focus"},    {"72", "Stage"},     {"73", "Stage"},   {"76", "Turret"},   {"77", "Lamp1"},
      {"78", "Fluomod"},  {"79", "Tubeoptic"}, {"80", "Tube"},    {"81", "Trdiamod"}, {"82", "Trdiamod"},
      {"83", "Trdiamod"}, {"84", "Trdiamod"},  {"85", "ICTurret"}, {"60", "Focus"},   {"63", "Turret"},
      {"64", "Trdiamod"}, {"65", "Trdiamod"},  {"66", "ICTurret"}, {"67", "Fluomod"}, {"12", "Fluomod"},
      {"68", "Lamp1"},    {"10", "Stage"}};
  std::stringstream unitList(units);
  for (std::string unit; unitList >> unit;) {
    const auto component = kComponentOfUnit.find(unit);
    if (component == kComponentOfUnit.end()) continue;
    EXPECT_EQ(KyrIsStandComponent(h, component->second, &err), 1) << "unit " << unit << ": " << component->second;
  }

  auto* turret = static_cast<TurHandle*>(KyrGetComponentHandle(h, "Turret", &err));
  ASSERT_NE(turret, nullptr);
  // A nosepiece that is only read (no nosepiece unit) keeps no mode and is
  // not turned. One turned on from the kit's last hole comes to its first:
  // the stand has as many holes as the kit.
  if (units.find(" 76 ") != std::string::npos || units.find(" 63 ") != std::string::npos) {
    EXPECT_EQ(TurGetOperMode(turret, &err), 0) << "the nosepiece's mode at power-up";
    EXPECT_EQ(err, 0u);
    const std::int32_t holes = TurGetUpperLimit(turret, &err);
    EXPECT_GT(TurSetPos(turret, holes, &err), 0);
    EXPECT_EQ(TurGetPos(turret, &err), holes);
    EXPECT_GT(TurSetPosRel(turret, 1, &err), 0);
    EXPECT_EQ(TurGetPos(turret, &err), 1) << "one hole on from hole " << holes;
    EXPECT_EQ(err, 0u);
  }

  // Every exit port the kit's motorised tube takes, the stand's tube turns to.
  if (KyrIsStandComponent(h, "Tube", &err) == 1) {
    auto* tube = static_cast<TubHandle*>(KyrGetComponentHandle(h, "Tube", &err));
    ASSERT_NE(tube, nullptr);
    if (TubExistsAutoFuncs(tube, &err) == 1) {
      int ports = 0;
      for (std::int32_t port = 1; port <= 4; ++port) {
        err = 0;
        if (TubIsValidPortNo(tube, 1, port, &err) != 1) continue;
        ++ports;
        EXPECT_GT(TubSetPrismPos(tube, 1, port, &err), 0) << "port " << port;
        EXPECT_EQ(TubGetPrismPos(tube, 1, &err), port);
        EXPECT_EQ(err, 0u) << "port " << port;
      }
      EXPECT_GE(ports, 2);
    }
  }

  // A stand without a filter block keeps no cube names: the kit alone does.
  if (KyrIsStandComponent(h, "Fluomod", &err) == 1 && profileText("Unit78", "FilterBlock") != "0") {
    auto* flo = static_cast<FloHandle*>(KyrGetComponentHandle(h, "Fluomod", &err));
    ASSERT_NE(flo, nullptr);
    const std::int32_t positions = FloGetMaxFiltercubes(flo, &err);
    ASSERT_GT(positions, 0);
    EXPECT_EQ(FloSetPos(flo, positions, &err), positions) << "the kit's last cube position";
    EXPECT_EQ(FloGetPos(flo, &err), positions);
    EXPECT_EQ(err, 0u);
    for (std::int32_t pos = 1; pos <= positions; ++pos) {
      const std::string inKit = CubeName(flo, 1, pos, &err);
      const std::string inStand = CubeName(flo, 2, pos, &err);
      EXPECT_EQ(err, 0u) << "cube " << pos;
      // A position the kit leaves empty holds no cube; a stand's entries
      // all have names.
      if (!inKit.empty()) {
        EXPECT_EQ(inStand, inKit) << "cube " << pos;
      }
    }
    const std::vector<std::string> offered = OfferedCubeNames(flo, &err);
    EXPECT_FALSE(offered.empty());
    for (const std::string& name : offered) {
      if (name.empty() || name == "-" || name == "--") continue;  // a free entry
      err = 0;
      EXPECT_EQ(FloSetPosName(flo, 2, 1, name.c_str(), &err), 1) << name;
      EXPECT_EQ(err, 0u) << name;
      EXPECT_EQ(CubeName(flo, 2, 1, &err), name);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryStand, SimulatedStandAgreement, ::testing::ValuesIn(StandsWithANosepiece()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The error text of a failed open.
std::string LastErrorText() {
  ErrorRecord record{};
  KyrGetLastError(&record);
  return std::string(record.text, ::strnlen(record.text, sizeof record.text));
}

// The server libraries a kit's physical configuration names ("Server=").
std::vector<std::string> ServersOf(const std::string& kit) {
  std::vector<std::string> servers;
  std::istringstream lines(ReadFile(kit + "/phys.ini"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Server=", 0) != 0) continue;
    std::string name = line.substr(std::strlen("Server="));
    while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.pop_back();
    if (std::find(servers.begin(), servers.end(), name) == servers.end()) servers.push_back(name);
  }
  return servers;
}

// Keeps libraries loaded until destruction, as the system's loader may keep
// a server anyway (one that was first to define a unique symbol stays):
// what an open finds must not depend on whether its server was unloaded.
class KeptLoaded {
 public:
  KeptLoaded() = default;
  KeptLoaded(const KeptLoaded&) = delete;
  KeptLoaded& operator=(const KeptLoaded&) = delete;
  ~KeptLoaded() {
    for (plat::HModule module : modules_) plat::FreeLibrary(module);
  }
  // false when the library could not be loaded.
  bool Keep(const std::string& library) {
    plat::HModule module = plat::LoadLibrary(library.c_str());
    if (module != nullptr) modules_.push_back(module);
    return module != nullptr;
  }

 private:
  std::vector<plat::HModule> modules_;
};

// What an open finds before it does anything: the stand's acknowledge mode
// and the change flags of the focus position and of the nosepiece (-1: the
// kit has no nosepiece, or the stand keeps no flags).
struct FirstLook {
  std::int32_t ackMode = -1;
  std::int32_t focusMoved = -1;
  std::int32_t nosepieceTurned = -1;
  bool operator==(const FirstLook&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FirstLook& look) {
  return out << "{acknowledge mode " << look.ackMode << ", focus moved " << look.focusMoved << ", nosepiece turned "
             << look.nosepieceTurned << "}";
}

FirstLook LookAt(KyrHandle* h) {
  FirstLook look;
  std::uint32_t err = 0;
  look.ackMode = KyrGetStandAckMode(h, &err);
  std::int32_t thresholds[3] = {};
  if (auto* focus = static_cast<ZdrHandle*>(KyrGetComponentHandle(h, "Focus", &err)); focus != nullptr) {
    if (ZdrGetChg(focus, &look.focusMoved, &thresholds[0], &thresholds[1], &thresholds[2], &err) != 1)
      look.focusMoved = -1;
  }
  std::int32_t immersion = 0;
  std::int32_t id = 0;
  if (auto* turret = static_cast<TurHandle*>(KyrGetComponentHandle(h, "Turret", &err)); turret != nullptr) {
    if (TurGetChg(turret, &look.nosepieceTurned, &immersion, &id, &err) != 1) look.nosepieceTurned = -1;
  }
  return look;
}

// What a program does with the kit before it closes: it moves the focus
// (the move is not polled) and has the commands acknowledged without
// waiting; true when both went (a stand that takes no other acknowledge
// mode keeps its own).
bool Use(KyrHandle* h) {
  std::uint32_t err = 0;
  auto* focus = static_cast<ZdrHandle*>(KyrGetComponentHandle(h, "Focus", &err));
  if (focus == nullptr) return false;
  const std::int32_t at = ZdrGetPos(focus, ZDR_POS_RELATIVE_TO_UPPER, &err);
  if (err == 0) ZdrSetPos(focus, at, ZDR_POS_RELATIVE_TO_UPPER, &err);
  if (err == 0) KyrSetStandAckMode(h, 2, &err);
  return err == 0;
}

// Programs open kits more than once in one process (the configuration
// editor's component test, the save-and-restore module's check of a saved
// configuration, the wizard): every stand's kit opens after another stand's
// kit and after itself (the stands in the kit script's order and back),
// and finds the stand as the first open did, whatever the open before did.
TEST(SimulatedKitsInOneProcess, EveryStandsKitOpensAfterAnotherStandsKitAndAfterItself) {
  const std::string script = std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh";
  const std::vector<std::string> stands = qztest::ScriptedKit::Stands(script);
  std::vector<std::string> order = stands;
  order.insert(order.end(), stands.rbegin() + 1, stands.rend());
  KeptLoaded servers;
  std::string previous;
  for (const std::string& stand : order) {
    qztest::TestEnv env;
    const std::string kit = env.dir().Path("kit-sim");
    qztest::ScriptedKit simulated{script, QZ_BIN_PARENT, kit, stand};
    ASSERT_TRUE(simulated.ok()) << simulated.error();
    for (const std::string& server : ServersOf(kit)) ASSERT_TRUE(servers.Keep(server)) << plat::LastLoadError();
    FirstLook first;
    for (int open = 1; open <= 2; ++open) {
      SCOPED_TRACE(stand + "'s kit after " + (open == 2 ? "itself" : previous.empty() ? "none" : previous + "'s"));
      std::uint32_t err = 0;
      KyrHandle* h = KyrOpn(&err);
      if (h == nullptr) {
        ADD_FAILURE() << LastErrorText();
        continue;
      }
      const FirstLook look = LookAt(h);
      // This open set nothing (2: set by the program).
      EXPECT_NE(look.focusMoved, 2);
      EXPECT_NE(look.nosepieceTurned, 2);
      if (open == 1) first = look;
      EXPECT_EQ(look, first);
      EXPECT_TRUE(Use(h)) << LastErrorText();
      KyrClo(h, &err);
    }
    previous = stand;
  }
}

// A lab sets the operating rate where the kit's data files give it
// (ServerOprBaudrate): the stand is switched to it when the microscope
// opens and back when it closes, on every stand family's kit.
TEST(SimulatedKitLineRate, TheStandRunsAtTheOperatingRateItsKitNames) {
  struct Case {
    const char* stand;
    const char* toFast;  // the rate switch at open and at close
    const char* back;
  };
  const Case kCases[] = {{"qzkev2", "70022 1152 0", "70022 96 0"},
                         {"qzgyk", "20022 1152 0", "20022 96 0"},
                         {"kem", "500071152", "5000796"},
                         {"oska", "500071152", "5000796"},
                         {"kev", "500071152", "5000796"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stand);
    qztest::TestEnv env;
    const std::string kit = env.dir().Path("kit-sim");
    qztest::ScriptedKit simulated{std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh", QZ_BIN_PARENT, kit,
                                  c.stand};
    ASSERT_TRUE(simulated.ok()) << simulated.error();
    int files = 0;
    for (const auto& entry : fs::directory_iterator(kit + "/mic")) {
      const std::string path = entry.path().string();
      char rate[16] = {};
      if (plat::GetPrivateProfileString("InputOutputOperData", "ServerOprBaudrate", "", rate, sizeof rate,
                                        path.c_str()) == 0)
        continue;
      EXPECT_STREQ(rate, "9600") << path;
      ASSERT_TRUE(plat::WritePrivateProfileString("InputOutputOperData", "ServerOprBaudrate", "115200", path.c_str()));
      ++files;
    }
    EXPECT_GE(files, 1);
    std::uint32_t err = 0;
    KyrHandle* h = KyrOpn(&err);
    ASSERT_NE(h, nullptr);
    auto* turret = static_cast<TurHandle*>(KyrGetComponentHandle(h, "Turret", &err));
    ASSERT_NE(turret, nullptr);
    EXPECT_GT(TurGetPos(turret, &err), 0);
    EXPECT_EQ(err, 0u);
    KyrClo(h, &err);
    const std::string transcript = ReadFile(kit + "/LOG/qzstandsim.transcript");
    const std::size_t up = transcript.find(std::string("host> \"") + c.toFast + "\\r\"");
    const std::size_t down = transcript.find(std::string("host> \"") + c.back + "\\r\"");
    ASSERT_NE(up, std::string::npos) << transcript;
    ASSERT_NE(down, std::string::npos) << transcript;
    EXPECT_LT(up, down);
  }
}

// Every stand's objective record, written key by key through the logical
// microscope into the stand (source 2), keeps the settings not written:
// each write changes its own setting alone, with its own value, on the
// current stands whatever their name, and on the older ones. One test per
// stand of the kit script (a process each: the servers keep their state).
class SimulatedStandKit : public OpenedSimulatedKit {};

TEST_P(SimulatedStandKit, EachObjectiveSettingWrittenChangesThatSettingAlone) {
  struct Key {
    const char* name;
    std::int32_t (*next)(std::int32_t);
  };
  const Key keys[] = {
      {"Mag", [](std::int32_t v) { return v == 9 ? 12 : 9; }},
      {"Phase", [](std::int32_t v) { return (v + 1) % 5; }},
      {"DIM", [](std::int32_t v) { return v == 1 ? 0 : 1; }},
      {"Parf", [](std::int32_t v) { return v + 111; }},
      {"Step", [](std::int32_t v) { return (v + 1) % 4; }},
      {"ApertDia", [](std::int32_t v) { return (v + 7) % 90; }},
      {"FieldDia", [](std::int32_t v) { return (v + 7) % 97; }},
      {"ConTop", [](std::int32_t v) { return v == 1 ? 0 : 1; }},
  };
  auto* turret = static_cast<TurHandle*>(KyrGetComponentHandle(h, "Turret", &err));
  ASSERT_NE(turret, nullptr);
  TurSelectUnits(turret, "Control", &err);
  const auto record = [&] {
    std::map<std::string, std::int32_t> values;
    for (const Key& key : keys) {
      std::int32_t value = -1;
      TurGetLensPosData(turret, 2, 2, key.name, &value, &err);
      EXPECT_EQ(err, 0u) << key.name;
      values[key.name] = value;
    }
    return values;
  };
  std::map<std::string, std::int32_t> expected = record();
  for (const Key& key : keys) {
    expected[key.name] = key.next(expected[key.name]);
    EXPECT_GT(TurSetLensPosData(turret, 2, 2, key.name, expected[key.name], &err), 0) << key.name;
    EXPECT_EQ(err, 0u) << key.name;
    EXPECT_EQ(record(), expected) << "after " << key.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Stands, SimulatedStandKit, ::testing::ValuesIn(StandsWithANosepiece()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
