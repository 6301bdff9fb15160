// Saving the stand's configuration before an update, reusing it, and
// restoring it.
#include "firmware_update/config_backup.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "firmware_update/journal.h"
#include "firmware_update/stand_identity.h"
#include "firmware_update/tests/fake_stand.h"
#include "platform/testsupport/qz_testsupport.h"

namespace jorvekt {
namespace {

using test::FakeClock;
using test::FakeSavedStates;
using test::FakeStand;
using test::RecordingProgress;
using ::testing::ElementsAre;

// Runs saves and restores against a fake stand, a fake saved-states client and a real journal,
// with files in a temporary directory. The tests check four traces of a run: the client's log, the
// journal's codes, the progress events and the resulting file name.
class BackupTest : public ::testing::Test {
 protected:
  BackupTest() {
    journal_.RegisterEntryFactory(kEntryStandIdentity, std::make_unique<StandIdentityEntryFactory>());
    journal_.AddEntry(1, "JORVEKT Version: 4.2.1.0");
    // Given with a backslash while Saved() builds its names with "/", so the expected paths also
    // cover the change of separator.
    states_.savePath = dir_.path() + "\\Data";
    std::filesystem::create_directory(dir_.Path("Data"));
    session_->Open();
  }

  bool Save(std::string& file, UpdateProgressView* progress = nullptr) {
    return SaveMicroscopeConfig(file, *session_, progress, &journal_, &states_);
  }
  // Starts at index 1 because index 0 is the version entry added by the fixture; a journal without
  // a save gives an empty list.
  std::vector<std::uint32_t> Codes() const {
    std::vector<std::uint32_t> codes;
    for (std::size_t i = 1; i < journal_.GetCount(); ++i) codes.push_back(journal_.GetAt(i)->code);
    return codes;
  }
  std::string Saved(const std::string& name) const { return dir_.path() + "/Data/" + name; }

