// The transmitted-light module: diaphragms, top lens, condenser disk with
// its filter names, polarizer. A set marks its item whether or not the
// send went through, and leaves the cached value to the next poll.
#include "ZOV/current_stand/qzh2_trdiamod.h"

#include <algorithm>
#include <functional>
#include <string>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/current_stand/component_reads.h"
#include "ZOV/current_stand/qzh2_server.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"
#include "platform/text.h"

namespace qzh2 {

namespace {

// Counts the whole parameter text and not just the name: the blank, the position and the second
// blank use part of it. Position 12 takes 4 characters (" 12 ") and leaves 123 for the name.
constexpr std::size_t kMaxNameParameter = 127;

}  // namespace

}  // namespace qzh2

using qzh2::Server;

// A failed read arrives as an empty optional and leaves as -1; the other position reads here work
// the same way.
std::int32_t Qzh2GetFieldDiaPos(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::ReadDiaphragmPosition(qzcmd::field_diaphragm::kPosition, qzlink::Caller(typeId, err, rec)).value_or(-1);
}

// The position goes out without a range check. The item marked is the one Qzh2GetTradiChanges
// polls for the field diaphragm. The result is 1 or -1.
std::int32_t Qzh2SetFieldDiaPos(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  return qzh2::SetAndMark(qzcmd::field_diaphragm::kSetPosition, position, Server().cache.fieldDiaphragm, caller);
}

// Unlike a position set, this leaves the cache item unmarked.
std::int32_t Qzh2InitFieldDia(std::int32_t parameter, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  return qzh2::SendResult(qzh2::TellNumber(qzcmd::field_diaphragm::kInitialise, parameter, caller));
}

// Failure is 0 here, not the -1 of the position sets; the aperture's counterpart does the same.
std::int32_t Qzh2StoreOffsetFieldDia(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::Tell(qzcmd::field_diaphragm::kStoreOffset, nullptr, qzlink::Caller(typeId, err, rec)) ? 1 : 0;
}

std::int32_t Qzh2GetApertureDiaPos(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::ReadDiaphragmPosition(qzcmd::aperture::kPosition, qzlink::Caller(typeId, err, rec)).value_or(-1);
}

std::int32_t Qzh2SetApertureDiaPos(std::int32_t position, std::int32_t typeId, std::uint32_t* err,
                                   ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  return qzh2::SetAndMark(qzcmd::aperture::kSetPosition, position, Server().cache.apertureDiaphragm, caller);
}

std::int32_t Qzh2InitApertureDia(std::int32_t parameter, std::int32_t typeId, std::uint32_t* err,
                                 ErrorRecord* rec) {
  return qzh2::SendResult(qzh2::TellNumber(qzcmd::aperture::kInitialise, parameter, qzlink::Caller(typeId, err, rec)));
}

std::int32_t Qzh2StoreOffsetApertureDia(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::Tell(qzcmd::aperture::kStoreOffset, nullptr, qzlink::Caller(typeId, err, rec)) ? 1 : 0;
}

std::int32_t Qzh2GetTopLensPos(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::ReadTopLens(qzlink::Caller(typeId, err, rec)).value_or(-1);
}

// 1 swung in (stand value 1), 2 swung out (stand value 0).
std::int32_t Qzh2SetTopLensPos(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  // Any other position is turned away before the send, so it neither sets an error nor marks the
  // item.
  if (position != 1 && position != 2) return -1;
  const bool sent = qzh2::Tell(qzcmd::top_lens::kSetPosition, position == 1 ? " 1" : " 0", caller);
  // Set after the send but regardless of its outcome, just as SetAndMark does; that helper is not
  // used because the value sent differs from the position given.
  Server().cache.topLens.setByProgram = true;
  return qzh2::SendResult(sent);
}

// The stand type decides which items are polled. The result is 1 when each poll that was made
// succeeded, including when there was none to make, and 0 at the first failure.
std::int32_t Qzh2GetTradiChanges(std::int32_t* aperture, std::int32_t* field, std::int32_t* topLens,
                                 std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  qzh2::ServerState& server = Server();
  // A change poll looks at the stand.
  const auto fresh = server.link.AskTheStand();
  qzh2::ChangeCache& cache = server.cache;
  const auto poll = qzh2::PollChange;
  // The two reads are wrapped as callables so that PollChange can be given a way to read the item
  // instead of a value; the caller is captured so that a failed read can report its error.
  const auto readAperture = [&] { return qzh2::ReadDiaphragmPosition(qzcmd::aperture::kPosition, caller); };
  const auto readField = [&] { return qzh2::ReadDiaphragmPosition(qzcmd::field_diaphragm::kPosition, caller); };
  switch (server.standType) {
    case qzh2::kKev2:
    case qzh2::kHu2:
      // Polled in the order aperture, field, top lens. A failure stops the chain, and the outputs
      // of the later items are not written.
      if (!poll(cache.apertureDiaphragm, readAperture, aperture) || !poll(cache.fieldDiaphragm, readField, field) ||
          !poll(cache.topLens, [&] { return qzh2::ReadTopLens(caller); }, topLens)) {
        return 0;
      }
      return 1;
    // Only the aperture is polled on this type; the field and top lens outputs are left untouched,
    // so the caller should preset them.
    case qzh2::kPe: return poll(cache.apertureDiaphragm, readAperture, aperture) ? 1 : 0;
    // No item is polled and no output is written, yet the call counts as a success.
    default: return 1;
  }
}

