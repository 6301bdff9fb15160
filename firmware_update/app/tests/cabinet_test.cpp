// Cabinet packages: unpacking into a private folder, refused member names,
// and removing exactly what was unpacked.
#include "firmware_update/app/cabinet.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "firmware_update/app/tests/app_fixtures.h"
#include "platform/testsupport/qz_testsupport.h"

namespace jorvekt {
namespace {

namespace fs = std::filesystem;
using test::CabinetBytes;
using test::CabinetMember;
using ::testing::HasSubstr;

// Points TMPDIR at a folder of the test's own, so unpacking and the removal of stale folders stay
// inside dir_. Cabinets are written to pkg, apart from tmp, which lets a test prove that nothing
// was left behind by counting the entries in tmp.
class CabinetTest : public ::testing::Test {
 protected:
  CabinetTest() : tmp_("TMPDIR", dir_.Path("tmp").c_str()) { fs::create_directory(dir_.Path("tmp")); }

  // extraBlocks raises only the block count in the cabinet's header; no data is added for it.
  std::string WriteCabinet(const std::vector<CabinetMember>& members, std::uint16_t extraBlocks = 0) {
    const std::string path = dir_.Path("pkg/fw.cab");
    fs::create_directories(dir_.Path("pkg"));
    test::WriteBytes(path, CabinetBytes(members, extraBlocks));
    return path;
  }
  // Unpacks into a fresh folder; the folder is kept in temporary_.
  bool Extract(const std::string& cabinet) {
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function returning bool.
    EXPECT_TRUE(MakeExtractionFolder(cabinet, temporary_));
    return ExtractCabinet(cabinet, temporary_, error_);
  }
  // What was unpacked below a folder (an unpacking folder's own mark aside).
  std::size_t EntriesIn(const std::string& folder) const {
    std::size_t n = 0;
    // Folders count as well as files: hex/a.hex alone gives 2.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) n += entry.path().filename() != kMark;
    return n;
  }
  // A folder as an unpacking run leaves it: private, marked, files below.
  std::string LeftFolder(const std::string& name) const {
    // Nobody holds a lock on this folder, which is what makes it look abandoned. The mode is set
    // by chmod because the mode of a newly created folder depends on the umask.
    const std::string folder = dir_.Path("tmp/" + name);
    fs::create_directories(folder + "/hex");
    ::chmod(folder.c_str(), 0700);
    test::WriteBytes(folder + "/" + kMark, "");
    test::WriteBytes(folder + "/firmware.dld", "<firmware/>");
    test::WriteBytes(folder + "/hex/a.hex", "A");
    return folder;
  }

  static constexpr char kMark[] = ".jorvekt-owner";

