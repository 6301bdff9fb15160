// The engine's data: defaults, the clamping accessors, indexes outside the
// records, and the copy and comparison the pages refresh by.
#include "app_common/procedures/tests/ujo2_test_kit.h"

namespace {

using qz::CUJO2VerfahrensUmschaltung;
using qz::kMethodBF;
using qz::kMethodDF;
using qz::kMethodIC;
using qz::kMethodPH;

// Walks all 24 valid pairs of objective 1..6 and method 1..4. These values belong to a new engine
// only: a load puts 6000 into a lamp value its file lacks, while a new engine holds 9000, so other
// tests can tell from such numbers whether a record was touched.
TEST(ProcedureData, AFreshEngineAllowsBrightfieldOnlyWithTheDefaultSettings) {
  CUJO2VerfahrensUmschaltung e;
  for (int ob = 1; ob <= 6; ++ob) {
    EXPECT_EQ(e.GetObjectiveNumber(ob), ob);
    EXPECT_EQ(e.GetObjectiveDescription(ob), "??");
    for (int m = 1; m <= 4; ++m) {
      EXPECT_EQ(e.IsMethodAllowed(ob, m), m == kMethodBF);
      EXPECT_FALSE(e.IsMethodSelected(ob, m));
      EXPECT_EQ(e.GetCondensorDiscHole(ob, m), 4);
      EXPECT_EQ(e.GetApertureValue(ob, m), 20);
      EXPECT_EQ(e.GetICDiscHole(ob, m), 2);
      EXPECT_EQ(e.GetFilterCubeHole(ob, m), 3);
      EXPECT_EQ(e.GetLampValue(ob, m), 9000);
      EXPECT_EQ(e.GetCondensorHead(ob, m), "R1 (DRY)");
      EXPECT_EQ(e.GetPolarisator(ob, m), 0);
      EXPECT_EQ(e.GetICDiscFinePos(ob, m), 0);
      EXPECT_EQ(e.GetCondensorDiscDescription(ob, m), "??");
    }
  }
  EXPECT_FALSE(e.IsMethodAllowed(0, kMethodBF)) << "record 0 carries no meaning";
  EXPECT_EQ(e.GetCondensorDiscName(6), "BF");
  EXPECT_EQ(e.GetCondensorDiscName(0), "--") << "index 0 reads entry 1, not \"Unknown\"";
  EXPECT_EQ(e.GetObjectiveNameAt(0), "Unknown");
  EXPECT_EQ(e.GetICDiscName(4), "--");
  EXPECT_EQ(e.GetSelectedObjective(), 3);
  EXPECT_EQ(e.GetSelectedMethod(), kMethodBF);
  EXPECT_TRUE(e.FirstLoading());
  EXPECT_FALSE(e.IsDataLoaded());
}

TEST(ProcedureData, SettersClampWhereTheirGettersDoNot) {
  CUJO2VerfahrensUmschaltung e;
  // A number out of range becomes a fixed value, not the nearest limit: hole 7 (range 1..6) turns
  // into 1 and aperture 101 (range 0..100) into 50. Polariser 257 reads back as 1.
  e.SetCondensorData(1, kMethodBF, "PH1", 7, 101, 257);
  EXPECT_EQ(e.GetCondensorDiscHole(1, kMethodBF), 1);
  EXPECT_EQ(e.GetApertureValue(1, kMethodBF), 50);
  EXPECT_EQ(e.GetPolarisator(1, kMethodBF), 1);
  EXPECT_EQ(e.GetCondensorDiscDescription(1, kMethodBF), "PH1");
  // The ends of the ranges are legal values: hole 6 and aperture 0 are kept, so the fallback must
  // not replace them.
  e.SetCondensorData(1, kMethodDF, "DF", 6, 0, 0);
  EXPECT_EQ(e.GetCondensorDiscHole(1, kMethodDF), 6);
  EXPECT_EQ(e.GetApertureValue(1, kMethodDF), 0);

  e.SetICDisc(2, kMethodIC, 0, "A", -60);
  EXPECT_EQ(e.GetICDiscHole(2, kMethodIC), 1);
  EXPECT_EQ(e.GetICDiscFinePos(2, kMethodIC), -40) << "stored unclamped, read clamped";
  e.SetICDisc(2, kMethodIC, 4, "B", 70);
  EXPECT_EQ(e.GetICDiscFinePos(2, kMethodIC), 40);
  // A cube hole runs from 1 to 4, so 5 falls back to 1, yet the description given with it is still
  // stored. The lamp value below has no such range: -5 comes back as -5.
  e.SetFilterCube(3, kMethodPH, 5, "FITC");
  EXPECT_EQ(e.GetFilterCubeHole(3, kMethodPH), 1);
  EXPECT_EQ(e.GetFilterCubeDescription(3, kMethodPH), "FITC");
  e.SetLampValue(3, kMethodPH, -5);
  EXPECT_EQ(e.GetLampValue(3, kMethodPH), -5);

  // The flags do not follow the method numbers, which run BF, DF, PH, IC. The third flag belongs
  // to method 2, so false here leaves darkfield off, and true in the same place of the selection
  // below marks darkfield alone.
  e.SetAllowedMethods(4, true, true, false, true);  // BF, PH, DF, IC
  EXPECT_TRUE(e.IsMethodAllowed(4, kMethodPH));
  EXPECT_FALSE(e.IsMethodAllowed(4, kMethodDF));
  EXPECT_TRUE(e.IsMethodAllowed(4, kMethodIC));
  e.SetSelectedMethods(4, false, false, true, false);
  EXPECT_TRUE(e.IsMethodSelected(4, kMethodDF));
  EXPECT_FALSE(e.IsMethodSelected(4, kMethodPH));
}

TEST(ProcedureData, IndexesOutsideTheRecordsReadDefaultsAndStoreNothing) {
  CUJO2VerfahrensUmschaltung e;
  CUJO2VerfahrensUmschaltung untouched;
  // Method 1 is valid, so in that pass only the objective is wrong; with -1 and 5 both indexes
  // are. A getter answers a bad index with the defaults of a new record, so its caller cannot tell
  // the two apart.
  for (int ob : {-1, 7, 1000}) {
    for (int m : {1, -1, 5}) {
      e.SetMethodAllowed(ob, m, true);
      e.SetLampValue(ob, m, 1);
      e.SetCondensorData(ob, m, "x", 2, 30, 1);
      e.SetICDisc(ob, m, 3, "x", 5);
      e.SetFilterCube(ob, m, 2, "x");
      EXPECT_FALSE(e.IsMethodAllowed(ob, m));
      EXPECT_EQ(e.GetLampValue(ob, m), 9000);
      EXPECT_EQ(e.GetCondensorHead(ob, m), "R1 (DRY)");
    }
    EXPECT_EQ(e.GetObjectiveDescription(ob), "??");
  }
  // The other half of the check: objective 2 exists and only the method is outside.
  for (int m : {-1, 5}) {
    e.SetMethodSelected(2, m, true);
    e.SetCondensorHead(2, m, "x");
    EXPECT_EQ(e.GetFilterCubeHole(2, m), 3);
  }
  EXPECT_FALSE(e.DiffersFrom(untouched)) << "nothing was stored";
  // GetObjectiveNameAt takes the index as it is and gives an empty text outside the list, whereas
  // GetObjectiveName moves a bad index to entry 1.
  EXPECT_EQ(e.GetObjectiveNameAt(-1), "");
  EXPECT_EQ(e.GetObjectiveNameAt(9), "");
  EXPECT_EQ(e.GetObjectiveName(9), "--") << "the clamping getter reads entry 1";
}

TEST(ProcedureData, FindObjectiveGivesTheFirstHoleOfAName) {
  qz::testing::FakeKyrApi kyr;
  ujo2test::FakeOwner owner(kyr);
  ujo2test::FakeSetupData setup;
  // 10x sits in holes 2 and 5, so the expected 2 shows that the search stops at the first match.
  setup.objectives = {"5x", "10x", "20x", "40x", "10x", "100x"};
  qz::ControlProcedurePolicy policy(setup);
  CUJO2VerfahrensUmschaltung e;
  // The engine receives addresses, so the owner, the setup data and the policy are declared before
  // it and outlive it.
  e.SetLinks(&owner, &policy, {});
  kyr.On("TurGetUpperLimit").Returns(6);
  kyr.On("TurGetPos").Returns(3);
  e.ReadObjectiveList();  // the nosepiece runs without server: every call reads
  EXPECT_EQ(e.FindObjective("10x"), 2);
  EXPECT_EQ(e.FindObjective("10X"), -1) << "case-sensitive";
  EXPECT_EQ(e.FindObjective("63x"), -1);
}

TEST(ProcedureData, CopyReadsThroughTheClampingGettersSoACopyNeverDiffers) {
  CUJO2VerfahrensUmschaltung live;
  // -70 is stored as given but read as -40, and -40 is what CopyFrom takes over. DiffersFrom has
  // to compare the read values as well: comparing the stored -70 with the copied -40 would report
  // a difference right after the copy.
  live.SetICDisc(1, kMethodIC, 3, "B", -70);
  live.SetFilterCube(2, kMethodDF, 4, "Cy5");
  live.SetLampValue(5, kMethodPH, 333);
  live.SetSelectedObjective(5);
  CUJO2VerfahrensUmschaltung copy;
  EXPECT_TRUE(live.DiffersFrom(copy));
  copy.CopyFrom(live);
  EXPECT_FALSE(live.DiffersFrom(copy));
  EXPECT_EQ(copy.GetICDiscFinePos(1, kMethodIC), -40);
  EXPECT_EQ(copy.GetLampValue(5, kMethodPH), 333);
  EXPECT_EQ(copy.GetSelectedObjective(), 5);
  EXPECT_EQ(copy.GetObjectiveNameAt(0), "--") << "entry 0 receives the other's entry 1";

  // One changed item anywhere is a difference; the selected method and the
  // flags are not compared.
  live.SetICDisc(1, kMethodIC, 3, "C", -70);
  EXPECT_TRUE(live.DiffersFrom(copy));
  copy.CopyFrom(live);
  live.SetSelectedMethod(kMethodIC);
  live.SetDataLoaded(true);
  live.SetFirstLoading(false);
  live.SetDirectRemoteMode(true);
  EXPECT_FALSE(live.DiffersFrom(copy));
  // This flag is part of a record and therefore compared, unlike the engine-wide selected method
  // changed above.
  live.SetMethodSelected(6, kMethodBF, true);
  EXPECT_TRUE(live.DiffersFrom(copy));
}

}  // namespace

