/*
 * Talks to a microscope stand by text commands and moves its modules' settings between stand,
 * objects and archive. Every command ends in CQZMicrosope::SendCommand, which needs handle_ and
 * link_; modules reach it through m_pMic. A read asks 70001 for the name and module numbers,
 * builds one object per known number and lets each read itself. A write-back asks again, insists
 * on the same name and goes through the stored modules from last to first. CheckBeforeWriting
 * makes the matching pass without writing, and VerifySerialNumber borrows handle_ for a single
 * question.
 */
#include "Fenwold/microscope.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Fenwold/answer_text.h"
#include "Fenwold/cl_error.h"
#include "Fenwold/fenwold.h"
#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"
#include "ZOV/stand_link/commands/module_commands.h"
#include "platform/text.h"

namespace fenwold {

const RuntimeClass CModulBase::kClass{"CModulBase", 1, nullptr, nullptr};
const RuntimeClass CQZMicrosope::kClass{"CQZMicrosope", 1, nullptr, nullptr};

namespace {

const char kNoHandle[] = "No handle to microscope open!";

bool HoldsControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, a byte such as 0xE4 is negative and would count as below 0x20 without
    // this cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// The leading "@ERROR" is the mark Writable looks for. The message is appended outside the fixed
// buffer, so its length does not matter.
std::string ErrorDescription(const ErrorRecord& record, const std::string& message) {
  char head[160];
  std::snprintf(head, sizeof head, "@ERROR : ComponentId(%ld), GetErrorClass(%ld), GetErrorNumber(%ld), szMsg(",
                static_cast<long>(record.module), static_cast<long>(record.errClass),
                static_cast<long>(record.number));
  return head + message + ")";
}

}  // namespace

// ---- CModulBase -------------------------------------------------------------------------

CModulBase::CModulBase(CQZMicrosope* mic, std::int32_t version) : CVersionStamp(version), m_pMic(mic) {
  if (mic == nullptr) throw CLError("Unknown mic handle!", kResultFailed);
}

void CModulBase::Serialize(Archive& ar) {
  // The order of these calls is the archive layout. It puts the name before the version, unlike
  // the declaration of the members.
  SerializeStamp(ar);
  ar.Exchange(description_);
  ar.Exchange(name_);
  ar.Exchange(version_);
}

// A module built while loading an archive has no stand until SetMicroscope is called; this test
// turns an earlier command into a CLError instead of a null dereference.
CQZMicrosope& CModulBase::Mic() const {
  if (m_pMic == nullptr) throw CLError("m_pMic == NULL!", kResultFailed);
  return *m_pMic;
}

std::string CModulBase::SendCommand(std::string_view command, std::string_view params) const {
  return Mic().SendCommand(command, params);
}

// The reason is preferred as the more specific text, with the message standing in when it is
// empty. The line is escaped because it may hold the very control character for which SendCommand
// refused it.
CLError ItemFailed(const CLError& e, std::string_view name, std::string_view line, std::string_view what) {
  const std::string why = e.reason().empty() ? e.message() : e.reason();
  return e.WithReason(std::string(name) + " " + std::string(what) + " (" + plat::EscapedText(line) + "): " + why);
}

std::int32_t CModulBase::ValueOf(std::string_view line, std::string_view answer) {
  return WholeAnswer(line, answer, 1, "a whole number").Number(0);
}

std::int32_t CModulBase::ReadValue(std::string_view name, std::string_view command, std::string_view params) const {
  const std::string line = CQZMicrosope::CommandText(command, params);
  // ValueOf runs inside the named work, so an answer that is not a whole number is reported with
  // the item's name just like a failed command.
  return Named(name, line, kNotRead, [&] { return ValueOf(line, SendCommand(command, params)); });
}

void CModulBase::WriteValue(std::string_view name, std::string_view command, std::string_view params) const {
  Named(name, CQZMicrosope::CommandText(command, params), kNotWritten, [&] { SendCommand(command, params); });
}

CLError StateDoesNotFit(std::string reason) {
  return CLError("Saved state does not fit the stand!", kResultFailed, std::move(reason));
}

CLError TextDoesNotFit(std::string_view name, std::string_view text, std::string_view what) {
  return StateDoesNotFit("the saved state holds " + std::string(name) + " \"" + plat::EscapedText(text) + "\", which is not " +
                         std::string(what));
}

std::string CModulBase::AskForRow(std::string_view name, std::string_view command, std::string_view params) const {
  const std::string line = CQZMicrosope::CommandText(command, params);
  try {
    return SendCommand(command, params);
  } catch (const CLError& e) {
    // Only a refusal by the stand proves that the row is absent; after a line fault nothing is
    // known about it, so the saved state is not blamed.
    if (!e.StandRefused()) throw ItemFailed(e, name, line, kNotRead);
    throw StateDoesNotFit("the saved state holds " + std::string(name) + ", which the stand does not have (" + line +
                          ": " + (e.reason().empty() ? e.message() : e.reason()) + ")");
  }
}

std::int32_t CModulBase::ReadModuleData() {
  const std::int32_t number = GetModulNumber();
  // -1 is what the base class gives when a module class does not override GetModulNumber. No
  // command can be formed from it, and the "@ERROR" description keeps the object from being
  // written back.
  if (number == -1) {
    name_.clear();
    version_.clear();
    description_ = ErrorDescription(ErrorRecord{}, "Wrong modul number [CModulBase::ReadModuleData()]");
    return 0;
  }
  // A text of the unit's identity, taken whole.
  const auto identityText = [this](const char* name, const char* code) {
    return Named(name, code, kNotRead, [&] {
      const std::string answer = SendCommand(code);
      RequirePrintable(code, answer, "a printable text");
      return Trimmed(answer);
    });
  };
  try {
    char code[16];
    // The precision pads the unit number to two digits, so 70 stays "70" and 7 would become "07"
    // in front of the query's code.
    std::snprintf(code, sizeof code, "%.2d%s", static_cast<int>(number), qzcmd::any_module::kDescription);
    description_ = identityText("the unit's description", code);
    std::snprintf(code, sizeof code, "%.2d%s", static_cast<int>(number), qzcmd::any_module::kVersion);
    const std::string identity = identityText("the unit's name and version", code);
    // The first blank parts name from version: "ABC 1.2 x" gives the name "ABC" and the version
    // "1.2 x". Without a blank the whole text is the version and the name stays empty.
    const std::size_t blank = identity.find(' ');
    name_ = blank == std::string::npos ? std::string() : identity.substr(0, blank);
    version_ = blank == std::string::npos ? identity : identity.substr(blank + 1);
  } catch (const CLError& e) {
    // A unit that refuses its identity is kept so and never written back;
    // a reply lost or garbled on the line fails the read.
    if (!e.StandRefused()) throw;
    // The refusal may come from the second query, after the description was already taken, so all
    // three texts are set again and the description now carries the error.
    name_.clear();
    version_.clear();
    description_ = ErrorDescription(e.record(), e.message());
    return 0;
  }
  return plat::Upper(name_).find("PSD_") == std::string::npos ? 1 : 0;
}

// The test rests on two texts that Serialize stores, so a unit found unfit when it was read is
// still held back after its state is loaded from an archive.
bool CModulBase::Writable() const {
  const bool faulty = description_.find("@ERROR") != std::string::npos;
  return !faulty && plat::Upper(name_).find("PSD_") == std::string::npos;
}

std::int32_t CModulBase::WriteModuleData() { return Writable() ? 1 : 0; }

// ---- CQZMicrosope -----------------------------------------------------------------------

CQZMicrosope::CQZMicrosope(std::intptr_t handle, MicroscopeLink& link) : handle_(handle), link_(&link) {
  if (handle == 0) throw CLError("Invalidate hMic handle!", kResultFailed);
}

void CQZMicrosope::Serialize(Archive& ar) {
  ar.Exchange(standName);
  SerializeArray(ar, modules);
}

std::string CQZMicrosope::CommandText(std::string_view command, std::string_view params) {
  const std::string trimmed = TrimmedLeft(params);
  return std::string(command) + (trimmed.empty() ? std::string() : " " + trimmed);
}

std::string CQZMicrosope::SendCommand(std::string_view command, std::string_view params) {
  // An empty command is no error: nothing is sent and the answer is empty.
  if (command.empty()) return {};
  const std::string trimmed = TrimmedLeft(params);
  const std::string parameters = trimmed.empty() ? std::string() : " " + trimmed;
  if (HoldsControlCharacter(command) || HoldsControlCharacter(parameters))
    throw CLError("Control character in stand command!", kResultFailed,
                  "a text for the stand command " + std::string(command.substr(0, 5)) +
                      " holds a control character, which no stand command may hold");
  // The parameters already include their leading blank. A five-character code with 1017 characters
  // of parameters makes 5 + 1 + 1017 = 1023 and passes; one more character raises.
  if (command.size() + parameters.size() > kMaxCommandLine)
    throw CLError("Stand command too long!", kResultFailed,
                  "the stand command " + std::string(command.substr(0, 5)) + " would be longer than " +
                      std::to_string(kMaxCommandLine) + " characters");
  // A string_view need not end in a null, which c_str() guarantees for the link call.
  const std::string code(command);
  char answer[kAnswerBufferSize] = {};
  std::uint32_t err = 0;
  link_->ByPass(handle_, code.c_str(), parameters.c_str(), answer, sizeof answer, &err);
  if (err != 0) {
    ErrorRecord record{};
    link_->GetLastError(&record);
    throw CLError(record, kResultFailed);
  }
  // The length is bounded by the buffer, so an answer that fills it without a closing null is not
  // read past its end.
  return std::string(answer, strnlen(answer, sizeof answer));
}

void CQZMicrosope::ReadModuleList(std::string& name, std::vector<std::int32_t>& numbers) {
  std::string answer;
  try {
    answer = SendCommand(qzcmd::stand::kDescription);
  } catch (const CLError& e) {
    // A stand whose master is not unit 70 has no module list to give.
    std::string reason = "the stand did not answer 70001, the query of its name and modules (" + e.reason() + ")";
    if (e.record().number == qz::kErrNoFunctionUnit)
      reason += ": its master is not unit 70, so its settings cannot be saved or restored";
    throw CLError(e.message(), e.code(), reason);
  }
  // Both outputs stay as the caller passed them. ReadFromSystem then tests standName, and
  // CheckSameStand compares the still empty name.
  if (answer.empty()) return;
  RequirePrintable(qzcmd::stand::kDescription, answer, "the stand's name and its module numbers");
  // Tested before the name is taken, since an answer starting with "BIOS MASTER" would otherwise
  // yield "BIOS" as the stand's name.
  if (answer.find("BIOS MASTER") != std::string::npos)
    throw CLError("Microscope runs its firmware loader!", kResultFailed,
                  "the stand runs its firmware loader, which holds none of the stand's settings");
  const std::vector<std::string_view> tokens = plat::Tokens(answer, " \t");
  const std::string first = tokens.empty() ? std::string() : Trimmed(tokens.front());
  if (first.empty() || first.find('?') != std::string::npos)
    throw CLError("No mic name available!", kResultFailed,
                  "the stand named no stand in its answer to 70001 (\"" + Trimmed(answer) + "\")");
  const WholeAnswer whole(qzcmd::stand::kDescription, answer, WholeAnswer::kAnyFields,
                          "the stand's name and its module numbers");
  // The numbers are gathered apart, so one that cannot be read raises before name or numbers
  // change. From "ABC 70 78" the name is "ABC" and, counting from field 1, the numbers are 70 and
  // 78, which are appended to what the caller's list holds.
  std::vector<std::int32_t> listed;
  for (std::size_t i = 1; i < whole.size(); ++i) listed.push_back(whole.Number(i));
  name = first;
  numbers.insert(numbers.end(), listed.begin(), listed.end());
}

void CQZMicrosope::CheckSameStand(const std::string& connected) const {
  // The names must match exactly, including upper and lower case.
  if (connected != standName)
    throw CLError("Wrong microscope in archive!", kResultFailed,
                  "the settings were saved from the stand " + standName + ", the stand connected is " +
                      (connected.empty() ? std::string("one that gives no name") : connected));
}

std::int32_t CQZMicrosope::ReadFromSystem() {
  if (handle_ == 0) throw CLError(kNoHandle, kResultFailed);
  std::vector<std::int32_t> numbers;
  ReadModuleList(standName, numbers);
  if (standName.empty())
    throw CLError("No microscope name available!", kResultFailed, "the stand gave no answer to 70001, the query of its name");
  for (const std::int32_t number : numbers) {
    // A number without a module class gives nullptr and is passed over, so modules can be shorter
    // than the stand's list.
    std::unique_ptr<CModulBase> module = CreateModul(number);
    if (module) modules.push_back(std::move(module));
  }
  for (const std::unique_ptr<CModulBase>& module : modules) {
    try {
      // The returned 0 is not a failure here: a unit that refused its identity stays in the list
      // with its "@ERROR" description. Only a raised error ends the whole read.
      module->ReadModuleData();
    } catch (const CLError& e) {
      const std::string why = e.reason().empty() ? e.message() : e.reason();
      throw CLError(e.message(), e.code(), "module " + std::to_string(module->GetModulNumber()) + ": " + why);
    }
  }
  return modules.empty() ? 0 : 1;
}

std::int32_t CQZMicrosope::WriteToSystem() {
  // The three report fields are reset first, so that they describe this call alone even when it
  // fails before reaching a module.
  writtenModules.clear();
  stoppedInModule = 0;
  writeFailure.clear();
  try {
    if (handle_ == 0) throw CLError(kNoHandle, kResultFailed);
    std::string name;
    std::vector<std::int32_t> numbers;
    ReadModuleList(name, numbers);
    CheckSameStand(name);
    for (auto module = modules.rbegin(); module != modules.rend(); ++module) {
      const std::int32_t number = (*module)->GetModulNumber();
      // A stored module that the connected stand does not list is skipped without an error.
      if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) continue;
      // Set before the module is touched and back to 0 once it is done, so the handlers can tell
      // which module failed. With 70, 78 and 80 stored and a failure in 78, writtenModules holds
      // 80, stoppedInModule is 78 and 70 is not reached.
      stoppedInModule = number;
      (*module)->SetMicroscope(this);
      (*module)->WriteModuleData();
      writtenModules.push_back(number);
      stoppedInModule = 0;
    }
    return 1;
  } catch (const CLError& e) {
    writeFailure = e.reason().empty() ? e.message() : e.reason();
    if (stoppedInModule != 0) writeFailure = "module " + std::to_string(stoppedInModule) + ": " + writeFailure;
    return 0;
  } catch (...) {
    writeFailure = "the write stopped on a failure of the program";
    if (stoppedInModule != 0) writeFailure = "module " + std::to_string(stoppedInModule) + ": " + writeFailure;
    return 0;
  }
}

