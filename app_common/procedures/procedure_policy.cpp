/*
 * Wraps the setup data's objective, prism and filter cube names in optionals that always hold a
 * value, so under this policy the engine replaces its own names even when a setup name is empty.
 */
#include "app_common/procedures/procedure_policy.h"

namespace qz {

std::optional<std::string> ControlProcedurePolicy::ObjectiveName(int hole) {
  return setupData_.ObjectiveRecordName(hole);
}

std::vector<std::optional<std::string>> ControlProcedurePolicy::ICDiscNames() {
  std::vector<std::optional<std::string>> names;
  for (int code : setupData_.ICPrismCodes()) names.emplace_back(setupData_.PrismName(code));
  return names;
}

std::vector<std::optional<std::string>> ControlProcedurePolicy::FilterCubeNames() {
  std::vector<std::optional<std::string>> names;
  for (std::string& name : setupData_.FilterCubeNames()) names.emplace_back(std::move(name));
  return names;
}

}  // namespace qz
