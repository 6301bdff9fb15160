// Opening packages (plain, default, cabinet, hostile cabinet), the messages
// of bad packages, notes and the temporary files of a document.
#include "firmware_update/app/package_document.h"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include "firmware_update/app/cabinet.h"
#include "firmware_update/app/tests/program_fixture.h"

namespace jorvekt {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class DocumentTest : public test::ProgramTest {
 protected:
  DocumentTest() : tmp_("TMPDIR", Path("tmp").c_str()) {
    fs::create_directories(Path("tmp"));
    Make();
  }
  PackageDocument& Doc() { return program_->document(); }
  std::size_t TmpEntries() const {
    return static_cast<std::size_t>(std::distance(fs::recursive_directory_iterator(Path("tmp")), {}));
  }
  // A cabinet holding a package and its HEX files.
  std::string WriteCabinet(const std::string& name, const std::vector<test::PackageModule>& modules,
                           const std::string& configure = "") {
    std::vector<test::CabinetMember> members{{"firmware.dld", PackageText(modules, configure)}};
    for (const auto& m : modules) {
      members.push_back({m.name + "0.hex", test::HexFile({m.name + " code"})});
      members.push_back({m.name + "sum.hex", test::HexFile({"sum"})});
    }
    const std::string path = Path(name);
    test::WriteBytes(path, test::CabinetBytes(members));
    return path;
  }

  qztest::ScopedEnv tmp_;
};

TEST_F(DocumentTest, NewDocumentOpensTheDefaultPackageBesideTheProgram) {
  WritePackage("bin/firmware", StandardModules());
  ASSERT_TRUE(Doc().OnNewDocument(ProgramPath()));
  EXPECT_EQ(Doc().pathName(), Path("bin") + "\\firmware\\firmware.dld");
  EXPECT_EQ(Doc().package().modules().Count(), 2u);
  EXPECT_EQ(Doc().packageFolder(), Path("bin") + "\\firmware\\");
  EXPECT_EQ(program_->frame().title(), "firmware.dld - Orvia Firmware Update");
  EXPECT_EQ(program_->view().RowCount(), 2);
  EXPECT_THAT(rec_.messages.shown, IsEmpty());
  EXPECT_THAT(recent_.files, IsEmpty());  // the default package is not a recent file
}

// Without a default package nothing is open: the title names no file, and
// a message names the file and says where packages come from and how to
// open one (a folder there is no package either).
TEST_F(DocumentTest, MissingDefaultPackageSaysWhereToGetOne) {
  const std::string missing = Path("bin") + "/firmware/firmware.dld";
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "a folder" : "no file");
    if (folder) std::filesystem::create_directories(Path("bin/firmware/firmware.dld"));
    rec_.messages.shown.clear();
    ASSERT_TRUE(Doc().OnNewDocument(ProgramPath()));
    EXPECT_EQ(Doc().package().modules().Count(), 0u);
    EXPECT_EQ(program_->view().RowCount(), 0);
    EXPECT_FALSE(program_->view().IsCommandEnabled(kCmdStartUpdate));
    EXPECT_EQ(program_->frame().title(), "Untitled - Orvia Firmware Update");
    ASSERT_EQ(rec_.messages.shown.size(), 1u);
    EXPECT_EQ(rec_.messages.shown[0].caption, "Orvia Firmware Update");
    EXPECT_EQ(rec_.messages.shown[0].text,
              "No firmware package is open: the default package\r\n" + missing + "\r\ncannot be read. " +
                  (folder ? "It is a folder or a device, not a file." : "There is no such file.") +
                  "\r\n\r\nThe firmware packages of a microscope (.dld files, or cabinet files holding one) come "
                  "from the Orvia technical service. Open one with File > Open (Ctrl+O), drop it on this window, or "
                  "name it on the command line: jorvekt <package.dld>.");
  }
  // A package opened then is named in the title.
  ASSERT_TRUE(program_->OpenFile(WritePackage("pkg", StandardModules())));
  EXPECT_EQ(program_->frame().title(), "firmware.dld - Orvia Firmware Update");
}

