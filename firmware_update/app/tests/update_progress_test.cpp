// Progress texts of an update: the row's Status cell, the frame's title,
// and the closing messages.
#include "firmware_update/app/update_progress.h"

#include <gmock/gmock.h>

#include <chrono>
#include <future>
#include <optional>

#include "firmware_update/app/module_list.h"
#include "firmware_update/app/tests/program_fixture.h"

namespace jorvekt {
namespace {

using ::testing::ElementsAre;

// Each test plays the worker: it drives an UpdateProgress by hand and looks at what reaches the
// view, the frame and the recorded message boxes. Nothing arrives there until window_.RunAll()
// runs the posted tasks; only Compose() can be checked without it.
class ProgressTest : public test::ProgramTest {
 protected:
  std::unique_ptr<UpdateProgress> progress_;
  ProgressTest() {
    Make();
    // Four modules give the list rows 0 to 3, the row numbers the tests use as module positions.
    EXPECT_TRUE(program_->OpenFile(WritePackage("pkg", {{"A", "id=\"70\" version=\"V1\"", ""},
                                                         {"B", "id=\"71\" version=\"V1\"", ""},
                                                         {"C", "id=\"72\" version=\"V1\"", ""},
                                                         {"D", "id=\"73\" version=\"V1\"", ""}})));
    progress_ = std::make_unique<UpdateProgress>(program_->view(), program_->frame(), Services(), window_);
  }
  // Texts of the boxes shown so far, in order. Boxes are posted like the other output, so
  // window_.RunAll() has to come first.
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& m : rec_.messages.shown) texts.push_back(m.text);
    return texts;
  }
};

TEST_F(ProgressTest, NestedLevelsMakeTheCellAndTheTitle) {
  progress_->Begin(kProgressUpdate, 3, nullptr);
  // Positions count from 0 and the title adds one: position 1 of 3 reads "2 of 3 modules".
  progress_->SetPosition(1);
  progress_->Begin(kProgressModule, 1, "Focus drive");
  // The position of a module level is also its row in the list, hence t.row == 3 below. With a
  // total of 1 the level adds its quoted name to the title but no count.
  progress_->SetPosition(3);
  progress_->Begin(kProgressBanks, 2, nullptr);
  progress_->SetPosition(0);
  progress_->Begin(kProgressHexFile, 100, nullptr);
  progress_->SetPosition(42);
  const UpdateProgress::Texts t = progress_->Compose(UpdateProgress::kRunning);
  EXPECT_EQ(t.row, 3);
  EXPECT_EQ(t.cell, "updating bank[0]: 42% ");
  EXPECT_EQ(t.frame, "updating 2 of 3 modules \"Focus drive\" 1 of 2 Banks 42% ");
  window_.RunAll();
  EXPECT_EQ(program_->view().Row(3).texts[kColumnStatus], "updating bank[0]: 42% ");
  EXPECT_EQ(program_->frame().title(), t.frame);
  EXPECT_THAT(program_->view().Row(3).image, ::testing::AnyOf(kImageRunning0, kImageRunning1, kImageRunning2));

  progress_->End(true);  // the file
  // The checksum level takes the slot the file level has just left, so "42% " is gone from the
  // cell while the "bank[0]: " of the level above stays.
  progress_->Begin(kProgressChecksum, 1, nullptr);
  EXPECT_EQ(progress_->Compose(UpdateProgress::kRunning).cell, "updating bank[0]: checksum: ");
  // The box is posted by this innermost End, although three outer levels are still open.
  progress_->End(false);
  window_.RunAll();
  EXPECT_EQ(program_->view().Row(3).texts[kColumnStatus], "updating bank[0]: checksum: failed!");
  EXPECT_THAT(Messages(), ElementsAre("Error: Firmware Update failed!"));
  EXPECT_EQ(rec_.messages.shown[0].icon, qzui::MessageIcon::Error);
}

