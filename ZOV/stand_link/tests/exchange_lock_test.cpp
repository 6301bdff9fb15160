// The exchange lock of a port shared between processes: every Send and
// Step of the stand link holds it around its writes and reads, a refused
// lock sends nothing, and a caller can hold it across several exchanges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZOV/stand_link/stand_link.h"
#include "ZOV/stand_link/testing/scripted_backend.h"

namespace {

using Lines = std::vector<std::string>;

// A scripted port that notes, per write, how deep its exchange lock is held.
class LockingBackend : public qzlinktest::ScriptedBackend {
 public:
  // Counts the attempt before deciding it, so lockCalls includes refused locks. depth rises only
  // on success, which means a refused lock must not be followed by UnlockExchange, or depth would
  // drop below zero.
  bool LockExchange(const qzlink::Caller& caller) override {
    ++lockCalls;
    if (refuse) {
      caller.Fail(qz::kClassPort, qz::kErrTimeout, "KEM");
      return false;
    }
    ++depth;
    return true;
  }
  void UnlockExchange() override { --depth; }
  // Notes the depth before the base class runs, so a write that fails is noted too. The base Probe
  // adds to `written` without coming through here, so a probe leaves no entry in depthAtWrite.
  bool Write(std::string_view bytes, const qzlink::Caller& caller) override {
    depthAtWrite.push_back(depth);
    return ScriptedBackend::Write(bytes, caller);
  }
  // A read that times out is noted as well, because the depth is taken before the script is looked
  // at.
  bool ReadAnswer(std::string* answer, const qzlink::Caller& caller) override {
    depthAtRead.push_back(depth);
    return ScriptedBackend::ReadAnswer(answer, caller);
  }
  bool ReadByte(char* byte, const qzlink::Caller& caller) override {
    depthAtRead.push_back(depth);
    return ScriptedBackend::ReadByte(byte, caller);
  }

  bool refuse = false;
  // 0 while nobody holds the lock; nested locks add up, so 2 means one lock taken inside another.
  int depth = 0;
  int lockCalls = 0;
  std::vector<int> depthAtWrite;
  std::vector<int> depthAtRead;
};

class ExchangeLockTest : public ::testing::Test {
 protected:
  // Opening already writes and takes locks of its own, so what it recorded is cleared and each
  // test counts only its own exchanges. The probe answer is the one the KEM tag is recognised by.
  void SetUp() override {
    port.probeAnswer = "50999\r";
    qzlink::Caller caller(10, &flag, &record);
    ASSERT_EQ(link.Open("/kit/bin/Kem.so", "mic\\kem.dat", "COM1", "KEM", caller), 1);
    port.written.clear();
    port.depthAtWrite.clear();
    port.depthAtRead.clear();
    port.lockCalls = 0;
  }

  // Declared before the link that refers to it, so that it is built first and destroyed last.
  LockingBackend port;
  qzlink::StandLink link{port};
  std::uint32_t flag = 0;
  ErrorRecord record{};
  qzlink::Caller caller{1, &flag, &record};
};

TEST_F(ExchangeLockTest, ACommandAndItsReplyRunUnderOneLock) {
  // Two reads are needed: the first line does not carry the code 50009 and is passed over, the
  // second is that code followed by the data "5". Both reads must see depth 1.
  port.answers = {"11023 0\r", "500095\r"};  // another unit's line first
  std::string reply;
  EXPECT_EQ(link.Send("50009", nullptr, &reply, caller), 1);
  EXPECT_EQ(reply, "5");
  EXPECT_EQ(port.lockCalls, 1);
  EXPECT_EQ(port.depthAtWrite, std::vector<int>{1});
  EXPECT_EQ(port.depthAtRead, (std::vector<int>{1, 1}));
  EXPECT_EQ(port.depth, 0) << "released after the exchange";

  port.answers.clear();  // no acknowledge: the time-out still releases the lock
  EXPECT_EQ(link.Send("50006", "120", nullptr, caller), -1);
  EXPECT_EQ(port.depth, 0);
}

// The error set by the refused lock has to reach the caller unchanged: the device name KEM in the
// text comes from LockExchange, whereas the scripted reads would have named TEST. The two calls
// report failure differently, Send with -1 and Step with 0.
TEST_F(ExchangeLockTest, ARefusedLockSendsNothingAndKeepsTheLocksError) {
  port.refuse = true;
  EXPECT_EQ(link.Send("50006", "120", nullptr, caller), -1);
  char step = '2';
  EXPECT_EQ(link.Step(&step, 3, caller), 0);
  EXPECT_TRUE(port.written.empty());
  EXPECT_TRUE(port.depthAtRead.empty());
  EXPECT_EQ(flag, 1u);
  EXPECT_EQ(record.number, qz::kErrTimeout);
  EXPECT_EQ(std::string(record.text), "Device KEM timed out.");
}

TEST_F(ExchangeLockTest, AStepHandshakeAndAHeldGroupEachTakeTheLockOnce) {
  port.bytes = {'2', 'u', '6'};
  char step = '2';
  EXPECT_EQ(link.Step(&step, 5, caller), 1);
  EXPECT_EQ(port.written, (Lines{"2", "2", "6"}));
  // One Step made three writes here, yet took the lock once, so no other process can write between
  // them.
  EXPECT_EQ(port.lockCalls, 1);
  EXPECT_EQ(port.depthAtWrite, (std::vector<int>{1, 1, 1}));

  port.lockCalls = 0;
  port.depthAtWrite.clear();
  port.onWrite["50018"] = {"50018\r"};
  port.bytes = {'6'};
  {
    auto hold = link.Hold();
    // The guard needs a name: a temporary would release the lock at the end of this statement. At
    // the closing brace it goes before `hold`, as locals are destroyed in reverse order.
    const qzlink::ExchangeLock group = link.LockExchange(caller);
    ASSERT_TRUE(group);
    EXPECT_EQ(link.Send("50018", nullptr, nullptr, caller), 1);
    step = '3';
    EXPECT_EQ(link.Step(&step, 1, caller), 1);
    EXPECT_EQ(port.depthAtWrite, (std::vector<int>{2, 2})) << "nested under the group's lock";
  }
  EXPECT_EQ(port.depth, 0);
  // One lock for the group and one each for Send and Step, which still take their own inside it.
  // That is also why both writes saw depth 2.
  EXPECT_EQ(port.lockCalls, 3);
}

}  // namespace
