// The photo unit (slot "Photo"): every operation is one server function of
// the same name with the arguments unchanged; without a server each gives
// a fixed answer.
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "logical_microscope/component_queries.h"
#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/qz_kyr.h"

// Forwards photo-unit calls to the server functions held in the handle and answers from constants
// when no server is bound. An export checks its handle and then goes by h->bound: 1 calls through
// h->server with the component type, the error flag and the error record added, another value
// gives the fixed answer. Small helpers carry these two paths for numbers, texts and whole
// exposure programs. PhoOpn comes first, as it makes the record the other calls work on, and
// PhoClo ends its life. The wind mode is kept outside the handle, so that the camera status can
// follow PhoWind without a server.
struct PhoHandle : kyr::Component<qz::server::photo::Functions> {};

namespace kyr::pho {

namespace {

// Used both to check a handle and as the argument that follows an operation's own ones in the
// server calls, so the two cannot drift apart.
constexpr std::int32_t kType = kTypePhoto;

using qz::server::kProgram2Numbers;
using qz::server::kProgramNumbers;
using Server = qz::server::photo::Functions;

// Fixed answers without a server.
constexpr char kFirmwareCheck[] = "1234 1234 999 V9.99 29.02.99";
// Eight characters and the terminator, so a buffer of 9 takes this text whole.
constexpr char kSensorVersion[] = "V000.000";
// GiveFixedProgram copies this by its array size, 8 bytes with the terminator. A longer text here
// asks more room of callers, who pass no size.
constexpr char kProgramName[] = "Test 32";
// Takes 7 bytes with the terminator and is copied in the same way as the name above.
constexpr char kProgramField[] = "Test 8";
// PhoFilmRecall copies 18 bytes, the terminator included, without a size from the caller, so the
// caller's name buffer must have at least that room.
constexpr char kFilmName[] = "Agfachrome RSX 50";
// Given together with the sensitivity below for whichever slot is asked, since the slot is not
// looked at without a server.
constexpr std::int32_t kFilmValue = 3;
constexpr std::int32_t kFilmSensitivity = 20;
// The values stand in the order of the arguments n1 to n26: n1 and n2 get 100, n10 gets 25 and the
// others 0. A list longer than kProgramNumbers does not compile, while a shorter one would be
// filled up with zeros without notice.
constexpr std::int32_t kFixedProgram[kProgramNumbers] = {100, 100, 0, 0, 0, 0, 0, 0, 0, 25, 0, 0, 0,
                                                         0,   0,   0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0};
// The values stand in the order n1 to n35: n1 and n2 get 100, n3 gets 2, n4 and n13 get 1, n14
// gets 25 and the others 0. The first table is not the beginning of this one, so the two have to
// be kept apart.
constexpr std::int32_t kFixedProgram2[kProgram2Numbers] = {100, 100, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 25, 0, 0, 0, 0,
                                                           0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0};
// Added to the stored wind mode by WindStatus, so that mode 2 reads as status 202.
constexpr std::int32_t kWindStatusBase = 200;

// State kept outside the handle: a value stored through one photo handle is there for another one
// as well.
SharedState& S() { return Shared(); }

// The server's result when bound, else the fixed answer. A NULL handle is
// error 17 and a zero result.
template <typename Fn, typename Result, typename... Args>
Result ServerOr(PhoHandle* h, Fn Server::*fn, Result withoutServer, std::uint32_t* err, Args... args) {
  // The flag is cleared before the handle check, so that a failure left from an earlier call is
  // not taken for one of this call.
  ClearFlag(err);
  // Result is deduced from the fixed answer, so this gives 0 for the whole-number calls and 0.0
  // for the double ones.
  if (!CheckHandle(h, kType, err)) return Result{};
  if (h->bound != 1) return withoutServer;
  // The operation's own arguments come first, then type, flag and error record; a server function
  // with another ending does not fit this helper. Pointers go through as they are, so the server
  // gets the caller's own variables.
  return (h->server.*fn)(args..., kType, err, ErrorRec());
}

// Calls the server when bound and returns 1 whatever it gave; the error
// flag tells whether it failed.
template <typename Fn, typename... Args>
std::int32_t ServerThenOne(PhoHandle* h, Fn Server::*fn, std::uint32_t* err, Args... args) {
  ClearFlag(err);
  // A refused handle is the one case that gives 0 here.
  if (!CheckHandle(h, kType, err)) return 0;
  // The server's return value is dropped, so a caller who looks at the result alone misses a
  // server failure; err is handed on for that.
  if (h->bound == 1) (h->server.*fn)(args..., kType, err, ErrorRec());
  return 1;
}

// Reads the mode that PhoWind stores: after PhoWind with 1 the result is 201.
std::int32_t WindStatus() { return Load(S().photoWindMode) + kWindStatusBase; }

// The fixed exposure program into the caller's name, field and numbers.
std::int32_t GiveFixedProgram(char* name, char* field, std::span<std::int32_t* const> numbers,
                              std::span<const std::int32_t> values) {
  // sizeof takes in the terminator, so the copied text is a complete string. NULL skips the name,
  // and likewise the field below.
  if (name != nullptr) std::memcpy(name, kProgramName, sizeof(kProgramName));
  if (field != nullptr) std::memcpy(field, kProgramField, sizeof(kProgramField));
  // The loop ends with the shorter of the two spans, so a table and an argument list of different
  // lengths do not lead past the end of either one.
  for (std::size_t i = 0; i < numbers.size() && i < values.size(); ++i) {
    // A NULL output is passed over while the index still advances, so the later numbers keep their
    // places: with n2 NULL, n10 still gets 25.
    if (numbers[i] != nullptr) *numbers[i] = values[i];
  }
  return 1;
}

// An exposure program: the server's when bound, else the fixed one.
template <typename Fn, typename... Numbers>
std::int32_t RecallProgram(PhoHandle* h, Fn Server::*fn, std::span<const std::int32_t> fixed, std::uint32_t* err,
                           char* name, char* field, Numbers... numbers) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  if (h->bound != 1) {
    // The separate pointer arguments become an array in their order, so that GiveFixedProgram can
    // pair pointer i with value i; n1 is outputs[0]. The array lives until the return below, which
    // is as long as the span over it is used.
    std::int32_t* const outputs[] = {numbers...};
    return GiveFixedProgram(name, field, outputs, fixed);
  }
  // The count of numbers has to match the server function's own list, 26 for PCRecall and 35 for
  // PCRecall2, else this call does not compile.
  return (h->server.*fn)(name, field, numbers..., kType, err, ErrorRec());
}

// A text: the server's when bound, else the fixed text and 1.
std::int32_t ServerOrText(PhoHandle* h, qz::server::BufferArg* Server::*fn, const char* withoutServer, char* buf,
                          std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  // buf and size go to the server unchanged and its number comes back as it is, so with a server
  // bound the result need not be 1.
  if (h->bound == 1) return (h->server.*fn)(buf, size, kType, err, ErrorRec());
  // The copy is given the caller's size. Its outcome is not looked at, so 1 comes back for a small
  // buffer too.
  plat::CopyText(buf, size, withoutServer);
  return 1;
}

}  // namespace

}  // namespace kyr::pho

