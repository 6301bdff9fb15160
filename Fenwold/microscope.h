// The microscope part's data: the stand (its name, its module objects and
// the handle through which every raw stand command passes) and the base of
// the module classes (modules.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Fenwold/archive.h"
#include "Fenwold/cl_error.h"
#include "Fenwold/microscope_link.h"

namespace fenwold {

class CQZMicrosope;

// Version stamps of the module objects: built from the stand, or while
// loading an archive.
constexpr std::int32_t kBuiltFromStand = 1;
constexpr std::int32_t kBuiltFromArchive = 0;

// A function module of the stand: its identity ("UU001" description,
// "UU002" name and version), the write test, and the archive fields every
// module stores first.
class CModulBase : public ArchiveObject, public CVersionStamp {
 public:
  static const RuntimeClass kClass;
  ~CModulBase() override = default;
  void Serialize(Archive& ar) override;

  // 1 when the identity was read and the module may be written back. A
  // unit that refuses its identity is stored with an "@ERROR" description;
  // a fault of the line (time-out, garbled reply) raises.
  virtual std::int32_t ReadModuleData();
  // The write test: 1 when the description holds no "@ERROR" and the name
  // no "PSD_" (any case). Sends nothing.
  virtual std::int32_t WriteModuleData();
  virtual std::int32_t GetModulNumber() const { return -1; }
  // Before a write-back: raises, naming the value, when a value the write
  // would send is one the stand cannot take: outside what the read of this
  // module takes, a text that is not one field of its width. Asks the
  // stand only for what the write adds to a value.
  virtual void CheckStoredValues() const {}
  // After every module's values passed: raises, naming the row, when the
  // stand lacks a row of a table the write sends (AskForRow). Asks the
  // stand only questions.
  virtual void CheckStandHasRows() const {}
  // The write test alone (see WriteModuleData).
  bool Writable() const;
  virtual void Enable() { enabled_ = 1; }
  virtual void Disable() { enabled_ = 0; }
  virtual void SetMicroscope(CQZMicrosope* mic) { m_pMic = mic; }

  const std::string& description() const { return description_; }
  const std::string& name() const { return name_; }
  const std::string& version() const { return version_; }
  bool valid() const { return valid_ != 0; }
  // An answer to the line taken whole as one number; anything else raises
  // (GarbledAnswer), naming the line.
  static std::int32_t ValueOf(std::string_view line, std::string_view answer);

 protected:
  CModulBase() : CVersionStamp(kBuiltFromArchive) {}
  // Raises "Unknown mic handle!" without a stand.
  explicit CModulBase(CQZMicrosope* mic, std::int32_t version = kBuiltFromStand);

  // The stand; raises "m_pMic == NULL!" without one.
  CQZMicrosope& Mic() const;
  std::string SendCommand(std::string_view command, std::string_view params = {}) const;
  // The named value (a limit, a setting, a mode): its answer taken whole as
  // one number. A failure raises, naming the value and its line (ItemFailed).
  std::int32_t ReadValue(std::string_view name, std::string_view command, std::string_view params = {}) const;
  // Sends the named value; a failure raises, naming it, the line with the
  // value and the stand's answer.
  void WriteValue(std::string_view name, std::string_view command, std::string_view params = {}) const;
  // Before a write-back: asks the stand for the named row of a table the
  // saved state holds; the stand's "no such entry" raises StateDoesNotFit,
  // naming the row and the stand's answer, a line fault ItemFailed. The
  // answer.
  std::string AskForRow(std::string_view name, std::string_view command, std::string_view params) const;

