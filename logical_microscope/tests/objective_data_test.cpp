// Objective data and unit-value exports on the demo kit's lens
// data file.
#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "logical_microscope/objective_data.h"
#include "logical_microscope/tests/lamp_focus_kit.h"

namespace {

using ::testing::HasSubstr;

// Tests keep their handle in lens_, so that TearDown closes it even when an assertion ends the
// test early.
class LensTest : public lftest::LfKitTest {
 protected:
  // Passes mode 1 on purpose, as the hardware mode must still read 0 afterwards. A failed open is
  // recorded here without stopping, so the callers assert on the pointer before they use it.
  LenHandle* Open() {
    LenHandle* lens = LenOpn("Lens", 1, &err);
    if (lens == nullptr) ADD_FAILURE() << "open failed: " << LastError().number;
    return lens;
  }
  void TearDown() override {
    if (lens_ != nullptr) LenClo(lens_, &err);
  }
  LenHandle* lens_ = nullptr;
};

TEST_F(LensTest, OpenIgnoresTheModeAndReadsNoServer) {
  lens_ = Open();
  ASSERT_NE(lens_, nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(LenGetHardwareMode(lens_, &err), 0);
  // The count shows that opening the objective data does not open the server of the kit.
  EXPECT_EQ(LfCallCount("Open"), 0);
}

TEST_F(LensTest, GetDataByColumn) {
  lens_ = Open();
  ASSERT_NE(lens_, nullptr);
  char buf[64] = {};
  // On success the return value is the text, and on failure it is null.
  EXPECT_STREQ(LenGetData(lens_, "731007", "Magnification", buf, sizeof(buf), &err), "40");
  EXPECT_EQ(err, 0u);
  EXPECT_STREQ(LenGetData(lens_, "731009", "Description", buf, sizeof(buf), &err), "PLAN APOCHROMAT 63x/1.40 OIL");
  EXPECT_STREQ(LenGetDescription(lens_, buf, sizeof(buf), "731001", &err), "PLAN FLUORITE 1.25x/0.04");
  EXPECT_STREQ(LenGetOrderName(lens_, buf, sizeof(buf), "731004", &err), "OB-731004");
  EXPECT_STREQ(LenGetData(lens_, "731009", "ImmType", buf, sizeof(buf), &err), "IMM");
  // A short buffer cuts the text and is no error: four characters hold "OB-" and the terminator.
  EXPECT_STREQ(LenGetData(lens_, "731004", "OrderName", buf, 4, &err), "OB-") << "cut to the buffer";
  EXPECT_STREQ(LenGetData(lens_, "731004", "description", buf, sizeof(buf), &err), nullptr);
  EXPECT_EQ(LastError().number, 23) << "column names are case-sensitive";
}

TEST_F(LensTest, UnknownColumnIs23AndUnknownObjectiveIs19) {
  lens_ = Open();
  ASSERT_NE(lens_, nullptr);
  // The marker must survive both failures, because a failed read leaves the caller's buffer
  // untouched.
  char buf[64] = "keep";
  EXPECT_EQ(LenGetData(lens_, "731007", "Colour", buf, sizeof(buf), &err), nullptr);
  EXPECT_EQ(err, 1u);
  ErrorRecord rec = LastError();
  EXPECT_EQ(rec.module, 4);
  EXPECT_EQ(rec.errClass, 3);
  EXPECT_EQ(rec.number, 23);
  EXPECT_THAT(rec.text, HasSubstr("Colour"));
  EXPECT_THAT(rec.text, HasSubstr("LensOper"));
  // The column exists here but the objective does not, so the number is 19 and the text names
  // both.
  EXPECT_EQ(LenGetData(lens_, "999999", "Magnification", buf, sizeof(buf), &err), nullptr);
  rec = LastError();
  EXPECT_EQ(rec.number, 19);
  EXPECT_STREQ(rec.text, "Could not read Magnification of lens 999999.");
  EXPECT_STREQ(buf, "keep");
}

TEST_F(LensTest, MissingTokenOfAnObjectiveIs19) {
  WriteKit();
  // The rows get shorter: three column names, two units, one factor, and two values for the
  // objective. Magnification, the third column, has neither a value (19) nor a unit (20).
  // Description, the second, has no factor (21).
  kit.WriteFile("mic/lens_kev2.dat",
                "[LensOper]\nColumnName=OrderName Description Magnification\nColumnUnit=- -\n"
                "ColumnFactor=1\n506100=OB-1 Short\n");
  lens_ = Open();
  ASSERT_NE(lens_, nullptr);
  char buf[32] = {};
  EXPECT_EQ(LenGetData(lens_, "506100", "Magnification", buf, sizeof(buf), &err), nullptr);
  EXPECT_EQ(LastError().number, 19);
  EXPECT_EQ(LenGetUnits(lens_, "Magnification", buf, sizeof(buf), &err), nullptr);
  EXPECT_EQ(LastError().number, 20);
  EXPECT_EQ(LenGetUnitFactor(lens_, "Description", buf, sizeof(buf), &err), nullptr);
  EXPECT_EQ(LastError().number, 21);
}

TEST_F(LensTest, UnitsAndFactors) {
  lens_ = Open();
  ASSERT_NE(lens_, nullptr);
  char buf[32] = {};
  EXPECT_STREQ(LenGetUnits(lens_, "Aperture", buf, sizeof(buf), &err), "NA");
  EXPECT_STREQ(LenGetUnits(lens_, "Magnification", buf, sizeof(buf), &err), "x");
  EXPECT_STREQ(LenGetUnitFactor(lens_, "Aperture", buf, sizeof(buf), &err), "100");
  EXPECT_EQ(LenGetUnits(lens_, "Colour", buf, sizeof(buf), &err), nullptr);
  EXPECT_EQ(LastError().number, 23);
  // The same unknown column gives 13 here, where the unit call gives 23.
  EXPECT_EQ(LenGetUnitFactor(lens_, "Colour", buf, sizeof(buf), &err), nullptr);
  const ErrorRecord rec = LastError();
  EXPECT_EQ(rec.number, 13);
  EXPECT_THAT(rec.text, HasSubstr("ColumnName"));
}

TEST_F(LensTest, NamesPerMagnificationClass) {
  lens_ = Open();
  ASSERT_NE(lens_, nullptr);
  char buf[64] = "x";
  // The names are joined by single spaces with none at the end: 6 + 1 + 6 = 13 characters, so a
  // buffer of 14 is the smallest that works.
  EXPECT_EQ(LenGetAllNamesPerMag(lens_, 7, buf, sizeof(buf), &err), 2);  // MAG_10x
  EXPECT_STREQ(buf, "731004 731005");
  EXPECT_EQ(std::strlen(buf), 13u);
  EXPECT_EQ(LenGetAllNamesPerMag(lens_, 14, buf, sizeof(buf), &err), 1);  // MAG_63x
  EXPECT_STREQ(buf, "731009");
  // Class 0 has no section and still counts as valid: it gives no names, an empty text and no
  // error.
  EXPECT_EQ(LenGetAllNamesPerMag(lens_, 0, buf, sizeof(buf), &err), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(LenGetAllNamesPerMag(lens_, 21, buf, sizeof(buf), &err), 0);  // MAG_2x: Lines=0
  EXPECT_EQ(err, 0u);
  // The valid classes run from 0 to 21. Both neighbours of that range are refused with 17.
  EXPECT_EQ(LenGetAllNamesPerMag(lens_, 22, buf, sizeof(buf), &err), -1);
  EXPECT_EQ(LastError().number, 17);
  EXPECT_EQ(LenGetAllNamesPerMag(lens_, -1, buf, sizeof(buf), &err), -1);
  EXPECT_EQ(LastError().number, 17);
  // Unlike LenGetData, this call does not cut its result. A buffer that is too small is error 4.
  EXPECT_EQ(LenGetAllNamesPerMag(lens_, 7, buf, 13, &err), -1) << "13 characters need a buffer of 14";
  EXPECT_EQ(LastError().number, 4);
  EXPECT_EQ(LenGetAllNamesPerMag(lens_, 7, buf, 14, &err), 2);
}

TEST_F(LensTest, NamesPerMagnificationClassErrors) {
  WriteKit();
  // Lines promises three entries but L2 is missing. The call fails and names the key and the
  // section; it does not skip to L3.
  kit.WriteFile("mic/lens_kev2.dat", "[LensOper]\nColumnName=OrderName\n[MAG_10x]\nLines=3\nL1=731004\nL3=5\n");
  lens_ = Open();
  ASSERT_NE(lens_, nullptr);
  char buf[64] = {};
  EXPECT_EQ(LenGetAllNamesPerMag(lens_, 7, buf, sizeof(buf), &err), -1);
  ErrorRecord rec = LastError();
  EXPECT_EQ(rec.number, 13);
  EXPECT_THAT(rec.text, HasSubstr("L2"));
  EXPECT_THAT(rec.text, HasSubstr("MAG_10x"));
  // A class without a section is reported as a missing Lines key, not as an empty class.
  EXPECT_EQ(LenGetAllNamesPerMag(lens_, 12, buf, sizeof(buf), &err), -1);  // no section MAG_40x
  rec = LastError();
  EXPECT_EQ(rec.number, 13);
  EXPECT_THAT(rec.text, HasSubstr("Lines"));
  EXPECT_STREQ(buf, "");
}

TEST_F(LensTest, OpenErrors) {
  devices["Lens"] = "NOFILE=a b - NoFileSrv LensGlobal LensOper\nNOSEC=a b - LensSrv LensGlobal None\n"
                    "NOGLOBAL=a b - LensSrv None LensOper\n";
  // Set before WriteKit, which writes these additions into the kit.
  extraPhys = "[NoFileSrv]\nServerApi=mic\\lf.api\n";
  WriteKit("Lens=NOFILE COM1 0\n");
  EXPECT_EQ(LenOpn("Lens", 0, &err), nullptr);
  EXPECT_EQ(LastError().number, 10);
  WriteKit("Lens=NOSEC COM1 0\n");
  EXPECT_EQ(LenOpn("Lens", 0, &err), nullptr);
  EXPECT_EQ(LastError().number, 12);
  WriteKit("Lens=NOGLOBAL COM1 0\n");
  // Kept in lens_ because this open succeeds and TearDown has to close it.
  lens_ = LenOpn("Lens", 0, &err);
  EXPECT_NE(lens_, nullptr) << "the global data section is not read";
}

TEST_F(LensTest, MagnificationHelperForTheImagePath) {
  lens_ = Open();
  ASSERT_NE(lens_, nullptr);
  EXPECT_DOUBLE_EQ(kyr::LensMagnification(lens_, "731001", &err), 1.25);
  EXPECT_DOUBLE_EQ(kyr::LensMagnification(lens_, "731010", &err), 100.0);
  // Failure is -1, the same value that KyrGetMagn returns for a path that cannot be computed.
  EXPECT_EQ(kyr::LensMagnification(lens_, "nope", &err), -1.0);
  EXPECT_EQ(LastError().number, 19);
  EXPECT_STREQ(kyr::MagClassSection(7), "MAG_10x");
  EXPECT_STREQ(kyr::MagClassSection(2), "MAG_1_25x");
  EXPECT_STREQ(kyr::MagClassSection(21), "MAG_2x");
  // Only classes 1 to 21 have a section name; the ends on both sides give null.
  EXPECT_EQ(kyr::MagClassSection(0), nullptr);
  EXPECT_EQ(kyr::MagClassSection(22), nullptr);
}

TEST_F(LensTest, DemoKitOpensTheLensSlot) {
  kit.WriteFile("kyr.ini", "[MicStand]\nStand=STD COM1\n\n[Configuration]\nLens=DEMO COM1 0\n");
  KyrHandle* h = KyrOpn(&err);
  ASSERT_NE(h, nullptr) << LastError().number;
  // Not stored in lens_: the component belongs to the microscope and goes with KyrClo, so TearDown
  // must not close it again.
  auto* lens = static_cast<LenHandle*>(KyrGetComponentHandle(h, "Lens", &err));
  ASSERT_NE(lens, nullptr);
  char buf[32] = {};
  EXPECT_STREQ(LenGetData(lens, "731006", "Magnification", buf, sizeof(buf), &err), "20");
  KyrClo(h, &err);
  EXPECT_EQ(err, 0u);
}

// ---------------------------------------------------------------- LcvToDouble, LcvFromDouble

TEST(UnitValueTest, ConvertsWithTheCalibrationPair) {
  // To double is value x second / first: 250 x 1 / 10 = 25. The way back is value x first /
  // second, rounded to the nearest integer with halves away from zero: 2.55 x 10 = 25.5 gives 26,
  // and 2.54 x 10 = 25.4 gives 25.
  const KyrCalPair tenth{10, 1};
  EXPECT_DOUBLE_EQ(LcvToDouble(250, &tenth), 25.0);
  EXPECT_EQ(LcvFromDouble(2.55, &tenth), 26);   // 25.5 away from zero
  EXPECT_EQ(LcvFromDouble(-2.55, &tenth), -26);
  EXPECT_EQ(LcvFromDouble(2.54, &tenth), 25);
  const KyrCalPair pair{3, 2};
  EXPECT_DOUBLE_EQ(LcvToDouble(3, &pair), 2.0);
  EXPECT_EQ(LcvFromDouble(1.0, &pair), 2);  // 1.5 -> 2
  // The value pair of a calibration getter (low half first).
  const std::int64_t cal = qz::MakeValuePair(100, 1);
  EXPECT_DOUBLE_EQ(kyr::CalToDouble(150, cal), 1.5);
  EXPECT_EQ(kyr::CalFromDouble(1.5, cal), 150);
}

TEST(UnitValueTest, ZeroFactorOrDividerGivesZeroAndResultsAreClamped) {
  // A zero here would be the divisor on the way to double, and a zero in the second place the
  // divisor on the way back. Both give 0 instead of dividing.
  const KyrCalPair zeroFirst{0, 1};
  const KyrCalPair zeroSecond{10, 0};
  EXPECT_EQ(LcvToDouble(250, &zeroFirst), 0.0);
  EXPECT_EQ(LcvFromDouble(2.5, &zeroSecond), 0);
  EXPECT_EQ(LcvFromDouble(2.5, &zeroFirst), 0);
  const KyrCalPair big{1000000, 1};
  // 1e9 x 1000000 is far beyond 32 bits, so the result stops at the limit of its sign.
  EXPECT_EQ(LcvFromDouble(1e9, &big), INT32_MAX);
  EXPECT_EQ(LcvFromDouble(-1e9, &big), INT32_MIN);
  EXPECT_EQ(LcvFromDouble(std::numeric_limits<double>::quiet_NaN(), &big), 0);
  // An infinite input gives 0, while a finite one whose product overflows to infinity is clamped,
  // as the cases below show. So the input has to be tested before it is multiplied.
  EXPECT_EQ(LcvFromDouble(std::numeric_limits<double>::infinity(), &big), 0);
  const KyrCalPair tenth{10, 1};
  struct Case {
    double value;
    std::int32_t expected;
  } overflows[] = {
      {1e308, INT32_MAX},  // value x first overflows to infinity
      {-1e308, INT32_MIN},
      {std::numeric_limits<double>::max(), INT32_MAX},
  };
  for (const Case& c : overflows) EXPECT_EQ(LcvFromDouble(c.value, &tenth), c.expected) << c.value;
  // A missing pair is treated like a zero factor.
  EXPECT_EQ(LcvToDouble(5, nullptr), 0.0);
  EXPECT_EQ(LcvFromDouble(5.0, nullptr), 0);
}

}  // namespace
