// What the inverted stand's procedure engine, its direct remote link and the
// condenser settings table need of the object that holds the microscope:
// the microscope connection in the control program, the stand model in the
// setup wizard. Each program adapts its own object to this interface.
#pragma once

#include <cstdint>
#include <string_view>

#include "app_common/kyr_api/kyr_api.h"

namespace qz {

class Ujo2Owner {
 public:
  virtual ~Ujo2Owner() = default;

  virtual KyrApi& Kyr() = 0;

  // The logical microscope and the component handles; null when the
  // component is not configured or not open.
  virtual KyrHandle* Stand() = 0;
  virtual TurHandle* Turret() = 0;
  virtual TrdHandle* Trdiamod() = 0;
  virtual LmpHandle* Lamp1() = 0;
  virtual IctHandle* ICTurret() = 0;
  virtual FloHandle* Fluomod() = 0;
  virtual StgHandle* Stage() = 0;
  // The focus drive the engine lowers to its safe position before it turns
  // another objective in; null: the engine leaves the focus alone.
  virtual ZdrHandle* Focus() { return nullptr; }

  // The stand is the inverted stand UJO2 (stand type code 302).
  virtual bool IsUjo2Stand() = 0;

  // Fetches the last error record of the logical microscope and shows it;
  // the caller goes on afterwards. Returns 1.
  virtual int ReportKyrError() = 0;
  // The same for a call that served one component (type id module, such as
  // a raw stand command of the component's unit): shown as that
  // component's error.
  virtual int ReportKyrErrorOf(std::int32_t module) {
    (void)module;
    return ReportKyrError();
  }
};

// The component type id of a raw stand command's function unit (its first
// two digits): the stand's (10) for a unit of no component.
std::int32_t ModuleOfStandCommand(std::string_view command);

}  // namespace qz
