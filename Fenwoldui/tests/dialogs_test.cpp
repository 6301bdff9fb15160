// The dialogs' checks: Storage Info's proposed name, the refused entries
// (which control gets the focus and what is kept), Change Password's
// confirmation, and the About line.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "Fenwoldui/storage_dialogs.h"
#include "platform/testsupport/qz_testsupport.h"

namespace fenwoldui {
namespace {

namespace fs = std::filesystem;

// Drives the storage, password and About dialogs through their views: text goes in by UserEdit,
// and the checks read OnOK's answer, the focus, the selected control and the refusal text.
// StorageInfo gives each of its tests a fresh temporary folder and sets saveFolder before
// OnInitDialog, because the first file name is proposed during that call. Within a test one dialog
// is used many times over, so entries made in an earlier step are still in the view and decide
// what a later OnOK finds wrong.
class StorageInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder);
    dialog.saveFolder = folder + "\\";
    dialog.storageSystem = "SDK";
    dialog.OnInitDialog();
  }
  void Type(qzui::ControlId id, const std::string& text) { dialog.view().UserEdit(id, text); }

  qztest::TempDir dir;
  // Members are initialised in the order they are declared, so dir has to stay above folder, which
  // is built from it.
  std::string folder = dir.Path("Data");
  CStorageInfoDlg dialog{std::time_t{1079359509}};
};

TEST_F(StorageInfo, InitialisationProposesAFreeName) {
  // An L and four upper-case hexadecimal digits: L03AF matches, L3AF and L03af do not.
  EXPECT_TRUE(std::regex_match(dialog.fileName, std::regex("L[0-9A-F]{4}"))) << dialog.fileName;
  EXPECT_EQ(dialog.view().Text(CStorageInfoDlg::kFileName), dialog.fileName);
  EXPECT_EQ(dialog.view().Text(CStorageInfoDlg::kStorageSystem), "SDK");
  EXPECT_TRUE(std::regex_match(dialog.date, std::regex(R"(\d\d/\d\d/\d{4} \[\d\d:\d\d\])"))) << dialog.date;
  for (qzui::ControlId id : {CStorageInfoDlg::kStorageSystem, CStorageInfoDlg::kHostName, CStorageInfoDlg::kDate})
    EXPECT_FALSE(dialog.view().IsEnabled(id)) << id;
  EXPECT_TRUE(dialog.view().IsEnabled(CStorageInfoDlg::kFileName));
  EXPECT_TRUE(fs::is_empty(folder)) << "the temporary file is gone";

  // Names already taken are not proposed.
  for (int i = 0; i < 50; ++i) {
    const std::string name = dialog.MakeNewStorageFileName();
    ASSERT_FALSE(name.empty());
    // Cuts off the folder part. Without a backslash, npos + 1 wraps to 0 and the whole name is the
    // title.
    const std::string title = name.substr(name.find_last_of('\\') + 1);
    EXPECT_FALSE(fs::exists(folder + "/" + title));
    // Creating the file takes the name, so the next pass must be given another one.
    std::ofstream(folder + "/" + title) << "x";
  }
  // Fifty entries mean fifty different names and no temporary file left behind; a repeated name
  // would overwrite its file and lower the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 50);
}

TEST_F(StorageInfo, OkChecksUserPasswordAndFileName) {
  std::ofstream(folder + "/taken.QZS") << "x";
  EXPECT_EQ(dialog.refusal(), "");
  // The file name proposed at initialisation is still in its field, so the missing user name is
  // what stops OnOK here.
  Type(CStorageInfoDlg::kUserName, "");
  EXPECT_FALSE(dialog.OnOK());
  EXPECT_EQ(dialog.focus(), CStorageInfoDlg::kUserName);
  EXPECT_EQ(dialog.refusal(), "Enter a user name.");

  Type(CStorageInfoDlg::kUserName, "anna");
  Type(CStorageInfoDlg::kPassword, "one");
  // The two differ in case alone, so the comparison has to be case-sensitive.
  Type(CStorageInfoDlg::kConfirm, "One");
  EXPECT_FALSE(dialog.OnOK());
  EXPECT_EQ(dialog.focus(), CStorageInfoDlg::kPassword);
  EXPECT_EQ(dialog.selectedAll(), CStorageInfoDlg::kPassword);
  EXPECT_EQ(dialog.view().Text(CStorageInfoDlg::kConfirm), "") << "the confirmation is emptied";
  EXPECT_EQ(dialog.view().Text(CStorageInfoDlg::kPassword), "one");
  EXPECT_EQ(dialog.refusal(), "The password and its confirmation differ: type the password again and confirm it.");

  // The password field kept "one", so retyping the confirmation is enough. Without this step the
  // file names below would be stopped by the password check.
  Type(CStorageInfoDlg::kConfirm, "one");
  // Names the save folder cannot take, or already has, are refused alike,
  // each saying why.
  const std::string notPlain =
      "A file name may not hold \"\\\", \"/\", \":\", \"..\" or control characters: it names a file of the save "
      "folder.";
  struct Refused {
    const char* name;
    std::string why;
  };
  const Refused refused[] = {
      {"", "Enter a file name."},
      {"taken", "A saved state named \"taken\" exists already: choose another name."},
      {"TAKEN", "A saved state named \"TAKEN\" exists already: choose another name."},
      {"..\\up", notPlain},
      {"a\\b", notPlain},
      {"a/b", notPlain},
      {"c:x", notPlain},
      {"..", notPlain},
      {"tab\there", notPlain},
      {"bell\x7f", notPlain},
  };
  // The reasons quote the name as typed: "TAKEN" is refused because of taken.QZS, but the text
  // says "TAKEN".
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    Type(CStorageInfoDlg::kFileName, r.name);
    EXPECT_FALSE(dialog.OnOK());
    EXPECT_EQ(dialog.focus(), CStorageInfoDlg::kFileName);
    EXPECT_EQ(dialog.selectedAll(), CStorageInfoDlg::kFileName);
    EXPECT_EQ(dialog.view().Text(CStorageInfoDlg::kFileName), r.name) << "the field keeps what was typed";
    EXPECT_EQ(dialog.refusal(), r.why);
  }
  // A single dot is allowed although ".." is not, and bytes above 0x7f pass although 0x7f itself
  // is refused as a control character.
  for (const char* name : {"state 1", "a.b", "Übersicht"}) {
    Type(CStorageInfoDlg::kFileName, name);
    EXPECT_TRUE(dialog.OnOK()) << name;
    EXPECT_EQ(dialog.refusal(), "") << "an accepted entry leaves no reason standing";
  }
  Type(CStorageInfoDlg::kComment, "note");
  Type(CStorageInfoDlg::kPassword, "");
  Type(CStorageInfoDlg::kConfirm, "");
  EXPECT_TRUE(dialog.OnOK()) << "an empty password is accepted";
  EXPECT_EQ(dialog.comment, "note");
  EXPECT_EQ(dialog.userName, "anna");
  // Still the last name of the loop above, since nothing was typed over it.
  EXPECT_EQ(dialog.fileName, "Übersicht");
}

