// The Tab walk and the page keys of every window of the control program on
// the kit of every simulated stand (simulator/simulated_kit.sh), in expert
// mode so that every page shows: each window and page the main dialog's
// buttons open (MainDialogWalk) is walked with Tab and Shift+Tab
// (qzui::testing::TabWalkFaults: each group of choices is one stop, at its
// checked button) while the simulated stand's state and the kit's files
// are watched: moving the focus moves nothing and writes nothing (a fault
// names what the walk sent, from the stand's transcript).
// On every page of every sheet Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+Page Down
// and Ctrl+Page Up choose the next and the previous page
// (qzui::testing::PageKeyFaults); every sheet the program made is walked.
#include <gmock/gmock.h>

#include <QApplication>
#include <QThread>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app_common/ui/qt/testing/qt_test_support.h"
#include "app_common/ui/qt/ui_qt.h"
#include "app_common/ui/testing/recording_services.h"
#include "control/control_strings.h"
#include "control/qt/control_windows.h"
#include "control/qt/tests/main_dialog_walk.h"
#include "control/qt/tests/program_on_kit.h"
#include "control/shell/tests/shell_test_support.h"
#include "control/user_settings.h"
#include "platform/testsupport/file_text.h"
#include "simulator/transcript.h"

namespace {

using namespace pelvoran;
namespace fs = std::filesystem;

// The host's lines of the entries.
std::string HostLines(const std::vector<qzsim::TranscriptEntry>& entries) {
  std::string lines;
  for (const qzsim::TranscriptEntry& entry : entries)
    if (entry.direction == qzsim::TranscriptEntry::Direction::kFromHost) lines += entry.bytes;
  return lines;
}

// Every file of the kit with what it holds (the simulator's own records in
// LOG aside).
std::map<std::string, std::string> KitFiles(const std::string& kit) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(kit)) {
    if (!entry.is_regular_file() || entry.path().parent_path().filename() == "LOG") continue;
    files[entry.path().string()] = qztest::ReadFile(entry.path());
  }
  return files;
}

std::string Changed(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
  std::string changed;
  for (const auto& [file, text] : after) {
    const auto it = before.find(file);
    if (it == before.end() || it->second != text) changed += " " + fs::path(file).filename().string();
  }
  for (const auto& [file, text] : before)
    if (after.count(file) == 0) changed += " " + fs::path(file).filename().string() + " (gone)";
  return changed;
}

class TabAndPageKeysOnStands : public pelvoran::testing::OnSimulatedKit<std::string> {};

TEST_P(TabAndPageKeysOnStands, EveryGroupAndPageIsReachedAndMovingTheFocusSendsAndWritesNothing) {
  const auto simulated = MakeKit(GetParam());
  ASSERT_TRUE(simulated->ok()) << simulated->error();
  const std::string userSettings = env.dir().Path("micini.dat");
  {
    qzui::testing::RecordingServices services;
    qzui::Services ui = services.view();
    CMICINIdata settings(ui, userSettings);
    settings.SetDefaults();
    settings.expertMode = 1;
    ASSERT_EQ(settings.Save(), 1);
  }
  pelvoran::testing::ProgramOnKit program(userSettings);
  pelvoran::testing::TakeProgramStrings(program.recorded.strings);
  MainDialogWindow& window = program.window;
  ASSERT_EQ(window.model().OnInitDialog(), 1);
  window.show();
  qzsim::TranscriptFileReader transcript(kit + "/LOG/qzstandsim.transcript");
  pelvoran::testing::MainDialogWalk walk(window, program.recorded.messages, "TabAndPageKeys." + GetParam());
  std::vector<std::string> faults;
  std::set<const QWidget*> walkedSheets;
  std::size_t groupsWalked = 0;
  walk.onPage = [&](const std::string& where, QWidget* shown) {
    // What opening the page sent is in the transcript by now.
    QThread::msleep(50);
    transcript.Take();
    const std::map<std::string, std::string> files = KitFiles(kit);
    const std::string held = simulated->StandState();
    for (const std::string& fault : qzui::testing::TabWalkFaults(shown)) faults.push_back(where + ": " + fault);
    groupsWalked += qzui::ChoiceGroups(shown).size();
    QThread::msleep(50);
    const std::string sent = HostLines(transcript.Take());
    if (simulated->StandState() != held)
      faults.push_back(where + ": the Tab walk changed the stand; it sent " + qzsim::Transcript::Escaped(sent));
    if (const std::string changed = Changed(files, KitFiles(kit)); !changed.empty())
      faults.push_back(where + ": the Tab walk wrote" + changed);
    if (auto* sheet = dynamic_cast<qzui::PropertySheetWindow*>(shown)) {
      walkedSheets.insert(sheet);
      for (const std::string& fault : qzui::testing::PageKeyFaults(*sheet)) faults.push_back(where + ": " + fault);
    }
  };
  walk.Run(50);
  // Every sheet the program made was walked.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    const auto* sheet = dynamic_cast<const qzui::PropertySheetWindow*>(w);
    if (sheet != nullptr && sheet->Tabs()->count() > 1 && walkedSheets.count(sheet) == 0)
      faults.push_back("the sheet \"" + sheet->windowTitle().toStdString() + "\" was not walked");
  }
  window.model().OnCancel();
  EXPECT_THAT(faults, ::testing::IsEmpty());
  EXPECT_FALSE(walkedSheets.empty());
  EXPECT_GT(groupsWalked, 0u);
}

INSTANTIATE_TEST_SUITE_P(Stands, TabAndPageKeysOnStands, ::testing::ValuesIn(pelvoran::testing::ControlledStands()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
