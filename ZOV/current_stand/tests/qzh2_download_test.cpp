// The firmware-download link and the event channel's way to the port, on
// the simulated stand.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "ZOV/current_stand/tests/qzh2_fixture.h"

namespace {

using namespace std::chrono_literals;
using qzh2test::KitOptions;
using qzh2test::Lines;
using qzh2test::Qzh2Test;
using qzh2test::StandOptions;

// The settings text is a constructor argument so that a derived fixture can open the same kit with
// another data file content.
class LoaderTest : public Qzh2Test {
 protected:
  explicit LoaderTest(const std::string& settings = "Timeout=300\n")
      : Qzh2Test(KitOptions{"qzkev2", "kev2.", settings, StandOptions({}, true)}) {}
  std::int32_t OpenDownload() { return Qzh2DownloadOpen("Download", 100, &flag, &rec); }
};

TEST_F(LoaderTest, TheDownloadLinkSkipsTheIdentityAndTheUnitCheck) {
  ASSERT_EQ(OpenDownload(), 1) << rec.text;
  EXPECT_EQ(Sent(), Lines{"  "}) << "probe only: no identity, no unit list, no silencing";
  char answer[256] = {};
  EXPECT_EQ(Qzh2ByPass("70002", nullptr, answer, 10, &flag, &rec), 1);
  // The answer keeps its leading blank; the bypass hands the text on untrimmed.
  EXPECT_STREQ(answer, " BIOS V0.9");
  EXPECT_EQ(Qzh2GetAckMode(10, &flag, &rec), 1);
  // Closing answers -1 when the last user leaves and 1 while others remain, so -1 is the good
  // result here.
  EXPECT_EQ(Qzh2DownloadClose(100, &flag, &rec), -1);
  EXPECT_EQ(Qzh2GetOpenCount(), 0);
  ExpectNoError();
}

class LoaderAtHigherRateTest : public LoaderTest {
 protected:
  LoaderAtHigherRateTest() : LoaderTest("Timeout=300\nServerOprBaudrate=19200\n") {}
};

TEST_F(LoaderAtHigherRateTest, TheDownloadLinkStillSwitchesTheRate) {
  ASSERT_EQ(OpenDownload(), 1) << rec.text;
  // The command carries the rate in hundreds: 19200 is sent as 192, and 96 on closing brings the
  // stand back to 9600.
  EXPECT_EQ(Sent(), (Lines{"  ", "70022 192 0"}));
  EXPECT_EQ(stand.sim().deviceBaud(), 19200u);
  EXPECT_EQ(Qzh2DownloadClose(100, &flag, &rec), -1);
  EXPECT_EQ(Sent(), Lines{"70022 96 0"});
  EXPECT_EQ(stand.sim().deviceBaud(), 9600u);
}

TEST_F(Qzh2Test, TheDownloadSectionMustNameDataAndServer) {
  // The section has a server but no ServerData, which gives the first of the two errors. The
  // second file has the data but "None" as server, which counts as no name.
  stand.kit().WriteFile("phys.ini", "[Stand]\nSTAND=KEV2\n[SKEV2]\nServer=Qzh2.dll\n");
  EXPECT_EQ(Qzh2DownloadOpen("Download", 100, &flag, &rec), 0);
  ExpectError(100, 3, 10, "File containing data of physical server for component Download is not defined.");
  // Without this the first error would still be in the record when the second one is checked.
  Clear();
  stand.kit().WriteFile("phys.ini", "[Stand]\nSTAND=KEV2\n[SKEV2]\nServerData=mic\\stand_kev2.dat\nServer=None\n");
  EXPECT_EQ(Qzh2DownloadOpen("Download", 100, &flag, &rec), 0);
  ExpectError(100, 3, 7, "Name of physical server for component Download could not be found.");
  EXPECT_TRUE(Sent().empty());
}

TEST_F(Qzh2Test, ADownloadDataFileWithoutMarkerOpensAsQzpe) {
  // The name "firmware.dat" holds no marker, so the type falls back to QZPE. Traffic logging is
  // switched on because the log file's name is where the test can see the device tag.
  stand.WriteDataFile("mic/firmware.dat", "Timeout=300\nLogDataTraffic=1\n");
  stand.kit().WriteFile("phys.ini", "[Stand]\nSTAND=KEV2\n[SKEV2]\nServerData=mic\\firmware.dat\nServer=Qzh2.dll\n");
  ASSERT_EQ(Qzh2DownloadOpen("Download", 100, &flag, &rec), 1) << rec.text;
  EXPECT_EQ(Qzh2DownloadClose(100, &flag, &rec), -1);
  std::vector<std::string> logs;
  for (const auto& entry : std::filesystem::directory_iterator(stand.root() + "/LOG")) {
    logs.push_back(entry.path().filename().string());
  }
  // Stops the test here when there is no log, as the next line reads the first entry.
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].substr(0, 5), "QZPE ") << logs[0];
}

