// The twelve component slots in their fixed order and the open and close
// operations of each.
#include <cstring>

#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/qz_kyr.h"

namespace kyr {

// Puts component open and close functions with different handle types behind one signature, so a
// caller can work a slot by index. SlotIndex turns a name into that index, and the row found there
// supplies the type id and the operations. The lambdas hide the handle type: open returns the
// typed handle as void* and close casts it back, so a handle must go to the close of its own
// component type. Moving a row changes the indices SlotIndex returns. Lamp1 and Lamp2 share one
// type id, so the id alone does not identify a slot.
const SlotTable kSlots = {
    // name, type id, open, close, open parameters
    {"Lamp1", kTypeLamp,
     [](const char* n, std::int32_t m, std::uint32_t* e) -> void* { return LmpOpn(n, m, e); },
     [](void* h, std::uint32_t* e) { LmpClo(static_cast<LmpHandle*>(h), e); }, nullptr},
    {"Lamp2", kTypeLamp,
     [](const char* n, std::int32_t m, std::uint32_t* e) -> void* { return LmpOpn(n, m, e); },
     [](void* h, std::uint32_t* e) { LmpClo(static_cast<LmpHandle*>(h), e); }, nullptr},
    {"Focus", kTypeFocus,
     [](const char* n, std::int32_t m, std::uint32_t* e) -> void* { return ZdrOpn(n, m, e); },
     [](void* h, std::uint32_t* e) { ZdrClo(static_cast<ZdrHandle*>(h), e); }, nullptr},
    {"Turret", kTypeTurret,
     [](const char* n, std::int32_t m, std::uint32_t* e) -> void* { return TurOpn(n, m, e); },
     [](void* h, std::uint32_t* e) { TurClo(static_cast<TurHandle*>(h), e); }, TurGetOpnParams},
    {"Lens", kTypeLens,
     [](const char* n, std::int32_t m, std::uint32_t* e) -> void* { return LenOpn(n, m, e); },
     [](void* h, std::uint32_t* e) { LenClo(static_cast<LenHandle*>(h), e); }, nullptr},
    {"Stage", kTypeStage,
     [](const char* n, std::int32_t m, std::uint32_t* e) -> void* { return StgOpn(n, m, e); },
     [](void* h, std::uint32_t* e) { StgClo(static_cast<StgHandle*>(h), e); }, nullptr},
    {"Tube", kTypeTube,
     [](const char* n, std::int32_t m, std::uint32_t* e) -> void* { return TubOpn(n, m, e); },
     [](void* h, std::uint32_t* e) { TubClo(static_cast<TubHandle*>(h), e); }, nullptr},
    {"Tubeoptic", kTypeTubeoptic,
     [](const char* n, std::int32_t m, std::uint32_t* e) -> void* { return TopOpn(n, m, e); },
     [](void* h, std::uint32_t* e) { TopClo(static_cast<TopHandle*>(h), e); }, nullptr},
    {"Fluomod", kTypeFluomod,
     [](const char* n, std::int32_t m, std::uint32_t* e) -> void* { return FloOpn(n, m, e); },
     [](void* h, std::uint32_t* e) { FloClo(static_cast<FloHandle*>(h), e); }, nullptr},
    {"Trdiamod", kTypeTrdiamod,
     [](const char* n, std::int32_t m, std::uint32_t* e) -> void* { return TrdOpn(n, m, e); },
     [](void* h, std::uint32_t* e) { TrdClo(static_cast<TrdHandle*>(h), e); }, nullptr},
    {"Photo", kTypePhoto,
     [](const char* n, std::int32_t m, std::uint32_t* e) -> void* { return PhoOpn(n, m, e); },
     [](void* h, std::uint32_t* e) { PhoClo(static_cast<PhoHandle*>(h), e); }, nullptr},
    {"ICTurret", kTypeICTurret,
     [](const char* n, std::int32_t m, std::uint32_t* e) -> void* { return IctOpn(n, m, e); },
     [](void* h, std::uint32_t* e) { IctClo(static_cast<IctHandle*>(h), e); }, nullptr},
};

// Searches the table in order for an exact, case-sensitive match: "Focus" gives 2, "ICTurret"
// gives 11, and "focus" gives -1.
int SlotIndex(const char* name) {
  // strcmp must not be given a null pointer, so a null name is answered here like an unknown one.
  if (name == nullptr) return -1;
  for (int i = 0; i < kSlotCount; ++i) {
    if (std::strcmp(kSlots[i].name, name) == 0) return i;
  }
  // -1 is not a valid row, so a caller has to test for it before indexing kSlots.
  return -1;
}

}  // namespace kyr
