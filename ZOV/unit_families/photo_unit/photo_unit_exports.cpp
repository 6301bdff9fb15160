// The photo unit's exports over the unit of the server that compiles them
// in.
#include "ZOV/unit_families/photo_unit/photo_unit_exports.h"

#include <array>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "ZOV/stand_link/commands/photo_unit_commands.h"
#include "ZOV/unit_families/photo_unit/photo_unit_codec.h"

// Offers the photo unit's commands as plain functions, each passing its arguments on to the unit
// that ServerPhotoUnit() gives. The type id, error flag and record travel together in a Caller
// built for that one call, through which errors get back. Arguments are neither checked nor
// changed here; that is left to the PhotoUnit methods, whose results return unaltered. Commands
// the unit lacks end in NotImplemented without reaching it. The assertion stops the build when the
// number count of the contract and that of the codec drift apart.
static_assert(qzphoto::kProgramNumbers == qz::server::kProgramNumbers, "the exposure program of the contract");

using qzlink::Caller;
using qzphoto::ServerPhotoUnit;

namespace {

// Reports through the same Caller as the working commands, so callers find this error in the usual
// flag and record. The 0 suits exports with an integer result; QzwuPcMess replaces it with its own
// failure value.
std::int32_t NotImplemented(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  Caller(typeId, err, rec).Fail(qz::kClassConfig, qz::kErrNotImplemented);
  return 0;
}

}  // namespace

// ---- settings, actions and plain queries

std::int32_t QzwuDataCor(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // The limits come with the setting, here 0 to 6, so 7 is refused with 3/17 before anything is
  // sent. The range settings below differ only in their code and limits, which are changed in the
  // header and not here.
  return ServerPhotoUnit().Set(qzphoto::kDataCor, value, Caller(typeId, err, rec));
}

std::int32_t QzwuDataCtl(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerPhotoUnit().Set(qzphoto::kDataCtl, value, Caller(typeId, err, rec));
}

std::int32_t QzwuRewindMode(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Only 0 and 1 are accepted; a caller's "true" passed as -1 is refused.
  return ServerPhotoUnit().Set(qzphoto::kRewindMode, value, Caller(typeId, err, rec));
}

std::int32_t QzwuDefBelst(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerPhotoUnit().Set(qzphoto::kDefBelst, value, Caller(typeId, err, rec));
}

std::int32_t QzwuDefMfb(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerPhotoUnit().Set(qzphoto::kDefMfb, value, Caller(typeId, err, rec));
}

std::int32_t QzwuAnzMfb(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Both limits belong to the range: 0 and 99 are sent, 100 is not.
  return ServerPhotoUnit().Set(qzphoto::kAnzMfb, value, Caller(typeId, err, rec));
}

std::int32_t QzwuDefTime(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // A caller that counts unsigned and passes 2^31 or more arrives here with a negative number,
  // which lies below the minimum 0 and is refused like 600000.
  return ServerPhotoUnit().Set(qzphoto::kDefTime, value, Caller(typeId, err, rec));
}

std::int32_t QzwuContiMess(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerPhotoUnit().Set(qzphoto::kContiMess, value, Caller(typeId, err, rec));
}

std::int32_t QzwuPhotoInt(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerPhotoUnit().Set(qzphoto::kPhotoInt, value, Caller(typeId, err, rec));
}

std::int32_t QzwuSet3200(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerPhotoUnit().Set(qzphoto::kSet3200, value, Caller(typeId, err, rec));
}

std::int32_t QzwuLFMirror(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerPhotoUnit().Set(qzphoto::kLFMirror, value, Caller(typeId, err, rec));
}

std::int32_t QzwuDefCor(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerPhotoUnit().Set(qzphoto::kDefCor, value, Caller(typeId, err, rec));
}

std::int32_t QzwuDefFrame(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerPhotoUnit().Set(qzphoto::kDefFrame, value, Caller(typeId, err, rec));
}

std::int32_t QzwuDefAsa(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // The upper limit 40 is written in kDefAsa itself, apart from kLastFilmSensitivity, so changing
  // one leaves the other as it is.
  return ServerPhotoUnit().Set(qzphoto::kDefAsa, value, Caller(typeId, err, rec));
}

