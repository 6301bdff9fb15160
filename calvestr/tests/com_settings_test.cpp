// The serial settings dialog: the stand server's data file and the logs.
#include "calvestr/com_settings_dlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app_common/ui/scroll_models.h"
#include "calvestr/tests/calvestr_test_support.h"

namespace {

using namespace calvestr;
using calvestr::testing::CalvestrRig;
using calvestr::testing::ReadText;
namespace fs = std::filesystem;

// The base constructor has already written the kit when the data file is added. Open here hides
// the base's Open: it starts the serial settings dialog and leaves the editor's own dialog
// unbuilt.
struct ComRig : CalvestrRig {
  explicit ComRig(const std::string& data = "[InputOutputOperData]\nServerOprBaudrate=9600\nLogDataTraffic=1\n") {
    // An empty argument leaves the kit without kev.dat.
    if (!data.empty()) kit.WriteFile("mic/kev.dat", data);
  }
  CComSettingsDlg& Open(const std::string& stand = "KEV") {
    // The stand name picks the section of the physical configuration: "KEV" leads to [SKEV] and
    // its ServerData entry. A second call replaces the dialog of the first.
    com.emplace(kyr, ui, stand);
    com->OnInitDialog();
    return *com;
  }
  std::string Data() const { return ReadText(root + "/mic/kev.dat"); }
  std::optional<CComSettingsDlg> com;
};

TEST(ComSettings, ShowsAndWritesBackTheStoredSettings) {
  ComRig rig;
  CComSettingsDlg& dlg = rig.Open();
  // The dialog joins the path with backslashes, although the kit file was written with forward
  // slashes.
  EXPECT_EQ(dlg.ServerDataFile(), rig.root + "\\mic\\kev.dat");
  // Positions count from 0, which is 2400 Baud, so the stored 9600 sits at 4.
  EXPECT_EQ(dlg.view().Pos(comctl::kSlider), 4);
  EXPECT_EQ(dlg.view().Text(comctl::kBaudText), "9600 Baud");
  EXPECT_EQ(dlg.view().Text(comctl::kMinText), "2400");
  EXPECT_EQ(dlg.view().Text(comctl::kMaxText), "115200");
  EXPECT_EQ(dlg.view().Check(comctl::kLogBox), 1);
  dlg.view().UserClick(comctl::kOk);
  EXPECT_TRUE(dlg.ended());
  // The key keeps its spelling in the file; letter case does not matter.
  EXPECT_EQ(rig.Data(), "[InputOutputOperData]\nServerOprBaudrate=9600\nLogDataTraffic=1\n");
}

// A data file that cannot be written (a folder in its place: root cannot
// write it either) is named, and the dialog stays open with the choices.
TEST(ComSettings, OkOnADataFileItCannotWriteSaysSoAndStaysOpen) {
  ComRig rig;
  CComSettingsDlg& dlg = rig.Open();
  // Clears the stored 1, so there is an unsaved change that can be lost or kept.
  dlg.view().UserClick(comctl::kLogBox);
  const std::string file = rig.root + "/mic/kev.dat";
  // The original is moved aside, not deleted, so that the second OK finds its old content again.
  fs::rename(file, file + ".aside");
  fs::create_directory(file);
  dlg.view().UserClick(comctl::kOk);
  EXPECT_FALSE(dlg.ended());
  ASSERT_EQ(rig.recorded.messages.shown.size(), 1u);
  EXPECT_EQ(rig.recorded.messages.shown[0].text,
            "The file " + rig.root + "/mic/kev.dat could not be written. The changes are not saved.");
  // The failed write must not reset the box to the value in the file.
  EXPECT_EQ(dlg.view().Check(comctl::kLogBox), 0);
  // This remove throws if the folder is not empty, so it also shows that the failed OK left
  // nothing inside.
  fs::remove(file);
  fs::rename(file + ".aside", file);
  // The same dialog tries again without a new choice: the log flag goes to 0 and the rate stays
  // 9600.
  dlg.view().UserClick(comctl::kOk);
  EXPECT_TRUE(dlg.ended());
  EXPECT_EQ(rig.Data(), "[InputOutputOperData]\nServerOprBaudrate=9600\nLogDataTraffic=0\n");
}

// Keys, a drag and the wheel all move the slider: the rate shown and the
// rate OK writes follow it each time (9600 is position 4).
TEST(ComSettings, EveryWayTheSliderMovesTakesTheNewBaudRate) {
  struct Case {
    const char* how;
    std::function<void(qzui::ControlView&)> move;
    const char* rate;
  };
  // Each case starts at position 4. One line down gives 5, which is 19200, and one line up gives
  // 3, which is 7200. A page in either direction already reaches the end of the scale. The drag
  // passes 6 and stops at 7, so 57600 is the rate of its last position. A positive wheel step
  // raises the rate.
  const Case cases[] = {
      {"line down (Down, Right)",
       [](qzui::ControlView& v) { qzui::UserTrackbar(v, comctl::kSlider, qzui::TrackbarAction::LineDown); }, "19200"},
      {"line up (Up, Left)",
       [](qzui::ControlView& v) { qzui::UserTrackbar(v, comctl::kSlider, qzui::TrackbarAction::LineUp); }, "7200"},
      {"page up", [](qzui::ControlView& v) { qzui::UserTrackbar(v, comctl::kSlider, qzui::TrackbarAction::PageUp); },
       "2400"},
      {"page down",
       [](qzui::ControlView& v) { qzui::UserTrackbar(v, comctl::kSlider, qzui::TrackbarAction::PageDown); }, "115200"},
      {"Home", [](qzui::ControlView& v) { qzui::UserTrackbar(v, comctl::kSlider, qzui::TrackbarAction::Top); },
       "2400"},
      {"End", [](qzui::ControlView& v) { qzui::UserTrackbar(v, comctl::kSlider, qzui::TrackbarAction::Bottom); },
       "115200"},
      {"a drag", [](qzui::ControlView& v) { qzui::UserTrackbarDrag(v, comctl::kSlider, {6, 7}); }, "57600"},
      {"the wheel away", [](qzui::ControlView& v) { qzui::UserWheel(v, comctl::kSlider, 120); }, "19200"},
      {"the wheel back", [](qzui::ControlView& v) { qzui::UserWheel(v, comctl::kSlider, -120); }, "7200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // A new rig per case puts the slider back to 4 and the file back to 9600, so no case builds on
    // the one before.
    ComRig rig;
    CComSettingsDlg& dlg = rig.Open();
    c.move(dlg.view());
    // The label and the file are checked separately: a move could update the text and still leave
    // the old rate to be written.
    EXPECT_EQ(dlg.view().Text(comctl::kBaudText), std::string(c.rate) + " Baud");
    dlg.view().UserClick(comctl::kOk);
    EXPECT_EQ(rig.Data(), "[InputOutputOperData]\nServerOprBaudrate=" + std::string(c.rate) + "\nLogDataTraffic=1\n");
  }
  // The model's own notices of a released mouse and a wheel step take the
  // same position again.
  ComRig rig;
  CComSettingsDlg& dlg = rig.Open();
  // 120 is one wheel notch, which takes the slider from 4 to 5.
  qzui::UserWheel(dlg.view(), comctl::kSlider, 120);
  // Both handlers read the slider's position and do not step it, so calling them again leaves the
  // rate at 19200.
  dlg.OnSliderWheel();
  dlg.OnSliderCaptureReleased();
  EXPECT_EQ(dlg.baudRate(), 19200);
  dlg.view().UserClick(comctl::kLogBox);
  // The click changes the flag held in the dialog; the file still says 1 and keeps it, because
  // Cancel drops both changes.
  EXPECT_EQ(dlg.logFlag(), 0);
  dlg.view().UserClick(comctl::kCancel);
  EXPECT_EQ(rig.Data(), "[InputOutputOperData]\nServerOprBaudrate=9600\nLogDataTraffic=1\n") << "Cancel writes nothing";
}

TEST(ComSettings, ABaudRateOutsideTheTableIsKeptUnlessTheSliderMoves) {
  // 1200 lies below the lowest rate of the slider, 2400.
  ComRig rig("[InputOutputOperData]\nServerOprBaudRate=1200\nLogDataTraffic=0\n");
  CComSettingsDlg& dlg = rig.Open();
  EXPECT_EQ(dlg.view().Text(comctl::kBaudText), "1200 Baud");
  // Position 0 would mean 2400, so the slider and the label disagree here. OK has to write the
  // rate it read, not the one the slider points to.
  EXPECT_EQ(dlg.view().Pos(comctl::kSlider), 0);
  EXPECT_EQ(dlg.view().Check(comctl::kLogBox), 0);
  dlg.OnOK();
  EXPECT_EQ(rig.Data(), "[InputOutputOperData]\nServerOprBaudRate=1200\nLogDataTraffic=0\n");
}

TEST(ComSettings, WithoutADataFileNothingIsShownOrWritten) {
  ComRig rig;
  CComSettingsDlg& dlg = rig.Open("PLAIN");  // no section "SPLAIN"
  EXPECT_EQ(dlg.ServerDataFile(), "");
  EXPECT_EQ(dlg.view().Text(comctl::kBaudText), "0 Baud");
  EXPECT_EQ(dlg.view().Pos(comctl::kSlider), 0);
  EXPECT_EQ(dlg.view().Check(comctl::kLogBox), 0);
  // Both settings are now touched, so it is the lack of a data file that keeps OK from writing.
  // The kev.dat in the kit belongs to KEV and must stay as it was.
  dlg.OnSliderCaptureReleased();
  dlg.view().UserClick(comctl::kLogBox);
  dlg.OnOK();
  EXPECT_EQ(rig.Data(), "[InputOutputOperData]\nServerOprBaudrate=9600\nLogDataTraffic=1\n");
}

TEST(ComSettings, WithOneKeyMissingItWritesOnlyAfterBothWereSet) {
  // The log key is absent. The two values are taken together or not at all, so the label shows 0
  // although 19200 is stored.
  ComRig rig("[InputOutputOperData]\nServerOprBaudRate=19200\n");
  CComSettingsDlg& dlg = rig.Open();
  EXPECT_EQ(dlg.view().Text(comctl::kBaudText), "0 Baud");
  // The slider stands at 0, so taking its position sets the rate but not yet the log flag.
  dlg.OnSliderCaptureReleased();  // 2400
  // With one value still unset the write is refused, and the 19200 in the file survives.
  EXPECT_FALSE(dlg.WriteSettings());
  // The click supplies the second value, 1. OK then replaces the rate and adds the log key that
  // was not there.
  dlg.view().UserClick(comctl::kLogBox);
  dlg.OnOK();
  EXPECT_EQ(rig.Data(), "[InputOutputOperData]\nServerOprBaudRate=2400\nLogDataTraffic=1\n");
}

TEST(ComSettings, DeleteAllRemovesTheLogsAndAnEmptiedFolder) {
  ComRig rig;
  // The two names differ in the case of their extension, .LOG and .log, and both must count as
  // logs.
  rig.kit.WriteFile("LOG/QZHO 2003.05.06 (14.03.22) .LOG", "W: x\n");
  rig.kit.WriteFile("LOG/BOQ 2024.01.02 (03.04.05).log", "W: x\n");
  CComSettingsDlg& dlg = rig.Open();
  EXPECT_TRUE(dlg.logFilesPresent());
  EXPECT_TRUE(dlg.view().IsEnabled(comctl::kDeleteAll));
  dlg.view().UserClick(comctl::kDeleteAll);
  // Once its last file is gone the folder goes too, and the button has nothing left to offer.
  EXPECT_FALSE(fs::exists(rig.root + "/LOG"));
  EXPECT_FALSE(dlg.view().IsEnabled(comctl::kDeleteAll));
  EXPECT_EQ(rig.recorded.waitCursor.begun, 1);

  ComRig other;
  // An empty log with a plain name is deleted as well: neither content nor a date in the name is
  // needed. The text file beside it stays, and so the folder stays.
  other.kit.WriteFile("LOG/a.LOG", "");
  other.kit.WriteFile("LOG/notes.txt", "keep");
  other.Open().OnDeleteAll();
  EXPECT_FALSE(fs::exists(other.root + "/LOG/a.LOG"));
  EXPECT_EQ(ReadText(other.root + "/LOG/notes.txt"), "keep");
}

// Delete All removes regular files of the kit's own LOG folder only: a LOG
// that is a link to another folder, and links inside LOG, are neither
// followed nor removed.
TEST(ComSettings, DeleteAllFollowsNoLink) {
  struct Case {
    const char* name;
    bool logIsLink;
  } cases[] = {{"LOG a link to another folder", true}, {"links inside LOG", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComRig rig;
    rig.kit.WriteFile("elsewhere/a.LOG", "theirs");
    rig.kit.WriteFile("elsewhere/b.log", "theirs");
    const std::string elsewhere = rig.root + "/elsewhere";
    const std::string log = rig.root + "/LOG";
    // In the first case the whole folder is a link, so nothing in it counts and the button starts
    // disabled. In the second, own.LOG is a regular file and enables it.
    if (c.logIsLink) {
      fs::create_directory_symlink(elsewhere, log);
    } else {
      rig.kit.WriteFile("LOG/own.LOG", "W: x\n");
      // Both links carry a log extension, one to a file and one to a folder, so their names alone
      // would select them. Being links is what must keep them.
      fs::create_symlink(elsewhere + "/a.LOG", log + "/link.LOG");
      fs::create_directory_symlink(elsewhere, log + "/folder.log");
    }
    CComSettingsDlg& dlg = rig.Open();
    EXPECT_EQ(dlg.view().IsEnabled(comctl::kDeleteAll), !c.logIsLink);
    // Called directly because the button is disabled in the first case: the handler has to hold
    // the rule by itself, not rely on the button.
    dlg.OnDeleteAll();
    EXPECT_EQ(ReadText(elsewhere + "/a.LOG"), "theirs");
    EXPECT_EQ(ReadText(elsewhere + "/b.log"), "theirs");
    // is_symlink looks at the link and not at its target, so this fails if the link was deleted or
    // replaced by a real file or folder.
    EXPECT_TRUE(fs::is_symlink(c.logIsLink ? log : log + "/link.LOG"));
    if (!c.logIsLink) {
      EXPECT_TRUE(fs::is_symlink(log + "/folder.log"));
      EXPECT_FALSE(fs::exists(log + "/own.LOG"));
    }
    // The links left in LOG do not count as logs, so the button is disabled although the folder is
    // not empty.
    EXPECT_FALSE(dlg.view().IsEnabled(comctl::kDeleteAll));
  }
}

TEST(ComSettings, WithoutLogsDeleteAllStartsDisabled) {
  ComRig rig;
  CComSettingsDlg& dlg = rig.Open();
  // The folder is named even though this kit has none.
  EXPECT_EQ(dlg.logFolder(), rig.root + "\\LOG");
  EXPECT_FALSE(dlg.view().IsEnabled(comctl::kDeleteAll));
}

}  // namespace
