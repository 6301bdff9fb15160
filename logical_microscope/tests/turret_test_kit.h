// Test kit of the objective turret, its position data and the IC turret: a
// KitTest whose fake server also serves the turret tags, the test
// nosepiece data and a directory that refuses profile writes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "logical_microscope/tests/fixtures/fake_turret.h"
#include "logical_microscope/tests/kyr_test_kit.h"

namespace kyrtest {

// While alive, profile writes into the directory fail even for root: the
// directory carries the immutable attribute (no file in it can be created,
// renamed or replaced) or, where that attribute cannot be set, this process
// may write no byte to any file. active() is false when neither was set up.
class WriteProtectedDir {
 public:
  explicit WriteProtectedDir(std::string dir) : dir_(std::move(dir)) {
    immutable_ = SetImmutable(true);
    if (!immutable_) sizeLimited_ = LimitFileSize();
  }
  ~WriteProtectedDir() {
    if (immutable_) SetImmutable(false);
    if (sizeLimited_) {
      ::setrlimit(RLIMIT_FSIZE, &savedLimit_);
      ::sigaction(SIGXFSZ, &savedAction_, nullptr);
    }
  }
  bool active() const { return immutable_ || sizeLimited_; }
  WriteProtectedDir(const WriteProtectedDir&) = delete;
  WriteProtectedDir& operator=(const WriteProtectedDir&) = delete;

 private:
  bool SetImmutable(bool on) const {
    const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
  }
  // A file size limit of 0 binds root too: a write then fails with EFBIG
  // (SIGXFSZ is ignored meanwhile).
  bool LimitFileSize() {
    if (::getrlimit(RLIMIT_FSIZE, &savedLimit_) != 0) return false;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    if (::sigaction(SIGXFSZ, &ignore, &savedAction_) != 0) return false;
    rlimit none = savedLimit_;
    none.rlim_cur = 0;
    if (::setrlimit(RLIMIT_FSIZE, &none) == 0) return true;
    ::sigaction(SIGXFSZ, &savedAction_, nullptr);
    return false;
  }
  std::string dir_;
  bool immutable_ = false;
  bool sizeLimited_ = false;
  rlimit savedLimit_{};
  struct sigaction savedAction_ {};
};

// Nosepiece "Turret": six rows whose hole numbers run against the control
// values (hole 6 has control value 1), so a mix-up of the two columns shows.
inline const char kNosepieceData[] =
    "[TurretGlobal]\n"
    "Description=Test nosepiece\n"
    "[TurretOper]\n"
    "TableLength=6\n"
    "Units=HoleID\n"
    "ControlName=Control\n"
    "TurretID=1\n"
    "InitialControlValue=2\n"
    "ColumnName=HoleID Control Lens Mag Phase DIM Parf Step ICPrism ApertDia FieldDia ConTop LmpSet FocLow FocDip "
    "TLContMeth TLPrefContMeth\n"
    "O1=6,1,731003,6,0,1,45000,4,0,20,35,0,60,0,0,1,1\n"
    "O2=5,2,731005,7,1,1,45000,3,1,30,45,1,80,0,0,3,2\n"
    "O3=4,3,731006,9,0,1,45000,2,2,45,60,1,100,0,0,1,1\n"
    "O4=3,4,731007,12,0,1,45000,2,3,60,70,1,130,0,0,1,1\n"
    "O5=2,5,731009,14,0,0,45000,1,4,80,85,1,170,500,200,1,1\n"
    "O6=1,6,731010,15,0,0,45000,1,5,90,95,1,200,500,200,1,1\n"
    "[Turret2Global]\n"
    "Description=Second nosepiece\n"
    "[Turret2Oper]\n"
    "TableLength=4\n"
    "Units=HoleID\n"
    "ControlName=Control\n"
    "TurretID=2\n"
    "InitialControlValue=1\n"
    "ColumnName=HoleID Control Lens\n"
    "O1=1,1,731001\n"
    "O2=2,2,731002\n"
    "O3=3,3,731004\n"
    "O4=4,4,731008\n";

// Device entry of "Turret2" in the physical file (a peripheral of server
// section "Srv").
inline const char kTurret2Phys[] = "[Turret2]\nDEV=a b M Srv Turret2Global Turret2Oper\n";

class TurretKitTest : public KitTest {
 protected:
  // The kit with the given [Configuration] lines and stand name; the data
  // file holds data; the server map serves every turret tag except those
  // named in omitTags (blank-separated).
  void WriteTurretKit(const std::string& configuration, const std::string& standName = "KEV2",
                      const std::string& data = kNosepieceData, const std::string& omitTags = "") {
    extraPhys = kTurret2Phys;
    WriteKit(configuration, "", standName);
    kit.WriteFile("mic/fake.api", FakeApi() + TurretFakeApiLines(omitTags));
    kit.WriteFile("mic/data.ini", "[Events]\nEnabled=No\n" + data);
  }

  std::string DataDir() const { return kit.root() + "/mic"; }
  std::string DataPath() const { return kit.root() + "/mic/data.ini"; }

  std::string DataText() const {
    std::ifstream in(DataPath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // "module/class/number" of the last error (cleared).
  static std::string LastErrorCode() {
    const ErrorRecord rec = LastError();
    return std::to_string(rec.module) + "/" + std::to_string(rec.errClass) + "/" + std::to_string(rec.number);
  }
};

}  // namespace kyrtest
