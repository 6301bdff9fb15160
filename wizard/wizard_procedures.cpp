/*
 * Answers the procedure engine's questions about names from the stand model and starts the engine.
 * The three name methods read the model's current lists anew at each call and keep no copy, so a
 * change made on a wizard page shows at the next query. BindProcedureEngine sets the engine's
 * links first and loads names and table afterwards.
 */
#include "wizard/wizard_procedures.h"

#include "wizard/stand_model.h"

namespace sundrell {

std::optional<std::string> WizardProcedurePolicy::ObjectiveName(int hole) {
  const std::vector<CObjective*>& list = stand_.turret.currentList;
  // Holes count from 1 and the list from 0: hole 3 reads list[2], while hole 0 or size + 1 gives
  // nullopt.
  if (hole < 1 || hole > static_cast<int>(list.size()) || list[static_cast<std::size_t>(hole - 1)] == nullptr)
    return std::nullopt;
  const CObjective& objective = *list[static_cast<std::size_t>(hole - 1)];
  return objective.IsEmpty() ? std::string() : objective.name;
}

std::vector<std::optional<std::string>> WizardProcedurePolicy::ICDiscNames() {
  std::vector<std::optional<std::string>> names;
  const CICTurret& turret = stand_.icTurret;
  for (std::size_t i = 0; i < turret.codes.size(); ++i) {
    // A code not read names no prism.
    const bool read = i >= turret.read.size() || turret.read[i];
    const std::string* name = read ? turret.PrismName(turret.codes[i]) : nullptr;
    names.push_back(name != nullptr ? std::optional<std::string>(*name) : std::nullopt);
  }
  return names;
}

std::vector<std::optional<std::string>> WizardProcedurePolicy::FilterCubeNames() {
  std::vector<std::optional<std::string>> names;
  for (const CFiltercube* cube : stand_.fluoModule.currentCubes)
    names.push_back(cube != nullptr ? std::optional<std::string>(cube->name) : std::nullopt);
  return names;
}

bool UsesProcedureEngine(CStand& stand) {
  // The stand type is tested first, so other stands are not asked about the server.
  return stand.IsUjo2Stand() && qz::CUJO2VerfahrensUmschaltung::IsServerConfigured(stand.kyr(), "Trdiamod", "Trdia8");
}

void BindProcedureEngine(qz::CUJO2VerfahrensUmschaltung& engine, CStand& stand, WizardProcedurePolicy& policy,
                         const qz::ProcedureEngineUi& ui) {
  engine.SetLinks(&stand, &policy, ui);
  if (!UsesProcedureEngine(stand)) return;
  engine.ReadComponentNames();
  engine.LoadFromMicroscopeOneTime();
}

}  // namespace sundrell
