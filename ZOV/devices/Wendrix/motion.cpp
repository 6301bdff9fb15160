// Moves, waits, positions, coordinates and the reference runs.
#include <algorithm>

#include "ZOV/devices/Wendrix/wendrix_internal.h"

using namespace wendrix;

namespace {

constexpr std::int32_t kReferenceStart = 813306368;   // declared before a reference run
// 8000000 counts past the first limit, which is 1610612736 in decimal.
constexpr std::int32_t kReferenceFar = 1618612736;    // beyond the far end switch
constexpr std::int32_t kReferenceFirstLimit = 0x60000000;
constexpr std::int32_t kReferenceZSpeed = 40;

// The result of a move covering XY and then Z.
std::int32_t XyThenZ(std::int32_t xy, std::int32_t z) { return z == kLimitResult ? kLimitResult : xy; }

// Reference-run limits: first limit 0x60000000, second 0, enabled as given.
Limits ReferenceLimits(std::int32_t xyEnable, std::int32_t zEnable) {
  // Two slots per axis in the order X, Y, Z; even slots get the first limit and odd ones 0, so the
  // enables must keep this pairing.
  const std::int32_t enables[6] = {xyEnable, xyEnable, xyEnable, xyEnable, zEnable, zEnable};
  Limits limits;
  for (std::size_t i = 0; i < limits.size(); ++i)
    limits[i] = {enables[i], i % 2 == 0 ? kReferenceFirstLimit : 0};
  return limits;
}

// Gives the place where Z stands a new count without moving it. The coordinates are set for three
// axes at once, so X and Y are read first and sent back as they were.
void DeclareZ(std::int32_t z) {
  Xyz p = ReadPositions();
  p.z = z;
  SetCoordinates(p);
}

void DeclareXy(std::int32_t xy) {
  Xyz p = ReadPositions();
  p.x = xy;
  p.y = xy;
  SetCoordinates(p);
}

std::int32_t Middle(std::int32_t a, std::int32_t b) {
  // The sum is formed in 64 bits because two large counts overflow 32: 1610612736 twice is
  // 3221225472, above 2147483647.
  return static_cast<std::int32_t>((static_cast<std::int64_t>(a) + b) / 2);
}

// Halfway between the board's zero and top.
std::int32_t HalfwayUp(std::int32_t top) {
  // Half the distance from zero is added back to zero, so a top 1000 counts above kZeroCounts
  // gives kZeroCounts + 500.
  return static_cast<std::int32_t>((static_cast<std::int64_t>(top) - kZeroCounts) / 2 + kZeroCounts);
}

}  // namespace

