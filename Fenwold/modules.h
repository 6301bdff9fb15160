// The module classes of the microscope part, one per function unit 70 to
// 96 (CQZMicrosope::CreateModul), with the parameters each keeps of its
// module and how it reads them from the stand and writes them back.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Fenwold/microscope.h"

namespace fenwold {

// ---- modules with their identity only ------------------------------------------------

// The key pad, display, lamp, magnification changer, prism, flap and the
// further units: their identity, nothing else.
template <std::int32_t Number>
class CIdentityModul final : public CModulBase {
 public:
  static const RuntimeClass kClass;
  CIdentityModul() = default;
  explicit CIdentityModul(CQZMicrosope* mic) : CModulBase(mic) {}
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  std::int32_t GetModulNumber() const override { return Number; }
};

template <>
const RuntimeClass CIdentityModul<74>::kClass;
template <>
const RuntimeClass CIdentityModul<75>::kClass;
template <>
const RuntimeClass CIdentityModul<77>::kClass;
template <>
const RuntimeClass CIdentityModul<79>::kClass;
template <>
const RuntimeClass CIdentityModul<80>::kClass;
template <>
const RuntimeClass CIdentityModul<81>::kClass;
template <>
const RuntimeClass CIdentityModul<87>::kClass;
template <>
const RuntimeClass CIdentityModul<88>::kClass;
template <>
const RuntimeClass CIdentityModul<89>::kClass;
template <>
const RuntimeClass CIdentityModul<90>::kClass;
template <>
const RuntimeClass CIdentityModul<91>::kClass;
template <>
const RuntimeClass CIdentityModul<92>::kClass;
template <>
const RuntimeClass CIdentityModul<93>::kClass;
template <>
const RuntimeClass CIdentityModul<96>::kClass;

using CModulMicroKey = CIdentityModul<74>;
using CModulMicroLCD = CIdentityModul<75>;
using CModulLamp = CIdentityModul<77>;
using CModulMagChg = CIdentityModul<79>;
using CModulPrism = CIdentityModul<80>;
using CModulKlapp = CIdentityModul<81>;
using CModulPqtXYAblenkung = CIdentityModul<87>;
using CModulPqtApertur = CIdentityModul<88>;
using CModulPqtZKorrektur = CIdentityModul<89>;
using CModulPqtStrahlabschaecher = CIdentityModul<90>;
using CModulPqtXAuffangTisch = CIdentityModul<91>;
using CModulPqtYAuffangTisch = CIdentityModul<92>;
using CModulMDM = CIdentityModul<93>;
using CModulOmega = CIdentityModul<96>;

// The condenser (82): asks the stand nothing; read and write give 1.
class CModulKondensor final : public CModulBase {
 public:
  static const RuntimeClass kClass;
  CModulKondensor() = default;
  explicit CModulKondensor(CQZMicrosope* mic) : CModulBase(mic) {}
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  std::int32_t GetModulNumber() const override { return 82; }
  std::int32_t ReadModuleData() override { return 1; }
  std::int32_t WriteModuleData() override { return 1; }
};

// The diaphragms (83, 84, 94, 95): one stored integer that is neither read
// from the stand nor sent; a module built from the stand keeps its initial
// value.
template <std::int32_t Number, std::int32_t Initial>
class CDiaphragmModul final : public CModulBase {
 public:
  static const RuntimeClass kClass;
  CDiaphragmModul() = default;
  explicit CDiaphragmModul(CQZMicrosope* mic) : CModulBase(mic) {}
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  std::int32_t GetModulNumber() const override { return Number; }
  void Serialize(Archive& ar) override {
    CModulBase::Serialize(ar);
    ar.Exchange(value);
  }
  // The IL field diaphragm raises "m_pMic == NULL!" without a stand.
  std::int32_t WriteModuleData() override {
    if constexpr (Number == 95) Mic();
    return CModulBase::WriteModuleData();
  }

