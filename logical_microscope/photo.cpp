// The photo unit (slot "Photo"): every operation is one server function of
// the same name with the arguments unchanged; without a server each gives
// a fixed answer.
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "component_queries.h"
#include "kyr_internal.h"
#include "qz_kyr.h"

namespace kyr::pho {

// Server function shapes: own args, then type id, error flag, error record.
using NoArgFn = std::int32_t (*)(std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);
using IntFn = std::int32_t (*)(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);
using IntIntFn = std::int32_t (*)(std::int32_t first, std::int32_t second, std::int32_t typeId, std::uint32_t* err,
                                  ErrorRecord* rec);
using TextFn = std::int32_t (*)(const char* text, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);
using BufferFn = std::int32_t (*)(char* buf, std::int32_t size, std::int32_t typeId, std::uint32_t* err,
                                  ErrorRecord* rec);
using PointPairFn = std::int32_t (*)(std::int32_t* x, std::int32_t* y, std::int32_t typeId, std::uint32_t* err,
                                     ErrorRecord* rec);
using SensFn = double (*)(std::int32_t kind, double value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);
using MeasureFn = double (*)(std::int32_t value, std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);
using FilmStoreFn = std::int32_t (*)(std::int32_t slot, std::int32_t value, std::int32_t sensitivity, const char* name,
                                     std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);
using FilmRecallFn = std::int32_t (*)(std::int32_t slot, std::int32_t* value, std::int32_t* sensitivity, char* name,
                                      std::int32_t typeId, std::uint32_t* err, ErrorRecord* rec);

// Exposure programs: name, field, then a fixed count of numbers (values to
// store, pointers to recall).
template <typename T, std::size_t>
using Repeat = T;
template <typename Text, typename Number, typename Seq>
struct ProgramFnOf;
template <typename Text, typename Number, std::size_t... I>
struct ProgramFnOf<Text, Number, std::index_sequence<I...>> {
  using type = std::int32_t (*)(Text name, Text field, Repeat<Number, I>..., std::int32_t typeId, std::uint32_t* err,
                                ErrorRecord* rec);
};
constexpr std::size_t kProgramNumbers = 26;
constexpr std::size_t kProgram2Numbers = 35;
using PcStoreFn = ProgramFnOf<const char*, std::int32_t, std::make_index_sequence<kProgramNumbers>>::type;
using PcRecallFn = ProgramFnOf<char*, std::int32_t*, std::make_index_sequence<kProgramNumbers>>::type;
using PcStore2Fn = ProgramFnOf<const char*, std::int32_t, std::make_index_sequence<kProgram2Numbers>>::type;
using PcRecall2Fn = ProgramFnOf<char*, std::int32_t*, std::make_index_sequence<kProgram2Numbers>>::type;

}  // namespace kyr::pho

