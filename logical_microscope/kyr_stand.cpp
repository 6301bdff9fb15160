// Stand functions: through the bound stand server (type id 10), or from
// the shared state when no server is bound.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ZOV/stand_link/commands/current_stand_commands.h"
#include "logical_microscope/kyr_handle.h"

using namespace kyr;

namespace {

// Answers stand calls in one of two ways: a handle with a bound server forwards to the server's
// function table, and one without works on the shared state or on fixed answers. Each export first
// passes Enter, which resets the error flag and checks the handle, and then checks its own
// arguments where it has such checks. Ack mode, timeout and user setting are also copied from the
// server into the shared state after a successful call. The transmitted-light calls reach the
// server as text commands through KyrByPass and keep their last values in process-wide variables,
// not per handle.
constexpr std::int32_t kStandNameSize = 30;
constexpr std::int32_t kAnswerSize = 512;
constexpr std::size_t kByPassReplyRoom = 4096;

// The transmitted-light methods of this process.
std::int32_t g_currentTLMethod = 0;
std::int32_t g_allTLMethods = 0;

// The function table in handle->stand may be called only while this holds; binding sets the mark
// and unloading clears it together with the table.
bool Bound(const KyrHandle* handle) { return handle->standBound == 1; }

// Enters an export: flag to 0, error 17 for anything but a live logical
// microscope or download handle.
bool Enter(const KyrHandle* handle, std::uint32_t* err) {
  // Clearing comes first so that an error left over from an earlier call is not taken for one of
  // this call; the handle check may then set its own.
  ClearFlag(err);
  return CheckMicroscopeHandle(handle, err);
}

// Transmitted-light methods exist on an inverted research stand while the
// transmitted-light component is open; otherwise error 28.
bool TLMethodsAvailable(std::uint32_t* err) {
  // Both conditions are looked up afresh on each call, so the answer follows the configured stand
  // name and the open state of the component.
  char stand[kStandNameSize] = {};
  GetKyrStand(stand, sizeof(stand));
  // strstr accepts the mark anywhere in the name, so text before or after it does not matter.
  if (std::strstr(stand, "UJO2") != nullptr && TransmittedLightOpen()) return true;
  Fail(err, kTypeStand, kErrNotImplemented);
  return false;
}

}  // namespace

// Returns the setting now in force, or -1 on failure, because 0 is a valid setting. With a server
// bound, its answer is returned and the shared value stays untouched.
QZ_EXPORT std::int32_t QZAPI KyrSetStandManualControl(KyrHandle* handle, std::int32_t on, std::uint32_t* err) {
  if (!Enter(handle, err)) return -1;
  if (on < 0 || on > 1) {
    Fail(err, kTypeStand, kErrBadParameter);
    return -1;
  }
  if (Bound(handle)) return handle->stand.SetManualControl(on, kTypeStand, err, ErrorRec());
  Store(Shared().standManualControl, on);
  return on;
}

QZ_EXPORT std::int32_t QZAPI KyrGetStandManualControl(KyrHandle* handle, std::uint32_t* err) {
  if (!Enter(handle, err)) return -1;
  if (!Bound(handle)) return Load(Shared().standManualControl);
  // This entry is optional in a server, so the pointer is tested before the call and its absence
  // becomes an error, not a jump through null.
  if (handle->stand.GetStandManualControl == nullptr) {
    Fail(err, kTypeStand, kErrNotImplemented);
    return -1;
  }
  return handle->stand.GetStandManualControl(kTypeStand, err, ErrorRec());
}

QZ_EXPORT std::int32_t QZAPI KyrSetStandAckMode(KyrHandle* handle, std::int32_t mode, std::uint32_t* err) {
  if (!Enter(handle, err)) return -1;
  if (mode < 0 || mode > 2) {
    Fail(err, kTypeStand, kErrBadParameter);
    return -1;
  }
  // Without a server the requested mode is itself the result; with one, the server's answer
  // replaces it and is what gets stored and returned.
  std::int32_t result = mode;
  if (Bound(handle)) {
    result = handle->stand.SetAckMode(mode, kTypeStand, err, ErrorRec());
    // Leaving here keeps -1 out of the shared state, where an unbound handle would later read it
    // as a mode.
    if (result == -1) return -1;
  }
  Store(Shared().standAckMode, result);
  return result;
}

QZ_EXPORT std::int32_t QZAPI KyrGetStandAckMode(KyrHandle* handle, std::uint32_t* err) {
  if (!Enter(handle, err)) return -1;
  if (!Bound(handle)) return Load(Shared().standAckMode);
  const std::int32_t result = handle->stand.GetAckMode(kTypeStand, err, ErrorRec());
  // Refreshes the shared copy, so that a handle without a server sees the last mode the server
  // reported; a failed read leaves the old copy.
  if (result != -1) Store(Shared().standAckMode, result);
  return result;
}

