// Reading firmware packages into the package model; languages and update
// order.
#include "firmware_update/firmware_package.h"

#include <gmock/gmock.h>

#include "firmware_update/stand_access.h"
#include "firmware_update/tests/hex_fixtures.h"
#include "platform/testsupport/qz_testsupport.h"

namespace jorvekt {
namespace {

using test::HexFile;
using test::WriteText;
using ::testing::ElementsAre;

// Each test writes XML into one file in a temporary folder, reads it into the same
// CFirmwarePackage and checks the resulting model. Read supplies the firmware and package elements
// around a body, while ReadDocument takes a whole document, for cases about the root or the format
// version. Because package_ lives as long as the test, a second read in the same test also shows
// which values fall back to their defaults and which survive. The package language and the display
// id are set through free functions outside the package, so tests that change them must put them
// back.
class PackageTest : public ::testing::Test {
 protected:
  // The language outlives the fixture, so it is set to English before and after every test;
  // otherwise a test that ends in German would change which notes and descriptions the next one
  // gets.
  PackageTest() { SetPackageLanguage("ENG"); }
  ~PackageTest() override { SetPackageLanguage("ENG"); }

  // Writes the package text (inside <firmware version=...><package>) and
  // reads it.
  PackageReadResult Read(const std::string& packageBody, const std::string& format = "1.4") {
    // The body goes in unescaped, so it must be well-formed XML. The default format 1.4 lies above
    // the old formats that force the ext startup on every module.
    return ReadDocument("<firmware version=\"" + format + "\"><package version=\"P7\">" + packageBody +
                        "</package></firmware>");
  }
  PackageReadResult ReadDocument(const std::string& text) {
    // Every read overwrites the same file, and path_ keeps its name for tests that call the
    // package directly afterwards.
    path_ = dir_.Path("firmware.dld");
    WriteText(path_, text);
    return package_->ReadFile(path_);
  }
  // The lookup is case-sensitive: "Stand" and "stand" are two modules. Tests look a module up
  // again after each read instead of holding the pointer across it.
  CFirmwareModule* Module(const char* name) { return package_->modules().Find(name); }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    // This is the order of first appearance in the file, which is also what the indexes from
    // SortModulesByPriority refer to.
    for (std::size_t i = 0; i < package_->modules().Count(); ++i) names.push_back(package_->modules().At(i)->name());
    return names;
  }

