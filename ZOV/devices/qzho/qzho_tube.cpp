// Qzho's tube: the beam splitter and the two prisms, whose positions the
// library remembers because the unit is not asked for them.
#include <array>

#include "ZOV/devices/qzho/qzho.h"
#include "ZOV/devices/qzho/qzho_server.h"
#include "ZOV/stand_link/commands/photo_tv_commands.h"

using qzho::Positions;
using qzlink::Caller;

namespace {

namespace command = qzcmd::photo_tv;

// Size of both tables and the limit for the range checks. Valid positions are 0 to 4, and a change
// here needs both tables changed too.
constexpr std::int32_t kBeamSplitterPositions = 5;
// The unit position of each beam splitter position 0 ... 4.
constexpr std::array<std::int32_t, kBeamSplitterPositions> kUnitPositionOf = {1, 3, 0, 2, 4};
// The beam splitter position a unit position 0 ... 4 leaves.
constexpr std::array<std::int32_t, kBeamSplitterPositions> kBeamSplitterOf = {2, 2, 3, 1, 3};

// value + delta, wrapped to 32 bits.
std::int32_t Shifted(std::int32_t value, std::int32_t delta) {
  // The sum is formed in 64 bits because overflow of a signed 32-bit sum is undefined. 2147483647
  // plus 1 comes out as -2147483648.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(value) + delta);
}

}  // namespace

std::int32_t QzhoPosTvFo(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  qzho::SendValue(command::kPosTvFo, value, Caller(typeId, err, rec));
  // The unit counts from one less than the port number, so sending 0 is remembered as port 1. It
  // is remembered even when the exchange failed.
  Positions().prism1 = Shifted(value, 1);
  return 1;
}

std::int32_t QzhoDefCamera(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  qzho::SendValue(command::kDefCamera, value, Caller(typeId, err, rec));
  Positions().prism2 = Shifted(value, 1);
  return 1;
}

std::int32_t QzhoPos3Tp(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  qzho::SendValue(command::kPos3Tp, position, Caller(typeId, err, rec));
  // A position outside the table is still sent, but leaves the remembered one alone.
  if (position >= 0 && position < kBeamSplitterPositions) {
    Positions().beamSplitter = kBeamSplitterOf[static_cast<std::size_t>(position)];
  }
  return 1;
}

std::int32_t SetPosBeamSplitter(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Nothing is sent and no error is set; the 0 is the only sign of refusal.
  if (position < 0 || position >= kBeamSplitterPositions) return 0;
  QzhoPos3Tp(kUnitPositionOf[static_cast<std::size_t>(position)], typeId, err, rec);
  // Must follow the call, which stores its own guess from the unit position. Position 0 is sent as
  // 1, for which QzhoPos3Tp remembers 2, so the position really asked for is put back here.
  Positions().beamSplitter = position;
  return 1;
}

std::int32_t SetPosPrism1(std::int32_t port, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Port 2 is sent as 1, and QzhoPosTvFo adds the 1 back when it remembers the port.
  QzhoPosTvFo(Shifted(port, -1), typeId, err, rec);
  Positions().prism1 = port;
  return port;
}

std::int32_t SetPosPrism2(std::int32_t port, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  QzhoDefCamera(Shifted(port, -1), typeId, err, rec);
  Positions().prism2 = port;
  // The port comes back whatever the exchange gave.
  return port;
}

// Answers from memory without an exchange. The value is 0 until a position is set, and again once
// CloseQzho finds the link closed.
std::int32_t GetPosBeamSplitter(std::int32_t, std::uint32_t*, ErrorRecord*) { return Positions().beamSplitter; }
std::int32_t GetPosPrism1(std::int32_t, std::uint32_t*, ErrorRecord*) { return Positions().prism1; }
std::int32_t GetPosPrism2(std::int32_t, std::uint32_t*, ErrorRecord*) { return Positions().prism2; }
