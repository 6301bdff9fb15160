/*
 * Checks what an open takes from the server data file and what the traffic log holds. The settings
 * tests open a port for each data file and compare the getters. The log tests switch logging on in
 * the data file, run transfers and messages, and compare the files in the LOG directory below the
 * kit root byte for byte. The rest covers how a log gets its name, what happens when that name is
 * taken or the log cannot be made, and that the port works without one.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "ZOV/serial/tests/qzcom_fixture.h"
#include "platform/safe_file.h"

namespace qzcomtest {
namespace {

namespace fs = std::filesystem;
using qztest::PeerStep;
using qztest::PtyPeer;

class QzcomSettingsTest : public QzcomFixture {};

// Absent keys give 9600 baud for both rates, a timeout of 1000, handshake 0 and acknowledge mode
// 1. A timeout is read as a leading number: "2500ms" gives 2500 and "abc" gives 0.
TEST_F(QzcomSettingsTest, SettingsComeFromTheServerDataFile) {
  const struct {
    const char* tag;
    const char* settings;
    // The acknowledge mode comes from two keys. Ack=0 gives 0 whatever WaitForAck says, Ack=1 with
    // WaitForAck=0 gives 2, and values out of range, such as Ack=3 or WaitForAck=5, give -1. The
    // tags KEM, QZHO and WUK28 give 1 in spite of the keys; the comparison minds case, so "kem"
    // follows them.
    std::int32_t initialBaud, operationalBaud, timeout, handshake, ackMode;
  } cases[] = {
      {"QZVUD", "", 9600, 9600, 1000, 0, 1},
      {"QZVUD", "ServerIniBaudrate=19200\nServerOprBaudrate=57600\nHandshake=1\n", 19200, 57600, 1000, 1, 1},
      {"QZVUD", "Timeout=2500ms\n", 9600, 9600, 2500, 0, 1},
      {"QZVUD", "Timeout=abc\n", 9600, 9600, 0, 0, 1},
      {"QZVUD", "Timeout=  -30\n", 9600, 9600, -30, 0, 1},
      {"QZVUD", "Timeout=0000000000000000002500\n", 9600, 9600, 2, 0, 1},  // 19 characters are read
      {"QZVUD", "Handshake=2\n", 9600, 9600, 1000, 2, 1},
      {"QZVUD", "Ack=1\nWaitForAck=0\n", 9600, 9600, 1000, 0, 2},
      {"QZVUD", "Ack=0\nWaitForAck=1\n", 9600, 9600, 1000, 0, 0},
      {"QZVUD", "Ack=1\nWaitForAck=5\n", 9600, 9600, 1000, 0, -1},
      {"QZVUD", "Ack=3\n", 9600, 9600, 1000, 0, -1},
      {"KEM", "Ack=0\nWaitForAck=0\n", 9600, 9600, 1000, 0, 1},
      {"QZHO", "Ack=1\nWaitForAck=0\n", 9600, 9600, 1000, 0, 1},
      {"WUK28", "Ack=0\n", 9600, 9600, 1000, 0, 1},
      {"kem", "Ack=0\n", 9600, 9600, 1000, 0, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    MapPort(7);
    // A new file for each case, so nothing written for an earlier one, such as its CID, is carried
    // over.
    const std::string data = WriteDataFile(c.settings, "mic/case" + std::to_string(n++) + ".i&i");
    const std::int32_t id = Open("COM7", data, c.tag);
    ASSERT_GT(id, 0) << c.settings;
    EXPECT_EQ(QzComGetInitialBaudrate(id), c.initialBaud) << c.tag << " " << c.settings;
    EXPECT_EQ(QzComGetOperationalBaudrate(id), c.operationalBaud) << c.tag << " " << c.settings;
    EXPECT_EQ(QzComGetTimeout(id), c.timeout) << c.tag << " " << c.settings;
    EXPECT_EQ(QzComGetHandshake(id), c.handshake) << c.tag << " " << c.settings;
    EXPECT_EQ(QzComGetAck(id), c.ackMode) << c.tag << " " << c.settings;
    EXPECT_EQ(QzComIsProtocolOn(id), 0);
    // Needed in each round: there are more cases than the ten ports the table holds.
    Close(id);
  }
}

// A data file that does not exist is no error for the open; the port gets the same values as with
// an empty section.
TEST_F(QzcomSettingsTest, MissingDataFileGivesDefaults) {
  MapPort(7);
  const std::int32_t id = Open("COM7", kit_.root() + "/mic/absent.i&i");
  ASSERT_GT(id, 0);
  EXPECT_EQ(QzComGetInitialBaudrate(id), 9600);
  EXPECT_EQ(QzComGetTimeout(id), 1000);
  EXPECT_EQ(QzComGetAck(id), 1);
}

class QzcomTrafficLogTest : public QzcomFixture {
 protected:
  // Gives an empty list while there is no LOG directory, since a directory iterator throws on a
  // missing path. The order of the files is unspecified, so tests index the list only where one
  // file is expected.
  std::vector<fs::path> LogFiles() const {
    std::vector<fs::path> files;
    const fs::path dir = fs::path(kit_.root()) / "LOG";
    if (!fs::exists(dir)) return files;
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
    return files;
  }
  // Opens COM8 on a new terminal with logging on. The timeout of 300 ms keeps the read that has to
  // fail short.
  std::int32_t OpenLogged(const std::string& tag = "QZVUD") {
    pair_ = &MapPort(8);
    const std::int32_t id = Open("COM8", WriteDataFile("Timeout=300\nLogDataTraffic=1\n"), tag);
    EXPECT_GT(id, 0);
    QzComSetupConnection(id, 9600);
    return id;
  }

  qztest::PtyPair* pair_ = nullptr;
};

TEST_F(QzcomTrafficLogTest, LogsEveryTransferWithErrorsAndMessages) {
  // The open has to make the directory itself, so it must not be there before.
  ASSERT_FALSE(fs::exists(fs::path(kit_.root()) / "LOG"));
  const std::int32_t id = OpenLogged();
  EXPECT_EQ(QzComIsProtocolOn(id), 1);
  const auto files = LogFiles();
  ASSERT_EQ(files.size(), 1u) << "the LOG directory and one file are created";
  // Device tag, date and time, with a blank before the extension.
  EXPECT_TRUE(std::regex_match(files[0].filename().string(),
                               std::regex(R"(QZVUD \d{4}\.\d\d\.\d\d \(\d\d\.\d\d\.\d\d\) \.LOG)")))
      << files[0];

  {
    // The peer lives in its own block and has finished before the failing read below, so nothing
    // can answer that one.
    PtyPeer peer(*pair_, {PeerStep::Answer("70001", "70001 1\r"), PeerStep::Answer("50018", "6")});
    ASSERT_EQ(QzComWritePort(id, "70001\r", 6, kModule, &flag_, &rec_), 1);
    char reply[64];
    ASSERT_EQ(QzComReadPort(id, reply, sizeof reply, '\r', kModule, &flag_, &rec_), 8);
    ASSERT_EQ(QzComWritePort(id, "50018\r", 6, kModule, &flag_, &rec_), 1);
    char byte;
    ASSERT_EQ(QzComReadPortOneByte(id, &byte, kModule, &flag_, &rec_), 1);
    ASSERT_TRUE(peer.WaitDone(1000));
  }
  // The result does not depend on the length of the text: 2 when a line end is added, 0 when not.
  EXPECT_EQ(QzComWriteMsg(id, "Error reply 70999", 1), 2);
  EXPECT_EQ(QzComWriteMsg(id, "no line end", 0), 0);
  char reply[64];
  ASSERT_EQ(QzComReadPort(id, reply, sizeof reply, '\r', kModule, &flag_, &rec_), -1);
  // Copied at once, since the record is shared and the same text is expected in the log.
  const std::string errorText = rec_.text;
  ASSERT_FALSE(errorText.empty());
  Close(id);

  // A transfer is logged with the CR it carries and a line feed after it. The one-byte reply has
  // no CR, yet its line ends with both. The message without a line end is followed directly by the
  // next entry, and the failed read leaves an empty "R: " and then the error text.
  EXPECT_EQ(ReadFile(files[0].string()), "W: 70001\r\n"
                                         "R: 70001 1\r\n"
                                         "W: 50018\r\n"
                                         "R: 6\r\n"
                                         "Error reply 70999\r\n"
                                         "no line end"
                                         "R: \n" +
                                             errorText + "\r\n");
}

// The command of 1001 bytes, the answer of 701 and the message of 2000 all have to appear uncut.
TEST_F(QzcomTrafficLogTest, LongTransfersAreLoggedWhole) {
  const std::int32_t id = OpenLogged();
  const std::string command = std::string(1000, 'c') + "\r";
  const std::string answer = std::string(700, 'a') + "\r";
  PtyPeer peer(*pair_, {PeerStep::AnswerAny(answer)});
  ASSERT_EQ(QzComWritePort(id, command.data(), static_cast<std::int32_t>(command.size()), kModule, &flag_, &rec_), 1);
  std::string reply(1024, '\0');
  // Lets the whole answer go out first, so that a single read returns it up to the CR.
  ASSERT_TRUE(peer.WaitDone(2000));
  ASSERT_EQ(QzComReadPort(id, reply.data(), 1024, '\r', kModule, &flag_, &rec_), 701);
  const std::string message(2000, 'm');
  EXPECT_EQ(QzComWriteMsg(id, message.c_str(), 1), 2);
  // Read while the port is still open: an entry is in the file when the call that made it returns.
  const std::string log = ReadFile(LogFiles().at(0).string());
  Close(id);
  EXPECT_EQ(log, "W: " + command + "\n" + "R: " + answer + "\n" + message + "\r\n");
}

// A log fed without end grows to its limit, ends with a line saying so and
// takes nothing after it: no transfer and no message.
TEST_F(QzcomTrafficLogTest, ALogGrowsToItsLimitAndEndsWithALineSayingSo) {
  const std::int32_t id = OpenLogged();
  // With its CR and line feed a message fills exactly 65536 bytes.
  const std::string message(64 * 1024 - 2, 'm');
  // Runs until more bytes have been offered than the limit allows, so the last messages meet a
  // full log.
  for (std::uint64_t logged = 0; logged <= plat::kTrafficLogLimit; logged += message.size() + 2) {
    ASSERT_EQ(QzComWriteMsg(id, message.c_str(), 1), 2);
  }
  PtyPeer peer(*pair_, {PeerStep::Answer("70001", "70001 1\r")});
  // The port itself goes on working with a full log: this write and the read after it succeed and
  // are just not recorded. The message after them still returns 2, so a caller cannot tell from
  // the result that it was dropped.
  ASSERT_EQ(QzComWritePort(id, "70001\r", 6, kModule, &flag_, &rec_), 1);
  ASSERT_TRUE(peer.WaitDone(2000));
  char reply[64];
  ASSERT_EQ(QzComReadPort(id, reply, sizeof reply, '\r', kModule, &flag_, &rec_), 8);
  EXPECT_EQ(QzComWriteMsg(id, "after the limit", 1), 2);
  Close(id);
  const std::string log = ReadFile(LogFiles().at(0).string());
  const std::string stop = plat::LogLimitText(plat::kTrafficLogLimit) + "\r\n";
  // The closing line comes on top of the limit, hence the sum.
  EXPECT_LE(log.size(), plat::kTrafficLogLimit + stop.size());
  ASSERT_GE(log.size(), stop.size());
  EXPECT_EQ(log.substr(log.size() - stop.size()), stop) << "the last line";
  // Four characters across the seam: the end of the last message with its CR and line feed, and
  // the first letter of the closing line. A message cut off at the limit would fail here.
  EXPECT_EQ(log.substr(log.size() - stop.size() - 3, 4), "m\r\nL") << "whole messages before it";
}

TEST_F(QzcomTrafficLogTest, TheFlushReadsOutAndLogsEveryLineItDrops) {
  const std::int32_t id = OpenLogged();
  ASSERT_TRUE(pair_->Send("70001 1\r$71004 0\r7102"));
  // 8 bytes for the first line, 9 for the second and 4 for the unfinished rest. The flush takes
  // only what has arrived, so it must not start earlier.
  ASSERT_TRUE(WaitQueued(pair_->slaveFd(), 21));
  QzComFlushReceiveQueue(id);
  QzComFlushReceiveQueue(id);  // nothing left, nothing logged
  {
    PtyPeer peer(*pair_, {PeerStep::Answer("70001", "70001 2\r")});
    ASSERT_EQ(QzComWritePort(id, "70001\r", 6, kModule, &flag_, &rec_), 1);
    char reply[64];
    ASSERT_EQ(QzComReadPort(id, reply, sizeof reply, '\r', kModule, &flag_, &rec_), 8);
    EXPECT_STREQ(reply, "70001 2\r") << "none of the dropped bytes";
  }
  const std::string log = ReadFile(LogFiles().at(0).string());
  Close(id);
  // Each dropped line gets its own entry. The rest without a CR is logged as it is, with only a
  // line feed after it.
  EXPECT_EQ(log, "D: 70001 1\r\n"
                 "D: $71004 0\r\n"
                 "D: 7102\n"
                 "W: 70001\r\n"
                 "R: 70001 2\r\n");
}

TEST_F(QzcomTrafficLogTest, ADeviceTagLongerThanTheRecordFieldNamesTheFile) {
  const std::string tag = "QZ-A-VERY-LONG-DEVICE-TAG-OF-FORTY-CHARS";
  const std::int32_t id = OpenLogged(tag);
  ASSERT_EQ(QzComIsProtocolOn(id), 1);
  const auto files = LogFiles();
  ASSERT_EQ(files.size(), 1u);
  // True only if the name starts with the whole tag and a blank; a shortened tag would fail.
  EXPECT_EQ(files[0].filename().string().rfind(tag + " ", 0), 0u) << files[0];
}

// The log's name at a given time, as the library forms it.
std::string LogNameAt(const std::string& tag, std::time_t t) {
  std::tm local{};
  ::localtime_r(&t, &local);
  char stamp[64];
  // The stamp has 23 characters with its blanks at both ends, well within the array. It uses local
  // time.
  const std::size_t n = std::strftime(stamp, sizeof stamp, " %Y.%m.%d (%H.%M.%S) ", &local);
  return tag + std::string(stamp, n) + ".LOG";
}

// A log of the same name that another program made in that second is never
// written to: the open takes the next free name, and the other log keeps
// what it holds.
TEST_F(QzcomTrafficLogTest, AnotherProgramsLogOfTheSameSecondIsNeverWrittenTo) {
  MapPort(8);
  const std::string data = WriteDataFile("LogDataTraffic=1\n");
  const fs::path dir = fs::path(kit_.root()) / "LOG";
  fs::create_directory(dir);
  // Retried when the open falls into another second than the file's name.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Files of an earlier attempt go first, so that the count of two below holds for this one.
    for (const fs::path& file : LogFiles()) fs::remove(file);
    const std::time_t start = std::time(nullptr);
    const std::string name = LogNameAt("QZVUD", start);
    { std::ofstream((dir / name).string(), std::ios::binary) << "another program\r\n"; }
    const std::int32_t id = Open("COM8", data);
    ASSERT_GT(id, 0);
    EXPECT_EQ(QzComIsProtocolOn(id), 1);
    EXPECT_EQ(QzComWriteMsg(id, "this program", 1), 2);
    Close(id);
    // The second has changed since the name was formed, so the open may have picked another name
    // and the outcome proves nothing. Try again.
    if (std::time(nullptr) != start) continue;
    // Drops the four characters of ".LOG" and puts the number before a new extension, so the
    // second log's name ends in "(2) .LOG".
    const std::string variant = name.substr(0, name.size() - 4) + "(2) .LOG";
    ASSERT_EQ(LogFiles().size(), 2u);
    EXPECT_EQ(ReadFile((dir / name).string()), "another program\r\n");
    EXPECT_EQ(ReadFile((dir / variant).string()), "this program\r\n");
    // The first attempt that stays within one second decides the test; the failure below is
    // reached only after five that did not.
    return;
  }
  FAIL() << "no open within the second of its name";
}

// A program that opens and closes the port again and again, as a window
// polls whether its stand answers, keeps one log for the run: every open
// of the device appends to it, over several seconds, and an open that
// fails (the port held, or gone) makes no file. A log removed meanwhile
// (the configuration editor deletes the logs) is begun again.
TEST_F(QzcomTrafficLogTest, OneProgramRunKeepsOneLogHoweverOftenThePortOpens) {
  MapPort(8);
  const std::string data = WriteDataFile("LogDataTraffic=1\n");
  ::setenv("QZ_COMPORT_9", env_.dir().Path("no-such-device").c_str(), 1);
  std::string expected;
  const auto start = Clock::now();
  // Twelve rounds with a pause of 200 ms take at least 2.4 seconds, more than the 2 seconds
  // demanded below. A log named anew at each open would then leave several files.
  for (int probe = 0; probe < 12; ++probe) {
    const std::int32_t id = Open("COM8", data);
    ASSERT_GT(id, 0);
    const std::string line = "probe " + std::to_string(probe);
    EXPECT_EQ(QzComWriteMsg(id, line.c_str(), 1), 2);
    expected += line + "\r\n";
    Close(id);
    // Nine failing opens in each round use the same data file, which has logging on. They must
    // neither add a file nor change the log that is kept.
    for (int failed = 0; failed < 9; ++failed) {
      EXPECT_EQ(Open("COM9", data), -1);
      ClearError();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_GT(MillisSince(start), 2000) << "the opens span more than one second";
  std::vector<fs::path> files = LogFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ReadFile(files[0].string()), expected);

  // Nothing is open at this point. The next open has to notice that the file is gone and start one
  // that holds only its own message.
  fs::remove(files[0]);
  const std::int32_t id = Open("COM8", data);
  ASSERT_GT(id, 0);
  EXPECT_EQ(QzComWriteMsg(id, "after the removal", 1), 2);
  Close(id);
  files = LogFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(ReadFile(files[0].string()), "after the removal\r\n");
}

// Logging is given up quietly: the open succeeds, sets no log and the port can be used. The
// missing parent directory shows that only LOG itself may be created, not the path to it.
TEST_F(QzcomTrafficLogTest, LogThatCannotBeMadeSwitchesLoggingOff) {
  const std::string missingParent = env_.dir().Path("no-such-dir");
  const std::string orphanRoot = missingParent + "/kit";
  const struct {
    const char* what;
    const char* root;  // nullptr: no root in the registry
  } cases[] = {{"no root", nullptr}, {"root whose parent is missing", orphanRoot.c_str()}};
  for (const auto& c : cases) {
    // Only the registry changes. The data file is still written below the fixture's own kit, so
    // the setting that asks for a log is found in both cases.
    ASSERT_TRUE(qztest::TempKit::SetRegistry(c.root ? c.root : "None", nullptr, nullptr, "ENG", nullptr));
    MapPort(8);
    const std::int32_t id = Open("COM8", WriteDataFile("LogDataTraffic=1\n"));
    ASSERT_GT(id, 0) << c.what;
    EXPECT_EQ(QzComIsProtocolOn(id), 0) << c.what;
    Close(id);
  }
  EXPECT_FALSE(fs::exists(missingParent)) << "no directories are made above the root";
}

// A link planted at the log's name is never opened: the port goes on
// without a log and what the link names stays as it was. A new log is 0644.
TEST_F(QzcomTrafficLogTest, ALinkAtTheLogsNameIsNotFollowed) {
  // With an empty mask the permissions checked at the end are those the log was created with, not
  // what a mask left of them.
  qztest::ScopedUmask open(0);
  const fs::path dir = fs::path(kit_.root()) / "LOG";
  fs::create_directory(dir);
  // Both kinds matter: opening through a link to a file would change that file, and creating
  // through a dangling link would make a new one.
  for (const auto target : {qztest::PlantedLink::Target::kExisting, qztest::PlantedLink::Target::kMissing}) {
    SCOPED_TRACE(target == qztest::PlantedLink::Target::kExisting ? "link to a file" : "dangling link");
    // In the second round this clears away the links of the first; removing a link leaves its
    // target alone.
    for (const fs::path& file : LogFiles()) fs::remove(file);
    // One link for each second the open may fall into.
    std::vector<std::unique_ptr<qztest::PlantedLink>> links;
    const std::time_t now = std::time(nullptr);
    for (int second = 0; second < 5; ++second) {
      const std::string victim = env_.dir().Path("victim" + std::to_string(second));
      // The second round uses the same paths and needs them free, above all for links whose target
      // must be missing.
      fs::remove(victim);
      links.push_back(std::make_unique<qztest::PlantedLink>((dir / LogNameAt("QZVUD", now + second)).string(),
                                                            victim, target));
      ASSERT_TRUE(links.back()->ok());
    }
    const std::int32_t id = OpenLogged();
    // A taken name alone leads to the next free one, but a link there means no log at all.
    EXPECT_EQ(QzComIsProtocolOn(id), 0);
    QzComWriteMsg(id, "not logged", 1);
    Close(id);
    for (const auto& link : links) {
      EXPECT_TRUE(link->TargetUntouched()) << link->linkPath();
      EXPECT_TRUE(link->LinkKept()) << link->linkPath();
    }
  }
  // With the links gone the name is free, and the same open now makes a log.
  for (const fs::path& file : LogFiles()) fs::remove(file);
  const std::int32_t id = OpenLogged();
  EXPECT_EQ(QzComIsProtocolOn(id), 1);
  Close(id);
  ASSERT_EQ(LogFiles().size(), 1u);
  EXPECT_EQ(qztest::PermissionsOf(LogFiles()[0].string()), 0644);
}

TEST_F(QzcomTrafficLogTest, WriteMsgWithoutALogWritesNothing) {
  MapPort(8);
  const std::int32_t id = Open("COM8", WriteDataFile("LogDataTraffic=0\n"));
  ASSERT_GT(id, 0);
  // Makes sure that there really is no log, or the checks below would mean nothing.
  ASSERT_EQ(QzComIsProtocolOn(id), 0);

  // Standard input is a file here, so a stray write to descriptor 0 shows.
  const std::string stdinFile = env_.dir().Path("stdin");
  // Opened for reading and writing, so that a write to descriptor 0 would succeed and leave its
  // bytes in the file.
  const int probe = ::open(stdinFile.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(probe, 0);
  // Kept so that standard input can be put back for the tests that follow.
  const int savedStdin = ::dup(0);
  ::dup2(probe, 0);
  // No assertion stands between here and the restore: a fatal one would leave the function with
  // standard input still redirected. The results are kept and checked afterwards.
  const std::int32_t withLineEnd = QzComWriteMsg(id, "text for no log", 1);
  const std::int32_t without = QzComWriteMsg(id, "more", 0);
  QzComWritePort(id, "x\r", 2, kModule, &flag_, &rec_);
  ::dup2(savedStdin, 0);
  ::close(savedStdin);
  ::close(probe);

  // The same results as with a log, so a caller cannot tell from them whether anything was
  // recorded.
  EXPECT_EQ(withLineEnd, 2);
  EXPECT_EQ(without, 0);
  EXPECT_EQ(ReadFile(stdinFile), "");
  EXPECT_TRUE(LogFiles().empty());
}

}  // namespace
}  // namespace qzcomtest