  qztest::TempDir dir_;
  std::string path_;
  Ref<CFirmwarePackage> package_ = MakeRef<CFirmwarePackage>();
};

TEST_F(PackageTest, FormatVersions) {
  // One leading capital V is dropped and a missing version counts as 1.0. The rest is compared as
  // text, not as a number, so 1.60 is refused although 1.6 is accepted, and a leading blank is
  // enough to refuse 1.4.
  const struct {
    const char* firmware;
    PackageReadResult result;
    const char* format;
  } cases[] = {
      {"<firmware version=\"V1.6\"/>", PackageReadResult::kOk, "1.6"},
      {"<firmware version=\"1.0\"/>", PackageReadResult::kOk, "1.0"},
      {"<firmware/>", PackageReadResult::kOk, "1.0"},
      {"<firmware version=\"v1.6\"/>", PackageReadResult::kUnsupported, "v1.6"},
      {"<firmware version=\"1.7\"/>", PackageReadResult::kUnsupported, "1.7"},
      {"<firmware version=\"1.60\"/>", PackageReadResult::kUnsupported, "1.60"},
      {"<firmware version=\"2.0\"/>", PackageReadResult::kUnsupported, "2.0"},
      {"<firmware version=\" 1.4\"/>", PackageReadResult::kUnsupported, " 1.4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadDocument(c.firmware), c.result) << c.firmware;
    // A refused version is still stored, so the caller can name it in a message.
    EXPECT_EQ(package_->formatVersion(), c.format) << c.firmware;
    EXPECT_EQ(package_->modules().Count(), 0u);
  }
  // Parse can return false without setting an error, so a zero error alone does not mean success.
  std::uint32_t error = 0;
  const Ref<XmlElement> doc = MakeRef<XmlElement>(0);
  EXPECT_FALSE(package_->Parse(*doc, path_, error));
  EXPECT_EQ(error, 0u);  // no firmware root: the error stays as it was
}

TEST_F(PackageTest, WhatTheFileGives) {
  // Only a path that does not exist counts as missing. Whatever exists but yields no firmware root
  // is invalid, including the empty file, the folder and the device below.
  EXPECT_EQ(package_->ReadFile(dir_.Path("absent.dld")), PackageReadResult::kMissing);
  EXPECT_EQ(ReadDocument("<package version=\"1\"/>"), PackageReadResult::kInvalid);
  EXPECT_EQ(ReadDocument(""), PackageReadResult::kInvalid);
  EXPECT_EQ(ReadDocument("MSCF\x01\x02 not xml <firmware>"), PackageReadResult::kInvalid);
  EXPECT_EQ(ReadDocument("<firmware version=\"1.4\"></firmware>"), PackageReadResult::kOk);
  EXPECT_EQ(package_->modules().Count(), 0u);
  EXPECT_EQ(package_->ReadFile(dir_.path()), PackageReadResult::kInvalid);
  EXPECT_EQ(package_->ReadFile("/dev/null"), PackageReadResult::kInvalid);
}

TEST_F(PackageTest, ModulesOfTheSameNameMerge) {
  // Element and attribute names match in any case, module names do not. Banks and updates of a
  // repeated module add up, but its attributes are replaced even where the later element omits
  // them: priority 5 becomes the default 100. The module without a name is dropped.
  ASSERT_EQ(Read("<module name=\"Stand\" id=\"70\" version=\"V1.0\" priority=\"5\">"
                 "<hex-records><bank id=\"0\" file=\"a.hex\"/></hex-records><updates name=\"A\"/></module>"
                 "<module name=\"stand\"/>"
                 "<MODULE NAME=\"Stand\" version=\"V2.0\"><hex-records><bank id=\"1\" file=\"b.hex\"/></hex-records>"
                 "<updates name=\"B\"/></MODULE>"
                 "<module id=\"5\"/>"),
            PackageReadResult::kOk);
  EXPECT_THAT(Names(), ElementsAre("Stand", "stand"));
  CFirmwareModule* stand = Module("Stand");
  EXPECT_EQ(stand->id(), -1);  // the later element's missing id
  EXPECT_EQ(stand->version(), "V2.0");
  EXPECT_EQ(stand->priority(), 100);
  EXPECT_EQ(stand->GetBankListText(), "0, 1");
  EXPECT_EQ(stand->updates().size(), 2u);
  EXPECT_EQ(package_->packageVersion(), "P7");
  EXPECT_EQ(GetLastPackageVersion(), "P7");
}

TEST_F(PackageTest, ModuleAttributesAndDefaults) {
  // Numbers are read up to the first character that does not fit, so " -4x" gives -4 and "abc"
  // gives 0, which differs from the default 100 of a missing priority. Banks with id -1, 256 or no
  // id are dropped. The updates entry without a name is dropped too.
  ASSERT_EQ(Read("<module name=\"M\" id=\" -4x\" priority=\"abc\" update-startup=\"EXT\" check-num-banks=\"Yes\">"
                 "<hex-records><bank id=\"2\" file=\"b2.hex\"/><bank id=\"0\"/><bank id=\"-1\" file=\"n.hex\"/>"
                 "<bank file=\"none.hex\"/><bank id=\"256\" file=\"far.hex\"/><checksum file=\"c1.hex\"/></hex-records>"
                 "<hex-records><checksum file=\"c2.hex\"/></hex-records>"
                 "<hex-records><bank id=\"1\" file=\"\\abs\\b1.hex\"/></hex-records>"
                 "<updates name=\"AB\"/><updates name=\"BA\"/><updates type=\"boot\"/>"
                 "<updates name=\"\xff\xff\"/></module>"
                 "<module name=\"N\" update-startup=\"int\" check-num-banks=\"1\"/>"),
            PackageReadResult::kOk);
  CFirmwareModule* m = Module("M");
  EXPECT_EQ(m->id(), -4);
  EXPECT_EQ(m->priority(), 0);
  EXPECT_TRUE(m->extStartup());
  EXPECT_TRUE(m->checkNumBanks());
  // The list is indexed by bank id, so the highest kept id, 2, makes three entries. The assertion
  // must stop the test before the entries are read.
  ASSERT_EQ(m->bankFiles().size(), 3u);
  const std::string folder = dir_.path() + "\\";
  EXPECT_EQ(m->bankFiles()[0], folder);  // a bank without a file still gets the folder
  // A name that starts with a backslash is taken as absolute and gets no folder in front.
  EXPECT_EQ(m->bankFiles()[1], "\\abs\\b1.hex");
  EXPECT_EQ(m->bankFiles()[2], folder + "b2.hex");
  EXPECT_EQ(m->checksumFile(), folder + "c2.hex");  // the last hex-records with a checksum
  ASSERT_EQ(m->updates().size(), 1u);             // BA has the key of AB; a negative key is dropped
  EXPECT_EQ(m->updates().entries().begin()->second->text, "AB");
  EXPECT_EQ(m->version(), "not available");       // bank 0 is the folder: no HEX version
  CFirmwareModule* n = Module("N");
  EXPECT_FALSE(n->extStartup());
  // "Yes" switches this check on for M, but "1" does not count as yes.
  EXPECT_FALSE(n->checkNumBanks());
  EXPECT_EQ(n->version(), "");  // without banks the version stays empty
  EXPECT_EQ(n->id(), -1);
}

TEST_F(PackageTest, OlderFormatsMarkEveryModuleExt) {
  // Up to format 1.2 the attribute is ignored, so even "no" ends up as ext. From 1.3 on the
  // attribute decides, and a module without it is not ext.
  for (const char* format : {"1.0", "1.2", "V1.2"}) {
    ASSERT_EQ(Read("<module name=\"A\"/><module name=\"B\" update-startup=\"no\"/>", format), PackageReadResult::kOk);
    EXPECT_TRUE(Module("A")->extStartup()) << format;
    EXPECT_TRUE(Module("B")->extStartup()) << format;
  }
  ASSERT_EQ(Read("<module name=\"A\"/><module name=\"B\" update-startup=\"ext\"/>", "1.3"), PackageReadResult::kOk);
  EXPECT_FALSE(Module("A")->extStartup());
  EXPECT_TRUE(Module("B")->extStartup());
}

TEST_F(PackageTest, VersionFromTheFirstBankFile) {
  WriteText(dir_.Path("b0.hex"), HexFile({"header", "release V3.14 build"}));
  WriteText(dir_.Path("plain.hex"), HexFile({"no text"}));
  // The version is the V3.14 inside the text of bank 0, without the words around it. A version
  // attribute wins over the file, as C shows, and D gets nothing from the same file because it is
  // listed as bank 1.
  ASSERT_EQ(Read("<module name=\"A\"><hex-records><bank id=\"0\" file=\"b0.hex\"/></hex-records></module>"
                 "<module name=\"B\"><hex-records><bank id=\"0\" file=\"plain.hex\"/></hex-records></module>"
                 "<module name=\"C\" version=\"V1.0\"><hex-records><bank id=\"0\" file=\"b0.hex\"/></hex-records>"
                 "</module><module name=\"D\"><hex-records><bank id=\"1\" file=\"b0.hex\"/></hex-records></module>"),
            PackageReadResult::kOk);
  EXPECT_EQ(Module("A")->version(), "V3.14");
  EXPECT_EQ(Module("B")->version(), "not available");
  EXPECT_EQ(Module("C")->version(), "V1.0");
  EXPECT_EQ(Module("D")->version(), "not available");  // entry 0 is empty
}

TEST_F(PackageTest, UpdateOrderByPriority) {
  ASSERT_EQ(Read("<module name=\"first\" priority=\"5\"/><module name=\"second\"/>"
                 "<module name=\"third\" priority=\"5\"/><module name=\"fourth\" priority=\"-2\"/>"),
            PackageReadResult::kOk);
  // Lower numbers come first: -2, then 5 and 5, then the default 100. Equal priorities keep their
  // file order, so index 0 stays ahead of index 2.
  EXPECT_THAT(package_->SortModulesByPriority(), ElementsAre(3, 0, 2, 1));
}

TEST_F(PackageTest, ConfigureOptions) {
  // The display id is shared by the whole process, so it is reset here and again at the end.
  ResetStandDisplay();
  // The options differ in what switches them on: skip-update-module needs only to be present,
  // while format-modules needs an enabled value as well.
  ASSERT_EQ(Read("<configure master-id=\"71\" popup-note=\"no\">"
                 "<save-and-restore enabled=\"true\"/><set-to-defaults enabled=\"y\"/>"
                 "<format-modules/><skip-update-module/><mic-display display-id=\"75\" specs=\"x\"/></configure>"),
            PackageReadResult::kOk);
  EXPECT_TRUE(package_->saveAndRestore());
  EXPECT_TRUE(package_->setToDefaults());
  EXPECT_FALSE(package_->formatModules());  // present without enabled
  EXPECT_TRUE(package_->skipUpdateModule());
  EXPECT_EQ(package_->masterId(), 71);
  EXPECT_FALSE(package_->popupNote());
  EXPECT_TRUE(IsDisplayId(75));

  // A new read starts the package options from their defaults, so nothing of the first configure
  // element remains: the master id is 70 again.
  ASSERT_EQ(Read("<configure popup-note=\"no\"><mic-display display-id=\"OFF\"/></configure>"),
            PackageReadResult::kOk);
  EXPECT_EQ(package_->masterId(), 70);
  EXPECT_TRUE(package_->popupNote());  // popup-note counts only with master-id
  EXPECT_FALSE(package_->saveAndRestore());
  EXPECT_FALSE(package_->skipUpdateModule());
  EXPECT_TRUE(IsDisplayId(-1));

  // The display id, unlike the package options, is not reset by a read. Only a mic-display element
  // changes it, and one without a usable id turns it to -1.
  SetDisplayId(12);
  ASSERT_EQ(Read("<configure/>"), PackageReadResult::kOk);
  EXPECT_TRUE(IsDisplayId(12));  // without mic-display the setting stays
  ASSERT_EQ(Read("<configure><mic-display/></configure>"), PackageReadResult::kOk);
  EXPECT_TRUE(IsDisplayId(-1));
  ResetStandDisplay();
}

TEST_F(PackageTest, NotesAndDescriptionsByLanguage) {
  WriteText(dir_.Path("notes.txt"), "n");
  // The first entry of a language wins, and "ger" and "deu" are the same language. A note or
  // description without lang counts as English, so the file note comes before "later English".
  ASSERT_EQ(Read("<note lang=\"ger\">Deutsch</note><note lang=\"deu\">zweite</note><note lang=\"fra\">fr</note>"
                 "<note file=\"notes.txt\"/><note lang=\"eng\">later English</note><note/>"
                 "<module name=\"M\"><description lang=\"GER\">Fokus</description>"
                 "<description>Focus</description><description lang=\"eng\">second</description></module>"
                 "<module name=\"N\"><description lang=\"ger\"/></module><module name=\"O\"/>"),
            PackageReadResult::kOk);
  ASSERT_TRUE(package_->HasNotes());
  Ref<PackageNote> note = package_->GetPackageNotes();
  ASSERT_TRUE(note);
  EXPECT_EQ(note->kind, PackageNote::kFile);
  EXPECT_EQ(note->text, dir_.path() + "\\notes.txt");
  EXPECT_EQ(Module("M")->GetModuleDescription(), "Focus");
  // No description at all gives nullopt, which callers can tell from a description that is present
  // but empty.
  EXPECT_EQ(Module("O")->GetModuleDescription(), std::nullopt);

  ASSERT_TRUE(SetPackageLanguage("DEU"));
  EXPECT_EQ(GetPackageLanguage(), kTagGerman);
  note = package_->GetPackageNotes();
  EXPECT_EQ(note->kind, PackageNote::kText);
  EXPECT_EQ(note->text, "Deutsch");
  EXPECT_EQ(Module("M")->GetModuleDescription(), "Fokus");
  EXPECT_EQ(Module("N")->GetModuleDescription(), "");  // an empty German description

  // The call returns false but still changes the setting. Texts then fall back to English, even
  // though the package has a French note.
  EXPECT_FALSE(SetPackageLanguage("FRA"));
  EXPECT_EQ(GetPackageLanguage(), kTagOtherLanguage);
  EXPECT_EQ(Module("M")->GetModuleDescription(), "Focus");
  EXPECT_EQ(package_->GetPackageNotes()->kind, PackageNote::kFile);
}

TEST_F(PackageTest, NotesThatCannotBeKept) {
  const std::string longName(300, 'n');
  // The first note's 300-character file name does not fit and the second has neither text nor
  // file, so both are dropped and the package looks as if it had no notes.
  ASSERT_EQ(Read("<note file=\"" + longName + "\"/><note lang=\"ger\"/>"), PackageReadResult::kOk);
  EXPECT_FALSE(package_->HasNotes());
  EXPECT_FALSE(package_->GetPackageNotes());
}

TEST_F(PackageTest, FileNamesThatDoNotFitMarkTheModule) {
  const std::string longName(300, 'b');
  // Unlike a note, a bank or checksum file that does not fit is not dropped silently. The mark is
  // set per module, so O stays usable beside M and N.
  ASSERT_EQ(Read("<module name=\"M\"><hex-records><bank id=\"0\" file=\"" + longName +
                 "\"/></hex-records></module><module name=\"N\"><hex-records><checksum file=\"" + longName +
                 "\"/></hex-records></module><module name=\"O\"><hex-records><bank id=\"0\" file=\"o.hex\"/>"
                 "</hex-records></module>"),
            PackageReadResult::kOk);
  EXPECT_TRUE(Module("M")->hasUnresolvedPath());
  EXPECT_EQ(Module("M")->bankFiles()[0], longName);  // kept as written, never the folder
  EXPECT_TRUE(Module("N")->hasUnresolvedPath());
  EXPECT_FALSE(Module("O")->hasUnresolvedPath());
}

TEST_F(PackageTest, AliasTable) {
  // An alias needs an id that is not negative, a name and an alias text; the last four entries
  // each lack one of these and are ignored. Names match in any case, so "foc" is a duplicate of
  // "FOC" for id 71.
  ASSERT_EQ(Read("<aliases><alias-module id=\"71\" name=\"FOC\" alias=\"Focus\"/>"
                 "<alias-module id=\"71\" name=\"foc\" alias=\"Second\"/>"
                 "<alias-module id=\"72\" name=\"LDR\" alias=\"Stage\" type=\"boot\"/>"
                 "<alias-module id=\"-1\" name=\"X\" alias=\"Y\"/><alias-module name=\"Z\" alias=\"Y\"/>"
                 "<alias-module id=\"73\" alias=\"Y\"/><alias-module id=\"73\" name=\"W\"/></aliases>"),
            PackageReadResult::kOk);
  const Ref<AliasTable> aliases = package_->aliases();
  ASSERT_TRUE(aliases);
  Ref<ModuleNameEntry> entry = aliases->FindAlias(71, "Foc");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->text, "Focus");  // the first alias stays
  EXPECT_FALSE(entry->boot);
  // The key does not depend on letter order, so the lookup must compare the names as well;
  // otherwise "COF" would return the alias of "FOC".
  EXPECT_FALSE(aliases->FindAlias(71, "COF"));  // same key, other name
  EXPECT_FALSE(aliases->FindAlias(72, "FOC"));
  entry = aliases->FindAlias(72, "LDR");
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->boot);
  EXPECT_TRUE(aliases->HasAlias("ldr"));
  EXPECT_FALSE(aliases->HasAlias("X"));
  EXPECT_FALSE(aliases->HasAlias("Z"));
  EXPECT_FALSE(aliases->HasAlias("W"));

