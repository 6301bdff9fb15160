/*
 * Spares the stand repeated reads while the program starts. Between Begin and End a getter builds
 * a text key from the function's name, the handle and the arguments, and answers from answers_
 * when the key is there; otherwise the call is forwarded and a successful answer is kept. Returned
 * takes the name of a call and drops the answers that call may have made out of date. Outside
 * Begin and End nothing is kept and the getters forward their calls.
 */
#include "control/startup_read_copy.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/qzdefs.h"
#include "platform/text.h"

namespace pelvoran {

namespace {

// handle|function|arguments...: the answers of one component share the
// handle's prefix.
std::string Prefix(const void* handle) {
  // The bar closes the address, so the prefix of handle 0x12 does not also match the keys of
  // handle 0x123.
  char text[32];
  std::snprintf(text, sizeof text, "%p|", handle);
  return text;
}

// The closing bar does the same for function names: dropping "StgGetPos|" would leave
// "StgGetPosX|" alone.
std::string Key(const char* function, const void* handle) { return Prefix(handle) + function + "|"; }

template <class... Args>
std::string Key(const char* function, const void* handle, Args... args) {
  // Without further arguments the plain overload above is preferred to this template, so the call
  // does not recurse. Each argument then adds its number and a bar: position 3 gives
  // "handle|TurGetLensPosData|3|".
  std::string key = Key(function, handle);
  ((key += std::to_string(args) + "|"), ...);
  return key;
}

// Calls that read and change nothing: a query of a component or the stand.
bool IsRead(std::string_view function) {
  // The first three letters name the component and the verb follows, so "TurGetPos" is tested as
  // "GetPos". A name with nothing after the three letters counts as a change, which costs only
  // some kept answers.
  if (function.size() <= 3) return false;
  const std::string_view verb = function.substr(3);
  for (std::string_view read : {"Get", "Is", "Exists", "Advanced"})
    if (verb.substr(0, read.size()) == read) return true;
  return false;
}

// Settings of the line and of motions to come, which change no value read.
bool ChangesNoValue(std::string_view function) {
  // Whole names are compared here, not beginnings as in IsRead, so another setter is not taken for
  // harmless because its name starts alike.
  for (std::string_view call : {"KyrSetStandAckMode", "KyrSetStandTimeout", "StgSetAckMode", "StgSetTimeout",
                                "StgSetSpeed"})
    if (function == call) return true;
  return false;
}

// Calls whose effect may reach other components than their own: those of
// the stand, and the nosepiece's turns (the stand may lower the focus).
bool MayChangeOthers(std::string_view function) {
  if (function.substr(0, 3) == "Kyr") return true;
  for (std::string_view call : {"TurSetPos", "TurSetImmDryMode", "TurInitialize"})
    if (function == call) return true;
  return false;
}

// Without an error pointer a failure cannot be seen, and the call counts as successful.
bool Failed(const std::uint32_t* err) { return err != nullptr && *err != 0; }

}  // namespace

void StartupReadCopy::Begin() {
  std::uint32_t err = 0;
  // Sent while keeping_ is still false, so this call cannot touch the kept answers. Its error is
  // not looked at: keeping starts either way.
  ForwardingKyrApi::KyrSetStartUp(1, &err);
  keeping_ = true;
}

// Keeping stops and the answers go before the library is told, so no later getter can be served a
// value from the start.
void StartupReadCopy::End() {
  keeping_ = false;
  answers_.clear();
  std::uint32_t err = 0;
  ForwardingKyrApi::KyrSetStartUp(0, &err);
}

// Sets err to 0 only on a hit; on a miss it stays as the caller had it, for the forwarded call to
// fill. The pointer returned refers into answers_ and holds only until that entry is dropped.
const StartupReadCopy::Answer* StartupReadCopy::Kept(const std::string& key, std::uint32_t* err) const {
  if (!keeping_) return nullptr;
  const auto found = answers_.find(key);
  if (found == answers_.end()) return nullptr;
  if (err != nullptr) *err = 0;
  return &found->second;
}

// A failed read is not kept, so the next request goes to the stand again.
void StartupReadCopy::Keep(const std::string& key, const Answer& answer, const std::uint32_t* err) {
  if (keeping_ && !Failed(err)) answers_[key] = answer;
}

void StartupReadCopy::Drop(const std::string& prefix) {
  // Relies on the map being sorted: keys with the same prefix lie together, from lower_bound up to
  // the first that differs. erase returns the next entry, which keeps the iterator valid.
  for (auto it = answers_.lower_bound(prefix); it != answers_.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
    it = answers_.erase(it);
}

// The error code is ignored on purpose of the signature: a call that failed may still have moved
// something, so its answers are dropped too. The tests run from the narrowest effect to the
// widest, and a change not named here drops everything kept for its handle.
void StartupReadCopy::Returned(const void* handle, const char* function, const std::uint32_t*) {
  if (!keeping_ || IsRead(function) || ChangesNoValue(function)) return;
  const std::string_view name(function);
  // Must return before the general rule at the end, which would otherwise drop all the nosepiece's
  // answers for one datum.
  if (name == "TurSetLensPosData") return;  // drops its own datum
  if (name == "TurSetOperMode") return Drop(Key("TurGetOperMode", handle));
  if (name == "TurSelectUnits") {
    // The units count positions: the nosepiece's type and modes stay.
    Drop(Key("TurGetPos", handle));
    return Drop(Key("TurGetLensPosData", handle));
  }
  // Has to come before the drop by handle: after a nosepiece turn, for instance, a kept focus
  // position under another handle may no longer hold.
  if (MayChangeOthers(name)) return answers_.clear();
  Drop(Prefix(handle));
}

// Common path of the getters that return one number. The call must write to the same err that is
// passed here, because Keep reads it afterwards to decide whether the answer may stay.
template <class Call>
std::int64_t StartupReadCopy::Result(const std::string& key, std::uint32_t* err, Call call) {
  if (const Answer* kept = Kept(key, err)) return kept->result;
  Answer answer;
  answer.result = call();
  Keep(key, answer, err);
  return answer.result;
}

std::int32_t StartupReadCopy::LmpGetBrightness(LmpHandle* lamp, std::uint32_t* err) {
  return static_cast<std::int32_t>(
      Result(Key("LmpGetBrightness", lamp), err, [&] { return ForwardingKyrApi::LmpGetBrightness(lamp, err); }));
}

// The type is part of the key, so positions asked for with different types are kept apart.
std::int32_t StartupReadCopy::ZdrGetPos(ZdrHandle* zdr, std::int32_t type, std::uint32_t* err) {
  return static_cast<std::int32_t>(
      Result(Key("ZdrGetPos", zdr, type), err, [&] { return ForwardingKyrApi::ZdrGetPos(zdr, type, err); }));
}

std::int32_t StartupReadCopy::ZdrGetLowThreshold(ZdrHandle* zdr, std::uint32_t* err) {
  return static_cast<std::int32_t>(
      Result(Key("ZdrGetLowThreshold", zdr), err, [&] { return ForwardingKyrApi::ZdrGetLowThreshold(zdr, err); }));
}

std::int32_t StartupReadCopy::ZdrGetUpperThreshold(ZdrHandle* zdr, std::uint32_t* err) {
  return static_cast<std::int32_t>(Result(Key("ZdrGetUpperThreshold", zdr), err,
                                          [&] { return ForwardingKyrApi::ZdrGetUpperThreshold(zdr, err); }));
}

std::int32_t StartupReadCopy::TurGetPos(TurHandle* tur, std::uint32_t* err) {
  return static_cast<std::int32_t>(
      Result(Key("TurGetPos", tur), err, [&] { return ForwardingKyrApi::TurGetPos(tur, err); }));
}

std::int32_t StartupReadCopy::TurGetID(TurHandle* tur, std::uint32_t* err) {
  return static_cast<std::int32_t>(
      Result(Key("TurGetID", tur), err, [&] { return ForwardingKyrApi::TurGetID(tur, err); }));
}

std::int32_t StartupReadCopy::TurGetOperMode(TurHandle* tur, std::uint32_t* err) {
  return static_cast<std::int32_t>(
      Result(Key("TurGetOperMode", tur), err, [&] { return ForwardingKyrApi::TurGetOperMode(tur, err); }));
}

std::int32_t StartupReadCopy::TurGetImmDryMode(TurHandle* tur, std::uint32_t* err) {
  return static_cast<std::int32_t>(
      Result(Key("TurGetImmDryMode", tur), err, [&] { return ForwardingKyrApi::TurGetImmDryMode(tur, err); }));
}

// A datum of a position, kept by position, datum and source; a write of
// the datum drops it from every source.
std::int32_t StartupReadCopy::TurGetLensPosData(TurHandle* tur, std::int32_t source, std::int32_t position,
                                                const char* key, std::int32_t* value, std::uint32_t* err) {
  // The source comes last so that TurSetLensPosData can drop a datum for all sources with one
  // prefix: "handle|TurGetLensPosData|2|name|" covers the keys ending in 0 and in 1.
  const std::string name =
      Key("TurGetLensPosData", tur, position) + (key != nullptr ? key : "") + "|" + std::to_string(source);
  if (const Answer* kept = Kept(name, err)) {
    if (value != nullptr) *value = kept->value;
    return static_cast<std::int32_t>(kept->result);
  }
  Answer answer;
  // The library gets a local even when the caller passes no value, so the datum can be kept for a
  // later caller. It starts from the caller's number, which therefore survives if the library
  // leaves it unwritten.
  std::int32_t read = value != nullptr ? *value : 0;
  answer.result = ForwardingKyrApi::TurGetLensPosData(tur, source, position, key, &read, err);
  answer.value = read;
  if (value != nullptr) *value = read;
  Keep(name, answer, err);
  return static_cast<std::int32_t>(answer.result);
}

std::int32_t StartupReadCopy::TurSetLensPosData(TurHandle* tur, std::int32_t source, std::int32_t position,
                                                const char* key, std::int32_t value, std::uint32_t* err) {
  const std::int32_t result = ForwardingKyrApi::TurSetLensPosData(tur, source, position, key, value, err);
  // Dropped after the write and whatever its outcome, so the next read shows what the stand really
  // holds.
  Drop(Key("TurGetLensPosData", tur, position) + (key != nullptr ? key : "") + "|");
  return result;
}

std::int32_t StartupReadCopy::IctGetPos(IctHandle* ict, std::uint32_t* err) {
  return static_cast<std::int32_t>(
      Result(Key("IctGetPos", ict), err, [&] { return ForwardingKyrApi::IctGetPos(ict, err); }));
}

// The library reads both axes for each of the three: one pair kept answers
// them all.
std::int64_t StartupReadCopy::StgGetPos(StgHandle* handle, std::uint32_t* err) {
  const std::string x = Key("StgGetPosX", handle);
  const std::string y = Key("StgGetPosY", handle);
  const Answer* keptX = Kept(x, err);
  // A pair is answered only when both axes are kept. If only X is there, both are read again, and
  // the forwarded call then sets err anew.
  const Answer* keptY = keptX != nullptr ? Kept(y, err) : nullptr;
  if (keptY != nullptr)
    return qz::MakeValuePair(static_cast<std::int32_t>(keptX->result), static_cast<std::int32_t>(keptY->result));
  Answer answer;
  const std::int64_t pair = ForwardingKyrApi::StgGetPos(handle, err);
  // The pair is split and stored under the keys StgGetPosX and StgGetPosY use, so those two are
  // served from it as well.
  answer.result = qz::ValuePairFirst(pair);
  Keep(x, answer, err);
  answer.result = qz::ValuePairSecond(pair);
  Keep(y, answer, err);
  return pair;
}

std::int32_t StartupReadCopy::StgGetPosX(StgHandle* handle, std::uint32_t* err) {
  return static_cast<std::int32_t>(
      Result(Key("StgGetPosX", handle), err, [&] { return ForwardingKyrApi::StgGetPosX(handle, err); }));
}

std::int32_t StartupReadCopy::StgGetPosY(StgHandle* handle, std::uint32_t* err) {
  return static_cast<std::int32_t>(
      Result(Key("StgGetPosY", handle), err, [&] { return ForwardingKyrApi::StgGetPosY(handle, err); }));
}

std::int32_t StartupReadCopy::TopGetCurrentPos(TopHandle* handle, std::uint32_t* err) {
  return static_cast<std::int32_t>(
      Result(Key("TopGetCurrentPos", handle), err, [&] { return ForwardingKyrApi::TopGetCurrentPos(handle, err); }));
}

std::int32_t StartupReadCopy::FloGetPos(FloHandle* flo, std::uint32_t* err) {
  return static_cast<std::int32_t>(
      Result(Key("FloGetPos", flo), err, [&] { return ForwardingKyrApi::FloGetPos(flo, err); }));
}

std::int32_t StartupReadCopy::FloGetShutterPos(FloHandle* flo, std::uint32_t* err) {
  return static_cast<std::int32_t>(
      Result(Key("FloGetShutterPos", flo), err, [&] { return ForwardingKyrApi::FloGetShutterPos(flo, err); }));
}

// A name asked into a smaller buffer is the name kept, cut as the library
// cuts it; into a larger one only when the name kept was not cut.
std::int32_t StartupReadCopy::FloGetPosName(FloHandle* flo, std::int32_t source, std::int32_t pos, char* buf,
                                            std::int32_t size, std::uint32_t* err) {
  const std::string key = Key("FloGetPosName", flo, source, pos);
  // Looks in the map directly instead of through Kept, because the kept length has to be checked
  // before err may be set to 0.
  const auto kept = keeping_ ? answers_.find(key) : answers_.end();
  // A text of size - 1 characters may have been cut. Kept from a buffer of 10, a name of 9
  // characters serves requests up to 10 but not 20, while one of 5 characters is complete and
  // serves any size.
  if (kept != answers_.end() && buf != nullptr && size > 0 &&
      (size <= kept->second.size || static_cast<std::int32_t>(kept->second.text.size()) < kept->second.size - 1)) {
    if (err != nullptr) *err = 0;
    plat::CopyText(buf, size, kept->second.text);
    return static_cast<std::int32_t>(kept->second.result);
  }
  Answer answer;
  answer.result = ForwardingKyrApi::FloGetPosName(flo, source, pos, buf, size, err);
  // With no buffer there is no name to keep, and keeping the bare result would leave an empty name
  // for later callers.
  if (buf == nullptr || size <= 0) return static_cast<std::int32_t>(answer.result);
  answer.text.assign(buf, strnlen(buf, static_cast<std::size_t>(size)));
  // The size is kept to judge later requests. A read into a larger buffer replaces the shorter
  // name under the same key.
  answer.size = size;
  Keep(key, answer, err);
  return static_cast<std::int32_t>(answer.result);
}

std::int32_t StartupReadCopy::TrdGetFieldDiaPos(TrdHandle* trd, std::uint32_t* err) {
  return static_cast<std::int32_t>(
      Result(Key("TrdGetFieldDiaPos", trd), err, [&] { return ForwardingKyrApi::TrdGetFieldDiaPos(trd, err); }));
}

std::int32_t StartupReadCopy::TrdGetApertureDiaPos(TrdHandle* trd, std::uint32_t* err) {
  return static_cast<std::int32_t>(Result(Key("TrdGetApertureDiaPos", trd), err,
                                          [&] { return ForwardingKyrApi::TrdGetApertureDiaPos(trd, err); }));
}

std::int32_t StartupReadCopy::TrdGetTopLensPos(TrdHandle* trd, std::uint32_t* err) {
  return static_cast<std::int32_t>(
      Result(Key("TrdGetTopLensPos", trd), err, [&] { return ForwardingKyrApi::TrdGetTopLensPos(trd, err); }));
}

}  // namespace pelvoran