// A file that is no package is not opened: its message, and the package,
// its title and the recent files stay.
TEST_F(DocumentTest, BadPackagesGetTheirMessagesAndLeaveTheOpenPackage) {
  const std::string opened = WritePackage("plain", StandardModules());
  ASSERT_TRUE(program_->OpenFile(opened));
  struct Case {
    std::string text;
    std::vector<std::string> messages;
  } cases[] = {
      {"<firmware version=\"2.0\"></firmware>",
       {"The file format of this firmware package is not supported\r\n\r\nPlease contact your Orvia technical "
        "service!"}},
      {"<package version=\"1\"/>", {"invalid firmware package file!"}},
      {"not xml", {"invalid firmware package file!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    rec_.messages.shown.clear();
    test::WriteText(Path("bad.dld"), c.text);
    EXPECT_FALSE(program_->OpenFile(Path("bad.dld")));
    EXPECT_EQ(MessageTexts(), c.messages);
    EXPECT_EQ(Doc().pathName(), opened);
    EXPECT_EQ(Doc().package().modules().Count(), 2u);
    EXPECT_EQ(program_->view().RowCount(), 2);
    EXPECT_EQ(program_->frame().title(), "firmware.dld - Orvia Firmware Update");
  }
  EXPECT_EQ(recent_.files, std::vector<std::string>{opened});
}

TEST_F(DocumentTest, ABadDefaultPackageGetsItsMessageAndAnEmptyList) {
  WritePackage("bin/firmware", StandardModules());
  test::WriteText(Path("bin/firmware/firmware.dld"), "not xml");
  ASSERT_TRUE(Doc().OnNewDocument(ProgramPath()));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"invalid firmware package file!"});
  EXPECT_EQ(Doc().package().modules().Count(), 0u);
}

// A package file that cannot be read is not opened: the message names it
// and says why, and the package, its title and the recent files stay.
TEST_F(DocumentTest, APackageThatCannotBeReadIsNotOpenedAndSaysWhy) {
  const std::string opened = WritePackage("plain", StandardModules());
  ASSERT_TRUE(program_->OpenFile(opened));
  fs::create_directories(Path("folder.dld"));
  const std::string locked = Path("locked.dld");
  test::WriteText(locked, PackageText(StandardModules()));
  ::chmod(locked.c_str(), 0);
  struct Case {
    std::string path;
    std::string why;
  };
  std::vector<Case> cases{{Path("missing.dld"), "There is no such file."},
                          {Path("missing/firmware.dld"), "There is no such file."},
                          {Path("folder.dld"), "It is a folder or a device, not a file."}};
  if (::access(locked.c_str(), R_OK) != 0) cases.push_back({locked, "You have no permission to read it."});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    rec_.messages.shown.clear();
    EXPECT_FALSE(program_->OpenFile(c.path));
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{"The firmware package cannot be opened:\r\n" + c.path + "\r\n\r\n" + c.why});
    EXPECT_EQ(rec_.messages.shown[0].icon, qzui::MessageIcon::Warning);
    EXPECT_EQ(program_->frame().title(), "firmware.dld - Orvia Firmware Update");
    EXPECT_EQ(Doc().pathName(), opened);
    EXPECT_EQ(Doc().package().modules().Count(), 2u);
    EXPECT_EQ(program_->view().RowCount(), 2);
    EXPECT_EQ(recent_.files, std::vector<std::string>{opened});
  }
}

TEST_F(DocumentTest, CabinetPackageIsUnpackedReadAndRemovedOnClose) {
  const std::string cabinet = WriteCabinet("fw.cab", StandardModules());
  ASSERT_TRUE(program_->OpenFile(cabinet));
  EXPECT_TRUE(Doc().extracted());
  EXPECT_EQ(Doc().package().modules().Count(), 2u);
  const std::string folder = Doc().temporaryFiles().folder;
  EXPECT_EQ(fs::path(folder).parent_path(), fs::path(Path("tmp")));
  EXPECT_EQ(Doc().packageFolder(), folder + "\\");
  // The module's HEX files are those unpacked beside the package.
  EXPECT_EQ(Doc().package().modules().Find("Stand")->bankFiles()[0], folder + "\\Stand0.hex");
  EXPECT_EQ(Doc().Title(), "fw.cab");
  EXPECT_THAT(rec_.messages.shown, IsEmpty());

  Doc().OnCloseDocument();
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(TmpEntries(), 0u);
  EXPECT_TRUE(fs::exists(cabinet));
}

