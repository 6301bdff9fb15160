// Procedure files: the layout written, the values read back (byte- and
// value-exact round trips), the defaults of missing keys, and the stand's
// table programmed after a load.

#include <fstream>
#include <iterator>
#include <sstream>

#include "app_common/procedures/tests/ujo2_test_kit.h"
#include "platform/ini.h"
#include "platform/testsupport/file_replacements.h"
#include "platform/testsupport/temp_dir.h"

namespace {

using namespace ujo2test;

// Opened in binary mode so that line ends and NUL characters arrive unchanged. A file that cannot
// be opened gives an empty string, not an error.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of the statement, so the text is in the file before
// the engine opens it. A file already there is replaced.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The text has the shape of pattern, where '9' stands for any digit.
bool HasShape(const std::string& text, const std::string& pattern) {
  // Equal lengths are checked first, which keeps pattern[i] in range below. "12:05:59" fits
  // "99:99:99", while "1:05:59" already fails here.
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (pattern[i] == '9' ? !digit : text[i] != pattern[i]) return false;
  }
  return true;
}

// Splits at '\n' and drops it. The line end that closes the last line adds no empty entry:
// "a\nb\n" gives two lines, which the line counts below depend on.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The file without its time and date lines.
std::string WithoutTimestamps(const std::string& text) {
  // rfind with start 0 can match only at the beginning of a line, so a line that merely contains
  // the words is kept.
  std::string out;
  for (const std::string& line : Lines(text))
    if (line.rfind("Time File generated=", 0) != 0 && line.rfind("Date File generated=", 0) != 0) out += line + "\n";
  return out;
}

// Adds a temporary directory and a data generator to the engine kit. GoogleTest builds a new
// object for each test, so neither files nor engine state pass from one test to the next.
class ProcedureFilesTest : public EngineTest {
 protected:
  // An engine whose records differ from the defaults in every field.
  static void Fill(CUJO2VerfahrensUmschaltung& e) {
    for (int ob = 1; ob <= 6; ++ob) {
      for (int m = 1; m <= 4; ++m) {
        // k runs from 11 to 64 and is different for each pair, so swapped records show up. For
        // objective 3 and method 2, k is 32: allowed, lamp 288, disc hole 3, aperture 32,
        // polariser 0, IC disc hole 1, fine position -32 and cube 2.
        const int k = ob * 10 + m;
        e.SetMethodAllowed(ob, m, (k % 3) != 0);
        // Selects one method per objective: method 2 for objective 1, method 1 for objective 4.
        e.SetMethodSelected(ob, m, m == (ob % 4) + 1);
        e.SetLampValue(ob, m, k * 9);
        e.SetCondensorHead(ob, m, "R15  NA=0.50");
        // The blanks inside this text and inside the condenser head must survive the file; only
        // blanks around a value may be lost.
        e.SetCondensorData(ob, m, "P H" + std::to_string(m), 1 + k % 6, k, k % 2);
        // From k = 41 on the fine position lies below -40, so the file must also carry values that
        // the getter would clamp.
        e.SetICDisc(ob, m, 1 + k % 4, "IC " + std::to_string(k), -k);
        e.SetFilterCube(ob, m, 1 + (k + 1) % 4, "Cube" + std::to_string(k));
      }
    }
  }

  std::string Path(const char* name) const { return dir.Path(name); }

  qztest::TempDir dir;
};