struct PhoHandle : kyr::ComponentBase {
  kyr::pho::NoArgFn voskIni = nullptr;
  kyr::pho::IntFn dataCor = nullptr;
  kyr::pho::IntFn dataCtl = nullptr;
  kyr::pho::IntFn wind = nullptr;
  kyr::pho::TextFn data8 = nullptr;
  kyr::pho::TextFn data32 = nullptr;
  kyr::pho::NoArgFn statCam = nullptr;
  kyr::pho::NoArgFn asaStat = nullptr;
  kyr::pho::IntFn rewindMode = nullptr;
  kyr::pho::IntFn defBelst = nullptr;
  kyr::pho::IntFn defMfb = nullptr;
  kyr::pho::IntFn anzMfb = nullptr;
  kyr::pho::IntFn defTime = nullptr;
  kyr::pho::NoArgFn startExpo = nullptr;
  kyr::pho::NoArgFn postExpo = nullptr;
  kyr::pho::NoArgFn preExpo = nullptr;
  kyr::pho::NoArgFn stopExpo = nullptr;
  kyr::pho::IntFn contiMess = nullptr;
  kyr::pho::NoArgFn timeStat = nullptr;
  kyr::pho::NoArgFn status = nullptr;
  kyr::pho::IntFn posPrism = nullptr;
  kyr::pho::IntIntFn posShutter = nullptr;
  kyr::pho::IntIntFn setLED = nullptr;
  kyr::pho::IntFn photoInt = nullptr;
  kyr::pho::IntFn set3200 = nullptr;
  kyr::pho::IntFn lfMirror = nullptr;
  kyr::pho::NoArgFn hardStatus = nullptr;
  kyr::pho::IntFn defCor = nullptr;
  kyr::pho::IntFn defFrame = nullptr;
  kyr::pho::IntFn defAsa = nullptr;
  kyr::pho::IntFn defSsf = nullptr;
  kyr::pho::IntFn defProg = nullptr;
  kyr::pho::PointPairFn alignSpot = nullptr;
  kyr::pho::IntIntFn sysStore = nullptr;
  kyr::pho::IntFn sysRecall = nullptr;
  kyr::pho::SensFn defSens = nullptr;
  kyr::pho::NoArgFn photoRef = nullptr;
  kyr::pho::IntFn setCode = nullptr;
  kyr::pho::TextFn comTest = nullptr;
  kyr::pho::IntFn baudrate = nullptr;
  kyr::pho::BufferFn epromChk = nullptr;
  kyr::pho::NoArgFn getCode = nullptr;
  kyr::pho::PcStoreFn pcStore = nullptr;
  kyr::pho::PcRecallFn pcRecall = nullptr;
  kyr::pho::BufferFn epromSens = nullptr;
  kyr::pho::FilmStoreFn filmStore = nullptr;
  kyr::pho::FilmRecallFn filmRecall = nullptr;
  kyr::pho::NoArgFn messPrg = nullptr;
  kyr::pho::PcStore2Fn pcStore2 = nullptr;
  kyr::pho::PcRecall2Fn pcRecall2 = nullptr;
  kyr::pho::IntFn kalZoom = nullptr;
  kyr::pho::NoArgFn kalSpot = nullptr;
  kyr::pho::IntFn sevU = nullptr;
  kyr::pho::IntFn defRef = nullptr;
  kyr::pho::NoArgFn statCamO = nullptr;
  kyr::pho::IntFn blenden = nullptr;
  kyr::pho::IntFn posSevFilm = nullptr;
  kyr::pho::IntFn posFb1 = nullptr;
  kyr::pho::IntFn posFb2 = nullptr;
  kyr::pho::IntFn posMb1 = nullptr;
  kyr::pho::IntFn posMb2 = nullptr;
  kyr::pho::NoArgFn fbTst = nullptr;
  kyr::pho::NoArgFn mbTst = nullptr;
  kyr::pho::NoArgFn blenStat = nullptr;
  kyr::pho::MeasureFn pcMess = nullptr;
  kyr::pho::NoArgFn messPrg1 = nullptr;
  kyr::pho::NoArgFn messPrg2 = nullptr;
  kyr::pho::IntFn defLamp = nullptr;
};

