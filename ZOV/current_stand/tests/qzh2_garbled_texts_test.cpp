// Texts and codes in the current stand's replies, for the exports whose
// values the programs' pages write back (an objective's settings, a cube
// position's filter, an IC prism, the stand's switches, a condenser disc
// name): a reply with a byte that is no printable character (a line error
// sets its high bit), or one that answers for another position, is
// erroneous data (1/523), never a value.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/current_stand/tests/qzh2_fixture.h"

namespace {

using qzh2test::KitOptions;
using qzh2test::Qzh2Test;

struct TextRead {
  const char* code;                    // the command whose reply is changed
  const char* garbled;                 // the reply as it comes
  std::function<std::int32_t()> read;  // the export; 1 when it took a value
};

class Qzh2GarbledTextsTest : public Qzh2Test {
 protected:
  explicit Qzh2GarbledTextsTest(const KitOptions& options = {}) : Qzh2Test(options) {}
  void Opened(std::initializer_list<std::pair<const char*, int>> components) {
    for (const auto& [name, type] : components) ASSERT_EQ(Open(name, type), 1) << name << ": " << rec.text;
    Sent();
  }
  void Check(const std::vector<TextRead>& reads) {
    for (const TextRead& r : reads) {
      SCOPED_TRACE(std::string(r.code) + ": " + qzsim::Transcript::Escaped(r.garbled));
      Clear();
      stand.sim().Inject(qzsim::Fault::Replace(std::string(r.garbled) + "\r").For(r.code));
      EXPECT_NE(r.read(), 1);
      EXPECT_EQ(rec.errClass, qz::kClassPort);
      EXPECT_EQ(rec.number, qz::kErrBadData);
      Clear();
      EXPECT_EQ(r.read(), 1) << "the next read, whole, is a value";
      ExpectNoError();
    }
  }
  char text[64] = {};
  std::int32_t code = 0;
};

TEST_F(Qzh2GarbledTextsTest, TheUprightStandsTextsAndCodes) {
  Opened({{"Turret", 3}, {"Fluomod", 8}, {"ICTurret", 12}, {"Lamp1", 1}});
  std::int32_t s[9] = {};
  const auto setting = [&](int which) {
    return [&s, this, which] {
      for (std::int32_t& slot : s) slot = 0;
      s[which] = 1;
      return Qzh2TurGetSettings(1, 2, &s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7], &s[8], 3, &flag, &rec);
    };
  };
  Check({
      {"76033", "76033 1 2 1 1\xb0", setting(0)},
      {"76033", "76033 1 2 2 PH\xb1", setting(1)},
      {"76033", "76033 1 2 3 \xc4", setting(2)},
      {"76033", "76033 1 2 4 \xc1", setting(5)},
      {"78030", "78030 2 4 GFP\xb1", [&] { return Qzh2GetFiltercubeName(2, text, sizeof text, 8, &flag, &rec); }},
      {"78030", "78030 3 4 GFP1", [&] { return Qzh2GetFiltercubeName(2, text, sizeof text, 8, &flag, &rec); }},
      {"85024", "85024 2 \xc8", [&] { return Qzh2GetICTurretSettings(2, &code, 12, &flag, &rec); }},
      {"85024", "85024 3 H", [&] { return Qzh2GetICTurretSettings(2, &code, 12, &flag, &rec); }},
      {"86021", "86021 \xb1", [&] { return Qzh2GetStandSettings(1, &flag, &rec) > 0 ? 1 : 0; }},
      {"86023", "86023 2", [&] { return Qzh2GetStandSettings(1, &flag, &rec) > 0 ? 1 : 0; }},
  });
}

class Qzh2GarbledCondenserTest : public Qzh2GarbledTextsTest {
 protected:
  Qzh2GarbledCondenserTest() : Qzh2GarbledTextsTest(KitOptions("revar2", "ujo2.")) {}
};

TEST_F(Qzh2GarbledCondenserTest, ADiscName) {
  Opened({{"Trdiamod", 9}});
  Check({{"82027", "82027 DISK\xc3",
          [&] { return Qzh2GetTrdCondDiskPosFiltername(3, text, sizeof text, 9, &flag, &rec); }}});
}

}  // namespace