TEST_F(ProcedureFilesTest, SavingWritesTheGeneralDataAndTwentyFourMethodSections) {
  kit.engine.SaveProcedureToFile(Path("a.ver"));
  const std::vector<std::string> lines = Lines(ReadText(Path("a.ver")));
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], "[GeneralData]");
  EXPECT_EQ(lines[1], "Description=Orvia REVAR2 Verfahrensumschaltung");
  EXPECT_TRUE(HasShape(lines[2], "Time File generated=99:99:99")) << lines[2];
  EXPECT_TRUE(HasShape(lines[3], "Date File generated=99/99/99")) << lines[3];
  EXPECT_EQ(lines[4], "What means OB in DataFor_OB(1)_VE(1)=Means the objective revolver hole where the actual "
                      "objective is located!");
  EXPECT_EQ(lines[5], "What means VE in DataFor_OB(1)_VE(1)=Means the procedure! BF = Brightfield; DF = Darkfield; "
                      "PH = Phase Contrast; IC = Interference Contrast");
  EXPECT_EQ(lines[6], ">=============================================");

  std::vector<std::string> sections;
  // front() needs a non-empty line, so this loop relies on a layout without blank lines.
  for (const std::string& line : lines)
    if (line.front() == '[') sections.push_back(line);
  // One general section plus 6 objectives times 4 methods.
  ASSERT_EQ(sections.size(), 25u);
  EXPECT_EQ(sections[1], "[DataFor_OB(1)_VE(BF)]");
  EXPECT_EQ(sections[2], "[DataFor_OB(1)_VE(DF)]");
  EXPECT_EQ(sections[3], "[DataFor_OB(1)_VE(PH)]");
  EXPECT_EQ(sections[4], "[DataFor_OB(1)_VE(IC)]");
  EXPECT_EQ(sections[24], "[DataFor_OB(6)_VE(IC)]");

  // One section whole: the defaults, in the key order of the format.
  const std::vector<std::string> firstSection(lines.begin() + 8, lines.begin() + 24);
  EXPECT_EQ(firstSection, (std::vector<std::string>{
                              "LochNumber=1", "Description=??", "VerfahrenErlaubt=1", "VerfahrenSelected=0",
                              "CondensorDisc_Description=??", "CondensorDisc_LochNumber=4",
                              "CondensorDisc_AperturDiaphragm=20", "CondensorDisc_PolFilterPosition=0",
                              "FluoQube_Description=??", "FluoQube_LochNumber=3", "ICDisc_Description=??",
                              "ICDisc_LochNumber=2", "ICDisc_FeinEinstellung=0", "LampBrightness=9000",
                              "CondensorHead=R1 (DRY)", ">============================================="}));
  // Seven general lines, then 24 sections of 17 lines each (header, fifteen keys, separator): 415
  // in all, so nothing else may be written.
  EXPECT_EQ(lines.size(), 7u + 24u * 17u);
}

TEST_F(ProcedureFilesTest, ASavedFileLoadsValueExactAndSavesAgainByteExact) {
  CUJO2VerfahrensUmschaltung& a = kit.engine;
  Fill(a);
  // Puts a few chosen values over the generated ones; the negative lamp value below shows that the
  // sign survives the file.
  a.SetCondensorData(4, kMethodDF, "PH1", 2, 40, 1);
  a.SetLampValue(2, kMethodIC, -12);
  a.SaveProcedureToFile(Path("a.ver"));

  // A second engine with no links to a stand, so the load fills its records alone and cannot take
  // values over from the first.
  CUJO2VerfahrensUmschaltung b;
  b.LoadProcedureFromFile(Path("a.ver"));
  EXPECT_FALSE(a.DiffersFrom(b));
  // Reads three of the fields one by one, so the round trip does not rest on DiffersFrom alone.
  for (int ob = 1; ob <= 6; ++ob)
    for (int m = 1; m <= 4; ++m) {
      EXPECT_EQ(b.GetLampValue(ob, m), a.GetLampValue(ob, m));
      EXPECT_EQ(b.GetCondensorDiscDescription(ob, m), a.GetCondensorDiscDescription(ob, m));
      EXPECT_EQ(b.IsMethodSelected(ob, m), a.IsMethodSelected(ob, m));
    }
  EXPECT_EQ(b.GetLampValue(2, kMethodIC), -12);
  b.SaveProcedureToFile(Path("b.ver"));
  // The time and date lines are left out because the clock may move on between the two saves.
  EXPECT_EQ(WithoutTimestamps(ReadText(Path("b.ver"))), WithoutTimestamps(ReadText(Path("a.ver"))));
}

// A load inside a write batch reads what the batch has written.
TEST_F(ProcedureFilesTest, ALoadInsideAWriteBatchSeesItsWrites) {
  CUJO2VerfahrensUmschaltung& a = kit.engine;
  Fill(a);
  a.SetLampValue(2, kMethodIC, -12);
  // The batch stays open until the end of the test, so the load below runs before the batch is
  // closed.
  plat::ProfileWriteBatch batch;
  a.SaveProcedureToFile(Path("a.ver"));
  CUJO2VerfahrensUmschaltung b;
  b.LoadProcedureFromFile(Path("a.ver"));
  EXPECT_FALSE(a.DiffersFrom(b));
  EXPECT_EQ(b.GetLampValue(2, kMethodIC), -12);
}

