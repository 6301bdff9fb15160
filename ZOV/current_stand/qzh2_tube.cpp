// The tube and the tube optic: one value each, set by "UU022"/"UU025" and
// read by "UU023"/"UU026".
#include "ZOV/current_stand/qzh2_tube.h"

#include "ZOV/current_stand/qzh2_server.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"

namespace qzh2 {

namespace {

// When AskNumber has no value to give, the result is -1, so the return value alone does not tell a
// failure from a stand that answers -1. The range of the number is not checked here.
std::int32_t Get(std::string_view code, const qzlink::Caller& caller) {
  return AskNumber(code, nullptr, caller).value_or(-1);
}

// Turns TellNumber's success into the 1 or 0 that the exported setters return. The value goes out
// as the caller gave it, without a range check.
std::int32_t Set(std::string_view code, std::int32_t value, const qzlink::Caller& caller) {
  return TellNumber(code, value, caller) ? 1 : 0;
}

}  // namespace

}  // namespace qzh2

std::int32_t Qzh2TopGetPos(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // The Caller is a temporary that lives until the end of this full expression, so the reference
  // Get holds stays valid for the whole exchange.
  return qzh2::Get(qzcmd::tube_optic::kPosition, qzlink::Caller(typeId, err, rec));
}

std::int32_t Qzh2TopSetPos(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::Set(qzcmd::tube_optic::kSetPosition, position, qzlink::Caller(typeId, err, rec));
}

std::int32_t Qzh2TubGetPrismPos(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::Get(qzcmd::tube::kPrismPosition, qzlink::Caller(typeId, err, rec));
}

std::int32_t Qzh2TubSetPrismPos(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::Set(qzcmd::tube::kSetPrismPosition, position, qzlink::Caller(typeId, err, rec));
}

std::int32_t Qzh2TubGetPersonSensor(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::Get(qzcmd::tube::kPersonSensor, qzlink::Caller(typeId, err, rec));
}

std::int32_t Qzh2TubSetPersonSensor(std::int32_t setting, std::int32_t typeId, std::uint32_t* err,
                                    ErrorRecord* rec) {
  return qzh2::Set(qzcmd::tube::kSetPersonSensor, setting, qzlink::Caller(typeId, err, rec));
}
