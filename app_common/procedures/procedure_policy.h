// Where the procedure engine of the control program and that of the setup
// wizard differ: where the names of objectives, IC prisms and filter cubes
// come from, and how the engine follows the nosepiece and the IC turret.
// Each program hands its engine one policy object.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qz {

class ProcedureEnginePolicy {
 public:
  virtual ~ProcedureEnginePolicy() = default;

  // The name of the objective in nosepiece hole 1..6; nullopt keeps the
  // engine's name.
  virtual std::optional<std::string> ObjectiveName(int hole) = 0;
  // The prism names of the IC turret's positions in turret order; an empty
  // entry keeps the engine's name.
  virtual std::vector<std::optional<std::string>> ICDiscNames() = 0;
  // The filter cube names in turret order; an empty entry keeps the name.
  virtual std::vector<std::optional<std::string>> FilterCubeNames() = 0;

  // The IC disc names and the fine position are read also while the IC
  // turret runs without its server.
  virtual bool ReadsICDiscWithoutServer() const = 0;
  // While the nosepiece runs with its server only every fourth objective
  // list read goes to the stand.
  virtual bool ThrottlesObjectiveList() const = 0;
  // A nosepiece turned to another objective gets brightfield allowed on the
  // stand and switched on.
  virtual bool SwitchesTurnedObjectiveToBrightfield() const = 0;
};

// What the control program's engine reads of its stand setup data.
class ProcedureSetupData {
 public:
  virtual ~ProcedureSetupData() = default;
  // The name of the objective record of nosepiece hole 1..6.
  virtual std::string ObjectiveRecordName(int hole) const = 0;
  // The prism code of each IC turret position, in turret order.
  virtual std::vector<int> ICPrismCodes() const = 0;
  // The prism name of a code.
  virtual std::string PrismName(int code) const = 0;
  // The filter cube names in turret order.
  virtual std::vector<std::string> FilterCubeNames() const = 0;
};

// The control program's policy: names from the stand setup data, objective
// list read at every fourth call while the nosepiece runs with its server,
// brightfield for a newly reached objective, IC disc left alone while the
// IC turret runs without server.
class ControlProcedurePolicy : public ProcedureEnginePolicy {
 public:
  explicit ControlProcedurePolicy(const ProcedureSetupData& setupData) : setupData_(setupData) {}

  std::optional<std::string> ObjectiveName(int hole) override;
  std::vector<std::optional<std::string>> ICDiscNames() override;
  std::vector<std::optional<std::string>> FilterCubeNames() override;
  bool ReadsICDiscWithoutServer() const override { return false; }
  bool ThrottlesObjectiveList() const override { return true; }
  bool SwitchesTurnedObjectiveToBrightfield() const override { return true; }

 private:
  const ProcedureSetupData& setupData_;
};

}  // namespace qz
