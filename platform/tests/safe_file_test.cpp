/*
 * Checks how the plat calls write files, make folders and keep logs when something is already at
 * the name. Writers of whole files fill a temporary file beside the target and put it in the
 * target's place on commit, so a link or second hard link there is replaced and the old content
 * outlasts a failure. Calls that open a file in place refuse links, and calls that make a new file
 * refuse a name that is taken. Logs are written in place up to a byte limit. The tests work in
 * real temporary folders, set the umask themselves where modes matter, and use child processes as
 * writers that died or are still at work.
 */
#include "platform/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/testsupport/qz_testsupport.h"

namespace {

using qztest::PermissionsOf;
using qztest::PlantedLink;
using qztest::ScopedUmask;
using qztest::TempDir;

using qztest::ReadFile;

// Plants content without the calls under test. It follows links and leaves an existing file's mode
// as it is, which is just what the tested writers must not be confused with.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Sorted because readdir promises no order, and with hidden names included, since the temporary
// files begin with a dot. A folder that cannot be opened gives an empty list.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  while (const dirent* e = d ? ::readdir(d) : nullptr) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (d) ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// Looks at the name itself, so a link gives its own inode and not its target's. 0 stands for a
// name that cannot be looked up.
ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// ---- whole-file writers: a link at the name is replaced -----------------------

struct ReplaceCase {
  const char* name;
  // Whether the planted link names an existing file or nothing.
  PlantedLink::Target target;
  mode_t mode;
  // Writes "new text" to path with mode; false with *error on failure.
  std::function<bool(const TempDir&, const std::string&, mode_t, std::string*)> write;
};

bool ByWholeFile(const TempDir&, const std::string& path, mode_t mode, std::string* error) {
  return plat::WriteWholeFile(path, "new text", mode, error);
}

bool ByStream(const TempDir&, const std::string& path, mode_t mode, std::string* error) {
  plat::ReplacingFile file;
  // The chain stops at the first failure, and without Commit the target keeps its content. Two
  // writes show that the parts are joined.
  const bool ok = file.Open(path, mode) && file.Write("new ") && file.Write("text") && file.Commit();
  if (!ok) *error = file.error();
  return ok;
}

bool ByCopy(const TempDir& dir, const std::string& path, mode_t mode, std::string* error) {
  WriteFile(dir.Path("source.bin"), "new text");
  // true allows an existing name to be replaced; the SafeFileNew test below passes false and
  // expects a failure there.
  return plat::CopyFile(dir.Path("source.bin"), path, true, mode, error);
}

TEST(SafeFileReplace, LinkAtTheNameIsReplacedAndItsTargetStaysAsItWas) {
  const std::vector<ReplaceCase> cases = {
      {"whole file, link to a file", PlantedLink::Target::kExisting, 0600, ByWholeFile},
      {"whole file, dangling link", PlantedLink::Target::kMissing, 0644, ByWholeFile},
      {"stream, link to a file", PlantedLink::Target::kExisting, 0644, ByStream},
      {"stream, dangling link", PlantedLink::Target::kMissing, 0600, ByStream},
      {"copy, link to a file", PlantedLink::Target::kExisting, 0600, ByCopy},
      {"copy, dangling link", PlantedLink::Target::kMissing, 0644, ByCopy},
  };
  // With no bits masked, the mode found on the file is exactly the one the writer set, so the
  // umask cannot hide a mode that is too wide.
  ScopedUmask open(0);
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, because the names in it are the same.
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.Path("other").c_str(), 0755), 0);
    PlantedLink link(dir.Path("settings.dat"), dir.Path("other/victim"), c.target);
    ASSERT_TRUE(link.ok());
    std::string error;
    EXPECT_TRUE(c.write(dir, link.linkPath(), c.mode, &error)) << error;
    EXPECT_TRUE(link.TargetUntouched());
    EXPECT_TRUE(link.ReplacedByFile());
    EXPECT_EQ(ReadFile(link.linkPath()), "new text");
    EXPECT_EQ(PermissionsOf(link.linkPath()), static_cast<int>(c.mode));
  }
}

