// The check of the columns a logged program read against a kit's files.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "app_common/kyr_api/testing/fake_kyr_api.h"
#include "app_common/kyr_api/testing/kit_column_reads.h"
#include "platform/testsupport/temp_kit.h"
#include "platform/testsupport/test_env.h"

namespace {

using qz::testing::FakeKyrApi;
using qz::testing::KitColumnReads;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Lines = std::vector<std::string>;

// Holds a small kit on disk and a fake whose log stands for what a program read. The tests make
// calls on the fake, then hand its whole log to the check, which compares it with the kit's files.
class KitColumnReadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit.WriteFile("kyr.ini",
                  "[Configuration]\nLens=OBJ COM1 0\nTurret=NOSE COM1 0\nLamp1=HAL COM1 0\nLamp2=HG COM1 0\n");
    // The files form a chain. For the lens, kyr.ini names OBJ, the OBJ line here names LensServer
    // and LensOper, [LensServer] gives mic\lens.dat, and [LensOper] in that file lists the
    // columns. A name changed in one link must be changed in the next.
    kit.WriteFile("phys.ini",
                  "[Lens]\nOBJ=X Objectives N LensServer LensGlobal LensOper\n"
                  "[Turret]\nNOSE=X Nose M TurServer TurretGlobal TurretOper\n"
                  "[Lamp1]\nHAL=X Hal M Lamp1Server Lamp1Global Lamp1Oper\n"
                  "[Lamp2]\nHG=X Hg M Lamp2Server Lamp2Global Lamp2Oper\n"
                  "[LensServer]\nServerData=mic\\lens.dat\n[TurServer]\nServerData=mic\\turret.dat\n"
                  "[Lamp1Server]\nServerData=mic\\lamp1.dat\n[Lamp2Server]\nServerData=mic\\lamp2.dat\n");
    // Values belong to columns by their place. Row 410002 has 1 under Phase and a lower-case dry
    // under ImmType, and row 410003 ends after Description; the fault cases rely on these flaws.
    kit.WriteFile("mic/lens.dat",
                  "[LensOper]\nColumnName=OrderName Description Magnification Phase ImmType Colour\n"
                  "410001=OB-1 PLAN_4x 4 PH1 DRY red\n410002=OB-2 PLAN_10x 10 1 dry blue\n410003=OB-3 SHORT\n");
    // Row O2 belongs to position 2 and holds x under DIM, where a number is expected.
    kit.WriteFile("mic/turret.dat", "[TurretOper]\nTableLength=2\nColumnName=HoleID Mag DIM\nO1=1,6,1\nO2=2,7,x\n");
    // Each lamp has a unit the other lacks, Volts here and Percent below, so a mix-up of the two
    // shows as a missing column.
    kit.WriteFile("mic/lamp1.dat", "[Lamp1Oper]\nColumnName=Control Volts\n");
    kit.WriteFile("mic/lamp2.dat", "[Lamp2Oper]\nColumnName=Control Percent\n");
  }
  std::vector<std::string> Faults() const { return reads.Faults(kyr.calls()); }
  // The call is not scripted and the buffer is ignored: only the logged objective and column
  // matter to the check.
  void LensRead(const char* objective, const char* column) {
    char buf[64];
    std::uint32_t err = 0;
    kyr.LenGetData(lens, objective, column, buf, sizeof buf, &err);
  }

  // The order of these members matters: kit needs the directory of env, and reads needs the root
  // of kit. All of them are built before SetUp writes the files.
  qztest::TestEnv env;
  qztest::TempKit kit{env.dir().path()};
  KitColumnReads reads{kit.root()};
  FakeKyrApi kyr;
  LenHandle* lens = FakeKyrApi::Handle<LenHandle>(1);
  TurHandle* turret = FakeKyrApi::Handle<TurHandle>(2);
};

TEST_F(KitColumnReadsTest, ReadsInTheirFormPass) {
  LensRead("410001", "Phase");
  LensRead("410001", "ImmType");
  LensRead("410001", "Magnification");
  LensRead("999999", "Magnification");  // an objective the kit lacks is not a column fault
  std::uint32_t err = 0;
  std::int32_t value = 0;
  kyr.TurGetLensPosData(turret, 2, 1, "Mag", &value, &err);
  kyr.TurSelectUnits(turret, "HoleID", &err);
  EXPECT_EQ(Faults(), Lines{});
  // Six calls give five entries, as the set holds Magnification once for both objectives.
  EXPECT_EQ(reads.Columns(kyr.calls()),
            (std::set<std::string>{"Lens.ImmType", "Lens.Magnification", "Lens.Phase", "Turret.HoleID", "Turret.Mag"}));
}

TEST_F(KitColumnReadsTest, EachKindOfFaultIsNamed) {
  struct Case {
    const char* what;
    std::function<void()> read;
    std::string fault;
  };
  // Declared ahead of the cases because their lambdas capture both by reference.
  std::uint32_t err = 0;
  std::int32_t value = 0;
  const std::vector<Case> cases{
      {"a column the file lacks", [&] { LensRead("410001", "Icr"); },
       "Lens column \"Icr\": not in ColumnName of"},
      {"a number where the texts are read", [&] { LensRead("410002", "Phase"); },
       "row 410002 of " + kit.root() + "\\mic\\lens.dat [LensOper] holds \"1\", not the phase ring"},
      {"the wrong letter case", [&] { LensRead("410002", "ImmType"); }, "holds \"dry\", not IMM, DRY or COMBI"},
      {"a row without the value", [&] { LensRead("410003", "Magnification"); },
       "row 410003 of " + kit.root() + "\\mic\\lens.dat [LensOper] has no value for it"},
      {"a column of unknown form", [&] { LensRead("410001", "Colour"); }, "its form is not known to the check"},
      {"a nosepiece key the file lacks", [&] { kyr.TurGetLensPosData(turret, 1, 1, "LmpSet", &value, &err); },
       "Turret column \"LmpSet\": not in ColumnName"},
      {"a nosepiece value that is no number", [&] { kyr.TurSetLensPosData(turret, 1, 2, "DIM", 1, &err); },
       "Turret column \"DIM\": row O2 of"},
      {"a lamp unit of the other lamp", [&] {
         // The name given to handle 3 stays in reads for the later cases, so the unnamed lamp
         // below uses handle 4.
         reads.Name(FakeKyrApi::Handle(3), "Lamp2");
         kyr.LmpSelectUnits(FakeKyrApi::Handle<LmpHandle>(3), "Volts", &err);
       },
       "Lamp2 column \"Volts\": not in ColumnName"},
      {"a lamp handle nobody named", [&] { kyr.LmpSelectUnits(FakeKyrApi::Handle<LmpHandle>(4), "Volts", &err); },
       "LmpSelectUnits: a handle the test did not name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the faults of earlier cases would still be in the log, and the match below,
    // which demands exactly one fault, would fail.
    kyr.ClearCalls();
    c.read();
    EXPECT_THAT(Faults(), ElementsAre(HasSubstr(c.fault)));
  }
}

}  // namespace
