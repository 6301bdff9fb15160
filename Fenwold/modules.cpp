// The stand's module objects: one per known module number, and the stored
// master module's serial number.
#include "Fenwold/modules.h"

#include "Fenwold/cl_error.h"
#include "Fenwold/fenwold.h"

namespace fenwold {

// Builds the module for a function unit and hands its ownership to the caller. The module receives
// this microscope as a plain pointer, so the microscope must outlive it as long as the module uses
// the stand.
std::unique_ptr<CModulBase> CQZMicrosope::CreateModul(std::int32_t number) {
  std::unique_ptr<CModulBase> module;
  switch (number) {
    case 70: module = std::make_unique<CModulMaster>(this); break;
    case 71: module = std::make_unique<CModulZ>(this); break;
    case 72: module = std::make_unique<CModulX>(this); break;
    case 73: module = std::make_unique<CModulY>(this); break;
    case 74: module = std::make_unique<CModulMicroKey>(this); break;
    case 75: module = std::make_unique<CModulMicroLCD>(this); break;
    case 76: module = std::make_unique<CModulTurret>(this); break;
    case 77: module = std::make_unique<CModulLamp>(this); break;
    case 78: module = std::make_unique<CModulFluo>(this); break;
    case 79: module = std::make_unique<CModulMagChg>(this); break;
    case 80: module = std::make_unique<CModulPrism>(this); break;
    case 81: module = std::make_unique<CModulKlapp>(this); break;
    case 82: module = std::make_unique<CModulKondensor>(this); break;
    case 83: module = std::make_unique<CModulLBlende>(this); break;
    case 84: module = std::make_unique<CModulABlende>(this); break;
    case 85: module = std::make_unique<CModulICPris>(this); break;
    case 86: module = std::make_unique<CModulStativHandRad>(this); break;
    case 87: module = std::make_unique<CModulPqtXYAblenkung>(this); break;
    case 88: module = std::make_unique<CModulPqtApertur>(this); break;
    case 89: module = std::make_unique<CModulPqtZKorrektur>(this); break;
    case 90: module = std::make_unique<CModulPqtStrahlabschaecher>(this); break;
    case 91: module = std::make_unique<CModulPqtXAuffangTisch>(this); break;
    case 92: module = std::make_unique<CModulPqtYAuffangTisch>(this); break;
    case 93: module = std::make_unique<CModulMDM>(this); break;
    case 94: module = std::make_unique<CModulABlendeIL>(this); break;
    case 95: module = std::make_unique<CModulLBlendeIL>(this); break;
    case 96: module = std::make_unique<CModulOmega>(this); break;
    // A number outside 70 to 96, such as 69 or 97, gives null instead of raising, so the caller
    // has to test the result.
    default: return nullptr;
  }
  // Guards the table above against a case paired with the wrong class. For 72 the module is
  // CStageAxisModul<72> and reports 72; had the case built CModulY, it would report 73 and raise,
  // and the unique_ptr would free the module.
  if (module->GetModulNumber() != number) throw CLError("Wrong modul number!", kResultFailed);
  return module;
}

// Searches the modules held in memory and asks the stand nothing; the first master module found
// decides.
bool CQZMicrosope::StoredSerialNumber(std::string& number) const {
  for (const std::unique_ptr<CModulBase>& module : modules) {
    // The cast gives null for any other module class and for an empty entry, so both are passed
    // over.
    if (const auto* master = dynamic_cast<const CModulMaster*>(module.get())) {
      number = master->GetSerialNumber();
      return true;
    }
  }
  // Without a master module the caller's string keeps its former content.
  return false;
}

}  // namespace fenwold
