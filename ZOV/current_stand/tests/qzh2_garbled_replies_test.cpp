// Replies with one byte changed on the line, through the simulator: each
// export that reads one gives what the clean reply gives, or fails with
// error 1/523 naming the reply; never another value.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ZOV/current_stand/tests/qzh2_fixture.h"
#include "ZOV/server_test_rigs/garbled_replies.h"

namespace {

using qzh2test::Qzh2Test;

// Returns an owned string; a lambda that returned its local char array instead would hand out a
// dangling pointer.
std::string Text(const char* buffer) { return buffer; }

// The reads span units 71, 76, 78 and 85, so all four components are opened on the one stand
// before the transcript is emptied.
class Qzh2GarbledRepliesTest : public Qzh2Test {
 protected:
  void SetUp() override {
    Qzh2Test::SetUp();
    for (const auto& [name, type] : {std::pair{"Focus", 2}, {"Turret", 3}, {"Fluomod", 8}, {"ICTurret", 12}}) {
      ASSERT_EQ(Open(name, type), 1) << name << ": " << rec.text;
    }
    Sent();
  }
};

TEST_F(Qzh2GarbledRepliesTest, AReadGivesTheCleanValueOrErroneousData) {
  // Each slot carries a request in and the value out, so just the slot under test is set and the
  // others stay 0. Result and value are joined into one text, which lets a change in either show.
  const auto setting = [this](std::size_t slot, std::int32_t request) {
    std::array<std::int32_t, 9> s{};
    s[slot] = request;
    const std::int32_t result =
        Qzh2TurGetSettings(1, 2, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7], &s[8], 3, &flag, &rec);
    return std::to_string(result) + ":" + std::to_string(s[slot]);
  };
  // Each row pairs a command with the body of a clean reply and a read that turns the outcome into
  // text, so that results of different exports can be compared in one way.
  const std::vector<qzservertest::GarbledRead> reads{
      {"76033", " 1 2 1 1.25", [&] { return setting(0, 1); }},
      {"76033", " 1 2 2 PH1", [&] { return setting(1, 1); }},
      {"76033", " 1 2 8 45000", [&] { return setting(3, 1); }},
      {"76031", " 1 6", [&] { return std::to_string(Qzh2TurGetMaxHoles(3, &flag, &rec)); }},
      {"76028", " D", [&] { return std::to_string(Qzh2TurGetImmDryMode(3, &flag, &rec)); }},
      {"71023", " -400000", [&] { return std::to_string(Qzh2ZdrGetPos(2, 2, &flag, &rec)); }},
      {"71004", " 0 1 0 0 1",
       [&] {
         std::array<std::int32_t, 5> state{};
         return std::to_string(Qzh2GetState(state.data(), 5, 2, &flag, &rec)) + ":" + std::to_string(state[1]) +
                std::to_string(state[4]);
       }},
      {"78026", " 1 4 5",
       [&] {
         // The clean codes 1, 4 and 5 give "245". A refused reply leaves the zeros, giving "000",
         // so the return value isn't needed to tell them apart.
         std::array<std::int32_t, 3> mode{};
         Qzh2GetFluoShutterMode(&mode[0], &mode[1], &mode[2], 8, &flag, &rec);
         return std::to_string(mode[0]) + std::to_string(mode[1]) + std::to_string(mode[2]);
       }},
      {"78027", " 39 4 R050",
       [&] {
         // A command of unit 78 makes the server ask the stand for the entry.
         Qzh2ByPass("78002", nullptr, nullptr, 8, &flag, &rec);
         // Entry 5 is index 4 on the wire, and the clean reply gives "40:R050": the last index 39
         // plus one, the name, then the type. The "-" and -1 set beforehand show when nothing was
         // written.
         char name[8] = "-";
         std::int32_t type = -1;
         const std::int32_t count = Qzh2GetOrviaFilterNameAndType(5, name, sizeof name, &type, 8, &flag, &rec);
         return std::to_string(count) + ":" + Text(name) + std::to_string(type);
       },
       "R05"},
      {"78030", " 3 2 R030",
       [&] {
         // The reply names position 3, index 2 and the name with its type digit; only R03 reaches
         // the caller.
         char name[8] = "-";
         return std::to_string(Qzh2GetFiltercubeName(3, name, sizeof name, 8, &flag, &rec)) + ":" + Text(name);
       },
       "R03"},
      {"85024", " 2 H",
       [&] {
         std::int32_t type = -1;
         return std::to_string(Qzh2GetICTurretSettings(2, &type, 12, &flag, &rec)) + ":" + std::to_string(type);
       }},
      {"85023", " 3", [&] { return std::to_string(Qzh2GetICTurretPos(12, &flag, &rec)); }},
      {"76001", " NOSEPIECE",
       [&] {
         char text[64] = "-";
         Qzh2GetDescription(text, sizeof text, 3, &flag, &rec);
         return Text(text);
       },
       " NOSEPIECE"},
  };
  // The lower bound on the returned number keeps the test from passing when hardly any garbled
  // reply was tried.
  EXPECT_GT(qzservertest::ExpectGarbledRepliesGiveNoValue(stand.sim(), reads, flag, rec), 200u);
}

}  // namespace
