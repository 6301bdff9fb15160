// The older inverted stand (unit 50 with its sub-units 60, 63, 66, 67, 68)
// and what the upright stand shares with it: the open steps, the presence
// check of each component, the acknowledge set-up (stand and stage
// controller), the per-unit change word with its pending flags, the
// settings records and the filter-cube designations. The stage controller
// (unit 10) and the photo unit (unit 11) hang on the same line and use the
// same link.
//
// One InvertedStand per server library. The upright stand (kev/) derives
// from it: the per-unit command set always on, every poll keeping the
// other units' flags, and open steps and presence checks of its own.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "ZOV/older_server_scaffold/older_stand.h"
#include "ZOV/unit_families/photo_unit/photo_unit.h"
#include "ZOV/unit_families/stage_controller/stage_controller.h"

namespace qzinv {

using qzlink::Caller;
using qzlink::StandLink;

// Characters of the per-unit change word "50027", from 1.
enum UnitCharacter : std::size_t {
  kFocusCharacter = 1,
  kShutterCharacter = 2,
  kFilterBlockCharacter = 3,
  kNosepieceCharacter = 4,
  kApertureCharacter = 5,
  kFieldCharacter = 6,
  kLampCharacter = 7,
  kIcTurretCharacter = 8,
  kSetupCharacter = 9,
  kImmersionCharacter = 10,
};

// The record numbers of objective settings: turret id 1 positions 1..7,
// turret id 2 positions 8..14; 0 for a turret id or position out of range.
std::int32_t ObjectiveRecord(std::int32_t turretId, std::int32_t position);

// The 27 filter-cube designations (index 0: no cube), four characters
// each, blank-padded; read from the kit's designation file
// (kCubeFileName below the kit root, section [FilterCubes], keys Cube0 ..
// Cube26). Entries the file lacks are blank.
inline constexpr std::size_t kCubeDesignations = 27;
inline constexpr char kCubeFileName[] = "mic\\cubes.dat";
using CubeTable = std::array<std::string, kCubeDesignations>;
CubeTable ReadCubeTable();
// The name of a designation: without its leading blanks, cut at the next.
std::string CubeName(const std::string& designation);
// The first designation that contains the name; -1 for none.
std::int32_t CubeIndex(const CubeTable& table, std::string_view name);

// Copies text into a caller's buffer of `size` bytes, cut to fit.
void CopyOut(std::string_view text, char* buffer, std::int32_t size);
inline void Put(std::int32_t* out, std::int32_t value) {
  if (out != nullptr) *out = value;
}

class InvertedStand {
 public:
  InvertedStand();
  virtual ~InvertedStand() = default;
  InvertedStand(const InvertedStand&) = delete;
  InvertedStand& operator=(const InvertedStand&) = delete;

  qzclient::SerialClient& client() { return client_; }
  StandLink& link() { return client_.link(); }
  qzstage::StageController& stage() { return stage_; }
  qzphoto::PhotoUnit& photo() { return photo_; }

  // ---- open, close, presence, acknowledge
  std::int32_t Open(const char* component, const Caller& caller);
  std::int32_t Close(const Caller& caller);
  // 1 present; 0 absent (2/800 with the name) or a failed exchange.
  std::int32_t Present(const char* component, const Caller& caller);
  std::int32_t SetAckMode(std::int32_t mode, const Caller& caller);
  bool perUnitSet() const { return PerUnitAlways() || perUnit_; }

  // ---- stand
  std::int32_t SetStandSettings(std::int32_t value, const Caller& caller);
  std::int32_t StandSettings(const Caller& caller);
  std::int32_t SetupChanges(std::int32_t* changed, const Caller& caller);
  // The short decoding of the error and status words (lamp, nosepiece,
  // fluorescence, IC turret, transmitted light); the full one (focus).
  std::int32_t ShortError(const Caller& caller);
  std::int32_t FocusError(const Caller& caller);

  // ---- lamp
  std::int32_t SetLamp(std::int32_t intensity, const Caller& caller);
  std::int32_t Lamp(const Caller& caller);
  std::int32_t LampChanges(std::int32_t* changed, const Caller& caller);

  // ---- focus drive
  std::int32_t SetFocus(std::int32_t position, std::int32_t type, const Caller& caller);
  std::int32_t SetFocusOffset(std::int32_t offset, const Caller& caller);
  std::int32_t Focus(std::int32_t type, const Caller& caller);
  std::int32_t FocusChanges(std::int32_t* position, std::int32_t* upper, std::int32_t* lower, std::int32_t* step,
                            const Caller& caller);
  std::int32_t MoveFocus(std::int32_t speed, const Caller& caller);
  std::int32_t StopFocus(const Caller& caller);
  std::int32_t FocusMoving(const Caller& caller);
  std::int32_t SetThreshold(bool upper, std::int32_t value, const Caller& caller);
  std::int32_t Threshold(bool upper, const Caller& caller);
  std::int32_t SetStepWidth(std::int32_t width, const Caller& caller);
  std::int32_t StepWidth(const Caller& caller);