TEST_F(ProcedureFilesTest, UnclampedValuesAreWrittenAsStored) {
  CUJO2VerfahrensUmschaltung& e = kit.engine;
  // Values only the file reader can store: fine position, holes and
  // polariser out of their ranges.
  WriteText(Path("odd.ver"), "[DataFor_OB(3)_VE(PH)]\nICDisc_FeinEinstellung=-70\nCondensorDisc_PolFilterPosition=5\n"
                             "FluoQube_LochNumber=9\nCondensorDisc_LochNumber=12\n");
  // The loader bypasses the setters' ranges: SetCondensorData would have turned hole 12 into 1,
  // but here it stays 12.
  e.LoadProcedureFromFile(Path("odd.ver"));
  EXPECT_EQ(e.GetICDiscFinePos(3, kMethodPH), -40) << "read clamped";
  EXPECT_EQ(e.GetPolarisator(3, kMethodPH), 5);
  EXPECT_EQ(e.GetCondensorDiscHole(3, kMethodPH), 12);
  e.SaveProcedureToFile(Path("odd2.ver"));
  const std::string text = ReadText(Path("odd2.ver"));
  // The save must write the stored -70, not the -40 the getter gives; otherwise loading and saving
  // a file would change it.
  EXPECT_NE(text.find("ICDisc_FeinEinstellung=-70\n"), std::string::npos);
  EXPECT_NE(text.find("CondensorDisc_PolFilterPosition=5\n"), std::string::npos);
  EXPECT_NE(text.find("FluoQube_LochNumber=9\n"), std::string::npos);
}

TEST_F(ProcedureFilesTest, MissingKeysReadTheirDefaultsAndFlagsReadAsNumbers) {
  // Each section covers a different case: a number and a description without flags, a flag written
  // as a word beside a flag of 2, and a flag with a leading blank and trailing text, of which 7 is
  // read.
  WriteText(Path("part.ver"), "[DataFor_OB(2)_VE(DF)]\nLochNumber=2\nDescription=20x\n"
                              "[DataFor_OB(2)_VE(PH)]\nVerfahrenErlaubt=TRUE\nVerfahrenSelected=2\n"
                              "[DataFor_OB(2)_VE(IC)]\nVerfahrenErlaubt= 7x\n");
  CUJO2VerfahrensUmschaltung& e = kit.engine;
  e.LoadProcedureFromFile(Path("part.ver"));
  EXPECT_FALSE(e.IsMethodAllowed(2, kMethodDF)) << "missing: \"FALSE\"";
  EXPECT_FALSE(e.IsMethodAllowed(2, kMethodPH)) << "\"TRUE\" has no digits";
  EXPECT_TRUE(e.IsMethodSelected(2, kMethodPH)) << "2 is not 0";
  EXPECT_TRUE(e.IsMethodAllowed(2, kMethodIC));
  EXPECT_FALSE(e.IsMethodAllowed(2, kMethodBF));
  // All four method sections of an objective write the same number and description, in the order
  // BF, DF, PH, IC. The "20x" and the 2 of the darkfield section are therefore overwritten by the
  // defaults of the IC section.
  EXPECT_EQ(e.GetObjectiveDescription(2), "-?-") << "the IC section, read last, has none";
  EXPECT_EQ(e.GetObjectiveNumber(2), 1);
  // The defaults for a key not in the file differ from those of a new engine: lamp 6000 instead of
  // 9000, aperture 50 instead of 20, disc hole 1 instead of 4.
  EXPECT_EQ(e.GetLampValue(2, kMethodDF), 6000);
  EXPECT_EQ(e.GetApertureValue(2, kMethodDF), 50);
  EXPECT_EQ(e.GetCondensorDiscHole(2, kMethodDF), 1);
  EXPECT_EQ(e.GetCondensorHead(2, kMethodDF), "-?-");
  // Objective 5 has no section at all and gets the same defaults as a section with keys left out.
  EXPECT_EQ(e.GetFilterCubeDescription(5, kMethodBF), "-?-");
  EXPECT_EQ(e.GetICDiscFinePos(5, kMethodBF), 0);
  EXPECT_EQ(e.GetObjectiveNumber(0), 0) << "record 0 is not read";
  EXPECT_EQ(e.GetLampValue(1, 0), 9000) << "method 0 is not read";
}