std::int32_t Qzh2GetTradiError(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::NotImplemented(qzlink::Caller(typeId, err, rec), 0);
}

// Item 1 selects the aperture and item 2 the condenser; any other item returns -1 with no error
// set and nothing asked.
std::int32_t Qzh2TrdGetMinMax(std::int32_t item, std::int32_t* first, std::int32_t* second, std::int32_t typeId,
                              std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  if (item != 1 && item != 2) return -1;
  const char* minimum = item == 1 ? qzcmd::aperture::kMinPosition : qzcmd::condenser::kMinPosition;
  const char* maximum = item == 1 ? qzcmd::aperture::kMaxPosition : qzcmd::condenser::kMaxPosition;
  const auto hold = Server().link.Hold();
  // An empty reply also ends the call with -1, but without an error, because AskLeadingNumber sets
  // none for it.
  const std::optional<std::int32_t> low = qzh2::AskLeadingNumber(minimum, caller);
  if (!low) return -1;
  const std::optional<std::int32_t> high = qzh2::AskLeadingNumber(maximum, caller);
  if (!high) return -1;
  // Both limits are known by now, so a failed query never leaves the caller with only one of them
  // written.
  if (first != nullptr) *first = *low;
  if (second != nullptr) *second = *high;
  return 1;
}

std::int32_t Qzh2GetTrdCondDiskPos(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::ReadDiaphragmPosition(qzcmd::condenser::kPosition, qzlink::Caller(typeId, err, rec)).value_or(-1);
}

// A plain send with no mark: Qzh2GetTradiChanges does not poll the condenser disk, so there is no
// item to mark. The polarizer set works the same way.
std::int32_t Qzh2SetTrdCondDiskPos(std::int32_t position, std::int32_t typeId, std::uint32_t* err,
                                   ErrorRecord* rec) {
  return qzh2::SendResult(qzh2::TellNumber(qzcmd::condenser::kSetPosition, position, qzlink::Caller(typeId, err, rec)));
}

// The answer with its leading blank, cut to the buffer; a garbled one is
// no name.
std::int32_t Qzh2GetTrdCondDiskPosFiltername(std::int32_t position, char* buffer, std::int32_t size,
                                             std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  const std::optional<std::string> name =
      qzh2::AskWhole(qzcmd::condenser::kFilterName, qzh2::Parameter(position).c_str(), qzh2::ParseText, caller);
  // The buffer is not touched on failure, so the caller must look at the result before using it.
  if (!name) return 0;
  plat::CopyText(buffer, size, *name);
  return 1;
}

// A name with control characters would end the command line early: it is
// refused (3/17) with nothing sent.
std::int32_t Qzh2SetTrdCondDiskPosFiltername(std::int32_t position, const char* name, std::int32_t typeId,
                                             std::uint32_t* err, ErrorRecord* rec) {
  const qzlink::Caller caller(typeId, err, rec);
  // Null is replaced before the view is made, because building a string_view from a null pointer
  // is undefined. The test below still refuses the null name.
  const std::string_view text = name != nullptr ? name : "";
  if (name == nullptr || !qzlink::IsCommandText(text, qzlink::kMaxCommandLine)) {
    caller.Fail(qz::kClassConfig, qz::kErrBadParameter);
    return 0;
  }
  // Position 3 with the name "BF" becomes " 3 BF".
  std::string params = qzh2::Parameter(position) + " " + std::string(text);
  // The smaller of the two lengths is taken because resize would otherwise pad a shorter text with
  // null characters. A text that is too long loses the end of the name, and the call can still
  // return 1.
  params.resize(std::min(params.size(), qzh2::kMaxNameParameter));
  return qzh2::Tell(qzcmd::condenser::kSetFilterName, params.c_str(), caller) ? 1 : 0;
}

std::int32_t Qzh2GetTrdPolarizerPos(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return qzh2::ReadDiaphragmPosition(qzcmd::polariser::kPosition, qzlink::Caller(typeId, err, rec)).value_or(-1);
}

std::int32_t Qzh2SetTrdPolarizerPos(std::int32_t position, std::int32_t typeId, std::uint32_t* err,
                                    ErrorRecord* rec) {
  return qzh2::SendResult(qzh2::TellNumber(qzcmd::polariser::kSetPosition, position, qzlink::Caller(typeId, err, rec)));
}
