// The module on every kit the simulator's kit script makes. The
// configuration part: a saved state of the kit restored onto it writes
// every file as it was and leaves the kit opening as before, so the checks
// before the write and the writes that must be taken whole refuse nothing a
// kit of any stand family holds. The whole state: saved and restored on
// every stand that has a stand part to save, and on the others refused in
// words that say why. The values the stand part's read checks: a state
// that holds one outside what the read takes is never restored.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "Fenwold/fenwold.h"
#include "Fenwold/modules.h"
#include "Fenwold/server.h"
#include "Fenwold/tests/edited_state.h"
#include "Fenwold/tests/fenwold_client.h"
#include "logical_microscope/qz_kyr.h"
#include "platform/testsupport/scripted_kit.h"

namespace {

using namespace fenwold_client;
namespace fs = std::filesystem;

const std::string kScript = std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh";

// The kit's configuration and data files with their bytes (the logs and
// the simulator's files left out).
std::map<std::string, std::string> KitFiles(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    if (!entry.is_regular_file() || name.rfind("LOG", 0) == 0 || name.rfind("simulator.", 0) == 0) continue;
    files[name] = ReadFile(entry.path().string());
  }
  return files;
}

std::string OpenResult() {
  std::uint32_t err = 0;
  KyrHandle* mic = KyrOpn(&err);
  if (mic != nullptr) {
    KyrClo(mic, &err);
    return "opens";
  }
  ErrorRecord record{};
  KyrGetLastError(&record);
  return std::string("fails: ") + record.text;
}

ComPtr<ISRObject> NewObject() {
  ComPtr<ISRObject> object;
  EXPECT_EQ(CreateModuleObject(SRObject::kClsid, ISRObject::kIid, reinterpret_cast<void**>(object.put())), S_OK);
  return object;
}

// Runs the check on the kit of every stand the kit script makes, with its
// stand running; env is the stand's own test folder.
void OnEveryKit(const std::function<void(const std::string& stand, const std::string& root, qztest::TestEnv& env,
                                         qztest::ScriptedKit& simulated)>& check) {
  const std::vector<std::string> stands = qztest::ScriptedKit::Stands(kScript);
  ASSERT_GE(stands.size(), 2u) << "the kit script lists its stands";
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  for (const std::string& stand : stands) {
    SCOPED_TRACE(stand);
    qztest::TestEnv env;
    const std::string root = env.dir().Path("kit-" + stand);
    qztest::ScriptedKit simulated(kScript, QZ_BIN_PARENT, root, stand);
    EXPECT_TRUE(simulated.ok()) << simulated.error();
    if (simulated.ok()) check(stand, root, env, simulated);
  }
  CoUninitialize();
}

TEST(FenwoldOnSimulatedKits, EveryKitsConfigurationRestoresOntoItself) {
  OnEveryKit([](const std::string&, const std::string& root, qztest::TestEnv& env, qztest::ScriptedKit&) {
    const std::string opened = OpenResult();
    const auto before = KitFiles(root);
    const std::string state = env.dir().Path("kit.qzs");
    {
      ComPtr<ISRObject> object = NewObject();
      Variant handle;
      Variant system{std::string_view("@SDK")};
      Variant error;
      ASSERT_EQ(object->LoadFromSystem(handle.get(), system.get(), error.get()), 0) << LastFailure(*object);
      Variant file{std::string_view(state)};
      ASSERT_EQ(object->SaveToFile(file.get(), error.get()), 0) << LastFailure(*object);
    }
    ComPtr<ISRObject> object = NewObject();
    Variant file{std::string_view(state)};
    Variant none{std::string_view("")};
    Variant handle;
    Variant error;
    ASSERT_EQ(object->LoadFromFile(file.get(), none.get(), error.get()), 0);
    EXPECT_EQ(object->SaveToSystem(handle.get(), none.get(), error.get()), 0) << LastFailure(*object);
    EXPECT_EQ(KitFiles(root), before);
    EXPECT_EQ(OpenResult(), opened);
  });
}

// The state of the system ("@MIC", "@MICANDSDK") saved to a file: 0 or
// the code, and why it failed.
std::pair<std::int32_t, std::string> SaveState(const std::string& systemName, const std::string& path) {
  ComPtr<ISRObject> object = NewObject();
  Variant handle;
  Variant system{std::string_view(systemName)};
  Variant error;
  const std::int32_t code = object->LoadFromSystem(handle.get(), system.get(), error.get());
  if (code != 0) return {code, LastFailure(*object)};
  Variant file{std::string_view(path)};
  EXPECT_EQ(object->SaveToFile(file.get(), error.get()), 0) << LastFailure(*object);
  return {0, ""};
}

// The state in the file restored, through the caller's download handle
// when one is given.
std::pair<std::int32_t, std::string> RestoreState(const std::string& path, KyrDownloadHandle* download = nullptr) {
  ComPtr<ISRObject> object = NewObject();
  Variant file{std::string_view(path)};
  Variant none{std::string_view("")};
  Variant handle;
  if (download != nullptr) {
    handle.get()->vt = VT_I8;
    handle.get()->llVal = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(download));
  }
  Variant error;
  EXPECT_EQ(object->LoadFromFile(file.get(), none.get(), error.get()), 0) << LastFailure(*object);
  const std::int32_t code = object->SaveToSystem(handle.get(), none.get(), error.get());
  return {code, code == 0 ? std::string() : LastFailure(*object)};
}

// The stands whose state cannot be saved whole, and what the refusal says.
const std::map<std::string, std::string> kNotSaved = {
    {"qzgyk", "its master is not unit 70, so its settings cannot be saved or restored"},
    {"kem", "has no download link, through which the settings of a stand are saved and restored"},
    {"oska", "has no download link, through which the settings of a stand are saved and restored"},
    {"kev", "has no download link, through which the settings of a stand are saved and restored"},
    {"qzhu", "has no download link, through which the settings of a stand are saved and restored"},
    {"boq", "has no download link, through which the settings of a stand are saved and restored"},
};