  std::int32_t value = Initial;
};

template <>
const RuntimeClass CDiaphragmModul<83, 0>::kClass;
template <>
const RuntimeClass CDiaphragmModul<84, -1>::kClass;
template <>
const RuntimeClass CDiaphragmModul<94, 0>::kClass;
template <>
const RuntimeClass CDiaphragmModul<95, 0>::kClass;

using CModulLBlende = CDiaphragmModul<83, 0>;
using CModulABlende = CDiaphragmModul<84, -1>;
using CModulABlendeIL = CDiaphragmModul<94, 0>;
using CModulLBlendeIL = CDiaphragmModul<95, 0>;

// ---- master and axes ---------------------------------------------------------------------

// The master module (70): the seven identity items of "70024" 0 to 6; item
// 2 carries the serial number. Items 1 to 5 are written back only while
// the module is enabled.
class CModulMaster final : public CModulBase {
 public:
  static const RuntimeClass kClass;
  CModulMaster() = default;
  explicit CModulMaster(CQZMicrosope* mic) : CModulBase(mic) {}
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  std::int32_t GetModulNumber() const override { return 70; }
  void Serialize(Archive& ar) override;
  std::int32_t ReadModuleData() override;
  std::int32_t WriteModuleData() override;
  // Item 2, or its text after the first "/" without surrounding blanks.
  virtual std::string GetSerialNumber() const;

  std::array<std::string, 7> items;
};

// A motor axis: lower and upper limit, ramp and speed, each checked on
// reading; on writing each new value is awaited (SetAndWait). No value the
// read would refuse, and no lower limit above the upper one, is sent.
class CAxisModul : public CModulBase {
 public:
  void Serialize(Archive& ar) override;
  void CheckStoredValues() const override;

  std::int32_t lowerLimit = 0;
  std::int32_t upperLimit = 0;
  std::int32_t ramp = 0;
  std::int32_t speed = 0;

 protected:
  CAxisModul() = default;
  explicit CAxisModul(CQZMicrosope* mic) : CModulBase(mic) {}
  // "UUccc" of this unit.
  std::string Code(std::int32_t command) const;
  // The value at index (lower limit, upper limit, ramp, speed) as the stand
  // reports it now; a failure raises, naming the value.
  std::int32_t ReadUnitValue(std::size_t index) const;
  // The value's name for the user: "the focus drive's ramp".
  std::string ValueName(std::size_t index) const;
  // Reads the four values in their order, each checked as the read takes
  // it; raises, naming the first that is not.
  void ReadCheckedValues();
  // What the write sends: lower limit, upper limit, ramp, speed.
  using Values = std::array<std::int32_t, 4>;
  // What the write sends for the value at index, checked as the read takes
  // it; raises, naming it, when it is not.
  std::int32_t CheckedToWrite(std::size_t index) const;
  // The four values the write sends, each checked, and the limits in
  // order (a lower limit above the upper one raises, naming both).
  Values CheckedValues() const;
  // What the write makes of a stored value.
  virtual std::int64_t ValueToWrite(std::int32_t CAxisModul::*field) const { return this->*field; }
  // Sends the value at index, then reads it back until the stand reports
  // it: at most 100 reads, 20 ms apart. A value the stand does not take
  // raises, naming it with the value sent and the value reported.
  void SetAndWait(std::size_t index, std::int32_t target) const;
  // Both limits, in an order the stand takes from the limits it holds (the
  // upper one first when the new lower one would lie above the present
  // upper one); only those that differ, or each after one read of it.
  void WriteLimits(const Values& values, std::int32_t currentLower, std::int32_t currentUpper,
                   bool onlyWhatDiffers) const;
};

// The focus drive (71). The upper limit is kept without the active
// objective's value (nosepiece field 8), which the write adds back.
class CModulZ final : public CAxisModul {
 public:
  static const RuntimeClass kClass;
  CModulZ() = default;
  explicit CModulZ(CQZMicrosope* mic);
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  std::int32_t GetModulNumber() const override { return 71; }
  std::int32_t ReadModuleData() override;
  std::int32_t WriteModuleData() override;

 protected:
  // The upper limit with the objective's value added (asked of the stand).
  std::int64_t ValueToWrite(std::int32_t CAxisModul::*field) const override;