  qztest::TempDir dir_;
  FakeClock clock_;
  FakeStand stand_{&clock_};
  // Refers to stand_ and clock_, so it must be declared after them: it is then built last of the
  // three and destroyed first.
  Ref<CStandSession> session_ = MakeRef<CStandSession>(stand_, clock_);
  FakeSavedStates states_;
  CJournal journal_;
};

TEST_F(BackupTest, SavesAndJournalsTheFileOfTheStand) {
  RecordingProgress progress;
  std::string file;
  ASSERT_TRUE(Save(file, &progress));
  const std::string expected = Saved("jorvekt SN-12345 MAIN-STAND.QZS");
  EXPECT_EQ(file, expected);
  EXPECT_TRUE(FileExists(file));
  EXPECT_THAT(states_.log, ElementsAre("create", "open", "comment Firmware Update", "save " + expected));
  // With the version entry at index 0, code 103 is at index 1, the identity (101) at 2 and the
  // file path (102) at 3; the casts below rely on these positions.
  EXPECT_THAT(Codes(), ElementsAre(103, 101, 102));
  const auto* identity = static_cast<StandIdentityEntry*>(journal_.GetAt(2));
  EXPECT_EQ(identity->GetKind(), kEntryStandIdentity);
  EXPECT_EQ(identity->identity.Field(8), "SN-12345");
  EXPECT_EQ(static_cast<JournalTextEntry*>(journal_.GetAt(3))->text, expected);
  // Two nested steps: the outer one is opened before the file name is known, the inner one carries
  // the name, and both are closed.
  EXPECT_THAT(progress.events,
              ElementsAre("Begin 6 1 Saving Microscope Config", "Begin 6 1 " + expected, "End 1", "End 1"));
  EXPECT_THAT(clock_.sleeps, ElementsAre(1000));
}

TEST_F(BackupTest, FileOfAFailedUpdateIsReused) {
  std::string first;
  ASSERT_TRUE(Save(first));
  // A result of 0 with no restore before it leaves the saved file available to the next update.
  journal_.AddEntry(kCodeUpdateStarted, "Starting Update");  // the update that saved it failed before the restore
  journal_.AddValue(kCodeUpdateResult, 0);
  const std::size_t entries = journal_.GetCount();
  RecordingProgress progress;
  std::string again;
  ASSERT_TRUE(Save(again, &progress));
  EXPECT_EQ(again, first);
  EXPECT_EQ(journal_.GetCount(), entries);  // nothing new journalled for the save
  EXPECT_THAT(progress.events, ElementsAre("Begin 6 1 Saving Microscope Config",
                                           "Begin 6 1 Detectected saved Microscope Config", "End 1", "End 1"));
  std::string third;
  ASSERT_TRUE(Save(third));  // without progress it still finds it
  EXPECT_EQ(third, first);
  // One save logs four steps (create, open, comment, save), so a count still at 4 shows that the
  // two later calls never reached the client.
  EXPECT_EQ(states_.log.size(), 4u);  // one client only, for the first save
}

// The file of a failed update is taken only when it is the one the user
// chose; a choice of a fresh backup, or of another file, saves anew.
TEST_F(BackupTest, AReusableFileIsTakenOnlyWhenTheUserChoseIt) {
  std::string first;
  ASSERT_TRUE(Save(first));
  journal_.AddValue(kCodeUpdateResult, 0);
  // An empty string counts as a choice, namely of a fresh backup, and differs from leaving the
  // argument out, as Save() does, which reuses the file.
  const struct {
    std::optional<std::string> accepted;
    bool reused;
  } cases[] = {
      {first, true},
      {std::string(), false},
      {Saved("jorvekt other.QZS"), false},
  };
  for (const auto& c : cases) {
    std::string file;
    ASSERT_TRUE(SaveMicroscopeConfig(file, *session_, nullptr, &journal_, &states_, c.accepted));
    EXPECT_EQ(file == first, c.reused) << c.accepted.value_or("");
    if (c.reused) continue;
    // The first file still occupies the plain name, so the new one gets "(1)". Its path is also
    // the last entry of the journal.
    EXPECT_EQ(file, Saved("jorvekt SN-12345 MAIN-STAND(1).QZS"));
    EXPECT_EQ(static_cast<JournalTextEntry*>(journal_.GetAt(journal_.GetCount() - 1))->text, file);
    std::filesystem::remove(FileSystemPath(file));  // the next case finds the first file again
  }
}

TEST_F(BackupTest, RestoredFileIsNotReused) {
  std::string first;
  ASSERT_TRUE(Save(first));
  // The restore uses up the backup. The file stays on disk, which is why the next save has to take
  // the numbered name.
  ASSERT_TRUE(RestoreMicroscopeConfig(first, *session_, nullptr, &journal_, &states_));
  journal_.AddValue(kCodeUpdateResult, 1);
  std::string second;
  ASSERT_TRUE(Save(second));
  EXPECT_EQ(second, Saved("jorvekt SN-12345 MAIN-STAND(1).QZS"));
}

TEST_F(BackupTest, ReusedFileRestoredByALaterUpdateHasServed) {
  std::string first;
  ASSERT_TRUE(Save(first));
  journal_.AddValue(kCodeUpdateResult, 0);  // failed before its restore
  journal_.AddEntry(kCodeUpdateStarted, "Starting Update");
  std::string reused;
  ASSERT_TRUE(Save(reused));
  ASSERT_EQ(reused, first);
  // The file was saved under the first update and is restored under the second, so the restore has
  // to be tied to the file itself and not to the update that saved it.
  ASSERT_TRUE(RestoreMicroscopeConfig(reused, *session_, nullptr, &journal_, &states_));
  journal_.AddValue(kCodeUpdateResult, 1);
  StandIdentity identity;
  ASSERT_TRUE(ReadStandIdentity(identity, *session_, 70));
  EXPECT_EQ(FindSavedConfig(journal_, identity), nullptr);
  std::string fresh;
  ASSERT_TRUE(Save(fresh));
  EXPECT_NE(fresh, first);
}

TEST_F(BackupTest, JournalWithoutTheRestoredMarkReadsAsBefore) {
  std::string first;
  ASSERT_TRUE(Save(first));
  journal_.AddValue(kCodeUpdateResult, 0);
  journal_.AddEntry(kCodeUpdateStarted, "Starting Update");
  // This text alone names no file. A restore by RestoreMicroscopeConfig also journals the path
  // (code 105 in the Restoring test); without that entry the first file is still found.
  journal_.AddEntry(kCodeRestored, "File restored!");  // an older program's restore of the reused file
  journal_.AddValue(kCodeUpdateResult, 1);
  StandIdentity identity;
  ASSERT_TRUE(ReadStandIdentity(identity, *session_, 70));
  JournalEntry* found = FindSavedConfig(journal_, identity);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(static_cast<JournalTextEntry*>(found)->text, first);
}

TEST_F(BackupTest, DeletedFileOrOtherStandIsNotReused) {
  std::string first;
  ASSERT_TRUE(Save(first));
  // Only the name item changes and the serial stays the same, which is enough to make it another
  // stand.
  stand_.identity[1] = " SYS/OTHER-STAND";
  std::string other;
  ASSERT_TRUE(Save(other));
  EXPECT_EQ(other, Saved("jorvekt SN-12345 OTHER-STAND.QZS"));
  std::filesystem::remove(FileSystemPath(other));
  std::string again;
  ASSERT_TRUE(Save(again));
  EXPECT_EQ(again, other);  // saved anew under the free name
  // Three full saves of four steps each: none of them reused a file.
  EXPECT_EQ(states_.log.size(), 12u);
}

// A serial with "*" or "?" is dropped whole, while other unsuitable characters become "_" one by
// one: "x<>"y" gives "x___y". The leading "SYS/" is removed, but a later slash is replaced, so
// "SYS/a/b|c" gives "a_b_c". An empty name leaves the blank after the serial.
TEST_F(BackupTest, NameFromTheIdentity) {
  const struct {
    const char* serial;
    const char* name;
    std::string file;
  } cases[] = {
      {" SN*1", " SYS/STAND", "jorvekt STAND.QZS"},
      {" SN?1", " SYS/STAND", "jorvekt STAND.QZS"},
      {" SN 1", " SYS/", "jorvekt SN 1 .QZS"},
      {" ..\\..\\x:y", " SYS/a/b|c", "jorvekt .._.._x_y a_b_c.QZS"},
      {" S\xe4N", " SYS/x<>\"y", "jorvekt S_N x___y.QZS"},
  };
  for (const auto& c : cases) {
    stand_.identity[4] = c.serial;
    stand_.identity[1] = c.name;
    StandIdentity identity;
    ASSERT_TRUE(ReadStandIdentity(identity, *session_, 70));
    std::string name;
    ASSERT_TRUE(MakeSaveFileName(name, identity, &states_)) << c.serial;
    EXPECT_EQ(name, Saved(c.file)) << c.serial;
  }
  // An identity without a valid serial still yields a name, made of the fixed part alone; the call
  // fails only when there is no save path or no client to ask.
  StandIdentity invalid;
  std::string name = "x";
  EXPECT_TRUE(MakeSaveFileName(name, invalid, &states_));
  EXPECT_EQ(name, Saved("jorvekt.QZS"));
  states_.savePath = "Data";  // not absolute: the bare name
  EXPECT_TRUE(MakeSaveFileName(name, invalid, &states_));
  EXPECT_EQ(name, "jorvekt.QZS");
  states_.savePath.clear();
  EXPECT_FALSE(MakeSaveFileName(name, invalid, &states_));
  // The failing call also clears the name left by the call before.
  EXPECT_EQ(name, "");
  EXPECT_FALSE(MakeSaveFileName(name, invalid, nullptr));
}

TEST_F(BackupTest, NothingIsSavedWithoutAValidIdentityOrAJournal) {
  RecordingProgress progress;
  std::string file = "old";
  stand_.identity[4] = " ???";
  EXPECT_FALSE(Save(file, &progress));
  EXPECT_EQ(file, "");
  // One Begin only: the identity is checked before the inner step with the file name is opened.
  EXPECT_THAT(progress.events, ElementsAre("Begin 6 1 Saving Microscope Config", "Abort"));
  // The serial is valid again, so the next refusal comes from the missing sixth item; restoring
  // the count to 6 then leaves the null journal as the only reason.
  stand_.identity[4] = " SN";
  stand_.identityItems = 5;
  EXPECT_FALSE(Save(file));
  stand_.identityItems = 6;
  EXPECT_FALSE(SaveMicroscopeConfig(file, *session_, nullptr, nullptr, &states_));
  EXPECT_TRUE(states_.log.empty());
  EXPECT_TRUE(Codes().empty());
}

TEST_F(BackupTest, FailedSaveIsNotJournalled) {
  // Walks the failure switches in the order of the client's steps and resets each one, so every
  // round gets one step further than the last.
  for (bool FakeSavedStates::*failure :
       {&FakeSavedStates::failCreate, &FakeSavedStates::failOpen, &FakeSavedStates::failSave}) {
    states_.*failure = true;
    RecordingProgress progress;
    std::string file;
    EXPECT_FALSE(Save(file, &progress));
    EXPECT_EQ(file, "");
    EXPECT_EQ(progress.events.back(), "Abort");
    // Four events mean that the inner step with the file name had been opened; both steps are then
    // aborted.
    EXPECT_EQ(progress.events.size(), 4u);
    states_.*failure = false;
  }
  EXPECT_TRUE(Codes().empty());
  EXPECT_THAT(states_.log, ElementsAre("create", "create", "open failed", "create", "open", "comment Firmware Update",
                                       "save " + Saved("jorvekt SN-12345 MAIN-STAND.QZS") + " failed"));
}

TEST_F(BackupTest, Restoring) {
  RecordingProgress progress;
  // An empty file name means there is nothing to restore: the call succeeds without creating a
  // client.
  EXPECT_TRUE(RestoreMicroscopeConfig("", *session_, &progress, &journal_, &states_));
  EXPECT_THAT(progress.events, ElementsAre("Begin 7 1 Restoring Microscope Config", "End 1"));
  EXPECT_TRUE(states_.log.empty());

  std::string file;
  ASSERT_TRUE(Save(file));
  states_.log.clear();
  progress.events.clear();
  states_.failRestore = true;
  EXPECT_FALSE(RestoreMicroscopeConfig(file, *session_, &progress, &journal_, &states_));
  EXPECT_THAT(progress.events,
              ElementsAre("Begin 7 1 Restoring Microscope Config", "Begin 7 1 " + file, "Abort", "Abort"));
  // Still the three codes of the save: a restore that fails is not journalled, so the file remains
  // usable for another attempt.
  EXPECT_THAT(Codes(), ElementsAre(103, 101, 102));
  states_.failRestore = false;
  EXPECT_TRUE(RestoreMicroscopeConfig(file, *session_, nullptr, &journal_, &states_));
  // The log was cleared after the save. Each attempt creates its own client and loads the file
  // before restoring it.
  EXPECT_THAT(states_.log, ElementsAre("create", "load " + file, "restore failed", "create", "load " + file, "restore"));
  EXPECT_THAT(Codes(), ElementsAre(103, 101, 102, 104, 105));
  EXPECT_EQ(static_cast<JournalTextEntry*>(journal_.GetAt(4))->text, "File restored!");
  EXPECT_EQ(static_cast<JournalTextEntry*>(journal_.GetAt(5))->text, file);
  // A file that does not exist makes the restore fail, unlike the empty name above.
  EXPECT_FALSE(RestoreMicroscopeConfig(file + ".gone", *session_, nullptr, &journal_, &states_));
}

}  // namespace
}  // namespace jorvekt
