// Stand functions with and without a stand server; the download handle.
#include <gmock/gmock.h>

#include <cstdio>
#include <cstring>

#include "logical_microscope/tests/kyr_test_kit.h"

using ::testing::HasSubstr;
using ::testing::Not;
using kyrtest::KitTest;
using kyrtest::StandInFamily;

namespace {

// Drives the stand functions through a handle and compares three things: the return value with
// err, the error record, and the log of calls that reached the fake server. Without a server the
// answers come from the shared state or fixed values and the log stays empty; with one, the fake's
// prepared results and answers decide. Open() must come first in a StandTest, since it resets the
// transmitted-light flag and empties the log. The DownloadTest cases open the server through
// KyrDownloadOpen or KyrPrivateDownloadOpen instead and also check how failed opens are reported.
class StandTest : public KitTest {
 protected:
  // A handle with (server) or without a stand server bound.
  KyrHandle* Open(bool server, const std::string& standName = "KEV2") {
    // This flag is not tied to a handle, so a test that set it to true would otherwise pass it on
    // to the next one.
    kyr::SetTransmittedLightOpen(false);
    // The two kits differ only in the last number of the Lamp1 line: 1 binds the stand server, 0
    // leaves the handle without one.
    WriteKit(server ? "Lamp1=DEV COM1 1\n" : "Lamp1=DEV COM1 0\n", "", standName);
    KyrHandle* h = family.Open(&err);
    EXPECT_NE(h, nullptr) << LastError().text;
    // Drops whatever opening logged, so Log() shows only the calls the test itself makes.
    FakeReset();
    return h;
  }
  StandInFamily family{std::vector<int>{0}};
};

TEST_F(StandTest, WithoutServerTheSharedStateAnswers) {
  KyrHandle* h = Open(false);
  EXPECT_EQ(KyrSetStandTimeout(h, 5000, &err), 5000);
  EXPECT_EQ(KyrGetStandTimeout(h, &err), 5000);
  EXPECT_EQ(KyrSetStandAckMode(h, 2, &err), 2);
  // Out of range: the call gives -1 with error 17, and the 2 set before stays in force, as the
  // next get shows.
  EXPECT_EQ(KyrSetStandAckMode(h, 3, &err), -1);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 17);
  EXPECT_EQ(KyrGetStandAckMode(h, &err), 2);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(KyrSetStandManualControl(h, 0, &err), 0);
  EXPECT_EQ(KyrGetStandManualControl(h, &err), 0);
  EXPECT_EQ(KyrSetStandManualControl(h, 2, &err), -1);
  EXPECT_EQ(LastError().number, 17);
  EXPECT_EQ(KyrSetStandUserSettings(h, 4, &err), 4);
  EXPECT_EQ(KyrGetStandUserSettings(h, &err), 4);
  // A refused user setting gives 0, not the -1 of the ack mode and manual control setters.
  EXPECT_EQ(KyrSetStandUserSettings(h, 5, &err), 0);
  EXPECT_EQ(LastError().number, 17);
  EXPECT_EQ(KyrGetStandUserSettings(h, &err), 4);
  // With no server to send to, the result is 0 but err is 0 as well, so this does not count as an
  // error.
  EXPECT_EQ(KyrByPass(h, "70001", nullptr, nullptr, &err), 0);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(KyrInitialize(h, &err), 1);
  EXPECT_EQ(KyrBreak(h, &err), 1);
  char buf[16] = {};
  EXPECT_EQ(KyrGetDescription(h, buf, sizeof(buf), &err), 1);
  EXPECT_STREQ(buf, "KEV2");
  EXPECT_EQ(Log(), "");
  KyrClo(h, &err);
}

TEST_F(StandTest, EpromVersionWithoutServer) {
  KyrHandle* h = Open(false);
  char buf[8] = "xy";
  // The size includes the terminating zero. Size 2 is refused and leaves "xy" in place, size 3
  // holds "1." and its zero, and size 8 has room for all of "1.00".
  EXPECT_EQ(KyrGetStandEpromVersion(h, buf, 2, &err), 0);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 17);
  EXPECT_STREQ(buf, "xy");
  EXPECT_NE(KyrGetStandEpromVersion(h, buf, 3, &err), 0);
  EXPECT_STREQ(buf, "1.");
  EXPECT_NE(KyrGetStandEpromVersion(h, buf, sizeof(buf), &err), 0);
  EXPECT_STREQ(buf, "1.00");
  KyrClo(h, &err);
}