namespace kyr::pho {

namespace {

constexpr std::int32_t kType = kTypePhoto;

// Fixed answers without a server.
constexpr char kFirmwareCheck[] = "1234 1234 999 V9.99 29.02.99";
constexpr char kSensorVersion[] = "V000.000";
constexpr char kProgramName[] = "Test 32";
constexpr char kProgramField[] = "Test 8";
constexpr char kFilmName[] = "Agfachrome RSX 50";
constexpr std::int32_t kFilmValue = 3;
constexpr std::int32_t kFilmSensitivity = 20;
constexpr std::int32_t kFixedProgram[kProgramNumbers] = {100, 100, 0, 0, 0, 0, 0, 0, 0, 25, 0, 0, 0,
                                                         0,   0,   0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0};
constexpr std::int32_t kFixedProgram2[kProgram2Numbers] = {100, 100, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 25, 0, 0, 0, 0,
                                                           0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0};
constexpr std::int32_t kWindStatusBase = 200;

SharedState& S() { return Shared(); }

// The 70 tags in binding order.
std::vector<ServerTag> Tags(PhoHandle& h) {
  return {
      {"Open", kRequired, h.serverOpen},       {"Close", kRequired, h.serverClose},
      {"VoskIni", kRequired, h.voskIni},       {"DataCor", kRequired, h.dataCor},
      {"DataCtl", kRequired, h.dataCtl},       {"Wind", kRequired, h.wind},
      {"Data8", kRequired, h.data8},           {"Data32", kRequired, h.data32},
      {"StatCam", kRequired, h.statCam},       {"AsaStat", kRequired, h.asaStat},
      {"RewindMode", kRequired, h.rewindMode}, {"DefBelst", kRequired, h.defBelst},
      {"DefMfb", kRequired, h.defMfb},         {"AnzMfb", kRequired, h.anzMfb},
      {"DefTime", kRequired, h.defTime},       {"StartExpo", kRequired, h.startExpo},
      {"PostExpo", kRequired, h.postExpo},     {"PreExpo", kRequired, h.preExpo},
      {"StopExpo", kRequired, h.stopExpo},     {"ContiMess", kRequired, h.contiMess},
      {"TimeStat", kRequired, h.timeStat},     {"Status", kRequired, h.status},
      {"PosPrism", kRequired, h.posPrism},     {"PosShutter", kRequired, h.posShutter},
      {"SetLED", kRequired, h.setLED},         {"PhotoInt", kRequired, h.photoInt},
      {"Set3200", kRequired, h.set3200},       {"LFMirror", kRequired, h.lfMirror},
      {"HardStatus", kRequired, h.hardStatus}, {"DefCor", kRequired, h.defCor},
      {"DefFrame", kRequired, h.defFrame},     {"DefAsa", kRequired, h.defAsa},
      {"DefSsf", kRequired, h.defSsf},         {"DefProg", kRequired, h.defProg},
      {"AlignSpot", kRequired, h.alignSpot},   {"SysStore", kRequired, h.sysStore},
      {"SysRecall", kRequired, h.sysRecall},   {"DefSens", kRequired, h.defSens},
      {"SetCode", kRequired, h.setCode},       {"ComTest", kRequired, h.comTest},
      {"Baudrate", kRequired, h.baudrate},     {"EpromChk", kRequired, h.epromChk},
      {"GetCode", kRequired, h.getCode},       {"PCStore", kRequired, h.pcStore},
      {"PCRecall", kRequired, h.pcRecall},     {"EpromSens", kRequired, h.epromSens},
      {"FilmStore", kRequired, h.filmStore},   {"FilmRecall", kRequired, h.filmRecall},
      {"MessPrg", kRequired, h.messPrg},       {"PCStore2", kRequired, h.pcStore2},
      {"PCRecall2", kRequired, h.pcRecall2},   {"KalZoom", kRequired, h.kalZoom},
      {"KalSpot", kRequired, h.kalSpot},       {"SevU", kRequired, h.sevU},
      {"DefRef", kRequired, h.defRef},         {"StatCamO", kRequired, h.statCamO},
      {"PosSevFilm", kRequired, h.posSevFilm}, {"PosFb1", kRequired, h.posFb1},
      {"PosFb2", kRequired, h.posFb2},         {"PosMb1", kRequired, h.posMb1},
      {"PosMb2", kRequired, h.posMb2},         {"FbTst", kRequired, h.fbTst},
      {"MbTst", kRequired, h.mbTst},           {"BlenStat", kRequired, h.blenStat},
      {"PcMess", kRequired, h.pcMess},         {"Blenden", kRequired, h.blenden},
      {"MessPrg1", kRequired, h.messPrg1},     {"MessPrg2", kRequired, h.messPrg2},
      {"PhotoRef", kRequired, h.photoRef},     {"DefLamp", kRequired, h.defLamp},
  };
}

// The server's result when bound, else the fixed answer. A NULL handle is
// error 17 and a zero result.
template <typename Fn, typename Result, typename... Args>
Result ServerOr(PhoHandle* h, Fn PhoHandle::*fn, Result withoutServer, std::uint32_t* err, Args... args) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return Result{};
  if (h->bound != 1) return withoutServer;
  return (h->*fn)(args..., kType, err, ErrorRec());
}

// Calls the server when bound and returns 1 whatever it gave; the error
// flag tells whether it failed.
template <typename Fn, typename... Args>
std::int32_t ServerThenOne(PhoHandle* h, Fn PhoHandle::*fn, std::uint32_t* err, Args... args) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  if (h->bound == 1) (h->*fn)(args..., kType, err, ErrorRec());
  return 1;
}