// The extension is the program's to add: a name typed with it (in any
// case) loses it, so "state1.QZS" saves state1.QZS, and a taken name is
// found with or without it.
TEST_F(StorageInfo, ANameTypedWithItsExtensionLosesIt) {
  std::ofstream(folder + "/taken.QZS") << "x";
  Type(CStorageInfoDlg::kUserName, "anna");
  // Just an extension at the very end is dropped, so "state.QZS.bak" stays whole.
  for (const auto& [typed, kept] : {std::pair<const char*, const char*>{"state1.QZS", "state1"},
                                    {"state2.qzs", "state2"},
                                    {"state.QZS.bak", "state.QZS.bak"}}) {
    Type(CStorageInfoDlg::kFileName, typed);
    EXPECT_TRUE(dialog.OnOK()) << typed;
    EXPECT_EQ(dialog.fileName, kept);
  }
  Type(CStorageInfoDlg::kFileName, "taken.QZS");
  EXPECT_FALSE(dialog.OnOK());
  // The name is quoted without its extension, so it is stripped before the folder is searched.
  EXPECT_EQ(dialog.refusal(), "A saved state named \"taken\" exists already: choose another name.");
  // Nothing is left once the extension is gone, so this counts as an empty name.
  Type(CStorageInfoDlg::kFileName, ".QZS");
  EXPECT_FALSE(dialog.OnOK());
  EXPECT_EQ(dialog.refusal(), "Enter a file name.");
}

// "New" and "new" differ in case alone and are refused. The refusal empties the confirmation but
// keeps both other fields, so retyping the confirmation is all the second OnOK needs.
TEST(ChangePassword, NewPasswordMustMatchItsConfirmation) {
  CChangePasswordDlg dialog;
  dialog.OnInitDialog();
  dialog.view().UserEdit(CChangePasswordDlg::kOldPassword, "old");
  dialog.view().UserEdit(CChangePasswordDlg::kNewPassword, "New");
  dialog.view().UserEdit(CChangePasswordDlg::kConfirm, "new");
  EXPECT_FALSE(dialog.OnOK());
  EXPECT_EQ(dialog.focus(), CChangePasswordDlg::kNewPassword);
  EXPECT_EQ(dialog.selectedAll(), CChangePasswordDlg::kNewPassword);
  EXPECT_EQ(dialog.view().Text(CChangePasswordDlg::kConfirm), "");
  EXPECT_EQ(dialog.view().Text(CChangePasswordDlg::kNewPassword), "New");
  EXPECT_EQ(dialog.view().Text(CChangePasswordDlg::kOldPassword), "old");
  dialog.view().UserEdit(CChangePasswordDlg::kConfirm, "New");
  EXPECT_TRUE(dialog.OnOK());
  EXPECT_EQ(dialog.oldPassword, "old");
  EXPECT_EQ(dialog.newPassword, "New");

  // This dialog has a single field and no confirmation; OnOK copies the text into the password
  // member.
  CPasswordDlg password;
  password.OnInitDialog();
  password.view().UserEdit(CPasswordDlg::kPassword, "pw");
  EXPECT_TRUE(password.OnOK());
  EXPECT_EQ(password.password, "pw");
}

// The whole line is compared, so a new version number has to be entered here too.
TEST(AboutBox, VersionLineHasFourParts) { EXPECT_EQ(CAboutDlg::VersionLine(), "Save & Restore Version [1.0.0.0]"); }

}  // namespace
}  // namespace fenwoldui
