// The transmitted-light module on the simulated stands: diaphragms and top
// lens of the upright stand, the aperture alone of the stand type that has
// no other unit, and condenser disk and polarizer of the inverted stand.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "ZOV/current_stand/tests/qzh2_fixture.h"

namespace {

using qzh2test::KitOptions;
using qzh2test::Lines;
using qzh2test::Qzh2Test;

class Qzh2TransmittedLightTest : public Qzh2Test {
 protected:
  explicit Qzh2TransmittedLightTest(const KitOptions& options = {}) : Qzh2Test(options) {}
  void SetUp() override {
    Qzh2Test::SetUp();
    ASSERT_EQ(Open("Trdiamod", 9), 1) << rec.text;
    Sent();
  }
  std::array<std::int32_t, 4> Poll() {
    std::array<std::int32_t, 4> c{7, 7, 7, 7};
    c[0] = Qzh2GetTradiChanges(&c[1], &c[2], &c[3], 9, &flag, &rec);
    return c;
  }
  std::string Text(std::int32_t (*get)(std::int32_t, char*, std::int32_t, std::int32_t, std::uint32_t*, ErrorRecord*),
                   std::int32_t position, std::int32_t size) {
    std::string buffer(static_cast<std::size_t>(size), '#');
    if (get(position, buffer.data(), size, 9, &flag, &rec) != 1) return "<failed>";
    return buffer.c_str();
  }
};

TEST_F(Qzh2TransmittedLightTest, DiaphragmsAndTopLensOfTheUprightStand) {
  EXPECT_EQ(Poll(), (std::array<std::int32_t, 4>{1, 0, 0, 0}));
  EXPECT_EQ(Sent(), (Lines{"84023", "83023", "81023"}));
  EXPECT_EQ(Qzh2SetFieldDiaPos(30, 9, &flag, &rec), 1);
  EXPECT_EQ(Qzh2SetApertureDiaPos(70, 9, &flag, &rec), 1);
  EXPECT_EQ(Qzh2SetTopLensPos(2, 9, &flag, &rec), 1);
  EXPECT_EQ(Sent(), (Lines{"83022 30", "84022 70", "81022 0"}));
  EXPECT_EQ(Poll(), (std::array<std::int32_t, 4>{1, 2, 2, 2}));
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Poll(), (std::array<std::int32_t, 4>{1, 1, 1, 1})) << "a set leaves the cached values to the poll";
  EXPECT_EQ(Qzh2GetFieldDiaPos(9, &flag, &rec), 30);
  EXPECT_EQ(Qzh2GetApertureDiaPos(9, &flag, &rec), 70);
  EXPECT_EQ(Qzh2GetTopLensPos(9, &flag, &rec), 2);
  EXPECT_EQ(Qzh2SetTopLensPos(1, 9, &flag, &rec), 1);
  EXPECT_EQ(Qzh2GetTopLensPos(9, &flag, &rec), 1);
  Sent();
  EXPECT_EQ(Poll()[3], 2);
  EXPECT_EQ(Poll()[3], 1) << "the poll after the mark reads the stand";
  ExpectNoError();
  Sent();
  EXPECT_EQ(Qzh2SetTopLensPos(3, 9, &flag, &rec), -1);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Poll()[3], 0) << "a top lens position outside 1 and 2 is not marked";
  stand.sim().Inject(qzsim::Fault::Replace("81023 5\r").For("81023"));
  EXPECT_EQ(Qzh2GetTopLensPos(9, &flag, &rec), -1);
  ExpectNoError();
}

TEST_F(Qzh2TransmittedLightTest, InitialiseStoreOffsetsAndLimits) {
  EXPECT_EQ(Qzh2InitFieldDia(5, 9, &flag, &rec), 1);
  EXPECT_EQ(Qzh2StoreOffsetFieldDia(9, &flag, &rec), 1);
  EXPECT_EQ(Qzh2InitApertureDia(0, 9, &flag, &rec), 1);
  EXPECT_EQ(Qzh2StoreOffsetApertureDia(9, &flag, &rec), 1);
  EXPECT_EQ(Sent(), (Lines{"83020 5", "83025", "84020 0", "84025"}));
  std::int32_t low = 7;
  std::int32_t high = 7;
  EXPECT_EQ(Qzh2TrdGetMinMax(1, &low, &high, 9, &flag, &rec), 1);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 100);
  EXPECT_EQ(Sent(), (Lines{"84029", "84030"}));
  EXPECT_EQ(Qzh2TrdGetMinMax(3, &low, &high, 9, &flag, &rec), -1);
  EXPECT_TRUE(Sent().empty());
  stand.sim().Inject(qzsim::Fault::Replace("84030\r").For("84030"));
  EXPECT_EQ(Qzh2TrdGetMinMax(1, &low, &high, 9, &flag, &rec), -1) << "an empty answer";
  stand.sim().Inject(qzsim::Fault::Replace("83023\r").For("83023"));
  EXPECT_EQ(Qzh2GetFieldDiaPos(9, &flag, &rec), -1) << "an empty answer";
  ExpectNoError();
  EXPECT_EQ(Qzh2SetFieldDiaPos(101, 9, &flag, &rec), -1);
  ExpectError(9, 1, 509, "Command has illegal parameters.");
  Clear();
  EXPECT_EQ(Qzh2GetTradiError(9, &flag, &rec), 0);
  ExpectError(9, 3, 28, "Function not implemented.");
}

