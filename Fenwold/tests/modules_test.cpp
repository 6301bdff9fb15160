// The module classes against a recording fake of the stand: the command
// lines each sends, how it reads the answers, its range checks and its
// write-back rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "Fenwold/archive.h"
#include "Fenwold/cl_error.h"
#include "Fenwold/modules.h"
#include "Fenwold/parts.h"
#include "Fenwold/tests/archive_bytes.h"
#include "Fenwold/tests/fake_stand.h"
#include "Fenwold/tests/raised_error.h"
#include "Fenwold/tests/stand_values.h"

namespace {

using namespace fenwold;
using namespace fake_stand;
using namespace archive_bytes;

// Scripts answers for a fake stand, builds modules on one microscope object, and compares both the
// fields they end up with and the exact command lines they sent. A typical test sets the answers
// first, reads a module, clears the line log and then writes, so that the log holds the write
// alone. Stand, value store and microscope are created afresh for each test and shared by its
// modules. Further fixtures derived from this one add the axis and nosepiece answers. Other tests
// build archive bytes by hand, load a module from them, and compare what it saves or sends.
class ModuleTest : public ::testing::Test {
 protected:
  // "UU001" and "UU002" of a unit.
  void Identity(int unit, const std::string& description = " UNIT", const std::string& nameAndVersion = " UNIT V1.0") {
    // The unit number is put directly before the three-digit code, so unit 77 answers to "77001"
    // and "77002". The leading blank in the default texts imitates the stand's answers, which the
    // modules have to trim.
    stand.Answer(std::to_string(unit) + "001", description);
    stand.Answer(std::to_string(unit) + "002", nameAndVersion);
  }
  // The message of the CLError the work raises, or "" when none.
  template <class Work>
  static std::string Raised(Work&& work) {
    // Only CLError is caught. Any other exception passes through and fails the test, so an empty
    // result means that the work ran to its end.
    try {
      work();
    } catch (const CLError& e) {
      return e.message();
    }
    return "";
  }
  // The message and the reason of the CLError the work raises, "" when none.
  template <class Work>
  static std::string RaisedWithReason(Work&& work) {
    try {
      work();
    } catch (const CLError& e) {
      // The message and the reason are joined by " / ", so one comparison covers both. An error
      // with an empty reason would still show the separator.
      return e.message() + " / " + e.reason();
    }
    return "";
  }
  // A module of class T loaded from its archive data (after the class tag).
  template <class T>
  static std::unique_ptr<T> Loaded(const std::string& data) {
    // The class tag is put before the data here, so callers pass only what follows it. The name
    // comes from T's own runtime class, which keeps the tag and the requested type in step.
    MemorySource source(NewClass(T::kClass.name) + data);
    Archive ar(source, ArchiveClasses());
    std::unique_ptr<ArchiveObject> object = ar.ReadObject(CModulBase::kClass);
    // The cast gives null when the object read is not a T, which is why the tests assert the
    // pointer before they use it.
    return std::unique_ptr<T>(dynamic_cast<T*>(object.release()));
  }
  static std::string BaseData(std::int32_t version, const std::string& description, const std::string& name = "N",
                              const std::string& versionText = "V") {
    // The order is fixed: version number, description, name, version text. A derived module's own
    // fields follow directly, so a test appends them to this string.
    return Dword(static_cast<std::uint32_t>(version)) + ShortText(description) + ShortText(name) +
           ShortText(versionText);
  }
  static std::string Stored(const ArchiveObject& module) {
    MemorySink sink;
    Archive ar(sink);
    ar.WriteObject(&module);
    // The archive must be flushed before the bytes are taken from the sink, or output still
    // buffered in it could be missing from the comparison.
    ar.Flush();
    return sink.bytes();
  }

  // The declaration order matters: members are constructed from top to bottom, and both the value
  // store and the microscope are given this stand, so it has to exist before them.
  FakeStand stand;
  StandValues values{stand};
  CQZMicrosope mic{kDownloadHandle, stand};
};

// ---- base and factory ------------------------------------------------------------------

TEST_F(ModuleTest, FactoryMapsUnitNumbersToClasses) {
  const std::map<std::int32_t, std::string> expected = {
      {70, "CModulMaster"},        {71, "CModulZ"},
      {72, "CModulX"},             {73, "CModulY"},
      {74, "CModulMicroKey"},      {75, "CModulMicroLCD"},
      {76, "CModulTurret"},        {77, "CModulLamp"},
      {78, "CModulFluo"},          {79, "CModulMagChg"},
      {80, "CModulPrism"},         {81, "CModulKlapp"},
      {82, "CModulKondensor"},     {83, "CModulLBlende"},
      {84, "CModulABlende"},       {85, "CModulICPris"},
      {86, "CModulStativHandRad"}, {87, "CModulPqtXYAblenkung"},
      {88, "CModulPqtApertur"},    {89, "CModulPqtZKorrektur"},
      {90, "CModulPqtStrahlabschaecher"}, {91, "CModulPqtXAuffangTisch"},
      {92, "CModulPqtYAuffangTisch"},     {93, "CModulMDM"},
      {94, "CModulABlendeIL"},     {95, "CModulLBlendeIL"},
      {96, "CModulOmega"},
  };
  // The range reaches past both ends of the table on purpose. Numbers -1 to 69 and 97 to 100 have
  // no entry and must give null, while 70 to 96 must each give their class.
  for (std::int32_t number = -1; number <= 100; ++number) {
    SCOPED_TRACE(number);
    std::unique_ptr<CModulBase> module = mic.CreateModul(number);
    const auto found = expected.find(number);
    if (found == expected.end()) {
      EXPECT_EQ(module, nullptr);
      continue;
    }
    // A fatal check, because the lines after it dereference the module.
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetRuntimeClass().name, found->second);
    EXPECT_EQ(module->GetModulNumber(), number);
    // A module built for a stand writes version 1. One built while loading writes 0, as the
    // aperture test further down shows.
    EXPECT_EQ(module->writtenVersion(), 1);
    EXPECT_TRUE(module->GetRuntimeClass().IsDerivedFrom(CModulBase::kClass));
    // Every class can be read back from a file.
    const std::span<const RuntimeClass* const> classes = ArchiveClasses();
    // The search compares addresses, so the list must hold the very class object the module
    // returns, not another one with the same name.
    EXPECT_NE(std::find(classes.begin(), classes.end(), &module->GetRuntimeClass()), classes.end());
  }
  // Creating a module sends nothing; the stand is first asked when the module is read.
  EXPECT_TRUE(stand.lines.empty());
  EXPECT_EQ(Raised([] { CModulLamp lamp(nullptr); }), "Unknown mic handle!");
}

TEST_F(ModuleTest, IdentityIsDescriptionNameAndVersion) {
  // The answer is trimmed at both ends and split at its first blank. "  LAMP  V1.2 " gives the
  // name "LAMP" and the version " V1.2", which keeps the second blank. A blank directly before a
  // single word counts as the split, so " V1.2" gives an empty name. In the last row the texts are
  // kept although read and write both return 0.
  struct Case {
    std::string description, identity;
    std::string wantDescription, wantName, wantVersion;
    std::int32_t read, write;
  };
  const Case cases[] = {
      {"  LAMP UNIT  ", "  LAMP  V1.2 ", "LAMP UNIT", "LAMP", " V1.2", 1, 1},
      {" LAMP", " V1.2", "LAMP", "", "V1.2", 1, 1},
      {" LAMP", "", "LAMP", "", "", 1, 1},
      {" LAMP", " xPsD_lamp V1", "LAMP", "xPsD_lamp", "V1", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identity);
    Identity(77, c.description, c.identity);
    stand.ClearLog();
    CModulLamp lamp(&mic);
    EXPECT_EQ(lamp.ReadModuleData(), c.read);
    EXPECT_EQ(lamp.description(), c.wantDescription);
    EXPECT_EQ(lamp.name(), c.wantName);
    EXPECT_EQ(lamp.version(), c.wantVersion);
    EXPECT_EQ(lamp.WriteModuleData(), c.write);
    // The log is not cleared between read and write, so these two identity queries are all that
    // both calls sent together.
    EXPECT_EQ(stand.Lines(), "77001\n77002\n") << "the write test sends nothing";
  }
}

