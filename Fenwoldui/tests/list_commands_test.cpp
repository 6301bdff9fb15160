// The list's commands against a scripted module: the calls each makes, its
// status text and image, and which failures show a message box.
#include <gmock/gmock.h>

#include <algorithm>

#include "Fenwoldui/fenwold_list.h"
#include "Fenwoldui/fenwoldui_error.h"
#include "Fenwoldui/tests/fake_manager.h"
#include "Fenwoldui/tests/fenwoldui_test_support.h"

namespace fenwoldui {
namespace {

namespace com = plat::com;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::MakeFakeManager;
using testing::ModuleScript;

// Runs the list's commands against the scripted manager and checks what can be seen of them: the
// calls logged, the row's status and image, and the recorded message boxes. A test adds rows, sets
// the script's codes and the answers of the dialogs and boxes, then runs a command. Restore and
// Delete fetch the manager through the source set in the constructor, while InsertDataItem and
// ChangePassword are handed it. Codes and fields stay in force until they are replaced, so the
// order of steps inside a test matters.
class ListCommands : public ::testing::Test {
 protected:
  ListCommands() {
    // StorageVersion is left out on purpose of the row check, which expects "--" for it. The
    // spaces around "mic" stay in the column's text and must not keep the row from getting the
    // microscope image.
    script.fields = {{"StorageClass", " mic "}, {"StorageType", "KEV2"}, {"HostName", "LABPC"}, {"UserName", "anna"},
                     {"Date", "03/15/2004"}, {"Time", "14:05:09"}, {"Comment", "before"}};
    // The member is read when a command asks, not now, so the source follows a later change of
    // manager.
    list.SetManagerSource([this] { return manager; });
  }
  // A row for a file, selected; the calls so far forgotten.
  void AddRow(const std::string& path = "/k\\Data\\one.QZS") {
    // Inserting reads the file's description and logs many calls; clearing them afterwards leaves
    // a test with the calls of its own command.
    ASSERT_EQ(list.InsertDataItem(manager, path), 1);
    script.calls.clear();
  }
  const RowRecord& row() const { return list.Row(0); }

  // The order of these members matters: the fakes refer to script and the list refers to ui,
  // dialogs and settings, so what is used is declared first and destroyed last.
  ModuleScript script;
  ManagerPtr manager = MakeFakeManager(script);
  testing::RecordedUi ui;
  testing::ScriptedDialogs dialogs;
  testing::MemorySettings settings;
  CFenwoldList list{ui.services, dialogs, settings};
};

TEST_F(ListCommands, RowShowsTheNewestInfoItem) {
  AddRow();
  ASSERT_EQ(list.RowCount(), 1);
  // A newly inserted row becomes the selected one, which the commands on the selection in later
  // tests count on.
  EXPECT_EQ(list.selection(), 0);
  const std::vector<std::string> texts = [&] {
    std::vector<std::string> t;
    for (int c = 0; c < kColumnCount; ++c) t.push_back(list.ColumnText(0, c));
    return t;
  }();
  EXPECT_THAT(texts, ElementsAre(" mic ", "KEV2", "--", "LABPC", "anna", "", "one.QZS", "03/15/2004", "14:05:09",
                                 "before", ""));
  EXPECT_EQ(row().image, kImageMic);

  // No password is scripted with it, so VerifyPasswd refuses whatever it is given, and the row has
  // to show the mask.
  script.hasPassword = true;
  script.fields["StorageVersion"] = "7";
  script.fields["StorageClass"] = "sdk pc site";
  AddRow("/k\\Data\\two.QZS");
  EXPECT_EQ(list.ColumnText(1, kColPassword), kPasswordMask);
  EXPECT_EQ(list.ColumnText(1, kColVersion), "7");
  EXPECT_EQ(list.Row(1).image, kImageSdkPcSite);
  EXPECT_EQ(list.selection(), 1);
}

// Each failing step throws a CLError whose text names the file without its folder. Code 110 from
// the header load means the file cannot be opened; 1 and 27 there, and failures of the info calls,
// are reported as a damaged file.
TEST_F(ListCommands, RowFailuresNameTheFileAndSayWhy) {
  const std::string unread = "bad.QZS: the save-and-restore module could not read the file. It is not listed.";
  const std::string unopened = "bad.QZS: the file cannot be opened. It is not listed.";
  const std::string noState = "bad.QZS: the file is damaged or is not a saved state. It is not listed.";
  struct Case {
    const char* method;
    com::HRESULT code;
    std::string message;
  } cases[] = {
      {"GetSRObject", 1, unread},       {"LoadHeaderFromFile", 110, unopened}, {"LoadHeaderFromFile", 1, noState},
      {"LoadHeaderFromFile", 27, noState}, {"GetSRInfo", 1, noState},         {"GetStorageType", 1, noState},
      {"GetComment", 1, noState},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.code));
    // Assigned, not added to, so the failure of the previous case is gone.
    script.codes = {{c.method, c.code}};
    try {
      list.InsertDataItem(manager, "/k\\bad.QZS");
      // Reached just when InsertDataItem returns normally, which would mean the failure was
      // swallowed.
      ADD_FAILURE() << "no error";
    } catch (const CLError& e) {
      EXPECT_EQ(e.message(), c.message);
      // The thrown code is 1 even where the module answered 110 or 27; the difference is in the
      // message.
      EXPECT_EQ(e.code(), 1);
    }
  }
  // A failed insertion leaves no half-filled row behind.
  EXPECT_EQ(list.RowCount(), 0);
  EXPECT_THROW(list.InsertDataItem(ManagerPtr(), "x"), CLError);
}

