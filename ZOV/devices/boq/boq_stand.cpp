// Boq's zoom (unit 60) and stand functions: zoom position within its
// limits, acknowledge mode, time-out, pass-through, version, description,
// and what the units do not have.
#include <algorithm>
#include <cstring>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/devices/boq/boq.h"
#include "ZOV/devices/boq/boq_server.h"
#include "ZOV/stand_link/stand_link.h"

using boq::Caller;

namespace {

constexpr std::int32_t kOnlyAckMode = 0;
constexpr std::size_t kPassThroughAnswer = 32;  // characters, the terminator behind them

using namespace qzcmd::stereo::zoom;

// Module ids of the components the version and description serve.
constexpr std::int32_t kFocusModule = 2;
constexpr std::int32_t kZoomModule = 7;
constexpr std::int32_t kStandModule = 10;
// Characters of the version answers before the version itself ("BOQ: ",
// "ZOOM: ").
constexpr std::size_t kFocusVersionPrefix = 5;
constexpr std::size_t kZoomVersionPrefix = 6;

// Only the closed port is passed over in silence; the write fault keeps its default, so a line
// that could not be written is still reported.
constexpr boq::Reporting kQuietWhenClosed{.closed = boq::ClosedPort::kQuiet};

// Copies text into a caller's buffer of size bytes, cut to size - 1
// characters and terminated; error 3/4 for a buffer that holds nothing.
bool CopyOut(std::string_view text, char* buffer, std::int32_t size, const Caller& caller) {
  if (buffer == nullptr || size < 1) {
    caller.Fail(qz::kClassConfig, qz::kErrBufferTooSmall);
    return false;
  }
  // With size 3 the text "V1.3" becomes "V1"; with size 1 nothing but the terminator is stored,
  // and that still counts as success.
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return true;
}

// A zoom limit; nullopt with the error reported.
std::optional<std::int32_t> ZoomLimit(std::int32_t command, const Caller& caller) {
  const std::optional<std::string> data =
      boq::Query(boq::kZoomUnit, command, {}, caller, {}, boq::kLimitReplySize);
  if (!data) return std::nullopt;
  return qzlink::RequiredNumber(*data, caller);
}

}  // namespace

std::int32_t BoqTopGetPos(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  // A failed read gives 0, which is also a possible position, so the caller has to look at the
  // error to tell them apart.
  const std::optional<std::string> data = boq::Query(boq::kZoomUnit, kPosition, {}, caller);
  return data ? qzlink::RequiredNumber(*data, caller).value_or(0) : 0;
}

std::int32_t Boq2TopSetPos(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  // Both limits are asked from the zoom anew for each move. If the upper one fails, the lower one
  // is not asked and nothing moves.
  const std::optional<std::int32_t> upper = ZoomLimit(kUpperLimit, caller);
  if (!upper) return 0;
  const std::optional<std::int32_t> lower = ZoomLimit(kLowerLimit, caller);
  if (!lower) return 0;
  // The limits themselves are allowed: with 630 and 8000 both ends pass, while 629 and 8001 are
  // refused. An upper limit of 0 refuses every position.
  if (*upper == 0 || position > *upper || position < *lower) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter, boq::kZoomName);
    return 0;
  }
  // The result 1 means that the command was sent. No reply is read here, so it does not say that
  // the zoom has arrived.
  return boq::SendCommand(boq::kZoomUnit, kMoveTo, {position}, caller) ? 1 : 0;
}

std::int32_t SetBOQAckMode(std::int32_t mode, std::int32_t, std::uint32_t*, ErrorRecord*) {
  // A refused mode is told by the result alone; no error is set.
  if (mode != kOnlyAckMode) return -1;
  boq::State().ackMode = mode;
  return mode;
}

std::int32_t GetBOQAckMode(std::int32_t, std::uint32_t*, ErrorRecord*) { return boq::State().ackMode; }

