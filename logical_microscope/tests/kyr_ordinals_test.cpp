// Every export of QZ_KYR at the ordinal qz_kyr.h writes beside it.
#include <gmock/gmock.h>

#include "logical_microscope/qz_kyr.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

TEST(KyrOrdinalsTest, EveryExportAtItsOrdinal) {
  const std::string header = std::string(QZ_SOURCE_DIR) + "/logical_microscope/qz_kyr.h";
  EXPECT_THAT(qztest::OrdinalTableFaults(header, reinterpret_cast<const void*>(&KyrOpn)), ::testing::IsEmpty());
  const std::map<int, std::string> ordinals = qztest::HeaderOrdinals(header);
  EXPECT_EQ(ordinals.at(1), "KyrOpn");
  EXPECT_EQ(ordinals.at(1276), "PhoDefLamp");
  EXPECT_EQ(ordinals.at(2003), "KyrEvtGetData");
}

TEST(KyrOrdinalsTest, AFaultyTableIsReported) {
  // QZ_UTILS's table against QZ_KYR's header: names and numbers disagree.
  const std::string header = std::string(QZ_SOURCE_DIR) + "/logical_microscope/qz_kyr.h";
  EXPECT_THAT(qztest::OrdinalTableFaults(header, reinterpret_cast<const void*>(&SetError)),
              ::testing::Contains(::testing::HasSubstr("the table names ExistFile, the header KyrOpn")));
}

}  // namespace
