// The wizard's main dialog wired as main() wires it, for the rigs that run
// the whole program.
#pragma once

#include <memory>

#include "wizard/shell/main_dialog.h"

namespace wiztest {

// The main dialog's environment on these services, the program's language
// set up first.
inline sundrell::MainDialogEnvironment ProgramEnvironment(qz::KyrApi& kyr, qzui::Services& ui,
                                                          sundrell::CSundrellApp& app, sundrell::BusyCursor& busy,
                                                          qzui::Timers& timers) {
  app.SetupLanguage();
  sundrell::MainDialogEnvironment env;
  env.kyr = &kyr;
  env.ui = &ui;
  env.app = &app;
  env.busy = &busy;
  env.timers = &timers;
  return env;
}

// The main dialog, initialised, with its restore run at once; each close
// of its window and each restore counted.
inline std::unique_ptr<sundrell::CSundrellDlg> MainDialogRestoringAtOnce(const sundrell::MainDialogEnvironment& env,
                                                                        int& closes, int& restores) {
  auto dialog = std::make_unique<sundrell::CSundrellDlg>(env);
  dialog->SetCloseWindow([&closes] { ++closes; });
  dialog->SetRestoreRunner([&restores](sundrell::CRestoreSettingsDlg& restore) {
    ++restores;
    restore.OnContinue();
  });
  dialog->OnInitDialog();
  return dialog;
}

}  // namespace wiztest