TEST_F(ProcedureFilesTest, SavingIntoAnExistingFileKeepsItsOtherKeys) {
  WriteText(Path("old.ver"), "[Notes]\nAuthor=me\n[DataFor_OB(1)_VE(BF)]\nLampBrightness=1\nComment=keep\n");
  kit.engine.SaveProcedureToFile(Path("old.ver"));
  const std::string text = ReadText(Path("old.ver"));
  EXPECT_NE(text.find("[Notes]\nAuthor=me\n"), std::string::npos);
  EXPECT_NE(text.find("Comment=keep\n"), std::string::npos);
  EXPECT_NE(text.find("LampBrightness=9000\n"), std::string::npos);
  // The old value must be gone: a second LampBrightness line added after the first would pass the
  // check above but not this one.
  EXPECT_EQ(text.find("LampBrightness=1\n"), std::string::npos);
}

// However many keys a save writes, the file is replaced once.
TEST_F(ProcedureFilesTest, SavingReplacesTheFileOnce) {
  WriteText(Path("a.ver"), "[Notes]\nAuthor=me\n");
  // Counts how often the directory's files are replaced while the save runs, listed by file name.
  // A save that wrote key by key to the disk would give a count in the hundreds.
  const int replaced =
      qztest::ReplacementsDuring(dir.path(), [&] { kit.engine.SaveProcedureToFile(Path("a.ver")); })["a.ver"];
  EXPECT_EQ(replaced, 1);
  const std::vector<std::string> lines = Lines(ReadText(Path("a.ver")));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "[Notes]");
  EXPECT_EQ(lines[2], "[GeneralData]");
  // The two lines of the old section stay in front, followed by the 415 lines of a complete save.
  EXPECT_EQ(lines.size(), 2u + 7u + 24u * 17u);
}

// Values read as the profile reader gives them with a 500-character buffer,
// from the file a kit path names.
TEST_F(ProcedureFilesTest, LoadedTextsAreCutLikeTheProfileReadersAndKitPathsAreMapped) {
  const std::string longText(600, 'd');
  // Section and key are found whatever their case, and blanks around the key and the value are
  // dropped. The length 27 is needed because a string built from the bare literal would end at the
  // NUL, losing "cd" and the line end.
  WriteText(Path("Table.ver"), "[dataFOR_ob(1)_ve(bf)]\n  CondensorHead =  " + longText + "  \n" +
                                   std::string("FluoQube_Description=ab\0cd\n", 27) + "LampBrightness=2600\n");
  CUJO2VerfahrensUmschaltung& e = kit.engine;
  // The file is Table.ver, reached here with a backslash and in capitals, so the path must be
  // mapped to the real name.
  e.LoadProcedureFromFile(dir.path() + "\\TABLE.VER");
  // A buffer of 500 characters holds 499 and the closing NUL. In the same way the cube description
  // ends at the NUL inside it.
  EXPECT_EQ(e.GetCondensorHead(1, kMethodBF), longText.substr(0, 499));
  EXPECT_EQ(e.GetFilterCubeDescription(1, kMethodBF), "ab");
  EXPECT_EQ(e.GetLampValue(1, kMethodBF), 2600);
  // "0" is not treated as an empty path: the load runs, finds no values and puts the defaults over
  // those just read.
  e.LoadProcedureFromFile("0");
  EXPECT_EQ(e.GetCondensorHead(1, kMethodBF), "-?-");
  EXPECT_EQ(e.GetLampValue(1, kMethodBF), 6000);
}

TEST_F(ProcedureFilesTest, AnEmptyPathNeitherWritesNorReads) {
  Hardware();
  kit.engine.SaveProcedureToFile("");
  kit.engine.LoadProcedureFromFile("");
  EXPECT_TRUE(kit.kyr.calls().empty());
  // 9000 is the value of a new engine. A load that had run without finding a file would have left
  // 6000.
  EXPECT_EQ(kit.engine.GetLampValue(1, kMethodBF), 9000);
}