std::int32_t QzwuDefSsf(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerPhotoUnit().Set(qzphoto::kDefSsf, value, Caller(typeId, err, rec));
}

std::int32_t QzwuDefProg(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerPhotoUnit().Set(qzphoto::kDefProg, value, Caller(typeId, err, rec));
}

std::int32_t QzwuSetCode(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // The code is a number, so leading zeros are lost: 000123 typed by a user goes out as "123".
  return ServerPhotoUnit().Set(qzphoto::kSetCode, value, Caller(typeId, err, rec));
}

std::int32_t QzwuVoskIni(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Act has no argument to refuse, so 0 here means that the exchange failed. The acknowledge mode
  // may be switched to 1 for the command and is put back afterwards.
  return ServerPhotoUnit().Act(qzcmd::photo_unit::kVoskIni, Caller(typeId, err, rec));
}

std::int32_t QzwuStartExpo(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // A 1 tells that the exchange succeeded; it carries no exposure result.
  return ServerPhotoUnit().Act(qzcmd::photo_unit::kStartExpo, Caller(typeId, err, rec));
}

std::int32_t QzwuPostExpo(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerPhotoUnit().Act(qzcmd::photo_unit::kPostExpo, Caller(typeId, err, rec));
}

std::int32_t QzwuPreExpo(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerPhotoUnit().Act(qzcmd::photo_unit::kPreExpo, Caller(typeId, err, rec));
}

std::int32_t QzwuMessPrg(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerPhotoUnit().Act(qzcmd::photo_unit::kMessPrg, Caller(typeId, err, rec));
}

std::int32_t QzwuStatCam(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // For a query 0 is an ordinary answer and -1 the failure, so a caller must not test the result
  // as it would a setting's.
  return ServerPhotoUnit().Query(qzcmd::photo_unit::kStatCam, Caller(typeId, err, rec));
}

std::int32_t QzwuAsaStat(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerPhotoUnit().Query(qzcmd::photo_unit::kAsaStat, Caller(typeId, err, rec));
}

std::int32_t QzwuStopExpo(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Sent as a query although it acts, because the unit answers with a number. Failure is therefore
  // -1, where QzwuStartExpo gives 0.
  return ServerPhotoUnit().Query(qzcmd::photo_unit::kStopExpo, Caller(typeId, err, rec));
}

std::int32_t QzwuStatus(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerPhotoUnit().Query(qzcmd::photo_unit::kStatus, Caller(typeId, err, rec));
}

std::int32_t QzwuHardStatus(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerPhotoUnit().Query(qzcmd::photo_unit::kHardStatus, Caller(typeId, err, rec));
}

std::int32_t QzwuGetCode(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // QzwuSetCode takes nothing below 0, so the failure value -1 cannot be mistaken for a code set
  // there.
  return ServerPhotoUnit().Query(qzcmd::photo_unit::kGetCode, Caller(typeId, err, rec));
}

std::int32_t QzwuData8(const char* text, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // A text of eight characters passes; one of nine is refused, not cut.
  return ServerPhotoUnit().SetText(qzphoto::kData8, text, Caller(typeId, err, rec));
}

std::int32_t QzwuData32(const char* text, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // The limit is 32 here; a tab or line break is refused just as a 33rd character is.
  return ServerPhotoUnit().SetText(qzphoto::kData32, text, Caller(typeId, err, rec));
}

// ---- commands with answers of their own

std::int32_t QzwuWind(std::int32_t mode, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // The unit answers this command, so it does not go through Set; mode 40 is the first one
  // refused.
  return ServerPhotoUnit().Wind(mode, Caller(typeId, err, rec));
}

std::int32_t QzwuTimeStat(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Failure is -3 because -2 already stands for a running time. A caller that waits for the end
  // repeats on -2 and must stop on -3.
  return ServerPhotoUnit().TimeStat(Caller(typeId, err, rec));
}

std::int32_t QzwuPosPrism(std::int32_t position, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Positions count from 1, so 0 is refused; the unit gets a character instead of the number, "S"
  // for position 2.
  return ServerPhotoUnit().PosPrism(position, Caller(typeId, err, rec));
}

