/*
 * Provides the surroundings in which the shell tests run. ShellRig builds the main dialog on a
 * fake stand API whose answers come from a StandScript; Start scripts the stand and initialises
 * the dialog, while a test that opens the session itself has to call Script first. DemoKitCopy
 * instead registers a temporary copy of a kit directory, whose ini files can then be rewritten.
 * The remaining helpers supply program strings, slot handles and the list of stands.
 */
#include "control/shell/tests/shell_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/testsupport/scripted_kit.h"
#include "platform/testsupport/temp_kit.h"

namespace pelvoran::testing {

namespace {

// The position decides the handle: index plus 2, so Turret is 2 and Stage is 12. Handle 1 belongs
// to the opened stand, so reordering changes every handle that moves.
const char* const kSlots[] = {"Turret", "Focus",    "Lamp1",    "Lamp2",   "Lens",    "Tube",
                              "Tubeoptic", "Trdiamod", "Fluomod", "ICTurret", "Stage"};

ProgramVersion TestVersion() {
  ProgramVersion v;
  v.present = true;
  v.major = 4;
  v.minor = 1;
  v.build = 2;
  v.revision = 7;
  return v;
}

}  // namespace

DemoKitCopy::DemoKitCopy(const std::string& kitDir) {
  std::filesystem::copy(kitDir, root, std::filesystem::copy_options::recursive);
  registered_ = qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE");
  ErrorRecord ignored;
  qz::ProductionKyrApi().KyrGetLastError(&ignored);
}

namespace {

// from is a regular expression and every match is replaced. The reading stream closes at the end
// of its statement, before the same file is truncated for writing.
void ReplaceInFile(const std::filesystem::path& file, const std::string& from, const std::string& to) {
  std::ostringstream text;
  text << std::ifstream(file).rdbuf();
  std::ofstream(file) << std::regex_replace(text.str(), std::regex(from), to);
}

}  // namespace

void TakeProgramStrings(qzui::testing::MapStringTable& table) {
  const ControlStringTable program;
  for (std::int32_t id = 100; id < 62000; ++id) {
    std::string text = program.Text(id);
    if (!text.empty()) table.texts[id] = text;
  }
}

void DemoKitCopy::MakeInvertedStand() {
  const std::filesystem::path kit(root);
  for (const char* file : {"kyr.ini", "phys.ini"}) ReplaceInFile(kit / file, "KEV2", "UJO2");
  ReplaceInFile(kit / "kyr.ini", "Trdiamod=CONDENSER", "Trdiamod=Trdia8");
  // This pattern already contains UJO2, so it can match only after the loop has renamed the stand.
  ReplaceInFile(kit / "phys.ini", "CONDENSER=UJO2", "Trdia8=UJO2");
}

void* SlotHandle(const std::string& slot) {
  for (int i = 0; i < static_cast<int>(std::size(kSlots)); ++i)
    if (slot == kSlots[i]) return FakeKyrApi::Handle(i + 2);
  return nullptr;
}

ShellRig::ShellRig()
    : app(kyr, recorded.processes, recorded.messages, [](const std::string&) { return true; }, TestVersion()) {
  kyr.PassThrough(production, qz::testing::kPureHelperFunctions);
  dlg = std::make_unique<CTest1Dlg>(MainDialogEnvironment{
      kyr, ui, host, factory, app,
      InvertedStandObjects{&table, &engine,
                           [this](const std::string& component, const std::string& server) {
                             // Looked up at call time, so Script can fill the map after the dialog
                             // is built. A pair that is not listed counts as not configured.
                             auto it = configuredServers.find({component, server});
                             return it != configuredServers.end() && it->second;
                           }},
      dir.Path("micini.dat")});
  host.SetDialog(dlg.get());
}

ShellRig::~ShellRig() {
  EXPECT_EQ(recorded.messages.withoutIcon, "") << "boxes without an icon";
  // The host holds a plain pointer to the dialog and must let go of it before the dialog is
  // destroyed.
  host.SetDialog(nullptr);
  dlg.reset();
  // This flag is global and would otherwise carry over into the next test.
  g_bSuspendPolling = 0;
}

void ShellRig::Script(const StandScript& stand) {
  kyr.On("KyrOpn").Returns(FakeKyrApi::Handle(1));
  kyr.On("KyrGetStandName").Default(Result(1).Text("buf", stand.name));
  // The handler outlives this call, and the script may be a temporary, so it captures its own copy
  // of the set.
  const std::set<std::string> components = stand.components;
  kyr.On("KyrGetComponentHandle").Handle([components](const FakeCall& call) {
    const std::string slot = call.Arg("name");
    if (components.count(slot) == 0) return Failure(10, 3, 37, "not configured");
    return Result(SlotHandle(slot));
  });
  configuredServers[{"Trdiamod", "Trdia8"}] = stand.trdia8;
}

int ShellRig::Start(const StandScript& stand) {
  Script(stand);
  return dlg->OnInitDialog();
}

Log ShellRig::TakeLog() {
  Log taken;
  // Swapping leaves the rig's log empty, so the next call returns only newer entries.
  taken.swap(log);
  return taken;
}

std::vector<std::string> ControlledStands() {
  std::vector<std::string> stands;
  for (const std::string& stand : qztest::ScriptedKit::Stands(std::string(QZ_SOURCE_DIR) + "/simulator/simulated_kit.sh"))
    if (stand != "boq") stands.push_back(stand);
  return stands;
}

}  // namespace pelvoran::testing
