// The microscope part: the stand read module by module through raw stand
// commands, written back, and its serial number compared.
#include <cstring>

#include "Fenwold/method_frame.h"
#include "Fenwold/sr_objects.h"

namespace fenwold {

using namespace plat::com;

namespace {

// A download handle of the logical microscope, opened when the caller gave
// none and closed again (only when one was opened).
class DownloadHandle {
 public:
  DownloadHandle(MicroscopeLink& link, std::intptr_t given) : link_(link), handle_(given) {
    if (given != 0) return;
    handle_ = link.DownloadOpen(&openError_);
    opened_ = handle_ != 0;
  }
  ~DownloadHandle() {
    std::uint32_t err = 0;
    if (opened_) link_.DownloadClose(handle_, &err);
  }
  DownloadHandle(const DownloadHandle&) = delete;
  DownloadHandle& operator=(const DownloadHandle&) = delete;

  std::intptr_t get() const { return handle_; }
  bool opened() const { return opened_; }
  bool openFailed() const { return handle_ == 0 || openError_ != 0; }
  // Closes an opened handle now: false when the close reported an error.
  bool Close() {
    if (!opened_) return true;
    opened_ = false;
    std::uint32_t err = 0;
    link_.DownloadClose(handle_, &err);
    return err == 0;
  }

 private:
  MicroscopeLink& link_;
  std::intptr_t handle_;
  std::uint32_t openError_ = 0;
  bool opened_ = false;
};

// The stand object's handle for the time of one exchange.
class HandleInUse {
 public:
  HandleInUse(CQZMicrosope& mic, std::intptr_t handle) : mic_(mic) { mic.SetHandle(handle); }
  ~HandleInUse() { mic_.SetHandle(0); }
  HandleInUse(const HandleInUse&) = delete;
  HandleInUse& operator=(const HandleInUse&) = delete;

 private:
  CQZMicrosope& mic_;
};

const char kNoStandSettings[] = "the saved state holds no settings of the stand";

// The text of the library's last error.
std::string LibraryText(MicroscopeLink& link) {
  ErrorRecord record{};
  link.GetLastError(&record);
  return std::string(record.text, strnlen(record.text, sizeof record.text));
}

// Why the stand could not be reached: a kit without a download link, or
// the library's text of the failed open.
std::string Unreachable(MicroscopeLink& link) {
  const std::string missing = link.DownloadLinkMissing();
  return missing.empty() ? "the stand could not be reached: " + LibraryText(link) : missing;
}

}  // namespace

void CSRMic::SetLink(MicroscopeLink& link) {
  link_ = &link;
  if (microscope_) microscope_->SetLink(link);
}

void CSRMic::LoadFromSystem(std::intptr_t handle) {
  microscope_.reset();
  DownloadHandle download(*link_, handle);
  if (download.get() == 0) throw CLError("Invalidate hMic handle!", kResultFailed, Unreachable(*link_));
  microscope_ = std::make_unique<CQZMicrosope>(download.get(), *link_);
  HandleInUse inUse(*microscope_, download.get());
  microscope_->ReadFromSystem();
}

void CSRMic::CheckBeforeWriting(std::intptr_t handle) {
  if (!microscope_) throw CLError("No microscope object available!", kResultFailed, kNoStandSettings);
  microscope_->SetLink(*link_);
  DownloadHandle download(*link_, handle);
  if (download.openFailed()) throw CLError("Open of logicial microscope failed!", kResultFailed, Unreachable(*link_));
  HandleInUse inUse(*microscope_, download.get());
  microscope_->CheckBeforeWriting();
}

void CSRMic::SaveToSystem(std::intptr_t handle) {
  if (!microscope_) throw CLError("No microscope object available!", kResultFailed, kNoStandSettings);
  microscope_->SetLink(*link_);
  DownloadHandle download(*link_, handle);
  if (download.openFailed()) throw CLError("Open of logicial microscope failed!", kResultFailed, Unreachable(*link_));
  std::int32_t written = 0;
  {
    HandleInUse inUse(*microscope_, download.get());
    written = microscope_->WriteToSystem();
  }
  if (!download.Close())
    throw CLError("Close of logicial microscope failed!", kResultFailed,
                  "the stand's link could not be closed after the write: " + LibraryText(*link_));
  if (written == 0) throw CLError("Write of microscope data failed!", kResultFailed, microscope_->writeFailure);
}

void CSRMic::Serialize(Archive& ar) {
  if (ar.IsLoading() && !microscope_) {
    microscope_ = std::make_unique<CQZMicrosope>();
    microscope_->SetLink(*link_);
  }
  if (!microscope_) throw CLError("No microscope object available!", kResultFailed, kNoStandSettings);
  microscope_->Serialize(ar);
}

HRESULT CSRMic::GetLastWrite(VARIANT* pWritten, VARIANT* pStoppedIn, VARIANT* pError) {
  const std::int32_t code = RunMethod([&] {
    std::string written;
    std::int32_t stoppedIn = 0;
    if (microscope_) {
      for (std::int32_t number : microscope_->writtenModules)
        written += (written.empty() ? "" : " ") + std::to_string(number);
      stoppedIn = microscope_->stoppedInModule;
    }
    SetTextResult(pWritten, written);
    SetIntegerResult(pStoppedIn, stoppedIn);
  });
  return ReportCode(pError, code);
}

std::string CSRMic::GetStandName() const { return microscope_ ? microscope_->standName : std::string(); }

HRESULT CSRMic::VerifySerialNumber(VARIANT* pvarMicHandle, VARIANT* pvarNumberIsEqual, VARIANT* pError) {
  const std::int32_t code = RunMethod([&] {
    if (pvarNumberIsEqual == nullptr) throw CLError("No result argument!", kResultFailed);
    VariantClear(pvarNumberIsEqual);
    pvarNumberIsEqual->vt = VT_BOOL;
    pvarNumberIsEqual->boolVal = VARIANT_FALSE;
    if (!microscope_) throw CLError("No microscope object available!", kResultFailed);
    // Only a handle given as an integer counts; anything else is none.
    std::intptr_t handle = 0;
    if (pvarMicHandle != nullptr && (pvarMicHandle->vt == VT_I4 || pvarMicHandle->vt == VT_I8))
      handle = HandleArgument(pvarMicHandle);
    if (microscope_->VerifySerialNumber(handle)) pvarNumberIsEqual->boolVal = VARIANT_TRUE;
  });
  return ReportCode(pError, code);
}

}  // namespace fenwold