TEST_F(Qzh2Test, TheDownloadSectionIsFoundByTheWholeStandNameTheLogicalMicroscopeUses) {
  // A section name built from a shortened stand name would not be found, so the open would fail.
  const std::string name = "KEV2-WITH-A-LONG-NAME-25C";  // 25 characters
  stand.WriteComponentKit("kev2.", "Timeout=300\n", name);
  ASSERT_EQ(Qzh2DownloadOpen("Download", 100, &flag, &rec), 1) << rec.text;
  EXPECT_EQ(Qzh2DownloadClose(100, &flag, &rec), -1);
}

TEST_F(Qzh2Test, ADownloadOpenBesideComponentsOnlyCounts) {
  ASSERT_EQ(Open("Focus", 2), 1);
  // Drops the lines of the component's own opening, so the next check shows only what the download
  // open sends.
  Sent();
  ASSERT_EQ(Qzh2DownloadOpen("Download", 100, &flag, &rec), 1);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Qzh2GetOpenCount(), 2);
  // One user is left, so the port stays open and the answer is 1; the component's close is the
  // last and gives -1.
  EXPECT_EQ(Qzh2DownloadClose(100, &flag, &rec), 1);
  EXPECT_EQ(Close(), -1);
}

// ---- the event channel's way to the port


TEST_F(Qzh2Test, TheEventBlockGetsThePortAndItsCallbacks) {
  KyrEvtServerOps block{};
  // A null block and a wrong marker are both refused, and the refused block's port stays null.
  EXPECT_EQ(Qzh2EvtSetupPhysChannel(nullptr), -1);
  block.marker = 4096;
  EXPECT_EQ(Qzh2EvtSetupPhysChannel(&block), -1);
  EXPECT_EQ(block.port, nullptr);

  ASSERT_EQ(Open("Focus", 2), 1) << rec.text;
  block.marker = kKyrEvtServerMarker;
  ASSERT_EQ(Qzh2EvtSetupPhysChannel(&block), 1);
  ASSERT_NE(block.port, nullptr);
  // The block stores the callbacks as untyped pointers, so the casts must name the exact function
  // types they were stored from.
  const auto command = reinterpret_cast<Qzh2ChannelCommandFn>(block.channelCommand);
  const auto setHandler = reinterpret_cast<Qzh2ChannelSetHandlerFn>(block.channelSetHandler);
  ASSERT_NE(command, nullptr);
  ASSERT_NE(setHandler, nullptr);

  qzh2test::MessageCollector received;
  // The handler goes in before the mask is sent, so it is in place for the first message the mask
  // allows.
  EXPECT_EQ(setHandler(block.port, &received, &qzh2test::MessageCollector::Collect), 1);
  Sent();
  EXPECT_EQ(command(block.port, "71003 0 0 0 0 0 1 0 0\r"), 1) << "the focus reports its position";
  // 0 means that the stand refused the line, which differs from the -1 that a wrong port gives
  // below.
  EXPECT_EQ(command(block.port, "71003 2\r"), 0) << "the stand refuses the mask";
  char answer[256] = {};
  EXPECT_EQ(Qzh2ByPass("71022", " 1234", answer, 10, &flag, &rec), 1);
  // The "$" message arrives apart from the command's own answer, so the test waits for it instead
  // of reading it at once.
  EXPECT_EQ(received.WaitFor(1), Lines{"$71023 1234"});
  EXPECT_EQ(Sent(), (Lines{"71003 0 0 0 0 0 1 0 0", "71003 2", "71022 1234"}));
  ExpectNoError();

  int other = 0;
  // The address of a local variable stands for a pointer that is not the open port; both callbacks
  // must answer -1.
  EXPECT_EQ(command(&other, "71003 0 0 0 0 0 0 0 0\r"), -1);
  EXPECT_EQ(setHandler(&other, &received, &qzh2test::MessageCollector::Collect), -1);
  EXPECT_EQ(setHandler(nullptr, nullptr, nullptr), -1);
  // A null handler is accepted on the open port and takes the collector out before it goes out of
  // scope.
  EXPECT_EQ(setHandler(block.port, nullptr, nullptr), 1);
  // Saved because the setup call at the end overwrites block.port with null.
  void* closed = block.port;
  EXPECT_EQ(Close(), -1);
  EXPECT_EQ(command(closed, "71003 0 0 0 0 0 0 0 0\r"), -1) << "a closed port is no port";
  // Setup succeeds without an open port; callers must look at block.port, not only at the result.
  EXPECT_EQ(Qzh2EvtSetupPhysChannel(&block), 1);
  EXPECT_EQ(block.port, nullptr) << "no port is open";
}

}  // namespace
