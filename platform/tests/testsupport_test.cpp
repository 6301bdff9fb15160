#include "platform/testsupport/qz_testsupport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/registry.h"
#include "platform/serial/serialport.h"

namespace {

using qztest::ReadFile;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "(unset)";
}

TEST(TestSupport, TestEnvIsolatesAndRestores) {
  qztest::ScopedEnv outer("QZ_REGISTRY", "/outer/registry");
  qztest::ScopedEnv unset("QZ_LOCK_DIR", nullptr);
  std::string tempPath;
  {
    qztest::TestEnv a;
    qztest::TestEnv b;
    tempPath = a.dir().path();
    EXPECT_TRUE(std::filesystem::is_directory(tempPath));
    EXPECT_NE(a.shmPrefix(), b.shmPrefix());
    EXPECT_NE(a.lockDir(), b.lockDir());
    EXPECT_EQ(Env("QZ_REGISTRY"), b.registryFile());
    EXPECT_EQ(Env("QZ_SHM_PREFIX"), b.shmPrefix());
    EXPECT_EQ(Env("QZ_LOCK_DIR"), b.lockDir());
  }
  EXPECT_EQ(Env("QZ_REGISTRY"), "/outer/registry");
  EXPECT_EQ(Env("QZ_LOCK_DIR"), "(unset)");
  EXPECT_FALSE(std::filesystem::exists(tempPath));
}

TEST(TestSupport, TempKitWritesFilesAndRegistry) {
  qztest::TestEnv env;
  qztest::TempKit kit(env.dir().path());
  const std::string file = kit.WriteFile("MIC\\Data\\kyr.ini", "[Kyr]\nStand=QZ1\n");
  EXPECT_EQ(file, kit.root() + "/MIC/Data/kyr.ini");
  EXPECT_EQ(ReadFile(file), "[Kyr]\nStand=QZ1\n");

  ASSERT_TRUE(qztest::TempKit::SetRegistry(kit.root().c_str(), "MIC\\kyr.ini", "MIC\\zov.ini", "ENU", nullptr));
  plat::reg::HKey key = nullptr;
  ASSERT_EQ(plat::reg::OpenKey(plat::reg::kLocalMachine, "SOFTWARE\\Orvia Optics GmbH\\Orvia QZ SDK", plat::reg::kRead,
                               &key),
            plat::reg::kOk);
  char text[300];
  std::uint32_t type = 0;
  std::uint32_t size = sizeof text;
  EXPECT_EQ(plat::reg::QueryValue(key, "CurrentVersion", &type, text, &size), plat::reg::kOk);
  EXPECT_STREQ(text, "1.0");
  plat::reg::CloseKey(key);

  ASSERT_EQ(plat::reg::OpenKey(plat::reg::kLocalMachine, "SOFTWARE\\Orvia Optics GmbH\\Orvia QZ SDK\\1.0\\Ini",
                               plat::reg::kRead, &key),
            plat::reg::kOk);
  const std::pair<const char*, std::string> expected[] = {
      {"OrviaRoot", kit.root()}, {"LogConfFile", "MIC\\kyr.ini"}, {"PhyConfFile", "MIC\\zov.ini"}, {"Lang", "ENU"}};
  for (const auto& [name, value] : expected) {
    size = sizeof text;
    EXPECT_EQ(plat::reg::QueryValue(key, name, &type, text, &size), plat::reg::kOk) << name;
    EXPECT_EQ(type, plat::reg::kTypeString);
    EXPECT_EQ(text, value);
  }
  size = sizeof text;
  EXPECT_EQ(plat::reg::QueryValue(key, "FirstSetup", &type, text, &size), plat::reg::kNotFound);
  plat::reg::CloseKey(key);
}

// Whether the port opens now (a line is there).
bool Opens(const char* port) { return plat::serial::SerialPort::Open(port) != nullptr; }