std::int32_t ByPassBOQ(const char* command, const char* params, char* answer, std::int32_t typeId,
                       std::uint32_t* err, ErrorRecord* rec) {
  const Caller caller(typeId, err, rec);
  const std::string commandText = command != nullptr ? command : "";
  // The blank is added even without parameters: "60032" becomes "60032 ", and two null arguments
  // give " ", which marks below that there is nothing to write.
  const std::string line = commandText + " " + (params != nullptr ? params : "");
  const std::int32_t unit = boq::UnitOfCommand(commandText);
  // Send would also refuse such a line, but as a plain failure. Testing the length first lets it
  // be reported as a bad parameter and not as a write fault.
  if (line.size() > boq::CSerial::kMaxText) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return 0;
  }
  if (!boq::Serial().IsOpen()) {
    boq::ReportClosedPort(unit, caller);
    return 0;
  }
  // Skipping Send for the single blank also skips its dropping of unread input, so a reply already
  // waiting can still be read.
  if (line != " " && !boq::Serial().Send(line)) {
    boq::ReportWriteFault(unit, caller);
    return 0;
  }
  // The result is 0 here even though the line went out; success shows only in the error that was
  // not set. The reply stays unread.
  if (answer == nullptr) return 0;
  // Nothing written: whatever comes is the answer.
  const boq::AskedCommand asked = line != " " ? boq::AskedBy(line) : boq::AskedCommand{};
  const std::optional<std::string> data = boq::ReadReply(unit, asked, boq::kReplySize, caller);
  // A garbled reply is no answer to hand on.
  if (!data || !qzlink::PrintableOrBadData(*data, caller)) return 0;
  // No buffer size is passed in, so the caller must provide 33 bytes: 32 characters and the
  // terminator.
  const std::size_t n = std::min(data->size(), kPassThroughAnswer);
  std::memcpy(answer, data->data(), n);
  answer[n] = '\0';
  return 1;
}

std::int32_t SetBOQTimeout(std::int32_t milliseconds, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  if (milliseconds <= 0) {
    Caller(typeId, err, rec).Fail(qz::kClassConfig, qz::kErrBadParameter);
    return -1;
  }
  // SetTimeout fails without a port, so it is called only on an open one. The state takes the
  // value either way.
  if (boq::Serial().IsOpen()) boq::Serial().SetTimeout(milliseconds);
  boq::State().timeoutMs = milliseconds;
  return milliseconds;
}

std::int32_t GetBOQTimeout(std::int32_t, std::uint32_t*, ErrorRecord*) { return boq::State().timeoutMs; }

std::int32_t GetBOQVersion(char* buffer, std::int32_t size, std::int32_t component, std::uint32_t* err,
                           ErrorRecord* rec) {
  const Caller caller(component, err, rec);
  const bool zoom = component == kZoomModule;
  if (!zoom && component != kFocusModule && component != kStandModule) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return 0;
  }
  // The stand has no version of its own on the line: module 10 is answered by the focus unit.
  const std::int32_t unit = zoom ? boq::kZoomUnit : boq::kFocusUnit;
  const std::optional<std::string> data = boq::Query(unit, qzcmd::stereo::motor_unit::kVersion, {}, caller, kQuietWhenClosed);
  if (!data) return 0;
  const std::size_t prefix = zoom ? kZoomVersionPrefix : kFocusVersionPrefix;
  // "BOQ: V1.3" loses five characters and gives "V1.3". The length test is needed because substr
  // throws for a start beyond the end; a short answer gives an empty version.
  const std::string_view version = data->size() > prefix ? std::string_view(*data).substr(prefix) : "";
  return CopyOut(version, buffer, size, caller) ? 1 : 0;
}

std::int32_t GetBOQDescription(char* buffer, std::int32_t size, std::int32_t component, std::uint32_t* err,
                               ErrorRecord* rec) {
  const Caller caller(component, err, rec);
  // The stand's description is a constant, so it needs neither an open port nor a reply.
  if (component == kStandModule) return CopyOut(boq::kStandName, buffer, size, caller) ? 1 : 0;
  if (component != kFocusModule && component != kZoomModule) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return 0;
  }
  const std::int32_t unit = component == kZoomModule ? boq::kZoomUnit : boq::kFocusUnit;
  const std::optional<std::string> data = boq::Query(unit, qzcmd::stereo::motor_unit::kIdentity, {}, caller, kQuietWhenClosed);
  if (!data) return 0;
  return CopyOut(*data, buffer, size, caller) ? 1 : 0;
}

std::int32_t SetBOQStandSettings(std::int32_t, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return boq::NotImplemented(Caller(typeId, err, rec), -1);
}

std::int32_t GetBOQStandSettings(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return boq::NotImplemented(Caller(typeId, err, rec), -1);
}

std::int32_t SetBOQManualControl(std::int32_t, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return boq::NotImplemented(Caller(typeId, err, rec), -1);
}

std::int32_t GetBOQManualControl(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return boq::NotImplemented(Caller(typeId, err, rec), -1);
}

std::int32_t GetBOQSetupChanges(std::int32_t* changed, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Cleared before the error is reported, so the caller finds a defined value despite the failure.
  if (changed != nullptr) *changed = 0;
  return boq::NotImplemented(Caller(typeId, err, rec), 0);
}