TEST_F(ProcedureFilesTest, LoadingProgramsEveryObjectivesTableInItemOrder) {
  Hardware();
  // The first value is the largest aperture position, the second the smallest. Percent values are
  // turned into positions of this range: 100 becomes 41, 50 becomes 20.
  kit.kyr.On("TrdGetApertureDiaMinMaxPos").Default(Result(1).Out("first", 41).Out("second", 0));
  // Keys are left out on purpose, so file values and load defaults meet in one table. Phase
  // contrast lacks its flag and is not allowed, which gives the mask 1101: from the right BF 1, PH
  // 0, DF 1, IC 1.
  WriteText(Path("p.ver"), "[DataFor_OB(1)_VE(BF)]\nVerfahrenErlaubt=1\nCondensorDisc_AperturDiaphragm=100\n"
                           "CondensorDisc_LochNumber=1\nICDisc_LochNumber=4\nFluoQube_LochNumber=2\n"
                           "LampBrightness=2500\n"
                           "[DataFor_OB(1)_VE(DF)]\nVerfahrenErlaubt=1\nCondensorDisc_AperturDiaphragm=50\n"
                           "CondensorDisc_LochNumber=2\nLampBrightness=12000\n"
                           "[DataFor_OB(1)_VE(PH)]\nCondensorDisc_AperturDiaphragm=0\nLampBrightness=2499\n"
                           "[DataFor_OB(1)_VE(IC)]\nVerfahrenErlaubt=1\nCondensorDisc_PolFilterPosition=1\n"
                           "ICDisc_FeinEinstellung=-12\nFluoQube_LochNumber=4\n");
  kit.engine.LoadProcedureFromFile(Path("p.ver"));
  const std::vector<std::string> commands = ByPassCommands(kit.kyr);
  // Eight commands for each of the six objectives, including the five that have no section in the
  // file.
  ASSERT_EQ(commands.size(), 48u);
  // The last four numbers of a row run IC, DF, PH, BF. In row 17 they come from 6000 (the
  // default), 12000, 2499 and 2500, giving 940, 2550, 0 and 1.
  EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 8),
            (std::vector<std::string>{
                "82031 1 4 0000000000001101",
                "82031 1 11 0 0 0 0 0 0 0 0 0 0 0 0 20 20 0 41 ",
                "82031 1 12 0 0 0 0 0 0 0 0 0 0 0 0 1 2 1 1 ",
                "82031 1 13 0 0 0 0 0 0 0 0 0 0 0 0 1 1 1 4 ",
                "82031 1 14 0 0 0 0 0 0 0 0 0 0 0 0 -12 0 0 0 ",
                "82031 1 15 0 0 0 0 0 0 0 0 0 0 0 0 4 1 1 2 ",
                "82031 1 16 0 0 0 0 0 0 0 0 0 0 0 0 1 0 0 0 ",
                "82031 1 17 0 0 0 0 0 0 0 0 0 0 0 0 940 2550 0 1 ",
            }));
  EXPECT_EQ(commands[8], "82031 2 4 0000000000000000") << "a missing file section allows nothing";
  const auto cm = kit.kyr.CallsTo("TurSetLensPosDataCM");
  ASSERT_EQ(cm.size(), 6u);
  // The four positions here run the other way round from the rows above: cube 2 for BF, 1 for PH,
  // 1 for DF, 4 for IC. Mixing up the two orders would give methods each other's cubes.
  EXPECT_EQ(CallsAmong(kit.kyr, {"TurSetLensPosDataCM"}).front(), "TurSetLensPosDataCM 2 1 FluoPos 2 1 1 4 0")
      << "the stand's order BF, PH, DF, IC";
  EXPECT_EQ(kit.kyr.CallCount("TrdGetApertureDiaMinMaxPos"), 1);
}