TEST_F(ModuleTest, FailedIdentityIsStoredAsAnErrorAndNeverWritten) {
  Identity(84);
  // The description query before it succeeds, yet the error text replaces the description already
  // read. The number 512 and the text "Time-out" reappear in it.
  stand.Fail("84002", {512, "Time-out"});
  CModulABlende aperture(&mic);
  EXPECT_EQ(aperture.ReadModuleData(), 0);
  EXPECT_EQ(aperture.description(),
            "@ERROR : ComponentId(10), GetErrorClass(2), GetErrorNumber(512), szMsg(Time-out)");
  EXPECT_EQ(aperture.name(), "");
  EXPECT_EQ(aperture.version(), "");
  // The return value 0 is the sign that the write was skipped; the unchanged log on the next line
  // confirms that no command went out.
  EXPECT_EQ(aperture.WriteModuleData(), 0);
  EXPECT_EQ(stand.Lines(), "84001\n84002\n");

  // Stored so; a module built while loading writes version 0, one built
  // from the stand 1; the diaphragm value is its initial one.
  const std::string data = BaseData(1, aperture.description(), "", "") + Dword(0xFFFFFFFF);
  // The error text is saved in place of the description. The last four bytes are the diaphragm
  // value: 0xFFFFFFFF read as a signed 32-bit number is -1.
  EXPECT_EQ(Stored(aperture), NewClass("CModulABlende") + data);
  std::unique_ptr<CModulABlende> loaded = Loaded<CModulABlende>(data);
  ASSERT_TRUE(loaded);
  // The two versions are separate: readVersion is the number found in the file, here 1, and
  // writtenVersion is the one the next save will use, here 0.
  EXPECT_EQ(loaded->writtenVersion(), 0);
  EXPECT_EQ(loaded->readVersion(), 1);
  EXPECT_EQ(loaded->value, -1);
  // The stored error text alone blocks the write. No microscope has been set on this module, and
  // still 0 comes back rather than an error.
  EXPECT_EQ(loaded->WriteModuleData(), 0);
  EXPECT_EQ(Stored(*loaded), NewClass("CModulABlende") + BaseData(0, aperture.description(), "", "") +
                                 Dword(0xFFFFFFFF));

  // A base module with no number of its own.
  struct Numberless final : CModulBase {
    // Derives straight from the base and sets no unit number, so the read has no code to ask with.
    // It stores an error text of its own and returns 0 instead of raising.
    explicit Numberless(CQZMicrosope* m) : CModulBase(m) {}
    const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  } numberless(&mic);
  EXPECT_EQ(numberless.ReadModuleData(), 0);
  EXPECT_EQ(numberless.description(), "@ERROR : ComponentId(0), GetErrorClass(0), GetErrorNumber(0), "
                                      "szMsg(Wrong modul number [CModulBase::ReadModuleData()])");
}

TEST_F(ModuleTest, CondenserAndDiaphragms) {
  // No identity answers are set up for the condenser. Read and write succeed all the same, because
  // neither sends a line, and its saved form is the base data with nothing after it.
  CModulKondensor condenser(&mic);
  EXPECT_EQ(condenser.ReadModuleData(), 1);
  EXPECT_EQ(condenser.WriteModuleData(), 1);
  EXPECT_EQ(stand.Lines(), "") << "the condenser asks nothing";
  EXPECT_EQ(Stored(condenser), NewClass("CModulKondensor") + BaseData(1, "", "", ""));

  Identity(83);
  CModulLBlende field(&mic);
  EXPECT_EQ(field.ReadModuleData(), 1);
  // The log below shows the two identity queries and no others, so this 0 is set by the read
  // itself and is not an answer from the stand.
  EXPECT_EQ(field.value, 0);
  EXPECT_EQ(field.WriteModuleData(), 1);
  EXPECT_EQ(stand.Lines(), "83001\n83002\n");

  // The IL field diaphragm needs its stand to write; the others do not.
  std::unique_ptr<CModulLBlendeIL> il = Loaded<CModulLBlendeIL>(BaseData(1, "D") + Dword(7));
  ASSERT_TRUE(il);
  EXPECT_EQ(il->value, 7);
  // Loading leaves the microscope pointer unset. This class checks it on writing and raises, so a
  // loaded module has to be given its microscope with SetMicroscope before the write.
  EXPECT_EQ(Raised([&] { il->WriteModuleData(); }), "m_pMic == NULL!");
  il->SetMicroscope(&mic);
  EXPECT_EQ(il->WriteModuleData(), 1);
  std::unique_ptr<CModulABlendeIL> aperture = Loaded<CModulABlendeIL>(BaseData(1, "D") + Dword(7));
  ASSERT_TRUE(aperture);
  // The same kind of loaded module, also without a microscope, but this class does not look at the
  // pointer and reports success.
  EXPECT_EQ(aperture->WriteModuleData(), 1);
}

// ---- master ------------------------------------------------------------------------------

TEST_F(ModuleTest, MasterKeepsItsItemsAsAnswered) {
  Identity(70, " STAND", " QZKEV2 V3.2");
  const std::string items[] = {" ZERO", " TYPE X ", " 12 / 345 ", " ORDER", " NONE", " SERIAL", " SIX"};
  for (int n = 0; n < 7; ++n) stand.Answer("70024 " + std::to_string(n), items[n]);
  CModulMaster master(&mic);
  EXPECT_EQ(master.ReadModuleData(), 1);
  // The items keep their blanks exactly as answered. The write sends them back unchanged, so
  // trimming them on reading would alter what the stand stores.
  for (int n = 0; n < 7; ++n) EXPECT_EQ(master.items[static_cast<std::size_t>(n)], items[n]);
  // The serial number is the part of item 2 behind the slash, trimmed: " 12 / 345 " gives "345".
  EXPECT_EQ(master.GetSerialNumber(), "345");
  EXPECT_EQ(stand.Lines(), "70001\n70002\n70024 0\n70024 1\n70024 2\n70024 3\n70024 4\n70024 5\n70024 6\n");

  // Written back only while enabled, which nothing in the module does.
  stand.ClearLog();
  EXPECT_EQ(master.WriteModuleData(), 1);
  EXPECT_EQ(stand.Lines(), "");
  // Without this call the write returns 1 and sends nothing, as the lines above show.
  master.Enable();
  // Items 1 to 5 are written back; 0 and 6 are read but not sent. The expected lines hold two
  // blanks after the number, one from the command and one that is part of the stored item.
  for (int n = 1; n <= 5; ++n) stand.Answer("70025 " + std::to_string(n) + " " + items[n], "");
  EXPECT_EQ(master.WriteModuleData(), 1);
  EXPECT_EQ(stand.Lines(), "70025 1  TYPE X \n70025 2  12 / 345 \n70025 3  ORDER\n70025 4  NONE\n70025 5  SERIAL\n");

  master.items[2] = " 12345 ";
  EXPECT_EQ(master.GetSerialNumber(), " 12345 ") << "without a slash the item stays whole";

  // A stand error in the items ends the read.
  stand.Fail("70024 3");
  CModulMaster failing(&mic);
  EXPECT_EQ(Raised([&] { failing.ReadModuleData(); }), "Stand error");
}

// ---- axes --------------------------------------------------------------------------------

class AxisTest : public ModuleTest {
 protected:
  // A focus drive and a nosepiece whose active objective has the value.
  void Focus(std::int32_t lower, std::int32_t upper, std::int32_t ramp, std::int32_t speed,
             const std::string& objective = " 1 3 8 120") {
    // Sets everything a focus read asks for. Each Keep ties a query code to the code that sets the
    // same value, so a later "71027 5300" changes what "71029" reports.
    Identity(71);
    values.Keep("71028", "71026", lower);
    values.Keep("71029", "71027", upper);
    values.Keep("71031", "71030", ramp);
    values.Keep("71033", "71032", speed);
    // The last of the four numbers is the objective's value. The focus module subtracts it from
    // the upper limit on reading and adds it again on writing.
    stand.Answer("76033 a 8", objective);
  }
  // A focus drive (the objective's value 0) or a stage axis holding lower
  // limit 100, upper limit 5000, ramp 5 and speed 1000, read into a module.
  std::unique_ptr<CModulBase> ReadAxis(int unit) {
    // With an objective value of 0 the stored upper limit equals the stand's 5000, so the tests
    // can use the same expected numbers for the focus and for the stage axes.
    if (unit == 71)
      Focus(100, 5000, 5, 1000, " 1 3 8 0");
    else
      Stage(unit, 100, 5000, 5, 1000);
    std::unique_ptr<CModulBase> module = mic.CreateModul(unit);
    EXPECT_EQ(module->ReadModuleData(), 1);
    return module;
  }
  void Stage(int unit, std::int32_t lower, std::int32_t upper, std::int32_t ramp, std::int32_t speed) {
    const std::string u = std::to_string(unit);
    Identity(unit);
    values.Keep(u + "028", u + "026", lower);
    values.Keep(u + "029", u + "027", upper);
    values.Keep(u + "031", u + "030", ramp);
    values.Keep(u + "033", u + "032", speed);
    // The stage write begins with this command, so the fake has to accept it. The focus write has
    // no such line.
    stand.Answer(u + "021", "");
  }
};

