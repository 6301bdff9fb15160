// SaveSDKSystemToFile and SaveFileToSystem: their step codes, their log
// and what they leave registered.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "Fenwold/tests/fenwold_client.h"
#include "platform/namedmutex.h"

namespace {

using namespace fenwold_client;

// Every file below a folder with its bytes.
std::map<std::string, std::string> Files(const std::string& root) {
  // Keys are paths relative to the root. Two such maps differ when a file was added, removed or
  // changed; folders alone do not show.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      files[std::filesystem::relative(entry.path(), root).string()] = fenwold_client::ReadFile(entry.path().string());
  return files;
}

// Gives the tests a view of what a call leaves behind besides its step code: the log file and the
// registrations.
class EntryPoints : public ClientTest {
 protected:
  std::string LogPath() const { return plat::RuntimeDirectory() + "/FenwoldCMD.ERR"; }
  // Looks at the entry itself and not at what it points to, so a symbolic link counts even when
  // its target is gone.
  bool LogExists() const { return std::filesystem::exists(std::filesystem::symlink_status(LogPath())); }
  std::string Log() const { return fenwold_client::ReadFile(LogPath()); }
  bool AnyClassRegistered() const {
    // One class or the type library left over is enough to make this true.
    for (const CLSID* clsid : {&SRManager::kClsid, &SRObject::kClsid, &SRInfo::kClsid, &SRMic::kClsid, &SRSdk::kClsid})
      if (IsClassRegistered(*clsid)) return true;
    return IsTypeLibRegistered(kLibId, 1, 0);
  }
  std::string File(const std::string& name, const std::string& bytes) {
    // Writes the file and hands back its path, so a table of cases can create its files while it
    // is being filled.
    const std::string path = Path(name);
    WriteFile(path, bytes);
    return path;
  }
};

TEST_F(EntryPoints, RestoreStepsAndTheirLog) {
  struct Case {
    const char* what;
    std::string file;
    int result;
    std::string log;  // empty: no log file afterwards
  };
  const std::string missing = Path("missing.qzs");
  // The entry point takes a file name and no password, so a state with a digest set fails at the
  // loading step, with the same code and log as a file that cannot be read.
  const Case cases[] = {
      {"no such file", missing, -5, "FAILED: /r File: " + missing + " not available"},
      {"password set", File("locked.qzs", InfoPart({MakeItem({{&Item::digest, kSecretDigest}})})), -3,
       "FAILED: /r obj->LoadFromFile(&varFileName,&varPassWord ,&varError)"},
      {"not a saved state", File("garbage.qzs", Tag("a text where a class id belongs, 38+")), -3,
       "FAILED: /r obj->LoadFromFile(&varFileName,&varPassWord ,&varError)"},
      {"info part only", File("info.qzs", InfoPart({{}})), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An old log is put there before each call: a failure has to replace its text, not add to it,
    // and a success has to remove the file.
    WriteFile(LogPath(), "left from an earlier call");
    EXPECT_EQ(lib_.saveFileToSystem(c.file.c_str()), c.result);
    if (c.log.empty()) {
      EXPECT_FALSE(LogExists());
    } else {
      EXPECT_EQ(Log(), c.log);
    }
    EXPECT_FALSE(AnyClassRegistered());
  }
  // A null name is treated as a file that is not there; the empty name leaves two spaces in the
  // message.
  EXPECT_EQ(lib_.saveFileToSystem(nullptr), -5);
  EXPECT_EQ(Log(), "FAILED: /r File:  not available");
}

TEST_F(EntryPoints, SaveStepCodes) {
  // Creations fail from the first, second and third on: the manager, the
  // stored object, the info part while loading the system.
  struct Case {
    int succeeding;
    int result;
    const char* log;
  };
  const Case cases[] = {
      {0, -1, "FAILED: mgr.CreateInstance(__uuidof(FenwoldLib::SRManager))"},
      {1, -2, "FAILED: mgr->GetSRObject(&obj,&varError)"},
      {2, -3, "FAILED: /s obj->LoadFromSystem(&varMicHandle,&varSystemName ,&varError)"},
  };
  const std::string target = Path("sdk.qzs");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    // Lets the given number of creations through and fails those after it, so 0, 1 and 2 each stop
    // the save one step later.
    test_hooks::FailFreeThreadedMarshaler(E_OUTOFMEMORY, c.succeeding);
    EXPECT_EQ(lib_.saveSdkSystemToFile(target.c_str()), c.result);
    // Switched off again before the checks, so the next case starts from a working state.
    test_hooks::FailFreeThreadedMarshaler(S_OK);
    EXPECT_EQ(Log(), c.log);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(AnyClassRegistered());
  }
  // The target was never written, yet the result is -2 and not -5: the stored object is created
  // before the file is looked for.
  test_hooks::FailFreeThreadedMarshaler(E_OUTOFMEMORY, 1);
  EXPECT_EQ(lib_.saveFileToSystem(target.c_str()), -2);
}

TEST_F(EntryPoints, SaveAndRestoreTheDemoKitsConfiguration) {
  const std::string root = Path("demo");
  // Works on a copy, as the restore below writes into the kit folder.
  std::filesystem::copy(std::string(QZ_SOURCE_DIR) + "/kit", root, std::filesystem::copy_options::recursive);
  ASSERT_TRUE(qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
  const std::string kyr = fenwold_client::ReadFile(root + "/kyr.ini");
  const std::string target = Path("sdk.qzs");
  EXPECT_EQ(lib_.saveSdkSystemToFile(target.c_str()), 0);
  EXPECT_FALSE(LogExists());
  EXPECT_FALSE(AnyClassRegistered());
  const std::string saved = fenwold_client::ReadFile(target);
  // 45 bytes are the tag, with a stamp of 4, a length byte and a class id text of 38, and the word
  // after it.
  EXPECT_EQ(saved.substr(0, 45), Tag(kInfoTag) + Word(1));
  EXPECT_NE(saved.find(Tag(kSdkTag)), std::string::npos);
  EXPECT_NE(saved.find(kyr), std::string::npos);

  // Makes the file differ from the saved text, so a restore that writes can be told from one that
  // does not.
  WriteFile(root + "/kyr.ini", "changed");
  // A damaged copy fails at loading and writes nothing.
  const std::size_t length = saved.find(kSdkTag) + kSdkTag.size() + 4;
  ASSERT_EQ(saved.substr(length, 4), Dword(static_cast<std::uint32_t>(kyr.size())));
  // Cut right after its info part (before the configuration part's tag:
  // version stamp, length, text), it lacks the part its kind names.
  const std::string infoOnly = saved.substr(0, saved.find(kSdkTag) - Tag("").size());
  ASSERT_EQ(infoOnly.substr(infoOnly.size() - 4), Dword(0)) << "the info part's last version stamp";
  // The three copies are cut in the middle, given a length of 16 that no longer fits the text
  // after it, and left without the configuration part.
  for (const std::string& damaged : {saved.substr(0, saved.size() / 2),
                                     saved.substr(0, length) + Dword(16) + saved.substr(length + 4), infoOnly}) {
    SCOPED_TRACE(damaged.size());
    WriteFile(Path("damaged.qzs"), damaged);
    EXPECT_EQ(lib_.saveFileToSystem(Path("damaged.qzs").c_str()), -3);
    EXPECT_EQ(Log(), "FAILED: /r obj->LoadFromFile(&varFileName,&varPassWord ,&varError)");
    EXPECT_EQ(fenwold_client::ReadFile(root + "/kyr.ini"), "changed");
  }
  // The undamaged file restores the text and also clears the log the last failure left.
  EXPECT_EQ(lib_.saveFileToSystem(target.c_str()), 0);
  EXPECT_FALSE(LogExists());
  EXPECT_EQ(fenwold_client::ReadFile(root + "/kyr.ini"), kyr);
}

// A restore that fails writes no kit file, or puts back every one it wrote;
// its code stays that of the failed step.
TEST_F(EntryPoints, AFailedRestoreLeavesEveryKitFileAsItWas) {
  const std::string root = Path("demo");
  std::filesystem::copy(std::string(QZ_SOURCE_DIR) + "/kit", root, std::filesystem::copy_options::recursive);
  ASSERT_TRUE(qztest::TempKit::SetRegistry(root.c_str(), "kyr.ini", "phys.ini", "ENG", "FALSE"));
  const std::string kyr = fenwold_client::ReadFile(root + "/kyr.ini");
  const std::string target = Path("sdk.qzs");
  ASSERT_EQ(lib_.saveSdkSystemToFile(target.c_str()), 0);
  const std::string saved = fenwold_client::ReadFile(target);
  std::string unopenable = saved;
  const std::size_t turret = unopenable.find("Turret=NOSE6 ");
  ASSERT_NE(turret, std::string::npos);
  // Twelve characters replace twelve, so the stored lengths still fit. The state loads, and the
  // failure comes only when it is put into the system, as -4 instead of -3.
  unopenable.replace(turret, 12, "Turret=NOSE9");
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The first state fails over its configuration. The second has a good configuration followed by
  // a stand part that fails, so files already written must be put back.
  const Case cases[] = {
      {"a component of its configuration cannot be opened", unopenable},
      {"its stand part fails after its configuration was written", saved + MicPart("NO SUCH STAND")},
  };
  // Both files are changed after the save, so saved content left behind by a failed restore would
  // show against the snapshot taken next.
  WriteFile(root + "/kyr.ini", kyr + "; changed\n");
  WriteFile(root + "/mic/fluochr.dat", "[R01]\nNoE=0\n");
  // The stand server's own file, where opening the stand notes the link it
  // found, is not the restore's.
  auto kitFiles = [&] {
    std::map<std::string, std::string> files = Files(root);
    files.erase("mic/stand_kev2.dat");
    return files;
  };
  const auto before = kitFiles();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lib_.saveFileToSystem(File("failing.qzs", c.bytes).c_str()), -4);
    EXPECT_EQ(Log(), "FAILED: /r obj->SaveToSystem(&varMicHandle,&varPassWord ,&varError)");
    EXPECT_EQ(kitFiles(), before);
  }
  // The same state without the damage restores, so the failures above were due to the changes made
  // to it.
  EXPECT_EQ(lib_.saveFileToSystem(target.c_str()), 0);
  EXPECT_EQ(fenwold_client::ReadFile(root + "/kyr.ini"), kyr);
}