std::int32_t WindStatus() { return Load(S().photoWindMode) + kWindStatusBase; }

// The fixed exposure program into the caller's name, field and numbers.
std::int32_t GiveFixedProgram(char* name, char* field, std::span<std::int32_t* const> numbers,
                              std::span<const std::int32_t> values) {
  if (name != nullptr) std::memcpy(name, kProgramName, sizeof(kProgramName));
  if (field != nullptr) std::memcpy(field, kProgramField, sizeof(kProgramField));
  for (std::size_t i = 0; i < numbers.size() && i < values.size(); ++i) {
    if (numbers[i] != nullptr) *numbers[i] = values[i];
  }
  return 1;
}

// An exposure program: the server's when bound, else the fixed one.
template <typename Fn, typename... Numbers>
std::int32_t RecallProgram(PhoHandle* h, Fn PhoHandle::*fn, std::span<const std::int32_t> fixed, std::uint32_t* err,
                           char* name, char* field, Numbers... numbers) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  if (h->bound != 1) {
    std::int32_t* const outputs[] = {numbers...};
    return GiveFixedProgram(name, field, outputs, fixed);
  }
  return (h->*fn)(name, field, numbers..., kType, err, ErrorRec());
}

// A text: the server's when bound, else the fixed text and 1.
std::int32_t ServerOrText(PhoHandle* h, BufferFn PhoHandle::*fn, const char* withoutServer, char* buf,
                          std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  if (h->bound == 1) return (h->*fn)(buf, size, kType, err, ErrorRec());
  CopyText(buf, size, withoutServer);
  return 1;
}

}  // namespace

}  // namespace kyr::pho

using namespace kyr;
using namespace kyr::pho;

// ---------------------------------------------------------------- open, close

QZ_EXPORT PhoHandle* QZAPI PhoOpn(const char* name, std::int32_t mode, std::uint32_t* err) {
  ClearFlag(err);
  PhoHandle* h = NewRecord<PhoHandle>(kType, err);
  if (h == nullptr) return nullptr;
  const std::vector<ServerTag> tags = Tags(*h);
  OpenSpec spec;
  spec.typeId = kType;
  spec.tags = tags;
  spec.callsForServer = CallsForServerAnyMode;
  if (!OpenComponent(*h, name != nullptr ? name : "", mode, spec, err)) {
    delete h;
    return nullptr;
  }
  return h;
}

QZ_EXPORT void QZAPI PhoClo(PhoHandle* h, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return;
  CloseComponentServer(*h, err);
  delete h;
}

QZ_EXPORT char* QZAPI PhoGetDescription(PhoHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return nullptr;
  return DescriptionOf(*h, nullptr, buf, size, err);
}

// ---------------------------------------------------------------- film transport and exposure