TEST(FenwoldOnSimulatedKits, EveryStandsWholeStateRestoresOntoItOrTheRefusalSaysWhy) {
  OnEveryKit([](const std::string& stand, const std::string& root, qztest::TestEnv& env,
                qztest::ScriptedKit& simulated) {
    const std::string state = env.dir().Path("whole.qzs");
    const auto [code, why] = SaveState("@MICANDSDK", state);
    if (const auto refused = kNotSaved.find(stand); refused != kNotSaved.end()) {
      EXPECT_EQ(code, kResultFailed);
      EXPECT_NE(why.find(refused->second), std::string::npos) << why;
      EXPECT_EQ(why.find("None"), std::string::npos) << why;
      return;
    }
    ASSERT_EQ(code, 0) << why;
    const std::string standBefore = simulated.StandState();
    const auto files = KitFiles(root);
    const auto [restored, restoreWhy] = RestoreState(state);
    EXPECT_EQ(restored, 0) << restoreWhy;
    EXPECT_EQ(KitFiles(root), files);
    EXPECT_EQ(simulated.StandState(), standBefore);
  });
}

// One value a stand part's read checks: its module, how a state's value is
// changed, values outside what the read takes, and its words.
struct CheckedValue {
  std::int32_t unit;
  std::function<void(CModulBase&, std::int32_t)> set;
  std::vector<std::int32_t> outside;
  std::string words;
};

template <std::int32_t CAxisModul::*Field>
void SetAxis(CModulBase& module, std::int32_t value) {
  dynamic_cast<CAxisModul&>(module).*Field = value;
}

TEST(FenwoldOnSimulatedKits, NoStateRestoresAValueTheReadWouldRefuse) {
  const CheckedValue values[] = {
      {71, SetAxis<&CAxisModul::lowerLimit>, {-2, 10000000}, "the focus drive's lower limit"},
      // Far enough out for the objective's value the write adds.
      {71, SetAxis<&CAxisModul::upperLimit>, {-20000000, 20000000}, "the focus drive's upper limit"},
      {71, SetAxis<&CAxisModul::ramp>, {0, 65536}, "the focus drive's ramp"},
      {71, SetAxis<&CAxisModul::speed>, {0, 16777217}, "the focus drive's speed"},
      {72, SetAxis<&CAxisModul::lowerLimit>, {-1, 10000000}, "the stage's X axis's lower limit"},
      {72, SetAxis<&CAxisModul::upperLimit>, {-1, 10000000}, "the stage's X axis's upper limit"},
      {72, SetAxis<&CAxisModul::ramp>, {0, 65536}, "the stage's X axis's ramp"},
      {72, SetAxis<&CAxisModul::speed>, {0, 16777217}, "the stage's X axis's speed"},
      {73, SetAxis<&CAxisModul::lowerLimit>, {-1, 10000000}, "the stage's Y axis's lower limit"},
      {73, SetAxis<&CAxisModul::upperLimit>, {-1, 10000000}, "the stage's Y axis's upper limit"},
      {73, SetAxis<&CAxisModul::ramp>, {0, 65536}, "the stage's Y axis's ramp"},
      {73, SetAxis<&CAxisModul::speed>, {0, 16777217}, "the stage's Y axis's speed"},
      {76, [](CModulBase& m, std::int32_t v) { dynamic_cast<CModulTurret&>(m).mode = v; }, {-1, 11},
       "the nosepiece's mode"},
  };
  std::map<std::string, std::set<std::string>> swept;  // value -> stands
  OnEveryKit([&](const std::string& stand, const std::string& root, qztest::TestEnv& env,
                 qztest::ScriptedKit& simulated) {
    // A stand without a stand part to save has no values to check.
    const std::string state = env.dir().Path("stand.qzs");
    if (SaveState("@MIC", state).first != 0) return;
    const std::string saved = ReadFile(state);
    const std::string standBefore = simulated.StandState();
    // One link for every restore, as the updater holds one.
    std::uint32_t err = 0;
    KyrDownloadHandle* download = KyrDownloadOpen(&err);
    ASSERT_NE(download, nullptr);
    for (const CheckedValue& value : values) {
      for (const std::int32_t outside : value.outside) {
        SCOPED_TRACE(value.words + " " + std::to_string(outside));
        bool held = false;
        const std::optional<std::string> edited = edited_state::WithStandEdited(saved, [&](CQZMicrosope& mic) {
          for (const auto& module : mic.modules) {
            if (module->GetModulNumber() != value.unit) continue;
            value.set(*module, outside);
            held = true;
          }
        });
        ASSERT_TRUE(edited);
        if (!held) break;
        const std::string path = env.dir().Path("edited.qzs");
        WriteFile(path, *edited);
        const auto [code, why] = RestoreState(path, download);
        EXPECT_EQ(code, kResultFailed);
        EXPECT_EQ(why.rfind("the saved state holds " + value.words + " " + std::to_string(outside), 0), 0u) << why;
        swept[value.words].insert(stand);
      }
    }
    KyrDownloadClose(download, &err);
    EXPECT_EQ(simulated.StandState(), standBefore) << "no refused state wrote anything";
    EXPECT_FALSE(std::filesystem::exists(root + "/Data/Restoring.ini"));
    EXPECT_EQ(RestoreState(state).first, 0) << "the state as saved restores";
  });
  for (const CheckedValue& value : values) EXPECT_FALSE(swept[value.words].empty()) << value.words << " never swept";
}

}  // namespace
