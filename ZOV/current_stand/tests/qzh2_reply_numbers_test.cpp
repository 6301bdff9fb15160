// Numbers in the current stand's replies, for every export that reads one:
// a field is a whole number that fits 32 bits, or the reply is erroneous
// data (1/523). Digits followed by junk are not taken for the number they
// begin with, nor is a number too large for 32 bits saturated.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/current_stand/tests/qzh2_fixture.h"
#include "ZOV/server_test_rigs/reply_numbers.h"

namespace {

using qzh2test::Qzh2Test;

// What the stand may answer where a number belongs: no whole number of 32
// bits, behind the answer's blank.
std::vector<std::string> BadNumbers() {
  std::vector<std::string> texts = qzservertest::kNoWholeNumbers;
  texts.push_back("-2147483649");
  return texts;
}

class Qzh2ReplyNumbersTest : public Qzh2Test {
 protected:
  void SetUp() override {
    Qzh2Test::SetUp();
    for (const auto& [name, type] : {std::pair{"Lamp1", 1}, {"Focus", 2}, {"Turret", 3}, {"Stage", 5},
                                     {"Trdiamod", 9}, {"ICTurret", 12}}) {
      ASSERT_EQ(Open(name, type), 1) << name << ": " << rec.text;
    }
    Sent();
  }
  // The reply of code is replaced by code + data for the next exchange.
  void Reply(const std::string& code, const std::string& data) {
    stand.sim().Inject(qzsim::Fault::Replace(code + data + "\r").For(code));
  }
};

TEST_F(Qzh2ReplyNumbersTest, AFocusPositionWithJunkOrTooLargeIsErroneousData) {
  qzservertest::ExpectNoNumberIsErroneousData(stand.sim(), {{"71023", [&] { return Qzh2ZdrGetPos(2, 2, &flag, &rec); }, {}}},
                                              " ", BadNumbers(), flag, rec);
  // Blanks around the number are no field.
  Clear();
  Reply("71023", "  12 ");
  EXPECT_EQ(Qzh2ZdrGetPos(2, 2, &flag, &rec), 12);
  ExpectNoError();
}

// Every export that reads a number from a reply, each with every bad number.
TEST_F(Qzh2ReplyNumbersTest, EveryNumberReadIsAWholeNumberThatFits) {
  std::int32_t first = 0;
  std::int32_t second = 0;
  const std::vector<qzservertest::NumberRead> reads{
      {"77021", [&] { return Qzh2LmpGet(1, &flag, &rec); }, {}},
      {"71023", [&] { return Qzh2ZdrGetPos(1, 2, &flag, &rec); }, {}},
      {"71028", [&] { return Qzh2ZdrGetLowerThreshold(2, &flag, &rec); }, {}},
      {"71029", [&] { return Qzh2ZdrGetUpperThreshold(2, &flag, &rec); }, {}},
      {"71031", [&] { return Qzh2ZdrGetRamp(2, &flag, &rec); }, -1},
      {"71033", [&] { return Qzh2ZdrGetMaxSpeed(2, &flag, &rec); }, -1},
      {"71006", [&] { return Qzh2GetManualControl(2, &flag, &rec); }, -1},
      {"76023", [&] { return Qzh2TurGetActiveLens(3, &flag, &rec); }, {}},
      {"76026", [&] { return Qzh2TurGetMode(3, &flag, &rec); }, -1},
      {"72023", [&] { return Qzh2StgGetPosition(5, &flag, &rec); }, {}},
      {"73023", [&] { return Qzh2StgGetPosition(5, &flag, &rec); }, {}},
      {"84023", [&] { return Qzh2GetApertureDiaPos(9, &flag, &rec); }, -1},
      {"83023", [&] { return Qzh2GetFieldDiaPos(9, &flag, &rec); }, -1},
      {"81023", [&] { return Qzh2GetTopLensPos(9, &flag, &rec); }, -1},
      {"84029", [&] { return Qzh2TrdGetMinMax(1, &first, &second, 9, &flag, &rec); }, -1},
      {"84030", [&] { return Qzh2TrdGetMinMax(1, &first, &second, 9, &flag, &rec); }, -1},
      {"85026", [&] { return Qzh2IctGetMinMax(1, &first, &second, 12, &flag, &rec); }, -1},
  };
  qzservertest::ExpectNoNumberIsErroneousData(stand.sim(), reads, " ", BadNumbers(), flag, rec);
  // The number of nosepiece positions is the answer's second field.
  Clear();
  Reply("76031", " 1 6x");
  Qzh2TurGetMaxHoles(3, &flag, &rec);
  EXPECT_EQ(rec.number, qz::kErrBadData);
  EXPECT_STREQ(rec.text, "Erroneous data received:  1 6x");
}

// An empty answer is none of these: the diaphragm gives -1, as before.
TEST_F(Qzh2ReplyNumbersTest, AnEmptyDiaphragmAnswerIsStillMinusOne) {
  Reply("84023", "");
  EXPECT_EQ(Qzh2GetApertureDiaPos(9, &flag, &rec), -1);
  ExpectNoError();
}

}  // namespace
