// Kit registry settings, process overrides and the configuration paths.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "UTILS/QZ_UTILS/qz_utils_internal.h"
#include "platform/registry.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

using Getter = std::int32_t (*)(char*, std::int32_t);

// Checks what the settings getters and path builders return for registry contents that are
// missing, unset, too long, read-only or overridden. Get and Path run the function under test on a
// buffer filled with '#', so text that was not written shows up in the result. A test usually
// stores values through TempKit::SetRegistry first and then reads them back. Tests of the
// KVTSDKChange functions do their calls in a child process through InChild, which returns the
// printed lines for comparison in the parent.
std::string Get(Getter getter, std::int32_t len = 300, std::int32_t* result = nullptr) {
  std::vector<char> buffer(static_cast<std::size_t>(len > 0 ? len : 1), '#');
  const std::int32_t r = getter(buffer.data(), len);
  if (result != nullptr) *result = r;
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

// The length must be positive, and the builder must end its text within it, because the result is
// read up to the first null byte.
std::string Path(void (*builder)(char*, std::int32_t), std::int32_t len = 300) {
  std::vector<char> buffer(static_cast<std::size_t>(len), '#');
  builder(buffer.data(), len);
  return buffer.data();
}

class RegistrySettingsTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so this environment is set up before the
  // test body and torn down after it.
  qztest::TestEnv env_;
};

TEST_F(RegistrySettingsTest, NoSdkKeyGivesDefaults) {
  std::int32_t result = -1;
  EXPECT_EQ(Get(GetOrviaRootDir, 300, &result), "0");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Get(GetOrviaLang), "0");
  EXPECT_EQ(Get(GetOrviaFirstSetup), "FALSE");
  EXPECT_EQ(Get(GetOrviaLogConfFile), "None");
  EXPECT_EQ(Get(GetOrviaPhyConfFile), "None");
  // Unlike the other getters, the version has no default text: a missing value gives an empty
  // string and result 0, where the root getter gives "0" and result 1.
  EXPECT_EQ(Get(GetOrviaSDKVersion, 300, &result), "");
  EXPECT_EQ(result, 0);
  // The three builders treat a missing root differently: the logical path collapses to "0", while
  // the physical path still joins the two "None" texts and the root directory stays "None".
  EXPECT_EQ(Path(qzu::LogicalConfigPath), "0");
  EXPECT_EQ(Path(qzu::PhysicalConfigPath), "None\\None");
  EXPECT_EQ(Path(qzu::RootDirectory), "None");

  char dst[16];
  EXPECT_EQ(qzu::RegistryRead("Lang", "dflt", dst, sizeof dst), 0);
  EXPECT_STREQ(dst, "dflt");
  // RegistryWrite does report the missing key with 0, which the public setters below do not pass
  // on.
  EXPECT_EQ(qzu::RegistryWrite("Lang", "GER"), 0);
  // The setters report success even so, and create nothing.
  EXPECT_EQ(SetOrviaLang("GER"), 1);
  EXPECT_EQ(SetOrviaFirstSetup("TRUE"), 1);
  EXPECT_EQ(Get(GetOrviaLang), "0");
}

TEST_F(RegistrySettingsTest, VersionKeyMissingGivesDefaultsButSdkVersion) {
  plat::reg::HKey sdk = nullptr;
  ASSERT_EQ(plat::reg::CreateKey(plat::reg::kLocalMachine, "SOFTWARE\\Orvia Optics GmbH\\Orvia QZ SDK", &sdk),
            plat::reg::kOk);
  // The size counts the terminating null: "3.1" takes 4 bytes. Only the SDK key exists here; no
  // key for version 3.1 is created below it, so the version can be read but the settings cannot.
  ASSERT_EQ(plat::reg::SetValue(sdk, "CurrentVersion", plat::reg::kTypeString, "3.1", 4), plat::reg::kOk);
  plat::reg::CloseKey(sdk);

  // Starts at 0 so that the 1 expected below must come from the getter.
  std::int32_t result = 0;
  EXPECT_EQ(Get(GetOrviaSDKVersion, 300, &result), "3.1");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Get(GetOrviaRootDir), "0");
  EXPECT_EQ(Get(GetOrviaLogConfFile), "None");
  EXPECT_EQ(SetOrviaLang("GER"), 1);
  EXPECT_EQ(Get(GetOrviaLang), "0");
}

