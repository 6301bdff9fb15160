// The configuration part on every kit the simulator's kit script makes: a
// saved state of the kit restored onto it writes every file as it was and
// leaves the kit opening as before, so the checks before the write and the
// writes that must be taken whole refuse nothing a kit of any stand family
// holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "Fenwold/fenwold.h"
#include "Fenwold/server.h"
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

TEST(FenwoldOnSimulatedKits, EveryKitsConfigurationRestoresOntoItself) {
  const std::vector<std::string> stands = qztest::ScriptedKit::Stands(kScript);
  ASSERT_GE(stands.size(), 2u) << "the kit script lists its stands";
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  for (const std::string& stand : stands) {
    SCOPED_TRACE(stand);
    qztest::TestEnv env;
    const std::string root = env.dir().Path("kit-" + stand);
    qztest::ScriptedKit simulated(kScript, QZ_BIN_PARENT, root, stand);
    ASSERT_TRUE(simulated.ok()) << simulated.error();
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
  }
  CoUninitialize();
}

}  // namespace
