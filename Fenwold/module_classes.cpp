// The class names of the microscope part's archive, and the list of the
// classes a saved-state file may create while it is read.
#include "Fenwold/module_classes.h"

#include "Fenwold/modules.h"

namespace fenwold {

// Describes a module class for the archive: its name, the function that creates a T, and
// CModulBase as its base class. The base's kClass is taken by address and not read, so it does not
// matter which of the two is initialised first.
template <class T>
constexpr RuntimeClass ModuleClass(const char* name) {
  return {name, 1, &CreateArchiveObject<T>, &CModulBase::kClass};
}

// As ModuleClass, but with a null base, since the table records do not derive from CModulBase.
template <class T>
constexpr RuntimeClass RecordClass(const char* name) {
  return {name, 1, &CreateArchiveObject<T>, nullptr};
}

// The header declares each of these specialisations, and this is their one definition.
// CModulMicroKey is an alias of CIdentityModul<74>, so the number here and the alias in the
// argument must name the same type; with another alias, reading this name would create a module of
// a different number. The archive name is the string, so renaming the alias leaves it as it is.
template <>
const RuntimeClass CIdentityModul<74>::kClass = ModuleClass<CModulMicroKey>("CModulMicroKey");
template <>
const RuntimeClass CIdentityModul<75>::kClass = ModuleClass<CModulMicroLCD>("CModulMicroLCD");
template <>
const RuntimeClass CIdentityModul<77>::kClass = ModuleClass<CModulLamp>("CModulLamp");
template <>
const RuntimeClass CIdentityModul<79>::kClass = ModuleClass<CModulMagChg>("CModulMagChg");
template <>
const RuntimeClass CIdentityModul<80>::kClass = ModuleClass<CModulPrism>("CModulPrism");
template <>
const RuntimeClass CIdentityModul<81>::kClass = ModuleClass<CModulKlapp>("CModulKlapp");
template <>
const RuntimeClass CIdentityModul<87>::kClass = ModuleClass<CModulPqtXYAblenkung>("CModulPqtXYAblenkung");
template <>
const RuntimeClass CIdentityModul<88>::kClass = ModuleClass<CModulPqtApertur>("CModulPqtApertur");
template <>
const RuntimeClass CIdentityModul<89>::kClass = ModuleClass<CModulPqtZKorrektur>("CModulPqtZKorrektur");
template <>
const RuntimeClass CIdentityModul<90>::kClass =
    ModuleClass<CModulPqtStrahlabschaecher>("CModulPqtStrahlabschaecher");
template <>
const RuntimeClass CIdentityModul<91>::kClass = ModuleClass<CModulPqtXAuffangTisch>("CModulPqtXAuffangTisch");
template <>
const RuntimeClass CIdentityModul<92>::kClass = ModuleClass<CModulPqtYAuffangTisch>("CModulPqtYAuffangTisch");
template <>
const RuntimeClass CIdentityModul<93>::kClass = ModuleClass<CModulMDM>("CModulMDM");
template <>
const RuntimeClass CIdentityModul<96>::kClass = ModuleClass<CModulOmega>("CModulOmega");
template <>
const RuntimeClass CDiaphragmModul<83, 0>::kClass = ModuleClass<CModulLBlende>("CModulLBlende");
// The initial value is part of the type: CDiaphragmModul<84, -1> and CDiaphragmModul<84, 0> would
// be two classes. Changing it in the header's alias therefore means changing it here as well.
template <>
const RuntimeClass CDiaphragmModul<84, -1>::kClass = ModuleClass<CModulABlende>("CModulABlende");
template <>
const RuntimeClass CDiaphragmModul<94, 0>::kClass = ModuleClass<CModulABlendeIL>("CModulABlendeIL");
template <>
const RuntimeClass CDiaphragmModul<95, 0>::kClass = ModuleClass<CModulLBlendeIL>("CModulLBlendeIL");
// The header declares the axis template's instantiations extern, but kClass is specialised
// explicitly, so its definition has to stand here for 72 and 73 alike.
template <>
const RuntimeClass CStageAxisModul<72>::kClass = ModuleClass<CModulX>("CModulX");
template <>
const RuntimeClass CStageAxisModul<73>::kClass = ModuleClass<CModulY>("CModulY");
// From here on the module classes are not templates, so a plain member definition is enough.
const RuntimeClass CModulKondensor::kClass = ModuleClass<CModulKondensor>("CModulKondensor");
const RuntimeClass CModulMaster::kClass = ModuleClass<CModulMaster>("CModulMaster");
const RuntimeClass CModulZ::kClass = ModuleClass<CModulZ>("CModulZ");
const RuntimeClass CModulTurret::kClass = ModuleClass<CModulTurret>("CModulTurret");
const RuntimeClass CModulFluo::kClass = ModuleClass<CModulFluo>("CModulFluo");
const RuntimeClass CModulICPris::kClass = ModuleClass<CModulICPris>("CModulICPris");
const RuntimeClass CModulStativHandRad::kClass = ModuleClass<CModulStativHandRad>("CModulStativHandRad");

const RuntimeClass CTurret::kClass = RecordClass<CTurret>("CTurret");
const RuntimeClass CTurretObj::kClass = RecordClass<CTurretObj>("CTurretObj");
// CFluoItem and CICPrismItem come from the same template and store the same number and text. Their
// tag types keep them apart, which gives each its own kClass and thus its own name in the archive.
template <>
const RuntimeClass CNumberTextItem<FluoItemTag>::kClass = RecordClass<CFluoItem>("CFluoItem");
template <>
const RuntimeClass CNumberPairItem<FluoAxesItemTag>::kClass = RecordClass<CFluoAxesItem>("CFluoAxesItem");
template <>
const RuntimeClass CNumberTextItem<ICPrismItemTag>::kClass = RecordClass<CICPrismItem>("CICPrismItem");
template <>
const RuntimeClass CNumberPairItem<HdrStepSpeedItemTag>::kClass =
    RecordClass<CHdrStepSpeedItem>("CHdrStepSpeedItem");

// A class defined above becomes known to ArchiveClasses through this list, so a new module or
// record needs an entry here besides its kClass. CModulBase is absent because it serves the
// modules as their base.
std::span<const RuntimeClass* const> MicroscopeArchiveClasses() {
  // Holds pointers to the same kClass objects that GetRuntimeClass returns, not copies, so a class
  // can be recognised by its address. The array is static because the returned span merely refers
  // to it.
  static const RuntimeClass* const kClasses[] = {
      &CModulMaster::kClass,         &CModulZ::kClass,          &CModulX::kClass,
      &CModulY::kClass,              &CModulMicroKey::kClass,   &CModulMicroLCD::kClass,
      &CModulTurret::kClass,         &CModulLamp::kClass,       &CModulFluo::kClass,
      &CModulMagChg::kClass,         &CModulPrism::kClass,      &CModulKlapp::kClass,
      &CModulKondensor::kClass,      &CModulLBlende::kClass,    &CModulABlende::kClass,
      &CModulICPris::kClass,         &CModulStativHandRad::kClass, &CModulPqtXYAblenkung::kClass,
      &CModulPqtApertur::kClass,     &CModulPqtZKorrektur::kClass, &CModulPqtStrahlabschaecher::kClass,
      &CModulPqtXAuffangTisch::kClass, &CModulPqtYAuffangTisch::kClass, &CModulMDM::kClass,
      &CModulABlendeIL::kClass,      &CModulLBlendeIL::kClass,  &CModulOmega::kClass,
      &CTurret::kClass,              &CTurretObj::kClass,       &CFluoItem::kClass,
      &CFluoAxesItem::kClass,        &CICPrismItem::kClass,     &CHdrStepSpeedItem::kClass,
  };
  return kClasses;
}

}  // namespace fenwold
