// The inverted research stand's condenser settings and procedure change-over
// engine as the program hands them to its main dialog.
#pragma once

#include "control/inverted_stand_services.h"
#include "control/shell/main_dialog.h"

namespace pelvoran {

class InvertedStand {
 public:
  explicit InvertedStand(qz::KyrApi& kyr) : kyr_(kyr) {}
  InvertedStand(const InvertedStand&) = delete;
  InvertedStand& operator=(const InvertedStand&) = delete;

  // The objects and the engine's server test, for MainDialogEnvironment.
  InvertedStandObjects Objects();

 private:
  qz::KyrApi& kyr_;
  Ujo2CondenserSettings condenserSettings_;
  Ujo2ProcedureEngine engine_;
};

}  // namespace pelvoran
