// Opening and closing, speeds, ramps, backlash, joystick, user limits,
// lamps, step factors, versions and the host's hooks.
#include "ZOV/devices/Wendrix/wendrix_internal.h"
#include "platform/text.h"

using namespace wendrix;

namespace {

constexpr char kLibraryVersion[] = "V 2.8";
constexpr std::int32_t kNotOffered = 2;
// The read scale is the inverse, 100 / 4096: 50 percent goes out as 2048 and reads back as 50.
// Truncation loses the rest, so 33 percent goes as 1351 and reads back as about 32.98.
constexpr double kLampScale = 40.96;          // percent to intensity word
constexpr double kLampReadScale = 0.0244140625;
constexpr std::int32_t kOverrideFunction = 42;

// The three result words of a command without parameters, to the caller.
void ReportThreeWords(PcbCommandCode code, PcxyzWord* x, PcxyzWord* y, PcxyzWord* z) {
  const Xyz words = ReadThreeWords(code);
  Put(x, words.x);
  Put(y, words.y);
  Put(z, words.z);
}

// Limits in user units, every enable word 1.
void SendLimits(Command& c, std::initializer_list<std::pair<double, double>> valuesAndFactors) {
  // A limit takes three words, the enable and the two halves of the count, so six limits make 18
  // words. The board tells them apart by position alone, so the list must run X, Y, Z with the
  // first limit of each before its second.
  for (const auto& [value, factor] : valuesAndFactors) c.Word(1).Long(ToCounts(value, factor));
  c.Run();
}

// The joystick sense as sent: 1 goes as 0.
std::int32_t SenseWord(std::int32_t sense) { return sense == 1 ? 0 : sense; }

}  // namespace

QZ_EXPORT std::int32_t QZAPI PCXYZ_openlib() { return PcbOpenBoard(); }