TEST_F(DocumentTest, OpeningAnotherPackageRemovesTheUnpackedFilesFirst) {
  ASSERT_TRUE(program_->OpenFile(WriteCabinet("one.cab", StandardModules())));
  const std::string first = Doc().temporaryFiles().folder;
  ASSERT_TRUE(program_->OpenFile(WriteCabinet("two.cab", {{"Focus", "id=\"71\" version=\"V1.40\"", ""}})));
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(Doc().package().modules().Count(), 1u);
  ASSERT_TRUE(program_->OpenFile(WritePackage("plain", StandardModules())));
  EXPECT_FALSE(Doc().extracted());
  EXPECT_EQ(TmpEntries(), 0u);
  EXPECT_EQ(recent_.files, (std::vector<std::string>{Path("plain/firmware.dld"), Path("two.cab"), Path("one.cab")}));
}

// A cabinet that cannot be unpacked is handled as a missing package: the
// message under the program's title names it and says why; the open
// package, its title and the recent files stay; nothing is left behind.
TEST_F(DocumentTest, ARefusedCabinetLeavesTheOpenPackageAndNothingBehind) {
  const std::string opened = WriteCabinet("good.cab", StandardModules());
  ASSERT_TRUE(program_->OpenFile(opened));
  const std::string folder = Doc().temporaryFiles().folder;
  const std::size_t entries = TmpEntries();
  const struct {
    std::string member;
    std::string why;
  } cases[] = {
      {"..\\evil.txt", "..\\evil.txt"},
      {"../evil.txt", "../evil.txt"},
      {"/t\\evil.txt", "/t\\evil.txt"},
      {"..\\..\\evil.sh", "..\\..\\evil.sh"},
      {"", "The cabinet holds no file firmware.dld."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    rec_.messages.shown.clear();
    const std::string cabinet = Path("evil.cab");
    std::vector<test::CabinetMember> members{{"readme.txt", "hello"}};
    if (!c.member.empty()) members = {{"firmware.dld", PackageText({{"Evil", "id=\"72\"", ""}})}, {c.member, "x"}};
    test::WriteBytes(cabinet, test::CabinetBytes(members));
    EXPECT_FALSE(program_->OpenFile(cabinet));
    ASSERT_EQ(rec_.messages.shown.size(), 1u);  // the cabinet's message, no package message after it
    EXPECT_EQ(rec_.messages.shown[0].caption, "Orvia Firmware Update");
    EXPECT_EQ(rec_.messages.shown[0].icon, qzui::MessageIcon::Warning);
    EXPECT_THAT(rec_.messages.shown[0].text,
                ::testing::StartsWith("The firmware package cannot be opened:\r\n" + cabinet + "\r\n\r\n"));
    EXPECT_THAT(rec_.messages.shown[0].text, ::testing::HasSubstr(c.why));
    EXPECT_EQ(Doc().pathName(), opened);
    EXPECT_TRUE(Doc().extracted());
    EXPECT_EQ(Doc().temporaryFiles().folder, folder);
    EXPECT_EQ(Doc().package().modules().Count(), 2u);
    EXPECT_EQ(program_->view().RowCount(), 2);
    EXPECT_EQ(program_->frame().title(), "good.cab - Orvia Firmware Update");
    EXPECT_EQ(TmpEntries(), entries) << "the open cabinet's files and nothing else";
    EXPECT_FALSE(fs::exists(Path("evil.txt")));
    EXPECT_FALSE(fs::exists(Path("evil.sh")));
  }
  EXPECT_EQ(recent_.files, std::vector<std::string>{opened});
}

TEST_F(DocumentTest, NothingIsOpenedWhileAnUpdateIsPending) {
  ASSERT_TRUE(program_->OpenFile(WritePackage("plain", StandardModules())));
  UpdateJob job;
  program_->worker().QueueJob(&job, nullptr);
  EXPECT_FALSE(program_->OpenFile(Path("other.dld")));
  EXPECT_FALSE(Doc().OnNewDocument(ProgramPath()));
  EXPECT_FALSE(program_->CanClose());
  EXPECT_FALSE(program_->view().IsCommandEnabled(kCmdOpen));
  EXPECT_EQ(Doc().package().modules().Count(), 2u);
  program_->worker().RunRound();  // runs the job
  EXPECT_TRUE(program_->CanClose());
}

// A run ended by a signal leaves its unpacked cabinet; the next start
// removes it.
TEST_F(DocumentTest, TheNextStartRemovesTheCabinetOfAKilledRun) {
  const std::string cabinet = WriteCabinet("fw.cab", StandardModules());
  // A member as deep as a name can reach: 127 folders and a file.
  std::string deep;
  for (int i = 0; i < 127; ++i) deep += "a\\";
  deep += "f";
  ASSERT_EQ(deep.size(), kMaxMemberName);
  std::vector<test::CabinetMember> members{{"firmware.dld", PackageText(StandardModules())}, {deep, "deep"}};
  test::WriteBytes(cabinet, test::CabinetBytes(members));
  // The child unpacks as a document does; threads do not survive a fork.
  qztest::BlockingChild killed([&](qztest::ChildLink& link) {
    TemporaryFiles unpacked;
    std::string error;
    if (!MakeExtractionFolder(cabinet, unpacked) || !ExtractCabinet(cabinet, unpacked, error)) return 1;
    link.Ready(unpacked.folder);
    link.WaitForRelease();
    return 0;
  });
  ASSERT_TRUE(killed.WaitReady());
  killed.Kill();
  ASSERT_GT(TmpEntries(), 127u);
  ASSERT_TRUE(program_->InitInstance({}));
  EXPECT_EQ(TmpEntries(), 0u);
}

// A run killed while it showed a note leaves the note's folder; the next
// start removes it, and leaves the notes of a program that still runs.
TEST_F(DocumentTest, TheNextStartRemovesTheNotesOfAKilledRun) {
  qztest::BlockingChild killed([&](qztest::ChildLink& link) {
    TemporaryFiles notes;
    if (!MakeNotesFolder(notes)) return 1;
    test::WriteText(notes.folder + "/Firmware Notes.txt", "Read me first.");
    link.Ready(notes.folder);
    link.WaitForRelease();
    return 0;
  });
  const std::string left = killed.WaitReady().value_or("");
  ASSERT_FALSE(left.empty());
  killed.Kill();
  qztest::BlockingChild running([&](qztest::ChildLink& link) {
    TemporaryFiles notes;
    if (!MakeNotesFolder(notes)) return 1;
    link.Ready(notes.folder);
    link.WaitForRelease();
    RemoveTemporaryFiles(notes);
    return 0;
  });
  const std::string live = running.WaitReady().value_or("");
  ASSERT_TRUE(fs::exists(left + "/Firmware Notes.txt"));
  ASSERT_TRUE(program_->InitInstance({}));
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(live)) << "a running program's notes stay";
  EXPECT_EQ(running.Release(), 0);
  EXPECT_EQ(TmpEntries(), 0u);
}