TEST(SafeFileReplace, NewFileGetsTheModeAskedForUnderTheUmask) {
  TempDir dir;
  {
    ScopedUmask open(0);
    ASSERT_TRUE(plat::WriteWholeFile(dir.Path("private"), "x", plat::kPrivateFileMode));
    ASSERT_TRUE(plat::WriteWholeFile(dir.Path("shared"), "x", plat::kSharedFileMode));
  }
  {
    ScopedUmask usual(022);
    // The umask still counts: 0666 without the bits of 022 is 0644. A writer that set the full
    // mode after creating the file would leave 0666.
    ASSERT_TRUE(plat::WriteWholeFile(dir.Path("asked-0666"), "x", 0666));
  }
  EXPECT_EQ(PermissionsOf(dir.Path("private")), 0600);
  EXPECT_EQ(PermissionsOf(dir.Path("shared")), 0644);
  EXPECT_EQ(PermissionsOf(dir.Path("asked-0666")), 0644);
}

TEST(SafeFileReplace, OwnFileIsReplacedByANewOneWithItsPermissions) {
  TempDir dir;
  const std::string path = dir.Path("journal.bin");
  WriteFile(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const ino_t before = InodeOf(path);
  // Although 0600 is asked for, the user's own existing file passes on its mode 0640. The mode
  // argument counts for a new name, for a link that is replaced and for another user's file.
  ASSERT_TRUE(plat::WriteWholeFile(path, "new", 0600));
  EXPECT_EQ(ReadFile(path), "new");
  // Old and new file exist side by side until the swap, so the new one cannot have been given the
  // old inode number.
  EXPECT_NE(InodeOf(path), before);
  EXPECT_EQ(PermissionsOf(path), 0640);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"journal.bin"});  // no temporary file left
}

TEST(SafeFileReplace, HardLinkedFileIsReplacedNotWrittenThrough) {
  TempDir dir;
  WriteFile(dir.Path("victim"), "victim");
  // Both names now stand for one inode, so writing in place through histlog.txt would change
  // victim as well.
  ASSERT_EQ(::link(dir.Path("victim").c_str(), dir.Path("histlog.txt").c_str()), 0);
  ASSERT_TRUE(plat::WriteWholeFile(dir.Path("histlog.txt"), "history", 0644));
  EXPECT_EQ(ReadFile(dir.Path("victim")), "victim");
  EXPECT_EQ(ReadFile(dir.Path("histlog.txt")), "history");
}

TEST(SafeFileReplace, AnotherUsersFileGetsTheModeAskedFor) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  TempDir dir;
  const std::string path = dir.Path("micini.dat");
  WriteFile(path, "theirs");
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  ScopedUmask open(0);
  // Here the existing mode is not passed on: with 0666 taken over from a stranger's file,
  // everybody could write to the new one.
  ASSERT_TRUE(plat::WriteWholeFile(path, "mine", 0600));
  EXPECT_EQ(PermissionsOf(path), 0600);
}

TEST(SafeFileReplace, FailuresLeaveTheTargetAndNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.Path("state.qzs");
  WriteFile(path, "old");
  {
    // Leaving this block destroys the writer, which has to remove its temporary file by itself.
    plat::ReplacingFile file;
    ASSERT_TRUE(file.Open(path, 0644));
    ASSERT_TRUE(file.Write("half of the new"));
  }  // never committed
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"state.qzs"});

  ASSERT_EQ(::mkdir(dir.Path("folder").c_str(), 0755), 0);
  std::string error;
  EXPECT_FALSE(plat::WriteWholeFile(dir.Path("folder"), "x", 0644, &error));
  // The error is the path, a colon and the system's text, and it names the target the caller gave,
  // not the temporary file.
  EXPECT_EQ(error, dir.Path("folder") + ": Is a directory");
  EXPECT_FALSE(plat::WriteWholeFile(dir.Path("missing/x"), "x", 0644, &error));
  EXPECT_EQ(error, dir.Path("missing/x") + ": No such file or directory");
  // An empty path has to fail too; its error text is left open.
  EXPECT_FALSE(plat::WriteWholeFile("", "x", 0644, &error));
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"folder", "state.qzs"}));
}

