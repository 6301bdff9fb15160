// The list and its commands on Fenwold.so in a temporary kit: rows from
// saved-state files, import naming, delete, restore and password change
// with the module's own password checks.
#include <gmock/gmock.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "Fenwoldui/tests/fenwoldui_test_support.h"

namespace fenwoldui {
namespace {

namespace fs = std::filesystem;
using namespace fenwold_client;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Every test starts from its own kit, manager and list, so none sees another's files or rows. The
// tests act on the list through its commands and then check three places: the rows, the files in
// the kit's Data folder and the message boxes recorded by ui.
class ModuleList : public ::testing::Test {
 protected:
  // The kit is prepared before the manager is created from it. A failed assertion here is fatal,
  // so the test body does not run with a null manager.
  void SetUp() override {
    kit.Prepare();
    ASSERT_EQ(CreateSavedStateManager(&manager), plat::com::S_OK);
    // The lambda reads the member when it is called, not when it is set. The tests hand the
    // manager to InsertDataItems, ImportFile and ChangePassword, but DeleteSelected and
    // RestoreSelected take none.
    list.SetManagerSource([this] { return manager; });
    ui.recorded.messages.defaultAnswer = qzui::MessageResult::Yes;  // Delete's question
  }
  // Titles come in row order. Tests that fill the list from several files compare them unordered,
  // so they do not depend on how the rows are sorted.
  std::vector<std::string> Titles() const {
    std::vector<std::string> titles;
    for (int i = 0; i < list.RowCount(); ++i) titles.push_back(list.ColumnText(i, kColFileName));
    return titles;
  }
  // fs::exists follows symbolic links, so a dangling link counts as absent here.
  bool InData(const std::string& name) const { return fs::exists(kit.root() + "/Data/" + name); }
  // Gives the first row with this title, or -1 if there is none; callers pass the result on
  // unchecked. Look the row up again after a delete or a refill, since indexes shift.
  int RowOf(const std::string& title) const {
    for (int i = 0; i < list.RowCount(); ++i)
      if (list.ColumnText(i, kColFileName) == title) return i;
    return -1;
  }