TEST_F(RegistrySettingsTest, RegistryValuesAndPaths) {
  ASSERT_TRUE(qztest::TempKit::SetRegistry("C:\\Orvia\\QZ", "MIC\\KYR.INI", "MIC\\Zov.ini", "GER", "TRUE", "2.5"));
  EXPECT_EQ(Get(GetOrviaRootDir), "C:\\Orvia\\QZ");
  EXPECT_EQ(Get(GetOrviaLang), "GER");
  EXPECT_EQ(Get(GetOrviaFirstSetup), "TRUE");
  EXPECT_EQ(Get(GetOrviaLogConfFile), "MIC\\KYR.INI");
  EXPECT_EQ(Get(GetOrviaPhyConfFile), "MIC\\Zov.ini");
  EXPECT_EQ(Get(GetOrviaSDKVersion), "2.5");
  EXPECT_EQ(Path(qzu::LogicalConfigPath), "C:\\Orvia\\QZ\\MIC\\KYR.INI");
  EXPECT_EQ(Path(qzu::PhysicalConfigPath), "C:\\Orvia\\QZ\\MIC\\Zov.ini");
  EXPECT_EQ(Path(qzu::RootDirectory), "C:\\Orvia\\QZ");
  // The path builders cut to the caller's buffer.
  EXPECT_EQ(Path(qzu::LogicalConfigPath, 8), "C:\\Orvi");

  char dst[16];
  // The result tells a stored value (1) from the default (0); the text alone could not, since a
  // stored value may equal the default.
  EXPECT_EQ(qzu::RegistryRead("OrviaRoot", "dflt", dst, sizeof dst), 1);
  EXPECT_STREQ(dst, "C:\\Orvia\\QZ");
  EXPECT_EQ(qzu::RegistryRead("NoSuchValue", "dflt", dst, sizeof dst), 0);
  EXPECT_STREQ(dst, "dflt");
}

TEST_F(RegistrySettingsTest, SettersWriteTheIniKey) {
  ASSERT_TRUE(qztest::TempKit::SetRegistry("C:\\Kit", "kyr.ini", "zov.ini", "ENG", "FALSE"));
  EXPECT_EQ(SetOrviaLang("GER"), 1);
  // The first-setup setting is free text, not limited to "TRUE" and "FALSE".
  EXPECT_EQ(SetOrviaFirstSetup("Stand 1 done"), 1);
  EXPECT_EQ(Get(GetOrviaLang), "GER");
  EXPECT_EQ(Get(GetOrviaFirstSetup), "Stand 1 done");
  // The path built next contains the new name, so the builder sees a value changed after the
  // earlier reads.
  EXPECT_EQ(qzu::RegistryWrite("LogConfFile", "mic\\other.ini"), 1);
  EXPECT_EQ(Path(qzu::LogicalConfigPath), "C:\\Kit\\mic\\other.ini");
}

// The first four fields go into the registry, the want fields are what the getters and builders
// must return. The physical file name is the same "zov.ini" in each case.
struct UnsetCase {
  const char* root;
  const char* logConf;
  const char* lang;
  const char* firstSetup;
  const char* wantRoot;
  const char* wantLang;
  const char* wantFirstSetup;
  const char* wantLogConf;
  const char* wantLogicalPath;
  const char* wantPhysicalPath;
};

TEST_F(RegistrySettingsTest, NoneAndEmptyMeanNotSet) {
  // An empty value is not treated alike everywhere. Root, language and first setup fall back to
  // their defaults, but the log file getter returns the empty text itself. The logical path
  // becomes "0" as soon as root or file name is "None" or empty; the physical path joins whatever
  // is stored, so an empty root gives "\zov.ini".
  const UnsetCase cases[] = {
      {"None", "None", "None", "None", "0", "0", "FALSE", "None", "0", "None\\zov.ini"},
      {"", "", "", "", "0", "0", "FALSE", "", "0", "\\zov.ini"},
      {"C:\\Kit", "None", "ENG", "TRUE", "C:\\Kit", "ENG", "TRUE", "None", "0", "C:\\Kit\\zov.ini"},
      {"C:\\Kit", "", "ENG", "TRUE", "C:\\Kit", "ENG", "TRUE", "", "0", "C:\\Kit\\zov.ini"},
      // The test for "None" is case-sensitive.
      {"NONE", "none", "none", "NONE", "NONE", "none", "NONE", "none", "NONE\\none", "NONE\\zov.ini"},
  };
  for (const UnsetCase& c : cases) {
    SCOPED_TRACE(std::string("root '") + c.root + "' logConf '" + c.logConf + "'");
    ASSERT_TRUE(qztest::TempKit::SetRegistry(c.root, c.logConf, "zov.ini", c.lang, c.firstSetup));
    EXPECT_EQ(Get(GetOrviaRootDir), c.wantRoot);
    EXPECT_EQ(Get(GetOrviaLang), c.wantLang);
    EXPECT_EQ(Get(GetOrviaFirstSetup), c.wantFirstSetup);
    EXPECT_EQ(Get(GetOrviaLogConfFile), c.wantLogConf);
    EXPECT_EQ(Path(qzu::LogicalConfigPath), c.wantLogicalPath);
    EXPECT_EQ(Path(qzu::PhysicalConfigPath), c.wantPhysicalPath);
  }
}

