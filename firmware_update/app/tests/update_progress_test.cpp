// Progress texts of an update: the row's Status cell, the frame's title,
// and the closing messages.
#include "firmware_update/app/update_progress.h"

#include <gmock/gmock.h>

#include "firmware_update/app/module_list.h"
#include "firmware_update/app/tests/program_fixture.h"

namespace jorvekt {
namespace {

using ::testing::ElementsAre;

class ProgressTest : public test::ProgramTest {
 protected:
  std::unique_ptr<UpdateProgress> progress_;
  ProgressTest() {
    Make();
    EXPECT_TRUE(program_->OpenFile(WritePackage("pkg", {{"A", "id=\"70\" version=\"V1\"", ""},
                                                         {"B", "id=\"71\" version=\"V1\"", ""},
                                                         {"C", "id=\"72\" version=\"V1\"", ""},
                                                         {"D", "id=\"73\" version=\"V1\"", ""}})));
    progress_ = std::make_unique<UpdateProgress>(program_->view(), program_->frame(), Services(), window_);
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& m : rec_.messages.shown) texts.push_back(m.text);
    return texts;
  }
};

TEST_F(ProgressTest, NestedLevelsMakeTheCellAndTheTitle) {
  progress_->Begin(kProgressUpdate, 3, nullptr);
  progress_->SetPosition(1);
  progress_->Begin(kProgressModule, 1, "Focus drive");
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
  progress_->Begin(kProgressChecksum, 1, nullptr);
  EXPECT_EQ(progress_->Compose(UpdateProgress::kRunning).cell, "updating bank[0]: checksum: ");
  progress_->End(false);
  window_.RunAll();
  EXPECT_EQ(program_->view().Row(3).texts[kColumnStatus], "updating bank[0]: checksum: failed!");
  EXPECT_THAT(Messages(), ElementsAre("Error: Firmware Update failed!"));
  EXPECT_EQ(rec_.messages.shown[0].icon, qzui::MessageIcon::Error);
}

TEST_F(ProgressTest, TheRowImageTurnsWithEachRedraw) {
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
    progress_->SetPosition(module);
    progress_->End(false);
  }
  progress_->End(false);
  window_.RunAll();
  EXPECT_THAT(Messages(), ElementsAre("Error: Firmware Update failed!"));
  EXPECT_EQ(program_->view().Row(1).texts[kColumnStatus], "updating failed!");

  UpdateProgress second(program_->view(), program_->frame(), Services(), window_);
  second.Begin(kProgressUpdate, 1, nullptr);
  second.Begin(kProgressModule, 1, nullptr);
  second.End(true);  // not the top: no message
  second.Abort();    // failed, without a message
  window_.RunAll();
  EXPECT_EQ(program_->frame().title(), "firmware.dld - Orvia Firmware Update") << "the file name again";
  EXPECT_EQ(program_->view().Row(0).texts[kColumnStatus], "updating failed!") << "the row keeps the outcome";
  EXPECT_EQ(Messages().size(), 1u);

  UpdateProgress third(program_->view(), program_->frame(), Services(), window_);
  third.Begin(kProgressUpdate, 1, nullptr);
  third.End(true);
  window_.RunAll();
  EXPECT_EQ(Messages().back(), "Firmware Update finished successfully!");
  EXPECT_EQ(rec_.messages.shown.back().icon, qzui::MessageIcon::Information);
  EXPECT_EQ(program_->frame().title(), "firmware.dld - Orvia Firmware Update");
}

TEST_F(ProgressTest, LevelsBeyondTenAreNotKeptAndDoNoHarm) {
  for (int i = 0; i < 12; ++i) progress_->Begin(kProgressBanks, 5, "x");
  progress_->SetPosition(4);  // beyond the levels kept: ignored
  for (int i = 0; i < 12; ++i) progress_->End(true);
  EXPECT_EQ(progress_->depth(), -1);
  EXPECT_EQ(progress_->Compose(UpdateProgress::kRunning).frame, "updating ");
}

TEST_F(ProgressTest, TextsComeFromTheLanguageTable) {
  strings_.SetLanguage({{kIdsUpdating, "aktualisiere"}, {kIdsCountOf, "%d von %d "}, {kIdsModules, "Module"}});
  progress_->Begin(kProgressUpdate, 2, nullptr);
  progress_->SetPosition(0);
  EXPECT_EQ(progress_->Compose(UpdateProgress::kRunning).frame, "aktualisiere 1 von 2 Module ");
  strings_.SetLanguage({{kIdsCountOf, "%s%n%s%d"}});  // a hostile pattern stays a pattern
  EXPECT_EQ(progress_->Compose(UpdateProgress::kRunning).frame, "updating 1%n2modules ");
}

}  // namespace
}  // namespace jorvekt