// Works like KyrSetStandAckMode but checks no range of its own: the value goes to the server, or
// into the shared state, as given.
QZ_EXPORT std::int32_t QZAPI KyrSetStandTimeout(KyrHandle* handle, std::int32_t timeout, std::uint32_t* err) {
  if (!Enter(handle, err)) return -1;
  std::int32_t result = timeout;
  if (Bound(handle)) {
    result = handle->stand.SetTimeout(timeout, kTypeStand, err, ErrorRec());
    if (result == -1) return -1;
  }
  Store(Shared().standTimeout, result);
  return result;
}

QZ_EXPORT std::int32_t QZAPI KyrGetStandTimeout(KyrHandle* handle, std::uint32_t* err) {
  if (!Enter(handle, err)) return -1;
  if (!Bound(handle)) return Load(Shared().standTimeout);
  const std::int32_t result = handle->stand.GetTimeout(kTypeStand, err, ErrorRec());
  if (result != -1) Store(Shared().standTimeout, result);
  return result;
}

// Valid settings are 1 to 4, so 0 can stand for failure here, while KyrGetStandUserSettings
// reports failure as -1.
QZ_EXPORT std::int32_t QZAPI KyrSetStandUserSettings(KyrHandle* handle, std::int32_t setting, std::uint32_t* err) {
  if (!Enter(handle, err)) return 0;
  if (setting < 1 || setting > 4) {
    Fail(err, kTypeStand, kErrBadParameter);
    return 0;
  }
  // The server is asked first and a refusal ends the call, so the shared copy changes only after
  // the server accepted. The requested setting is stored, not the server's return value.
  if (Bound(handle) && handle->stand.SetStandSettings(setting, kTypeStand, err, ErrorRec()) == -1) return 0;
  Store(Shared().standUserSetting, setting);
  return setting;
}

QZ_EXPORT std::int32_t QZAPI KyrGetStandUserSettings(KyrHandle* handle, std::uint32_t* err) {
  if (!Enter(handle, err)) return -1;
  if (!Bound(handle)) return Load(Shared().standUserSetting);
  const std::int32_t result = handle->stand.GetStandSettings(kTypeStand, err, ErrorRec());
  if (result != -1) Store(Shared().standUserSetting, result);
  return result;
}

QZ_EXPORT std::int32_t QZAPI KyrByPass(KyrHandle* handle, const char* command, const char* params, char* answer,
                                       std::uint32_t* err) {
  if (!Enter(handle, err)) return 0;
  // Without a server there is nobody to take the command: the result is 0, no error is set and
  // answer is not written.
  if (!Bound(handle)) return 0;
  return handle->stand.ByPass(command, params, answer, kTypeStand, err, ErrorRec());
}

QZ_EXPORT std::int32_t QZAPI KyrByPassEx(KyrHandle* handle, const char* command, const char* params, char* answer,
                                         std::int32_t size, std::uint32_t* err) {
  if (!Enter(handle, err)) return 0;
  // The size matters only when the caller wants an answer; with a null answer any size is
  // accepted.
  if (answer != nullptr && size < 1) {
    Fail(err, kTypeStand, kErrBadParameter);
    return 0;
  }
  if (!Bound(handle)) return 0;
  // The server copies without a size; its own reply buffers are far smaller.
  char reply[kByPassReplyRoom] = {};
  // The server writes into the zero-filled local buffer, so a command without a reply yields an
  // empty text. A null answer is passed on as null.
  const std::int32_t result =
      handle->stand.ByPass(command, params, answer != nullptr ? reply : nullptr, kTypeStand, err, ErrorRec());
  // The copy is bounded by the caller's size, and it also runs after a failed command.
  if (answer != nullptr) plat::CopyText(answer, size, reply);
  return result;
}

QZ_EXPORT std::int32_t QZAPI KyrGetStandEpromVersion(KyrHandle* handle, char* buf, std::int32_t size,
                                                     std::uint32_t* err) {
  if (!Enter(handle, err)) return 0;
  if (Bound(handle)) return handle->stand.GetStandEpromVersion(buf, size, kTypeStand, err, ErrorRec());
  if (buf == nullptr || size < 3) {
    Fail(err, kTypeStand, kErrBadParameter);
    return 0;
  }
  plat::CopyText(buf, size, "1.00");
  return 1;
}

QZ_EXPORT std::int32_t QZAPI KyrGetChg(KyrHandle* handle, std::int32_t* flag, std::uint32_t* err) {
  if (!Enter(handle, err)) return 0;
  if (Bound(handle)) return handle->stand.GetSetupChanges(flag, kTypeStand, err, ErrorRec());
  if (flag == nullptr) {
    Fail(err, kTypeStand, kErrBadParameter);
    return 0;
  }
  *flag = TakeChange(Shared().standSetupChg);
  // 1 says that the flag was delivered; whether the setup changed is in *flag.
  return 1;
}

QZ_EXPORT std::int32_t QZAPI KyrGetDescription(KyrHandle* handle, char* buf, std::int32_t size, std::uint32_t* err) {
  if (!Enter(handle, err)) return 0;
  if (Bound(handle) && handle->stand.GetStandDescription != nullptr) {
    // The return value is not used; success is judged by the error flag, which Enter cleared at
    // the start.
    handle->stand.GetStandDescription(buf, size, kTypeStand, err, ErrorRec());
    return Failed(err) ? 0 : 1;
  }
  // Reached without a server and also with one that offers no description entry; the configured
  // stand name then serves as the description.
  return GetKyrStand(buf, size);
}