  // An empty aliases element still creates a table. Without the element there is none, and the
  // table of the previous read is gone, so callers must check for null.
  ASSERT_EQ(Read("<aliases/>"), PackageReadResult::kOk);
  EXPECT_TRUE(package_->aliases());
  ASSERT_EQ(Read(""), PackageReadResult::kOk);
  EXPECT_FALSE(package_->aliases());
}

TEST_F(PackageTest, TicketIsAPlainNumber) {
  // The whole text must be digits, optionally followed by a point and more digits. A sign, blank,
  // exponent or bare trailing point gives 0, so a result of 0 can also mean an unreadable ticket.
  const struct {
    const char* ticket;
    float value;
  } cases[] = {{"1.5", 1.5f}, {"2", 2.0f},  {"0", 0.0f},    {"-1.5", 0.0f}, {"1.5x", 0.0f},
               {" 1.5", 0.0f}, {"1.", 0.0f}, {"1e3", 0.0f},  {"", 0.0f},     {"0x10", 0.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(ParseTicketValue(c.ticket), c.value) << c.ticket;
  // Here the first update-intro counts, not the last as with a checksum file.
  ASSERT_EQ(Read("<module name=\"M\"><update-intro ticket=\"1.25\"/><update-intro ticket=\"9\"/></module>"
                 "<module name=\"N\"><update-intro/></module>"),
            PackageReadResult::kOk);
  EXPECT_FLOAT_EQ(Module("M")->ticketValue(), 1.25f);
  EXPECT_FLOAT_EQ(Module("N")->ticketValue(), 0.0f);
}

TEST_F(PackageTest, ClearKeepsTheVersionTexts) {
  ASSERT_EQ(Read("<configure master-id=\"60\"><save-and-restore enabled=\"t\"/></configure>"
                 "<aliases/><note>x</note><module name=\"M\"/>"),
            PackageReadResult::kOk);
  // Clear drops the content and puts the options back to their defaults, here master id 60 to 70,
  // but the two version texts remain readable.
  package_->Clear();
  EXPECT_EQ(package_->modules().Count(), 0u);
  EXPECT_FALSE(package_->aliases());
  EXPECT_FALSE(package_->HasNotes());
  EXPECT_EQ(package_->masterId(), 70);
  EXPECT_FALSE(package_->saveAndRestore());
  EXPECT_EQ(package_->packageVersion(), "P7");
  EXPECT_EQ(package_->formatVersion(), "1.4");
}

TEST_F(PackageTest, UpdateMarksAreClearedTogether) {
  ASSERT_EQ(Read("<module name=\"A\"/><module name=\"B\"/>"), PackageReadResult::kOk);
  Module("A")->Select();
  Module("A")->SetHandled();
  // The verdict shares the state value with the selected and handled marks. Selecting B must not
  // disturb its verdict, and clearing the marks must leave exactly the verdict behind, while A,
  // which has none, returns to 0.
  Module("B")->SetVerdict(kVerdictSame);
  Module("B")->Select();
  package_->ClearUpdateMarks();
  EXPECT_EQ(Module("A")->state(), 0u);
  EXPECT_EQ(Module("B")->state(), kVerdictSame);
}

}  // namespace
}  // namespace jorvekt