TEST_F(StandTest, SetupChangeFlagGives2ThenZero) {
  KyrHandle* h = Open(false);
  // Without a server the flag comes from this mark in the shared state; reading it clears it,
  // hence 2 and then 0.
  kyr::MarkChanged(kyr::Shared().standSetupChg);
  std::int32_t flag = -1;
  EXPECT_EQ(KyrGetChg(h, &flag, &err), 1);
  EXPECT_EQ(flag, 2);
  EXPECT_EQ(KyrGetChg(h, &flag, &err), 1);
  EXPECT_EQ(flag, 0);
  KyrClo(h, &err);
}

TEST_F(StandTest, WithServerCallsGoToItWithTypeId10) {
  KyrHandle* h = Open(true);
  // The fake answers 7000 to a request for 5000, which tells the server's answer apart from the
  // argument. The answer is what the caller gets and what the shared state keeps.
  FakeSetResult("SetTimeout", 7000);
  EXPECT_EQ(KyrSetStandTimeout(h, 5000, &err), 7000);
  FakeSetResult("GetTimeout", -1);
  FakeSetFailure("GetTimeout", 503);
  EXPECT_EQ(KyrGetStandTimeout(h, &err), -1);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 503);
  EXPECT_EQ(kyr::Load(kyr::Shared().standTimeout), 7000) << "a failed get keeps the stored value";

  FakeSetResult("SetAckMode", 1);
  EXPECT_EQ(KyrSetStandAckMode(h, 2, &err), 1);
  EXPECT_EQ(kyr::Load(kyr::Shared().standAckMode), 1);
  // The server's -1 reaches the caller as 0, the same value a refused setting gives without a
  // server.
  FakeSetResult("SetStandSettings", -1);
  EXPECT_EQ(KyrSetStandUserSettings(h, 3, &err), 0);
  FakeSetResult("GetStandManualControl", 0);
  EXPECT_EQ(KyrGetStandManualControl(h, &err), 0);
  FakeSetResult("ByPass", 42);
  FakeSetAnswer("ByPass", " 1");
  char answer[32] = {};
  EXPECT_EQ(KyrByPass(h, "71001", nullptr, answer, &err), 42);
  EXPECT_STREQ(answer, " 1");
  FakeSetAnswer("GetStandDescription", "Stand X");
  char buf[16] = {};
  EXPECT_EQ(KyrGetDescription(h, buf, sizeof(buf), &err), 1);
  EXPECT_STREQ(buf, "Stand X");
  std::int32_t flag = 0;
  // Result and flag are separate: the server's 9 is returned unchanged while the flag goes from 0
  // to 1.
  FakeSetResult("GetSetupChanges", 9);
  EXPECT_EQ(KyrGetChg(h, &flag, &err), 9);
  EXPECT_EQ(flag, 1);
  // One line per call in the order made, each ending in type id 10. Refused or failed calls would
  // show here too if they reached the server; the 16 is the size of buf.
  EXPECT_EQ(Log(),
            "SetTimeout(5000) 10\nGetTimeout() 10\nSetAckMode(2) 10\nSetStandSettings(3) 10\n"
            "GetStandManualControl() 10\nByPass(71001,NULL,buf) 10\nGetStandDescription(16) 10\n"
            "GetSetupChanges(ptr) 10\n");
  KyrClo(h, &err);
}

// A reply longer than any caller buffer below.
void LongReply(const char*, const char*, char* answer, std::int32_t size) {
  // A caller that wants no answer passes a null buffer, as the 70002 call below does.
  if (answer == nullptr) return;
  const std::string reply = " " + std::string(200, 'x');
  // snprintf writes at most size bytes with the terminating zero, so the 201 characters are cut to
  // the size passed in.
  std::snprintf(answer, static_cast<std::size_t>(size), "%s", reply.c_str());
}