QZ_EXPORT std::int32_t QZAPI PCXYZ_closelib() {
  // Calls made after this still return: commands built from now on are answered by OfflineAnswer.
  PcbCloseBoard();
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_disablejoy() {
  SendThreeWords(kJoystickOnOff, {0, 0, 0});
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_enablejoy() {
  SendThreeWords(kJoystickOnOff, {1, 1, 1});
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_disablelamp() { return kNotOffered; }
QZ_EXPORT std::int32_t QZAPI PCXYZ_enablelamp() { return kNotOffered; }

QZ_EXPORT std::int32_t QZAPI PCXYZ_setverify(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                             std::int32_t) {
  return kNotOffered;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_focusspeed(double z) {
  // Speeds are set for three axes together, so the X and Y speeds are read and sent back
  // unchanged. Z loses its fraction: 40.9 becomes 40.
  const Xyz speeds = ReadSpeeds();
  SetSpeeds({speeds.x, speeds.y, plat::TruncToInt32(z)});
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_stagespeed(double x, double y) {
  const Xyz speeds = ReadSpeeds();
  SetSpeeds({plat::TruncToInt32(x), plat::TruncToInt32(y), speeds.z});
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_getspeeds(double* x, double* y, double* z) {
  const Xyz speeds = ReadSpeeds();
  Put(x, speeds.x);
  Put(y, speeds.y);
  Put(z, speeds.z);
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_getramps(PcxyzWord* x, PcxyzWord* y, PcxyzWord* z) {
  ReportThreeWords(kReadRamps, x, y, z);
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_setramps(std::int32_t x, std::int32_t y, std::int32_t z) {
  SendThreeWords(kSetRamps, {x, y, z});
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_getblash(PcxyzWord* x, PcxyzWord* y, PcxyzWord* z) {
  ReportThreeWords(kReadBacklash, x, y, z);
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_setblash(std::int32_t x, std::int32_t y, std::int32_t z) {
  SendThreeWords(kSetBacklash, {x, y, z});
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_readjoy(PcxyzWord* x, PcxyzWord* y, PcxyzWord* z) {
  ReportThreeWords(kReadJoystick, x, y, z);
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_getjoysense(PcxyzWord* x, PcxyzWord* y, PcxyzWord* z) {
  const Xyz words = ReadThreeWords(kReadJoystickSense);
  // The board's word is a flag: 0 reads as 1 and anything else as -1. The setter turns 1 into 0 to
  // match, so a sense of 1 survives the round trip. While the board is closed the words are fixed
  // at 1 and read as -1, whatever was set.
  Put(x, words.x != 0 ? -1 : 1);
  Put(y, words.y != 0 ? -1 : 1);
  Put(z, words.z != 0 ? -1 : 1);
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_setjoysense(std::int32_t x, std::int32_t y, std::int32_t z) {
  SendThreeWords(kSetJoystickSense, {SenseWord(x), SenseWord(y), SenseWord(z)});
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_getpcbstatus(PcxyzWord* low, PcxyzWord* high) {
  const BoardStatus status = ReadBoardStatus();
  Put(low, status.low);
  Put(high, status.high);
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_readrampvalue(std::int32_t axis, std::int32_t index, PcxyzWord* first,
                                                 PcxyzWord* second) {
  Command c(kReadSpeedEntry);
  c.Word(axis).Word(index).Run();
  // Each ResultWord takes the next word of the answer, so these two statements must keep their
  // order.
  Put(first, c.ResultWord());
  Put(second, c.ResultWord());
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_getuserlimits(double* x1, double* x2, double* y1, double* y2, double* z1,
                                                 double* z2) {
  const Module& m = M();
  Command c(kReadUserLimits);
  c.Run();
  const std::pair<double*, double> outs[] = {{x1, m.xFactor}, {x2, m.xFactor}, {y1, m.yFactor},
                                             {y2, m.yFactor}, {z1, m.zFactor}, {z2, m.zFactor}};
  // The loop takes two words per output in the board's order; reordering outs would hand limits to
  // the wrong axis.
  for (const auto& [out, factor] : outs) Put(out, ToUser(c.ResultLong(), factor));
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_setuserlimits(double x1, double x2, double y1, double y2, double z1, double z2) {
  const Module& m = M();
  Command c(kSetUserLimits);
  SendLimits(c, {{x1, m.xFactor}, {x2, m.xFactor}, {y1, m.yFactor}, {y2, m.yFactor}, {z1, m.zFactor}, {z2, m.zFactor}});
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_setuserlimits_xy(double x1, double x2, double y1, double y2) {
  const Module& m = M();
  // While the board is closed this command is not remembered, unlike the one for all six limits,
  // so PCXYZ_getuserlimits goes on giving the earlier values.
  Command c(kSetXyUserLimits);
  SendLimits(c, {{x1, m.xFactor}, {x2, m.xFactor}, {y1, m.yFactor}, {y2, m.yFactor}});
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_setuserlimits_z(double z1, double z2) {
  const Module& m = M();
  // Also not remembered while the board is closed.
  Command c(kSetZUserLimits);
  SendLimits(c, {{z1, m.zFactor}, {z2, m.zFactor}});
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_setlamps(double intensity, std::int32_t lamp) {
  // The lamp number must come before the intensity; both the board command and the offline answer
  // read them by position.
  Command(kSetLamp).Word(lamp).Word(plat::TruncToInt32(intensity * kLampScale)).Run();
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_rlamp(double* intensity, std::int32_t lamp) {
  Command c(kReadLamp);
  c.Word(lamp).Run();
  Put(intensity, c.ResultWord() * kLampReadScale);
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_rlampchan(PcxyzWord* channel) {
  Command c(kReadLampChannel);
  c.Run();
  Put(channel, c.ResultWord());
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_setsteps(double xyFactor, double zFactor) {
  Module& m = M();
  // ToCounts and OffsetCounts divide by the factor, so zero, a negative value or a NaN is passed
  // over and the old factor stays. Nothing is sent: a new factor changes how later calls convert,
  // while the board's counts stay the same.
  if (xyFactor > 0) {
    m.xFactor = xyFactor;
    m.yFactor = xyFactor;
  }
  if (zFactor > 0) m.zFactor = zFactor;
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_setfocusstep(double zFactor) {
  if (zFactor > 0) M().zFactor = zFactor;
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_setstagesteps(double xFactor, double yFactor) {
  // Each factor is judged on its own, so passing 0 for one axis changes just the other.
  if (xFactor > 0) M().xFactor = xFactor;
  if (yFactor > 0) M().yFactor = yFactor;
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_version(char* text, std::int32_t length) {
  plat::CopyText(text, length, kLibraryVersion);
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_pcbversion(char* text, std::int32_t length) {
  // Filled when the board opens and kept after it is closed.
  plat::CopyText(text, length, M().version);
  return 0;
}

QZ_EXPORT std::int32_t QZAPI PCXYZ_xtra_function(std::int32_t function, std::int32_t value) {
  // Function 42 stores the low 16 bits of value and returns the flag from before, so 0x10000
  // stores 0. Other numbers change nothing and return 0, which a caller cannot tell from a
  // previous flag of 0.
  if (function != kOverrideFunction) return 0;
  const std::int32_t previous = M().overrideFlag;
  M().overrideFlag = value & 0xFFFF;
  return previous;
}

QZ_EXPORT void QZCDECL WendrixSetWaitHook(WendrixWaitHook hook, void* context) {
  // The two pointers are stored as given, so the hook and what its context points to must stay
  // valid until they are replaced.
  M().waitHook = hook;
  M().waitContext = context;
}

QZ_EXPORT void QZCDECL WendrixSetBoardDriver(BoardDriver* driver) {
  // The old driver must be closed before the pointer changes, because PcbCloseBoard finds it
  // through Driver(). In the other order the new driver would get the Close and the old device
  // would stay open. Null brings back the device node driver, and a driver passed in must outlive
  // its use here.
  PcbCloseBoard();
  M().driver = driver;
}