namespace {

TEST(ProcedureData, BasisSettingsOfASwitchedOnMethod) {
  CUJO2VerfahrensUmschaltung e;
  for (int m = kMethodBF; m <= kMethodIC; ++m) {
    e.SetCondensorData(2, m, "PH2", 3, 20, 1);
    e.SetICDisc(2, m, 2, "B", 7);
    // Switched off beforehand, so a method found allowed later was allowed by SetBasisSettings
    // itself.
    e.SetMethodAllowed(2, m, false);
  }
  // Brightfield gets disc hole 1 with its name, IC disc hole 4 and polariser 0. Aperture 20 and
  // fine position 7 come from the loop above and must survive.
  e.SetBasisSettings(2, kMethodBF);
  EXPECT_EQ(e.GetCondensorDiscHole(2, kMethodBF), 1);
  EXPECT_EQ(e.GetCondensorDiscDescription(2, kMethodBF), "BF");
  EXPECT_EQ(e.GetPolarisator(2, kMethodBF), 0);
  EXPECT_EQ(e.GetICDiscHole(2, kMethodBF), 4);
  EXPECT_TRUE(e.IsMethodAllowed(2, kMethodBF));
  EXPECT_EQ(e.GetApertureValue(2, kMethodBF), 20) << "brightfield keeps its aperture";
  EXPECT_EQ(e.GetICDiscFinePos(2, kMethodBF), 7);

  // Darkfield and phase contrast get aperture 100 and polariser 0, while disc hole 3 and IC disc
  // hole 2 stay as set above.
  for (int m : {kMethodDF, kMethodPH}) {
    e.SetBasisSettings(2, m);
    EXPECT_EQ(e.GetApertureValue(2, m), 100);
    EXPECT_EQ(e.GetPolarisator(2, m), 0);
    EXPECT_TRUE(e.IsMethodAllowed(2, m));
    EXPECT_EQ(e.GetCondensorDiscHole(2, m), 3);
    EXPECT_EQ(e.GetICDiscHole(2, m), 2);
  }

  e.SetBasisSettings(2, kMethodIC);
  EXPECT_EQ(e.GetPolarisator(2, kMethodIC), 1);
  EXPECT_TRUE(e.IsMethodAllowed(2, kMethodIC));
  EXPECT_EQ(e.GetApertureValue(2, kMethodIC), 20);
  EXPECT_EQ(e.GetCondensorDiscDescription(2, kMethodIC), "PH2");

  // The copy serves as a snapshot for DiffersFrom, taken before the calls with bad indexes.
  CUJO2VerfahrensUmschaltung before;
  before.CopyFrom(e);
  for (int m : {0, 5, -1}) e.SetBasisSettings(2, m);
  for (int ob : {-1, 7}) e.SetBasisSettings(ob, kMethodBF);
  EXPECT_FALSE(e.DiffersFrom(before)) << "methods outside 1..4 and records outside change nothing";
  EXPECT_FALSE(e.IsMethodAllowed(2, 0));
}

}  // namespace