// A file whose description reads but that does not load whole is listed,
// marked as damaged; whatever else stops the load does not mark it.
TEST_F(ListCommands, AFileThatDoesNotLoadWholeIsMarkedAsDamaged) {
  // The header still loads, so the row can be listed; the failure of the full load is what marks
  // it.
  script.codes = {{"LoadFromFile", 1}};
  AddRow("/k\\Data\\cut.QZS");
  EXPECT_TRUE(row().damaged);
  EXPECT_EQ(row().status, "Damaged file");
  EXPECT_EQ(row().image, kImageFailure);
  // Besides success these are the codes for a wrong password and a file that cannot be opened.
  // Neither says anything about the contents, so neither may mark the row.
  for (com::HRESULT code : {0, 86, 110}) {
    SCOPED_TRACE(code);
    script.codes = {{"LoadFromFile", code}};
    ASSERT_EQ(list.InsertDataItem(manager, "/k\\Data\\whole.QZS"), 1);
    // The trial load uses an empty password, hence the space at the end. For a protected file it
    // is therefore normal that it answers 86.
    EXPECT_THAT(script.calls, ::testing::Contains("LoadFromFile /k\\Data\\whole.QZS "));
    EXPECT_FALSE(list.Row(list.RowCount() - 1).damaged);
    EXPECT_EQ(list.Row(list.RowCount() - 1).status, "");
    EXPECT_EQ(list.Row(list.RowCount() - 1).image, kImageMic);
  }
}