QZ_EXPORT std::int32_t QZAPI PhoVoskIni(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::voskIni, 1, err);
}
QZ_EXPORT std::int32_t QZAPI PhoDataCor(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::dataCor, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoDataCtl(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::dataCtl, 1, err, value);
}
QZ_EXPORT void QZAPI PhoWind(PhoHandle* h, std::int32_t windMode, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return;
  Store(S().photoWindMode, windMode);
  if (h->bound == 1) h->wind(windMode, kType, err, ErrorRec());
}
QZ_EXPORT std::int32_t QZAPI PhoData8(PhoHandle* h, const char* text, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::data8, 1, err, text);
}
QZ_EXPORT std::int32_t QZAPI PhoData32(PhoHandle* h, const char* text, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::data32, 1, err, text);
}
QZ_EXPORT std::int32_t QZAPI PhoStatCam(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::statCam, WindStatus(), err);
}
QZ_EXPORT std::int32_t QZAPI PhoAsaStat(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::asaStat, 135, err);
}
QZ_EXPORT std::int32_t QZAPI PhoRewindMode(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::rewindMode, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoDefBelst(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::defBelst, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoDefMfb(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::defMfb, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoAnzMfb(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::anzMfb, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoDefTime(PhoHandle* h, std::int32_t time, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::defTime, 1, err, time);
}
QZ_EXPORT std::int32_t QZAPI PhoStartExpo(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::startExpo, 1, err);
}
QZ_EXPORT std::int32_t QZAPI PhoPostExpo(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::postExpo, 1, err);
}
QZ_EXPORT std::int32_t QZAPI PhoPreExpo(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::preExpo, 1, err);
}
QZ_EXPORT std::int32_t QZAPI PhoStopExpo(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::stopExpo, 100, err);
}
QZ_EXPORT std::int32_t QZAPI PhoContiMess(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::contiMess, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoTimeStat(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::timeStat, 53, err);
}
QZ_EXPORT std::int32_t QZAPI PhoStatus(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::status, 0, err);
}
QZ_EXPORT std::int32_t QZAPI PhoPosPrism(PhoHandle* h, std::int32_t pos, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::posPrism, 1, err, pos);
}
QZ_EXPORT std::int32_t QZAPI PhoPosShutter(PhoHandle* h, std::int32_t pos, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::posShutter, 100, err, pos, value);
}
QZ_EXPORT std::int32_t QZAPI PhoSetLED(PhoHandle* h, std::int32_t led, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::setLED, 1, err, led, value);
}
QZ_EXPORT std::int32_t QZAPI PhoPhotoInt(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::photoInt, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoSet3200(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::set3200, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoLFMirror(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::lfMirror, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoHardStatus(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::hardStatus, 0, err);
}
QZ_EXPORT std::int32_t QZAPI PhoDefCor(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::defCor, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoDefFrame(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::defFrame, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoDefAsa(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::defAsa, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoDefSsf(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::defSsf, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoDefProg(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::defProg, 1, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoAlignSpot(PhoHandle* h, std::int32_t* x, std::int32_t* y, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::alignSpot, 1, err, x, y);
}
QZ_EXPORT std::int32_t QZAPI PhoSysStore(PhoHandle* h, std::int32_t axis, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::sysStore, 1, err, axis, value);
}
QZ_EXPORT std::int32_t QZAPI PhoSysRecall(PhoHandle* h, std::int32_t axis, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::sysRecall, 0, err, axis);
}
QZ_EXPORT double QZAPI PhoDefSens(PhoHandle* h, std::int32_t kind, double value, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::defSens, 1.0, err, kind, value);
}
QZ_EXPORT std::int32_t QZAPI PhoSetCode(PhoHandle* h, std::int32_t code, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::setCode, 1, err, code);
}
QZ_EXPORT std::int32_t QZAPI PhoComTest(PhoHandle* h, const char* text, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::comTest, 1, err, text);
}
QZ_EXPORT std::int32_t QZAPI PhoBaudrate(PhoHandle* h, std::int32_t baudBy100, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::baudrate, 1, err, baudBy100);
}
QZ_EXPORT std::int32_t QZAPI PhoEpromChk(PhoHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  return ServerOrText(h, &PhoHandle::epromChk, kFirmwareCheck, buf, size, err);
}
QZ_EXPORT std::int32_t QZAPI PhoGetCode(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::getCode, 0, err);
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
  return ServerOr(h, &PhoHandle::pcStore, 1, err, name, field, n1, n2, n3, n4, n5, n6, n7, n8, n9, n10, n11, n12, n13,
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
  return RecallProgram(h, &PhoHandle::pcRecall, kFixedProgram, err, name, field, n1, n2, n3, n4, n5, n6, n7, n8, n9,
                       n10, n11, n12, n13, n14, n15, n16, n17, n18, n19, n20, n21, n22, n23, n24, n25, n26);
}

