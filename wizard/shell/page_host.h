// PageHost: what a wizard page asks of the sheet that hosts it (CWizSheet):
// the busy cursor, the polling, the component windows beside the sheet and
// the few page changes the pages make to the sequence. Moving through the
// pages stays on the frame (WizardPage::sheet()).
#pragma once

#include "wizard/shell/busy_cursor.h"
#include "wizard/shell/component_windows.h"

namespace sundrell {

class SundrellPage;

class PageHost {
 public:
  virtual ~PageHost() = default;

  // The busy cursor shared with the component windows (null without one).
  virtual BusyCursor* busy() const = 0;
  virtual void StopPolling() = 0;

  // The component windows.
  virtual void ShowZDriveWindow() = 0;
  virtual void HideZDriveWindow() = 0;
  virtual void ShowTransLightWindow() = 0;
  virtual void HideTransLightWindow() = 0;
  virtual void ShowLampWindow(bool show) = 0;
  virtual CZDriveControlDlg& zDriveWindow() = 0;
  virtual CTransLightControlDlg& transLightWindow() = 0;

  // The Koehler page is showing: the polling shows changed objective data
  // on it.
  virtual void SetKoehlerPageShowing(bool showing) = 0;
  // The page at index of the sequence is the sequence information page.
  virtual bool IsSequenceInfoPage(int index) const = 0;
  // The learning page of the PE stands takes its objective anew.
  virtual void ForgetParfocalityObjective() = 0;
  // The pages after the tube's top page, made anew for its top choice: the
  // camera exit page the choice needs, then the last page.
  virtual void RebuildTubePages(SundrellPage* topPage, int topChoice) = 0;
};

}  // namespace sundrell