class Qzh2ApertureOnlyTest : public Qzh2TransmittedLightTest {
 protected:
  Qzh2ApertureOnlyTest() : Qzh2TransmittedLightTest(KitOptions("qzpe", "pe.")) {}
};

TEST_F(Qzh2ApertureOnlyTest, ThePollReadsTheApertureAlone) {
  EXPECT_EQ(Qzh2SetApertureDiaPos(20, 9, &flag, &rec), 1);
  Sent();
  EXPECT_EQ(Poll(), (std::array<std::int32_t, 4>{1, 2, 7, 7}));
  EXPECT_EQ(Poll(), (std::array<std::int32_t, 4>{1, 1, 7, 7}));
  EXPECT_EQ(Sent(), Lines{"84023"});
  ExpectNoError();
}

class Qzh2CondenserDiskTest : public Qzh2TransmittedLightTest {
 protected:
  Qzh2CondenserDiskTest() : Qzh2TransmittedLightTest(KitOptions("revar2", "ujo2.")) {}
};

TEST_F(Qzh2CondenserDiskTest, DiskFilterNamesAndPolarizer) {
  EXPECT_EQ(Poll(), (std::array<std::int32_t, 4>{1, 7, 7, 7}));
  EXPECT_TRUE(Sent().empty()) << "this stand type polls nothing";
  EXPECT_EQ(Qzh2SetTrdCondDiskPos(4, 9, &flag, &rec), 1);
  EXPECT_EQ(Qzh2GetTrdCondDiskPos(9, &flag, &rec), 4);
  EXPECT_EQ(Qzh2SetTrdPolarizerPos(2, 9, &flag, &rec), 1);
  EXPECT_EQ(Qzh2GetTrdPolarizerPos(9, &flag, &rec), 2);
  std::int32_t low = 7;
  std::int32_t high = 7;
  EXPECT_EQ(Qzh2TrdGetMinMax(2, &low, &high, 9, &flag, &rec), 1);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 6);
  EXPECT_EQ(Sent(), (Lines{"82022 4", "82023", "98022 2", "98023", "82029", "82030"}));
  EXPECT_EQ(Text(Qzh2GetTrdCondDiskPosFiltername, 2, 32), " DISKB");
  EXPECT_EQ(Qzh2SetTrdCondDiskPosFiltername(2, "RED GLASS 650", 9, &flag, &rec), 1);
  EXPECT_EQ(Text(Qzh2GetTrdCondDiskPosFiltername, 2, 32), " RED GLASS 650");
  EXPECT_EQ(Sent(), (Lines{"82027 2", "82028 2 RED GLASS 650", "82027 2"}));
  EXPECT_EQ(Qzh2SetTrdCondDiskPosFiltername(3, "ABCDEFGHIJKLMNOPQRS", 9, &flag, &rec), 1);
  EXPECT_EQ(Text(Qzh2GetTrdCondDiskPosFiltername, 3, 10), " ABCDEFGH") << "cut to the buffer";
  const std::string longName(200, 'N');
  EXPECT_EQ(Qzh2SetTrdCondDiskPosFiltername(4, longName.c_str(), 9, &flag, &rec), 1);
  Sent();
  EXPECT_EQ(Text(Qzh2GetTrdCondDiskPosFiltername, 4, 256), " " + std::string(124, 'N'))
      << "the parameter text holds at most 127 characters";
  ExpectNoError();
  Sent();
  EXPECT_EQ(Qzh2SetTrdCondDiskPosFiltername(1, "RED\r82022 6", 9, &flag, &rec), 0);
  ExpectError(9, 3, 17, "Calling function has specified an invalid input parameter.");
  EXPECT_TRUE(Sent().empty()) << "a name that would end the line is not sent";
  // A name with a byte that is no printable character (a line fault) is no name.
  stand.sim().Inject(qzsim::Fault::HighBitLast().For("82027"));
  EXPECT_EQ(Text(Qzh2GetTrdCondDiskPosFiltername, 5, 32), "<failed>");
  EXPECT_EQ(rec.errClass, 1);
  EXPECT_EQ(rec.number, 523);
}

}  // namespace