// ---- notes

const char kTextNote[] = "<note>Read me first.</note>";

// A text note goes into a private folder of its own in the temporary
// folder, never beside the package (whose folder may be read-only or
// shared): shown from there, a second showing beside the first, and all of
// it removed when the document closes.
TEST_F(DocumentTest, TextNoteIsWrittenIntoAFolderOfItsOwnShownAndRemovedLater) {
  const std::string package = WritePackage("plain", StandardModules(), "", kTextNote);
  const auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Path("plain"))) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> packageFiles = listing();
  fs::permissions(Path("plain"), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  ASSERT_TRUE(program_->OpenFile(package));
  ASSERT_EQ(notes_.documents.size(), 1u);
  const fs::path notes = notes_.documents[0];
  EXPECT_EQ(notes.filename(), "Firmware Notes.txt");
  EXPECT_EQ(notes.parent_path().parent_path(), fs::path(Path("tmp")));
  EXPECT_EQ(notes.parent_path().filename().string().rfind("jorvekt-notes.", 0), 0u) << notes;
  EXPECT_EQ(qztest::PermissionsOf(notes.parent_path().string()), 0700);
  EXPECT_EQ(test::ReadBytes(notes.string()), "Read me first.");
  EXPECT_TRUE(program_->view().IsCommandEnabled(kCmdFirmwareNotes));

  program_->view().OnCommand(kCmdFirmwareNotes);  // the same note again: a new file
  ASSERT_EQ(notes_.documents.size(), 2u);
  EXPECT_EQ(notes_.documents[1], (notes.parent_path() / "Firmware Notes(1).txt").string());
  EXPECT_EQ(listing(), packageFiles) << "nothing is written beside the package";

  Doc().OnCloseDocument();
  EXPECT_FALSE(fs::exists(notes.parent_path()));
  EXPECT_EQ(TmpEntries(), 0u);
  EXPECT_EQ(listing(), packageFiles);
  fs::permissions(Path("plain"), fs::perms::owner_all, fs::perm_options::add);
}

