// The two programs' stand name tables: each name classifies as the program
// has always classified it, in the program's own order.
#include "app_common/setup_data/stand_types.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qzsetup;

struct Case {
  const char* name;
  const char* firmware;
  int pelvoran;  // code with the control program's table
  int sundrell;  // code with the setup wizard's table
};

// Every name of both tables, the names that contain a shorter one, the OSKA
// firmware versions, and names where the two orders disagree.
const Case kCases[] = {
    {"KEV2", "", 102, 102},
    {"QZ KEV2 upright", "", 102, 102},
    {"KEV", "", 1, 1},
    {"KEM", "", 2, 2},
    {"OSKA", "", 3, 3},
    {"OSKA", "2.31", 3, 3},
    {"OSKA", "V2.40", 6, 6},
    {"OSKA", "2.5", 6, 6},
    {"OSKA", "2.6", 6, 6},
    {"OSKA", "2.70", 6, 6},
    {"OSKA", "3.10", 6, 6},
    {"SKA", "3.0", 4, 4},
    {"ZEB", "", 5, 5},
    {"HU2", "", 112, 112},
    {"HU", "", 11, 11},
    {"PEJ", "", 21, 21},
    {"PE", "", 20, 20},
    {"PGYV", "", 91, 91},
    {"GYV", "", 91, 91},
    {"GY", "", 90, 90},
    {"UJO2", "", 302, 302},
    {"HU2 PE", "", 112, 20},       // the wizard tests "PE" before "HU2"
    {"HU UJO2", "", 11, 302},      // and "UJO2" before "HU"
    {"GYV UJO2", "", 91, 91},      // both test "GYV" before "UJO2"
    {"XJ-SERIES", "", 0, 500},     // only the wizard knows these two
    {"JO", "", 0, 2},
    {"kev2", "", 0, 0},            // letter case counts
    {"Microscope", "", 0, 0},
    {"", "", 0, 0},
};

TEST(StandNameTables, EachProgramClassifiesEveryNameAsBefore) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.firmware);
    for (bool wizard : {false, true}) {
      int firmwareAsked = 0;
      const auto firmware = [&] {
        ++firmwareAsked;
        return std::string(c.firmware);
      };
      const int code = wizard ? ClassifyStandName(c.name, kSundrellStandNames, firmware)
                              : ClassifyStandName(c.name, kPelvoranStandNames, firmware);
      EXPECT_EQ(code, wizard ? c.sundrell : c.pelvoran) << (wizard ? "wizard" : "control program");
      EXPECT_EQ(firmwareAsked, code == kStandOska || code == kStandNewerOska ? 1 : 0) << "firmware only for OSKA";
    }
  }
}

}  // namespace