// Run by a user who may not write it (root drops to nobody in a child).
TEST(SafeFileReplace, ReadOnlyFileIsNotReplaced) {
  TempDir dir;
  // Everybody may create and rename in this folder. A rename asks for rights on the folder and not
  // on the file it replaces, so the refusal has to come from a check of the file's own mode.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const std::string path = dir.Path("kept.dat");
  const int status = qztest::RunInChild([&] {
    // 100 and 101 mean that the preparation failed; 1 and 2 are failures of the writer itself.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 100;
    // Written after root is dropped, so the file belongs to the user who then tries to replace it,
    // and just its mode 0444 stands in the way.
    WriteFile(path, "old");
    if (::chmod(path.c_str(), 0444) != 0) return 101;
    std::string error;
    if (plat::WriteWholeFile(path, "new", 0644, &error)) return 1;
    return error == path + ": Permission denied" ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile(path), "old");
}

// A writer that died leaves its temporary file, of the kit's naming and
// held by nobody; the next writer of the same file removes it. Temporary
// files of live writers, of other files, links and a user's look-alike
// files stay.
TEST(SafeFileReplace, TemporaryFileOfAWriterThatDiedIsRemovedByTheNext) {
  TempDir dir;
  const std::string path = dir.Path("state.qzs");
  WriteFile(path, "old");
  const int died = qztest::RunInChild([&] {
    plat::ReplacingFile file;
    if (!file.Open(path, 0644) || !file.Write("half")) return 1;
    _exit(0);  // no Discard: as if killed
  });
  ASSERT_EQ(died, 0);
  std::vector<std::string> left = Names(dir.path());
  ASSERT_EQ(left.size(), 2u);
  // A dot sorts before a letter, so the hidden temporary file comes first and state.qzs second.
  const std::string abandoned = left[0];
  ASSERT_EQ(abandoned.rfind(".state.qzs.qztmp-", 0), 0u) << abandoned;

  qztest::BlockingChild live([&](qztest::ChildLink& link) {
    plat::ReplacingFile file;
    if (!file.Open(path, 0644)) return 1;
    link.Ready("writing");
    link.WaitForRelease();
    return file.Write("from the live writer") && file.Commit() ? 0 : 2;
  });
  // From here on the live writer's temporary file is known to exist, and the child holds it until
  // Release.
  ASSERT_EQ(live.WaitReady(), "writing");
  std::string liveTemporary;
  // Names are filtered and not counted, because the live writer is itself a next writer of this
  // file and may have removed the abandoned one in its Open.
  for (const std::string& name : Names(dir.path()))
    if (name != abandoned && name != "state.qzs") liveTemporary = name;
  ASSERT_FALSE(liveTemporary.empty());

  // Each name misses the pattern for this target in one detail: uppercase digits, eleven digits
  // instead of twelve, another ending, another file's name, no leading dot.
  const std::vector<std::string> others = {".state.qzs.qztmp-0123456789AB", ".state.qzs.qztmp-0123456789a",
                                           ".state.qzs.backup", ".other.qzs.qztmp-0123456789ab",
                                           "state.qzs.qztmp-0123456789ab"};
  for (const std::string& name : others) WriteFile(dir.Path(name), "keep");
  WriteFile(dir.Path("victim"), "keep");
  // This name fits the pattern completely and is passed over because it is a link. Neither the
  // link nor the file it names may go.
  ASSERT_EQ(::symlink("victim", dir.Path(".state.qzs.qztmp-00000000abcd").c_str()), 0);

  std::string error;
  ASSERT_TRUE(plat::WriteWholeFile(path, "new", 0644, &error)) << error;
  // The complete listing is compared, so the abandoned file has to be missing from it and nothing
  // else may be.
  std::vector<std::string> expected = others;
  expected.insert(expected.end(), {liveTemporary, ".state.qzs.qztmp-00000000abcd", "state.qzs", "victim"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(dir.path()), expected);
  for (const std::string& name : others) EXPECT_EQ(ReadFile(dir.Path(name)), "keep") << name;
  EXPECT_EQ(ReadFile(dir.Path("victim")), "keep");

  // The live writer commits last, so its text replaces the one just written. That also proves its
  // temporary file was still usable after the other writer had tidied up.
  EXPECT_EQ(live.Release(), 0);
  EXPECT_EQ(ReadFile(path), "from the live writer");
}

// A program's start removes what writers of the kit that died left, for
// every file of the kit's folders (root, two levels below), and nothing
// else: temporary files of live writers, look-alikes, links, files deeper
// down or behind a link to a folder stay.
TEST(SafeFileReplace, KitStartRemovesTheTemporariesOfEveryWriterThatDied) {
  TempDir kit;
  TempDir outside;
  // deep lies three levels below the root, one more than the tidying goes down.
  for (const char* folder : {"mic", "Data/states/deep"}) std::filesystem::create_directories(kit.Path(folder));
  ASSERT_EQ(::symlink(outside.path().c_str(), kit.Path("linked").c_str()), 0);
  // Killed writers: each leaves its temporary file, held by nobody.
  for (const char* target : {"kyr.ini", "mic/fluochr.dat", "Data/Restoring.ini", "Data/states/a.QZS",
                             "Data/states/deep/b.ini", "linked/kyr.ini"}) {
    const int died = qztest::RunInChild([&] {
      plat::ReplacingFile file;
      // The target linked/kyr.ini puts its temporary file into the outside folder. Writing through
      // a linked folder is allowed; it is the tidying that must not go there.
      if (!file.Open(kit.Path(target), 0644) || !file.Write("half")) return 1;
      _exit(0);  // no Discard: as if killed
    });
    ASSERT_EQ(died, 0) << target;
  }
  qztest::BlockingChild live([&](qztest::ChildLink& link) {
    plat::ReplacingFile file;
    if (!file.Open(kit.Path("mic/turret.dat"), 0644)) return 1;
    link.Ready("writing");
    link.WaitForRelease();
    return file.Write("from the live writer") && file.Commit() ? 0 : 2;
  });
  ASSERT_EQ(live.WaitReady(), "writing");
  // Near misses of the pattern, among them uppercase digits, eleven digits, no leading dot, no
  // name before the ending and an underscore for the dash. victim is the file that the link
  // planted below names.
  const std::vector<std::string> kept = {"mic/.fluochr.dat.qztmp-0123456789AB", "mic/.fluochr.dat.qztmp-0123456789a",
                                         "mic/fluochr.dat.qztmp-0123456789ab", "mic/..qztmp-0123456789ab",
                                         "mic/.fluochr.dat.backup",            "Data/.qztmp-0123456789ab",
                                         "mic/.fluochr.dat.backup-0123456789ab", "mic/.fluochr.dat.qztmp_0123456789ab",
                                         "victim"};
  for (const std::string& name : kept) WriteFile(kit.Path(name), "keep");
  ASSERT_EQ(::symlink("../victim", kit.Path("mic/.link.dat.qztmp-00000000abcd").c_str()), 0);

  // The regular files of the writers' naming in a folder.
  const auto writers = [&](const char* folder) {
    std::vector<std::string> found;
    for (const std::string& name : Names(kit.Path(folder))) {
      // mark is where the ending begins. Its 7 characters and 12 hex digits make 19, so the name
      // has to stop there, and mark > 1 asks for at least one character after the leading dot. For
      // .turret.dat and its ending mark is 11, the whole name has 30 characters, and .turret.dat
      // is what is kept.
      const std::size_t mark = name.rfind(".qztmp-");
      struct stat st {};
      if (name[0] == '.' && mark != std::string::npos && mark > 1 && name.size() == mark + 19 &&
          name.find_first_not_of("0123456789abcdef", mark + 7) == std::string::npos &&
          ::lstat(kit.Path(folder + std::string("/") + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
        found.push_back(name.substr(0, mark));
    }
    return found;
  };
  // Makes sure there is something to remove; without it the empty lists expected below would prove
  // nothing.
  ASSERT_EQ(writers("mic").size(), 2u) << "the dead writer's and the live writer's";

  // Runs while the live writer still holds its file, and reports nothing itself, so the folders
  // are listed to see what it did.
  plat::RemoveAbandonedKitTemporaries(kit.path());
  // What remains is the live writer's file in mic, the one too deep and the one behind the linked
  // folder.
  const struct {
    const char* folder;
    std::vector<std::string> left;
  } expected[] = {{".", {}},          {"mic", {".turret.dat"}},          {"Data", {}}, {"Data/states", {}},
                  {"Data/states/deep", {".b.ini"}}, {"linked", {".kyr.ini"}}};
  for (const auto& e : expected) EXPECT_EQ(writers(e.folder), e.left) << e.folder;
  for (const std::string& name : kept) EXPECT_EQ(ReadFile(kit.Path(name)), "keep") << name;
  struct stat st {};
  // lstat, because the link itself has to be there still; stat would answer for victim.
  EXPECT_EQ(::lstat(kit.Path("mic/.link.dat.qztmp-00000000abcd").c_str(), &st), 0);

  // The commit comes only now, so it can succeed only if the live writer's temporary file is still
  // in place.
  EXPECT_EQ(live.Release(), 0);
  EXPECT_EQ(ReadFile(kit.Path("mic/turret.dat")), "from the live writer");
}

// ---- in-place writers: a link is refused ---------------------------------------

TEST(SafeFileInPlace, LinksAndOddFilesAreRefusedWithAClearError) {
  struct Case {
    const char* name;
    std::function<bool(const TempDir&, const std::string&)> plant;  // at path
    // What the error says after the path and a colon.
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"link to a file",
       [](const TempDir& d, const std::string& p) {
         WriteFile(d.Path("victim"), "victim");
         return ::symlink(d.Path("victim").c_str(), p.c_str()) == 0;
       },
       "is a symbolic link; it is not followed"},
      {"dangling link",
       [](const TempDir& d, const std::string& p) { return ::symlink(d.Path("victim").c_str(), p.c_str()) == 0; },
       "is a symbolic link; it is not followed"},
      {"second name of a file",
       [](const TempDir& d, const std::string& p) {
         WriteFile(d.Path("victim"), "victim");
         return ::link(d.Path("victim").c_str(), p.c_str()) == 0;
       },
       "has further hard links"},
      {"pipe", [](const TempDir&, const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
       "is not a regular file"},
      {"folder", [](const TempDir&, const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0; },
       "Is a directory"},
  };
  // O_TRUNC is the hardest of the three: the refusal has to come before the file is emptied, or
  // victim would lose its text through the link or its second name.
  for (const int flags : {O_WRONLY | O_APPEND, O_WRONLY | O_TRUNC, O_RDWR}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", flags " + std::to_string(flags));
      TempDir dir;
      const std::string path = dir.Path("traffic.log");
      ASSERT_TRUE(c.plant(dir, path));
      std::string error;
      // A plain open of a pipe for writing waits until somebody reads from it, so for the pipe
      // case the return of this call is itself part of the check.
      const int fd = plat::OpenWithoutLinks(path, flags, 0644, &error);
      EXPECT_EQ(fd, -1);
      if (fd >= 0) ::close(fd);
      EXPECT_EQ(error, path + ": " + c.reason);
      const std::string victim = dir.Path("victim");
      // Some cases plant no victim. For the dangling link it must still be missing: had the open
      // created it through the link, it would be found here empty and the comparison would fail.
      if (::access(victim.c_str(), F_OK) == 0) {
        EXPECT_EQ(ReadFile(victim), "victim");
      }
    }
  }
}

TEST(SafeFileInPlace, MissingFileIsCreatedWithTheModeAndAFileIsAppendedOrEmptied) {
  ScopedUmask open(0);
  TempDir dir;
  const std::string path = dir.Path("lines.log");
  // The flags do not contain O_CREAT, yet a missing file is made, with the mode given.
  int fd = plat::OpenWithoutLinks(path, O_WRONLY | O_APPEND, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "one\n", 4), 4);
  ::close(fd);
  EXPECT_EQ(PermissionsOf(path), 0644);
  // fd is set inside the check so that the same descriptor is tested and then written to.
  // Close-on-exec keeps the open file from passing to programs this process starts.
  EXPECT_EQ(::fcntl(fd = plat::OpenWithoutLinks(path, O_WRONLY | O_APPEND, 0600), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  ASSERT_EQ(::write(fd, "two\n", 4), 4);
  ::close(fd);
  EXPECT_EQ(ReadFile(path), "one\ntwo\n");
  EXPECT_EQ(PermissionsOf(path), 0644);  // an existing file keeps its mode

  fd = plat::OpenWithoutLinks(path, O_WRONLY | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // The descriptor handed out must be in blocking mode, whatever the open itself used.
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  ::close(fd);
  EXPECT_EQ(ReadFile(path), "");

  fd = plat::OpenWithoutLinks(dir.Path("x.lock"), O_RDWR, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(PermissionsOf(dir.Path("x.lock")), 0600);
}

TEST(SafeFileNew, ExistingNamesAndLinksAreNeverWritten) {
  ScopedUmask open(0);
  TempDir dir;
  PlantedLink dangling(dir.Path("notes.txt"), dir.Path("created-through-link"), PlantedLink::Target::kMissing);
  ASSERT_TRUE(dangling.ok());
  std::string error;
  // The name counts as taken although it leads nowhere. A check that follows links would call it
  // absent, and a plain creating open would then make the link's target.
  EXPECT_EQ(plat::CreateNewFile(dangling.linkPath(), 0644, &error), -1);
  EXPECT_EQ(error, dangling.linkPath() + ": File exists");
  EXPECT_TRUE(dangling.TargetUntouched());

  WriteFile(dir.Path("source"), "copied");
  EXPECT_FALSE(plat::CopyFile(dir.Path("source"), dangling.linkPath(), false, 0644, &error));
  EXPECT_TRUE(dangling.TargetUntouched());
  EXPECT_TRUE(dangling.LinkKept());

  ASSERT_EQ(::chmod(dir.Path("source").c_str(), 0640), 0);
  // With kSourceMode the copy takes its mode from the source, here 0640.
  ASSERT_TRUE(plat::CopyFile(dir.Path("source"), dir.Path("copy"), false, plat::kSourceMode, &error)) << error;
  EXPECT_EQ(ReadFile(dir.Path("copy")), "copied");
  EXPECT_EQ(PermissionsOf(dir.Path("copy")), 0640);
  // With replacing off, the copy made just before is a taken name as well.
  EXPECT_FALSE(plat::CopyFile(dir.Path("source"), dir.Path("copy"), false, 0644, &error));
  // Replacing is allowed here, so the missing source is the sole reason to fail. The error names
  // the source, and nothing may appear under the new name.
  EXPECT_FALSE(plat::CopyFile(dir.Path("absent"), dir.Path("copy2"), true, 0644, &error));
  EXPECT_EQ(error, dir.Path("absent") + ": No such file or directory");
  EXPECT_EQ(::access(dir.Path("copy2").c_str(), F_OK), -1);

  const int fd = plat::CreateNewFile(dir.Path("fresh"), 0600, &error);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(PermissionsOf(dir.Path("fresh")), 0600);
}

// ---- folders and copies: modes whatever the umask ---------------------------

// Folders the kit makes are 0755 at most and copies 0644 at most, even
// with umask 000 and a source others may write.
TEST(SafeFileModes, FoldersAndCopiesAreNeverOpenToOthersWhateverTheUmask) {
  ScopedUmask open(000);
  qztest::TestEnv env;
  const TempDir& dir = env.dir();
  // make runs one way of getting a folder, made is the folder whose mode is then read. The kit
  // path row has a backslash as separator, which MakeDirectory has to take as a step into dir and
  // not as part of a name.
  const struct {
    const char* name;
    std::function<bool()> make;
    std::string made;
    mode_t mode;
  } folders[] = {
      {"MakeFolder", [&] { return plat::MakeFolder(dir.Path("shared")); }, dir.Path("shared"), 0755},
      {"private MakeFolder", [&] { return plat::MakeFolder(dir.Path("own"), plat::kPrivateFolderMode); },
       dir.Path("own"), 0700},
      {"kit path folder", [&] { return plat::MakeDirectory(dir.path() + "\\LOG"); }, dir.Path("LOG"), 0755},
      {"registry file's folders",
       [&] {
         // Neither a nor a/b exists, so writing the registry has to make both. The mode of a is
         // checked in this row and that of a/b by the loop.
         qztest::ScopedEnv file("QZ_REGISTRY", dir.Path("a/b/registry.ini").c_str());
         plat::reg::HKey key = nullptr;
         const bool made = plat::reg::CreateKey(plat::reg::kLocalMachine, "SOFTWARE\\Test", &key) == plat::reg::kOk &&
                           plat::reg::SetValue(key, "v", plat::reg::kTypeString, "x", 2) == plat::reg::kOk;
         if (key != nullptr) plat::reg::CloseKey(key);
         return made && PermissionsOf(dir.Path("a")) == 0755;
       },
       dir.Path("a/b"), 0755},
  };
  for (const auto& f : folders) {
    SCOPED_TRACE(f.name);
    EXPECT_TRUE(f.make());
    EXPECT_EQ(PermissionsOf(f.made), f.mode);
  }
  EXPECT_TRUE(plat::MakeFolder(dir.Path("shared")));  // there already
  WriteFile(dir.Path("plain"), "");
  // A regular file at the name is a failure and is not taken for a folder that is there already.
  EXPECT_FALSE(plat::MakeFolder(dir.Path("plain")));

  // The expected mode is the source's, limited to the bits of 0644: 0777 becomes 0644, while 0600
  // and 0640 have no bits beyond it and stay. Replacing or making a new file gives the same
  // result.
  const struct {
    mode_t source;
    bool replace;
    mode_t copy;
  } copies[] = {{0666, true, 0644}, {0666, false, 0644}, {0777, true, 0644}, {0600, true, 0600}, {0640, false, 0640}};
  int n = 0;
  for (const auto& c : copies) {
    SCOPED_TRACE(::testing::Message() << std::oct << c.source << (c.replace ? " replacing" : " new"));
    const std::string from = dir.Path("from" + std::to_string(n));
    // n moves on here, after both names of the pair have used the same number.
    const std::string to = dir.Path("to" + std::to_string(n++));
    WriteFile(from, "data");
    ASSERT_EQ(::chmod(from.c_str(), c.source), 0);
    std::string error;
    ASSERT_TRUE(plat::CopyFile(from, to, c.replace, plat::kSourceMode, &error)) << error;
    EXPECT_EQ(PermissionsOf(to), c.copy);
    EXPECT_EQ(ReadFile(to), "data");
  }
}

}  // namespace

// ---- logs written in place, up to a size limit ---------------------------------

TEST(LimitedLog, GrowsToItsLimitThenEndsWithItsStopLineAndTakesNothingMore) {
  TempDir dir;
  const std::string path = dir.Path("traffic.log");
  {
    // The limit of 10 applies to the entries and not to the stop line: 5 and 4 bytes make 9, the
    // next 2 would make 11. The file therefore ends as 9 bytes of entries and the 9 bytes of the
    // stop line.
    plat::LimitedLog log(plat::OpenWithoutLinks(path, O_WRONLY, 0644), 10, "stopped\r\n");
    log.Append("12345");
    log.Append("6789");
    EXPECT_FALSE(log.stopped());
    log.Append("ab");  // would make 11 bytes: the stop line in its place
    EXPECT_TRUE(log.stopped());
    // One byte would still fit, as 9 and 1 make 10, but after the stop nothing more is taken, so
    // the stop line remains the last one.
    log.Append("c");
    log.Append("");
  }
  EXPECT_EQ(ReadFile(path), "123456789stopped\r\n");
  {
    plat::LimitedLog exact(plat::OpenWithoutLinks(path, O_WRONLY | O_TRUNC, 0644), 4, "stopped\r\n");
    exact.Append("1234");
    EXPECT_FALSE(exact.stopped()) << "the limit itself is reached, not passed";
    // The stop line is written when an entry goes past the limit, not when one reaches it.
    exact.Append("5");
  }
  EXPECT_EQ(ReadFile(path), "1234stopped\r\n");
  EXPECT_EQ(plat::LogLimitText(plat::kTrafficLogLimit), "Log stopped: it has reached its limit of 16777216 bytes.");
}

// The log of one program run: one file across every open of its key, its
// limit counted over all of them; a file that is gone or was replaced under
// its name is never written to again, a new one is begun; a name another
// file has is passed over, one a link has ends the search.
TEST(RunLog, OneFileForEveryOpenOfItsKeyWhileItIsThere) {
  TempDir dir;
  int made = 0;
  // Returns the function that gives a name for each variant, such as a1.log, and counts its calls
  // in made. stem is captured by value because it is gone once names has returned; dir and made
  // live as long as the test.
  const auto names = [&](const std::string& stem) {
    return [&, stem](int variant) {
      ++made;
      return dir.Path(stem + std::to_string(variant) + ".log");
    };
  };
  auto first = plat::OpenRunLog(dir.Path("key a"), names("a"), 3, 0644, 12, "stopped\n");
  ASSERT_NE(first, nullptr);
  first->Append("12345");
  // Ends the first open, so the second has to find the file through its key and not through a
  // living object.
  first.reset();
  auto again = plat::OpenRunLog(dir.Path("key a"), names("a"), 3, 0644, 12, "stopped\n");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(made, 1) << "the second open looks for no name";
  again->Append("6789");
  again->Append("abcd");  // 13 bytes over both opens
  EXPECT_EQ(ReadFile(dir.Path("a1.log")), "123456789stopped\n");
  // Nothing is appended through this third open, yet it is stopped from the start: the stop
  // outlasts the object that wrote the stop line.
  EXPECT_TRUE(plat::OpenRunLog(dir.Path("key a"), names("a"), 3, 0644, 12, "stopped\n")->stopped());

  // Another key, and a name another file has: the next variant.
  WriteFile(dir.Path("b1.log"), "someone else's");
  auto other = plat::OpenRunLog(dir.Path("key b"), names("b"), 3, 0644, 100, "stopped\n");
  ASSERT_NE(other, nullptr);
  other->Append("b");
  EXPECT_EQ(ReadFile(dir.Path("b1.log")), "someone else's");
  EXPECT_EQ(ReadFile(dir.Path("b2.log")), "b");

  // Removed, or replaced by another file: begun again, the old one untouched.
  ::unlink(dir.Path("b2.log").c_str());
  // The log object lives to the end of the statement, so it is gone before the file is read.
  // b2.log is free again while b1.log is still another's, so the same name is begun anew.
  plat::OpenRunLog(dir.Path("key b"), names("b"), 3, 0644, 100, "stopped\n")->Append("after removal");
  EXPECT_EQ(ReadFile(dir.Path("b2.log")), "after removal");
  ::rename(dir.Path("b2.log").c_str(), dir.Path("kept.log").c_str());
  // Same name, another file. The key has to stand for the file itself and not for its name, or the
  // next entry would land in this one.
  WriteFile(dir.Path("b2.log"), "a new file");
  plat::OpenRunLog(dir.Path("key b"), names("b"), 3, 0644, 100, "stopped\n")->Append("begun again");
  EXPECT_EQ(ReadFile(dir.Path("b2.log")), "a new file");
  EXPECT_EQ(ReadFile(dir.Path("b3.log")), "begun again");
  // This is the very file the key stood for until the rename; it is not followed to its new name.
  EXPECT_EQ(ReadFile(dir.Path("kept.log")), "after removal");

  // A link at the first free name: no log, and the link's target untouched.
  PlantedLink link(dir.Path("c1.log"), dir.Path("victim"), PlantedLink::Target::kExisting);
  ASSERT_TRUE(link.ok());
  EXPECT_EQ(plat::OpenRunLog(dir.Path("key c"), names("c"), 3, 0644, 100, "stopped\n"), nullptr);
  EXPECT_TRUE(link.TargetUntouched());
  // c2.log was free, so it would exist now if the search had gone on past the link.
  EXPECT_FALSE(std::filesystem::exists(dir.Path("c2.log")));
}
