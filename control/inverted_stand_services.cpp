/*
 * Connects the shared UJO2 engine and condenser table to the current session. SetContext builds
 * adapters, which the wrappers own, and passes raw pointers to them on; a context lacking what is
 * needed sets null links instead. The session, setup data and user settings are only referred to,
 * so they must outlive the links.
 */
#include "control/inverted_stand_services.h"

#include "control/user_settings.h"

namespace pelvoran {

// Holes count from 1: hole 1 reads objectives[0], while 0 or a number past the end gives an empty
// name.
std::string StandSetupProcedureData::ObjectiveRecordName(int hole) const {
  if (hole < 1 || hole > static_cast<int>(data_.objectives.size())) return {};
  return data_.objectives[static_cast<std::size_t>(hole - 1)].description;
}

std::vector<int> StandSetupProcedureData::ICPrismCodes() const {
  return std::vector<int>(data_.icPrismCodes.begin(), data_.icPrismCodes.end());
}

// Codes count from 0, unlike holes, so code 0 is valid.
std::string StandSetupProcedureData::PrismName(int code) const {
  if (code < 0 || code >= static_cast<int>(data_.icPrismLetters.size())) return {};
  return data_.icPrismLetters[static_cast<std::size_t>(code)];
}

std::vector<std::string> StandSetupProcedureData::FilterCubeNames() const { return data_.positionNames; }

void Ujo2ProcedureEngine::SetContext(const qzproc::ProcedureContext& context) {
  if (context.session == nullptr || context.setupData == nullptr) {
    engine_.SetLinks(nullptr, nullptr, {});
    return;
  }
  // Replacing the adapters destroys the previous ones, so the engine must not be used until
  // SetLinks below passes the new pointers.
  owner_ = std::make_unique<MicSessionUjo2Owner>(*context.session);
  setupData_ = std::make_unique<StandSetupProcedureData>(*context.setupData);
  policy_ = std::make_unique<qz::ControlProcedurePolicy>(*setupData_);
  qzui::Services& ui = context.session->ui();
  qz::ProcedureEngineUi engineUi;
  engineUi.messages = &ui.messages;
  engineUi.waitCursor = &ui.waitCursor;
  engineUi.clock = &ui.clock;
  engine_.SetLinks(owner_.get(), policy_.get(), engineUi);
  // The user settings keep whether the stand's manual controls are off, for
  // a start after a program that ended without giving them back.
  CMICINIdata* settings = context.userSettings;
  engine_.SetManualControlNote([settings](bool on) {
    // The setting is the inverse of on: switching off stores 1. A repeated call with the same
    // state returns here, which avoids rewriting the file.
    if (settings == nullptr || settings->standManualControlOff == (on ? 0 : 1)) return;
    settings->standManualControlOff = on ? 0 : 1;
    settings->Save();
  });
}

void Ujo2CondenserSettings::SetContext(const qzproc::ProcedureContext& context) {
  if (context.session == nullptr) {
    table_.SetLinks(nullptr, nullptr);
    return;
  }
  owner_ = std::make_unique<MicSessionUjo2Owner>(*context.session);
  table_.SetLinks(owner_.get(), &context.session->ui().messages);
}

}  // namespace pelvoran
