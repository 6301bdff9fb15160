// The logical microscope with a WUK28 tube on the simulated tube zoom unit:
// KyrOpn binds Wuk28 through the kit's map and the tube's zoom, beam
// splitter and prism are driven through QZ_KYR's exports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZOV/WUK28/tests/wuk28_unit.h"
#include "ZOV/server_test_rigs/kit_on_simulator.h"
#include "ZOV/server_test_rigs/sim_stand.h"
#include "logical_microscope/qz_kyr.h"

namespace {

using Lines = std::vector<std::string>;
using qzh2test::LastErrorText;
using qzh2test::SourceFile;

TEST(Wuk28EndToEnd, KyrOpnBindsWuk28ForAWuk28Tube) {
  qzh2test::SimulatedStand stand("wuk28");
  ASSERT_TRUE(stand.running());
  stand.kit().WriteFile("kyr.ini", wuk28test::kKyrIni);
  stand.kit().WriteFile("phys.ini", wuk28test::PhysIni("Wuk28.dll"));
  stand.kit().WriteFile("mic/wuk28.api", SourceFile("kit/mic/wuk28.api"));
  stand.WriteDataFile("mic/wuk28.dat", std::string("Timeout=300\n\n") + wuk28test::kTubeData);
  ErrorRecord ignored{};
  KyrGetLastError(&ignored);

  std::uint32_t err = 0;
  KyrHandle* mic = KyrOpn(&err);
  ASSERT_NE(mic, nullptr) << LastErrorText();
  ASSERT_EQ(err, 0u) << LastErrorText();
  EXPECT_EQ(stand.HostLines(), (Lines{"  ", "53053", "53052"})) << "the tube reads zoom and beam splitter at open";
  auto* tube = static_cast<TubHandle*>(KyrGetComponentHandle(mic, "Tube", &err));
  ASSERT_NE(tube, nullptr);

  // Drops the three lines sent at open, so the list checked at the end holds only what the calls
  // below send.
  stand.sim().ClearTranscript();
  EXPECT_EQ(TubSetZoomPos(tube, 200, &err), 200);
  EXPECT_EQ(TubGetZoomPos(tube, &err), 200);
  EXPECT_EQ(TubSetBeamSplitterPos(tube, 2, &err), 2);
  EXPECT_EQ(TubGetBeamSplitterPos(tube, &err), 2) << "read back from the status text";
  // The zoom and beam splitter settings return the position they were given, but this one passes
  // on the export's 1; that prism 1 went to position 2 shows only in the read that follows.
  EXPECT_EQ(TubSetPrismPos(tube, 1, 2, &err), 1) << "PosUm's result";
  EXPECT_EQ(TubGetPrismPos(tube, 1, &err), 2) << "the second axis";
  EXPECT_EQ(TubSetPrismPos(tube, 2, 1, &err), 0) << "no second prism";
  EXPECT_EQ(err, 1u);
  // Each setting is followed by its read, with the value appended to the code: zoom 200 goes out
  // as 53002 and 200. The call for prism 2 adds no line, so it is refused without addressing the
  // unit.
  EXPECT_EQ(stand.HostLines(), (Lines{"53002200", "53053", "530072", "53052", "530062", "53052"}));
  KyrClo(mic, &err);
  // err still held 1 from the refused prism call, so this check also needs KyrClo to write 0
  // itself.
  EXPECT_EQ(err, 0u) << LastErrorText();
}

}  // namespace
