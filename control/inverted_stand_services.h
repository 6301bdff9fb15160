// The inverted-stand services of the control program over the shared UJO2
// code: the main dialog owns one Ujo2ProcedureEngine and one
// Ujo2CondenserSettings, hands them its connection, stand setup data and user
// settings (SetContext) and calls them through the qzproc interfaces; the
// sheets reach the engine and the table themselves through engine() and
// table().
#pragma once

#include <memory>

#include "app_common/procedures/condenser_settings.h"
#include "app_common/procedures/procedure_engine.h"
#include "app_common/procedures/procedure_policy.h"
#include "app_common/procedures/procedure_services.h"
#include "control/mic_session.h"
#include "control/stand_setup_data.h"

namespace pelvoran {

// The connection as the UJO2 objects' owner.
class MicSessionUjo2Owner : public qz::Ujo2Owner {
 public:
  explicit MicSessionUjo2Owner(CMicSession& session) : session_(session) {}

  qz::KyrApi& Kyr() override { return session_.kyr(); }
  KyrHandle* Stand() override { return session_.stand; }
  TurHandle* Turret() override { return session_.turret; }
  TrdHandle* Trdiamod() override { return session_.transmittedLight; }
  LmpHandle* Lamp1() override { return session_.lamp1; }
  IctHandle* ICTurret() override { return session_.icTurret; }
  FloHandle* Fluomod() override { return session_.fluorescence; }
  StgHandle* Stage() override { return session_.stage; }
  ZdrHandle* Focus() override { return session_.focus; }
  bool IsUjo2Stand() override { return session_.IsUjo2Stand() != 0; }
  int ReportKyrError() override { return session_.ReportKyrError(); }
  int ReportKyrErrorOf(std::int32_t module) override { return session_.ReportKyrErrorOf(module); }

 private:
  CMicSession& session_;
};

// The names the engine takes from the stand setup data: objective records
// per hole, IC prism letters per turret position, filter cubes per position.
class StandSetupProcedureData : public qz::ProcedureSetupData {
 public:
  explicit StandSetupProcedureData(const CStandSetupData& data) : data_(data) {}

  std::string ObjectiveRecordName(int hole) const override;
  std::vector<int> ICPrismCodes() const override;
  std::string PrismName(int code) const override;
  std::vector<std::string> FilterCubeNames() const override;

 private:
  const CStandSetupData& data_;
};

class Ujo2ProcedureEngine : public qzproc::ProcedureEngine {
 public:
  // Links the engine and its direct remote link to the connection and the
  // stand setup data; the user settings keep whether the stand's manual
  // controls are off.
  void SetContext(const qzproc::ProcedureContext& context) override;
  void LoadFromMicroscopeOneTime() override { engine_.LoadFromMicroscopeOneTime(); }
  void MicResetAllPreferredMethods() override { engine_.MicResetAllPreferredMethods(); }
  void MicSetDialogActive(bool active) override { engine_.MicSetDialogActive(active); }
  void MicSetManualControl(bool on) override { engine_.MicSetManualControl(on ? 1 : 0); }
  void ReadComponentNames() override { engine_.ReadComponentNames(); }
  void SetComeFromPP2(bool flag) override { engine_.SetComeFromPP2(flag); }
  void SetDialogVisible(bool flag) override { engine_.SetDialogVisible(flag); }
  void SetDataLoaded(bool flag) override { engine_.SetDataLoaded(flag); }

  qz::CUJO2VerfahrensUmschaltung& engine() { return engine_; }

 private:
  qz::CUJO2VerfahrensUmschaltung engine_;
  std::unique_ptr<MicSessionUjo2Owner> owner_;
  std::unique_ptr<StandSetupProcedureData> setupData_;
  std::unique_ptr<qz::ControlProcedurePolicy> policy_;
};

class Ujo2CondenserSettings : public qzproc::CondenserSettings {
 public:
  void SetContext(const qzproc::ProcedureContext& context) override;
  void LoadFromMicroscope() override { table_.LoadFromMicroscope(); }
  void WriteDebugReport() override { table_.WriteDebugReport(); }

  qz::CUJO2CondensorSettings& table() { return table_; }

 private:
  qz::CUJO2CondensorSettings table_;
  std::unique_ptr<MicSessionUjo2Owner> owner_;
};

// The main dialog's trace calls, to the engine's direct remote link.
class Ujo2DirectRemoteLog : public qzproc::DirectRemoteLog {
 public:
  explicit Ujo2DirectRemoteLog(qz::CUJO2DirectRemote& link) : link_(link) {}
  void LOGFileWriteProfile(const std::string& className, const std::string& method,
                           const std::string& text) override {
    link_.LOGFileWriteProfile(className, method, text);
  }
  void LOGFileWriteLine(const std::string& text) override { link_.LOGFileWriteLine(text); }

 private:
  qz::CUJO2DirectRemote& link_;
};

}  // namespace pelvoran
