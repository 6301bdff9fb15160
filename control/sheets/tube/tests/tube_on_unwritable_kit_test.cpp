// The tube sheet on a copy of the demo kit that cannot be written, through
// the real logical microscope: read-only (for an unprivileged user; root is
// made one in a child process) or full (a file-size limit that the tube's
// data file does not fit). The eyepiece chosen on the tube's main setup page is
// said not stored, in one box naming the tube's data file, the page shows
// the eyepiece the kit holds, and the file stays as it was.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "control/sheets/testing/session_rig.h"
#include "control/sheets/tube/tube_sheet.h"
#include "control/shell/tests/shell_test_support.h"
#include "platform/testsupport/child_process.h"
#include "platform/testsupport/file_text.h"

namespace {

namespace fs = std::filesystem;
using namespace pelvoran;
using namespace pelvoran::testing;

constexpr uid_t kNobody = 65534;

using qztest::ReadFile;

// Everything below path (and path itself) belongs to the unprivileged user.
void GiveToNobody(const fs::path& path) {
  ::chown(path.c_str(), kNobody, kNobody);
  for (const auto& entry : fs::recursive_directory_iterator(path)) ::chown(entry.path().c_str(), kNobody, kNobody);
}

// The kit's files and folders without write permission.
void MakeReadOnly(const fs::path& root) {
  for (const auto& entry : fs::recursive_directory_iterator(root))
    fs::permissions(entry.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  fs::permissions(root, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

enum class Kit { kReadOnly, kFull };

// In the child: the program's objects on the kit, the eyepiece 16 x chosen;
// the text says what went wrong.
int ChooseSixteenTimes(Kit kit, std::string& text) {
  if (kit == Kit::kReadOnly && ::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
    text = "cannot become the unprivileged user";
    return 1;
  }
  SessionRig rig;
  rig.kyr.PassThrough(rig.production, FakeKyrApi::FunctionNames());
  if (rig.session.Open() != 1) {
    text = "the microscope did not open";
    return 1;
  }
  rig.setupData.Load();
  CTUBEsheet sheet;
  sheet.SetLinks(rig.Links());
  sheet.InitSheet();
  sheet.Create();
  sheet.sheet().SetActivePage(&sheet.gyvSetupPage());  // the demo kit's manual tube
  qzui::ControlView& view = sheet.gyvSetupPage().view();
  if (view.Check(tubeids::kGyvEyepieces[1]) != 1 || rig.Reports() != 0) {
    text = "the kit's 10 x is not shown without a box: " + std::to_string(rig.Reports()) + " boxes";
    for (const auto& box : rig.recorded.messages.shown) text += "\nbox " + box.caption + ": " + box.text;
    for (int i = 0; i < 5; ++i) text += " " + std::to_string(view.Check(tubeids::kGyvEyepieces[i]));
    return 1;
  }
  if (kit == Kit::kFull) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{256, 256};
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  view.UserClick(tubeids::kGyvEyepieces[3]);  // 16 x
  std::uint32_t err = 0;
  rig.production.KyrClo(rig.session.stand, &err);
  rig.session.stand = nullptr;
  const auto& shown = rig.recorded.messages.shown;
  for (const auto& box : shown) text += "box " + box.caption + ": " + box.text + "\n";
  if (shown.size() != 1 || shown[0].text.find("tube_kev2.dat") == std::string::npos) return 2;
  if (view.Check(tubeids::kGyvEyepieces[1]) != 1 || view.Check(tubeids::kGyvEyepieces[3]) != 0) {
    text += "the page does not show the stored 10 x";
    return 3;
  }
  if (rig.setupData.exits[1].magnificationText != "10.0" || rig.setupData.exits[1].constantAdapterName != "VIS_10X") {
    text += "the exit record is not the stored one: " + rig.setupData.exits[1].magnificationText;
    return 4;
  }
  return 0;
}

TEST(TubeOnAnUnwritableKit, AnEyepieceNotStoredIsSaidAndTheStoredOneShown) {
  for (Kit kit : {Kit::kReadOnly, Kit::kFull}) {
    SCOPED_TRACE(kit == Kit::kReadOnly ? "read-only" : "full");
    DemoKitCopy copy(QZ_SOURCE_DIR "/kit");
    ASSERT_TRUE(copy.registered());
    const std::string tubeFile = copy.root + "/mic/tube_kev2.dat";
    const std::string before = ReadFile(tubeFile);
    if (kit == Kit::kReadOnly) {
      if (::geteuid() == 0) {
        // The unprivileged user reaches the test's folder, its registry
        // and locks, and owns the kit it cannot write.
        for (fs::path p = copy.env.dir().path(); p != p.root_path(); p = p.parent_path())
          fs::permissions(p, fs::perms::others_exec, fs::perm_options::add);
        GiveToNobody(copy.env.dir().path());
      }
      MakeReadOnly(copy.root);
    }
    const qztest::ChildOutcome outcome =
        qztest::RunInChildWithText([kit](std::string& text) { return ChooseSixteenTimes(kit, text); });
    EXPECT_EQ(outcome.status, 0) << outcome.text;
    EXPECT_EQ(ReadFile(tubeFile), before) << "the tube's data file as it was";
    fs::permissions(copy.root, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(copy.root))
      fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
  }
}

}  // namespace
