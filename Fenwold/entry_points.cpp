// The C entry points: the manager's methods in a fixed sequence, with a
// one-line failure log.
#include "Fenwold/entry_points.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "Fenwold/fenwold.h"
#include "Fenwold/server.h"
#include "platform/namedmutex.h"
#include "platform/paths.h"
#include "platform/safe_file.h"

namespace fenwold {

using namespace plat::com;

namespace {

constexpr std::size_t kTempPathRoom = 260;
const char kLogName[] = "FenwoldCMD.ERR";

// "FenwoldCMD.ERR" in the per-user runtime directory, opened without
// following a link. It holds at most one message; when it stays empty it
// is removed again, and only while it is still the file this call made.
class ErrorLog {
 public:
  ErrorLog() {
    const std::string dir = plat::RuntimeDirectory();
    if (dir.empty() || dir.size() > kTempPathRoom) return;
    path_ = dir + "/" + kLogName;
    fd_ = plat::OpenWithoutLinks(path_, O_WRONLY | O_TRUNC, plat::kPrivateFileMode);
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd_);
      fd_ = -1;
    }
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  ~ErrorLog() { Close(); }
  ErrorLog(const ErrorLog&) = delete;
  ErrorLog& operator=(const ErrorLog&) = delete;

  // Writes the message (without a line end) and gives the step's code.
  int Fail(const std::string& message, int code) {
    if (fd_ >= 0 && !written_) {
      written_ = true;
      std::size_t done = 0;
      while (done < message.size()) {
        const ssize_t n = ::write(fd_, message.data() + done, message.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
    }
    return code;
  }

  void Close() {
    if (fd_ < 0) return;
    struct stat mine {};
    struct stat named {};
    const bool empty = ::fstat(fd_, &mine) == 0 && mine.st_size == 0;
    ::close(fd_);
    fd_ = -1;
    if (empty && ::lstat(path_.c_str(), &named) == 0 && named.st_dev == device_ && named.st_ino == inode_)
      ::unlink(path_.c_str());
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool written_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// Runs one step; an exception counts as a failure of the step.
template <class Step>
bool StepSucceeds(Step&& step) {
  try {
    return step() == 0;
  } catch (...) {
    return false;
  }
}

bool FileExists(const char* fileName) {
  const std::string path = plat::MapPath(fileName);
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// Steps -1 and -2: the manager, and a stored object from it.
int CreateStoredObject(ComPtr<ISRObject>& object, ErrorLog& log) {
  ComPtr<ISRManager> manager;
  if (!StepSucceeds([&] { return manager.CreateInstance(SRManager::kClsid); }))
    return log.Fail("FAILED: mgr.CreateInstance(__uuidof(FenwoldLib::SRManager))", -1);
  Variant error;
  if (!StepSucceeds([&] { return manager->GetSRObject(object.put(), error.get()); }))
    return log.Fail("FAILED: mgr->GetSRObject(&obj,&varError)", -2);
  return 0;
}

int SaveSteps(const std::string& fileName, ErrorLog& log) {
  ComPtr<ISRObject> object;
  if (const int failed = CreateStoredObject(object, log)) return failed;
  Variant error;
  if (!StepSucceeds([&] {
        Variant micHandle;
        Variant systemName(std::string_view("@SDK"));
        return object->LoadFromSystem(micHandle.get(), systemName.get(), error.get());
      }))
    return log.Fail("FAILED: /s obj->LoadFromSystem(&varMicHandle,&varSystemName ,&varError)", -3);
  if (!StepSucceeds([&] {
        Variant file{std::string_view(fileName)};
        return object->SaveToFile(file.get(), error.get());
      }))
    return log.Fail("FAILED: /s obj->SaveToFile(&varFileName,&varError)", -4);
  return 0;
}

int RestoreSteps(const std::string& fileName, ErrorLog& log) {
  ComPtr<ISRObject> object;
  if (const int failed = CreateStoredObject(object, log)) return failed;
  Variant error;
  if (!FileExists(fileName.c_str())) return log.Fail("FAILED: /r File: " + fileName + " not available", -5);
  if (!StepSucceeds([&] {
        Variant file{std::string_view(fileName)};
        Variant password{std::string_view()};
        return object->LoadFromFile(file.get(), password.get(), error.get());
      }))
    return log.Fail("FAILED: /r obj->LoadFromFile(&varFileName,&varPassWord ,&varError)", -3);
  if (!StepSucceeds([&] {
        Variant micHandle;
        Variant password{std::string_view()};
        return object->SaveToSystem(micHandle.get(), password.get(), error.get());
      }))
    return log.Fail("FAILED: /r obj->SaveToSystem(&varMicHandle,&varPassWord ,&varError)", -4);
  return 0;
}

// Initialises the thread, registers what is not registered, runs the
// steps, and undoes both.
template <class Steps>
int RunEntryPoint(const char* fileName, Steps&& steps) {
  int result = -1;
  OleInitialize(nullptr);
  try {
    TemporaryRegistration registration;
    ErrorLog log;
    result = steps(std::string(fileName != nullptr ? fileName : ""), log);
  } catch (...) {
  }
  OleUninitialize();
  return result;
}

}  // namespace

int RunSaveSdkSystemToFile(const char* fileName) { return RunEntryPoint(fileName, SaveSteps); }

int RunSaveFileToSystem(const char* fileName) { return RunEntryPoint(fileName, RestoreSteps); }

}  // namespace fenwold