std::int32_t QzwuPosShutter(std::int32_t position, std::int32_t value, std::int32_t typeId, std::uint32_t* err,
                            ErrorRecord* rec) {
  // The answer repeats the position before its number: "215" for position 2 gives 15. The value
  // matters for position 3, the one that carries it.
  return ServerPhotoUnit().PosShutter(position, value, Caller(typeId, err, rec));
}

std::int32_t QzwuSetLED(std::int32_t led, std::int32_t brightness, std::int32_t typeId, std::uint32_t* err,
                        ErrorRecord* rec) {
  // Brightness fills one byte: 255 is the maximum, and 256 is refused, not wrapped to 0.
  return ServerPhotoUnit().SetLED(led, brightness, Caller(typeId, err, rec));
}

std::int32_t QzwuBaudrate(std::int32_t hundreds, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // 9600 baud is passed as 96; passing 9600 itself is refused.
  return ServerPhotoUnit().Baudrate(hundreds, Caller(typeId, err, rec));
}

std::int32_t QzwuAlignSpot(std::int32_t* x, std::int32_t* y, std::int32_t typeId, std::uint32_t* err,
                           ErrorRecord* rec) {
  // A failed exchange sets both outputs to 0, which a real position may be as well, so only the
  // result tells them apart.
  return ServerPhotoUnit().AlignSpot(x, y, Caller(typeId, err, rec));
}

std::int32_t QzwuSysStore(std::int32_t axis, std::int32_t value, std::int32_t typeId, std::uint32_t* err,
                          ErrorRecord* rec) {
  // The axis is a character code held in an integer, 120 for 'x'; a capital 'X' is refused. The
  // range stops at -127, which leaves -128 free as the failure value of QzwuSysRecall.
  return ServerPhotoUnit().SysStore(axis, value, Caller(typeId, err, rec));
}

std::int32_t QzwuSysRecall(std::int32_t axis, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return ServerPhotoUnit().SysRecall(axis, Caller(typeId, err, rec));
}

double QzwuDefSens(std::int32_t kind, double value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Only kind 1 changes the unit's sensitivity. Its range begins at 0.001, so -1.0 cannot be a
  // value set this way.
  return ServerPhotoUnit().DefSens(kind, value, Caller(typeId, err, rec));
}

std::int32_t QzwuComTest(const char* text, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Only the start of the text takes part: "ABCDEFG" tests the link with "ABCDE".
  return ServerPhotoUnit().ComTest(text, Caller(typeId, err, rec));
}

std::int32_t QzwuEpromChk(char* buffer, std::int32_t size, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // The size includes the terminator: 16 leaves room for 15 characters, and longer text is cut.
  return ServerPhotoUnit().EpromChk(buffer, size, Caller(typeId, err, rec));
}

std::int32_t QzwuEpromSens(char* buffer, std::int32_t size, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Unlike QzwuEpromChk this one has a minimum size, so a buffer of 6 bytes is too small.
  return ServerPhotoUnit().EpromSens(buffer, size, Caller(typeId, err, rec));
}

std::int32_t QzwuFilmStore(std::int32_t slot, std::int32_t value, std::int32_t sensitivity, const char* name,
                           std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // A name of 21 characters is refused, while QzwuPCStore cuts names that are too long.
  return ServerPhotoUnit().FilmStore(slot, value, sensitivity, name, Caller(typeId, err, rec));
}

std::int32_t QzwuFilmRecall(std::int32_t slot, std::int32_t* value, std::int32_t* sensitivity, char* name,
                            std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // No size comes with the name buffer, so the caller must provide 21 bytes: 20 characters and the
  // terminator. An answer for another slot counts as a failure.
  return ServerPhotoUnit().FilmRecall(slot, value, sensitivity, name, Caller(typeId, err, rec));
}

// ---- exposure programs