TEST_F(StandTest, SizedByPassCutsTheAnswerToTheCallersBuffer) {
  KyrHandle* h = Open(true);
  FakeSetByPassHandler(LongReply);
  char answer[24];
  std::memset(answer, '#', sizeof answer);
  // The buffer has 24 bytes but the call is told 16, so 15 characters fit: the blank and 14 of the
  // x, with the zero at index 15. The '#' at index 16 must survive.
  EXPECT_EQ(KyrByPassEx(h, "70001", " 1", answer, 16, &err), 1);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(std::string(answer), " " + std::string(14, 'x'));
  EXPECT_EQ(answer[16], '#') << "nothing written beyond the given size";
  EXPECT_EQ(KyrByPassEx(h, "70002", nullptr, nullptr, 0, &err), 1) << "no answer buffer, no size needed";
  EXPECT_EQ(Log(), "ByPass(70001, 1,buf) 10\nByPass(70002,NULL,NULL) 10\n");

  FakeReset();
  std::memset(answer, '#', sizeof answer);
  // Size 0 is an error only because a buffer is given; with a null buffer the same size was
  // accepted above.
  EXPECT_EQ(KyrByPassEx(h, "70001", nullptr, answer, 0, &err), 0);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 17);
  EXPECT_EQ(answer[0], '#');
  EXPECT_EQ(Log(), "") << "a bad size sends nothing";

  // A failure in the server keeps its own number, 503, where a bad size gives 17.
  FakeSetFailure("ByPass", 503);
  KyrByPassEx(h, "70001", nullptr, answer, sizeof answer, &err);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 503);
  KyrClo(h, &err);
}

TEST_F(StandTest, SizedByPassWithoutServerOrHandle) {
  KyrHandle* h = Open(false);
  char answer[8] = "keep";
  EXPECT_EQ(KyrByPassEx(h, "70001", nullptr, answer, sizeof answer, &err), 0);
  EXPECT_EQ(err, 0u);
  EXPECT_STREQ(answer, "keep");
  // The result is 0 with a null handle and also without a server; only err and the error record
  // tell the two apart.
  EXPECT_EQ(KyrByPassEx(nullptr, "70001", nullptr, answer, sizeof answer, &err), 0);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 17);
  EXPECT_STREQ(answer, "keep");
  KyrClo(h, &err);
}

TEST_F(StandTest, TransmittedLightMethodsNeedTheInvertedResearchStand) {
  KyrHandle* h = Open(false);
  // Opened on purpose, so that the default stand name KEV2 is the one reason left for error 28.
  kyr::SetTransmittedLightOpen(true);
  std::int32_t method = 0;
  EXPECT_EQ(KyrSetCurrentTLMethod(h, 2, &err), 0);
  EXPECT_EQ(LastError().number, 28);
  EXPECT_EQ(KyrGetCurrentTLMethod(h, &method, &err), 0);
  EXPECT_EQ(LastError().number, 28);
  EXPECT_EQ(KyrSetAllTLMethods(h, 3, &err), 0);
  EXPECT_EQ(LastError().number, 28);
  KyrClo(h, &err);
}

TEST_F(StandTest, TransmittedLightMethodsWithoutServerAreRemembered) {
  KyrHandle* h = Open(false, "UJO2");
  std::int32_t method = 0;
  // Right stand, but Open() has just set the light to not open, so this is still error 28 and not
  // a bad value.
  EXPECT_EQ(KyrSetCurrentTLMethod(h, 4, &err), 0) << "transmitted light not open";
  EXPECT_EQ(LastError().number, 28);
  kyr::SetTransmittedLightOpen(true);
  // A method is a single bit, and 3 is two bits (1 and 2), so it is refused with 17, while 4 is
  // accepted and remembered.
  EXPECT_EQ(KyrSetCurrentTLMethod(h, 3, &err), 0);
  EXPECT_EQ(LastError().number, 17);
  EXPECT_EQ(KyrSetCurrentTLMethod(h, 4, &err), 1);
  EXPECT_EQ(KyrGetCurrentTLMethod(h, &method, &err), 1);
  EXPECT_EQ(method, 4);
  // The set of all methods is a mask of four bits: 15 has them all, 16 lies just outside.
  EXPECT_EQ(KyrSetAllTLMethods(h, 16, &err), 0);
  EXPECT_EQ(LastError().number, 17);
  EXPECT_EQ(KyrSetAllTLMethods(h, 15, &err), 1);
  // Unlike the current method, the set cannot be read back without a server, even right after it
  // was set.
  EXPECT_EQ(KyrGetAllTLMethods(h, &method, &err), 0);
  EXPECT_EQ(LastError().number, 28);
  KyrClo(h, &err);
}

