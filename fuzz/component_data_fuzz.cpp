// The logical microscope's readers of component data files: every family
// opened in demo mode (no server) on one random data file, its text results
// read into caller buffers, a value set and read back, and the error record
// of the last failure checked.
//
// Input: "size|unit|group" then the data file. Every slot's device names
// its sections as the demo kit does (Lamp1Global, Lamp1Oper, ..., the stage
// StageX$StageY), all in this one file. group picks the families opened: 0
// the lamps, 1 the focus drive, 2 the turrets, 3 the stage and the
// objective data, 4 the tube, tube optic, fluorescence, transmitted light
// and photo unit. Results go into buffers of exactly size bytes, and unit
// is selected where a family has units.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "logical_microscope/qz_kyr.h"

namespace {

constexpr const char* kSlots[] = {"Lamp1", "Lamp2", "Focus", "Turret", "Lens", "Stage",
                                  "Tube", "Tubeoptic", "Fluomod", "Trdiamod", "Photo", "ICTurret"};

std::string LogicalFile() {
  std::string text = "[MicStand]\nStand=KEV2 COM1\n\n[Configuration]\n";
  for (const char* slot : kSlots) text += std::string(slot) + "=DEV COM1 0\n";
  return text;
}

std::string PhysicalFile() {
  std::string text = "[Stand]\nKEV2=KEV2\n\n";
  for (const std::string slot : kSlots) {
    const std::string oper = slot == "Stage" ? "StageX$StageY" : slot + "Oper";
    text += "[" + slot + "]\nDEV=device - M Srv " + slot + "Global " + oper + "\n";
  }
  return text + "\n[Srv]\nServer=None.dll\nServerApi=none.api\nServerData=DATA.DAT\nGlobalData=DATA.DAT\n"
                "OperData=DATA.DAT\nNextLayer=None\n";
}

// A text result in a buffer of exactly size bytes: terminated within it.
template <typename Read>
void ReadText(std::int64_t size, Read read) {
  qzfuzz::ExactBuffer buf(size);
  if (read(buf.data(), buf.size()) != nullptr && size > 0) FUZZ_CHECK(buf.Terminated());
}

void Lamps(std::int64_t size, const std::string& unit) {
  for (const char* name : {"Lamp1", "Lamp2"}) {
    std::uint32_t err = 0;
    LmpHandle* h = LmpOpn(name, 0, &err);
    if (h == nullptr) continue;
    ReadText(size, [&](char* b, std::int32_t n) { return LmpGetDescription(h, b, n, &err); });
    LmpSelectUnits(h, unit.c_str(), &err);
    ReadText(size, [&](char* b, std::int32_t n) { return LmpGetUnits(h, b, n, &err); });
    LmpSetBrightness(h, LmpGetUpperLimit(h, &err), &err);
    LmpGetBrightness(h, &err);
    LmpClo(h, &err);
  }
}

void FocusDrive(std::int64_t size, const std::string& unit) {
  std::uint32_t err = 0;
  ZdrHandle* h = ZdrOpn("Focus", 0, &err);
  if (h == nullptr) return;
  ZdrSelectUnits(h, unit.c_str(), &err);
  ReadText(size, [&](char* b, std::int32_t n) { return ZdrGetUnits(h, b, n, &err); });
  ZdrSetPos(h, ZdrGetUpperLimit(h, &err), 2, &err);
  ZdrGetPos(h, 1, &err);
  ZdrClo(h, &err);
}

void Turrets(std::int64_t size, const std::string& unit) {
  std::uint32_t err = 0;
  if (TurHandle* h = TurOpn("Turret", 0, &err)) {
    TurSelectUnits(h, unit.c_str(), &err);
    ReadText(size, [&](char* b, std::int32_t n) { return TurGetUnits(h, b, n, &err); });
    TurSetPos(h, 1, &err);
    TurClo(h, &err);
  }
  if (IctHandle* h = IctOpn("ICTurret", 0, &err)) {
    ReadText(size, [&](char* b, std::int32_t n) { return IctGetDescription(h, b, n, &err); });
    IctClo(h, &err);
  }
}

void StageAndLens(std::int64_t size, const std::string& unit) {
  std::uint32_t err = 0;
  if (StgHandle* h = StgOpn("Stage", 0, &err)) {
    StgSelectUnits(h, unit.c_str(), &err);
    ReadText(size, [&](char* b, std::int32_t n) { return StgGetUnits(h, b, n, &err); });
    StgClo(h, &err);
  }
  if (LenHandle* h = LenOpn("Lens", 0, &err)) {
    ReadText(size, [&](char* b, std::int32_t n) { return LenGetUnits(h, unit.c_str(), b, n, &err); });
    LenClo(h, &err);
  }
}

void OpticModules(std::int64_t size) {
  std::uint32_t err = 0;
  if (TubHandle* h = TubOpn("Tube", 0, &err)) {
    ReadText(size, [&](char* b, std::int32_t n) { return TubGetDescription(h, b, n, &err); });
    TubClo(h, &err);
  }
  if (TopHandle* h = TopOpn("Tubeoptic", 0, &err)) {
    ReadText(size, [&](char* b, std::int32_t n) { return TopGetDescription(h, b, n, &err); });
    TopClo(h, &err);
  }
  if (FloHandle* h = FloOpn("Fluomod", 0, &err)) {
    ReadText(size, [&](char* b, std::int32_t n) { return FloGetDescription(h, b, n, &err); });
    FloClo(h, &err);
  }
  if (TrdHandle* h = TrdOpn("Trdiamod", 0, &err)) {
    ReadText(size, [&](char* b, std::int32_t n) { return TrdGetDescription(h, b, n, &err); });
    TrdClo(h, &err);
  }
  if (PhoHandle* h = PhoOpn("Photo", 0, &err)) {
    ReadText(size, [&](char* b, std::int32_t n) { return PhoGetDescription(h, b, n, &err); });
    PhoClo(h, &err);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A shared state of this process's own.
  ::setenv("QZ_LOCK_DIR", qzfuzz::ScratchPath("locks").c_str(), 1);
  ::setenv("QZ_SHM_PREFIX", ("/qzfuzz-" + std::to_string(::getpid()) + "-").c_str(), 1);
  qzfuzz::UseScratchKit();
  qzfuzz::WriteFile(qzfuzz::ScratchPath("LOGICAL.INI"), LogicalFile());
  qzfuzz::WriteFile(qzfuzz::ScratchPath("PHYSICAL.INI"), PhysicalFile());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const qzfuzz::Fields params(qzfuzz::TakeLine(input));
  const std::int64_t bufferSize = params.Number(0, 0, 400, 80);
  const std::string& unit = params.Text(1);
  qzfuzz::WriteFile(qzfuzz::ScratchPath("DATA.DAT"), input);

  switch (params.Number(2, 0, 4, 0)) {
    case 0:
      Lamps(bufferSize, unit);
      break;
    case 1:
      FocusDrive(bufferSize, unit);
      break;
    case 2:
      Turrets(bufferSize, unit);
      break;
    case 3:
      StageAndLens(bufferSize, unit);
      break;
    default:
      OpticModules(bufferSize);
      break;
  }

  ErrorRecord rec;
  KyrGetLastError(&rec);
  FUZZ_CHECK(std::memchr(rec.text, '\0', sizeof(rec.text)) != nullptr);
  return 0;
}