// The password is asked for before the module is called, the file is loaded with it, and the
// serial number is checked before SaveToSystem, so a No at the question comes before anything is
// written. The argument false skips the first "Restore the saved state?" question.
TEST_F(ListCommands, RestoreAsksForThePasswordAndChecksTheSerialNumber) {
  script.hasPassword = true;
  AddRow();
  // Set after AddRow, as the microscope part is needed by the restore and not by the row.
  script.hasMic = true;
  script.serialEqual = false;
  dialogs.passwords = {"pw"};
  ui.recorded.messages.answers = {qzui::MessageResult::Yes};
  list.RestoreSelected(false);
  EXPECT_THAT(script.calls, ElementsAre("GetSRObject", "LoadFromFile /k\\Data\\one.QZS pw", "GetSRMic",
                                        "VerifySerialNumber 0", "SaveToSystem 0 pw"));
  EXPECT_THAT(ui.Boxes(), ElementsAre("Microscope serial number is different.\nContinue restore?"));
  EXPECT_EQ(row().status, "Restore successful");
  EXPECT_EQ(row().image, kImageSuccess);
  // Depth 0 shows that each start of the wait cursor was matched by an end.
  EXPECT_EQ(ui.recorded.waitCursor.depth, 0);

  // No at the question cancels with a box; Cancel at the password does nothing.
  ui.recorded.messages.shown.clear();
  dialogs.passwords = {"pw"};
  ui.recorded.messages.answers = {qzui::MessageResult::No};
  script.calls.clear();
  list.RestoreSelected(false);
  EXPECT_EQ(row().status, "Restore cancelled");
  EXPECT_EQ(row().image, kImageFailure);
  EXPECT_THAT(ui.Boxes(), ElementsAre("Microscope serial number is different.\nContinue restore?", "Restore cancelled"));
  // Counted by hand because the load and the check are still expected in the log; just the write
  // must be missing.
  EXPECT_EQ(std::count(script.calls.begin(), script.calls.end(), "SaveToSystem 0 pw"), 0);

  script.calls.clear();
  // The queue of passwords is used up, and the scripted dialog treats an empty queue as Cancel.
  list.RestoreSelected(false);
  EXPECT_THAT(script.calls, IsEmpty());
  EXPECT_EQ(row().status, "Restore cancelled") << "a cancelled password leaves the row as it was";

  // A check that could not reach the stand says so; it is no different
  // number.
  struct Case {
    com::HRESULT checkCode;
    const char* question;
  };
  const Case cases[] = {
      {0, "Microscope serial number is different.\nContinue restore?"},
      {1, "The microscope's serial number could not be read: the microscope did not answer on its port. It is not "
          "known whether this saved state was saved from this microscope.\nContinue restore?"},
  };
  // serialEqual is still false in both cases, so with check code 1 the list must go by the code
  // and not report a different number.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checkCode);
    script.codes = {{"VerifySerialNumber", c.checkCode}};
    ui.recorded.messages.shown.clear();
    dialogs.passwords = {"pw"};
    ui.recorded.messages.answers = {qzui::MessageResult::No};
    list.RestoreSelected(false);
    EXPECT_THAT(ui.Boxes(), ElementsAre(c.question, "Restore cancelled"));
  }
}

// Restore asks first, naming the saved state, with No as the default; No
// restores nothing.
TEST_F(ListCommands, RestoreAsksFirst) {
  AddRow();
  ui.recorded.messages.answers = {qzui::MessageResult::No};
  // Without an argument the command asks before it does anything, so after No not even the file
  // has been loaded.
  list.RestoreSelected();
  EXPECT_THAT(script.calls, IsEmpty());
  EXPECT_THAT(ui.Boxes(), ElementsAre("Restore the saved state one.QZS?\n\nThe kit's configuration files and the "
                                      "microscope's settings are replaced by the saved ones."));
  EXPECT_EQ(ui.recorded.messages.shown.back().buttons, qzui::MessageButtons::YesNo);
  EXPECT_EQ(ui.recorded.messages.shown.back().defaultButton, 1) << "No is the default";
  ui.recorded.messages.answers = {qzui::MessageResult::Yes};
  list.RestoreSelected();
  // No password answer is queued, yet the restore runs: for a row without a password no dialog is
  // shown and the empty text is passed on.
  EXPECT_THAT(script.calls, ::testing::Contains("SaveToSystem 0 "));
  EXPECT_EQ(row().status, "Restore successful");
}