  CQZMicrosope* m_pMic = nullptr;
  std::string description_;
  std::string version_;
  std::string name_;
  std::int32_t valid_ = 0;
  std::int32_t enabled_ = 0;
};

// The failure of one named item of a module (a value, a table row, a
// record's field), naming it and its line: "<name> <what> (<line>): <why>".
// Its message and error record are kept, so a refusal by the stand is
// still told from a line fault.
CLError ItemFailed(const CLError& e, std::string_view name, std::string_view line, std::string_view what);

// Runs the read or write of one named item, any failure raised as
// ItemFailed.
template <class Work>
auto Named(std::string_view name, std::string_view line, std::string_view what, Work&& work) -> decltype(work()) {
  try {
    return work();
  } catch (const CLError& e) {
    throw ItemFailed(e, name, line, what);
  }
}
inline constexpr std::string_view kNotRead = "could not be read";
inline constexpr std::string_view kNotWritten = "was not written";

// A saved state the stand cannot take, found before anything is written:
// the reason says what the state holds ("the saved state holds ...").
CLError StateDoesNotFit(std::string reason);
// A text of the state the stand cannot take: "the saved state holds <name>
// "<text>", which is not <what>".
CLError TextDoesNotFit(std::string_view name, std::string_view text, std::string_view what);

// Stored by a direct call of Serialize: the stand name, then the modules
// as an object array. It has no version stamp of its own.
class CQZMicrosope final : public ArchiveObject {
 public:
  static const RuntimeClass kClass;
  // Loading: no name, no modules, no handle; the library's link.
  CQZMicrosope() : link_(&KyrLink()) {}
  // Raises "Invalidate hMic handle!" for a null handle.
  CQZMicrosope(std::intptr_t handle, MicroscopeLink& link);
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  void Serialize(Archive& ar) override;

  std::intptr_t handle() const { return handle_; }
  void SetHandle(std::intptr_t handle) { handle_ = handle; }
  MicroscopeLink& link() const { return *link_; }
  void SetLink(MicroscopeLink& link) { link_ = &link; }

  // One raw stand command: the command text, and one blank and the
  // parameters (their leading white space removed) when there are any. The
  // answer follows the stand's echoed code. A stand or link error raises
  // the library's error record; a command line holding a control character
  // or longer than kMaxCommandLine raises too, with nothing sent.
  std::string SendCommand(std::string_view command, std::string_view params = {});
  // The line SendCommand makes of them, for messages: "78027 2".
  static std::string CommandText(std::string_view command, std::string_view params = {});
  void Pause(std::uint32_t ms) { link_->Pause(ms); }

  // "70001": the stand name (first token) and the module numbers after it.
  // An empty answer changes nothing. A stand whose master runs its
  // firmware loader ("BIOS MASTER") raises: it holds none of its settings.
  void ReadModuleList(std::string& name, std::vector<std::int32_t>& numbers);
  // Builds a module object per known number and lets each read itself:
  // 1 when there is at least one. Raises.
  std::int32_t ReadFromSystem();
  // Writes the stored modules back, last first, when the stand is the one
  // read: 1, or 0 on any failure (never raises).
  std::int32_t WriteToSystem();
  // What a write-back can be checked for before anything is sent: the stand
  // is the one the modules were read from and every value a module would
  // send lies within what its read takes. Raises, naming the stand or the
  // value; asks the stand only (its name and modules, and what a write adds
  // to a value).
  void CheckBeforeWriting();
  // The module object of a number 70 to 96; nullptr for another number.
  std::unique_ptr<CModulBase> CreateModul(std::int32_t number);
  // The stand's serial number ("70024 2") equals the stored master
  // module's. Without a handle a download handle is opened for the call.
  bool VerifySerialNumber(std::intptr_t handle);

  std::string standName;
  ObjectArray<CModulBase> modules;
  // What the last WriteToSystem reached: the numbers of the modules written
  // whole, in the order written, and the module whose write failed (0:
  // none).
  std::vector<std::int32_t> writtenModules;
  std::int32_t stoppedInModule = 0;
  // Why the last WriteToSystem gave 0, in words for the user.
  std::string writeFailure;

 private:
  // The first stored master module's serial number; false when no master
  // module is stored.
  bool StoredSerialNumber(std::string& number) const;
  // Raises "Wrong microscope in archive!" unless the connected stand has
  // the stored name.
  void CheckSameStand(const std::string& connected) const;

  std::intptr_t handle_ = 0;  // not owned
  MicroscopeLink* link_;
};

// Longest command line (code, blank and parameters) and answer.
constexpr std::size_t kMaxCommandLine = 1023;
constexpr std::int32_t kAnswerBufferSize = 1024;

}  // namespace fenwold
