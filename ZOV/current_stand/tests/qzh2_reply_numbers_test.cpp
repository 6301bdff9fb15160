// Numbers in the current stand's replies, for every export that reads one:
// a field is a whole number that fits 32 bits, or the reply is erroneous
// data (1/523). Digits followed by junk are not taken for the number they
// begin with, nor is a number too large for 32 bits saturated.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/current_stand/tests/qzh2_fixture.h"

namespace {

using qzh2test::Qzh2Test;

// Replies whose number field is no whole number of 32 bits.
constexpr const char* kBadNumbers[] = {" 12x", " 1e3", " 0x10", " 3000000000", " 99999999999", " -2147483649"};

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
  void ExpectBadData(const std::string& data, const std::string& what) {
    EXPECT_EQ(flag, 1u) << what << data;
    EXPECT_EQ(rec.errClass, qz::kClassPort) << what << data;
    EXPECT_EQ(rec.number, qz::kErrBadData) << what << data;
    EXPECT_NE(std::string(rec.text).find(data.substr(1)), std::string::npos) << what << rec.text;
  }
};

TEST_F(Qzh2ReplyNumbersTest, AFocusPositionWithJunkOrTooLargeIsErroneousData) {
  for (const char* data : kBadNumbers) {
    Clear();
    Reply("71023", data);
    Qzh2ZdrGetPos(2, 2, &flag, &rec);
    ExpectBadData(data, "71023");
  }
  // A field after the number is another field: the number stands.
  Clear();
  Reply("71023", " 12 7");
  EXPECT_EQ(Qzh2ZdrGetPos(2, 2, &flag, &rec), 12);
  ExpectNoError();
}

// Every export that reads a number from a reply, each with every bad number.
TEST_F(Qzh2ReplyNumbersTest, EveryNumberReadIsAWholeNumberThatFits) {
  std::int32_t first = 0;
  std::int32_t second = 0;
  const struct {
    const char* code;
    std::function<void()> read;
  } reads[] = {
      {"77021", [&] { Qzh2LmpGet(1, &flag, &rec); }},
      {"71023", [&] { Qzh2ZdrGetPos(1, 2, &flag, &rec); }},
      {"71028", [&] { Qzh2ZdrGetLowerThreshold(2, &flag, &rec); }},
      {"71029", [&] { Qzh2ZdrGetUpperThreshold(2, &flag, &rec); }},
      {"71031", [&] { Qzh2ZdrGetRamp(2, &flag, &rec); }},
      {"71033", [&] { Qzh2ZdrGetMaxSpeed(2, &flag, &rec); }},
      {"71006", [&] { Qzh2GetManualControl(2, &flag, &rec); }},
      {"76023", [&] { Qzh2TurGetActiveLens(3, &flag, &rec); }},
      {"76026", [&] { Qzh2TurGetMode(3, &flag, &rec); }},
      {"72023", [&] { Qzh2StgGetPosition(5, &flag, &rec); }},
      {"73023", [&] { Qzh2StgGetPosition(5, &flag, &rec); }},
      {"84023", [&] { Qzh2GetApertureDiaPos(9, &flag, &rec); }},
      {"83023", [&] { Qzh2GetFieldDiaPos(9, &flag, &rec); }},
      {"81023", [&] { Qzh2GetTopLensPos(9, &flag, &rec); }},
      {"84029", [&] { Qzh2TrdGetMinMax(1, &first, &second, 9, &flag, &rec); }},
      {"84030", [&] { Qzh2TrdGetMinMax(1, &first, &second, 9, &flag, &rec); }},
      {"85026", [&] { Qzh2IctGetMinMax(1, &first, &second, 12, &flag, &rec); }},
  };
  for (const auto& r : reads) {
    for (const char* data : kBadNumbers) {
      Clear();
      Reply(r.code, data);
      r.read();
      ExpectBadData(data, r.code);
    }
  }
  // The number of nosepiece positions is the answer's second field.
  Clear();
  Reply("76031", " 1 6x");
  Qzh2TurGetMaxHoles(3, &flag, &rec);
  ExpectBadData(" 6x", "76031");
}

// An empty answer is none of these: the diaphragm gives -1, as before.
TEST_F(Qzh2ReplyNumbersTest, AnEmptyDiaphragmAnswerIsStillMinusOne) {
  Reply("84023", "");
  EXPECT_EQ(Qzh2GetApertureDiaPos(9, &flag, &rec), -1);
  ExpectNoError();
}

}  // namespace