TEST_F(EntryPoints, KeepAnInstalledRegistration) {
  // With everything registered beforehand, a call must leave all of it in place, though it clears
  // up its own registrations elsewhere.
  ASSERT_EQ(lib_.registerServer(), S_OK);
  EXPECT_EQ(lib_.saveFileToSystem(File("info.qzs", InfoPart({{}})).c_str()), 0);
  for (const CLSID* clsid : {&SRManager::kClsid, &SRObject::kClsid, &SRInfo::kClsid, &SRMic::kClsid, &SRSdk::kClsid})
    EXPECT_TRUE(IsClassRegistered(*clsid));
  EXPECT_TRUE(IsTypeLibRegistered(kLibId, 1, 0));

  // Only what the call registered goes again.
  ClassRegistration manager{SRManager::kClsid, "SRManager Class", "Fenwold.SRManager.1", "Fenwold.SRManager", "", "",
                            kLibId};
  // Now the manager alone is missing. The call has to register it for itself and take just that
  // away again, even though it fails with -5; the object class and the type library stay.
  ASSERT_EQ(UnregisterClassKeys(manager), S_OK);
  EXPECT_EQ(lib_.saveFileToSystem(Path("missing.qzs").c_str()), -5);
  EXPECT_FALSE(IsClassRegistered(SRManager::kClsid));
  EXPECT_TRUE(IsClassRegistered(SRObject::kClsid));
  EXPECT_TRUE(IsTypeLibRegistered(kLibId, 1, 0));
}