TEST_F(AxisTest, FocusReadChecksEveryValue) {
  // The passing rows sit on the edges of each range, the failing ones just outside them. A failing
  // row holds one bad value, so the message shows which check fired. The odd limit is -1, which
  // counts as "no limit" although -2 is refused. The last row shows that "4" followed by a garbled
  // byte is not accepted as the number 4.
  struct Case {
    std::int32_t lower, upper, ramp, speed;
    std::string objective;
    std::string message;
  };
  // The message, then the reason the user reads.
  const Case cases[] = {
      {-1, -1, 1, 1, " 1 3 8 120", ""},
      {9999999, 9999999, 65535, 16777216, " 1 3 8 120", ""},
      {0, 0, 1, 1, " 1 3 8 0", ""},
      {-2, 500, 5, 5, " 1 3 8 0",
       "'GET_LOW_LIMIT(71028)' out of range! / the focus drive's lower limit on the stand is -2 (71028), outside 0 "
       "to 9999999 or -1 (no limit)"},
      {10000000, 500, 5, 5, " 1 3 8 0",
       "'GET_LOW_LIMIT(71028)' out of range! / the focus drive's lower limit on the stand is 10000000 (71028), "
       "outside 0 to 9999999 or -1 (no limit)"},
      {0, 10000000, 5, 5, " 1 3 8 0",
       "'GET_FOCUS(71029)' out of range! / the focus drive's upper limit on the stand is 10000000 (71029), outside "
       "0 to 9999999 or -1 (no limit)"},
      {0, -2, 5, 5, " 1 3 8 0",
       "'GET_FOCUS(71029)' out of range! / the focus drive's upper limit on the stand is -2 (71029), outside 0 to "
       "9999999 or -1 (no limit)"},
      {0, 500, 0, 5, " 1 3 8 0",
       "'GET_RAMP_Z(71031)' out of range! / the focus drive's ramp on the stand is 0 (71031), outside 1 to 65535"},
      {0, 500, 65536, 5, " 1 3 8 0",
       "'GET_RAMP_Z(71031)' out of range! / the focus drive's ramp on the stand is 65536 (71031), outside 1 to "
       "65535"},
      {0, 500, 5, 0, " 1 3 8 0",
       "'GET_SPEED_Z(71033)' out of range! / the focus drive's speed on the stand is 0 (71033), outside 1 to "
       "16777216"},
      {0, 500, 5, 16777217, " 1 3 8 0",
       "'GET_SPEED_Z(71033)' out of range! / the focus drive's speed on the stand is 16777217 (71033), outside 1 "
       "to 16777216"},
      {0, 500, 5, 5, " 1 3 8",
       "'GET_OBJPAR(76033)' out of range! / the nosepiece gave no value of the objective in the light path (its "
       "answer to 76033 a 8 is \"1 3 8\", not four numbers)"},
      {0, 500, 5, 5, " 1 3 8 x",
       "'GET_OBJPAR(76033)' out of range! / the nosepiece gave no value of the objective in the light path (its "
       "answer to 76033 a 8 is \"1 3 8 x\", not four numbers)"},
      // A byte garbled on the line is shown escaped.
      {0, 500, 5, 5, " 1 3 8 4\x9a\n",
       "'GET_OBJPAR(76033)' out of range! / the nosepiece gave no value of the objective in the light path (its "
       "answer to 76033 a 8 is \"1 3 8 4<0x9A>\", not four numbers)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.empty() ? std::to_string(c.upper) : c.message);
    Focus(c.lower, c.upper, c.ramp, c.speed, c.objective);
    CModulZ focus(&mic);
    // The inner check runs when the read returns normally; if the read raises, it is skipped and
    // the text of the error is compared instead. One line therefore covers the good and the bad
    // rows.
    EXPECT_EQ(RaisedWithReason([&] { EXPECT_EQ(focus.ReadModuleData(), 1); }), c.message);
    // A read that raised must leave the module invalid, since some of its fields may already hold
    // new values and others not.
    EXPECT_EQ(focus.valid(), c.message.empty());
  }
}

TEST_F(AxisTest, FocusUpperLimitIsKeptWithoutTheObjectiveValue) {
  Focus(100, 5120, 5, 1000);
  CModulZ focus(&mic);
  ASSERT_EQ(focus.ReadModuleData(), 1);
  EXPECT_EQ(focus.lowerLimit, 100);
  // The stand reports 5120 and the objective's value is 120, so 5000 is stored. Kept this way, the
  // limit does not depend on the objective that happens to be in the light path.
  EXPECT_EQ(focus.upperLimit, 5000);
  EXPECT_EQ(stand.Lines(), "71001\n71002\n71028\n71029\n71031\n71033\n76033 a 8\n");

  // Another objective (value 300) and another upper limit on the stand:
  // the target is the stored limit plus the value now, on every write.
  stand.Answer("76033 a 8", " 1 4 8 300");
  // The second pass guards against a sum that builds up. 5000 + 300 gives 5300 both times; if the
  // write changed the stored limit, the second result would be 5600.
  for (int write = 0; write < 2; ++write) {
    // Put back to 6000 in each pass, or the second write would find 5300 already set and send
    // nothing.
    values.Keep("71029", "71027", 6000);
    stand.ClearLog();
    EXPECT_EQ(focus.WriteModuleData(), 1);
    EXPECT_EQ(values.Value("71029"), 5300);
    // The objective is asked first, because the target cannot be worked out without it. The set
    // line is followed by another read of the limit, which checks that the stand took it; lower
    // limit, ramp and speed match and are only read.
    EXPECT_EQ(stand.Lines(), "76033 a 8\n71028\n71029\n71027 5300\n71029\n71031\n71033\n");
  }
  EXPECT_EQ(focus.upperLimit, 5000);

  // -1 stays -1, also on the way back.
  Focus(-1, -1, 5, 1000);
  CModulZ unset(&mic);
  ASSERT_EQ(unset.ReadModuleData(), 1);
  // The objective value here is 120, but -1 is a mark and not a position. Subtracting from it
  // would give -121 and lose the meaning "no limit".
  EXPECT_EQ(unset.upperLimit, -1);
  // Real limits on the stand now differ from the stored -1, so both must be sent to restore "no
  // limit".
  values.Keep("71028", "71026", 50);
  values.Keep("71029", "71027", 70);
  stand.ClearLog();
  EXPECT_EQ(unset.WriteModuleData(), 1);
  EXPECT_EQ(values.Value("71028"), -1);
  EXPECT_EQ(values.Value("71029"), -1);
  EXPECT_EQ(stand.Lines(), "71028\n71029\n71026 -1\n71028\n71027 -1\n71029\n71031\n71033\n")
      << "no objective value is asked for an unset limit";
}

TEST_F(AxisTest, FocusWriteSendsOnlyWhatDiffersAndWhatTheLimitsAllow) {
  Focus(100, 5000, 5, 1000, " 1 3 8 0");
  CModulZ focus(&mic);
  ASSERT_EQ(focus.ReadModuleData(), 1);
  // Each row sets the stand's state before the write; the module's own values stay 100, 5000, 5
  // and 1000. In the third row the stand's upper limit is 50, so a lower limit of 100 sent first
  // would lie above it. The order is turned round there, and each value sent is read again before
  // the next step.
  struct Case {
    const char* what;
    std::int32_t lower, upper, ramp, speed;
    std::string lines;
  };
  const Case cases[] = {
      {"all equal", 100, 5000, 5, 1000, "76033 a 8\n71028\n71029\n71031\n71033\n"},
      {"all differ", 200, 6000, 6, 2000,
       "76033 a 8\n71028\n71029\n71026 100\n71028\n71027 5000\n71029\n71031\n71030 5\n71031\n71033\n"
       "71032 1000\n71033\n"},
      // The stand's upper limit lies below the new lower one: the upper
      // goes first, then the lower.
      {"lower above the stand's upper", 6000, 50, 5, 1000,
       "76033 a 8\n71028\n71029\n71027 5000\n71029\n71026 100\n71028\n71031\n71033\n"},
      {"only the upper differs", 100, 4000, 5, 1000, "76033 a 8\n71028\n71029\n71027 5000\n71029\n71031\n71033\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    values.Keep("71028", "71026", c.lower);
    values.Keep("71029", "71027", c.upper);
    values.Keep("71031", "71030", c.ramp);
    values.Keep("71033", "71032", c.speed);
    stand.ClearLog();
    EXPECT_EQ(focus.WriteModuleData(), 1);
    EXPECT_EQ(stand.Lines(), c.lines);
    // Whatever order was used, both limits must end at the stored values.
    EXPECT_EQ(values.Value("71028"), 100);
    EXPECT_EQ(values.Value("71029"), 5000);
  }
}

// A value the stand does not report back after the wait (100 reads, 20 ms
// apart) fails the write, naming the value with the number sent and the
// number the stand reports: every value of every axis.
TEST_F(AxisTest, AValueTheStandDoesNotTakeFailsTheWriteNamingBothNumbers) {
  struct Case {
    int unit;
    std::string get, sent;  // the query and the set line of the value
    std::string reason;
  };
  const Case cases[] = {
      {71, "71028", "71026 100",
       "the focus drive's lower limit was set to 100 (71026), and the stand still reports 7 (71028)"},
      {71, "71029", "71027 5000",
       "the focus drive's upper limit was set to 5000 (71027), and the stand still reports 7 (71029)"},
      {71, "71031", "71030 5", "the focus drive's ramp was set to 5 (71030), and the stand still reports 7 (71031)"},
      {71, "71033", "71032 1000",
       "the focus drive's speed was set to 1000 (71032), and the stand still reports 7 (71033)"},
      {72, "72028", "72026 100",
       "the stage's X axis's lower limit was set to 100 (72026), and the stand still reports 7 (72028)"},
      {72, "72029", "72027 5000",
       "the stage's X axis's upper limit was set to 5000 (72027), and the stand still reports 7 (72029)"},
      {73, "73031", "73030 5", "the stage's Y axis's ramp was set to 5 (73030), and the stand still reports 7 (73031)"},
      {73, "73033", "73032 1000",
       "the stage's Y axis's speed was set to 1000 (73032), and the stand still reports 7 (73033)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.get);
    // Lets go of the value the previous case held fast, before the axis is read again with
    // ordinary values.
    values.Release();
    std::unique_ptr<CModulBase> axis = ReadAxis(c.unit);
    // The first five characters of the set line are its code: "71026 100" gives "71026". The stand
    // now reports 7, which differs from every stored value, so the write has to send this one.
    values.Keep(c.get, c.sent.substr(0, 5), 7);
    // From here on the stand accepts the set line but goes on reporting 7.
    values.Stick(c.get);
    stand.ClearLog();
    EXPECT_EQ(RaisedWithReason([&] { axis->WriteModuleData(); }), "Value not taken by the stand! / " + c.reason);
    // One pause follows each read that shows the wrong number: 100 reads with 20 ms after each
    // make the 2000 ms checked next.
    EXPECT_EQ(stand.pauses, 100);
    EXPECT_EQ(stand.pausedMs, 2000u);
    const std::string lines = stand.Lines();
    std::string reads = c.sent + "\n";
    for (int i = 0; i < 100; ++i) reads += c.get + "\n";
    // Guards the subtraction below, which is unsigned and would wrap round if the log were shorter
    // than the expected tail.
    ASSERT_GE(lines.size(), reads.size());
    // Only the end of the log is compared, since the lines before it differ from value to value.
    // It must be the set line and its 100 reads, which also proves that no later value was sent.
    EXPECT_EQ(lines.substr(lines.size() - reads.size()), reads) << "nothing after the value that was not taken";
  }

  // A value the stand reports at the third read after the set costs two
  // pauses.
  values.Release();
  Focus(100, 5000, 5, 1000, " 1 3 8 0");
  CModulZ focus(&mic);
  ASSERT_EQ(focus.ReadModuleData(), 1);
  // Counts the reads of the speed after it was set. While it is -1 the handler answers 7, so the
  // write sees a difference and sends 1000. The reads after that give 7, 7 and 1000.
  int reads = -1;  // not set yet
  stand.handler = [&](const std::string& line) -> std::optional<std::string> {
    if (line == "71033") return reads < 0 || ++reads < 3 ? " 7" : " 1000";
    if (line == "71032 1000") reads = 0;
    return std::string();
  };
  // These three match the module's stored values, so the speed alone is sent and the pauses
  // counted below belong to it.
  stand.Answer("71028", " 100");
  stand.Answer("71029", " 5000");
  stand.Answer("71031", " 5");
  stand.ClearLog();
  EXPECT_EQ(focus.WriteModuleData(), 1);
  // Three reads with two pauses show that the first read comes at once and that a pause follows
  // only a read that did not match.
  EXPECT_EQ(stand.pauses, 2);
}

TEST_F(AxisTest, FocusModuleThatIsNotValidSendsNothing) {
  Focus(100, 5000, 5, 1000);
  // The second identity query fails, so the read returns 0 and marks the module invalid.
  stand.Fail("71002");
  CModulZ focus(&mic);
  EXPECT_EQ(focus.ReadModuleData(), 0);
  EXPECT_FALSE(focus.valid());
  stand.ClearLog();
  EXPECT_EQ(focus.WriteModuleData(), 0) << "the identity failed";
  EXPECT_EQ(stand.Lines(), "");

  // Loaded modules are valid; the focus module's stand constructor starts
  // with -1, -1, 0, 0.
  CModulZ fresh(&mic);
  // These starting values are not ones a restore could use: a ramp of 0 lies outside the range of
  // 1 to 65535 that the read accepts.
  EXPECT_EQ(fresh.lowerLimit, -1);
  EXPECT_EQ(fresh.upperLimit, -1);
  EXPECT_EQ(fresh.ramp, 0);
  // The four numbers after the base data are lower limit, upper limit, ramp and speed, in that
  // order. The different values 1 to 4 would show up a swap.
  std::unique_ptr<CModulZ> loaded = Loaded<CModulZ>(BaseData(1, "F") + Dword(1) + Dword(2) + Dword(3) + Dword(4));
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->valid());
  EXPECT_EQ(loaded->speed, 4);
}

TEST_F(AxisTest, StageReadChecksWithItsUnitsCodes) {
  // The stage has no "no limit" mark, so -1 is refused here although the focus drive takes it.
  // Both axes share the names in the messages, even "GET_X1_LIMIT" for the Y axis; the number in
  // brackets tells them apart.
  struct Case {
    int unit;
    std::int32_t lower, upper, ramp, speed;
    std::string message;
  };
  const Case cases[] = {
      {72, 0, 9999999, 1, 16777216, ""},
      {72, -1, 100, 5, 5,
       "'GET_X1_LIMIT(72028)' out of range! / the stage's X axis's lower limit on the stand is -1 (72028), outside 0 "
       "to 9999999"},
      {73, -1, 100, 5, 5,
       "'GET_X1_LIMIT(73028)' out of range! / the stage's Y axis's lower limit on the stand is -1 (73028), outside 0 "
       "to 9999999"},
      {73, 0, 10000000, 5, 5,
       "'GET_X2_LIMIT(73029)' out of range! / the stage's Y axis's upper limit on the stand is 10000000 (73029), "
       "outside 0 to 9999999"},
      {72, 0, 100, 0, 5,
       "'GET_RAMP_X(72031)' out of range! / the stage's X axis's ramp on the stand is 0 (72031), outside 1 to 65535"},
      {73, 0, 100, 65536, 5,
       "'GET_RAMP_X(73031)' out of range! / the stage's Y axis's ramp on the stand is 65536 (73031), outside 1 to "
       "65535"},
      {72, 0, 100, 5, 0,
       "'GET_SPEED_X(72033)' out of range! / the stage's X axis's speed on the stand is 0 (72033), outside 1 to "
       "16777216"},
      {73, 0, 100, 5, 16777217,
       "'GET_SPEED_X(73033)' out of range! / the stage's Y axis's speed on the stand is 16777217 (73033), outside 1 "
       "to 16777216"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Stage(c.unit, c.lower, c.upper, c.ramp, c.speed);
    std::unique_ptr<CModulBase> axis = mic.CreateModul(c.unit);
    EXPECT_EQ(RaisedWithReason([&] { EXPECT_EQ(axis->ReadModuleData(), 1); }), c.message);
  }
}

// A saved state whose values lie outside what the read takes (a file
// changed by hand): the check before a restore names the value, and the
// write sends none of it. Only the objective's value is asked of the stand.
TEST_F(AxisTest, StoredValuesTheReadWouldRefuseAreNeverSent) {
  struct Case {
    int unit;
    // A pointer to a member lets each row choose the one field to spoil, while the other three
    // keep the good values from the read.
    std::int32_t CAxisModul::*field;
    std::int32_t value;
    const char* objective;  // the answer to "76033 a 8" at the restore
    std::string refusal;    // "" when the value is taken
    bool asksObjective;     // whether the check asks for the objective's value
  };
  const Case cases[] = {
      {71, &CAxisModul::lowerLimit, -2, " 1 3 8 0",
       "'GET_LOW_LIMIT(71028)' out of range! / the saved state holds the focus drive's lower limit -2, outside 0 to "
       "9999999 or -1 (no limit)", false},
      {71, &CAxisModul::upperLimit, 9999900, " 1 3 8 200",
       "'GET_FOCUS(71029)' out of range! / the saved state holds the focus drive's upper limit 9999900, which is "
       "10000100 with the objective in the light path, outside 0 to 9999999 or -1 (no limit)", true},
      {71, &CAxisModul::upperLimit, -5, " 1 3 8 3",
       "'GET_FOCUS(71029)' out of range! / the saved state holds the focus drive's upper limit -5, which is -2 with "
       "the objective in the light path, outside 0 to 9999999 or -1 (no limit)", true},
      {71, &CAxisModul::upperLimit, 9999800, " 1 3 8 199", "", true},
      {71, &CAxisModul::upperLimit, -1, " 1 3 8 500", "", false},
      {71, &CAxisModul::ramp, 0, " 1 3 8 0",
       "'GET_RAMP_Z(71031)' out of range! / the saved state holds the focus drive's ramp 0, outside 1 to 65535", false},
      {71, &CAxisModul::speed, 16777217, " 1 3 8 0",
       "'GET_SPEED_Z(71033)' out of range! / the saved state holds the focus drive's speed 16777217, outside 1 to "
       "16777216", false},
      {72, &CAxisModul::lowerLimit, -1, "",
       "'GET_X1_LIMIT(72028)' out of range! / the saved state holds the stage's X axis's lower limit -1, outside 0 "
       "to 9999999", false},
      {72, &CAxisModul::upperLimit, 10000000, "",
       "'GET_X2_LIMIT(72029)' out of range! / the saved state holds the stage's X axis's upper limit 10000000, "
       "outside 0 to 9999999", false},
      {73, &CAxisModul::ramp, 65536, "",
       "'GET_RAMP_X(73031)' out of range! / the saved state holds the stage's Y axis's ramp 65536, outside 1 to "
       "65535", false},
      {73, &CAxisModul::speed, 0, "",
       "'GET_SPEED_X(73033)' out of range! / the saved state holds the stage's Y axis's speed 0, outside 1 to "
       "16777216", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal.empty() ? std::to_string(c.value) : c.refusal);
    std::unique_ptr<CModulBase> module = ReadAxis(c.unit);
    auto& axis = dynamic_cast<CAxisModul&>(*module);
    // Overwrites the field after a good read, which leaves the module valid. The refusal must
    // therefore come from the value check and not from the validity flag.
    axis.*c.field = c.value;
    // The focus check works on the limit it would send. 9999900 + 200 is 10000100 and is refused,
    // while 9999800 + 199 is 9999999 and just fits. A stored -5 with a value of 3 gives -2, still
    // below the range.
    if (c.unit == 71) stand.Answer("76033 a 8", c.objective);
    stand.ClearLog();
    EXPECT_EQ(RaisedWithReason([&] { axis.CheckStoredValues(); }), c.refusal);
    // An upper limit of -1 needs no objective, as nothing is added to it, so that row asks nothing
    // either.
    EXPECT_EQ(stand.Lines(), c.asksObjective ? "76033 a 8\n" : "") << "only the objective's value is asked";
    if (c.refusal.empty()) continue;
    stand.ClearLog();
    // The write repeats the check itself, so a caller that skips CheckStoredValues still cannot
    // send a refused value.
    EXPECT_EQ(RaisedWithReason([&] { axis.WriteModuleData(); }), c.refusal);
    EXPECT_EQ(stand.Lines(), c.unit == 71 && c.field == &CAxisModul::upperLimit ? "76033 a 8\n" : "")
        << "nothing is sent";
  }
}

// A saved state whose lower limit lies above its upper one (a file changed
// by hand) is refused before anything is sent, naming both; the focus
// compares with the upper limit it would write, the objective's value
// added. "No limit" (-1) crosses nothing.
TEST_F(AxisTest, ASavedLowerLimitAboveItsUpperOneIsRefused) {
  struct Case {
    // Equal limits are allowed; only a lower one strictly above the upper is refused. With an
    // objective value of 45000 the stored 600000 becomes 645000, so a lower limit of 620000 passes
    // although it is above the stored number, and 700000 does not.
    int unit;
    std::int32_t lower, upper;
    const char* objective;  // the answer to "76033 a 8" at the restore
    std::string refusal;    // "" when the pair is taken
  };
  const Case cases[] = {
      {71, 700000, 600000, " 1 3 8 0",
       "Lower limit above upper limit in archive! / the saved state holds the focus drive's lower limit 700000 above "
       "its upper limit 600000"},
      {71, 700000, 600000, " 1 3 8 45000",
       "Lower limit above upper limit in archive! / the saved state holds the focus drive's lower limit 700000 above "
       "its upper limit 600000 (645000 with the objective in the light path)"},
      {71, 620000, 600000, " 1 3 8 45000", ""},
      {71, 600000, 600000, " 1 3 8 0", ""},
      {71, 700000, -1, " 1 3 8 0", ""},
      {71, -1, 600000, " 1 3 8 0", ""},
      {72, 700001, 700000, "",
       "Lower limit above upper limit in archive! / the saved state holds the stage's X axis's lower limit 700001 "
       "above its upper limit 700000"},
      {73, 9999999, 0, "",
       "Lower limit above upper limit in archive! / the saved state holds the stage's Y axis's lower limit 9999999 "
       "above its upper limit 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.unit) + " " + std::to_string(c.lower) + " " + std::to_string(c.upper));
    std::unique_ptr<CModulBase> module = ReadAxis(c.unit);
    auto& axis = dynamic_cast<CAxisModul&>(*module);
    axis.lowerLimit = c.lower;
    axis.upperLimit = c.upper;
    // Replaces the objective value 0 from ReadAxis, so the comparison uses the one present at the
    // restore.
    if (c.unit == 71) stand.Answer("76033 a 8", c.objective);
    EXPECT_EQ(RaisedWithReason([&] { axis.CheckStoredValues(); }), c.refusal);
    if (c.refusal.empty()) continue;
    stand.ClearLog();
    EXPECT_EQ(RaisedWithReason([&] { axis.WriteModuleData(); }), c.refusal);
    EXPECT_EQ(stand.Lines(), c.unit == 71 ? "76033 a 8\n" : "") << "nothing is sent";
    // The stand still holds the lower limit that ReadAxis gave it.
    EXPECT_EQ(values.Value(std::to_string(c.unit) + "028"), 100);
  }
}

TEST_F(AxisTest, StageWriteStopsFirstAndOpensCrossedLimits) {
  Stage(72, 1000, 90000, 5, 4000);
  CModulX x(&mic);
  ASSERT_EQ(x.ReadModuleData(), 1);
  // Leaves the stand with crossed limits: lower 500 above upper 100.
  values.Keep("72028", "72026", 500);
  values.Keep("72029", "72027", 100);
  stand.ClearLog();
  EXPECT_EQ(x.WriteModuleData(), 1);
  // After the stop command the upper limit is first opened to its maximum, 9999999, so that the
  // new lower limit 1000 has room. Only then is the upper limit brought to its real value, 90000.
  // Ramp and speed follow, each read before and after it is set.
  EXPECT_EQ(stand.Lines(),
            "72021\n72028\n72029\n72027 9999999\n"
            "72028\n72026 1000\n72028\n72029\n72027 90000\n72029\n72031\n72030 5\n72031\n72033\n72032 4000\n72033\n");
  EXPECT_EQ(values.Value("72029"), 90000);

  // Limits in order: every value is sent, equal or not.
  stand.ClearLog();
  // The limits are no longer crossed, so the opening step falls away. All four values are still
  // sent although the stand already holds them, unlike the focus drive, which leaves out equal
  // ones.
  EXPECT_EQ(x.WriteModuleData(), 1);
  EXPECT_EQ(stand.Lines(),
            "72021\n72028\n72029\n"
            "72028\n72026 1000\n72028\n72029\n72027 90000\n72029\n72031\n72030 5\n72031\n72033\n72032 4000\n72033\n");
}

// ---- nosepiece ---------------------------------------------------------------------------

class TurretTest : public ModuleTest {
 protected:
  // Objective fields of positions 1 to positions for both identifiers;
  // later positions fail.
  void Nosepiece(std::int32_t positions, std::int32_t mode = 2) {
    Identity(76);
    // The count is captured by value because the handler is called long after this function has
    // returned.
    stand.handler = [positions](const std::string& line) -> std::optional<std::string> {
      int id = 0, pos = 0, field = 0;
      if (std::sscanf(line.c_str(), "76033 %d %d %d", &id, &pos, &field) == 3) {
        // No answer makes the query fail, which is how the module finds the end of the nosepiece.
        if (pos > positions) return std::nullopt;
        const std::string echo = " " + std::to_string(id) + " " + std::to_string(pos) + " " + std::to_string(field);
        if (field == 1) return echo + " " + std::to_string(pos * 10);
        // Odd positions answer in lower case and even ones in upper case, so the tests also cover
        // how the immersion codes are compared.
        if (field == 3) return echo + (pos % 2 ? " i" : " D");
        if (field == 2) return echo + " PH" + std::to_string(pos % 4);
        if (field == 4) return echo + " B";
        // The number encodes where it came from: identifier 2, position 3, field 5 gives 2305. A
        // value stored in the wrong place is then easy to spot.
        return echo + " " + std::to_string(id * 1000 + pos * 100 + field);
      }
      if (line.rfind("76032 ", 0) == 0 || line.rfind("76025 ", 0) == 0 || line.rfind("76027 ", 0) == 0)
        return std::string();
      return std::nullopt;
    };
    stand.Answer("76026", " " + std::to_string(mode));
  }
};

TEST_F(TurretTest, ReadsBothIdentifiersUpToTheFirstFailingPosition) {
  Nosepiece(6);
  CModulTurret turret(&mic);
  ASSERT_EQ(turret.ReadModuleData(), 1);
  EXPECT_TRUE(turret.valid());
  EXPECT_EQ(turret.mode, 2);
  ASSERT_EQ(turret.sets.size(), 2u);
  for (std::size_t s = 0; s < 2; ++s) {
    // The sets are in identifier order but counted from 0, so sets[0] belongs to identifier 1.
    // Records follow the same rule: records[2] is position 3.
    const CTurret& set = *turret.sets[s];
    EXPECT_EQ(set.identifier, static_cast<std::int32_t>(s + 1));
    ASSERT_EQ(set.records.size(), 6u);
    const CTurretObj& third = *set.records[2];
    EXPECT_EQ(third.position, 3);
    EXPECT_EQ(third.texts[0], "30");
    EXPECT_EQ(third.texts[1], "PH3");
    EXPECT_EQ(third.texts[2], "i");
    // Fields 1 to 4 are texts and 5 to 12 numbers, so values[0] is field 5 and values[7] is field
    // 12.
    EXPECT_EQ(third.values[0], static_cast<std::int32_t>((s + 1) * 1000 + 305));
    EXPECT_EQ(third.values[7], static_cast<std::int32_t>((s + 1) * 1000 + 312));
  }
  // 2 x 6 positions of 12 fields, and each set's failing position 7.
  EXPECT_EQ(std::count_if(stand.lines.begin(), stand.lines.end(),
                          [](const std::string& l) { return l.rfind("76033 ", 0) == 0; }),
            2 * 6 * 12 + 2);
  // The two identity queries come first, at indexes 0 and 1. The mode is asked last, after both
  // sets.
  EXPECT_EQ(stand.lines[2], "76033 1 1 1");
  EXPECT_EQ(stand.lines.back(), "76026");

  // The write sends every record: 72 lines per set.
  stand.Answer("76031", " 1 6");
  stand.Answer("76023", " 3");
  stand.Answer("76028", " I");
  stand.ClearLog();
  EXPECT_EQ(turret.WriteModuleData(), 1);
  EXPECT_EQ(std::count_if(stand.lines.begin(), stand.lines.end(),
                          [](const std::string& l) { return l.rfind("76032 ", 0) == 0; }),
            144);
  // Twelve lines are sent per record in field order, so index 11 is field 12 of position 1. The
  // second set starts at 6 x 12 = 72.
  EXPECT_EQ(stand.lines[0], "76032 1 1 1 10");
  EXPECT_EQ(stand.lines[2], "76032 1 1 3 i");
  EXPECT_EQ(stand.lines[11], "76032 1 1 12 1112");
  EXPECT_EQ(stand.lines[72], "76032 2 1 1 10");
  EXPECT_EQ(std::vector<std::string>(stand.lines.begin() + 144, stand.lines.end()),
            (std::vector<std::string>{"76025 2", "76031", "76023", "76028"}));
}

TEST_F(TurretTest, ModeOutOfRangeEndsTheRead) {
  // One step outside each end of the range 0 to 10; the 10 tried after the loop is still accepted.
  for (std::int32_t mode : {11, -1}) {
    Nosepiece(1, mode);
    CModulTurret turret(&mic);
    EXPECT_EQ(RaisedWithReason([&] { turret.ReadModuleData(); }),
              "'GET_MODE(76026)' out of range! / the nosepiece's mode on the stand is " + std::to_string(mode) +
                  " (76026), outside 0 to 10");
  }
  Nosepiece(1, 10);
  CModulTurret turret(&mic);
  EXPECT_EQ(turret.ReadModuleData(), 1);
}

TEST_F(TurretTest, AStoredModeTheReadWouldRefuseIsNeverSent) {
  Nosepiece(2);
  CModulTurret turret(&mic);
  ASSERT_EQ(turret.ReadModuleData(), 1);
  for (std::int32_t mode : {11, -1}) {
    turret.mode = mode;
    const std::string refusal = "'GET_MODE(76026)' out of range! / the saved state holds the nosepiece's mode " +
                                std::to_string(mode) + ", outside 0 to 10";
    // Cleared once for both calls below, so the empty log covers the check and the write together.
    stand.ClearLog();
    EXPECT_EQ(RaisedWithReason([&] { turret.CheckStoredValues(); }), refusal);
    // The mode is sent after all the records, yet it has to be checked before the first of them.
    // Otherwise 144 lines would already have changed the stand when the refusal came.
    EXPECT_EQ(RaisedWithReason([&] { turret.WriteModuleData(); }), refusal);
    EXPECT_EQ(stand.Lines(), "") << "no objective record either";
  }
  turret.mode = 10;
  EXPECT_EQ(RaisedWithReason([&] { turret.CheckStoredValues(); }), "");
}

TEST_F(TurretTest, ImmersionModeOfTheObjectiveInTheLightPath) {
  Nosepiece(6);
  CModulTurret turret(&mic);
  ASSERT_EQ(turret.ReadModuleData(), 1);
  // sets[1] is identifier 2 and records[5] is position 6; the next line empties the code of
  // position 5. The table below uses both.
  turret.sets[1]->records[5]->texts[2] = "C";
  turret.sets[1]->records[4]->texts[2] = "";
  struct Case {
    // The first number of the turret answer picks the stored set and the position picks the record
    // in it. For " 2 6" and " 3" the stored code is "i"; the stand reports "D", so "76027 I" is
    // sent. An unknown set or position ends the write quietly with 1, while an answer that cannot
    // be parsed raises an error.
    const char* turretAnswer;
    const char* position;
    const char* current;
    std::string tail;  // the lines after "76025 2"
    std::string failure = "";  // "" when the write ends well
  };
  const Case cases[] = {
      {" 2 6", " 3", " D", "76031\n76023\n76028\n76027 I\n"},  // stored "i", upper-cased
      {" 1 6", " 2", " d", "76031\n76023\n76028\n"},             // "D" already
      {" 2 6", " 6", " I", "76031\n76023\n76028\n"},             // "C" is never sent
      {" 2 6", " 5", " I", "76031\n76023\n76028\n"},             // an empty code sends nothing
      {" 3 6", " 3", " D", "76031\n"},                           // no stored set 3
      {" 0 6", " 3", " D", "76031\n"},
      {" 1 6", " 0", " D", "76031\n76023\n"},                    // no position
      {" 1 6", " 7", " D", "76031\n76023\n"},                    // beyond the stored records
      // An answer not read whole is a line fault: the write fails, naming it.
      {" 1", " 3", " D", "76031\n",
       "the nosepiece's type and size could not be read (76031): the stand's answer to 76031 is \"1\", not the "
       "nosepiece's type and size"},
      {" 1 6", " x", " D", "76031\n76023\n",
       "the nosepiece's position could not be read (76023): the stand's answer to 76023 is \"x\", not a whole "
       "number"},
      {" 2 6", " 3", " \xc4", "76031\n76023\n76028\n",
       "the nosepiece's immersion mode could not be read (76028): the stand's answer to 76028 is \"<0xC4>\", not "
       "the immersion code"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.turretAnswer) + "/" + c.position);
    stand.Answer("76031", c.turretAnswer);
    stand.Answer("76023", c.position);
    stand.Answer("76028", c.current);
    stand.ClearLog();
    const std::string failure = raised_error::Reason([&] { EXPECT_EQ(turret.WriteModuleData(), 1); });
    EXPECT_EQ(failure, c.failure);
    std::string tail;
    // The first 144 lines are the objective records and index 144 is the mode line, so what varies
    // from row to row starts at 145.
    for (std::size_t i = 145; i < stand.lines.size(); ++i) tail += stand.lines[i] + "\n";
    EXPECT_EQ(stand.lines[144], "76025 2");
    EXPECT_EQ(tail, c.tail);
  }
}

TEST_F(TurretTest, RecordsOfVersionOneHoldTheMagnificationAsANumber) {
  auto fields = [](const std::string& field1) {
    // Builds the twelve fields of one record: four texts, then the numbers 5 to 12. The first is
    // passed in as ready bytes, since version 1 stores it as a number and version 2 as a text.
    std::string bytes = field1 + ShortText("PH1") + ShortText("d") + ShortText("B");
    for (std::uint32_t v = 5; v <= 12; ++v) bytes += Dword(v);
    return bytes;
  };
  // Class indexes: CModulTurret 1, the module 2, CTurret 3, the set 4,
  // CTurretObj 5, the records 6 and 7.
  const std::string data = BaseData(1, "NOSEPIECE") + Word(1) + NewClass("CTurret") +  //
                           Word(2) + NewClass("CTurretObj") + Dword(1) + Dword(1) + Dword(2) + fields(Dword(63)) +
                           OldClass(5) + Dword(2) + Dword(1) + Dword(3) + fields(ShortText("100")) +  //
                           Dword(1) + Dword(1) +                                                     // set
                           Dword(4);                                                                 // mode
  std::unique_ptr<CModulTurret> turret = Loaded<CModulTurret>(data);
  ASSERT_TRUE(turret);
  EXPECT_TRUE(turret->valid());
  EXPECT_EQ(turret->mode, 4);
  ASSERT_EQ(turret->sets.size(), 1u);
  const CTurret& set = *turret->sets[0];
  EXPECT_EQ(set.identifier, 1);
  ASSERT_EQ(set.records.size(), 2u);
  // The number 63 from the version 1 record is turned into the text "63" on loading, so the rest
  // of the module deals with one form only.
  EXPECT_EQ(set.records[0]->texts[0], "63");
  EXPECT_EQ(set.records[0]->readVersion(), 1);
  EXPECT_EQ(set.records[0]->texts[2], "d");
  EXPECT_EQ(set.records[1]->texts[0], "100");
  EXPECT_EQ(set.records[1]->values[7], 12);

  // Saved again, both records are of version 2 with the text.
  const std::string stored = Stored(*turret);
  // The first record now carries version 2 and the text "63". The module's own version is 0
  // because it was built by loading. Everything else must come out byte for byte as it went in.
  EXPECT_EQ(stored, NewClass("CModulTurret") + BaseData(0, "NOSEPIECE") + Word(1) + NewClass("CTurret") + Word(2) +
                        NewClass("CTurretObj") + Dword(2) + Dword(1) + Dword(2) + fields(ShortText("63")) +
                        OldClass(5) + Dword(2) + Dword(1) + Dword(3) + fields(ShortText("100")) + Dword(1) +
                        Dword(1) + Dword(4));

  // A loaded record has no stand to read from.
  EXPECT_EQ(Raised([&] { set.records[0]->ReadFromSystem(); }), "m_pMic == NULL!");
}

// ---- fluorescence, IC prism, handwheel -------------------------------------------------

TEST_F(ModuleTest, FluorescenceReadsItsTablesToTheirEnds) {
  Identity(78);
  const char* names[] = {"GFP1", "R00", "AB0", "DAP1", "X0", "F10", "F20", "F30", "F40", "F50", "F60", "F70"};
  // The stand's table has 12 entries: each answer names 11, its last index.
  for (int i = 0; i < 12; ++i) stand.Answer("78027 " + std::to_string(i), " 11 " + std::to_string(i) + " " + names[i] + " ");
  // Cube rows count from 1, filter rows from 0. Row 6 answers " 6 8 F60", and its first two
  // numbers are what the module stores.
  for (int j = 1; j <= 6; ++j) stand.Answer("78030 " + std::to_string(j), " " + std::to_string(j) + " " + std::to_string(j + 2) + " F" + std::to_string(j) + "0");
  // The cube table gives no last index, so it ends at the first refused row. The filter table ends
  // at the index named in its answers, 11, without a failing query.
  stand.Fail("78030 7", {509, "Command has illegal parameters."});  // six cube positions
  CModulFluo fluo(&mic);
  EXPECT_EQ(fluo.ReadModuleData(), 1);
  ASSERT_EQ(fluo.filters.size(), 12u);
  EXPECT_EQ(fluo.filters[0]->number, 0);
  EXPECT_EQ(fluo.filters[0]->text, "GFP1");
  EXPECT_EQ(fluo.filters[1]->text, "R00") << "a shorter name is kept whole, without the blank before it";
  EXPECT_EQ(fluo.filters[4]->text, "X0");
  EXPECT_EQ(fluo.filters[11]->number, 11);
  // Counts the logged lines that start with a code. The blank at the end of the code makes sure
  // that it is matched as a whole.
  const auto asked = [this](const std::string& code) {
    return std::count_if(stand.lines.begin(), stand.lines.end(),
                         [&code](const std::string& line) { return line.rfind(code, 0) == 0; });
  };
  EXPECT_EQ(asked("78027 "), 12) << "no entry past the table's last index is asked";
  ASSERT_EQ(fluo.cubes.size(), 6u);
  EXPECT_EQ(fluo.cubes[5]->first, 6);
  EXPECT_EQ(fluo.cubes[5]->second, 8);

  // Written in list order.
  stand.handler = [](const std::string& line) -> std::optional<std::string> {
    if (line.rfind("78028 ", 0) == 0 || line.rfind("78029 ", 0) == 0) return std::string();
    return std::nullopt;
  };
  stand.ClearLog();
  EXPECT_EQ(fluo.WriteModuleData(), 1);
  EXPECT_EQ(asked("78028 "), 12);
  EXPECT_EQ(stand.lines.back(), "78029 6 8");

  // No identity, no rows.
  stand.Fail("78001");
  CModulFluo none(&mic);
  stand.ClearLog();
  EXPECT_EQ(none.ReadModuleData(), 0);
  EXPECT_EQ(stand.Lines(), "78001\n");
  EXPECT_EQ(none.WriteModuleData(), 0);
  // The log was not cleared after the read, so the one line in it shows that the write added
  // nothing.
  EXPECT_EQ(stand.Lines(), "78001\n");
}

// Before a restore: the rows the stand has for the tables the state holds.
// A stand without a table of filter names takes no filter name; its cubes'
// entries are left to their write.
TEST_F(ModuleTest, FluorescenceTablesAreCheckedAgainstTheStandsRows) {
  Identity(78);
  // The refusal of entry 0 means that the stand has no filter table. The read takes this as an
  // empty table and still returns 1.
  stand.Fail("78027 0", Refused());
  stand.Answer("78030 2", " 2 5 F50");
  CModulFluo fluo(&mic);
  ASSERT_EQ(fluo.ReadModuleData(), 1);  // the stand's own "no such entry" ends both tables
  // Added by hand to stand for a row from a saved state. The fake answers the query for row 2, so
  // this cube passes the check.
  fluo.cubes.push_back(std::make_unique<CFluoAxesItem>(2, 5));
  stand.ClearLog();
  EXPECT_EQ(raised_error::Reason([&] { fluo.CheckStandHasRows(); }), "");
  // Row 0 tells whether the filter table exists and is asked although no filter is stored yet. The
  // cube table is asked for the row the state holds.
  EXPECT_EQ(stand.Lines(), "78027 0\n78030 2\n");
  fluo.filters.push_back(std::make_unique<CFluoItem>(5, "F50"));
  EXPECT_EQ(raised_error::Reason([&] { fluo.CheckStandHasRows(); }),
            "the saved state holds filter-name entry 5, and the stand has no table of filter names");
}

TEST_F(ModuleTest, IcPrismKeepsTheSettingOfEachPosition) {
  Identity(85);
  stand.Answer("85024 1", " 1 H");
  // The blank after the letter is dropped on reading, so the write below sends "85025 2 A".
  stand.Answer("85024 2", " 2 A ");
  stand.Answer("85024 3", " 3 -");
  // There is no count to read; the refusal of position 4 ends the list at three entries.
  stand.Fail("85024 4", Refused());
  CModulICPris prism(&mic);
  EXPECT_EQ(prism.ReadModuleData(), 1);
  ASSERT_EQ(prism.prisms.size(), 3u);
  EXPECT_EQ(prism.prisms[0]->text, "H");
  EXPECT_EQ(prism.prisms[2]->number, 3);
  EXPECT_EQ(prism.prisms[2]->text, "-");
  stand.handler = [](const std::string& line) -> std::optional<std::string> {
    if (line.rfind("85025 ", 0) == 0) return std::string();
    return std::nullopt;
  };
  stand.ClearLog();
  EXPECT_EQ(prism.WriteModuleData(), 1);
  EXPECT_EQ(stand.Lines(), "85025 1 H\n85025 2 A\n85025 3 -\n");
}

TEST_F(ModuleTest, HandwheelSendsItsStoredValuesWhateverItsIdentity) {
  Identity(86);
  stand.Answer("86021", " 1");
  // A setting that cannot be read keeps its starting value -1, and the read goes on and still
  // returns 1.
  stand.Fail("86023");
  stand.Answer("86025 0", " 0 40");
  stand.Answer("86025 1", " 1 80");
  stand.Fail("86025 2");
  CModulStativHandRad wheel(&mic);
  EXPECT_EQ(wheel.ReadModuleData(), 1);
  EXPECT_EQ(wheel.valueA, 1);
  EXPECT_EQ(wheel.valueB, -1) << "not read";
  ASSERT_EQ(wheel.steps.size(), 2u);
  EXPECT_EQ(wheel.steps[1]->second, 80);
  EXPECT_EQ(stand.Lines(), "86001\n86002\n86021\n86023\n86025 0\n86025 1\n86025 2\n");
  stand.handler = [](const std::string& line) -> std::optional<std::string> {
    if (line.rfind("8602", 0) == 0) return std::string();
    return std::nullopt;
  };
  stand.ClearLog();
  EXPECT_EQ(wheel.WriteModuleData(), 1);
  // The second setting is -1, which means not read, so no 86022 line is sent for it.
  EXPECT_EQ(stand.Lines(), "86020 1\n86024 0 40\n86024 1 80\n");

  // Not read: nothing to send.
  CModulStativHandRad fresh(&mic);
  stand.ClearLog();
  EXPECT_EQ(fresh.WriteModuleData(), 1);
  EXPECT_EQ(stand.Lines(), "");

  // Loaded with an error identity: the values still go; a failure stops
  // the sending and gives 0.
  std::unique_ptr<CModulStativHandRad> loaded = Loaded<CModulStativHandRad>(
      BaseData(1, "@ERROR : x") + Word(2) + NewClass("CHdrStepSpeedItem") + Dword(1) + Dword(0) + Dword(40) +
      OldClass(3) + Dword(1) + Dword(1) + Dword(80) + Dword(3) + Dword(0));
  ASSERT_TRUE(loaded);
  // The loaded module needs this before its write, as its values are sent in spite of the error
  // identity.
  loaded->SetMicroscope(&mic);
  stand.ClearLog();
  // All four lines went out, yet the result is 0 because of the stored error identity. The second
  // setting is 0 here and is sent; only -1 means that there is nothing to send.
  EXPECT_EQ(loaded->WriteModuleData(), 0);
  EXPECT_EQ(stand.Lines(), "86020 3\n86022 0\n86024 0 40\n86024 1 80\n");
  // The steps come after this setting, so its failure keeps both of them from being sent, and the
  // raised error names the line that failed.
  stand.Fail("86022 0");
  stand.ClearLog();
  EXPECT_EQ(RaisedWithReason([&] { loaded->WriteModuleData(); }),
            "Stand error / the handwheel's second setting was not written (86022 0): Stand error");
  EXPECT_EQ(stand.Lines(), "86020 3\n86022 0\n");
}

TEST_F(ModuleTest, TextsFromAFileThatHoldControlCharactersAreNeverSent) {
  // An IC prism row whose text carries a line end and a second command.
  std::unique_ptr<CModulICPris> prism = Loaded<CModulICPris>(
      BaseData(1, "IC") + Word(2) + NewClass("CICPrismItem") + Dword(0) + Dword(1) + ShortText("H\r70021") +
      OldClass(3) + Dword(0) + Dword(2) + ShortText("A"));
  ASSERT_TRUE(prism);
  prism->SetMicroscope(&mic);
  // The fake would accept any line, so an empty log proves that the text is refused before it
  // reaches the stand.
  stand.handler = [](const std::string&) -> std::optional<std::string> { return std::string(); };
  // A carriage return inside the text would end the line and make "70021" a command of its own.
  // The message shows it as <U+000D>, which keeps the error text on one line. The second row is
  // harmless but is not sent either.
  EXPECT_EQ(RaisedWithReason([&] { prism->WriteModuleData(); }),
            "Control character in stand command! / IC prism position 1 was not written (85025 1 H<U+000D>70021): a text "
            "for the stand command 85025 holds a control character, which no stand command may hold");
  EXPECT_EQ(stand.Lines(), "") << "the first row is refused and fails the write";
  for (const char* text : {"H\x7F", "H\t", "H\n"}) {
    SCOPED_TRACE(static_cast<int>(text[1]));
    // Calls SendCommand directly, so the rule holds for every module that sends through it and not
    // just for the prism. Delete (0x7F) and tab are refused just like line ends.
    EXPECT_EQ(Raised([&] { mic.SendCommand("85025", std::string(" 1 ") + text); }),
              "Control character in stand command!");
  }
  EXPECT_EQ(RaisedWithReason([&] { mic.SendCommand("85025", " 1 H\n"); }),
            "Control character in stand command! / a text for the stand command 85025 holds a control character, "
            "which no stand command may hold");
  // Still empty after all the direct calls as well, since the log was not cleared since the module
  // was loaded.
  EXPECT_EQ(stand.Lines(), "");
}

}  // namespace
