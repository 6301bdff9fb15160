/*
 * Exercises a registry kept in a text file, where keys are bracketed sections and values are lines
 * of the form name=type:data. The fixture supplies an environment that names a registry file; a
 * test plants content there by hand or through CreateKey and SetValue, then checks return codes,
 * output parameters and the text left in the file. Handles come from OpenKey or CreateKey, carry
 * the access rights they were opened with and are given back with CloseKey. Several tests are
 * about refusals, after which the file has to be byte for byte what it was. Others run a second
 * process, either to drop root or to write behind an open handle.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "platform/testsupport/qz_testsupport.h"

namespace {

using namespace plat::reg;

using qztest::ReadFile;

// Replaces the whole content. The unnamed stream is destroyed at the end of the statement, so the
// text is in the file before the next call reads it. Opening follows a link, so tests that plant
// links clear the name first.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Has no separator at its end, so tests append subkeys such as \1.0\Ini to it.
constexpr const char* kSdk = "SOFTWARE\\Orvia Optics GmbH\\Orvia QZ SDK";

// Mixes a comment line, CRLF line ends, blanks around one equals sign and values that cannot be
// read. 4294967295 is the largest number 32 bits hold and TooBig is one more; Bad ends in a letter
// and Untyped lacks the type prefix. CurrentVersion names the subkey 1.0, through which KitRootIn
// reaches the kit root.
const char kHandWritten[] =
    "; registry stand-in\r\n"
    "[SOFTWARE\\Orvia Optics GmbH\\Orvia QZ SDK]\r\n"
    "CurrentVersion=sz:1.0\r\n"
    "[SOFTWARE\\Orvia Optics GmbH\\Orvia QZ SDK\\1.0\\Ini]\r\n"
    "OrviaRoot = sz:/opt/qz kit\r\n"
    "Empty=sz:\r\n"
    "Count=dword:42\r\n"
    "Max=dword:4294967295\r\n"
    "TooBig=dword:4294967296\r\n"
    "Bad=dword:12x\r\n"
    "Untyped=text\r\n";

class Registry : public ::testing::Test {
 protected:
  // Opens a key that must exist. A failure is recorded but does not stop the test, and the result
  // is then whatever OpenKey left in key. The caller closes the handle.
  HKey Open(const std::string& path, std::uint32_t access = kRead) {
    HKey key = nullptr;
    EXPECT_EQ(OpenKey(kLocalMachine, path.c_str(), access, &key), kOk) << path;
    return key;
  }
  qztest::TestEnv env_;
  // Initialized from env_, so env_ has to stay declared before it: members are set up in the order
  // of their declaration.
  const std::string& file_ = env_.registryFile();
};

TEST_F(Registry, FileLocation) {
  EXPECT_EQ(RegistryFilePath(), file_);
  // With no file named in the environment, the path falls back to a fixed place below HOME.
  qztest::ScopedEnv noFile("QZ_REGISTRY", nullptr);
  qztest::ScopedEnv home("HOME", "/home/someone");
  EXPECT_EQ(RegistryFilePath(), "/home/someone/.config/qzkit/registry.ini");
}

// Another process's registry file: where its environment puts it, its
// string values and the kit root it names, read without this process's
// file.
TEST_F(Registry, AnotherFileIsReadAsItsOwnerReadsIt) {
  // A file named by the first argument wins over the home folder. An empty string and null both
  // count as no file named.
  EXPECT_EQ(RegistryFilePathFor("/elsewhere/reg.ini", "/home/someone"), "/elsewhere/reg.ini");
  EXPECT_EQ(RegistryFilePathFor("", "/home/someone"), "/home/someone/.config/qzkit/registry.ini");
  EXPECT_EQ(RegistryFilePathFor(nullptr, "/home/someone"), "/home/someone/.config/qzkit/registry.ini");

  const std::string other = env_.dir().Path("other.ini");
  WriteFile(other, kHandWritten);
  const std::string ini = std::string(kSdk) + "\\1.0\\Ini";
  // The second row changes the letter case of key and name and adds a separator at the end, and
  // must still find the value. An empty string is a value, so Empty gives "" where a missing or
  // unreadable one gives nullopt.
  const struct {
    std::string key;
    const char* name;
    std::optional<std::string> value;
  } cases[] = {
      {ini, "OrviaRoot", "/opt/qz kit"},
      {"software\\orvia optics gmbh\\orvia qz sdk\\1.0\\ini\\", "orviaroot", "/opt/qz kit"},
      {ini, "Empty", ""},
      {ini, "Count", std::nullopt},    // no string
      {ini, "Untyped", std::nullopt},  // no type
      {ini, "Missing", std::nullopt},
      {std::string(kSdk) + "\\2.0\\Ini", "OrviaRoot", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + " " + c.name);
    EXPECT_EQ(QueryStringIn(other, c.key, c.name), c.value);
  }
  EXPECT_EQ(KitRootIn(other), std::optional<std::string>("/opt/qz kit"));
  EXPECT_EQ(KitRootIn(env_.dir().Path("none.ini")), std::nullopt) << "no file";
  // Keeps the 1.0 section of the hand-written text but puts version 2.0 in force, so the root
  // under 1.0 must not be taken in its place.
  WriteFile(other, "[SOFTWARE\\Orvia Optics GmbH\\Orvia QZ SDK]\nCurrentVersion=sz:2.0\n" +
                       std::string(kHandWritten).substr(std::string(kHandWritten).find("[SOFTWARE\\Orvia Optics GmbH\\Orvia QZ SDK\\1.0")));
  EXPECT_EQ(KitRootIn(other), std::nullopt) << "the version in force names no root";
  EXPECT_FALSE(std::ifstream(file_).good()) << "this process's file is not made";
}

TEST_F(Registry, OpensKeysIgnoringCaseAndImplicitParents) {
  WriteFile(file_, kHandWritten);
  struct Case {
    const char* path;
    std::int32_t expected;
  };
  // A separator at either end of a path is ignored, and the empty path in the last row opens the
  // root itself.
  const Case cases[] = {
      {"SOFTWARE", kOk},  // no section of its own: a key below it exists
      {"software\\orvia optics gmbh", kOk},
      {"\\SOFTWARE\\Orvia Optics GmbH\\Orvia QZ SDK\\", kOk},
      {"SOFTWARE\\Orvia Optics GmbH\\Orvia QZ SDK\\1.0\\INI", kOk},
      {"SOFTWARE\\Orvia", kNotFound},  // a prefix of a name is no key
      {"SOFTWARE\\Missing", kNotFound},
      {"", kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Starts out non-null, so that the check after a failed open proves the handle was cleared and
    // not just left alone.
    HKey key = reinterpret_cast<HKey>(1);
    EXPECT_EQ(OpenKey(kLocalMachine, c.path, kRead, &key), c.expected);
    if (c.expected == kOk) {
      ASSERT_NE(key, nullptr);
      EXPECT_EQ(CloseKey(key), kOk);
    } else {
      EXPECT_EQ(key, nullptr);
    }
  }
  // Relative to an open key.
  HKey sdk = Open("SOFTWARE\\Orvia Optics GmbH");
  HKey ini = nullptr;
  // The path is taken from the open key sdk, not from a root, and gives a second handle that is
  // closed on its own.
  EXPECT_EQ(OpenKey(sdk, "Orvia QZ SDK\\1.0\\Ini", kRead, &ini), kOk);
  CloseKey(ini);
  CloseKey(sdk);
}

// An absent file answers kNotFound, like a registry without keys. A file that is there but refused
// answers kAccessDenied, as the next test shows.
TEST_F(Registry, MissingFileHasNoKeys) {
  HKey key = nullptr;
  EXPECT_EQ(OpenKey(kLocalMachine, "SOFTWARE", kRead, &key), kNotFound);
  EXPECT_EQ(key, nullptr);
}

// Only a regular file of a size a registry file can have is read: a pipe
// is not waited for, a link to an endless device or a huge file is refused
// (access denied), and none of them is written.
TEST_F(Registry, APipeADeviceOrAHugeFileIsNoRegistry) {
  const struct {
    const char* what;
    std::function<bool()> plant;
  } cases[] = {
      {"pipe", [&] { return ::mkfifo(file_.c_str(), 0600) == 0; }},
      {"link to /dev/zero", [&] { return ::symlink("/dev/zero", file_.c_str()) == 0; }},
      {"huge file",
       [&] {
         WriteFile(file_, kHandWritten);
         // Extends the file to 20 MiB, 20971520 bytes, with zeros behind valid text. The section
         // asked for below is therefore in it, and the size is what has to turn it away.
         return ::truncate(file_.c_str(), 20 << 20) == 0;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(file_.c_str());
    // The name has to be cleared before this: mkfifo and symlink fail on a name that exists, and
    // WriteFile would write through the link to /dev/zero left by the case before.
    ASSERT_TRUE(c.plant());
    HKey key = nullptr;
    EXPECT_EQ(OpenKey(kLocalMachine, kSdk, kRead, &key), kAccessDenied);
    EXPECT_EQ(key, nullptr);
    // Any code but kOk will do here, so the handle is closed below in case one was handed out.
    EXPECT_NE(CreateKey(kLocalMachine, "SOFTWARE\\Other", &key), kOk);
    if (key != nullptr) CloseKey(key);
  }
}

// The size argument works both ways: going in it is the room in the buffer, coming out it is the
// full size of the value, terminator included. A caller told kMoreData can therefore allocate that
// much and ask again.
TEST_F(Registry, QueriesNeverTruncate) {
  WriteFile(file_, kHandWritten);
  HKey key = Open(std::string(kSdk) + "\\1.0\\Ini");
  struct Case {
    const char* name;
    std::uint32_t bufferSize;
    std::int32_t rc;
    std::uint32_t type;
    // The size expected afterwards. It is the full need on kOk and kMoreData, and the unchanged
    // room of 64 when the value is missing or cannot be read.
    std::uint32_t needed;
    std::string data;  // what the buffer starts with afterwards
  };
  // 42 is 0x2a, and the low byte comes first in memory. The explicit length keeps the zero bytes,
  // at which a plain literal would be cut.
  const std::string dword42("\x2a\0\0\0", 4);
  const std::string dwordMax("\xff\xff\xff\xff", 4);
  // The kit root has 11 characters and a terminator, 12 bytes in all. Room for 12 is just enough;
  // with 11 the call reports type and size but copies nothing, rather than a string without its
  // end. The same holds for a dword offered 3 bytes.
  const Case cases[] = {
      {"OrviaRoot", 64, kOk, kTypeString, 12, std::string("/opt/qz kit\0", 12)},
      {"orviaroot", 12, kOk, kTypeString, 12, std::string("/opt/qz kit\0", 12)},
      {"OrviaRoot", 11, kMoreData, kTypeString, 12, "#########"},  // nothing copied
      {"Empty", 1, kOk, kTypeString, 1, std::string("\0", 1)},
      {"Count", 4, kOk, kTypeDword, 4, dword42},
      {"Count", 3, kMoreData, kTypeDword, 4, "###"},
      {"Max", 8, kOk, kTypeDword, 4, dwordMax},
      {"Missing", 64, kNotFound, 0, 64, "#########"},
      {"TooBig", 64, kInvalid, 0, 64, "#########"},
      {"Bad", 64, kInvalid, 0, 64, "#########"},
      {"Untyped", 64, kInvalid, 0, 64, "#########"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.bufferSize));
    // Holds 64 bytes whatever room is claimed, so a query that ignored the claim would overwrite
    // filler here and not other memory.
    std::string buffer(64, '#');
    std::uint32_t type = 0;
    std::uint32_t size = c.bufferSize;
    EXPECT_EQ(QueryValue(key, c.name, &type, buffer.data(), &size), c.rc);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.needed);
    EXPECT_EQ(buffer.substr(0, c.data.size()), c.data);
  }
  // Size only.
  std::uint32_t size = 0;
  // Without a buffer the call succeeds even though size goes in as 0; that tells this way of
  // asking from a buffer that is too small.
  EXPECT_EQ(QueryValue(key, "OrviaRoot", nullptr, nullptr, &size), kOk);
  EXPECT_EQ(size, 12u);
  CloseKey(key);
}

TEST_F(Registry, CreateSetAndReadBack) {
  // The registry file's directory does not exist yet.
  qztest::ScopedEnv nested("QZ_REGISTRY", env_.dir().Path("cfg/qzkit/registry.ini").c_str());
  HKey key = nullptr;
  ASSERT_EQ(CreateKey(kLocalMachine, "SOFTWARE\\Maker\\Product\\1.0\\Ini", &key), kOk);
  HKey parent = nullptr;
  // Creating the deepest key is enough for its parents to exist, and they are found in another
  // letter case.
  EXPECT_EQ(OpenKey(kLocalMachine, "software\\maker", kRead, &parent), kOk);
  CloseKey(parent);

  struct Case {
    const char* name;
    std::string bytes;     // what SetValue is given
    std::string readBack;  // with its terminator
  };
  // A string ends at its first zero byte and is read back with exactly one terminator: the 8 bytes
  // of Cut come back as the 4 of abc, and the 3 bytes of xyz come back as 4. Blanks at the ends,
  // quotes and a leading semicolon have to survive the text file, where a semicolon at the start
  // of a line begins a comment.
  const Case cases[] = {
      {"Plain", std::string("/kit root\0", 10), std::string("/kit root\0", 10)},
      {"Cut", std::string("abc\0def\0", 8), std::string("abc\0", 4)},
      {"NoTerminator", "xyz", std::string("xyz\0", 4)},
      {"Blanks", std::string("  both  \0", 9), std::string("  both  \0", 9)},
      {"Quotes", std::string("\"q\" \0", 5), std::string("\"q\" \0", 5)},
      {"Semicolon", std::string(";x\0", 3), std::string(";x\0", 3)},
      {"Empty", std::string(), std::string("\0", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(SetValue(key, c.name, kTypeString, c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size())), kOk);
    char buffer[32];
    std::uint32_t size = sizeof buffer;
    std::uint32_t type = 0;
    ASSERT_EQ(QueryValue(key, c.name, &type, buffer, &size), kOk);
    EXPECT_EQ(type, kTypeString);
    // Built with the reported size, so the terminator takes part in the comparison.
    EXPECT_EQ(std::string(buffer, size), c.readBack);
  }
  // Larger than INT32_MAX, 2147483647, so going through a signed 32-bit number on the way to the
  // file or back would not return it.
  const std::uint32_t dword = 4000000000u;
  ASSERT_EQ(SetValue(key, "Number", kTypeDword, &dword, sizeof dword), kOk);
  std::uint32_t read = 0;
  std::uint32_t size = sizeof read;
  ASSERT_EQ(QueryValue(key, "number", nullptr, &read, &size), kOk);
  EXPECT_EQ(read, dword);
  ASSERT_EQ(SetValue(key, "PLAIN", kTypeString, "new", 4), kOk);  // replaces, case ignored
  CloseKey(key);

  const std::string text = ReadFile(env_.dir().Path("cfg/qzkit/registry.ini"));
  EXPECT_NE(text.find("[SOFTWARE\\Maker\\Product\\1.0\\Ini]\n"), std::string::npos) << text;
  // The value set last as PLAIN keeps the spelling it was first written with. The newline at the
  // start of the pattern ties the match to the beginning of a line.
  EXPECT_NE(text.find("\nPlain=sz:new\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nNumber=dword:4000000000\n"), std::string::npos) << text;
}

// kClassesRoot is the tree SOFTWARE\Classes below kLocalMachine, so a key made through one root is
// opened and deleted through the other.
TEST_F(Registry, ClassesRootDefaultValuesAndTreeDeletion) {
  HKey key = nullptr;
  ASSERT_EQ(CreateKey(kClassesRoot, "CLSID\\{A}\\InprocServer32", &key), kOk);
  ASSERT_EQ(SetValue(key, "", kTypeString, "/lib/x.so", 10), kOk);  // the default value
  CloseKey(key);
  ASSERT_EQ(CreateKey(kClassesRoot, "CLSID\\{A}\\Programmable", &key), kOk);
  CloseKey(key);
  ASSERT_EQ(CreateKey(kClassesRoot, "CLSID\\{AB}", &key), kOk);  // shares a prefix, not a parent
  CloseKey(key);
  ASSERT_EQ(CreateKey(kLocalMachine, "SOFTWARE\\Classes\\CLSID\\{A}\\TypeLib", &key), kOk);  // the same tree
  CloseKey(key);

  ASSERT_EQ(OpenKey(kLocalMachine, "Software\\Classes\\clsid\\{a}\\InprocServer32", kRead, &key), kOk);
  char buffer[32] = {};
  std::uint32_t size = sizeof buffer;
  EXPECT_EQ(QueryValue(key, "", nullptr, buffer, &size), kOk);
  EXPECT_STREQ(buffer, "/lib/x.so");
  CloseKey(key);

  // Has to match in another letter case and take along the three subkeys, including TypeLib, which
  // was made through the other root.
  EXPECT_EQ(DeleteKeyTree(kClassesRoot, "clsid\\{a}"), kOk);
  EXPECT_EQ(OpenKey(kClassesRoot, "CLSID\\{A}", kRead, &key), kNotFound);
  EXPECT_EQ(OpenKey(kClassesRoot, "CLSID\\{A}\\TypeLib", kRead, &key), kNotFound);
  EXPECT_EQ(OpenKey(kClassesRoot, "CLSID\\{AB}", kRead, &key), kOk);
  CloseKey(key);
  // A second deletion reports kNotFound, so a caller that just wants the tree gone must accept
  // that code too.
  EXPECT_EQ(DeleteKeyTree(kClassesRoot, "CLSID\\{A}"), kNotFound);
  EXPECT_EQ(DeleteKeyTree(kClassesRoot, ""), kInvalid);  // a root stays
  EXPECT_EQ(DeleteKeyTree(kLocalMachine, ""), kInvalid);
  EXPECT_EQ(CloseKey(kClassesRoot), kOk);  // a predefined root is not freed
  EXPECT_EQ(OpenKey(kClassesRoot, "CLSID\\{AB}", kRead, &key), kOk);
  CloseKey(key);
}

// The key asked for has no section of its own and exists through the keys below it, so nothing may
// be added for it. Comparing the whole text also notices a rewrite that drops the comment line or
// the CRLF line ends.
TEST_F(Registry, CreateKeyOfAnExistingKeyChangesNothing) {
  WriteFile(file_, kHandWritten);
  HKey key = nullptr;
  ASSERT_EQ(CreateKey(kLocalMachine, "Software\\Orvia Optics GmbH", &key), kOk);
  CloseKey(key);
  EXPECT_EQ(ReadFile(file_), kHandWritten);
}

TEST_F(Registry, RefusedWritesLeaveTheFileAlone) {
  WriteFile(file_, kHandWritten);
  HKey rw = Open(kSdk, kRead | kWrite);
  HKey readOnly = Open(kSdk, kRead);
  HKey writeOnly = Open(kSdk, kWrite);
  const std::uint32_t v = 1;
  // A line break in the data would end the value's line in the file and leave the rest to be read
  // as a line of its own, so both \n and \r are refused.
  EXPECT_EQ(SetValue(rw, "X", kTypeString, "a\nb", 4), kInvalid);
  EXPECT_EQ(SetValue(rw, "X", kTypeString, "a\rb", 4), kInvalid);
  // The equals sign parts name from data in the file, so a name that contains one could not be
  // read back as written.
  EXPECT_EQ(SetValue(rw, "X=Y", kTypeString, "a", 2), kInvalid);
  // A dword must come as four bytes; two are refused and not filled up.
  EXPECT_EQ(SetValue(rw, "X", kTypeDword, &v, 2), kInvalid);
  EXPECT_EQ(SetValue(rw, "X", 3, "a", 2), kInvalid);
  // The rights given at the open decide, although the file itself may be written and rw, a handle
  // on the same key, may do so.
  EXPECT_EQ(SetValue(readOnly, "X", kTypeString, "a", 2), kAccessDenied);
  std::uint32_t size = 8;
  char buffer[8];
  // Write access does not include reading.
  EXPECT_EQ(QueryValue(writeOnly, "CurrentVersion", nullptr, buffer, &size), kAccessDenied);
  HKey created = nullptr;
  // A closing bracket ends a section's header line, so a key name cannot hold one.
  EXPECT_EQ(CreateKey(kLocalMachine, "SOFTWARE\\Br]acket", &created), kInvalid);
  EXPECT_EQ(ReadFile(file_), kHandWritten);
  CloseKey(rw);
  CloseKey(readOnly);
  CloseKey(writeOnly);
}

TEST_F(Registry, TreeWithADamagedSectionNameIsNotDeletedHalfway) {
  // The key below SOFTWARE\A has a zero byte in its name.
  const std::string damaged =
      std::string("[SOFTWARE\\A]\nX=sz:1\n[SOFTWARE\\A\\B") + '\0' + "C]\nY=sz:2\n[SOFTWARE\\AB]\nZ=sz:3\n";
  WriteFile(file_, damaged);
  // Deletion is all or nothing. One name below the key that cannot be handled refuses the whole
  // call before anything is written, so the sound section SOFTWARE\A still has its value X below.
  EXPECT_EQ(DeleteKeyTree(kLocalMachine, "SOFTWARE\\A"), kAccessDenied);
  EXPECT_EQ(ReadFile(file_), damaged);
  HKey key = Open("SOFTWARE\\A");
  char buffer[8];
  std::uint32_t size = sizeof buffer;
  EXPECT_EQ(QueryValue(key, "X", nullptr, buffer, &size), kOk);
  CloseKey(key);
  // Without the damaged key the tree goes, and its neighbour stays.
  WriteFile(file_, "[SOFTWARE\\A]\nX=sz:1\n[SOFTWARE\\A\\B]\nY=sz:2\n[SOFTWARE\\AB]\nZ=sz:3\n");
  EXPECT_EQ(DeleteKeyTree(kLocalMachine, "SOFTWARE\\A"), kOk);
  // SOFTWARE\AB begins with the same letters as the deleted path but is not below it; whole names
  // between separators are compared.
  EXPECT_EQ(ReadFile(file_), "[SOFTWARE\\AB]\nZ=sz:3\n");
}

// Runs fn where permission bits count: directly, or for root in a child
// process that has become the unprivileged user 65534.
int RunUnprivileged(const std::function<int()>& fn) {
  if (::geteuid() != 0) return fn();
  // Root is dropped in a child because the process could not get it back. The group goes first,
  // since after setuid the right to change it is gone. 200 marks a failed drop and stays clear of
  // the small numbers fn returns.
  return qztest::RunInChild([&] { return ::setgid(65534) == 0 && ::setuid(65534) == 0 ? fn() : 200; });
}

TEST_F(Registry, ReadOnlyFileCanBeReadButNotOpenedForWriting) {
  WriteFile(file_, kHandWritten);
  // As root, folder and file are given to the user the child becomes, so that the mode 0444
  // decides and not somebody else's ownership.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(env_.dir().path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(file_.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chmod(env_.dir().path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
  // The numbers 1 to 3 name the step that went wrong, because a failed expectation inside a child
  // process would not reach this one.
  const int status = RunUnprivileged([] {
    HKey key = nullptr;
    // Asking for write access fails at the open, not at the first SetValue, and leaves the handle
    // null.
    if (OpenKey(kLocalMachine, kSdk, kRead | kWrite, &key) != kAccessDenied || key != nullptr) return 1;
    if (OpenKey(kLocalMachine, kSdk, kRead, &key) != kOk) return 2;
    char buffer[8];
    std::uint32_t size = sizeof buffer;
    const bool read = QueryValue(key, "CurrentVersion", nullptr, buffer, &size) == kOk && std::strcmp(buffer, "1.0") == 0;
    CloseKey(key);
    return read ? 0 : 3;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(Registry, WriteFailsWhenTheFileCannotBeWritten) {
  // The registry file's "directory" is a regular file.
  WriteFile(env_.dir().Path("plain"), "x");
  qztest::ScopedEnv blocked("QZ_REGISTRY", env_.dir().Path("plain/registry.ini").c_str());
  HKey key = nullptr;
  // No folder can be made or entered below a regular file. The caller sees the same code as for
  // missing permission.
  EXPECT_EQ(CreateKey(kLocalMachine, "SOFTWARE\\X", &key), kAccessDenied);
  EXPECT_EQ(key, nullptr);
}

// A handle must not answer from what the file held when it was opened: the child's change has to
// show through a key that stays open all the while.
TEST_F(Registry, ChildProcessWriteIsSeen) {
  WriteFile(file_, kHandWritten);
  HKey key = Open(kSdk);
  char buffer[16];
  std::uint32_t size = sizeof buffer;
  ASSERT_EQ(QueryValue(key, "CurrentVersion", nullptr, buffer, &size), kOk);
  ASSERT_EQ(qztest::RunInChild([] {
              HKey child = nullptr;
              if (OpenKey(kLocalMachine, kSdk, kWrite, &child) != kOk) return 1;
              return SetValue(child, "CurrentVersion", kTypeString, "2.5", 4) == kOk ? 0 : 2;
            }),
            0);
  // The first query left 4 here, the size of 1.0 with its terminator, so the room has to be set
  // anew before each use.
  size = sizeof buffer;
  ASSERT_EQ(QueryValue(key, "CurrentVersion", nullptr, buffer, &size), kOk);
  EXPECT_STREQ(buffer, "2.5");
  CloseKey(key);
}

// Every writer of the registry file replaces a link there by a regular file
// holding the changed registry; the file the link named stays as it was,
// and a link that names nothing does not get its file created.
TEST_F(Registry, LinkAtTheRegistryFileIsReplacedNotWrittenThrough) {
  struct Case {
    const char* name;
    std::function<std::int32_t()> write;
    // Reads the change back through the registry calls, by way of the registry file's usual name.
    std::function<bool()> written;
  };
  const auto valueOf = [](const char* key, const char* name) {
    HKey k = nullptr;
    char buffer[16] = "";
    std::uint32_t size = sizeof buffer;
    // The query runs only if the open succeeded, since k is null otherwise.
    const bool ok = OpenKey(kLocalMachine, key, kRead, &k) == kOk && QueryValue(k, name, nullptr, buffer, &size) == kOk;
    CloseKey(k);
    return ok ? std::string(buffer) : std::string("(none)");
  };
  const auto keyExists = [](const char* key) {
    HKey k = nullptr;
    const bool exists = OpenKey(kLocalMachine, key, kRead, &k) == kOk;
    CloseKey(k);
    return exists;
  };
  // The first row also asks for CurrentVersion, to show that the new regular file took over the
  // old content and does not hold just the new key.
  const Case cases[] = {
      {"create a key",
       []() -> std::int32_t {
         HKey k = nullptr;
         const std::int32_t status = CreateKey(kLocalMachine, "SOFTWARE\\New", &k);
         CloseKey(k);
         return status;
       },
       [&] { return keyExists("SOFTWARE\\New") && valueOf(kSdk, "CurrentVersion") == "1.0"; }},
      {"set a value",
       []() -> std::int32_t {
         HKey k = nullptr;
         if (OpenKey(kLocalMachine, kSdk, kRead | kWrite, &k) != kOk) return kInvalid;
         const std::int32_t status = SetValue(k, "CurrentVersion", kTypeString, "2.0", 4);
         CloseKey(k);
         return status;
       },
       [&] { return valueOf(kSdk, "CurrentVersion") == "2.0"; }},
      {"delete a tree", [] { return DeleteKeyTree(kLocalMachine, kSdk); },
       [&] { return !keyExists(kSdk); }},
  };
  const std::string named = env_.dir().Path("elsewhere/registry.ini");
  ASSERT_EQ(::mkdir(env_.dir().Path("elsewhere").c_str(), 0755), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both names are set up afresh for each case: the case before has left a regular file in place
    // of the link, and symlink does not replace an existing name.
    WriteFile(named, kHandWritten);
    ::unlink(file_.c_str());
    ASSERT_EQ(::symlink(named.c_str(), file_.c_str()), 0);
    EXPECT_EQ(c.write(), kOk);
    struct stat st {};
    // lstat looks at the name itself. stat would follow a link that was still there and report the
    // regular file behind it.
    ASSERT_EQ(::lstat(file_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_TRUE(c.written());
    EXPECT_EQ(ReadFile(named), kHandWritten);
  }

  SCOPED_TRACE("a link that names nothing");
  ::unlink(file_.c_str());
  ::unlink(named.c_str());
  ASSERT_EQ(::symlink(named.c_str(), file_.c_str()), 0);
  HKey k = nullptr;
  ASSERT_EQ(CreateKey(kLocalMachine, "SOFTWARE\\New", &k), kOk);
  ASSERT_EQ(SetValue(k, "V", kTypeString, "x", 2), kOk);
  CloseKey(k);
  // The dangling link counted as a registry without content, so the new file holds this key and
  // value and nothing else.
  EXPECT_EQ(ReadFile(file_), "[SOFTWARE\\New]\nV=sz:x\n");
  struct stat st {};
  EXPECT_NE(::lstat(named.c_str(), &st), 0);
}

}  // namespace