// The program ending (a signal) removes the notes at once; the unpacked
// files of the package stay for an update that may still run.
TEST_F(DocumentTest, NotesGoAtOnceWhenTheProgramIsEnding) {
  const std::string cabinet = Path("fw.cab");
  std::vector<test::CabinetMember> members{{"firmware.dld", PackageText(StandardModules(), "", kTextNote)}};
  for (const auto& m : StandardModules()) {
    members.push_back({m.name + "0.hex", test::HexFile({m.name + " code"})});
    members.push_back({m.name + "sum.hex", test::HexFile({"sum"})});
  }
  test::WriteBytes(cabinet, test::CabinetBytes(members));
  ASSERT_TRUE(program_->OpenFile(cabinet));
  ASSERT_TRUE(Doc().extracted());
  ASSERT_EQ(notes_.documents.size(), 1u);
  ASSERT_TRUE(fs::exists(notes_.documents[0]));
  Doc().RemoveNotesFiles();
  EXPECT_TRUE(Doc().notesFiles().folder.empty());
  EXPECT_FALSE(fs::exists(fs::path(notes_.documents[0]).parent_path()));
  EXPECT_TRUE(fs::exists(Doc().temporaryFiles().folder)) << "the unpacked package stays";
  Doc().OnCloseDocument();
  EXPECT_EQ(TmpEntries(), 0u);
}

TEST_F(DocumentTest, NotesAreNotShownByThemselvesInExpertModeOrWithoutPopup) {
  Doc().SetExpertMode(true);
  ASSERT_TRUE(program_->OpenFile(WritePackage("plain", StandardModules(), "", kTextNote)));
  EXPECT_THAT(notes_.documents, IsEmpty());
  Doc().SetExpertMode(false);
  ASSERT_TRUE(program_->OpenFile(
      WritePackage("quiet", StandardModules(), "<configure master-id=\"70\" popup-note=\"no\"/>", kTextNote)));
  EXPECT_THAT(notes_.documents, IsEmpty());
  EXPECT_THAT(notes_.texts, IsEmpty());
}

// No folder for the notes can be made (the temporary folder is gone): the
// note is shown as text, and nothing is written beside the package.
TEST_F(DocumentTest, NoteThatCannotBeWrittenIsShownAsText) {
  const std::string package = WritePackage("full", StandardModules(), "", kTextNote);
  const qztest::ScopedEnv gone("TMPDIR", Path("no-such-folder").c_str());
  ASSERT_TRUE(program_->OpenFile(package));
  EXPECT_THAT(notes_.documents, IsEmpty());
  EXPECT_THAT(notes_.texts, ElementsAre(std::make_pair(std::string("Firmware Notes.txt"), std::string("Read me first."))));
  EXPECT_FALSE(fs::exists(Path("full/Firmware Notes.txt")));
  EXPECT_FALSE(fs::exists(Path("no-such-folder")));
}

// A link beside the package at the note's name is neither written through
// nor replaced (nothing is written there). A note file written is 0644.
TEST_F(DocumentTest, ANoteIsNeverWrittenThroughALink) {
  qztest::ScopedUmask open(0);
  const std::string package = WritePackage("linked", StandardModules(), "", kTextNote);
  qztest::PlantedLink link(Path("linked/Firmware Notes.txt"), Path("created-by-note"),
                           qztest::PlantedLink::Target::kMissing);
  ASSERT_TRUE(link.ok());
  ASSERT_TRUE(program_->OpenFile(package));
  EXPECT_TRUE(link.TargetUntouched());
  EXPECT_TRUE(link.LinkKept());
  ASSERT_EQ(notes_.documents.size(), 1u);
  EXPECT_EQ(qztest::PermissionsOf(notes_.documents[0]), 0644);
}

