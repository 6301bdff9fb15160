// The setup wizard's build of the inverted stand's procedure engine: the
// engine's names come from the stand model's component models, at every call
// and in either mode of the IC turret, and a turned nosepiece takes no steps
// of its own. The engine itself is the shared CUJO2VerfahrensUmschaltung.
#pragma once

#include "app_common/procedures/procedure_engine.h"
#include "app_common/procedures/procedure_policy.h"

namespace sundrell {

class CStand;

class WizardProcedurePolicy : public qz::ProcedureEnginePolicy {
 public:
  explicit WizardProcedurePolicy(CStand& stand) : stand_(stand) {}

  // The objective's name, empty for an empty position; nullopt for a
  // position the nosepiece model holds no record for.
  std::optional<std::string> ObjectiveName(int hole) override;
  // The prism name of each position's current code; nullopt for a code
  // outside 0..7.
  std::vector<std::optional<std::string>> ICDiscNames() override;
  // The name of each position's current cube; nullopt where the model holds
  // no cube.
  std::vector<std::optional<std::string>> FilterCubeNames() override;
  bool ReadsICDiscWithoutServer() const override { return true; }
  bool ThrottlesObjectiveList() const override { return false; }
  bool SwitchesTurnedObjectiveToBrightfield() const override { return false; }

 private:
  CStand& stand_;
};

// Binds the engine and its direct remote link to the stand model (done once
// the model is open) and, on the UJO2 stand whose transmitted light is
// served by "Trdia8", reads the component names and the stand's procedure
// table.
void BindProcedureEngine(qz::CUJO2VerfahrensUmschaltung& engine, CStand& stand, WizardProcedurePolicy& policy,
                         const qz::ProcedureEngineUi& ui);

// The stand is the UJO2 and "Trdiamod" is served by "Trdia8".
bool UsesProcedureEngine(CStand& stand);

}  // namespace sundrell