TEST_F(RegistrySettingsTest, ValueLongerThanBufferCountsAsMissing) {
  // "C:\Kit" needs 7 bytes, "mic\kyr.ini" 12, "GER" 4, "2.5" 4.
  ASSERT_TRUE(qztest::TempKit::SetRegistry("C:\\Kit", "mic\\kyr.ini", "mic\\kyr.ini", "GER", "DONE", "2.5"));
  // The buffer must hold the text and its null: 7 bytes just fit "C:\Kit", and with 6 the getter
  // returns its default instead of a cut path.
  EXPECT_EQ(Get(GetOrviaRootDir, 7), "C:\\Kit");
  EXPECT_EQ(Get(GetOrviaRootDir, 6), "0");
  EXPECT_EQ(Get(GetOrviaLang, 4), "GER");
  EXPECT_EQ(Get(GetOrviaLang, 3), "0");
  EXPECT_EQ(Get(GetOrviaFirstSetup, 5), "DONE");
  EXPECT_EQ(Get(GetOrviaFirstSetup, 4), "FAL");  // the default, cut to the buffer
  // The file-name getters query with one byte less than the buffer.
  EXPECT_EQ(Get(GetOrviaLogConfFile, 13), "mic\\kyr.ini");
  EXPECT_EQ(Get(GetOrviaLogConfFile, 12), "None");
  EXPECT_EQ(Get(GetOrviaPhyConfFile, 12), "None");
  // Two limits act here: the name does not fit, so "None" is chosen, and that default is then cut
  // to two characters and a null.
  EXPECT_EQ(Get(GetOrviaPhyConfFile, 3), "No");
  std::int32_t result = -1;
  EXPECT_EQ(Get(GetOrviaSDKVersion, 4, &result), "2.5");
  EXPECT_EQ(result, 1);
  // With no default to fall back on, a version that does not fit looks the same as a missing one:
  // empty text and result 0.
  EXPECT_EQ(Get(GetOrviaSDKVersion, 3, &result), "");
  EXPECT_EQ(result, 0);

  // The stored name needs 12 bytes and 7 are offered, so the read counts as failed, while the
  // default "None" with its null takes 5 and fits.
  char dst[7];
  EXPECT_EQ(qzu::RegistryRead("LogConfFile", "None", dst, sizeof dst), 0);
  EXPECT_STREQ(dst, "None");
}

// The physical path holds at most 259 characters; a registry file name that
// does not fit the rest reads as "None" (cut too), never as a cut name.
TEST_F(RegistrySettingsTest, PhysicalPathStaysWithin259Characters) {
  // Worked limits: a root of 250 and the backslash leave 259 - 251 = 8 characters, so "01234567"
  // fits and the nine-character name turns into "None". A root of 257 leaves one character, hence
  // "N"; 258 leaves room for the backslash alone, and 259 not even for that.
  struct Case {
    std::string root;
    const char* phyConf;
    std::string want;
  } cases[] = {
      {std::string(250, 'a'), "01234567", std::string(250, 'a') + "\\01234567"},
      {std::string(250, 'a'), "012345678", std::string(250, 'a') + "\\None"},
      {std::string(257, 'b'), "zov.ini", std::string(257, 'b') + "\\N"},
      {std::string(258, 'c'), "zov.ini", std::string(258, 'c') + "\\"},
      {std::string(259, 'd'), "zov.ini", std::string(259, 'd')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.root.size()) + " " + c.phyConf);
    ASSERT_TRUE(qztest::TempKit::SetRegistry(c.root.c_str(), "kyr.ini", c.phyConf, "ENG", "TRUE"));
    // The buffer is far larger than the limit, so a cut seen here comes from the builder's own 259
    // characters and not from the caller's length.
    const std::string path = Path(qzu::PhysicalConfigPath, 600);
    EXPECT_EQ(path, c.want);
    EXPECT_LE(path.size(), 259u);
  }
}