  // The order of these members matters: list is built from ui, dialogs and settings, so it is
  // declared after them and destroyed before them.
  testing::FenwoldKit kit;
  ManagerPtr manager;
  testing::RecordedUi ui;
  testing::ScriptedDialogs dialogs;
  testing::MemorySettings settings;
  CFenwoldList list{ui.services, dialogs, settings};
};

TEST_F(ModuleList, FillShowsEachFilesNewestItem) {
  kit.SaveFile("plain.QZS", InfoPart({MakeItem({{&Item::comment, "first"}, {&Item::storageClass, "MIC"},
                                                {&Item::storageType, "KEV2"}})}) +
                                MicPart("KEV2"));
  // The first item counts as the newest. The second carries the comment "older", which would show
  // up in the row if the wrong item were read. The extension is lower case on purpose: the title
  // shows it as .QZS, while the row's path keeps the name on disk.
  kit.SaveFile("locked.qzs", InfoPart({MakeItem({{&Item::digest, kSecretDigest}, {&Item::storageVersion, "3"},
                                                 {&Item::user, "bea"}}),
                                       MakeItem({{&Item::comment, "older"}})}));
  // A file with another extension is skipped without a report, so the result below is still empty.
  kit.SaveFile("notes.txt", "not listed");
  EXPECT_THAT(list.InsertDataItems(manager), IsEmpty());
  // Fatal, because RowOf would otherwise give -1 to the row lookups below.
  ASSERT_THAT(Titles(), UnorderedElementsAre("plain.QZS", "locked.QZS"));

  const int plain = RowOf("plain.QZS");
  // Collects the whole row, so a column that is added, dropped or moved fails the comparison.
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

TEST_F(ModuleList, EmptyFolderAndDamagedFiles) {
  // A folder without saved states is no error: no report and no rows.
  EXPECT_THAT(list.InsertDataItems(manager), IsEmpty());
  EXPECT_EQ(list.RowCount(), 0);
  kit.SaveFile("junk.QZS", "no saved state");
  kit.SaveFile("empty.QZS", "");
  // A directory with the right extension stands for a file that cannot be opened. Unlike
  // permission bits, this also works when the tests run as root.
  fs::create_directories(kit.root() + "/Data/unopenable.QZS");
  // The info part is whole and the configuration after it stops at 50 bytes, so the row can be
  // filled although the file is damaged.
  kit.SaveFile("cut.QZS", InfoPart({{}}) + SdkPart("[MicStand]\r\n").substr(0, 50));
  // Cut right after its info part: the configuration its kind names is missing.
  kit.SaveFile("cut at a part.QZS", InfoPart({MakeItem({{&Item::storageClass, "SDK PC Site"}})}));
  // An info part alone is a complete file as long as its item names no kind that needs a
  // configuration; compare the "SDK PC Site" item above.
  kit.SaveFile("fine.QZS", InfoPart({{}}));
  // Five reports but three rows: the two cut files are both reported and listed, three are
  // reported only, and fine.QZS is listed without a report. The reports come sorted by name, and
  // "cut at a part" precedes "cut.QZS" because a space sorts before a dot.
  EXPECT_THAT(list.InsertDataItems(manager),
              ElementsAre("cut at a part.QZS: the file ends early or its lengths do not match its contents. It is "
                          "listed, but it cannot be restored.",
                          "cut.QZS: the file ends early or its lengths do not match its contents. It is listed, but "
                          "it cannot be restored.",
                          "empty.QZS: the file is empty. It is not listed.",
                          "junk.QZS: the file is damaged or is not a saved state. It is not listed.",
                          "unopenable.QZS: the file cannot be opened. It is not listed."));
  EXPECT_EQ(list.saveFolder(), kit.SaveFolder());
  EXPECT_THAT(Titles(), UnorderedElementsAre("cut.QZS", "cut at a part.QZS", "fine.QZS"));
  EXPECT_TRUE(list.Row(RowOf("cut at a part.QZS")).damaged);
  EXPECT_EQ(list.ColumnText(RowOf("cut at a part.QZS"), kColStatus), "Damaged file");
  EXPECT_TRUE(list.Row(RowOf("cut.QZS")).damaged);
  EXPECT_EQ(list.ColumnText(RowOf("cut.QZS"), kColStatus), "Damaged file");
  EXPECT_EQ(list.Row(RowOf("cut.QZS")).image, kImageFailure);
  EXPECT_FALSE(list.Row(RowOf("fine.QZS")).damaged);
  EXPECT_EQ(list.ColumnText(RowOf("fine.QZS"), kColStatus), "");
}

// A saved state cut short or with a length that does not fit its bytes
// fails to restore, says so, and writes nothing to the kit; it can still
// be deleted with its password.
TEST_F(ModuleList, ADamagedFileIsNotRestored) {
  const std::string info = InfoPart({MakeItem({{&Item::digest, kSecretDigest}})});
  const std::string sdk = SdkPart("[MicStand]\r\nStand=KEV2\r\n", "fluorochromes");
  std::string longBlock = sdk;
  // Overwrites four bytes in place, so the file keeps its size and differs from a good one in this
  // length alone. 0x7FFFFFFF is far more than the bytes that follow; the 16 below is the opposite
  // case, a length that is too small.
  longBlock.replace(kSdkTag.size() + 5 + 4, 4, Dword(0x7FFFFFFF));
  std::string shortBlock = sdk;
  shortBlock.replace(kSdkTag.size() + 5 + 4, 4, Dword(16));
  // The cut falls 60 bytes into the configuration. The info part with the password digest stays
  // readable, so the password can still be checked.
  kit.SaveFile("cut.QZS", (info + sdk).substr(0, info.size() + 60));
  kit.SaveFile("long.QZS", info + longBlock);
  kit.SaveFile("short.QZS", info + shortBlock);
  ASSERT_EQ(list.InsertDataItems(manager).size(), 3u);
  // The right password is scripted anew for each file, so a refusal can come only from the damage
  // and not from the password.
  for (const char* name : {"cut.QZS", "long.QZS", "short.QZS"}) {
    SCOPED_TRACE(name);
    list.Select(RowOf(name));
    dialogs.passwords = {"secret"};
    // Recorded boxes pile up across commands; clearing them lets the check below expect exactly
    // one.
    ui.recorded.messages.shown.clear();
    list.RestoreSelected(false);
    EXPECT_EQ(list.Row(RowOf(name)).status, "Damaged file");
    EXPECT_EQ(list.Row(RowOf(name)).image, kImageFailure);
    EXPECT_THAT(ui.Boxes(), ElementsAre("The saved state " + std::string(name) +
                                        " is damaged: the file ends early or its lengths do not match its "
                                        "contents.\n\nNothing was restored."));
    EXPECT_FALSE(fs::exists(kit.root() + "/MIC/KYR.INI")) << "nothing written to the kit";
  }
  // Deleting needs the info part's digest but not the configuration, so it works on a damaged
  // file, and a wrong password still stops it.
  list.Select(RowOf("short.QZS"));
  dialogs.passwords = {"wrong"};
  list.DeleteSelected();
  EXPECT_TRUE(InData("short.QZS"));
  EXPECT_EQ(list.Row(RowOf("short.QZS")).status, "Wrong password");
  dialogs.passwords = {"secret"};
  // The row is not selected again: the selection outlasts the refused attempt.
  list.DeleteSelected();
  EXPECT_FALSE(InData("short.QZS"));
  EXPECT_THAT(Titles(), UnorderedElementsAre("cut.QZS", "long.QZS"));
}

TEST_F(ModuleList, ImportCopiesUnderAFreeName) {
  // Takes the name A3 on disk before the import. The list is not filled, so this file has no row
  // and the rows below come from imports alone.
  kit.SaveFile("A3.QZS", InfoPart({{}}));
  const std::string elsewhere = kit.env().dir().Path("elsewhere");
  fs::create_directories(elsewhere);
  fenwold_client::WriteFile(elsewhere + "/A_#3.QZS", InfoPart({MakeItem({{&Item::comment, "imported"}})}));

  // The "_#" drops out of A_#3, which leaves A3. A3.QZS exists, so the copy becomes A3_#1.QZS; the
  // second import finds that name taken too and becomes A3_#2.QZS.
  list.ImportFile(manager, elsewhere + "/A_#3.QZS");
  EXPECT_TRUE(InData("A3_#1.QZS"));
  ASSERT_THAT(Titles(), ElementsAre("A3_#1.QZS"));
  EXPECT_EQ(list.ColumnText(0, kColComment), "imported");
  list.ImportFile(manager, elsewhere + "/A_#3.QZS");
  EXPECT_TRUE(InData("A3_#2.QZS"));

  // A file of the save folder is listed already.
  list.ImportFile(manager, kit.root() + "/Data/A3.QZS");
  // The same folder in the module's spelling, with a backslash. Both spellings must be recognised,
  // or the file would be copied onto a further free name and the count would rise above two.
  list.ImportFile(manager, kit.SaveFolder() + "\\A3.QZS");
  EXPECT_EQ(list.RowCount(), 2);

  EXPECT_THAT(ui.Boxes(), IsEmpty());
}

// An import that fails says which file and why; the copy goes again.
TEST_F(ModuleList, ImportSaysWhichFileItRefusedAndWhy) {
  const std::string elsewhere = kit.env().dir().Path("elsewhere");
  fs::create_directories(elsewhere);
  // A null why marks a file that is imported without a message.
  struct Case {
    const char* name;
    std::string bytes;
    const char* why;
  };
  const Case cases[] = {
      {"junk.QZS", "junk", "the file is damaged or is not a saved state"},
      {"notes.txt", "[Notes]\nA=1\n", "the file is damaged or is not a saved state"},
      {"empty.QZS", "", "the file is empty"},
      {"cut.QZS", InfoPart({MakeItem({{&Item::storageClass, "MIC"}})}) + MicPart("KEV2").substr(0, 30),
       nullptr},  // listed, marked as damaged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.recorded.messages.shown.clear();
    fenwold_client::WriteFile(elsewhere + "/" + c.name, c.bytes);
    list.ImportFile(manager, elsewhere + "/" + c.name);
    // Leaves before c.why is appended to a string below, which must not happen with a null
    // pointer.
    if (c.why == nullptr) {
      EXPECT_THAT(ui.Boxes(), IsEmpty());
      continue;
    }
    EXPECT_THAT(ui.Boxes(),
                ElementsAre("The file " + elsewhere + "/" + c.name + " was not imported: " + c.why + "."));
    EXPECT_EQ(ui.recorded.messages.shown.back().icon, qzui::MessageIcon::Warning);
    // The title is built with .QZS even for notes.txt, so a copy listed under a changed extension
    // would be caught as well.
    EXPECT_THAT(Titles(), ::testing::Not(::testing::Contains(fs::path(c.name).stem().string() + ".QZS")));
  }
  EXPECT_THAT(Titles(), ElementsAre("cut.QZS"));
  EXPECT_FALSE(InData("junk.QZS"));

  // A save folder that cannot take the copy: a file too large for the
  // process's limit, in a child.
  fenwold_client::WriteFile(elsewhere + "/big.QZS", InfoPart({MakeItem({{&Item::comment, std::string(9000, 'c')}})}));
  const std::string folder = kit.root() + "/Data";
  // The limit and the ignored signal apply to a whole process, and a lowered hard limit cannot be
  // raised again without privileges, hence the child. Its exit code carries the result: 0 for the
  // expected box, 1 for other boxes, 100 if the limit could not be set.
  const int told = qztest::RunInChild([&] {
    // By default SIGXFSZ ends the process. When it is ignored, the write past the limit fails with
    // "File too large", which the import can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // The comment alone has 9000 bytes, so the copy passes 4096 and fails partway.
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
    ui.recorded.messages.shown.clear();
    list.ImportFile(manager, elsewhere + "/big.QZS");
    const std::vector<std::string> boxes = ui.Boxes();
    return boxes == std::vector<std::string>{"The file " + elsewhere + "/big.QZS was not imported: it could not be "
                                             "copied into the save folder " + folder + " (File too large)."}
               ? 0
               : 1;
  });
  EXPECT_EQ(told, 0);
  // The part that was written before the failure is gone too.
  EXPECT_FALSE(InData("big.QZS"));

  // No save folder at all: the module cannot give it.
  fs::remove_all(folder);
  // A plain file at the folder's path also keeps the folder from being created again.
  fenwold_client::WriteFile(folder, "a file where the save folder belongs");
  ui.recorded.messages.shown.clear();
  list.ImportFile(manager, elsewhere + "/big.QZS");
  EXPECT_THAT(ui.Boxes(), ElementsAre("The file " + elsewhere + "/big.QZS was not imported: the save folder is not "
                                      "available."));
}

// An import never writes through a link at the name it copies to: a
// dangling one (which names no file) is replaced by the copy, one to a file
// makes the name taken.
TEST_F(ModuleList, ImportNeverWritesThroughALink) {
  const std::string elsewhere = kit.env().dir().Path("elsewhere");
  fs::create_directories(elsewhere);
  fenwold_client::WriteFile(elsewhere + "/B.QZS", InfoPart({MakeItem({{&Item::comment, "imported"}})}));
  // Nothing has been saved to the kit in this test yet, and the links need their parent folder.
  fs::create_directories(kit.root() + "/Data");
  {
    // An existence check that follows the link finds nothing, so the name looks free. Opening it
    // for writing would then create the victim file, which TargetUntouched would reveal.
    qztest::PlantedLink dangling(kit.root() + "/Data/B.QZS", kit.env().dir().Path("victim"),
                                 qztest::PlantedLink::Target::kMissing);
    ASSERT_TRUE(dangling.ok());
    list.ImportFile(manager, elsewhere + "/B.QZS");
    EXPECT_TRUE(dangling.TargetUntouched());
    EXPECT_TRUE(dangling.ReplacedByFile());
    EXPECT_THAT(Titles(), ElementsAre("B.QZS"));
  }
  // Frees the name for the second link. The victim path is now a real file, so B.QZS counts as
  // taken and the copy goes to B_#1.QZS.
  fs::remove(kit.root() + "/Data/B.QZS");
  qztest::PlantedLink linked(kit.root() + "/Data/B.QZS", kit.env().dir().Path("victim"));
  ASSERT_TRUE(linked.ok());
  list.ImportFile(manager, elsewhere + "/B.QZS");
  EXPECT_TRUE(linked.TargetUntouched());
  EXPECT_TRUE(linked.LinkKept());
  EXPECT_TRUE(InData("B_#1.QZS"));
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
  // Two boxes in this order: the question, answered Yes by default, then the refusal.
  EXPECT_THAT(ui.Boxes(), ElementsAre("Delete the saved state locked.QZS?\n\nIts file is removed from the save folder.",
                                      "The password is wrong. The saved state locked.QZS was not deleted."));

  dialogs.passwords = {"secret"};
  list.DeleteSelected();
  EXPECT_FALSE(InData("locked.QZS"));
  EXPECT_THAT(Titles(), ElementsAre("open.QZS"));
  // After the first deletion open.QZS is the one row left, so its index is 0.
  list.Select(0);
  list.DeleteSelected();
  // The two runs are "wrong" and "secret"; deleting open.QZS added none.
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
  // The file has no password yet, so the old one is given as an empty string.
  list.ChangePassword(manager, "", "fresh");
  EXPECT_EQ(list.Row(0).status, "Password change successful");
  EXPECT_EQ(list.Row(0).password, kPasswordMask);

  // A second list sees the password; restoring needs it.
  CFenwoldList second(ui.services, dialogs, settings);
  // This list reads the file afresh, so the mask it shows comes from what was written to disk and
  // not from the first list's row.
  second.SetManagerSource([this] { return manager; });
  ASSERT_THAT(second.InsertDataItems(manager), IsEmpty());
  EXPECT_EQ(second.ColumnText(0, kColPassword), kPasswordMask);
  // An empty answer must fail now, although it was the valid old password before the change.
  dialogs.passwords = {""};
  second.RestoreSelected(false);
  EXPECT_EQ(second.Row(0).status, "Wrong password");
  EXPECT_THAT(ui.Boxes(), ElementsAre("The password is wrong. The saved state two.QZS was not restored."));
  dialogs.passwords = {"fresh"};
  second.RestoreSelected(false);
  EXPECT_EQ(second.Row(0).status, "Restore successful") << "an info record alone restores nothing and succeeds";

  second.ChangePassword(manager, "wrong", "x");
  EXPECT_EQ(second.Row(0).status, "Wrong password");
  // An empty new password removes the protection: the row loses its mask.
  second.ChangePassword(manager, "fresh", "");
  EXPECT_EQ(second.Row(0).status, "Password change successful");
  EXPECT_EQ(second.Row(0).password, "");
}

}  // namespace
}  // namespace fenwoldui