using namespace kyr;
using namespace kyr::pho;

// ---------------------------------------------------------------- open, close

QZ_EXPORT PhoHandle* QZAPI PhoOpn(const char* name, std::int32_t mode, std::uint32_t* err) {
  // Makes the record first and then lets OpenComponent work on it. The flag is cleared once up
  // front and handed to both steps, so that a failure in either can be reported there; NULL comes
  // back in both cases.
  ClearFlag(err);
  PhoHandle* h = NewRecord<PhoHandle>(kType, err);
  if (h == nullptr) return nullptr;
  if (!OpenComponent(*h, name, mode, {kType}, err)) {
    // The caller has not got the handle yet, so the record still belongs to this function; without
    // this line a failed open would leak it.
    kyr::DeleteRecord(h);
    return nullptr;
  }
  // From here on the caller owns the record and gives it back with PhoClo.
  return h;
}

// Ends the life of a handle from PhoOpn; the pointer must not be used again afterwards. A refused
// handle returns early with nothing closed or deleted.
QZ_EXPORT void QZAPI PhoClo(PhoHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return;
  // The server is closed before the record goes, since the call works on *h. A failure here does
  // not keep the record from being deleted.
  CloseComponentServer(*h, err);
  kyr::DeleteRecord(h);
}

QZ_EXPORT char* QZAPI PhoGetDescription(PhoHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return nullptr;
  // The nullptr stands in the place of a server description function, so the text does not come
  // from the photo server even when one is bound.
  return DescriptionOf(*h, nullptr, buf, size, err);
}