TEST_F(DocumentTest, FileNotesAreOpenedOnlyInsideThePackageFolder) {
  fs::create_directories(Path("plain/docs"));
  test::WriteText(Path("plain/docs/notes.PDF"), "%PDF");
  test::WriteText(Path("plain/setup.sh"), "echo hi\n");
  test::WriteText(Path("outside.txt"), "secret");
  fs::create_symlink(Path("outside.txt"), Path("plain/link.txt"));
  struct Case {
    std::string file;
    std::string document;  // opened with the desktop's viewer
    std::string text;      // shown as text
    bool refused;
  } cases[] = {
      {"docs\\notes.PDF", Path("plain/docs/notes.PDF"), "", false},
      {"setup.sh", "", "echo hi\n", false},
      {Path("outside.txt"), "", "", true},         // absolute
      {"..\\outside.txt", "", "", true},           // climbs out
      {"link.txt", "", "", true},                  // a link that leads out
      {"docs", "", "", true},                      // a folder
      {"absent.txt", "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    notes_.documents.clear();
    notes_.texts.clear();
    rec_.messages.shown.clear();
    const std::string configure = "<configure master-id=\"70\" popup-note=\"yes\"/>";
    ASSERT_TRUE(program_->OpenFile(WritePackage("plain", StandardModules(), configure, "<note file=\"" + c.file + "\"/>")));
    EXPECT_EQ(notes_.documents, c.document.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.document});
    if (c.text.empty())
      EXPECT_THAT(notes_.texts, IsEmpty());
    else
      EXPECT_THAT(notes_.texts, ElementsAre(std::make_pair(fs::path(c.file).filename().string(), c.text)));
    EXPECT_EQ(MessageTexts(), c.refused ? std::vector<std::string>{"cannot show note"} : std::vector<std::string>{});
  }
}

TEST_F(DocumentTest, DocumentThatNoViewerOpensCannotBeShown) {
  notes_.opens = false;
  fs::create_directories(Path("plain"));
  test::WriteText(Path("plain/notes.pdf"), "%PDF");
  ASSERT_TRUE(program_->OpenFile(WritePackage("plain", StandardModules(), "", "<note file=\"notes.pdf\"/>")));
  EXPECT_THAT(notes_.documents, ElementsAre(Path("plain/notes.pdf")));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"cannot show note"});
  EXPECT_THAT(notes_.texts, IsEmpty());
}

// A text note that no viewer of the desktop opens is shown in the
// program's own text window, a file note as well as an inline one.
TEST_F(DocumentTest, TextNoteThatNoViewerOpensIsShownAsText) {
  notes_.opens = false;
  fs::create_directories(Path("plain"));
  test::WriteText(Path("plain/Notes.TXT"), "n");
  ASSERT_TRUE(program_->OpenFile(WritePackage("plain", StandardModules(), "", "<note file=\"Notes.TXT\"/>")));
  EXPECT_THAT(notes_.documents, ElementsAre(Path("plain/Notes.TXT")));
  EXPECT_THAT(MessageTexts(), IsEmpty());
  EXPECT_THAT(notes_.texts, ElementsAre(std::make_pair(std::string("Notes.TXT"), std::string("n"))));
  notes_.texts.clear();
  ASSERT_TRUE(program_->OpenFile(WritePackage("inline", StandardModules(), "", kTextNote)));
  EXPECT_THAT(MessageTexts(), IsEmpty());
  EXPECT_THAT(notes_.texts, ElementsAre(std::make_pair(std::string("Firmware Notes.txt"), std::string("Read me first."))));
}

TEST_F(DocumentTest, NotesInTheCabinetAreShownFromTheUnpackedFolder) {
  std::vector<test::CabinetMember> members{
      {"firmware.dld", PackageText(StandardModules(), "", "<note file=\"notes.htm\"/>")},
      {"notes.htm", "<html>notes</html>"}};
  for (const auto& m : StandardModules()) {
    members.push_back({m.name + "0.hex", test::HexFile({"c"})});
    members.push_back({m.name + "sum.hex", test::HexFile({"s"})});
  }
  test::WriteBytes(Path("n.cab"), test::CabinetBytes(members));
  ASSERT_TRUE(program_->OpenFile(Path("n.cab")));
  EXPECT_EQ(notes_.documents, std::vector<std::string>{Doc().temporaryFiles().folder + "/notes.htm"});
}

}  // namespace
}  // namespace jorvekt
