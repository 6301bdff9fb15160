// The pages of the wizard sheet: the base every page shares, the base of
// the component pages, the last page and the host of the inverted stand's
// shared page models.
#pragma once

#include <array>
#include <string>

#include "property_sheet_model.h"
#include "wizard_frame.h"

namespace sundrell {

class CStand;
class CWizSheet;

// Every wizard page: the stand model, its class name, the reload the
// sheet's polling asks for, and a Cancel that stops the polling.
class SundrellPage : public WizardPage {
 public:
  SundrellPage(const char* className, std::int32_t templateId, std::string caption, bool ownCancel = true)
      : WizardPage(templateId, std::move(caption)), className_(className), ownCancel_(ownCancel) {}

  void SetStand(CStand* stand) { stand_ = stand; }
  CStand* stand() const { return stand_; }
  const char* className() const { return className_; }
  CWizSheet* wizSheet() const;

  void OnCancel() override;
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

// The base of the component pages: it sets the sheet's page-showing flag
// while active, carries the exit indexes the sheet tells the tube pages and
// the help context, and offers Back and Next.
class FramePage : public SundrellPage {
 public:
  using SundrellPage::SundrellPage;

  // The sheet's page-showing flag this page sets while it is active.
  void SetShowingFlag(int* flag) { showingFlag_ = flag; }
  // Exit indexes the sheet tells the tube pages (-1 for none).
  void SetExitIndexes(int first, int second) { exitIndexes_ = {first, second}; }
  const std::array<int, 2>& exitIndexes() const { return exitIndexes_; }
  // The help context when it is not the template number (-1: no help).
  void SetHelpContext(std::int32_t context) { helpContext_ = context; }
  std::int32_t HelpContext() const override { return helpContext_ != 0 ? helpContext_ : templateId(); }

  bool OnSetActive() override;
  bool OnKillActive() override;

 private:
  int* showingFlag_ = nullptr;
  std::array<int, 2> exitIndexes_{-1, -1};
  std::int32_t helpContext_ = 0;
};

// The last page, "Setup complete !": Back and Finish.
class CWizPageInfo2 : public SundrellPage {
 public:
  static constexpr const char* kText = "Setup complete !";
  CWizPageInfo2() : SundrellPage("CWizPageInfo2", 134, "Information") {}
  bool OnSetActive() override;
  // Back and Next again for the page before.
  std::int32_t OnWizardBack() override;
};

// A page model of the inverted stand's shared pages run as a wizard page.
class HostedPage : public SundrellPage {
 public:
  HostedPage(const char* className, std::int32_t templateId, std::string caption, qzui::PropertyPage& page,
             std::int32_t helpContext)
      : SundrellPage(className, templateId, std::move(caption)), page_(page), helpContext_(helpContext) {}

  void OnInitDialog() override { page_.OnInitDialog(); }
  bool OnSetActive() override;
  bool OnKillActive() override { return page_.OnKillActive(); }
  std::int32_t HelpContext() const override { return helpContext_; }
  qzui::PropertyPage& page() { return page_; }
  // Runs before the default step on Next and Back (the page's own step).
  std::function<void()> onLeave;
  std::int32_t OnWizardNext() override;
  std::int32_t OnWizardBack() override;

 private:
  qzui::PropertyPage& page_;
  std::int32_t helpContext_;
};

}  // namespace sundrell