  // ---- nosepiece
  std::int32_t TurretId(const Caller& caller);
  std::int32_t SetActiveLens(std::int32_t position, const Caller& caller);
  std::int32_t ActiveLens(const Caller& caller);
  std::int32_t TurnTurret(std::int32_t positions, const Caller& caller);
  // The stand's answer to "63012": -1 or 1.
  std::int32_t SetTurretMode(std::int32_t mode, const Caller& caller);
  std::int32_t TurretMode(const Caller& caller);
  std::int32_t SetImmersionMode(std::int32_t mode, const Caller& caller);
  std::int32_t ImmersionMode(const Caller& caller);
  std::int32_t TurretChanges(std::int32_t* position, std::int32_t* immersion, std::int32_t* turretId,
                             const Caller& caller);
  std::int32_t ObjectiveSettings(std::int32_t turretId, std::int32_t position, std::int32_t* const values[9],
                                 const Caller& caller);
  std::int32_t SetObjectiveSettings(std::int32_t turretId, std::int32_t position, const std::int32_t values[9],
                                    const Caller& caller);

  // ---- fluorescence (four cubes, "67...")
  std::int32_t SetFilterBlock(std::int32_t position, const Caller& caller);
  std::int32_t FilterBlock(const Caller& caller);
  std::int32_t SetShutter(std::int32_t position, const Caller& caller);
  std::int32_t Shutter(const Caller& caller);
  std::int32_t FluoChanges(std::int32_t* filterBlock, std::int32_t* shutter, const Caller& caller);
  // The filter-cube record's designation index of a position
  // (1..maxPosition); nullopt with the error set (3/4 buffer, 3/17
  // position, the exchange, 1/523 for a reply without an index).
  std::optional<std::int32_t> CubeRecord(std::int32_t position, std::int32_t maxPosition, std::int32_t bufferLength,
                          const Caller& caller);
  std::int32_t CubeNameOf(std::int32_t position, char* buffer, std::int32_t length, const Caller& caller);
  std::int32_t SetCubeName(std::int32_t position, const char* name, const Caller& caller);
  // Writes the filter-cube record of a position with an index.
  std::int32_t WriteCubeRecord(std::int32_t position, std::int32_t index, const Caller& caller);

  // ---- IC turret
  std::int32_t IcTurretPosition(const Caller& caller);
  std::int32_t IcTurretChanges(std::int32_t* changed, const Caller& caller);
  std::int32_t IcTurretSettings(std::int32_t position, std::int32_t* value, const Caller& caller);
  std::int32_t SetIcTurretSettings(std::int32_t position, std::int32_t value, const Caller& caller);

 protected:
  // One of a poll's own characters of the per-unit change word and its out
  // flag.
  struct Own {
    std::size_t character;
    std::int32_t* flag;
  };
  // The per-unit change poll: "50028", and "50027" when it has news. The
  // own characters give the flags ("0" or none 0, "1" 1, else 2); the
  // others are kept as pending flags when `keepOthers`; with `takePending`
  // each own flag still 0 takes its pending flag and the own pending flags
  // are reset. false when an exchange failed (every flag 0).
  bool PollUnits(std::initializer_list<Own> own, bool keepOthers, bool takePending, const Caller& caller);
  // A query whose reply data is a number; nullopt when the exchange failed.
  std::optional<std::int32_t> Number(std::string_view code, const Caller& caller, const char* params = nullptr);
  // A command without an answer: 1 sent, -1 failed.
  std::int32_t Command(std::string_view code, std::int32_t value, const Caller& caller);
  // A settings record's reply read whole: its key, then `count` numbers.
  // false with 1/523 and the data when it is anything else.
  static bool RecordValues(const std::string& key, const std::string& data, std::int32_t* values, std::size_t count,
                           const Caller& caller);
  // "50037" + key; false when the exchange failed.
  bool ReadRecord(const std::string& key, std::string* data, const Caller& caller);
  // An exchange in acknowledge mode 1 (modes 0 and 2 are switched for it).
  std::int32_t SendAcknowledged(std::string_view code, const char* params, std::string* reply, const Caller& caller);
  std::int32_t PhotoPresent(const Caller& caller);
  std::int32_t StagePresent(const Caller& caller);
  // A sub-unit whose presence query must answer 1.
  std::int32_t AnswersOne(std::string_view code, const Caller& caller);

  // The steps that differ between the stands.
  virtual bool PerUnitAlways() const { return false; }
  virtual const char* DeviceTag(const qzolder::LinkSettings& settings) const;
  // Before the link opens (the upright stand reads its filter positions).
  virtual void BeforeLink(const char* component, const qzolder::LinkSettings& settings);
  // The stand's change reports switched on at the first open.
  virtual bool SwitchReportsOn(const Caller& caller);
  // After the stage step (the upright stand probes its filter names): the
  // result of the open.
  virtual std::int32_t AfterOpen(const Caller& caller);
  // The presence check of a component by name; -1 for a name it does not
  // know.
  virtual std::int32_t UnitPresent(std::string_view component, const Caller& caller);
  // After the last close: forgets what the opens learnt of the stand, so
  // that the next first open (of another kit, perhaps) starts from nothing.
  virtual void ForgetStand();

  qzolder::PendingChanges pending_;
  std::int32_t turretId_ = 0;
  bool stageAttached_ = false;

 private:
  qzclient::SerialClient client_;
  qzstage::StageController stage_;
  qzphoto::PhotoUnit photo_;
  bool perUnit_ = false;
};

}  // namespace qzinv