TEST_F(StandTest, TransmittedLightMethodsWithServer) {
  KyrHandle* h = Open(true, "UJO2");
  kyr::SetTransmittedLightOpen(true);
  // The current method is sent as its bit number, so 8 becomes " 3" in command 82035; the mask for
  // all methods goes out unchanged, so 5 becomes " 5" in 82033.
  EXPECT_EQ(KyrSetCurrentTLMethod(h, 8, &err), 1);
  EXPECT_EQ(KyrSetAllTLMethods(h, 5, &err), 1);
  EXPECT_EQ(Log(), "ByPass(82035, 3,NULL) 10\nByPass(82033, 5,NULL) 10\n");

  // The answer is a bit number that is turned back into a bit: " 2" gives 1 << 2 = 4. A number out
  // of range, a blank or an empty answer gives error 29 and leaves the caller's method at -1.
  const struct {
    const char* answer;
    std::int32_t result;
    std::int32_t method;
    std::int32_t error;
  } cases[] = {
      {" 0", 1, 1, 0}, {" 2", 1, 4, 0}, {" 3", 1, 8, 0}, {" 7", 0, -1, 29}, {" ", 0, -1, 29}, {"", 0, -1, 29},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    FakeSetAnswer("ByPass", c.answer);
    std::int32_t method = -1;
    EXPECT_EQ(KyrGetCurrentTLMethod(h, &method, &err), c.result);
    EXPECT_EQ(method, c.method);
    EXPECT_EQ(LastError().number, c.error);
  }
  // The server's own failure number is passed on and not replaced by the 29 for an unusable
  // answer.
  FakeSetFailure("ByPass", 503);
  std::int32_t method = -1;
  EXPECT_EQ(KyrGetCurrentTLMethod(h, &method, &err), 0);
  EXPECT_EQ(LastError().number, 503);
  KyrClo(h, &err);
}

class DownloadTest : public KitTest {};

TEST_F(DownloadTest, OpensTheStandServerInDownloadMode) {
  WriteKit("", "", "X");
  KyrDownloadHandle* h = KyrDownloadOpen(&err);
  ASSERT_NE(h, nullptr) << LastError().text;
  // An ordinary export works on a download handle; it still logs type id 10, while opening and
  // closing log 100.
  EXPECT_EQ(KyrByPass(h, "70001", "1", nullptr, &err), 1);
  EXPECT_EQ(KyrGetEventHandle(h, &err), nullptr);
  EXPECT_EQ(KyrDownloadClose(h, &err), 0);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Log(), "OpenDownload(Download) 100\nByPass(70001,1,NULL) 10\nCloseDownload() 100\n");
}