std::int32_t QzwuPCStore(const char* name, const char* field, std::int32_t n1, std::int32_t n2, std::int32_t n3,
                         std::int32_t n4, std::int32_t n5, std::int32_t n6, std::int32_t n7, std::int32_t n8,
                         std::int32_t n9, std::int32_t n10, std::int32_t n11, std::int32_t n12, std::int32_t n13,
                         std::int32_t n14, std::int32_t n15, std::int32_t n16, std::int32_t n17, std::int32_t n18,
                         std::int32_t n19, std::int32_t n20, std::int32_t n21, std::int32_t n22, std::int32_t n23,
                         std::int32_t n24, std::int32_t n25, std::int32_t n26, std::int32_t typeId, std::uint32_t* err,
                         ErrorRecord* rec) {
  // The order decides where a number goes: n1 and n2 travel in the first block, n3 to n26 in the
  // second. Leaving one out would still compile, moving the later ones up and putting 0 at the
  // end.
  const std::array<std::int32_t, qzphoto::kProgramNumbers> numbers{n1,  n2,  n3,  n4,  n5,  n6,  n7,  n8,  n9,
                                                                   n10, n11, n12, n13, n14, n15, n16, n17, n18,
                                                                   n19, n20, n21, n22, n23, n24, n25, n26};
  // After a 0 the first block may already have been sent, since the second follows only when the
  // first succeeded.
  return ServerPhotoUnit().PCStore(name, field, numbers, Caller(typeId, err, rec));
}

std::int32_t QzwuPCRecall(char* name, char* field, std::int32_t* n1, std::int32_t* n2, std::int32_t* n3,
                          std::int32_t* n4, std::int32_t* n5, std::int32_t* n6, std::int32_t* n7, std::int32_t* n8,
                          std::int32_t* n9, std::int32_t* n10, std::int32_t* n11, std::int32_t* n12, std::int32_t* n13,
                          std::int32_t* n14, std::int32_t* n15, std::int32_t* n16, std::int32_t* n17, std::int32_t* n18,
                          std::int32_t* n19, std::int32_t* n20, std::int32_t* n21, std::int32_t* n22, std::int32_t* n23,
                          std::int32_t* n24, std::int32_t* n25, std::int32_t* n26, std::int32_t typeId,
                          std::uint32_t* err, ErrorRecord* rec) {
  // The pointers stand in the order of QzwuPCStore, so a recalled program comes back to the same
  // parameters; n3 receives the first number of the second block.
  const std::array<std::int32_t*, qzphoto::kProgramNumbers> numbers{n1,  n2,  n3,  n4,  n5,  n6,  n7,  n8,  n9,
                                                                    n10, n11, n12, n13, n14, n15, n16, n17, n18,
                                                                    n19, n20, n21, n22, n23, n24, n25, n26};
  // A 0 does not mean untouched outputs: when only the second block fails, name, field, n1 and n2
  // are already filled.
  return ServerPhotoUnit().PCRecall(name, field, numbers, Caller(typeId, err, rec));
}

// Reads the link's count without sending a command, so the type id is not needed and the flag and
// record stay as they were.
std::int32_t QzwuGetOpenCount(std::int32_t, std::uint32_t*, ErrorRecord*) { return ServerPhotoUnit().OpenCount(); }

// ---- what unit 11 has no commands for

std::int32_t QzwuSetDummy(std::int32_t, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  return NotImplemented(typeId, err, rec);
}

std::int32_t QzwuGetDummy(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // Gives 0 where other queries fail with -1, so only the flag and record show that there is no
  // value.
  return NotImplemented(typeId, err, rec);
}

std::int32_t QzwuPCStore2(const char*, const char*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                          std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                          std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                          std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                          std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                          std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                          std::int32_t, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // The parameters are unnamed because none but the last three is used; nothing of the program is
  // sent.
  return NotImplemented(typeId, err, rec);
}

std::int32_t QzwuPCRecall2(char*, char*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                           std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                           std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                           std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                           std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                           std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                           std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  // The buffers and number outputs are never written, so the caller must not read them after this
  // call.
  return NotImplemented(typeId, err, rec);
}

double QzwuPcMess(std::int32_t, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec) {
  NotImplemented(typeId, err, rec);
  // The helper's 0 is dropped because it could pass for a measured value; -1.0 matches the failure
  // value of QzwuDefSens.
  return -1.0;
}