QZ_EXPORT std::int32_t QZAPI PCXYZ_movestage(double x, double y, std::int32_t wait) {
  MoveXy(ToCounts(x, M().xFactor), ToCounts(y, M().yFactor));
  return FinishMove(Axes::XY, wait);
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_movestage_rel(double dx, double dy, std::int32_t wait) {
  const Xyz p = ReadPositions();
  // OffsetCounts leaves out the zero offset that ToCounts adds, as the position read already
  // contains it. The step counts from where the stage is now, not from the target of a move still
  // running.
  MoveXy(AddCounts(p.x, OffsetCounts(dx, M().xFactor)), AddCounts(p.y, OffsetCounts(dy, M().yFactor)));
  return FinishMove(Axes::XY, wait);
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_movestagez(double z, std::int32_t wait) {
  MoveZ(ToCounts(z, M().zFactor));
  return FinishMove(Axes::Z, wait);
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_movestage_xyz(double x, double y, double z, std::int32_t wait) {
  const Module& m = M();
  Command(kMoveXyz).Long(ToCounts(x, m.xFactor)).Long(ToCounts(y, m.yFactor)).Long(ToCounts(z, m.zFactor)).Run();
  // XY gets a plain 1 or 0; the caller's own wait value goes to the Z call alone, which comes
  // last.
  const std::int32_t xy = FinishMove(Axes::XY, wait > 0 ? 1 : 0);
  const std::int32_t zResult = FinishMove(Axes::Z, wait);
  return XyThenZ(xy, zResult);
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_stepfocus(double dz, std::int32_t wait) {
  const Xyz p = ReadPositions();
  if (dz == 0) {
    MoveXy(p.x, p.y);
  } else {
    MoveZ(AddCounts(p.z, OffsetCounts(dz, M().zFactor)));
  }
  return FinishMove(Axes::Z, wait);
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_readstage(double* x, double* y) {
  const Xyz p = ReadPositions();
  Put(x, ToUser(p.x, M().xFactor));
  Put(y, ToUser(p.y, M().yFactor));
  return XyStatus();
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_rstagez(double* z) {
  Put(z, ToUser(ReadPositions().z, M().zFactor));
  return ZStatus();
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_setcoords(double x, double y) {
  Xyz p = ReadPositions();
  p.x = ToCounts(x, M().xFactor);
  p.y = ToCounts(y, M().yFactor);
  SetCoordinates(p);
  return XyStatus();
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_setcoordsz(double z) {
  Xyz p = ReadPositions();
  p.z = ToCounts(z, M().zFactor);
  SetCoordinates(p);
  return ZStatus();
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_statusfocus(double* z) {
  Put(z, LibraryAxisStatus(ReadAxisStatus().z));
  return ZStatus();
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_statusstage(double* x, double* y) {
  const AxisWords w = ReadAxisStatus();
  Put(x, LibraryAxisStatus(w.x));
  Put(y, LibraryAxisStatus(w.y));
  return XyStatus();
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_stop_xyz(std::int32_t x, std::int32_t y, std::int32_t z) {
  StopAxes(x, y, z);
  // With X and Y both 0 the status is that of Z, even when z is 0 as well.
  return x != 0 || y != 0 ? XyStatus() : ZStatus();
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_waitstage(double* x, double* y) {
  // The wait comes first so that the positions handed out are those after the move; the result is
  // that of the wait, and the status from PCXYZ_readstage is dropped.
  const std::int32_t result = WaitForAxes(Axes::XY);
  PCXYZ_readstage(x, y);
  return result;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_waitstagez(double* z) {
  const std::int32_t result = WaitForAxes(Axes::Z);
  Put(z, ToUser(ReadPositions().z, M().zFactor));
  return result;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_waitstage_xyz(double* x, double* y, double* z) {
  const std::int32_t xy = PCXYZ_waitstage(x, y);
  return XyThenZ(xy, PCXYZ_waitstagez(z));
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_moveconst_xyz(std::int32_t x, std::int32_t y, std::int32_t z) {
  Command(kMoveConst).Word(x).Word(y).Word(z).Run();
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_killxyz() {
  StopAll();
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_initfocus(double* lower, double* upper) {
  // The Z speed is held to at most 40 for the run, so 224 becomes 40 and 25 stays 25. Each exit
  // after this must put the old speeds back; the reference limits stay set.
  const Xyz speeds = ReadSpeeds();
  SetSpeeds({speeds.x, speeds.y, std::min(speeds.z, kReferenceZSpeed)});
  SetUserLimits(ReferenceLimits(0, 1));
  DeclareZ(kReferenceStart);
  MoveZ(kZeroCounts);
  // An abort is the one result that ends the run. A limit result goes on, since the run is meant
  // to end at a switch.
  if (WaitForAxes(Axes::Z) == kAbortResult) {
    SetSpeeds(speeds);
    return kAbortResult;
  }
  DeclareZ(kZeroCounts);
  MoveZ(kReferenceFar);
  if (WaitForAxes(Axes::Z) == kAbortResult) {
    SetSpeeds(speeds);
    return kAbortResult;
  }
  // Read while the drive still stands at the far end, before the move to the middle changes it.
  const std::int32_t top = ReadPositions().z;
  SetSpeeds(speeds);
  MoveZ(HalfwayUp(top));
  WaitForAxes(Axes::Z);
  // Zero was declared at the first end, so the lower bound is 0 in user units by definition.
  Put(lower, 0.0);
  Put(upper, ToUser(top, M().zFactor));
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_initstage(double* xRange, double* yRange) {
  SetUserLimits(ReferenceLimits(1, 0));
  DeclareXy(kReferenceStart);
  MoveXy(kZeroCounts, kZeroCounts);
  if (WaitForAxes(Axes::XY) == kAbortResult) return kAbortResult;
  DeclareXy(kZeroCounts);
  MoveXy(kReferenceFar, kReferenceFar);
  if (WaitForAxes(Axes::XY) == kAbortResult) return kAbortResult;
  const Xyz far = ReadPositions();
  Command limits(kReadUserLimits);
  limits.Run();
  std::int32_t read[6] = {};
  for (std::int32_t& value : read) value = limits.ResultLong();
  // Taken before the move to the middle, so the return value tells of the stage at the far end.
  const std::int32_t result = XyStatus();
  // If the limits come back as set above, 1610612736 and 0, the target is 805306368. The last two
  // values read belong to Z and are not used.
  MoveXy(Middle(read[0], read[1]), Middle(read[2], read[3]));
  WaitForAxes(Axes::XY);
  Put(xRange, ToUser(far.x, M().xFactor));
  Put(yRange, ToUser(far.y, M().yFactor));
  return result;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_movestage_xyz_auto(double x, double y, double z, std::int32_t wait) {
  const Module& m = M();
  Command(kMoveXyzAutoFocus)
      .Long(ToCounts(x, m.xFactor))
      .Long(ToCounts(y, m.yFactor))
      .Long(ToCounts(z, m.zFactor))
      .Run();
  // Without a wait the result is the status right after the start. With one, the axes are waited
  // for first, then the auto-focus run, whose outcome is not part of the result, and the extra
  // delay comes last.
  if (wait <= 0) return XyThenZ(XyStatus(), ZStatus());
  const std::int32_t xy = WaitForAxes(Axes::XY);
  const std::int32_t zResult = WaitForAxes(Axes::Z);
  WaitForAutoFocus(-1);
  ExtraDelay(wait);
  return XyThenZ(xy, zResult);
}