// ---------------------------------------------------------------- film transport and exposure

QZ_EXPORT std::int32_t QZAPI PhoVoskIni(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &Server::VoskIni, 1, err);
}
QZ_EXPORT std::int32_t QZAPI PhoDataCor(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &Server::DataCor, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoDataCtl(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &Server::DataCtl, 1, err, value);
}
// Does the check and the call by itself, as the mode has to be stored in between, with or without
// a server.
QZ_EXPORT void QZAPI PhoWind(PhoHandle* h, std::int32_t windMode, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return;
  // Stored before the server is asked and kept if the server fails. PhoStatCam and PhoStatCamO
  // read it back without a server, so PhoWind with 3 makes them give 203.
  Store(S().photoWindMode, windMode);
  if (h->bound == 1) h->server.Wind(windMode, kType, err, ErrorRec());
}
// With no server the text is not read at all, so even NULL gives 1 then.
QZ_EXPORT std::int32_t QZAPI PhoData8(PhoHandle* h, const char* text, std::uint32_t* err) {
  return ServerOr(h, &Server::Data8, 1, err, text);
}
QZ_EXPORT std::int32_t QZAPI PhoData32(PhoHandle* h, const char* text, std::uint32_t* err) {
  return ServerOr(h, &Server::Data32, 1, err, text);
}
// WindStatus is an argument and so is evaluated before ServerOr runs: the shared mode is read on
// each call, though the number is used only without a server.
QZ_EXPORT std::int32_t QZAPI PhoStatCam(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &Server::StatCam, WindStatus(), err);
}
// The fixed 135 is also the answer of PhoFbTst, PhoMbTst and PhoBlenStat.
QZ_EXPORT std::int32_t QZAPI PhoAsaStat(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &Server::AsaStat, 135, err);
}
QZ_EXPORT std::int32_t QZAPI PhoRewindMode(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &Server::RewindMode, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoDefBelst(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &Server::DefBelst, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoDefMfb(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &Server::DefMfb, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoAnzMfb(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &Server::AnzMfb, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoDefTime(PhoHandle* h, std::int32_t time, std::uint32_t* err) {
  return ServerOr(h, &Server::DefTime, 1, err, time);
}
QZ_EXPORT std::int32_t QZAPI PhoStartExpo(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &Server::StartExpo, 1, err);
}
QZ_EXPORT std::int32_t QZAPI PhoPostExpo(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &Server::PostExpo, 1, err);
}
QZ_EXPORT std::int32_t QZAPI PhoPreExpo(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &Server::PreExpo, 1, err);
}
// The fixed answer is 100 here and in PhoPosShutter, not the 1 of PhoStartExpo.
QZ_EXPORT std::int32_t QZAPI PhoStopExpo(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &Server::StopExpo, 100, err);
}
QZ_EXPORT std::int32_t QZAPI PhoContiMess(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &Server::ContiMess, 1, err, value);
}
// The fixed 53 does not depend on an exposure having been started or stopped.
QZ_EXPORT std::int32_t QZAPI PhoTimeStat(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &Server::TimeStat, 53, err);
}
// 0 is both the fixed answer and the result for a refused handle, so only err tells them apart.
// The same holds for PhoHardStatus, PhoSysRecall and PhoGetCode.
QZ_EXPORT std::int32_t QZAPI PhoStatus(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &Server::Status, 0, err);
}
QZ_EXPORT std::int32_t QZAPI PhoPosPrism(PhoHandle* h, std::int32_t pos, std::uint32_t* err) {
  return ServerOr(h, &Server::PosPrism, 1, err, pos);
}
QZ_EXPORT std::int32_t QZAPI PhoPosShutter(PhoHandle* h, std::int32_t pos, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &Server::PosShutter, 100, err, pos, value);
}
QZ_EXPORT std::int32_t QZAPI PhoSetLED(PhoHandle* h, std::int32_t led, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &Server::SetLED, 1, err, led, value);
}
QZ_EXPORT std::int32_t QZAPI PhoPhotoInt(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &Server::PhotoInt, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoSet3200(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &Server::Set3200, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoLFMirror(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &Server::LFMirror, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoHardStatus(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &Server::HardStatus, 0, err);
}
QZ_EXPORT std::int32_t QZAPI PhoDefCor(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &Server::DefCor, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoDefFrame(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &Server::DefFrame, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoDefAsa(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &Server::DefAsa, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoDefSsf(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &Server::DefSsf, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoDefProg(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &Server::DefProg, 1, err, value);
}
// Without a server x and y are left as they were, though the result is 1.
QZ_EXPORT std::int32_t QZAPI PhoAlignSpot(PhoHandle* h, std::int32_t* x, std::int32_t* y, std::uint32_t* err) {
  return ServerOr(h, &Server::AlignSpot, 1, err, x, y);
}
// Nothing is kept without a server: after storing 7 the recall below still gives 0.
QZ_EXPORT std::int32_t QZAPI PhoSysStore(PhoHandle* h, std::int32_t axis, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &Server::SysStore, 1, err, axis, value);
}
QZ_EXPORT std::int32_t QZAPI PhoSysRecall(PhoHandle* h, std::int32_t axis, std::uint32_t* err) {
  return ServerOr(h, &Server::SysRecall, 0, err, axis);
}
// The fixed answer has to be written 1.0: ServerOr takes its result type from it, and with a plain
// 1 a server's 0.75 would be cut to 0.
QZ_EXPORT double QZAPI PhoDefSens(PhoHandle* h, std::int32_t kind, double value, std::uint32_t* err) {
  return ServerOr(h, &Server::DefSens, 1.0, err, kind, value);
}
QZ_EXPORT std::int32_t QZAPI PhoSetCode(PhoHandle* h, std::int32_t code, std::uint32_t* err) {
  return ServerOr(h, &Server::SetCode, 1, err, code);
}
QZ_EXPORT std::int32_t QZAPI PhoComTest(PhoHandle* h, const char* text, std::uint32_t* err) {
  return ServerOr(h, &Server::ComTest, 1, err, text);
}
QZ_EXPORT std::int32_t QZAPI PhoBaudrate(PhoHandle* h, std::int32_t baudBy100, std::uint32_t* err) {
  return ServerOr(h, &Server::Baudrate, 1, err, baudBy100);
}
// The fixed text needs 29 bytes with its terminator.
QZ_EXPORT std::int32_t QZAPI PhoEpromChk(PhoHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  return ServerOrText(h, &Server::EpromChk, kFirmwareCheck, buf, size, err);
}
QZ_EXPORT std::int32_t QZAPI PhoGetCode(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &Server::GetCode, 0, err);
}

// ---------------------------------------------------------------- exposure programs

QZ_EXPORT std::int32_t QZAPI PhoPCStore(PhoHandle* h, const char* name, const char* field, std::int32_t n1,
                                        std::int32_t n2, std::int32_t n3, std::int32_t n4, std::int32_t n5,
                                        std::int32_t n6, std::int32_t n7, std::int32_t n8, std::int32_t n9,
                                        std::int32_t n10, std::int32_t n11, std::int32_t n12, std::int32_t n13,
                                        std::int32_t n14, std::int32_t n15, std::int32_t n16, std::int32_t n17,
                                        std::int32_t n18, std::int32_t n19, std::int32_t n20, std::int32_t n21,
                                        std::int32_t n22, std::int32_t n23, std::int32_t n24, std::int32_t n25,
                                        std::int32_t n26, std::uint32_t* err) {
  // Name, field and numbers travel in one argument pack, so their order here is the order in which
  // the server gets them; two numbers swapped would still compile.
  return ServerOr(h, &Server::PCStore, 1, err, name, field, n1, n2, n3, n4, n5, n6, n7, n8, n9, n10, n11, n12, n13,
                  n14, n15, n16, n17, n18, n19, n20, n21, n22, n23, n24, n25, n26);
}
QZ_EXPORT std::int32_t QZAPI PhoPCRecall(PhoHandle* h, char* name, char* field, std::int32_t* n1, std::int32_t* n2,
                                         std::int32_t* n3, std::int32_t* n4, std::int32_t* n5, std::int32_t* n6,
                                         std::int32_t* n7, std::int32_t* n8, std::int32_t* n9, std::int32_t* n10,
                                         std::int32_t* n11, std::int32_t* n12, std::int32_t* n13, std::int32_t* n14,
                                         std::int32_t* n15, std::int32_t* n16, std::int32_t* n17, std::int32_t* n18,
                                         std::int32_t* n19, std::int32_t* n20, std::int32_t* n21, std::int32_t* n22,
                                         std::int32_t* n23, std::int32_t* n24, std::int32_t* n25, std::int32_t* n26,
                                         std::uint32_t* err) {
  // The table does not take in what PhoPCStore was given earlier, so a program stored without a
  // server cannot be read back.
  return RecallProgram(h, &Server::PCRecall, kFixedProgram, err, name, field, n1, n2, n3, n4, n5, n6, n7, n8, n9,
                       n10, n11, n12, n13, n14, n15, n16, n17, n18, n19, n20, n21, n22, n23, n24, n25, n26);
}

QZ_EXPORT std::int32_t QZAPI PhoEpromSens(PhoHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  return ServerOrText(h, &Server::EpromSens, kSensorVersion, buf, size, err);
}
QZ_EXPORT std::int32_t QZAPI PhoFilmStore(PhoHandle* h, std::int32_t slot, std::int32_t value, std::int32_t sensitivity,
                                          const char* name, std::uint32_t* err) {
  return ServerOr(h, &Server::FilmStore, 1, err, slot, value, sensitivity, name);
}
// Written out by hand, since the fixed answer goes into three outputs and ServerOr can give back a
// result alone.
QZ_EXPORT std::int32_t QZAPI PhoFilmRecall(PhoHandle* h, std::int32_t slot, std::int32_t* value,
                                           std::int32_t* sensitivity, char* name, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  // A bound server is handed the three pointers as they are; the NULL checks below belong to the
  // fixed answer alone.
  if (h->bound == 1) return h->server.FilmRecall(slot, value, sensitivity, name, kType, err, ErrorRec());
  if (value != nullptr) *value = kFilmValue;
  if (sensitivity != nullptr) *sensitivity = kFilmSensitivity;
  if (name != nullptr) std::memcpy(name, kFilmName, sizeof(kFilmName));
  return 1;
}
QZ_EXPORT std::int32_t QZAPI PhoMessPrg(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &Server::MessPrg, 1, err);
}
QZ_EXPORT std::int32_t QZAPI PhoPCStore2(PhoHandle* h, const char* name, const char* field, std::int32_t n1,
                                         std::int32_t n2, std::int32_t n3, std::int32_t n4, std::int32_t n5,
                                         std::int32_t n6, std::int32_t n7, std::int32_t n8, std::int32_t n9,
                                         std::int32_t n10, std::int32_t n11, std::int32_t n12, std::int32_t n13,
                                         std::int32_t n14, std::int32_t n15, std::int32_t n16, std::int32_t n17,
                                         std::int32_t n18, std::int32_t n19, std::int32_t n20, std::int32_t n21,
                                         std::int32_t n22, std::int32_t n23, std::int32_t n24, std::int32_t n25,
                                         std::int32_t n26, std::int32_t n27, std::int32_t n28, std::int32_t n29,
                                         std::int32_t n30, std::int32_t n31, std::int32_t n32, std::int32_t n33,
                                         std::int32_t n34, std::int32_t n35, std::uint32_t* err) {
  return ServerOr(h, &Server::PCStore2, 1, err, name, field, n1, n2, n3, n4, n5, n6, n7, n8, n9, n10, n11, n12, n13,
                  n14, n15, n16, n17, n18, n19, n20, n21, n22, n23, n24, n25, n26, n27, n28, n29, n30, n31, n32, n33,
                  n34, n35);
}

QZ_EXPORT std::int32_t QZAPI PhoPCRecall2(PhoHandle* h, char* name, char* field, std::int32_t* n1, std::int32_t* n2,
                                          std::int32_t* n3, std::int32_t* n4, std::int32_t* n5, std::int32_t* n6,
                                          std::int32_t* n7, std::int32_t* n8, std::int32_t* n9, std::int32_t* n10,
                                          std::int32_t* n11, std::int32_t* n12, std::int32_t* n13, std::int32_t* n14,
                                          std::int32_t* n15, std::int32_t* n16, std::int32_t* n17, std::int32_t* n18,
                                          std::int32_t* n19, std::int32_t* n20, std::int32_t* n21, std::int32_t* n22,
                                          std::int32_t* n23, std::int32_t* n24, std::int32_t* n25, std::int32_t* n26,
                                          std::int32_t* n27, std::int32_t* n28, std::int32_t* n29, std::int32_t* n30,
                                          std::int32_t* n31, std::int32_t* n32, std::int32_t* n33, std::int32_t* n34,
                                          std::int32_t* n35, std::uint32_t* err) {
  return RecallProgram(h, &Server::PCRecall2, kFixedProgram2, err, name, field, n1, n2, n3, n4, n5, n6, n7, n8, n9,
                       n10, n11, n12, n13, n14, n15, n16, n17, n18, n19, n20, n21, n22, n23, n24, n25, n26, n27, n28,
                       n29, n30, n31, n32, n33, n34, n35);
}

// ---------------------------------------------------------------- later units

QZ_EXPORT std::int32_t QZAPI PhoKalZoom(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerThenOne(h, &Server::KalZoom, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoKalSpot(PhoHandle* h, std::uint32_t* err) {
  return ServerThenOne(h, &Server::KalSpot, err);
}
QZ_EXPORT std::int32_t QZAPI PhoSevU(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerThenOne(h, &Server::SevU, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoDefRef(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerThenOne(h, &Server::DefRef, err, value);
}
// Shares WindStatus with PhoStatCam, so without a server both give the same number.
QZ_EXPORT std::int32_t QZAPI PhoStatCamO(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &Server::StatCamO, WindStatus(), err);
}
// pos is not compared with a range here; the server gets the caller's number as it is.
QZ_EXPORT std::int32_t QZAPI PhoPosSevFilm(PhoHandle* h, std::int32_t pos, std::uint32_t* err) {
  return ServerThenOne(h, &Server::PosSevFilm, err, pos);
}
QZ_EXPORT std::int32_t QZAPI PhoPosFb1(PhoHandle* h, std::int32_t pos, std::uint32_t* err) {
  return ServerThenOne(h, &Server::PosFb1, err, pos);
}
QZ_EXPORT std::int32_t QZAPI PhoPosFb2(PhoHandle* h, std::int32_t pos, std::uint32_t* err) {
  return ServerThenOne(h, &Server::PosFb2, err, pos);
}
QZ_EXPORT std::int32_t QZAPI PhoPosMb1(PhoHandle* h, std::int32_t pos, std::uint32_t* err) {
  return ServerThenOne(h, &Server::PosMb1, err, pos);
}
QZ_EXPORT std::int32_t QZAPI PhoPosMb2(PhoHandle* h, std::int32_t pos, std::uint32_t* err) {
  return ServerThenOne(h, &Server::PosMb2, err, pos);
}
QZ_EXPORT std::int32_t QZAPI PhoFbTst(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &Server::FbTst, 135, err);
}
QZ_EXPORT std::int32_t QZAPI PhoMbTst(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &Server::MbTst, 135, err);
}
QZ_EXPORT std::int32_t QZAPI PhoBlenStat(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &Server::BlenStat, 135, err);
}
// 1.0 keeps the result a double, as in PhoDefSens.
QZ_EXPORT double QZAPI PhoPcMess(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &Server::PcMess, 1.0, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoBlenden(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerThenOne(h, &Server::Blenden, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoMessPrg1(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &Server::MessPrg1, 1, err);
}
QZ_EXPORT std::int32_t QZAPI PhoMessPrg2(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &Server::MessPrg2, 1, err);
}
QZ_EXPORT std::int32_t QZAPI PhoPhotoRef(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &Server::PhotoRef, 1, err);
}
QZ_EXPORT std::int32_t QZAPI PhoDefLamp(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &Server::DefLamp, 1, err, value);
}
