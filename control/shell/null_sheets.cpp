/*
 * Sets the captions of the sheets without pages and lets the procedure sheet give the main window
 * back when it closes. Where the caption depends on the hardware mode, the mode is read through
 * the session and TitleForHardwareMode adds the demo suffix for mode 0. The lamp, condenser and
 * procedure sheets take a fixed text and read no mode. Both paths use links().session without a
 * check, so SetLinks must have supplied a session before set-up runs.
 */
#include "control/shell/null_sheets.h"

#include "control/control_strings.h"
#include "control/mic_session.h"
#include "control/shell/main_dialog.h"

namespace pelvoran {

namespace {

using ModeQuery = std::int32_t (qz::KyrApi::*)(void*, std::uint32_t*);

// The component's hardware mode; a failed read is reported and gives -1.
int ReadHardwareMode(CMicSession& session, void* component, ModeQuery query) {
  std::uint32_t err = 0;
  // The handle is a plain void*, so the compiler cannot notice a handle paired with another
  // component's getter; each caller has to pass the two that belong together.
  const std::int32_t mode = (session.kyr().*query)(component, &err);
  // A failure must not give 0, which TitleForHardwareMode takes for demo mode; with -1 the title
  // stays plain.
  return session.ReportIfFailed(err) ? -1 : mode;
}

std::string Text(const LinkedWindow& window, std::int32_t id) { return window.links().session->ui().strings.Text(id); }

}  // namespace

void NullNosepieceSheet::InitSheet() {
  CMicSession& s = *links().session;
  sheet().SetTitle(TitleForHardwareMode(Text(*this, text::kNosepieceTitle),
                                        ReadHardwareMode(s, s.turret, &qz::KyrApi::TurGetHardwareMode)));
}

void NullFocusSheet::InitSheet() {
  CMicSession& s = *links().session;
  sheet().SetTitle(TitleForHardwareMode(Text(*this, text::kFocusDrive),
                                        ReadHardwareMode(s, s.focus, &qz::KyrApi::ZdrGetHardwareMode)));
}

void NullStageSheet::InitSheet() {
  CMicSession& s = *links().session;
  sheet().SetTitle(TitleForHardwareMode(Text(*this, text::kStageModule),
                                        ReadHardwareMode(s, s.stage, &qz::KyrApi::StgGetHardwareMode)));
}

void NullLampSheet::SetPagePointers() { sheet().SetTitle(Text(*this, text::kLamp1Module)); }

void NullTransmittedLightSheet::InitSheet() {
  CMicSession& s = *links().session;
  sheet().SetTitle(TitleForHardwareMode(Text(*this, text::kTransmittedLightModule),
                                        ReadHardwareMode(s, s.transmittedLight, &qz::KyrApi::TrdGetHardwareMode)));
}

void NullFluorescenceSheet::InitSheet() {
  CMicSession& s = *links().session;
  sheet().SetTitle(TitleForHardwareMode(Text(*this, text::kFluorescenceModule),
                                        ReadHardwareMode(s, s.fluorescence, &qz::KyrApi::FloGetHardwareMode)));
}

void NullTubeSheet::InitSheet() {
  CMicSession& s = *links().session;
  sheet().SetTitle(TitleForHardwareMode(Text(*this, text::kTubeTitle),
                                        ReadHardwareMode(s, s.tube, &qz::KyrApi::TubGetHardwareMode)));
}

void NullCondenserSheet::SetupSheet() { sheet().SetTitle(Text(*this, text::kCondenserSettingsTitle)); }

void NullProcedureSheet::SetupSheet() { sheet().SetTitle(Text(*this, text::kProcedureChangeOverTitle)); }

void NullProcedureSheet::OnClose() {
  // Runs the owner's close handler; without this call the owner would not learn that the sheet was
  // closed.
  ProcedureSheetHooks::OnClose();
  if (links().mainDialog != nullptr) links().mainDialog->EnableWindow(true);
}

}  // namespace pelvoran
