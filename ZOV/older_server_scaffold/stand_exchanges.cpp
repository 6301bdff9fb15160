// The open steps, the exports every older stand server has, text
// parameters and the step handshake.
#include <algorithm>
#include <cstring>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "UTILS/QZ_UTILS/qz_utils.h"
#include "ZOV/older_server_scaffold/older_stand.h"
#include "ZOV/stand_link/commands/older_stand_commands.h"

namespace qzolder {

namespace {

namespace stand = qzcmd::older::stand;

constexpr std::int32_t kPathLength = 261;
constexpr std::int32_t kPortLength = 30;
constexpr std::int32_t kMinVersionBuffer = 3;

// A configuration value of the component; nullopt when there is none.
std::optional<std::string> ConfigValue(std::int32_t (*reader)(const char*, char*, std::int32_t),
                                       const char* component, std::int32_t length) {
  // Zero-filled, so a reader that writes nothing leaves an empty value, which counts as none.
  std::string value(static_cast<std::size_t>(length), '\0');
  reader(component, value.data(), length);
  value.resize(::strnlen(value.data(), value.size()));
  if (value.empty() || TestNoneString(value.c_str()) != 0) return std::nullopt;
  return value;
}

// Copies text into a caller's buffer of `size` bytes, cut to fit, with its
// terminating zero.
void CopyOut(std::string_view text, char* buffer, std::size_t size) {
  // A size of 0 has to leave here, since size - 1 would wrap around.
  if (buffer == nullptr || size == 0) return;
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace

std::optional<LinkSettings> ReadLinkSettings(const char* component, const Caller& caller) {
  // The name is both the readers' key and the errors' insert, so a null component becomes an empty
  // text.
  const char* name = component != nullptr ? component : "";
  LinkSettings settings;
  // The first setting missing ends the search, so one error is reported even when several are
  // absent.
  const std::optional<std::string> dataFile = ConfigValue(&GetZovServerData, name, kPathLength);
  if (!dataFile) {
    caller.Fail(qz::kClassConfig, qz::kErrNoDataFile, name);
    return std::nullopt;
  }
  const std::optional<std::string> port = ConfigValue(&GetKyrPort, name, kPortLength);
  if (!port) {
    caller.Fail(qz::kClassPort, qz::kErrPortNameUndefined, name);
    return std::nullopt;
  }
  const std::optional<std::string> server = ConfigValue(&GetZovServer, name, kPathLength);
  if (!server) {
    caller.Fail(qz::kClassConfig, qz::kErrNoServer, name);
    return std::nullopt;
  }
  return LinkSettings{*dataFile, *port, *server};
}

std::int32_t OpenComponentLink(qzclient::SerialClient& client, const char* component, const std::string& deviceTag,
                               const Caller& caller) {
  const std::optional<LinkSettings> settings = ReadLinkSettings(component, caller);
  if (!settings) return 0;
  // The three settings share one type, so the compiler would not notice a swap: the server path
  // goes first here but stands last in LinkSettings.
  return client.Open(settings->serverPath, settings->dataFile, settings->portName, deviceTag, caller);
}

bool FirstOpenOnPrivatePort(const StandLink& link) { return link.PortUsers() == 1 && link.OpenCount() == 1; }

std::int32_t SetManualControl(StandLink& link, std::int32_t mode, const Caller& caller) {
  if (mode != 0 && mode != 1) return -1;
  // The result of Send is not passed on: the mode is returned after a failed exchange too, and the
  // failure shows in the caller's error.
  link.Send(mode == 0 ? stand::kManualControlMode0 : stand::kManualControlMode1, nullptr, nullptr, caller);
  return mode;
}

std::int32_t ByPass(StandLink& link, const char* code, const char* params, char* answer, const Caller& caller) {
  if (code == nullptr) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return 0;
  }
  std::string reply;
  if (link.PassThrough(code, params, answer != nullptr ? &reply : nullptr, caller) < 0) return 0;
  CopyOut(reply, answer, kByPassAnswerSize);
  return 1;
}

std::int32_t EpromVersion(StandLink& link, char* buffer, std::int32_t length, const Caller& caller) {
  if (buffer == nullptr || length < kMinVersionBuffer) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return -1;
  }
  std::string version;
  if (link.Send(stand::kFirmwareVersion, nullptr, &version, caller) < 0) return -1;
  // Checked before the copy, so on failure the caller's buffer stays as it was.
  if (!qzlink::PrintableOrBadData(version, caller)) return -1;
  // With a length of 4, "V2.39" arrives as "V2." and the terminating zero.
  CopyOut(version, buffer, static_cast<std::size_t>(length));
  return 1;
}

std::int32_t NotImplemented(const Caller& caller) {
  caller.Fail(qz::kClassConfig, qz::kErrNotImplemented);
  return 0;
}

std::int32_t SendText(StandLink& link, std::string_view code, std::string_view text, std::string* reply,
                      const Caller& caller) {
  // One character stays free beside code and text, so a five-character code leaves kMaxCommandLine
  // - 6 for the text. The comparison keeps the unsigned subtraction from wrapping when the code
  // alone fills the line.
  const std::size_t room = code.size() + 1 < qzlink::kMaxCommandLine ? qzlink::kMaxCommandLine - code.size() - 1 : 0;
  if (!qzlink::IsCommandText(text, room)) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return -1;
  }
  // A string_view need not end in a zero, so Send gets a terminated copy.
  return link.Send(code, std::string(text).c_str(), reply, caller);
}

std::int32_t StepSequence(StandLink& link, std::int32_t count, const Caller& caller) {
  char step = count >= 0 ? '2' : '3';
  // Count 2 gives 3 tries up, 0 gives 1, and -1 gives 2 tries down. The sum needs 64 bits because
  // INT32_MAX + 1 and 1 - INT32_MIN do not fit in 32.
  const std::int64_t tries = count >= 0 ? static_cast<std::int64_t>(count) + 1 : 1 - static_cast<std::int64_t>(count);
  // Hold and lock both last until the return, the lock being released first; narrowing their scope
  // would let another exchange come between "50018" and the steps.
  auto hold = link.Hold();
  const qzlink::ExchangeLock exchange = link.LockExchange(caller);
  if (!exchange) return 0;
  // The handshake reads single bytes: an acknowledge of "50018" that is
  // not waited for would be read as the stand's first answer.
  std::string acknowledge;
  if (link.Send(stand::kStartStepping, nullptr, link.AckMode() != 0 ? &acknowledge : nullptr, caller) < 0) return 0;
  // The 64-bit number of tries is capped, not wrapped: a count of INT32_MAX asks for INT32_MAX
  // tries instead of turning negative.
  return link.Step(&step, static_cast<std::int32_t>(std::min<std::int64_t>(tries, INT32_MAX)), caller);
}

}  // namespace qzolder
