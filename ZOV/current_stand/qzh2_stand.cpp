// The stand's own functions: raw commands, the link's acknowledge mode and
// time-out, the stand settings of unit 86, setup changes.
#include <string>
#include <vector>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/current_stand/qzh2.h"
#include "ZOV/current_stand/qzh2_server.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"
#include "platform/text.h"

namespace qzh2 {

namespace {

// Callers of "ByPass" pass answer buffers of 256 characters: the longest
// reply data a command line of 263 characters leaves.
constexpr std::int32_t kByPassAnswerSize = 256;

bool HasStandSettings(std::int32_t standType) {
  return standType == kKev2 || standType == kRevar2 || standType == kHu2;
}

// A switch of unit 86, "0" or "1"; nullopt with the error set when the
// query failed or the answer is anything else (a garbled reply).
std::optional<bool> ReadSwitch(const char* code, const qzlink::Caller& caller) {
  return AskWhole(code, nullptr, ParseSwitch, caller);
}

}  // namespace

}  // namespace qzh2

using qzh2::Server;

std::int32_t Qzh2ByPass(const char* command, const char* params, char* answer, std::int32_t typeId,
                        std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  if (command == nullptr) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return 0;
  }
  // A command of the stand or of its fluorescence unit may change the
  // filter-name table: its entries are asked of the stand from now on.
  const std::string_view code(command);
  if (code.substr(0, 2) == "70" || code.substr(0, 2) == "78") Server().filterEntries = 0;
  std::string reply;
  if (Server().link.PassThrough(command, params, answer != nullptr ? &reply : nullptr, caller) < 0) return 0;
  if (answer != nullptr) plat::CopyText(answer, qzh2::kByPassAnswerSize, reply);
  return 1;
}

std::int32_t Qzh2SetTimeout(std::int32_t milliseconds, std::int32_t, std::uint32_t*, ErrorRecord*) {
  Server().link.SetTimeout(milliseconds);
  return milliseconds;
}

std::int32_t Qzh2GetTimeout(std::int32_t, std::uint32_t*, ErrorRecord*) { return Server().link.Timeout(); }

std::int32_t Qzh2SetAckMode(std::int32_t mode, std::int32_t, std::uint32_t*, ErrorRecord*) {
  if (mode != 1 && mode != 2) return -1;
  return Server().link.SetAckMode(mode);
}

std::int32_t Qzh2GetAckMode(std::int32_t, std::uint32_t*, ErrorRecord*) { return Server().link.AckMode(); }

std::int32_t Qzh2SetStandSettings(std::int32_t setting, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  if (!qzh2::HasStandSettings(Server().standType)) {
    caller.Fail(qz::kClassConfig, qz::kErrNotImplemented);
    return -1;
  }
  if (setting < 1 || setting > 4) return -1;
  const char* second = setting == 3 || setting == 4 ? " 1" : " 0";
  const char* first = setting == 2 || setting == 4 ? " 1" : " 0";
  if (!qzh2::Tell(qzcmd::stand_switch::kSetSecondSwitch, second, caller) ||
      !qzh2::Tell(qzcmd::stand_switch::kSetFirstSwitch, first, caller)) {
    return -1;
  }
  return 1;
}

std::int32_t Qzh2GetStandSettings(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  if (!qzh2::HasStandSettings(Server().standType)) {
    caller.Fail(qz::kClassConfig, qz::kErrNotImplemented);
    return -1;
  }
  const std::optional<bool> second = qzh2::ReadSwitch(qzcmd::stand_switch::kSecondSwitch, caller);
  if (!second) return -1;
  const std::optional<bool> first = qzh2::ReadSwitch(qzcmd::stand_switch::kFirstSwitch, caller);
  if (!first) return -1;
  return 1 + (*first ? 1 : 0) + (*second ? 2 : 0);
}

std::int32_t Qzh2GetSetupChanges(std::int32_t*, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  qzlink::Caller(typeId, err, rec).Fail(qz::kClassConfig, qz::kErrNotImplemented);
  return 0;
}