 private:
  // The fourth number of "76033 a 8".
  std::int32_t ObjectiveValue() const;
};

// A stage axis: X (72) or Y (73).
template <std::int32_t Number>
class CStageAxisModul final : public CAxisModul {
 public:
  static const RuntimeClass kClass;
  CStageAxisModul() = default;
  explicit CStageAxisModul(CQZMicrosope* mic) : CAxisModul(mic) {}
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  std::int32_t GetModulNumber() const override { return Number; }
  std::int32_t ReadModuleData() override;
  std::int32_t WriteModuleData() override;
};

template <>
const RuntimeClass CStageAxisModul<72>::kClass;
template <>
const RuntimeClass CStageAxisModul<73>::kClass;
extern template class CStageAxisModul<72>;
extern template class CStageAxisModul<73>;

using CModulX = CStageAxisModul<72>;
using CModulY = CStageAxisModul<73>;

// ---- nosepiece -------------------------------------------------------------------------------

// The twelve fields of one objective position of one nosepiece identifier.
class CTurretObj final : public ArchiveObject, public CVersionStamp {
 public:
  static const RuntimeClass kClass;
  CTurretObj() : CVersionStamp(2) {}
  CTurretObj(CQZMicrosope* mic, std::int32_t identifier, std::int32_t position);
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  void Serialize(Archive& ar) override;
  // Sends the twelve fields ("76032") when valid; the valid flag.
  std::int32_t WriteToSystem(CQZMicrosope& mic) const;
  // Reads the twelve fields ("76033"); raises on a stand error.
  std::int32_t ReadFromSystem();
  void SetMicroscope(CQZMicrosope* mic) { m_pMic = mic; }
  void SetPosition(std::int32_t value) { position = value; }

  std::int32_t valid = 0;
  std::int32_t identifier = 0;
  std::int32_t position = 0;
  std::array<std::string, 4> texts;     // fields 1 to 4
  std::array<std::int32_t, 8> values{};  // fields 5 to 12

 private:
  CQZMicrosope* m_pMic = nullptr;
};

// The records of one nosepiece identifier, position 1 first.
class CTurret final : public ArchiveObject, public CVersionStamp {
 public:
  static const RuntimeClass kClass;
  CTurret() : CVersionStamp(1) {}
  CTurret(CQZMicrosope* mic, std::int32_t identifier) : CVersionStamp(1), identifier(identifier), m_pMic(mic) {}
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  void Serialize(Archive& ar) override;
  std::int32_t WriteToSystem(CQZMicrosope& mic) const;
  // Positions 1 to 9 until the first that fails; never raises.
  std::int32_t ReadFromSystem();

  ObjectArray<CTurretObj> records;
  std::int32_t identifier = 0;

 private:
  CQZMicrosope* m_pMic = nullptr;
};

// The nosepiece (76): the parameter sets of identifiers 1 and 2 and the
// mode; the write-back ends by setting the immersion mode of the objective
// in the light path.
class CModulTurret final : public CModulBase {
 public:
  static const RuntimeClass kClass;
  CModulTurret() = default;
  explicit CModulTurret(CQZMicrosope* mic) : CModulBase(mic), mode(-1) {}
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  std::int32_t GetModulNumber() const override { return 76; }
  void Serialize(Archive& ar) override;
  std::int32_t ReadModuleData() override;
  std::int32_t WriteModuleData() override;
  // The stored mode lies within what the read takes and every text of a
  // record is one field of its width.
  void CheckStoredValues() const override;
  // The stand has the last position of each nosepiece the records name.
  void CheckStandHasRows() const override;

  ObjectArray<CTurret> sets;
  std::int32_t mode = 0;

 private:
  void CheckMode() const;
  void MatchImmersionMode();
};

// ---- fluorescence, IC prism, handwheel --------------------------------------------------

// A row of a module's table: a number and a text, or two numbers.
template <class Tag>
class CNumberTextItem final : public ArchiveObject, public CVersionStamp {
 public:
  static const RuntimeClass kClass;
  CNumberTextItem() : CVersionStamp(kBuiltFromArchive) {}
  CNumberTextItem(std::int32_t number, std::string text)
      : CVersionStamp(kBuiltFromStand), number(number), text(std::move(text)) {}
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  void Serialize(Archive& ar) override {
    SerializeStamp(ar);
    ar.Exchange(number);
    ar.Exchange(text);
  }