TEST_F(RegistrySettingsTest, TinyBuffersStayTerminated) {
  ASSERT_TRUE(qztest::TempKit::SetRegistry("C:\\Kit", "kyr.ini", "zov.ini", "GER", "TRUE"));
  for (Getter getter : {GetOrviaRootDir, GetOrviaLang, GetOrviaFirstSetup, GetOrviaLogConfFile, GetOrviaPhyConfFile,
                        GetOrviaSDKVersion}) {
    // The second byte is a guard: with length 1 a getter may write the null and nothing behind it.
    char one[2] = {'#', '#'};
    getter(one, 1);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(one[1], '#');
    // Length 0 leaves no room even for a null, so the buffer must stay untouched.
    char none[1] = {'#'};
    getter(none, 0);
    EXPECT_EQ(none[0], '#');
  }
}

// Reads open the keys for reading only, so a user who may not write the
// registry still gets the configured values; the setters still report 1.
TEST_F(RegistrySettingsTest, ReadOnlyRegistryStillGivesValues) {
  ASSERT_TRUE(qztest::TempKit::SetRegistry("C:\\Kit", "kyr.ini", "zov.ini", "GER", "TRUE"));
  // The directory stays open to other users for reading and entering, while the file loses its
  // write permission for everyone.
  ASSERT_EQ(chmod(env_.dir().path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(env_.registryFile().c_str(), 0444), 0);
  const std::string file = env_.registryFile();
  // Giving up root cannot be undone in the process, so the switch of user happens in a child.
  // Nonzero returns mark a failed preparation, separate from wrong values, which show in the text.
  const qztest::ChildOutcome outcome = qztest::RunInChildWithText([&](std::string& text) {
    if (geteuid() == 0) {
      // File modes do not bind root: run as an unprivileged user. The
      // temporary directory may lie below one that user cannot enter, so
      // the registry is reached through a descriptor opened before.
      const int fd = open(file.c_str(), O_RDONLY);
      if (fd < 0 || setuid(65534) != 0) return 2;
      prctl(PR_SET_DUMPABLE, 1);  // keeps /proc/self/fd this user's own
      setenv("QZ_REGISTRY", ("/proc/self/fd/" + std::to_string(fd)).c_str(), 1);
    }
    if (access(std::getenv("QZ_REGISTRY"), R_OK) != 0) return 3;
    // The closing "GER" is the stored language: the attempted change to "ENG" reported 1 but was
    // not kept.
    text = Get(GetOrviaRootDir) + "|" + Path(qzu::LogicalConfigPath) + "|" + std::to_string(SetOrviaLang("ENG")) +
           "|" + Get(GetOrviaLang);
    return 0;
  });
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.text, "C:\\Kit|C:\\Kit\\kyr.ini|1|GER");
}

