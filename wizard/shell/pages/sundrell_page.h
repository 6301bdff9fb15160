// SundrellPage: the base every page of the wizard sheet shares.
#pragma once

#include <cstdint>
#include <string>

#include "wizard/shell/wizard_frame.h"

namespace sundrell {

class CStand;
class PageHost;

// Every wizard page: the stand model, its class name, the reload the
// sheet's polling asks for, and a Cancel that stops the polling.
class SundrellPage : public WizardPage {
 public:
  SundrellPage(const char* className, std::int32_t templateId, std::string caption, bool ownCancel = true)
      : WizardPage(templateId, std::move(caption)), className_(className), ownCancel_(ownCancel) {}

  void SetStand(CStand* stand) { stand_ = stand; }
  CStand* stand() const { return stand_; }
  const char* className() const { return className_; }
  // The sheet the page is in as its host (null outside a wizard sheet).
  PageHost* host() const;

  // With a choice the page has not stored yet, the user is asked whether to
  // end the setup without it.
  bool OnQueryCancel() override;
  void OnCancel() override;
  // A choice made on the page that goes to the stand or the kit only when
  // the page is left.
  virtual bool HoldsUnstoredChoice() const { return false; }
  // The sheet's polling found changed stand data: the page shows it again.
  virtual void ReloadDisplay() { ++reloads_; }
  int reloads() const { return reloads_; }

 protected:
  CStand* stand_ = nullptr;

 private:
  const char* className_;
  bool ownCancel_;
  int reloads_ = 0;
};

}  // namespace sundrell