QZ_EXPORT std::int32_t QZAPI KyrInitialize(KyrHandle* handle, std::uint32_t* err) {
  if (!Enter(handle, err)) return 0;
  // With no server there is nothing to initialize, which counts as success.
  if (!Bound(handle)) return 1;
  if (handle->stand.InitializeStand == nullptr) {
    Fail(err, kTypeStand, kErrNotImplemented);
    return 0;
  }
  return handle->stand.InitializeStand(kTypeStand, err, ErrorRec());
}

QZ_EXPORT std::int32_t QZAPI KyrBreak(KyrHandle* handle, std::uint32_t* err) {
  if (!Enter(handle, err)) return 0;
  // As in KyrInitialize, an unbound handle succeeds without doing anything.
  if (!Bound(handle)) return 1;
  if (handle->stand.BreakStand == nullptr) {
    Fail(err, kTypeStand, kErrNotImplemented);
    return 0;
  }
  return handle->stand.BreakStand(kTypeStand, err, ErrorRec());
}

QZ_EXPORT std::int32_t QZAPI KyrSetAllTLMethods(KyrHandle* handle, std::int32_t methods, std::uint32_t* err) {
  if (!Enter(handle, err)) return 0;
  if (!TLMethodsAvailable(err)) return 0;
  // 1 to 15 covers each non-empty combination of the method values 1, 2, 4 and 8; for example 5 is
  // 1 and 4 together.
  if (methods < 1 || methods > 15) {
    Fail(err, kTypeStand, kErrBadParameter);
    return 0;
  }
  // The number travels as text with a leading blank, so 5 is sent as " 5".
  const std::string params = " " + std::to_string(methods);
  KyrByPass(handle, qzcmd::condenser::kSetMethods, params.c_str(), nullptr, err);
  g_allTLMethods = methods;
  return Failed(err) ? 0 : 1;
}

QZ_EXPORT std::int32_t QZAPI KyrGetAllTLMethods(KyrHandle* handle, std::int32_t*, std::uint32_t* err) {
  if (!Enter(handle, err)) return 0;
  Fail(err, kTypeStand, kErrNotImplemented);
  return 0;
}

// Takes exactly one method value and translates it to the stand's numbering from 0: method 4 is
// sent as " 2". A combination such as 3 falls to the default case and is error kErrBadParameter.
QZ_EXPORT std::int32_t QZAPI KyrSetCurrentTLMethod(KyrHandle* handle, std::int32_t method, std::uint32_t* err) {
  if (!Enter(handle, err)) return 0;
  if (!TLMethodsAvailable(err)) return 0;
  std::int32_t standNumber = -1;
  switch (method) {
    case 1: standNumber = 0; break;
    case 2: standNumber = 1; break;
    case 4: standNumber = 2; break;
    case 8: standNumber = 3; break;
    default:
      Fail(err, kTypeStand, kErrBadParameter);
      return 0;
  }
  if (!Bound(handle)) {
    g_currentTLMethod = method;
    return 1;
  }
  const std::string params = " " + std::to_string(standNumber);
  KyrByPass(handle, qzcmd::condenser::kSetCurrentMethod, params.c_str(), nullptr, err);
  g_currentTLMethod = method;
  return Failed(err) ? 0 : 1;
}

// Reads the method back and reverses the translation of KyrSetCurrentTLMethod. *method is written
// only on success.
QZ_EXPORT std::int32_t QZAPI KyrGetCurrentTLMethod(KyrHandle* handle, std::int32_t* method, std::uint32_t* err) {
  if (!Enter(handle, err)) return 0;
  if (!TLMethodsAvailable(err)) return 0;
  if (method == nullptr) {
    Fail(err, kTypeStand, kErrBadParameter);
    return 0;
  }
  if (!Bound(handle)) {
    *method = g_currentTLMethod;
    return 1;
  }
  char answer[kAnswerSize] = {};
  KyrByPass(handle, qzcmd::condenser::kCurrentMethod, nullptr, answer, err);
  // KyrByPass runs Enter again and so resets the flag; what is tested here comes from that call
  // alone.
  if (Failed(err)) return 0;
  // The answer is a separator blank and the stand's method number.
  if (strnlen(answer, sizeof(answer)) < 2) {
    Fail(err, kTypeStand, kErrUnexpectedResult);
    return 0;
  }
  static constexpr std::int32_t kMethods[] = {1, 2, 4, 8};
  // Skips the blank: the answer " 2" parses to 2, and kMethods[2] gives method 4.
  const std::int32_t standNumber = plat::ParseInt32(answer + 1);
  // The number indexes a table of four entries, so anything outside 0 to 3 has to be stopped
  // before the lookup.
  if (standNumber < 0 || standNumber > 3) {
    Fail(err, kTypeStand, kErrUnexpectedResult);
    return 0;
  }
  g_currentTLMethod = kMethods[standNumber];
  *method = g_currentTLMethod;
  return 1;
}