TEST_F(EntryPoints, LogIsNeitherFollowedNorSomeoneElsesRemoved) {
  const std::string victim = File("victim.txt", "not the log's");
  // The log's place is taken by a link to another file. The failing call has a message to write,
  // but must neither change the target nor replace the link.
  ASSERT_EQ(::symlink(victim.c_str(), LogPath().c_str()), 0);
  EXPECT_EQ(lib_.saveFileToSystem(Path("missing.qzs").c_str()), -5);
  EXPECT_EQ(fenwold_client::ReadFile(victim), "not the log's");
  EXPECT_TRUE(std::filesystem::is_symlink(LogPath()));
  // A success normally removes the log; here the link has to stay.
  EXPECT_EQ(lib_.saveFileToSystem(File("info.qzs", InfoPart({{}})).c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(LogPath()));
  // Frees the name, so the failing call below creates a real log file whose mode can be checked.
  ASSERT_EQ(::unlink(LogPath().c_str()), 0);

  // The log lives in the per-user directory, closed to others.
  struct stat st {};
  ASSERT_EQ(::stat(plat::RuntimeDirectory().c_str(), &st), 0);
  // The mask 077 covers the rights of group and others, none of which may be set on the directory
  // or on the log.
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_EQ(lib_.saveFileToSystem(Path("missing.qzs").c_str()), -5);
  ASSERT_EQ(::lstat(LogPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
}

}  // namespace