TEST_F(ProcedureFilesTest, LampValuesOnTheStandsScaleAndAsPerMille) {
  Hardware();
  // With a range of 0..12000 one per mille is 12: 250 means lamp value 3000 and is sent as 135,
  // 500 means 6000 and is sent as 940. 1001 is just past the per-mille scale, so it counts as a
  // lamp value below 2500 and gives 0.
  kit.kyr.On("LmpGetLowLimit").Returns(0);
  kit.kyr.On("LmpGetUpperLimit").Returns(12000);
  struct Case {
    int value, stand;
  };
  // Above 1000: a lamp value as such (2500..12000 -> 1..2550). 0..1000: per
  // mille of the lamp's range, the scale the engine reads from the stand.
  const Case cases[] = {{2500, 1}, {12000, 2550}, {2499, 0},    {6000, 940}, {20000, 2550}, {-5, 0},
                        {500, 940}, {1000, 2550}, {0, 0},       {250, 135},  {1001, 0}};
  std::string file;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Two cases share an objective: even ones go to brightfield, odd ones to darkfield. The eleven
    // cases thus fill objectives 1 to 6, with darkfield of the sixth left to the default.
    const int ob = 1 + static_cast<int>(i) / 2;
    const char* method = i % 2 == 0 ? "BF" : "DF";
    file += "[DataFor_OB(" + std::to_string(ob) + ")_VE(" + method + ")]\nLampBrightness=" +
            std::to_string(cases[i].value) + "\n";
  }
  WriteText(Path("lamp.ver"), file);
  kit.engine.LoadProcedureFromFile(Path("lamp.ver"));
  std::vector<std::string> lamp;
  for (const std::string& c : ByPassCommands(kit.kyr))
    if (c.find(" 17 ") != std::string::npos) lamp.push_back(c);
  ASSERT_EQ(lamp.size(), 6u);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const int ob = 1 + static_cast<int>(i) / 2;
    // "... IC DF PH BF ": the missing PH and IC sections read 6000 -> 940.
    const std::string& command = lamp[ob - 1];
    // Cuts off the fixed beginning by its length. This works for all six rows because the
    // objective number is a single digit.
    std::istringstream values(command.substr(std::string("82031 1 17 0 0 0 0 0 0 0 0 0 0 0 0 ").size()));
    int ic = 0, df = 0, ph = 0, bf = 0;
    values >> ic >> df >> ph >> bf;
    EXPECT_EQ(i % 2 == 0 ? bf : df, cases[i].stand) << "lamp value " << cases[i].value;
    EXPECT_EQ(ph, 940);
  }
  EXPECT_EQ(kit.kyr.CallCount("LmpGetUpperLimit"), 1) << "the lamp's range is read once per load";
}

TEST_F(ProcedureFilesTest, SaveThenLoadProgramsTheSameLampValues) {
  Hardware();
  kit.kyr.On("LmpGetLowLimit").Returns(0);
  kit.kyr.On("LmpGetUpperLimit").Returns(10000);
  CUJO2VerfahrensUmschaltung& e = kit.engine;
  // Per-mille values as the engine reads them from the stand.
  for (int ob = 1; ob <= 6; ++ob)
    for (int m = 1; m <= 4; ++m) e.SetLampValue(ob, m, ob * 150 + m * 10);
  e.SaveProcedureToFile(Path("one.ver"));
  e.LoadProcedureFromFile(Path("one.ver"));
  // Looks through the recorded calls each time it is used, so after ClearCalls it returns the
  // commands of the second load only.
  auto lampCommands = [&] {
    std::vector<std::string> lamp;
    for (const std::string& c : ByPassCommands(kit.kyr))
      if (c.find(" 17 ") != std::string::npos) lamp.push_back(c);
    return lamp;
  };
  const std::vector<std::string> first = lampCommands();
  ASSERT_EQ(first.size(), 6u);
  // 160 per mille of 10000 is lamp value 1600: below 2500, so 0.
  EXPECT_EQ(first[0], "82031 1 17 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 ");
  // 940, 920, 930, 910 per mille of 10000 on the stand scale, in the order IC, DF, PH, BF.
  EXPECT_EQ(first[5], "82031 6 17 0 0 0 0 0 0 0 0 0 0 0 0 1852 1798 1825 1771 ");
  for (int ob = 1; ob <= 6; ++ob)
    for (int m = 1; m <= 4; ++m) EXPECT_EQ(e.GetLampValue(ob, m), ob * 150 + m * 10) << "the file keeps per mille";

  kit.kyr.ClearCalls();
  // A load that stored converted lamp values instead of the per mille would save those here, and
  // the second table would differ from the first.
  e.SaveProcedureToFile(Path("two.ver"));
  e.LoadProcedureFromFile(Path("two.ver"));
  EXPECT_EQ(lampCommands(), first);
}