QZ_EXPORT std::int32_t QZAPI PhoEpromSens(PhoHandle* h, char* buf, std::int32_t size, std::uint32_t* err) {
  return ServerOrText(h, &PhoHandle::epromSens, kSensorVersion, buf, size, err);
}
QZ_EXPORT std::int32_t QZAPI PhoFilmStore(PhoHandle* h, std::int32_t slot, std::int32_t value, std::int32_t sensitivity,
                                          const char* name, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::filmStore, 1, err, slot, value, sensitivity, name);
}
QZ_EXPORT std::int32_t QZAPI PhoFilmRecall(PhoHandle* h, std::int32_t slot, std::int32_t* value,
                                           std::int32_t* sensitivity, char* name, std::uint32_t* err) {
  ClearFlag(err);
  if (!CheckHandle(h, kType, err)) return 0;
  if (h->bound == 1) return h->filmRecall(slot, value, sensitivity, name, kType, err, ErrorRec());
  if (value != nullptr) *value = kFilmValue;
  if (sensitivity != nullptr) *sensitivity = kFilmSensitivity;
  if (name != nullptr) std::memcpy(name, kFilmName, sizeof(kFilmName));
  return 1;
}
QZ_EXPORT std::int32_t QZAPI PhoMessPrg(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::messPrg, 1, err);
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
  return ServerOr(h, &PhoHandle::pcStore2, 1, err, name, field, n1, n2, n3, n4, n5, n6, n7, n8, n9, n10, n11, n12, n13,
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
  return RecallProgram(h, &PhoHandle::pcRecall2, kFixedProgram2, err, name, field, n1, n2, n3, n4, n5, n6, n7, n8, n9,
                       n10, n11, n12, n13, n14, n15, n16, n17, n18, n19, n20, n21, n22, n23, n24, n25, n26, n27, n28,
                       n29, n30, n31, n32, n33, n34, n35);
}

// ---------------------------------------------------------------- later units

QZ_EXPORT std::int32_t QZAPI PhoKalZoom(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerThenOne(h, &PhoHandle::kalZoom, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoKalSpot(PhoHandle* h, std::uint32_t* err) {
  return ServerThenOne(h, &PhoHandle::kalSpot, err);
}
QZ_EXPORT std::int32_t QZAPI PhoSevU(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerThenOne(h, &PhoHandle::sevU, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoDefRef(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerThenOne(h, &PhoHandle::defRef, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoStatCamO(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::statCamO, WindStatus(), err);
}
QZ_EXPORT std::int32_t QZAPI PhoPosSevFilm(PhoHandle* h, std::int32_t pos, std::uint32_t* err) {
  return ServerThenOne(h, &PhoHandle::posSevFilm, err, pos);
}
QZ_EXPORT std::int32_t QZAPI PhoPosFb1(PhoHandle* h, std::int32_t pos, std::uint32_t* err) {
  return ServerThenOne(h, &PhoHandle::posFb1, err, pos);
}
QZ_EXPORT std::int32_t QZAPI PhoPosFb2(PhoHandle* h, std::int32_t pos, std::uint32_t* err) {
  return ServerThenOne(h, &PhoHandle::posFb2, err, pos);
}
QZ_EXPORT std::int32_t QZAPI PhoPosMb1(PhoHandle* h, std::int32_t pos, std::uint32_t* err) {
  return ServerThenOne(h, &PhoHandle::posMb1, err, pos);
}
QZ_EXPORT std::int32_t QZAPI PhoPosMb2(PhoHandle* h, std::int32_t pos, std::uint32_t* err) {
  return ServerThenOne(h, &PhoHandle::posMb2, err, pos);
}
QZ_EXPORT std::int32_t QZAPI PhoFbTst(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::fbTst, 135, err);
}
QZ_EXPORT std::int32_t QZAPI PhoMbTst(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::mbTst, 135, err);
}
QZ_EXPORT std::int32_t QZAPI PhoBlenStat(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::blenStat, 135, err);
}
QZ_EXPORT double QZAPI PhoPcMess(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::pcMess, 1.0, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoBlenden(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerThenOne(h, &PhoHandle::blenden, err, value);
}
QZ_EXPORT std::int32_t QZAPI PhoMessPrg1(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::messPrg1, 1, err);
}
QZ_EXPORT std::int32_t QZAPI PhoMessPrg2(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::messPrg2, 1, err);
}
QZ_EXPORT std::int32_t QZAPI PhoPhotoRef(PhoHandle* h, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::photoRef, 1, err);
}
QZ_EXPORT std::int32_t QZAPI PhoDefLamp(PhoHandle* h, std::int32_t value, std::uint32_t* err) {
  return ServerOr(h, &PhoHandle::defLamp, 1, err, value);
}
