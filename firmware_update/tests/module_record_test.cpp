// Module records: ids, version verdicts and matching a package module with
// the stand's record.
#include "firmware_update/module_record.h"

#include <gmock/gmock.h>

#include "firmware_update/firmware_package.h"
#include "firmware_update/tests/hex_fixtures.h"
#include "platform/testsupport/qz_testsupport.h"

namespace jorvekt {
namespace {

using ::testing::ElementsAre;

// Checks module versions and how a package module is matched with a stand's record. Compare parses
// both texts and gives 1 when the first is newer, -1 when the second is, and 0 when neither is.
// AttachTest reads a small package once per test and offers its Focus module one stand record
// after another. What a match finds is kept in the module's state bits, so later steps of a test
// see what earlier ones left.
int Compare(const char* a, const char* b) { return CompareModuleVersions(ParseVersion(a), ParseVersion(b)); }

// A final version beats its betas, and a "b" without a number counts as final. Digits after the
// dot are a decimal fraction, so V1.20 equals V1.2. A text without a leading V is no version:
// "1.20" is older than V1.10 and equal to "x".
TEST(ModuleRecordTest, VersionComparison) {
  const struct {
    const char* package;
    const char* stand;
    int order;
  } cases[] = {
      {"V1.20", "V1.2", 0},      {"V1.20", "V1.20b3", 1},   {"V1.20b3", "V1.20b4", -1}, {"V1.20b4", "V1.20B3", 1},
      {"1.20", "V1.10", -1},     {"1.20", "x", 0},          {"V1.0001", "V1.0002", -1}, {"V2.9999", "V3.0", -1},
      {"V1.20b", "V1.20", 0},    {"V1.20beta", "V1.20", 0}, {"V1.2b2", "V1.2bx2", 0},  {"V0", "V0.0", 0},
      {"v1.5", "V1.4", 1},       {"V1.20b3", "", 1},        {"", "", 0},                {"V1.3b", "V1.3bb", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Compare(c.package, c.stand), c.order) << c.package << " vs " << c.stand;
    // Swapping the two sides must turn the sign, so each row also covers the opposite case.
    EXPECT_EQ(Compare(c.stand, c.package), -c.order) << c.stand << " vs " << c.package;
  }
  EXPECT_EQ(ParseVersion(nullptr).kind, VersionValue::kNone);
  EXPECT_EQ(ParseVersion("V1.2b7").kind, VersionValue::kBeta);
  EXPECT_FLOAT_EQ(ParseVersion("V1.2b7").beta, 7.0f);
}

TEST(ModuleRecordTest, IdsAreKeptOnceAndNeverNegative) {
  const Ref<ModuleRecord> record = MakeRef<ModuleRecord>("Stand");
  record->AddModuleId(71);
  record->AddModuleId(71);
  record->AddModuleId(-3);
  record->AddModuleId(70);
  EXPECT_THAT(record->ids(), ElementsAre(71, 70));
  // The list of ids and the single id are separate: adding to the list leaves id() at -1.
  EXPECT_EQ(record->id(), -1);
}

TEST(ModuleRecordTest, MarksChangeOnlyTheirBits) {
  const Ref<ModuleRecord> record = MakeRef<ModuleRecord>("Stand");
  record->SetBits(kStateBoot);
  record->SetVerdict(kVerdictSame);
  record->Select();
  record->SetHandled();
  EXPECT_EQ(record->state(), kStateBoot | kVerdictSame | kStateSelected | kStateHandled);
  record->Unselect();
  record->ClearHandled();
  // The new verdict takes the place of the old one instead of being added to its bits.
  record->SetVerdict(kVerdictStandNewer);
  EXPECT_EQ(record->state(), kStateBoot | kVerdictStandNewer);
}

class AttachTest : public ::testing::Test {
 protected:
  AttachTest() {
    const std::string path = dir_.Path("p.dld");
    test::WriteText(path,
                    "<firmware version=\"1.4\"><package>"
                    "<module name=\"Focus\" version=\"V1.20\">"
                    "<updates name=\"OldFocus\"/><updates name=\"Loader\" type=\"boot\"/>"
                    "<hex-records><bank id=\"2\" file=\"b2.hex\"/><bank id=\"0\" file=\"b0.hex\"/></hex-records>"
                    "</module><module name=\"Lamp\" version=\"V1.0\" id=\"77\"/>"
                    "</package></firmware>");
    // The bank files named in the package are not on disk; reading the package succeeds without
    // them.
    EXPECT_EQ(package_->ReadFile(path), PackageReadResult::kOk);
    // A plain pointer into the package, valid because package_ holds the package for the whole
    // test.
    focus_ = package_->modules().Find("Focus");
  }
  Ref<ModuleRecord> Stand(const char* name, const char* version, std::int32_t id = 71) {
    Ref<ModuleRecord> r = MakeRef<ModuleRecord>(name);
    r->set_version(version);
    r->set_id(id);
    return r;
  }
  qztest::TempDir dir_;
  Ref<CFirmwarePackage> package_ = MakeRef<CFirmwarePackage>();
  CFirmwareModule* focus_ = nullptr;
};

TEST_F(AttachTest, VerdictFromTheVersionsOfTheSameName) {
  const struct {
    const char* version;
    std::uint32_t verdict;
  } cases[] = {{"V1.2", kVerdictSame}, {"V1.20b3", kVerdictPackageNewer}, {"V1.21", kVerdictStandNewer},
               {"", kVerdictPackageNewer}};
  for (const auto& c : cases) {
    // Set before each round to show that a match by the module's own name clears the boot mark.
    focus_->SetBits(kStateBoot);
    EXPECT_TRUE(focus_->AttachStandRecord(Stand("Focus", c.version)));
    EXPECT_EQ(focus_->verdict(), c.verdict) << c.version;
    EXPECT_FALSE(focus_->IsBoot());
  }
  EXPECT_EQ(focus_->id(), 71);  // taken from the first record
  EXPECT_EQ(focus_->standRecord()->version(), "");
}

TEST_F(AttachTest, UpdatesNamesMakeThePackageNewer) {
  // V9.0 is higher than the package's V1.20, yet the package counts as newer: under a name from
  // the updates list the version numbers do not decide.
  EXPECT_TRUE(focus_->AttachStandRecord(Stand("oldfocus", "V9.0")));  // case does not matter
  EXPECT_EQ(focus_->verdict(), kVerdictPackageNewer);
  EXPECT_FALSE(focus_->IsBoot());
  EXPECT_TRUE(focus_->AttachStandRecord(Stand("LOADER", "V9.0")));
  // The boot mark comes from type="boot" on the Loader entry.
  EXPECT_TRUE(focus_->IsBoot());
  EXPECT_EQ(focus_->standRecord()->name(), "LOADER");
}

TEST_F(AttachTest, RecordsThatDoNotMatchChangeNothing) {
  focus_->AttachStandRecord(Stand("Focus", "V1.2"));
  // Held so that the checks below can tell this very record from another one with equal content.
  const Ref<ModuleRecord> kept = focus_->standRecord();
  EXPECT_FALSE(focus_->AttachStandRecord(Stand("Other", "V1.0")));
  EXPECT_FALSE(focus_->AttachStandRecord(Stand("DLOFocus", "V1.0")));  // same key as OldFocus, other name
  EXPECT_FALSE(focus_->AttachStandRecord(Stand("", "V1.0")));
  EXPECT_EQ(focus_->verdict(), kVerdictSame);
  EXPECT_EQ(focus_->standRecord(), kept);
  // Added to the verdict from above, so the call with null has a verdict and a boot mark to clear
  // and a selection to leave alone.
  focus_->SetBits(kStateBoot | kStateSelected);
  EXPECT_FALSE(focus_->AttachStandRecord(nullptr));
  EXPECT_EQ(focus_->state(), kStateSelected);  // verdict and boot cleared
  EXPECT_EQ(focus_->standRecord(), kept);      // the record stays attached
}

TEST_F(AttachTest, BankListText) {
  // The package lists bank 2 before bank 0; the text is in order of the ids.
  EXPECT_EQ(focus_->GetBankListText(), "0, 2");
  EXPECT_EQ(package_->modules().Find("Lamp")->GetBankListText(), "");
}

}  // namespace
}  // namespace jorvekt