// Overrides last for the life of the process, so each of these tests sets
// them in a child process and reports what it saw, one line per check.
std::vector<std::string> Lines(const std::string& text) {
  // A final line break adds no empty entry, but an empty line in the middle is kept, so positions
  // match the order of the checks.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The body only prints what it sees and the caller compares in the parent, where GoogleTest
// records failures. EXPECT is needed here because ASSERT cannot be used in a function that returns
// a value.
std::vector<std::string> InChild(const std::function<void(std::ostringstream&)>& body) {
  const qztest::ChildOutcome outcome = qztest::RunInChildWithText([&](std::string& text) {
    std::ostringstream out;
    body(out);
    text = out.str();
    return 0;
  });
  EXPECT_EQ(outcome.status, 0);
  return Lines(outcome.text);
}

TEST_F(RegistrySettingsTest, LanguageOverrideAcceptsOnlyEngAndGer) {
  ASSERT_TRUE(qztest::TempKit::SetRegistry("C:\\Kit", "kyr.ini", "zov.ini", "FRE", "TRUE"));
  const std::vector<std::string> seen = InChild([](std::ostringstream& out) {
    // Five refused texts and the null pointer give the six leading "0" lines. "FRE" is refused as
    // an override, yet the next read returns it from the registry, whose value is not checked
    // against the two languages.
    for (const char* refused : {"eng", "ENGL", "Ger", "", "FRE"}) out << KVTSDKChangeLang(refused) << "\n";
    out << KVTSDKChangeLang(nullptr) << "\n";
    out << Get(GetOrviaLang) << "\n";
    out << KVTSDKChangeLang("GER") << "\n";
    out << Get(GetOrviaLang) << "\n";
    out << Get(GetOrviaLang, 5) << "\n";
    out << KVTSDKChangeLang("eng") << "\n";  // a refused text keeps the override
    out << Get(GetOrviaLang) << "\n";
    out << KVTSDKChangeLang("ENG") << "\n";
    out << Get(GetOrviaLang) << "\n";
  });
  const std::vector<std::string> want = {"0", "0", "0", "0", "0", "0", "FRE", "1",
                                         "GER", "GER", "0", "GER", "1", "ENG"};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(Get(GetOrviaLang), "FRE");  // this process keeps the registry value
}

TEST_F(RegistrySettingsTest, RootAndFileOverridesWin) {
  ASSERT_TRUE(qztest::TempKit::SetRegistry("None", "kyr.ini", "zov.ini", "ENG", "TRUE"));
  const std::vector<std::string> seen = InChild([](std::ostringstream& out) {
    // The registry root is "None", so the logical path starts as "0" and becomes a real path once
    // a root override is set, with the file names still coming from the registry.
    out << Path(qzu::LogicalConfigPath) << "\n";
    out << KVTSDKChangeRoot("D:\\Own") << "\n";
    out << Get(GetOrviaRootDir) << "|" << Path(qzu::RootDirectory) << "\n";
    out << Path(qzu::LogicalConfigPath) << "|" << Path(qzu::PhysicalConfigPath) << "\n";
    out << KVTSDKChangeLogConfFile("mic\\mine.ini") << KVTSDKChangePhyConfFile("mic\\phys.ini") << "\n";
    out << Get(GetOrviaLogConfFile) << "|" << Get(GetOrviaPhyConfFile) << "\n";
    out << Path(qzu::LogicalConfigPath) << "|" << Path(qzu::PhysicalConfigPath) << "\n";
    out << KVTSDKChangeRoot("E:\\Later") << "\n";
    out << Get(GetOrviaRootDir) << "\n";
    // Null is refused with 0 and does not clear an override; the following line still shows the
    // earlier three values.
    out << KVTSDKChangeRoot(nullptr) << KVTSDKChangeLogConfFile(nullptr) << KVTSDKChangePhyConfFile(nullptr) << "\n";
    out << Get(GetOrviaRootDir) << "|" << Get(GetOrviaLogConfFile) << "|" << Get(GetOrviaPhyConfFile) << "\n";
    // An override is cut to the caller's buffer like any text.
    out << Get(GetOrviaLogConfFile, 5) << "\n";
    // The file overrides give "0" for the logical path when set to "None".
    out << KVTSDKChangeLogConfFile("None") << Path(qzu::LogicalConfigPath) << "\n";
  });
  // Several calls share a line, so "11" is two accepted changes and "000" three refusals. The last
  // "10" is 1 from the change followed by the path "0"; C++17 evaluates the operands of << from
  // left to right, so the change comes before the path is built.
  const std::vector<std::string> want = {"0",
                                         "1",
                                         "D:\\Own|D:\\Own",
                                         "D:\\Own\\kyr.ini|D:\\Own\\zov.ini",
                                         "11",
                                         "mic\\mine.ini|mic\\phys.ini",
                                         "D:\\Own\\mic\\mine.ini|D:\\Own\\mic\\phys.ini",
                                         "1",
                                         "E:\\Later",
                                         "000",
                                         "E:\\Later|mic\\mine.ini|mic\\phys.ini",
                                         "mic\\",
                                         "10"};
  EXPECT_EQ(seen, want);
}

TEST_F(RegistrySettingsTest, OverrideLengthLimits) {
  // The two roots sit on either side of the limit and differ in their letter, so the value read
  // back shows that the refused longer one neither replaced nor altered the accepted one.
  const std::string root259(259, 'r');
  const std::string root260(260, 'R');
  const std::vector<std::string> seen = InChild([&](std::ostringstream& out) {
    out << KVTSDKChangeRoot(root259.c_str()) << KVTSDKChangeRoot(root260.c_str()) << "\n";
    out << Get(GetOrviaRootDir, 400) << "\n";
    out << KVTSDKChangeLogConfFile(root260.c_str()) << KVTSDKChangePhyConfFile(root260.c_str()) << "\n";
    out << KVTSDKChangeLang(std::string(20, 'G').c_str()) << "\n";
    // Root, backslash and physical file name stay within 259 characters.
    out << KVTSDKChangeRoot(std::string(250, 'a').c_str()) << KVTSDKChangePhyConfFile("0123456789abc") << "\n";
    out << Path(qzu::PhysicalConfigPath, 400) << "\n";
  });
  // The 13-character file override is accepted, and the cut happens when the path is built: 250 +
  // 1 + 8 = 259 leaves "01234567". A registry name that is too long would turn into "None" at this
  // point, but an override is shortened.
  const std::vector<std::string> want = {"10", root259, "00", "0", "11", std::string(250, 'a') + "\\" + "01234567"};
  EXPECT_EQ(seen, want);
}

}  // namespace
