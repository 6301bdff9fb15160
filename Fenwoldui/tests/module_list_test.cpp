// The list and its commands on Fenwold.so in a temporary kit: rows from
// saved-state files, import naming, delete, restore and password change
// with the module's own password checks.
#include <gmock/gmock.h>

#include <filesystem>

#include "fenwoldui_test_support.h"

namespace fenwoldui {
namespace {

namespace fs = std::filesystem;
using namespace fenwold_client;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

class ModuleList : public ::testing::Test {
 protected:
  void SetUp() override {
    kit.Prepare();
    ASSERT_EQ(CreateSavedStateManager(&manager), plat::com::S_OK);
    list.SetManagerSource([this] { return manager; });
  }
  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    for (int i = 0; i < list.RowCount(); ++i) titles.push_back(list.ColumnText(i, kColFileName));
    return titles;
  }
  bool InData(const std::string& name) const { return fs::exists(kit.root() + "/Data/" + name); }
  int RowOf(const std::string& title) const {
    for (int i = 0; i < list.RowCount(); ++i)
      if (list.ColumnText(i, kColFileName) == title) return i;
    return -1;
  }

  testing::FenwoldKit kit;
  ManagerPtr manager;
  testing::RecordedUi ui;
  testing::ScriptedDialogs dialogs;
  testing::MemorySettings settings;
  CFenwoldList list{ui.services, dialogs, settings};
};

TEST_F(ModuleList, FillShowsEachFilesNewestItem) {
  kit.SaveFile("plain.QZS", InfoPart({MakeItem({{&Item::comment, "first"}, {&Item::storageClass, "MIC"},
                                                {&Item::storageType, "KEV2"}})}));
  kit.SaveFile("locked.qzs", InfoPart({MakeItem({{&Item::digest, kSecretDigest}, {&Item::storageVersion, "3"},
                                                 {&Item::user, "bea"}}),
                                       MakeItem({{&Item::comment, "older"}})}));
  kit.SaveFile("notes.txt", "not listed");
  EXPECT_THAT(list.InsertDataItems(manager), IsEmpty());
  ASSERT_THAT(Titles(), UnorderedElementsAre("plain.QZS", "locked.QZS"));

  const int plain = RowOf("plain.QZS");
  std::vector<std::string> texts;
  for (int c = 0; c < kColumnCount; ++c) texts.push_back(list.ColumnText(plain, c));
  EXPECT_THAT(texts, ElementsAre("MIC", "KEV2", "--", "LABPC", "anna", "", "plain.QZS", "03/15/2004", "14:05:09",
                                 "first", ""));
  EXPECT_EQ(list.Row(plain).image, kImageMic);
  const int locked = RowOf("locked.QZS");
  EXPECT_EQ(list.ColumnText(locked, kColPassword), kPasswordMask);
  EXPECT_EQ(list.ColumnText(locked, kColVersion), "3");
  EXPECT_EQ(list.ColumnText(locked, kColUser), "bea");
  EXPECT_EQ(list.ColumnText(locked, kColComment), "") << "the newest item's comment";
  EXPECT_EQ(list.Row(locked).image, kImageSdk);
  EXPECT_EQ(list.Row(locked).path, kit.SaveFolder() + "\\locked.qzs");
}

TEST_F(ModuleList, EmptyFolderAndUnreadableFile) {
  EXPECT_THAT(list.InsertDataItems(manager), IsEmpty());
  EXPECT_EQ(list.RowCount(), 0);
  kit.SaveFile("junk.QZS", "no saved state");
  fs::create_directories(kit.root() + "/Data/unopenable.QZS");
  kit.SaveFile("fine.QZS", InfoPart({{}}));
  const std::vector<std::string> failures = list.InsertDataItems(manager);
  EXPECT_THAT(failures, UnorderedElementsAre("CFenwoldList::InsertDataItems() -> LoadHeaderFromFile() failed!\n\nFile: " +
                                                 kit.root() + "/Data/unopenable.QZS",
                                             "CFenwoldList::InsertDataItems() -> GetSRInfo() failed!"));
  EXPECT_THAT(Titles(), ElementsAre("fine.QZS"));
}

TEST_F(ModuleList, ImportCopiesUnderAFreeName) {
  kit.SaveFile("A3.QZS", InfoPart({{}}));
  const std::string elsewhere = kit.env().dir().Path("elsewhere");
  fs::create_directories(elsewhere);
  fenwold_client::WriteFile(elsewhere + "/A_#3.QZS", InfoPart({MakeItem({{&Item::comment, "imported"}})}));

  list.ImportFile(manager, elsewhere + "/A_#3.QZS");
  EXPECT_TRUE(InData("A3_#1.QZS"));
  ASSERT_THAT(Titles(), ElementsAre("A3_#1.QZS"));
  EXPECT_EQ(list.ColumnText(0, kColComment), "imported");
  list.ImportFile(manager, elsewhere + "/A_#3.QZS");
  EXPECT_TRUE(InData("A3_#2.QZS"));

  // A file of the save folder is listed already.
  list.ImportFile(manager, kit.root() + "/Data/A3.QZS");
  list.ImportFile(manager, kit.SaveFolder() + "\\A3.QZS");
  EXPECT_EQ(list.RowCount(), 2);

  // Not a saved state: the copy goes again, nothing is shown.
  fenwold_client::WriteFile(elsewhere + "/junk.QZS", "junk");
  list.ImportFile(manager, elsewhere + "/junk.QZS");
  EXPECT_FALSE(InData("junk.QZS"));
  EXPECT_EQ(list.RowCount(), 2);
  EXPECT_THAT(ui.Boxes(), IsEmpty());
}

TEST_F(ModuleList, DeleteNeedsTheRightPassword) {
  kit.SaveFile("locked.QZS", InfoPart({MakeItem({{&Item::digest, kSecretDigest}})}));
  kit.SaveFile("open.QZS", InfoPart({{}}));
  ASSERT_THAT(list.InsertDataItems(manager), IsEmpty());
  list.Select(RowOf("locked.QZS"));
  dialogs.passwords = {"wrong"};
  list.DeleteSelected();
  EXPECT_TRUE(InData("locked.QZS"));
  EXPECT_EQ(list.Row(RowOf("locked.QZS")).status, "Wrong password");

  dialogs.passwords = {"secret"};
  list.DeleteSelected();
  EXPECT_FALSE(InData("locked.QZS"));
  EXPECT_THAT(Titles(), ElementsAre("open.QZS"));
  list.Select(0);
  list.DeleteSelected();
  EXPECT_EQ(dialogs.passwordRuns, 2) << "no dialog for a file without a password";
  EXPECT_EQ(list.RowCount(), 0);
  EXPECT_FALSE(InData("open.QZS"));
}

// The new password opens the file afterwards, the old one no longer: on a
// file with two info items too.
TEST_F(ModuleList, ChangedPasswordProtectsTheFile) {
  kit.SaveFile("two.QZS", InfoPart({MakeItem({{&Item::comment, "newer"}}), MakeItem({{&Item::comment, "older"}})}));
  ASSERT_THAT(list.InsertDataItems(manager), IsEmpty());
  list.Select(0);
  list.ChangePassword(manager, "", "fresh");
  EXPECT_EQ(list.Row(0).status, "Password change successful");
  EXPECT_EQ(list.Row(0).password, kPasswordMask);

  // A second list sees the password; restoring needs it.
  CFenwoldList second(ui.services, dialogs, settings);
  second.SetManagerSource([this] { return manager; });
  ASSERT_THAT(second.InsertDataItems(manager), IsEmpty());
  EXPECT_EQ(second.ColumnText(0, kColPassword), kPasswordMask);
  dialogs.passwords = {""};
  second.RestoreSelected();
  EXPECT_EQ(second.Row(0).status, "Wrong password");
  EXPECT_THAT(ui.Boxes(), ElementsAre("Load from file failed"));
  dialogs.passwords = {"fresh"};
  second.RestoreSelected();
  EXPECT_EQ(second.Row(0).status, "Restore successful") << "an info record alone restores nothing and succeeds";

  second.ChangePassword(manager, "wrong", "x");
  EXPECT_EQ(second.Row(0).status, "Wrong password");
  second.ChangePassword(manager, "fresh", "");
  EXPECT_EQ(second.Row(0).status, "Password change successful");
  EXPECT_EQ(second.Row(0).password, "");
}

}  // namespace
}  // namespace fenwoldui