TEST_F(DownloadTest, DownloadSectionErrors) {
  // Error 8 covers a server that is not named, is None or cannot be loaded. Error 9 means the
  // library was found but lacks a function its api file names.
  const struct {
    const char* section;  // replaces section SX
    std::int32_t number;
    const char* insert;
  } cases[] = {
      {"ServerApi=mic\\fake.api\n", 8, "\\None"},
      {"Server=None\nServerApi=mic\\fake.api\n", 8, "\\None"},
      {"Server=NoSuch.so\nServerApi=mic\\fake.api\n", 8, "NoSuch.so"},
      {"Server=KyrFakeServer.so\nServerApi=mic\\short.api\n", 9, "FakeGetTimeout"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    WriteKit("", "", "Y");
    // Overwrites the physical file that WriteKit made; STD=X leads to the section SX under test.
    kit.WriteFile("phys.ini", "[Stand]\nSTD=X\n[SX]\n" + std::string(c.section));
    // Maps GetTimeout to a name the fake server does not export; only the last case refers to this
    // file.
    kit.WriteFile("mic/short.api", kyrtest::FakeApi({{"GetTimeout", "FakeGetTimeoutMissing"}}));
    EXPECT_EQ(KyrDownloadOpen(&err), nullptr);
    EXPECT_EQ(err, 1u);
    const ErrorRecord rec = LastError();
    EXPECT_EQ(rec.module, 100);
    EXPECT_EQ(rec.number, c.number);
    EXPECT_THAT(rec.text, HasSubstr(c.insert));
  }
  // Each case must fail before the server's OpenDownload is called.
  EXPECT_EQ(Log(), "");
}

TEST_F(DownloadTest, OpenDownloadFailures) {
  WriteKit("", "", "X");
  // A result of 0 without a reported failure gives a null handle with err 0 and no CloseDownload,
  // so callers must check the handle and not only err. With failure 501 below, err is 1 and
  // CloseDownload follows.
  FakeSetResult("OpenDownload", 0);
  EXPECT_EQ(KyrDownloadOpen(&err), nullptr);
  EXPECT_EQ(err, 0u);
  EXPECT_EQ(Log(), "OpenDownload(Download) 100\n");

  FakeReset();
  FakeSetFailure("OpenDownload", 501);
  EXPECT_EQ(KyrDownloadOpen(&err), nullptr);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 501);
  EXPECT_EQ(Log(), "OpenDownload(Download) 100\nCloseDownload() 100\n");
}

// The overrides last for the life of the process, so the private opens run
// in a child process that reports what it saw, one line per check.
TEST_F(DownloadTest, PrivateDownloadOpenRejectsABadLanguageWithModule10) {
  WriteKit("", "", "X");
  // The registry names no root and no physical file: only the overrides
  // lead to them.
  ASSERT_TRUE(qztest::TempKit::SetRegistry("None", "kyr.ini", "None", "ENG", "FALSE"));
  const std::string root = kit.root();
  const qztest::ChildOutcome outcome = qztest::RunInChildWithText([&](std::string& text) {
    std::uint32_t e = 0;
    const KyrDownloadHandle* refused = KyrPrivateDownloadOpen(nullptr, nullptr, nullptr, "eng", &e);
    // Read before the next open, which may replace the record.
    const ErrorRecord rec = LastError();
    text += std::to_string(refused == nullptr) + " " + std::to_string(e) + " " + std::to_string(rec.module) + "/" +
            std::to_string(rec.number) + "\n";
    KyrDownloadHandle* h = KyrPrivateDownloadOpen(root.c_str(), nullptr, "phys.ini", nullptr, &e);
    if (h == nullptr) {
      text += LastError().text;
      return 1;
    }
    const std::int32_t closed = KyrDownloadClose(h, &e);
    text += std::to_string(closed) + " " + std::to_string(e) + "\n";
    // Must hold one open and one close, which shows that the refused open never reached the
    // server.
    text += Log();
    return 0;
  });
  EXPECT_EQ(outcome.status, 0) << outcome.text;
  // First line: null handle, err 1, module 10 with number 17. Second line: close result 0 and err
  // 0.
  EXPECT_EQ(outcome.text, "1 1 10/17\n0 0\nOpenDownload(Download) 100\nCloseDownload() 100\n");
}

TEST_F(DownloadTest, SlotExportsFindNoSlotsOnADownloadHandle) {
  WriteKit("", "", "X");
  KyrDownloadHandle* h = KyrDownloadOpen(&err);
  ASSERT_NE(h, nullptr) << LastError().text;
  // A download handle has no slots, so even Lamp1 is not found: error 5 from the first two calls,
  // 3 from the reopen. The handle stays usable and closes normally afterwards.
  EXPECT_EQ(KyrGetComponentHandle(h, "Lamp1", &err), nullptr);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 5);
  EXPECT_EQ(KyrIsStandComponent(h, "Lamp1", &err), -1);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 5);
  EXPECT_EQ(KyrReopnComponent(h, "Lamp1", &err), nullptr);
  EXPECT_EQ(err, 1u);
  EXPECT_EQ(LastError().number, 3);
  EXPECT_EQ(KyrDownloadClose(h, &err), 0);
}

}  // namespace