// No test reaches a device of the machine: while an environment lives,
// COM1 to COM8 name no device, a machine's device given to the process is
// set aside, a line a test gave a port stays, and every port a kit names
// gets a line of its own when the registry points at the kit; all comes
// back when the environment ends.
TEST(TestSupport, EveryPortOfATestIsALineOfItsOwn) {
  qztest::ScopedEnv machines("QZ_COMPORT_1", "/dev/null");  // a device of the machine, as a user's shell may set it
  qztest::ScopedEnv unset("QZ_COMPORT_2", nullptr);
  qztest::ScopedEnv given("QZ_COMPORT_8", "/no/such/line");
  {
    qztest::TestEnv env;
    for (int n = 1; n <= 7; ++n) {
      SCOPED_TRACE(n);
      const std::string port = "COM" + std::to_string(n);
      EXPECT_EQ(Env(("QZ_COMPORT_" + std::to_string(n)).c_str()), env.dir().Path("qz-no-line-" + port));
      EXPECT_FALSE(Opens(port.c_str()));
    }
    EXPECT_EQ(Env("QZ_COMPORT_8"), "/no/such/line") << "the test's own";

    qztest::TempKit kit(env.dir().path());
    kit.WriteFile("kyr.ini", "[MicStand]\nStand=KEV2 com1\n[Configuration]\nPhoto=PHOTO COM12 1\nStage=S \\\\.\\COM3 0\n"
                             "Lens=L None 0\nTube=T XCOM4 0\n");
    kit.WriteFile("mic/af.dat", "[Trigger]\nTriggerChannel=COM5\n");
    ASSERT_TRUE(qztest::TempKit::SetRegistry(kit.root().c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
    for (const char* port : {"COM1", "COM3", "COM5", "COM12"}) {
      SCOPED_TRACE(port);
      EXPECT_TRUE(Opens(port)) << "a line of its own";
      EXPECT_EQ(plat::serial::DevicePathOf(port).rfind("/dev/pts/", 0), 0u) << plat::serial::DevicePathOf(port);
    }
    EXPECT_NE(plat::serial::DevicePathOf("COM1"), plat::serial::DevicePathOf("COM3"));
    EXPECT_FALSE(Opens("COM2")) << "named by no kit";
    EXPECT_FALSE(Opens("COM4")) << "XCOM4 names no port";
    EXPECT_EQ(Env("QZ_COMPORT_8"), "/no/such/line");

    // A test that points a port the kit names at a device of the machine
    // does not get its kit.
    qztest::ScopedEnv real("QZ_COMPORT_5", "/dev/null");
    EXPECT_FALSE(qztest::TempKit::SetRegistry(kit.root().c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
  }
  EXPECT_EQ(Env("QZ_COMPORT_1"), "/dev/null");
  EXPECT_EQ(Env("QZ_COMPORT_2"), "(unset)");
  EXPECT_EQ(Env("QZ_COMPORT_3"), "(unset)");
  EXPECT_EQ(Env("QZ_COMPORT_12"), "(unset)");
  EXPECT_EQ(Env("QZ_COMPORT_8"), "/no/such/line");
}

// The lines belong to the innermost environment and end with it; the outer
// one's ports are as they were.
TEST(TestSupport, ALineEndsWithItsEnvironment) {
  qztest::TestEnv outer;
  const std::string none = Env("QZ_COMPORT_1");
  {
    qztest::TestEnv inner;
    qztest::TempKit kit(inner.dir().path());
    kit.WriteFile("kyr.ini", "[MicStand]\nStand=KEV2 COM1\n");
    ASSERT_TRUE(qztest::TempKit::SetRegistry(kit.root().c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
    EXPECT_TRUE(Opens("COM1"));
  }
  EXPECT_EQ(Env("QZ_COMPORT_1"), none);
  EXPECT_FALSE(Opens("COM1"));
  EXPECT_TRUE(qztest::TestEnv::IsMachineDevice("/dev/null"));
  EXPECT_FALSE(qztest::TestEnv::IsMachineDevice(none));
}

TEST(TestSupport, RunInChildReportsStatusAndText) {
  EXPECT_EQ(qztest::RunInChild([] { return 7; }), 7);
  EXPECT_EQ(qztest::RunInChild([]() -> int { throw 1; }), 255);
  EXPECT_EQ(qztest::RunInChild([] { return raise(SIGKILL); }), 128 + SIGKILL);
  const pid_t parent = getpid();
  EXPECT_EQ(qztest::RunInChild([parent] { return getpid() != parent ? 0 : 1; }), 0);

  const auto outcome = qztest::RunInChildWithText([](std::string& text) {
    text = "from child";
    return 3;
  });
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(outcome.text, "from child");
}

TEST(TestSupport, BlockingChildWaitsUntilReleasedOrKilled) {
  qztest::BlockingChild released([](qztest::ChildLink& link) {
    link.Ready("one");
    link.Ready("two");
    link.WaitForRelease();
    return 4;
  });
  EXPECT_EQ(released.WaitReady(), "one");
  EXPECT_EQ(released.WaitReady(), "two");
  EXPECT_EQ(released.WaitReady(50), std::nullopt);  // blocked, says nothing more
  EXPECT_EQ(released.Release(), 4);

  qztest::BlockingChild killed([](qztest::ChildLink& link) {
    link.Ready("up");
    link.WaitForRelease();
    return 0;
  });
  ASSERT_EQ(killed.WaitReady(), "up");
  const pid_t pid = killed.pid();
  killed.Kill();
  EXPECT_NE(kill(pid, 0), 0);  // gone and reaped

  qztest::BlockingChild quitter([](qztest::ChildLink&) { return 0; });
  EXPECT_EQ(quitter.WaitReady(), std::nullopt);  // ended without Ready
}

// A child forked later holds copies of the parent's descriptors, the first
// child's release end among them: releasing the first must not wait for it.
TEST(TestSupport, ReleasingOneChildDoesNotWaitForALaterOne) {
  auto body = [](qztest::ChildLink& link) {
    link.Ready("up");
    link.WaitForRelease();
    return 6;
  };
  qztest::BlockingChild first(body);
  qztest::BlockingChild second(body);
  ASSERT_EQ(first.WaitReady(), "up");
  ASSERT_EQ(second.WaitReady(), "up");

  std::atomic<bool> released{false};
  const pid_t secondPid = second.pid();
  std::thread watchdog([&] {  // ends a release that waits for the second child
    for (int i = 0; i < 300 && !released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!released) kill(secondPid, SIGKILL);
  });
  const auto start = std::chrono::steady_clock::now();
  const int status = first.Release();
  released = true;
  watchdog.join();
  EXPECT_EQ(status, 6);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  EXPECT_EQ(second.Release(), 6);

  qztest::BlockingChild ended([](qztest::ChildLink&) { return 2; });
  EXPECT_EQ(ended.WaitReady(), std::nullopt);
  EXPECT_EQ(ended.Release(), 2);  // releasing a child that is gone is harmless
}

}  // namespace