void CQZMicrosope::CheckBeforeWriting() {
  if (handle_ == 0) throw CLError(kNoHandle, kResultFailed, "no stand was open to be checked");
  std::string name;
  std::vector<std::int32_t> numbers;
  ReadModuleList(name, numbers);
  CheckSameStand(name);
  // Holds borrowed pointers to the modules WriteToSystem would pick, in the same order; modules
  // keeps ownership and must not change meanwhile. Each has been given this stand first, because
  // the checks may need to ask it something.
  std::vector<CModulBase*> carried;
  for (auto module = modules.rbegin(); module != modules.rend(); ++module) {
    if (std::find(numbers.begin(), numbers.end(), (*module)->GetModulNumber()) == numbers.end()) continue;
    (*module)->SetMicroscope(this);
    carried.push_back(module->get());
  }
  // What the state holds first, then what the stand has room for.
  for (const CModulBase* module : carried) module->CheckStoredValues();
  // A separate pass, so a bad value in any carried module is found before the stand is asked about
  // rows.
  for (const CModulBase* module : carried) module->CheckStandHasRows();
}

bool CQZMicrosope::VerifySerialNumber(std::intptr_t handle) {
  // Without a stored master module there is no number to compare.
  std::string stored;
  if (!StoredSerialNumber(stored)) return false;

  // Without a handle the stand is reached as the read and the write reach
  // it, through a download handle: a logical microscope would open every
  // configured component, so a component that cannot open failed the check,
  // and it would send each component its start-up commands.
  std::uint32_t err = 0;
  // Remembers who opened the handle: one passed in by the caller is never closed here.
  const bool opened = handle == 0;
  if (opened) {
    handle = link_->DownloadOpen(&err);
    if (err != 0 || handle == 0) {
      ErrorRecord record{};
      link_->GetLastError(&record);
      const std::string missing = link_->DownloadLinkMissing();
      if (missing.empty()) throw CLError(record, kResultFailed);
      throw CLError(std::string(record.text, strnlen(record.text, sizeof record.text)), kResultFailed, missing);
    }
  }
  std::string answer;
  try {
    // SendCommand works on handle_, so the handle is lent to it for this one question. Afterwards
    // handle_ is 0, whatever it held before, and a caller that goes on using this object must set
    // it again.
    handle_ = handle;
    const char* line = qzcmd::WithParameter<qzcmd::stand::kIdentityItem, '2'>::text;
    answer = SendCommand(line);
    // A garbled answer is no number, neither the same nor another.
    RequirePrintable(line, answer, "the stand's serial number");
    handle_ = 0;
  } catch (...) {
    handle_ = 0;
    // An error from this close is dropped, so the caller sees the failure that came first. After a
    // successful query, a failed close does raise.
    if (opened) link_->DownloadClose(handle, &err);
    throw;
  }
  if (opened) {
    link_->DownloadClose(handle, &err);
    if (err != 0) {
      ErrorRecord record{};
      link_->GetLastError(&record);
      throw CLError(record, kResultFailed);
    }
  }
  // Only the part after the first slash is compared: "AB/ 1234" becomes "1234". An answer without
  // a slash is compared as it came.
  const std::size_t slash = answer.find('/');
  if (slash != std::string::npos) answer = Trimmed(std::string_view(answer).substr(slash + 1));
  // An empty answer never counts as a match, not even against an empty stored number.
  return !answer.empty() && answer == stored;
}

}  // namespace fenwold
