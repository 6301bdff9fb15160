// The serial-client module with the kit's serial library on a simulated
// older stand: the library beside the server, identification by the probe,
// the baud switch there and back, exact command lines, and a second link
// on the same port in one process.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/serial_client/serial_client.h"
#include "ZOV/server_test_rigs/sim_stand.h"
#include "platform/dynload.h"

namespace {

using Lines = std::vector<std::string>;
using qzh2test::SimulatedStand;

// An address in this test program, which stands for the server library.
void ProgramAnchor() {}

// Runs a real client against a simulated stand. Members are destroyed in reverse order, so the
// client, which may still hold the port, goes before the stand. The caller points at flag and
// record, which therefore collect the errors of each client a test opens with it.
class SerialClientSimTest : public ::testing::Test {
 protected:
  std::int32_t Open(qzclient::SerialClient& c) {
    return c.Open(stand.root() + "\\Kem.dll", dataFile, "COM1", "KEM", caller);
  }

  SimulatedStand stand{"kem"};
  std::string dataFile = stand.WriteDataFile("mic/kem.dat", "Timeout=300\nServerOprBaudrate=19200\n");
  qzclient::SerialClient client;  // this test program stands for the server library
  std::uint32_t flag = 0;
  ErrorRecord record{};
  qzlink::Caller caller{10, &flag, &record};
};

TEST_F(SerialClientSimTest, OpensBesideTheServerIdentifiesByTheProbeAndSwitchesTheRate) {
  ASSERT_TRUE(stand.running());
  ASSERT_EQ(Open(client), 1) << record.text;
  const std::string ownDirectory = plat::ModuleDirectoryOf(reinterpret_cast<const void*>(&ProgramAnchor));
  EXPECT_EQ(client.libraryPath(), ownDirectory + "/QZCOMSNG.DLL");
  // The two blanks are the probe. The next line is code 50007 followed by the rate in hundreds:
  // 19200 / 100 gives 192, hence 50007192.
  EXPECT_EQ(stand.HostLines(), (Lines{"  ", "50007192"})) << "no identity query for KEM";
  EXPECT_EQ(stand.sim().deviceBaud(), 19200u);

  std::string reply;
  // A value is written with 50006 and read back with 50009, so the reply 24 shows that the
  // parameter arrived and that the code is stripped from the answer.
  EXPECT_EQ(client.link().Send("50006", "24", nullptr, caller), 1);
  EXPECT_EQ(client.link().Send("50009", nullptr, &reply, caller), 1);
  EXPECT_EQ(reply, "24");
  EXPECT_EQ(client.link().Send("50010", nullptr, &reply, caller), 1);
  EXPECT_EQ(reply, "1");

  // This second open raises the count to 2. The first Close only lowers it and the rate stays at
  // 19200; the second sends 5000796, which is 9600 / 100, and the stand returns to 9600.
  EXPECT_EQ(client.Open(stand.root() + "\\Kem.dll", dataFile, "COM1", "KEM", caller), 1) << "counted";
  EXPECT_EQ(client.Close(caller), 1);
  EXPECT_EQ(stand.sim().deviceBaud(), 19200u) << "still one user";
  EXPECT_EQ(client.Close(caller), 1);
  EXPECT_EQ(stand.HostLines(), (Lines{"  ", "50007192", "5000624", "50009", "50010", "5000796"}));
  EXPECT_EQ(stand.sim().deviceBaud(), 9600u);
  // A Close too many returns 0 but sets no error, as the flag check after it shows.
  EXPECT_EQ(client.Close(caller), 0) << "not open";
  EXPECT_EQ(flag, 0u);
}

// The line sent carries 4000000 / 100 = 40000, while the error text must show the full rate from
// the data file.
TEST_F(SerialClientSimTest, ARateTheStandRefusesIsNamedAsTheSettingsGiveIt) {
  const std::string refused = stand.WriteDataFile("mic/kem.dat", "Timeout=300\nServerOprBaudrate=4000000\n");
  EXPECT_EQ(client.Open(stand.root() + "\\Kem.dll", refused, "COM1", "KEM", caller), 0);
  EXPECT_EQ(stand.HostLines(), (Lines{"  ", "5000740000"}));
  EXPECT_EQ(record.number, qz::kErrBaudRate);
  EXPECT_STREQ(record.text, "Device KEM does not understande baud rate 4000000.");
}

TEST_F(SerialClientSimTest, ASecondLinkOnTheSamePortIsRefusedInSingleInstanceMode) {
  ASSERT_EQ(Open(client), 1) << record.text;
  // A separate client in the same process, so the refusal comes from the port and not from the
  // first client's own open count.
  qzclient::SerialClient second;
  EXPECT_EQ(Open(second), 0);
  EXPECT_EQ(record.errClass, qz::kClassPort);
  EXPECT_EQ(record.number, qz::kErrPortOpen);
  EXPECT_EQ(std::string(record.text), "Cannot open port COM1.");
  flag = 0;
  std::string reply;
  EXPECT_EQ(client.link().Send("50025", nullptr, &reply, caller), 1) << "the first link is untouched";
  EXPECT_EQ(reply, "V1.2");
  EXPECT_EQ(client.Close(caller), 1);
}

TEST_F(SerialClientSimTest, ALineReceivedBeforeACommandIsNeverItsReply) {
  const std::string logged = stand.WriteDataFile("mic/kem.dat", "Timeout=300\nLogDataTraffic=1\n");
  ASSERT_EQ(client.Open(stand.root() + "\\Kem.dll", logged, "COM1", "KEM", caller), 1) << record.text;
  std::string reply;
  ASSERT_EQ(client.link().Send("50006", "24", nullptr, caller), 1);
  // A late reply of the query's code, and the start of another line, wait
  // unread on the line when the query goes out.
  stand.sim().EmitRaw("5000999\r5000");
  // Waits until both pieces have arrived: "5000999" with its carriage return is 8 bytes and "5000"
  // is 4, together 12. Querying earlier could let them arrive after the discard.
  ASSERT_TRUE(stand.sim().WaitHostUnread(12, std::chrono::seconds(5)));
  EXPECT_EQ(client.link().Send("50009", nullptr, &reply, caller), 1);
  EXPECT_EQ(reply, "24");
  EXPECT_EQ(flag, 0u) << record.text;
  EXPECT_EQ(client.Close(caller), 1);
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(stand.root() + "/LOG")) {
    log += SimulatedStand::ReadFile(entry.path().string());
  }
  // The two D lines standing before the W line prove that the old input was dropped before the
  // query was written, including the unfinished 5000.
  EXPECT_NE(log.find("R: 50006\r\nD: 5000999\r\nD: 5000\nW: 50009\r\nR: 5000924\r\n"), std::string::npos) << log;
}

TEST_F(SerialClientSimTest, ADeviceThatIsNoOlderStandFailsTheOpenAndFreesThePort) {
  SimulatedStand unit{"qzwu"};  // its master unit 11 answers the probe
  ASSERT_TRUE(unit.running());
  const std::string unitData = unit.WriteDataFile("mic/kem.dat");
  EXPECT_EQ(client.Open(unit.root() + "\\Kem.dll", unitData, "COM1", "KEM", caller), 0);
  EXPECT_EQ(record.number, qz::kErrWrongDevice);
  EXPECT_EQ(std::string(record.text), "Device KEM expected, but 11999 found.");
  EXPECT_FALSE(client.link().IsOpen());
  qzclient::SerialClient again;
  // A port left open by the first client would give the port-open error here, as with a second
  // link on one port. Getting the wrong-device error again shows that the failed open released it.
  flag = 0;
  EXPECT_EQ(again.Open(unit.root() + "\\Kem.dll", unitData, "COM1", "KEM", caller), 0);
  EXPECT_EQ(record.number, qz::kErrWrongDevice) << "the port was closed, so it opens again";
}

}  // namespace