// Maps each failing step and code to the row's status and the box's text. From LoadFromFile, 86 is
// a wrong password, 110 an unreadable file, and 1 or 27 a damaged one. From SaveToSystem, 86 is
// again the password and 1 a refusal with the module's reason, while E_FAIL gives the general
// "Restore failed".
TEST_F(ListCommands, RestoreFailuresShowStatusAndBox) {
  AddRow();
  const std::string kDamagedBox =
      "The saved state one.QZS is damaged: the file ends early or its lengths do not match its contents.\n\n"
      "Nothing was restored.";
  struct Case {
    std::map<std::string, com::HRESULT> codes;
    std::string status, box;
    // Placed into the box with exactly one full stop at the end: a text that already has one gets
    // no second, as the cases with and without it show. When it is empty the box says that no
    // reason was given.
    std::string failure = "";  // what the module says
  } cases[] = {
      {{{"LoadFromFile", 86}}, "Wrong password", "The password is wrong. The saved state one.QZS was not restored."},
      {{{"LoadFromFile", 110}},
       "Load from file failed",
       "The saved state one.QZS could not be read: /k/Data/one.QZS: Permission denied.",
       "/k/Data/one.QZS: Permission denied"},
      {{{"LoadFromFile", 110}}, "Load from file failed",
       "The saved state one.QZS could not be read: the save-and-restore module gave no reason."},
      {{{"LoadFromFile", 1}}, "Damaged file", kDamagedBox},
      {{{"LoadFromFile", 27}}, "Damaged file", kDamagedBox},
      {{{"SaveToSystem", 1}},
       "Save to system failed",
       "The saved state one.QZS was not restored: the saved configuration names the component Focus, which cannot "
       "be opened with this kit's physical configuration: File containing data of physical server for component "
       "Focus is not defined.",
       "the saved configuration names the component Focus, which cannot be opened with this kit's physical "
       "configuration: File containing data of physical server for component Focus is not defined."},
      {{{"SaveToSystem", 1}}, "Save to system failed",
       "The saved state one.QZS was not restored: the kit refused the tube exit \"Camera\" (TopType): Object does "
       "not exist.",
       "the kit refused the tube exit \"Camera\" (TopType): Object does not exist"},
      {{{"SaveToSystem", 86}}, "Wrong password", "The password is wrong. The saved state one.QZS was not restored."},
      {{{"SaveToSystem", com::E_FAIL}}, "Restore failed", "Restore failed"},
      {{{"GetSRObject", 1}}, "Restore failed", "Restore failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    script.codes = c.codes;
    // Set for each case, so a reason from the case before cannot turn up in a box that should have
    // none.
    script.failure = c.failure;
    ui.recorded.messages.shown.clear();
    list.RestoreSelected(false);
    EXPECT_EQ(row().status, c.status);
    EXPECT_EQ(row().image, kImageFailure);
    EXPECT_THAT(ui.Boxes(), ElementsAre(c.box));
  }
  // Without a microscope part there is no question.
  script.codes.clear();
  ui.recorded.messages.shown.clear();
  // The fake answers GetSRMic with 1 here, which the restore must take as "no microscope part" and
  // carry on, not as a failure.
  list.RestoreSelected(false);
  EXPECT_EQ(row().status, "Restore successful");
  EXPECT_THAT(ui.Boxes(), IsEmpty());
}

// A restore the stand stopped while its modules were written says that it
// failed part-way and what was written; one that wrote nothing to the
// stand keeps its plain failure.
TEST_F(ListCommands, ARestoreStoppedPartWaySaysWhatWasWritten) {
  // SaveToSystem fails with 1 in all cases; the write report alone decides between "failed
  // part-way" and the plain failure. It counts as part-way when a module was written or one is
  // named as the place of the stop.
  AddRow();
  script.hasMic = true;
  script.hasSdk = true;
  script.hasWriteReport = true;
  script.codes = {{"SaveToSystem", 1}};
  struct Case {
    const char* what;
    // The module's list "85 77" appears in the box as "modules 85, 77"; an empty list drops that
    // line altogether.
    std::string written;
    // Zero, together with an empty list, means the stand was never written to.
    std::int32_t stoppedIn;
    // With a configuration part the box adds that this PC's configuration files were put back;
    // without one it must not claim that.
    bool sdk;
    std::string status, box;
  } cases[] = {
      {"lost in the focus module", "85 77", 71, true, "Restore failed part-way",
       "The restore of one.QZS failed part-way: the stand stopped answering or refused a command while its modules "
       "were written.\n\n"
       "Written to the stand: modules 85, 77.\n"
       "Stopped in: module 71 (its values may be written in part).\n"
       "The saved state's other modules were not written.\n"
       "The configuration files of this PC were put back as they were.\n\n"
       "Restore the saved state again once the stand answers."},
      {"lost at the first module, no configuration part", "", 85, false, "Restore failed part-way",
       "The restore of one.QZS failed part-way: the stand stopped answering or refused a command while its modules "
       "were written.\n\n"
       "Stopped in: module 85 (its values may be written in part).\n"
       "The saved state's other modules were not written.\n\n"
       "Restore the saved state again once the stand answers."},
      // The module names the row or the value the stand did not take.
      {"a value not taken", "86 85", 71, false, "Restore failed part-way",
       "The restore of one.QZS failed part-way: the stand stopped answering or refused a command while its modules "
       "were written.\n\n"
       "Written to the stand: modules 86, 85.\n"
       "Stopped in: module 71 (its values may be written in part).\n"
       "What stopped it: module 71: the focus drive's lower limit was set to 120000 (71026), and the stand still "
       "reports 50000 (71028).\n"
       "The saved state's other modules were not written.\n\n"
       "Restore the saved state again once the stand answers."},
      {"nothing written to the stand", "", 0, true, "Save to system failed",
       "The saved state one.QZS was not restored: the save-and-restore module gave no reason."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script.writtenModules = c.written;
    script.stoppedInModule = c.stoppedIn;
    script.hasSdk = c.sdk;
    // True for the "a value not taken" case alone. The first case also stops in module 71 but has
    // the SDK part, so it gets no reason and its box no "What stopped it" line.
    script.failure = c.stoppedIn == 71 && !c.sdk
                         ? "module 71: the focus drive's lower limit was set to 120000 (71026), and the stand "
                           "still reports 50000 (71028)."
                         : "";
    ui.recorded.messages.shown.clear();
    list.RestoreSelected(false);
    EXPECT_EQ(row().status, c.status);
    EXPECT_EQ(row().image, kImageFailure);
    EXPECT_THAT(ui.Boxes(), ElementsAre(c.box));
  }
  // A module without the report keeps the plain failure.
  script.hasWriteReport = false;
  // Deliberately left filled while the interface is missing: the list can no longer ask for it, so
  // the value must have no effect.
  script.writtenModules = "85";
  ui.recorded.messages.shown.clear();
  list.RestoreSelected(false);
  EXPECT_EQ(row().status, "Save to system failed");
}

// Delete goes through confirmation, a load that proves the password, and then the removal of file
// and row. If the load fails the row stays, with the reason as its status.
TEST_F(ListCommands, DeleteRemovesFileAndRowOrShowsWhyNot) {
  AddRow("/k\\Data\\a.QZS");
  AddRow("/k\\Data\\b.QZS");
  AddRow("/k\\Data\\c.QZS");
  // The middle row, so that there is a neighbour on both sides when it goes.
  list.Select(1);
  // Delete asks first; No keeps the file and asks for nothing more.
  ui.recorded.messages.answers = {qzui::MessageResult::No};
  list.DeleteSelected();
  EXPECT_THAT(script.calls, IsEmpty());
  EXPECT_EQ(list.RowCount(), 3);
  EXPECT_THAT(ui.Boxes(), ElementsAre("Delete the saved state b.QZS?\n\nIts file is removed from the save folder."));
  EXPECT_EQ(ui.recorded.messages.shown.back().buttons, qzui::MessageButtons::YesNo);
  EXPECT_EQ(ui.recorded.messages.shown.back().defaultButton, 1) << "No is the default";
  ui.recorded.messages.shown.clear();
  // From here on the questions are answered Yes without queuing an answer for each.
  ui.recorded.messages.defaultAnswer = qzui::MessageResult::Yes;
  list.DeleteSelected();
  // The load is there to check the password. Removing the file is not a call to the module, so no
  // entry follows it.
  EXPECT_THAT(script.calls, ElementsAre("GetSRObject", "LoadFromFile /k\\Data\\b.QZS "));
  ASSERT_EQ(list.RowCount(), 2);
  EXPECT_EQ(list.selection(), 0) << "the row before is selected";
  EXPECT_EQ(dialogs.passwordRuns, 0) << "no password, no dialog";

  struct Case {
    std::map<std::string, com::HRESULT> codes;
    std::string status;
  } cases[] = {
      {{{"LoadFromFile", 86}}, "Wrong password"},
      {{{"LoadFromFile", 110}}, "Load from file failed"},
      {{{"LoadFromFile", com::E_UNEXPECTED}}, "Restore failed"},
  };
  // Row a stays selected throughout, since each of these deletions fails. The status for an
  // unexpected code is "Restore failed" here as well, as for the restore.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    script.codes = c.codes;
    ui.recorded.messages.shown.clear();
    list.DeleteSelected();
    EXPECT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.Row(0).status, c.status);
    EXPECT_EQ(list.Row(0).image, kImageFailure);
    // A wrong password is said in a box as well.
    std::vector<std::string> boxes{"Delete the saved state a.QZS?\n\nIts file is removed from the save folder."};
    if (c.status == "Wrong password") boxes.push_back("The password is wrong. The saved state a.QZS was not deleted.");
    // Compared with the confirmation first and, for a wrong password, the reason second; the other
    // failures are told by the row's status alone.
    EXPECT_EQ(ui.Boxes(), boxes);
  }
  script.codes.clear();
  list.DeleteSelected();
  EXPECT_EQ(list.RowCount(), 1);

  // A damaged file goes with the password its description accepts.
  script.codes = {{"LoadFromFile", 1}};
  script.hasPassword = true;
  // With a password in the script VerifyPasswd can accept something, which the damaged file needs:
  // its full load fails whatever password is given.
  script.password = "pw";
  // Two info items have the indexes 0 and 1, so the password is checked against the last one, as
  // "VerifyPasswd 1 pw" below shows.
  script.infoCount = 2;
  AddRow("/k\\Data\\d.QZS");
  ASSERT_EQ(list.RowCount(), 2);
  dialogs.passwords = {"wrong"};
  // The load answers 1 for damage, not 86, so "Wrong password" can come just from the check
  // against the description.
  list.DeleteSelected();
  EXPECT_EQ(list.RowCount(), 2);
  EXPECT_EQ(list.Row(1).status, "Wrong password");
  dialogs.passwords = {"pw"};
  script.calls.clear();
  list.DeleteSelected();
  // After the failed load a second object reads just the header, and its info part judges the
  // password. Without this way round a damaged file could not be deleted at all.
  EXPECT_THAT(script.calls, ElementsAre("GetSRObject", "LoadFromFile /k\\Data\\d.QZS pw", "GetSRObject",
                                        "LoadHeaderFromFile /k\\Data\\d.QZS", "GetSRInfo", "GetInfoCount",
                                        "VerifyPasswd 1 pw"));
  EXPECT_EQ(list.RowCount(), 1);
  script.codes.clear();
  script.hasPassword = false;
  list.DeleteSelected();
  EXPECT_EQ(list.RowCount(), 0);
  // -1 stands for no selection, which is what makes the next command do nothing.
  EXPECT_EQ(list.selection(), -1);
  list.DeleteSelected();  // nothing selected: nothing happens
}