TEST_F(ProcedureFilesTest, AFailedLampRangeReadIsReportedAndTheFullRangeUsed) {
  Hardware();
  kit.kyr.On("LmpGetLowLimit").Then(Failure(1, 2, 809));
  WriteText(Path("l.ver"), "[DataFor_OB(1)_VE(BF)]\nLampBrightness=500\n");
  kit.engine.LoadProcedureFromFile(Path("l.ver"));
  EXPECT_EQ(kit.owner.reports, (std::vector<int>{809}));
  // 500 per mille of the full range 0..12000 is 6000, the same as the default of the other three
  // methods, so all four become 940. Index 7 is the eighth command of objective 1, its lamp row.
  EXPECT_EQ(ByPassCommands(kit.kyr).at(7), "82031 1 17 0 0 0 0 0 0 0 0 0 0 0 0 940 940 940 940 ");
}

TEST_F(ProcedureFilesTest, AMissingFileLoadsDefaultsAndStillProgramsThem) {
  Hardware();
  kit.engine.LoadProcedureFromFile(Path("none.ver"));
  EXPECT_EQ(kit.engine.GetLampValue(3, kMethodPH), 6000);
  // Unlike in a new engine, not even brightfield is allowed after such a load.
  EXPECT_FALSE(kit.engine.IsMethodAllowed(3, kMethodBF));
  EXPECT_EQ(ByPassCommands(kit.kyr).size(), 48u);
}

TEST_F(ProcedureFilesTest, FluoPositionsGoToTheDataFileInDemoModeAndNowhereWithoutNosepiece) {
  // Mode 0 means that the nosepiece runs without its server. The cube positions are then sent with
  // source 1 instead of 2, while the table commands are dropped by the link.
  kit.kyr.On("TurGetHardwareMode").Returns(0);
  kit.engine.LoadProcedureFromFile(Path("none.ver"));
  const auto cm = kit.kyr.CallsTo("TurSetLensPosDataCM");
  ASSERT_EQ(cm.size(), 6u);
  EXPECT_EQ(cm[0].IntArg("source"), 1);
  EXPECT_TRUE(ByPassCommands(kit.kyr).empty()) << "the link sends nothing in demo mode";
  EXPECT_FALSE(kit.engine.IsMethodAllowed(1, kMethodBF)) << "but the engine holds the loaded data";

  kit.owner.turret = nullptr;
  kit.kyr.ClearCalls();
  kit.engine.LoadProcedureFromFile(Path("none.ver"));
  EXPECT_EQ(kit.kyr.CallCount("TurSetLensPosDataCM"), 0);
}

TEST_F(ProcedureFilesTest, FileDialogsAskForVerFiles) {
  // Records each request and returns a fixed answer, so the test can check what the engine asks
  // for without opening a window.
  struct Dialogs : qz::FileDialogs {
    std::string Ask(const qz::FileDialogRequest& r) override {
      requests.push_back(r);
      return answer;
    }
    std::vector<qz::FileDialogRequest> requests;
    std::string answer = "/data/x.ver";
  } dialogs;
  EXPECT_EQ(kit.engine.AskLoadFileName("Load"), "") << "no dialogs linked";
  kit.ui.fileDialogs = &dialogs;
  // Hands the links over again, now with the dialogs in them.
  kit.engine.SetLinks(&kit.owner, &policy, kit.ui);
  EXPECT_EQ(kit.engine.AskSaveFileName("Save the REVAR2 procedure change over file..."), "/data/x.ver");
  dialogs.answer = "";
  EXPECT_EQ(kit.engine.AskLoadFileName("Load a REVAR2 procedure change over file..."), "");
  // The first call of this test had no dialogs to ask, so only the save and the second load
  // request are recorded. An empty answer is passed on as an empty name.
  ASSERT_EQ(dialogs.requests.size(), 2u);
  EXPECT_TRUE(dialogs.requests[0].save);
  EXPECT_FALSE(dialogs.requests[1].save);
  for (const auto& r : dialogs.requests) {
    EXPECT_EQ(r.filter, "UJO2 Procedure (*.ver)|*.ver|");
    EXPECT_EQ(r.defaultExtension, "ver");
    EXPECT_EQ(r.initialFileName, "");
    EXPECT_TRUE(r.hideReadOnly);
    EXPECT_TRUE(r.confirmOverwrite);
  }
  EXPECT_EQ(dialogs.requests[1].title, "Load a REVAR2 procedure change over file...");
}

}  // namespace
