// The serial-client module against a scripted serial library copied beside
// a server path of the test's own: binding, the multi-instance library with
// its exchange lock, and identification skipped on a port with other users.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/serial_client/serial_client.h"
#include "ZOV/serial_client/tests/fixtures/fake_qzcom.h"
#include "platform/dynload.h"
#include "platform/namedmutex.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

namespace fs = std::filesystem;

// A missing name is reported but does not end the test; the caller then gets a null pointer. Fn is
// named by the caller, as nothing in the arguments lets it be deduced.
template <typename Fn>
Fn Resolve(plat::HModule module, const char* name) {
  auto fn = reinterpret_cast<Fn>(plat::GetProcAddress(module, name));
  EXPECT_NE(fn, nullptr) << name;
  return fn;
}

// A kit whose logical configuration asks for one or several instances, and
// a "servers" directory that holds a scripted serial library under the
// name the module looks for.
class SerialClientTest : public ::testing::Test {
 protected:
  // "None" leads the client to QZCOMSNG and "2" to QZCOMMUL with the exchange lock. A failed
  // ASSERT here leaves only this helper, not the test that called it.
  void UseKit(const char* multipleInstances) {
    ASSERT_TRUE(qztest::TempKit::SetRegistry(kit.root().c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
    kit.WriteFile("kyr.ini", std::string("[GeneralSettings]\nMultipleInstances=") + multipleInstances + "\n");
  }

  // Copies the fixture into the servers directory as `name` and takes hold
  // of its script.
  void InstallLibrary(const char* fixture, const char* name) {
    fs::create_directories(servers);
    fs::copy_file(std::string(QZ_FIXTURE_DIR) + "/" + fixture + ".so", servers + "/" + name);
    // The test loads the same file the client will load, so both share one instance with its
    // script and log. This extra hold also keeps log() callable after the client has freed the
    // library.
    fake = plat::LoadLibrary((servers + "/" + name).c_str());
    ASSERT_NE(fake, nullptr) << plat::LastLoadError();
    Resolve<decltype(&FakeQzComReset)>(fake, "FakeQzComReset")();
    setUsers = Resolve<decltype(&FakeQzComSetUsers)>(fake, "FakeQzComSetUsers");
    setBaudrates = Resolve<decltype(&FakeQzComSetBaudrates)>(fake, "FakeQzComSetBaudrates");
    answer = Resolve<decltype(&FakeQzComAnswer)>(fake, "FakeQzComAnswer");
    log = Resolve<decltype(&FakeQzComLog)>(fake, "FakeQzComLog");
  }

  // The client goes first because its destructor may still close a port through the library; then
  // the test's own hold is released.
  void TearDown() override {
    client.reset();
    if (fake != nullptr) plat::FreeLibrary(fake);
  }

  std::int32_t Open() { return client->Open("C:\\kit\\Kem.dll", "mic\\kem.dat", "COM1", "KEM", caller); }
  std::int32_t Send(const char* code, const char* params, std::string* reply) {
    return client->link().Send(code, params, reply, caller);
  }
  // Tries the lock through a separate mutex object without waiting, so a lock still held by the
  // client's backend in this same process gives false.
  static bool MutexFree() {
    std::unique_ptr<plat::NamedMutex> probe = plat::NamedMutex::Create("QZCOM");
    if (probe == nullptr || !probe->Lock(0)) return false;
    probe->Unlock();
    return true;
  }

  // The order matters: kit and servers take their paths from env, and client takes its path from
  // servers.
  qztest::TestEnv env;
  qztest::TempKit kit{env.dir().path()};
  std::string servers = env.dir().Path("servers");
  // No test creates kem.dll itself; only the directory of this path is used to find the serial
  // library.
  std::unique_ptr<qzclient::SerialClient> client =
      std::make_unique<qzclient::SerialClient>(servers + "/kem.dll");
  plat::HModule fake = nullptr;
  decltype(&FakeQzComSetUsers) setUsers = nullptr;
  decltype(&FakeQzComSetBaudrates) setBaudrates = nullptr;
  decltype(&FakeQzComAnswer) answer = nullptr;
  decltype(&FakeQzComLog) log = nullptr;
  std::uint32_t flag = 0;
  ErrorRecord record{};
  qzlink::Caller caller{2, &flag, &record};
};

// The library is installed as Qzcomsng.so, yet the error names QZCOMSNG.DLL, because the message
// carries the path that was built and not the file that was found.
TEST_F(SerialClientTest, ALibraryLackingAnEntryPointIsRefusedWithTheCallersModule) {
  UseKit("None");
  InstallLibrary("FakeQzcomNoTimeout", "Qzcomsng.so");
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(flag, 1u);
  EXPECT_EQ(record.module, 2);
  EXPECT_EQ(record.errClass, qz::kClassConfig);
  EXPECT_EQ(record.number, qz::kErrNoFunction);
  EXPECT_EQ(std::string(record.text),
            "Could not find function QzComXXX in executable file " + servers + "/QZCOMSNG.DLL");
  EXPECT_FALSE(client->link().IsOpen());
  EXPECT_STREQ(log(), "") << "no port was opened";
}

TEST_F(SerialClientTest, NoLibraryBesideTheServerIsRefusedWithItsPath) {
  UseKit("None");
  fs::create_directories(servers);  // the kit's library directory has one; it does not count
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(record.number, qz::kErrLoadFailed);
  EXPECT_EQ(std::string(record.text), "Could not load executable file " + servers + "/QZCOMSNG.DLL.");

  // Several instances asked for: the multi-instance library, which is not there.
  InstallLibrary("FakeQzcom", "Qzcomsng.so");
  // The single-instance library now lies in the directory but must not stand in for the missing
  // multi-instance one.
  UseKit("2");
  flag = 0;
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(std::string(record.text), "Could not load executable file " + servers + "/QZCOMMUL.DLL.");

  // A server path without a directory names no library.
  qzclient::SerialClient bare("kem.dll");
  // The configuration still asks for several instances, so the name reported is QZCOMMUL.DLL,
  // without a directory.
  flag = 0;
  EXPECT_EQ(bare.Open("kem.dll", "mic\\kem.dat", "COM1", "KEM", caller), 0);
  EXPECT_EQ(std::string(record.text), "Could not load executable file QZCOMMUL.DLL.");
}

// With two users on the port, changing the rate or probing would disturb the other one, so opening
// may only attach to the port and closing may only leave it.
TEST_F(SerialClientTest, APortWithOtherUsersIsUsedWithoutIdentificationUnderTheLock) {
  UseKit("2");
  InstallLibrary("FakeQzcom", "QZCOMMUL.so");
  setUsers(2);
  setBaudrates(9600, 19200);  // a switch would be due on a private port
  // The scripted answer is the code 50009, the data 24 and a carriage return; the link hands back
  // just the 24.
  answer("50009", "5000924\r");
  ASSERT_EQ(Open(), 1) << record.text;
  EXPECT_STREQ(log(), "InitPort COM1 KEM\n") << "no probe, no identity, no baud switch";
  EXPECT_EQ(client->link().OpenCount(), 1);
  EXPECT_EQ(client->link().PortUsers(), 2);

  std::string reply;
  EXPECT_EQ(Send("50009", nullptr, &reply), 1);
  EXPECT_EQ(reply, "24");
  EXPECT_TRUE(MutexFree()) << "released after the exchange";
  EXPECT_EQ(client->Close(caller), 1);
  // The Write entry is marked locked, while MutexFree has just shown the lock free again, so it
  // covers the exchange and not the whole time the port is open.
  EXPECT_STREQ(log(), "InitPort COM1 KEM\nWrite 50009 locked\nRead\nClose\n") << "nothing sent at close";
  EXPECT_EQ(flag, 0u);

  // The lock lives in the per-user runtime directory, closed to others.
  struct stat dir {};
  struct stat file {};
  ASSERT_EQ(::stat(env.lockDir().c_str(), &dir), 0);
  ASSERT_EQ(::stat((env.lockDir() + "/QZCOM.lock").c_str(), &file), 0);
  // The mask drops the file type bits and leaves the permissions: the directory is open to its
  // owner only, and the lock file can be read and written by its owner only.
  EXPECT_EQ(dir.st_mode & 0777, 0700u);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
}

// No other users are scripted, so opening runs the full sequence: line set to 9600, probe, switch
// command, then line set to 19200. The command 50007192 holds 19200 / 100, and its answer is read
// before the host's own line changes rate.
TEST_F(SerialClientTest, ASoleUserIdentifiesTheDeviceAndSwitchesItsRateUnderTheLock) {
  UseKit("2");
  InstallLibrary("FakeQzcom", "QZCOMMUL.so");
  setBaudrates(9600, 19200);
  answer("50007192", "50007\r");
  answer("5000796", "50007\r");
  ASSERT_EQ(Open(), 1) << record.text;
  EXPECT_STREQ(log(), "InitPort COM1 KEM\nSetup 9600\nProbe\nWrite 50007192 locked\nRead\nSetup 19200\n");
  EXPECT_EQ(client->Close(caller), 1);
  EXPECT_TRUE(MutexFree());
  const std::string calls = log();
  // Closing sends 9600 / 100 = 96 under the lock and reads the answer before the port is closed.
  EXPECT_NE(calls.find("Write 5000796 locked\nRead\nClose\n"), std::string::npos) << calls;
}

TEST_F(SerialClientTest, AnExchangeLockHeldElsewhereEndsInATimeOutWithNothingSent) {
  UseKit("2");
  InstallLibrary("FakeQzcom", "QZCOMMUL.so");
  // A second user keeps Open from sending anything, so the exchange lock first matters at the Send
  // below.
  setUsers(2);
  ASSERT_EQ(Open(), 1) << record.text;
  // Keeps the test short: 20 ms times 10 gives a wait of 200 ms, where the default time-out would
  // give 10000 ms.
  EXPECT_EQ(client->link().SetTimeout(20), 20);  // the wait is bounded by ten of them

  std::unique_ptr<plat::NamedMutex> other = plat::NamedMutex::Create("QZCOM");
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(other->Lock(0));
  // The lock is taken before the command goes out, so the failure gives -1 and the log holds no
  // Write.
  EXPECT_EQ(Send("50006", "24", nullptr), -1);
  EXPECT_EQ(record.errClass, qz::kClassPort);
  EXPECT_EQ(record.number, qz::kErrTimeout);
  EXPECT_EQ(std::string(record.text), "Device KEM timed out.");
  EXPECT_EQ(std::string(log()).find("Write"), std::string::npos);

  other->Unlock();
  // The time-out did not close the link: once the other holder lets go, the same command succeeds
  // on the same open port.
  flag = 0;
  answer("5000624", "50006\r");
  EXPECT_EQ(Send("50006", "24", nullptr), 1);
  EXPECT_EQ(client->Close(caller), 1);
}

TEST_F(SerialClientTest, ANamedMutexThatCannotBeMadeIsASystemResourceError) {
  UseKit("2");
  InstallLibrary("FakeQzcom", "QZCOMMUL.so");
  // A plain file stands where a directory is needed, so the lock directory below it cannot be
  // created and making the mutex fails.
  const std::string notADirectory = kit.WriteFile("blocker", "x");
  qztest::ScopedEnv lockDir("QZ_LOCK_DIR", (notADirectory + "/locks").c_str());
  EXPECT_EQ(Open(), 0);
  EXPECT_EQ(record.errClass, qz::kClassConfig);
  EXPECT_EQ(record.number, qz::kErrNoResource);
  // The mutex is made before the library is loaded, so even with a usable library in place no port
  // call is logged.
  EXPECT_STREQ(log(), "") << "nothing loaded or opened";
}

}  // namespace