// The file is loaded with the old password, changed through its info part and saved under the same
// path. A failure at any of the steps scripted here ends in a status on the row.
TEST_F(ListCommands, ChangePasswordStepsAndFailures) {
  AddRow();
  list.ChangePassword(manager, "", "new");
  // The empty old password leaves a space at the end of the load and of SetUserPasswd, which logs
  // the new password first.
  EXPECT_THAT(script.calls, ElementsAre("GetSRObject", "LoadFromFile /k\\Data\\one.QZS ", "GetSRInfo",
                                        "SetUserPasswd new ", "SaveToFile /k\\Data\\one.QZS"));
  EXPECT_EQ(row().status, "Password change successful");
  EXPECT_EQ(row().image, kImageSuccess);
  EXPECT_EQ(row().password, kPasswordMask);
  // Changing to an empty password removes the protection, so the mask goes too. The cases below
  // start from this empty column.
  list.ChangePassword(manager, "new", "");
  EXPECT_EQ(row().password, "");

  struct Case {
    std::map<std::string, com::HRESULT> codes;
    std::string status;
  } cases[] = {
      {{{"LoadFromFile", 86}}, "Wrong password"},
      {{{"LoadFromFile", 110}}, "Load from file failed"},
      {{{"LoadFromFile", 1}}, "Damaged file"},
      {{{"GetSRInfo", 1}}, "Internal error"},
      {{{"SetUserPasswd", 1}}, "Wrong password"},
      {{{"SaveToFile", 1}}, "Save to file failed"},
      {{{"SaveToFile", com::E_FAIL}}, "Restore failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    script.codes = c.codes;
    list.ChangePassword(manager, "old", "new");
    EXPECT_EQ(row().status, c.status);
    EXPECT_EQ(row().image, kImageFailure);
    // The column may change after a successful save and not before, or the row would show a
    // protection the file does not have.
    EXPECT_EQ(row().password, "") << "unchanged";
  }
  // Unlike a restore, this command shows no box for its failures; the row's status is the whole
  // report.
  EXPECT_THAT(ui.Boxes(), IsEmpty());
}

TEST_F(ListCommands, HeaderClicksSortDescendingThenAscending) {
  // Added as b, c, a, which is neither sorted order, so a sort that did nothing would be noticed.
  for (const char* name : {"b", "c", "a"}) {
    script.fields["Comment"] = std::string("comment ") + name;
    AddRow(std::string("/k\\Data\\") + name + ".QZS");
  }
  list.Select(0);  // b
  // Joins the last letter of each row's text from top to bottom, so "comment c", "comment b",
  // "comment a" reads "cba". The texts must not be empty, because back() needs a character.
  auto order = [&](int column) {
    std::string texts;
    for (int i = 0; i < list.RowCount(); ++i) texts += list.ColumnText(i, column).back();
    return texts;
  };
  list.SortByColumn(kColComment);
  EXPECT_EQ(order(kColComment), "cba");
  // The column number plus one, so that column 0 too has a key above zero while sorted descending.
  EXPECT_EQ(list.sortKey(), kColComment + 1);
  list.SortByColumn(kColComment);
  EXPECT_EQ(order(kColComment), "abc");
  // After the ascending sort the column is no longer remembered, so a third click on it starts
  // with descending again, as the next step checks.
  EXPECT_EQ(list.sortKey(), -1);
  list.SortByColumn(kColComment);
  EXPECT_EQ(order(kColComment), "cba");
  list.SortByColumn(kColFileName);  // another column: descending by full path
  EXPECT_EQ(order(kColComment), "cba");
  // Row b was selected as row 0 and is now in the middle, so the selection is held by row and not
  // by position.
  EXPECT_EQ(list.ColumnText(list.selection(), kColComment), "comment b") << "the selection follows its row";

  // Date and time compare as one text; the date is compared textually.
  ListCommands::script.fields["Date"] = "12/01/2003";
  AddRow("/k\\Data\\d.QZS");
  // The four rows share the time 14:05:09, so the date decides. Being compared as text, "1" is
  // above "0", and descending order puts December 2003 before March 2004.
  list.SortByColumn(kColTime);
  EXPECT_EQ(list.ColumnText(0, kColFileName), "d.QZS") << "\"12/01/2003\" sorts after \"03/15/2004\" as text";
}

TEST_F(ListCommands, ColumnWidthsComeFromAndGoToTheSettings) {
  settings.ints["ID_Comment"] = 321;
  // A second list is needed because the fixture's own was built before the stored width was set.
  CFenwoldList other(ui.services, dialogs, settings);
  EXPECT_EQ(other.ColumnWidth(kColComment), 321) << "stored widths are pixels";
  // The defaults are dialog units: a quarter of the font's base unit each.
  EXPECT_EQ(other.ColumnWidth(kColStatus), 225);
  EXPECT_EQ(other.ColumnWidth(kColSystem), 60);
  other.SetDialogBaseUnit(8);
  // 40 units: 40 * 6 / 4 was 60, and 40 * 8 / 4 is now 80. The stored width of the comment column
  // is in pixels already and must not be scaled.
  EXPECT_EQ(other.ColumnWidth(kColSystem), 80);
  EXPECT_EQ(other.ColumnWidth(kColComment), 321);
  other.SetColumnWidth(kColStatus, 99);
  other.SaveColumnWidths();
  EXPECT_EQ(settings.ints["ID_Status"], 99);
  // Untouched columns are stored as well, at their present pixel width: 80 units * 8 / 4 = 160.
  EXPECT_EQ(settings.ints["ID_HostName"], 160);
  // One entry for each column; the width of the comment column replaces the entry it was read
  // from.
  EXPECT_EQ(settings.ints.size(), static_cast<std::size_t>(kColumnCount));
}

// Columns grow to their widest text, header included; a column the user
// made narrower stays so until its texts grow.
TEST_F(ListCommands, ColumnsGrowToTheirTexts) {
  list.SetDialogBaseUnit(4);  // a dialog unit is one pixel
  script.fields["Comment"] = "short";
  AddRow();
  // Replaces font measuring with 7 pixels a character and a margin of 10, so widths can be worked
  // out by hand. A negative row asks for the header's text.
  auto fit = [&] {
    return list.FitColumnsToText([&](int column, int row) {
      const std::string text = row < 0 ? ui.strings.Text(kColumns[static_cast<std::size_t>(column)].header)
                                       : list.ColumnText(row, column);
      return 10 + 7 * static_cast<int>(text.size());
    });
  };
  // True says that at least one column became wider; the second call below finds nothing to do and
  // gives false.
  EXPECT_TRUE(fit());
  // Six characters need 10 + 7 * 6 = 52 pixels.
  EXPECT_EQ(list.ColumnWidth(kColSystem), 52) << "\"System\" needs more than 40";
  EXPECT_EQ(list.ColumnWidth(kColHostName), 80) << "the default is wide enough";
  // Ten characters need 10 + 7 * 10 = 80 pixels.
  EXPECT_EQ(list.ColumnWidth(kColDate), 80) << "\"03/15/2004\"";
  EXPECT_EQ(list.ColumnWidth(kColComment), 100);
  EXPECT_FALSE(fit());

  list.SetColumnWidth(kColComment, 30);  // the user narrows it
  // "short" needs 45 pixels and the column has 30, but its texts have not grown since the last
  // fit, so the user's width stands.
  EXPECT_FALSE(fit());
  EXPECT_EQ(list.ColumnWidth(kColComment), 30);
  script.fields["Comment"] = "a comment of some length";
  AddRow("/k\\Data\\two.QZS");
  EXPECT_TRUE(fit());
  // The new comment has 24 characters and needs 178 pixels, more than the column's texts needed
  // before, so the narrowed column grows after all.
  EXPECT_EQ(list.ColumnWidth(kColComment), 10 + 7 * 24);
  EXPECT_EQ(list.ColumnWidth(kColFileName), 10 + 7 * 9) << "the header \"File Name\" is wider than \"two.QZS\"";

  // A status written by an operation widens its column too.
  list.Select(0);
  list.SetColumnWidth(kColStatus, 20);
  script.codes = {{"LoadFromFile", 86}};
  // Fails with 86, which leaves "Wrong password" as the first status text in this column; its 14
  // characters need 108 pixels.
  list.RestoreSelected(false);
  EXPECT_TRUE(fit());
  EXPECT_EQ(list.ColumnWidth(kColStatus), 10 + 7 * 14) << "\"Wrong password\"";
}

}  // namespace
}  // namespace fenwoldui