TEST_F(ProgressTest, TheRowImageTurnsWithEachRedraw) {
  // Begin leaves the position at -1, so there is no row yet and no image is used up. The first
  // SetPosition therefore moves the counter from 0 to 1, and the next ones to 2, 0 and 1.
  progress_->Begin(kProgressModule, 1, nullptr);
  std::vector<int> images;
  for (int i = 0; i < 4; ++i) {
    progress_->SetPosition(2);
    window_.RunAll();
    images.push_back(program_->view().Row(2).image);
  }
  EXPECT_THAT(images, ElementsAre(kImageRunning1, kImageRunning2, kImageRunning0, kImageRunning1));
}

TEST_F(ProgressTest, FailureIsReportedOnceAndSuccessAtTheTop) {
  progress_->Begin(kProgressUpdate, 2, nullptr);
  for (int module = 0; module < 2; ++module) {
    progress_->Begin(kProgressModule, 1, "m");
    // Without a position the level has no row, and its outcome would reach only the title.
    progress_->SetPosition(module);
    progress_->End(false);
  }
  // The outer level fails too but adds no box, as the first module's End has already recorded the
  // failure. No module level is open any more, so row 1 is not written again.
  progress_->End(false);
  window_.RunAll();
  EXPECT_THAT(Messages(), ElementsAre("Error: Firmware Update failed!"));
  EXPECT_EQ(program_->view().Row(1).texts[kColumnStatus], "updating failed!");

  UpdateProgress second(program_->view(), program_->frame(), Services(), window_);
  second.Begin(kProgressUpdate, 1, nullptr);
  // No SetPosition follows, so this object writes to no row: the text found in row 0 below is
  // still the one from module 0 of the first object.
  second.Begin(kProgressModule, 1, nullptr);
  second.End(true);  // not the top: no message
  second.Abort();    // failed, without a message
  window_.RunAll();
  EXPECT_EQ(program_->frame().title(), "firmware.dld - Orvia Firmware Update") << "the file name again";
  EXPECT_EQ(program_->view().Row(0).texts[kColumnStatus], "updating failed!") << "the row keeps the outcome";
  EXPECT_EQ(Messages().size(), 1u);

  UpdateProgress third(program_->view(), program_->frame(), Services(), window_);
  third.Begin(kProgressUpdate, 1, nullptr);
  // This End closes the outermost level, so unlike second.End(true) above it posts the closing
  // message.
  third.End(true);
  window_.RunAll();
  EXPECT_EQ(Messages().back(), "Firmware Update finished successfully!");
  EXPECT_EQ(rec_.messages.shown.back().icon, qzui::MessageIcon::Information);
  EXPECT_EQ(program_->frame().title(), "firmware.dld - Orvia Firmware Update");
}

