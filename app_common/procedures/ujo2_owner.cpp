/*
 * Picks the component type id for a raw stand command by reading its first two characters as a
 * decimal unit number.
 */
#include "app_common/procedures/ujo2_owner.h"

#include "logical_microscope/server_contract.h"

namespace qz {

std::int32_t ModuleOfStandCommand(std::string_view command) {
  using namespace qz::server;
  // The length is tested first so that both characters exist; a text without two leading digits
  // counts as the stand's.
  if (command.size() < 2 || command[0] < '0' || command[0] > '9' || command[1] < '0' || command[1] > '9')
    return kTypeStand;
  // "76..." gives 7 * 10 + 6 = 76, the turret.
  switch ((command[0] - '0') * 10 + (command[1] - '0')) {
    case 71: return kTypeFocus;
    case 72:
    case 73: return kTypeStage;
    case 76: return kTypeTurret;
    case 77: return kTypeLamp;
    case 78: return kTypeFluomod;
    case 79: return kTypeTubeoptic;
    case 80:
    case 81: return kTypeTube;
    case 82:  // condenser
    case 83:  // field diaphragm
    case 84:  // aperture diaphragm
    case 98:  // polariser
      return kTypeTrdiamod;
    case 85: return kTypeICTurret;
    default: return kTypeStand;
  }
}

}  // namespace qz