  // dir_ must stay declared before tmp_: members are built in this order, and tmp_ takes its path
  // from dir_.
  qztest::TempDir dir_;
  qztest::ScopedEnv tmp_;
  TemporaryFiles temporary_;
  std::string error_;
};

TEST_F(CabinetTest, RecognisesCabinetsByTheirFirstBytes) {
  const std::string cabinet = WriteCabinet({{"firmware.dld", "<firmware/>"}});
  EXPECT_TRUE(IsCabinetFile(cabinet));
  // One byte short of the four-byte signature "MSCF".
  test::WriteBytes(dir_.Path("pkg/short"), "MSC");
  test::WriteBytes(dir_.Path("pkg/plain.dld"), "<firmware version=\"1.4\"/>");
  EXPECT_FALSE(IsCabinetFile(dir_.Path("pkg/short")));
  EXPECT_FALSE(IsCabinetFile(dir_.Path("pkg/plain.dld")));
  EXPECT_FALSE(IsCabinetFile(dir_.Path("pkg/absent.cab")));
}

TEST_F(CabinetTest, UnpacksIntoAFreshPrivateFolderInTheTemporaryFolder) {
  // The 25 bytes of firmware.dld come first in the data, so this member starts inside a block. The
  // total is 25 + 70000 + 1 = 70026 bytes: two blocks of 32768 and one of 4490.
  const std::string big(70000, 'x');  // spans three data blocks
  const std::string cabinet = WriteCabinet(
      {{"firmware.dld", "<firmware version=\"1.4\"/>"}, {"hex\\focus.hex", big}, {"hex\\sub\\stand.hex", "S"}});
  ASSERT_TRUE(Extract(cabinet)) << error_;
  const std::string folder = temporary_.folder;
  EXPECT_EQ(fs::path(folder).parent_path(), fs::path(dir_.Path("tmp")));
  // rfind with position 0 is a prefix test. The "fw" comes from the cabinet's name, fw.cab.
  EXPECT_EQ(fs::path(folder).filename().string().rfind("fw_extracted.", 0), 0u);
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(test::ReadBytes(folder + "/hex/focus.hex"), big);
  EXPECT_EQ(test::ReadBytes(folder + "/hex/sub/stand.hex"), "S");
  // The comparison covers the order too: files as the cabinet lists them, and below that each
  // folder after its parent.
  EXPECT_EQ(temporary_.files, (std::vector<std::string>{folder + "/firmware.dld", folder + "/hex/focus.hex",
                                                         folder + "/hex/sub/stand.hex"}));
  EXPECT_EQ(temporary_.directories, (std::vector<std::string>{folder + "/hex", folder + "/hex/sub"}));
  EXPECT_EQ(FindUnpackedPackage(temporary_), folder + "/firmware.dld");

  // A second unpacking of the same cabinet gets a folder of its own.
  TemporaryFiles second;
  ASSERT_TRUE(MakeExtractionFolder(cabinet, second));
  EXPECT_NE(second.folder, folder);
  RemoveTemporaryFiles(second);

  RemoveTemporaryFiles(temporary_);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(temporary_.files.empty());
  EXPECT_TRUE(temporary_.folder.empty());
}

TEST_F(CabinetTest, RefusesHostileMemberNamesBeforeWritingAnything) {
  // Absolute paths, climbing paths, colons, and empty parts in the middle or at the end. "x..hex"
  // climbs nowhere but is refused as well, since two dots in a row are enough.
  for (const std::string name : {"\\etc\\passwd", "/etc/passwd", "..\\up.hex", "hex\\..\\..\\up.hex", "C:\\x.hex",
                                 "a:b", "hex\\\\x.hex", "hex\\", "x..hex"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsSafeMemberName(name));
    // The acceptable member stands first on purpose. If names were checked one by one while
    // writing, firmware.dld would already be on disk when the second name is refused, and the
    // count below would not be 0.
    const std::string cabinet = WriteCabinet({{"firmware.dld", "<firmware/>"}, {name, "data"}});
    error_.clear();
    EXPECT_FALSE(Extract(cabinet));
    EXPECT_THAT(error_, HasSubstr("not allowed"));
    EXPECT_EQ(EntriesIn(temporary_.folder), 0u);
    RemoveTemporaryFiles(temporary_);
  }
  EXPECT_EQ(EntriesIn(dir_.Path("tmp")), 0u);
  EXPECT_FALSE(fs::exists(dir_.Path("up.hex")));
  EXPECT_FALSE(IsSafeMemberName(""));  // the cabinet reader refuses such a cabinet itself
  EXPECT_FALSE(Extract(WriteCabinet({{"", "data"}})));
  for (const std::string name : {"firmware.dld", "hex\\focus.hex", "hex/focus.hex", "a.b.c", ".hidden"})
    EXPECT_TRUE(IsSafeMemberName(name)) << name;
  EXPECT_TRUE(IsSafeMemberName(std::string(kMaxMemberName, 'n')));
  EXPECT_FALSE(IsSafeMemberName(std::string(kMaxMemberName + 1, 'n')));  // longer than the format has
}

TEST_F(CabinetTest, DuplicateMembersAreNotWrittenOverEachOther) {
  // The second member must fail instead of replacing the first. The file is recorded once, so
  // removal still clears the whole folder.
  const std::string cabinet = WriteCabinet({{"firmware.dld", "first"}, {"firmware.dld", "second"}});
  EXPECT_FALSE(Extract(cabinet));
  EXPECT_EQ(test::ReadBytes(temporary_.folder + "/firmware.dld"), "first");
  EXPECT_EQ(temporary_.files.size(), 1u);
  const std::string folder = temporary_.folder;
  RemoveTemporaryFiles(temporary_);
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(CabinetTest, RefusesCabinetsThatUnpackTooLarge) {
  // The header declares one byte over the limit while the data is only 11 bytes. The 9000 extra
  // blocks make the folder claim 9001 blocks of up to 32768 bytes, about 295 million bytes, so
  // that the declared length is not refused merely for exceeding its blocks.
  const std::string cabinet =
      WriteCabinet({{"firmware.dld", "<firmware/>", static_cast<std::uint32_t>(kMaxCabinetBytes + 1)}}, 9000);
  EXPECT_FALSE(Extract(cabinet));
  EXPECT_THAT(error_, HasSubstr("too large"));
  EXPECT_EQ(EntriesIn(temporary_.folder), 0u);
}

TEST_F(CabinetTest, DamagedCabinetFails) {
  std::string bytes = CabinetBytes({{"firmware.dld", "<firmware/>"}});
  // Shorter than the 36-byte header, though the signature at the start is intact.
  bytes.resize(30);
  test::WriteBytes(dir_.Path("cut.cab"), bytes);
  EXPECT_FALSE(Extract(dir_.Path("cut.cab")));
  EXPECT_FALSE(error_.empty());
}

TEST_F(CabinetTest, FindsThePackageOnlyAsARegularFileAtTheTop) {
  // The name matches in any letter case, and the path found keeps the spelling on disk.
  ASSERT_TRUE(Extract(WriteCabinet({{"FIRMWARE.DLD", "<firmware/>"}})));
  EXPECT_EQ(FindUnpackedPackage(temporary_), temporary_.folder + "/FIRMWARE.DLD");
  RemoveTemporaryFiles(temporary_);
  // Neither a firmware.dld in a subfolder nor another .dld at the top may be taken for the
  // package.
  ASSERT_TRUE(Extract(WriteCabinet({{"sub\\firmware.dld", "<firmware/>"}, {"other.dld", "x"}})));
  EXPECT_EQ(FindUnpackedPackage(temporary_), "");
}

TEST_F(CabinetTest, RemovingLeavesWhatItDidNotMake) {
  ASSERT_TRUE(Extract(WriteCabinet({{"firmware.dld", "<firmware/>"}, {"hex\\a.hex", "A"}})));
  const std::string folder = temporary_.folder;
  // This file is not in the recorded list, so it has to survive, and with it the folders above it.
  test::WriteBytes(folder + "/hex/user.txt", "kept");
  RemoveTemporaryFiles(temporary_);
  EXPECT_EQ(test::ReadBytes(folder + "/hex/user.txt"), "kept");
  EXPECT_FALSE(fs::exists(folder + "/hex/a.hex"));
  EXPECT_FALSE(fs::exists(folder + "/firmware.dld"));
}

// ---- folders left by a run that died

TEST_F(CabinetTest, AFolderIsRemovedAtTheNextStartOnlyOnceItsOwnerIsGone) {
  const std::string cabinet = WriteCabinet({{"firmware.dld", "<firmware/>"}, {"hex\\a.hex", "A"}});
  // The owner is a separate process, because the test needs its lock to vanish the way it does
  // when a program dies.
  qztest::BlockingChild owner([&](qztest::ChildLink& link) {
    TemporaryFiles mine;
    std::string error;
    if (!MakeExtractionFolder(cabinet, mine) || !ExtractCabinet(cabinet, mine, error)) return 1;
    link.Ready(mine.folder);
    link.WaitForRelease();
    return 0;
  });
  const std::optional<std::string> folder = owner.WaitReady();
  ASSERT_TRUE(folder);
  ASSERT_TRUE(fs::exists(*folder + "/hex/a.hex"));
  EXPECT_EQ(RemoveStaleTemporaryFolders(), 0);  // its owner is alive
  EXPECT_TRUE(fs::exists(*folder + "/hex/a.hex"));

  // A killed process runs no destructors, so the folder stays, but the system releases its flock.
  // That free lock is what tells the next start that the owner is gone.
  owner.Kill();  // ended without cleaning up
  EXPECT_EQ(RemoveStaleTemporaryFolders(), 1);
  EXPECT_FALSE(fs::exists(*folder));
  EXPECT_EQ(EntriesIn(dir_.Path("tmp")), 0u);
}

TEST_F(CabinetTest, OnlyThisKitsMarkedFoldersOfThisUserWithAFreeLockAreRemoved) {
  test::WriteBytes(dir_.Path("outside.txt"), "outside");
  fs::create_directories(dir_.Path("pkg"));
  struct Case {
    const char* what;
    // The folder to look at afterwards; in the link case this is the link's target, not the link.
    std::function<std::string()> make;  // the folder
    bool removed;
  };
  // Declared outside the loop so that the lock is still held while the removal runs.
  FolderLock held;
  // Each case starts from a folder that would be removed and changes one thing. A removable name
  // ends in six characters, as in "Ab3xY9"; "toolong" has seven.
  const std::vector<Case> cases = {
      {"left by a run that died", [&] { return LeftFolder("fw_extracted.Ab3xY9"); }, true},
      {"a link below is removed, not followed",
       [&] {
         const std::string f = LeftFolder("fw_extracted.LinkIn");
         // One link to a file and one to a folder; the checks on outside.txt and pkg in the loop
         // show that their targets survive.
         fs::create_symlink(dir_.Path("outside.txt"), f + "/hex/link.txt");
         fs::create_directory_symlink(dir_.Path("pkg"), f + "/pkgdir");
         return f;
       },
       true},
      {"not marked",
       [&] {
         const std::string f = LeftFolder("fw_extracted.NoMark");
         fs::remove(f + "/" + kMark);
         return f;
       },
       false},
      {"another name", [&] { return LeftFolder("fw_extracted.toolong"); }, false},
      {"another name", [&] { return LeftFolder("fw_unpacked.Ab3xY9"); }, false},
      {"open to others",
       [&] {
         const std::string f = LeftFolder("fw_extracted.Open77");
         ::chmod(f.c_str(), 0755);
         return f;
       },
       false},
      {"in use: its lock is held",
       [&] {
         const std::string f = LeftFolder("fw_extracted.InUse1");
         // A flock belongs to the open file description, so this lock also blocks a second open of
         // the folder within the same process.
         held = FolderLock(::open(f.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
         ::flock(held.fd(), LOCK_EX);
         return f;
       },
       false},
      {"a link named like a folder",
       [&] {
         const std::string f = LeftFolder("real_kept.Ab3xY9");
         fs::create_directory_symlink(f, dir_.Path("tmp/fw_extracted.Linked"));
         return f;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = c.make();
    // The return value is not checked here; what counts is which folder still exists.
    RemoveStaleTemporaryFolders();
    EXPECT_EQ(fs::exists(folder), !c.removed) << folder;
    if (!c.removed) {
      EXPECT_TRUE(fs::exists(folder + "/hex/a.hex"));
    }
    EXPECT_EQ(test::ReadBytes(dir_.Path("outside.txt")), "outside");
    EXPECT_TRUE(fs::exists(dir_.Path("pkg")));
  }
}

TEST_F(CabinetTest, AnotherUsersFolderIsLeftAlone) {
  // Root could delete the folder whoever owns it, so its survival shows that the owner is checked
  // and not just that a deletion failed.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
  const std::string folder = LeftFolder("fw_extracted.Theirs");
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  EXPECT_EQ(RemoveStaleTemporaryFolders(), 0);
  EXPECT_TRUE(fs::exists(folder + "/hex/a.hex"));
}

TEST_F(CabinetTest, AnUnpackingFolderIsMarkedAndLockedWhileInUse) {
  ASSERT_TRUE(Extract(WriteCabinet({{"firmware.dld", "<firmware/>"}})));
  EXPECT_TRUE(fs::is_regular_file(temporary_.folder + "/" + kMark));
  // A fresh open is needed: a duplicate of the locked descriptor would share its lock, and the
  // attempt below would succeed.
  const int other = ::open(temporary_.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "the lock is held";
  RemoveTemporaryFiles(temporary_);
  ::close(other);
  EXPECT_EQ(EntriesIn(dir_.Path("tmp")), 0u);
}

}  // namespace
}  // namespace jorvekt