// Settings that could not be saved: the worker's question is asked on the
// window thread while the worker waits for the answer, No the default. Yes
// ends the update with the settings not kept (never "successfully"); No
// ends it saying that nothing was loaded; a question the window thread
// drops (the window gone) answers No.
TEST_F(ProgressTest, SettingsThatCouldNotBeSavedAreAskedAboutAndTheEndSaysSo) {
  const std::string why = "the stand's answer to 73033 is \"1Z0000\", not a whole number";
  const std::string notice = "The microscope's settings were not saved before the update (" + why +
                             "), so none are written back after it.";
  // For the dropped question closing stays empty and is not compared: the loop moves on before the
  // end of the update.
  struct Case {
    const char* what;
    std::optional<qzui::MessageResult> answer;  // nullopt: the question is dropped
    bool goOn;
    std::string closing;
  };
  const Case cases[] = {
      {"yes", qzui::MessageResult::Yes, true,
       "Firmware Update finished, but the microscope's settings were not kept.\r\n\r\n" + notice},
      {"no", qzui::MessageResult::No, false,
       "Nothing was loaded into the microscope: its settings could not be saved before the update (" + why +
           "), and the update was not to go on without them."},
      {"dropped", std::nullopt, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rec_.messages.shown.clear();
    // A new object for each case, because the answer and a reported failure stay recorded in it.
    UpdateProgress progress(program_->view(), program_->frame(), Services(), window_);
    progress.Begin(kProgressUpdate, 1, nullptr);
    // The call blocks until the question is answered, so it needs a thread of its own while this
    // one plays the window thread.
    std::future<bool> asked =
        std::async(std::launch::async, [&progress, &why] { return progress.GoOnWithoutSavedSettings(why); });
    ASSERT_TRUE(window_.WaitForTask());
    EXPECT_EQ(asked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "the worker waits";
    if (c.answer) {
      // Has to be set before RunAll(), which shows the box and takes its answer in one go.
      rec_.messages.answers = {*c.answer};
      window_.RunAll();
      ASSERT_EQ(rec_.messages.shown.size(), 1u);
      const qzui::MessageRequest& question = rec_.messages.shown[0];
      EXPECT_EQ(question.text,
                "The microscope's settings could not be saved before the update:\r\n" + why +
                    ".\r\n\r\nIf the update goes on, they are not kept: the updated modules start with the "
                    "settings of their new firmware, and none are written back after the update.\r\n\r\nUpdate the "
                    "microscope without keeping its settings?");
      EXPECT_EQ(question.buttons, qzui::MessageButtons::YesNo);
      EXPECT_EQ(question.defaultButton, 1) << "No";
    } else {
      // The task is destroyed without having run, and with it the last PostedAnswer, whose
      // destructor answers false.
      window_.DropPending();
    }
    EXPECT_EQ(asked.get(), c.goOn);
    if (!c.answer) continue;
    // Removes the question, so that the single box expected below is the closing message.
    rec_.messages.shown.clear();
    if (c.goOn) {
      progress.AddNotice(notice);
    } else {
      // This reason is not part of c.closing: after a No the closing message is built from the why
      // given with the question.
      progress.SetFailureReason("nothing was loaded into the microscope");
    }
    progress.End(c.goOn);
    window_.RunAll();
    ASSERT_EQ(rec_.messages.shown.size(), 1u);
    EXPECT_EQ(rec_.messages.shown[0].text, c.closing);
    EXPECT_EQ(rec_.messages.shown[0].icon, c.goOn ? qzui::MessageIcon::Warning : qzui::MessageIcon::Information);
  }
}

TEST_F(ProgressTest, LevelsBeyondTenAreNotKeptAndDoNoHarm) {
  // Twelve calls take the depth to 11. Those past the last kept level are counted but store
  // nothing and post nothing.
  for (int i = 0; i < 12; ++i) progress_->Begin(kProgressBanks, 5, "x");
  progress_->SetPosition(4);  // beyond the levels kept: ignored
  for (int i = 0; i < 12; ++i) progress_->End(true);
  EXPECT_EQ(progress_->depth(), -1);
  // With no level open only the leading word is left.
  EXPECT_EQ(progress_->Compose(UpdateProgress::kRunning).frame, "updating ");
}

TEST_F(ProgressTest, TextsComeFromTheLanguageTable) {
  strings_.SetLanguage({{kIdsUpdating, "aktualisiere"}, {kIdsCountOf, "%d von %d "}, {kIdsModules, "Module"}});
  progress_->Begin(kProgressUpdate, 2, nullptr);
  progress_->SetPosition(0);
  EXPECT_EQ(progress_->Compose(UpdateProgress::kRunning).frame, "aktualisiere 1 von 2 Module ");
  // This table replaces the first one, so "updating" and "modules" are back. The arguments are 1
  // and 2: the two %s take them, %n is copied as it stands, and %d finds no argument left and adds
  // nothing.
  strings_.SetLanguage({{kIdsCountOf, "%s%n%s%d"}});  // a hostile pattern stays a pattern
  EXPECT_EQ(progress_->Compose(UpdateProgress::kRunning).frame, "updating 1%n2modules ");
}

}  // namespace
}  // namespace jorvekt