  std::int32_t number = 0;
  std::string text;
};

template <class Tag>
class CNumberPairItem final : public ArchiveObject, public CVersionStamp {
 public:
  static const RuntimeClass kClass;
  CNumberPairItem() : CVersionStamp(kBuiltFromArchive) {}
  CNumberPairItem(std::int32_t first, std::int32_t second)
      : CVersionStamp(kBuiltFromStand), first(first), second(second) {}
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  void Serialize(Archive& ar) override {
    SerializeStamp(ar);
    ar.Exchange(first);
    ar.Exchange(second);
  }

  std::int32_t first = 0;
  std::int32_t second = 0;
};

struct FluoItemTag;
struct FluoAxesItemTag;
struct ICPrismItemTag;
struct HdrStepSpeedItemTag;
template <>
const RuntimeClass CNumberTextItem<FluoItemTag>::kClass;
template <>
const RuntimeClass CNumberPairItem<FluoAxesItemTag>::kClass;
template <>
const RuntimeClass CNumberTextItem<ICPrismItemTag>::kClass;
template <>
const RuntimeClass CNumberPairItem<HdrStepSpeedItemTag>::kClass;

// A filter-table entry: its index and its four-character name and type.
using CFluoItem = CNumberTextItem<FluoItemTag>;
// A cube position and the filter-table index it holds.
using CFluoAxesItem = CNumberPairItem<FluoAxesItemTag>;
// An IC prism position and its setting.
using CICPrismItem = CNumberTextItem<ICPrismItemTag>;
// A handwheel step entry.
using CHdrStepSpeedItem = CNumberPairItem<HdrStepSpeedItemTag>;

// The fluorescence module (78): the filter-name table and the cube list.
class CModulFluo final : public CModulBase {
 public:
  static const RuntimeClass kClass;
  CModulFluo() = default;
  explicit CModulFluo(CQZMicrosope* mic) : CModulBase(mic) {}
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  std::int32_t GetModulNumber() const override { return 78; }
  void Serialize(Archive& ar) override;
  std::int32_t ReadModuleData() override;
  std::int32_t WriteModuleData() override;
  // Every filter name is a name and its type digit.
  void CheckStoredValues() const override;
  // Every entry lies within the stand's table (its last index) and the
  // stand has the last cube position.
  void CheckStandHasRows() const override;

  ObjectArray<CFluoItem> filters;
  ObjectArray<CFluoAxesItem> cubes;
};

// The IC prism (85): the setting of each prism position.
class CModulICPris final : public CModulBase {
 public:
  static const RuntimeClass kClass;
  CModulICPris() = default;
  explicit CModulICPris(CQZMicrosope* mic) : CModulBase(mic) {}
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  std::int32_t GetModulNumber() const override { return 85; }
  void Serialize(Archive& ar) override;
  std::int32_t ReadModuleData() override;
  std::int32_t WriteModuleData() override;
  // Every setting is one character.
  void CheckStoredValues() const override;
  // The stand has the last position.
  void CheckStandHasRows() const override;

  ObjectArray<CICPrismItem> prisms;
};

// The stand handwheel (86): two settings (-1 when not read) and the step
// table. Its stored values are sent whatever the write test says.
class CModulStativHandRad final : public CModulBase {
 public:
  static const RuntimeClass kClass;
  CModulStativHandRad() = default;
  explicit CModulStativHandRad(CQZMicrosope* mic) : CModulBase(mic), valueA(-1), valueB(-1) {}
  const RuntimeClass& GetRuntimeClass() const override { return kClass; }
  std::int32_t GetModulNumber() const override { return 86; }
  void Serialize(Archive& ar) override;
  std::int32_t ReadModuleData() override;
  std::int32_t WriteModuleData() override;
  // No step below 0.
  void CheckStoredValues() const override;
  // The stand has the last step and keeps each setting the state holds;
  // whatever the write test says, as the write sends them.
  void CheckStandHasRows() const override;

  std::int32_t valueA = 0;
  std::int32_t valueB = 0;
  ObjectArray<CHdrStepSpeedItem> steps;
};

}  // namespace fenwold
