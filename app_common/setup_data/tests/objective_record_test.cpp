// The one writer of an objective's record against the fake logical
// microscope: the keys each stand family keeps, in order and with their own
// values, the zeros of an empty hole, the objective number a user cleared,
// and the first failure ending the write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_common/kyr_api/testing/fake_kyr_api.h"
#include "app_common/setup_data/objective_record.h"
#include "app_common/setup_data/stand_types.h"

namespace {

using qz::testing::FakeCall;
using qz::testing::FakeKyrApi;
using qz::testing::Failure;
using qz::testing::Result;
using Lines = std::vector<std::string>;

// One write of a record against its own fake library. TurSetLensPosData succeeds by default; a
// test that needs a failure replaces the answer through kyr before it calls Write.
struct Writer {
  Writer() { kyr.On("TurSetLensPosData").Default(Result(2)); }
  // "key=value" of every write, in order.
  Lines Writes() const {
    // Refused calls are listed too, so the last line after a failed write is the key that failed.
    Lines lines;
    for (const FakeCall& call : kyr.CallsTo("TurSetLensPosData"))
      lines.push_back(call.Arg("key") + "=" + call.Arg("value"));
    return lines;
  }
  // The record is passed by reference to non-const because the write may change it, as the
  // clearing of an empty hole does.
  bool Write(qzsetup::ObjectiveSettings& record, const qzsetup::ObjectiveStand& stand, int source = 2) {
    return qzsetup::WriteObjectiveRecord(call, FakeKyrApi::Handle<TurHandle>(3), source, 2, record, stand);
  }
  FakeKyrApi kyr;
  int reports = 0;
  // Must stay declared after kyr, which its initialiser uses, since members are built in
  // declaration order. The callback counts the reported failures.
  qz::KyrCaller call{kyr, [this] { ++reports; }};
};

// Every setting given here is nonzero, so a zero among the writes comes from the writer and not
// from the record.
qzsetup::ObjectiveSettings TenTimesDry() {
  qzsetup::ObjectiveSettings r;
  r.lens = 731005;
  r.mag = 7;
  r.phase = 2;
  r.dim = 1;
  r.parf = 45000;
  r.step = 3;
  r.icPrism = 1;
  r.apertDia = 95;  // beyond the logical microscope's range
  r.fieldDia = 45;
  r.conTop = 1;
  r.lmpSet = 80;
  r.focLow = 500;
  r.focDip = 109637;
  return r;
}

TEST(ObjectiveRecord, EachStandFamilyGetsItsKeysInOrderEachWithItsOwnValue) {
  using namespace qzsetup;
  const Lines common{"Lens=731005", "Mag=7", "Phase=2", "DIM=1", "Parf=45000", "Step=3"};
  // Puts a stand's own keys after the six common ones, which keeps the expected order in one
  // place.
  const auto with = [&](Lines tail, Lines head = {}) {
    Lines all = head.empty() ? common : head;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  // The record holds 95 for ApertDia, but 90 is what reaches the library.
  const Lines rest{"ApertDia=90", "FieldDia=45", "ConTop=1"};
  // ICPrism is expected only for the newer OSKA and the UJO2 stand. LmpSet and FocLow come
  // together and only where the last flag is true: kStandPe with {true, false} gets neither. The
  // GYV row is spelled out in full because it lacks Phase and Step, writes DIM=0 although the
  // record holds 1, and ends with FocDip.
  const struct {
    const char* what;
    ObjectiveStand stand;
    Lines writes;
  } cases[] = {
      {"a stand the program does not know", {kStandNone, false, false}, with(rest)},
      {"older upright", {kStandKev, false, false}, with(rest)},
      {"newer inverted older stand", {kStandNewerOska, false, false},
       with({"ICPrism=1", "ApertDia=90", "FieldDia=45", "ConTop=1"})},
      {"current upright", {kStandKev2, true, true}, with({"ApertDia=90", "FieldDia=45", "ConTop=1", "LmpSet=80",
                                                         "FocLow=500"})},
      {"inverted research", {kStandUjo2, true, true},
       with({"ICPrism=1", "ApertDia=90", "FieldDia=45", "ConTop=1", "LmpSet=80", "FocLow=500"})},
      {"motorised, the library keeps no lamp setting", {kStandPe, true, false}, with(rest)},
      {"dip distance stand", {kStandGyv, true, true},
       {"Lens=731005", "Mag=7", "DIM=0", "Parf=45000", "ApertDia=90", "FieldDia=45", "ConTop=1", "LmpSet=80",
        "FocLow=500", "FocDip=109637"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh fake and record for each case, so neither earlier calls nor a changed record reach
    // the next one.
    Writer w;
    ObjectiveSettings record = TenTimesDry();
    EXPECT_TRUE(w.Write(record, c.stand));
    EXPECT_EQ(w.Writes(), c.writes);
    EXPECT_EQ(w.reports, 0);
    for (const FakeCall& call : w.kyr.CallsTo("TurSetLensPosData")) EXPECT_EQ(call.IntArg("source"), 2);
  }
}

// The control program's save clears an empty hole's settings; the wizard
// writes the record as it holds it, so that writing back what it read
// changes nothing on the stand.
TEST(ObjectiveRecord, AnEmptyHoleKeepsNoSettingsOfAnObjectiveWhereTheWriterClearsIt) {
  // The fourth member of the stand decides whether the hole is cleared; everything else is the
  // same in both rounds.
  for (bool clears : {true, false}) {
    SCOPED_TRACE(clears);
    Writer w;
    qzsetup::ObjectiveSettings record = TenTimesDry();
    record.mag = 0;
    // No Lens key is expected in either list, because -1 without lensChanged is not written.
    record.lens = -1;
    EXPECT_TRUE(w.Write(record, {qzsetup::kStandKev2, true, true, clears}));
    // Parf, ApertDia, FieldDia, LmpSet and FocLow turn to 0, while Phase, DIM, Step and ConTop
    // keep the record's values even in a cleared hole.
    const Lines cleared{"Mag=0", "Phase=2", "DIM=1", "Parf=0", "Step=3", "ApertDia=0", "FieldDia=0", "ConTop=1",
                        "LmpSet=0", "FocLow=0"};
    const Lines asHeld{"Mag=0", "Phase=2", "DIM=1", "Parf=45000", "Step=3", "ApertDia=90", "FieldDia=45",
                       "ConTop=1", "LmpSet=80", "FocLow=500"};
    EXPECT_EQ(w.Writes(), clears ? cleared : asHeld);
    // Clearing also sets the record's own fields to 0. Without it the record still holds 95
    // although 90 was written, so the limit applies to the written value alone.
    EXPECT_EQ(record.apertDia, clears ? 0 : 95) << "the record keeps its own value";
    EXPECT_EQ(record.focLow, clears ? 0 : 500);
  }
}

TEST(ObjectiveRecord, AClearedObjectiveNumberIsWrittenAsNone) {
  for (bool cleared : {false, true}) {
    SCOPED_TRACE(cleared);
    Writer w;
    qzsetup::ObjectiveSettings record = TenTimesDry();
    record.lens = -1;
    // The flag alone tells a number the user removed from one that was never known; lens is -1 in
    // both rounds.
    record.lensChanged = cleared;
    EXPECT_TRUE(w.Write(record, {qzsetup::kStandNone, false, false}, 1));
    const Lines writes = w.Writes();
    // front() on an empty vector is undefined, so the test stops here if nothing was written.
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front() == "Lens=-1", cleared) << "an unknown number stays as it is stored";
  }
}

TEST(ObjectiveRecord, TheFirstFailureEndsTheWriteButOneOfParfocality) {
  Writer w;
  // Two keys fail in one run: Parf, after which the write goes on, and ApertDia, which ends it.
  w.kyr.On("TurSetLensPosData").Handle([](const FakeCall& call) {
    const std::string key = call.Arg("key");
    return key == "Parf" || key == "ApertDia" ? Failure(3, 1, 503, "Device timed out.") : Result(2);
  });
  qzsetup::ObjectiveSettings record = TenTimesDry();
  EXPECT_FALSE(w.Write(record, {qzsetup::kStandKev2, true, true}));
  // Step follows the failed Parf, but FieldDia, ConTop, LmpSet and FocLow are not tried after
  // ApertDia.
  EXPECT_EQ(w.Writes(), (Lines{"Lens=731005", "Mag=7", "Phase=2", "DIM=1", "Parf=45000", "Step=3", "ApertDia=90"}));
  // Both failures are reported, including the one of Parf that does not stop the write.
  EXPECT_EQ(w.reports, 2);
}

TEST(ObjectiveRecord, TheRecordsAreWhereTheStandKeepsThem) {
  using namespace qzsetup;
  // An unknown stand and the GY stand use source 1; the other stands checked here use source 2,
  // with or without the two flags.
  EXPECT_EQ(ObjectiveDataSource({kStandNone, false, false}), 1);
  EXPECT_EQ(ObjectiveDataSource({kStandGy, false, false}), 1);
  for (int type : {kStandKev, kStandNewerOska, kStandHu}) EXPECT_EQ(ObjectiveDataSource({type, false, false}), 2);
  EXPECT_EQ(ObjectiveDataSource({kStandKev2, true, true}), 2);
  EXPECT_TRUE(StoresMotorisedObjectiveData("QZPGYV"));
  EXPECT_FALSE(StoresMotorisedObjectiveData("QZ5000"));
}

}  // namespace
