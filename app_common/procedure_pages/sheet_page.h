// Pieces shared by the pages of the inverted stand's sheets.
#pragma once

#include <string>

#include "app_common/ui/property_sheet_model.h"
#include "app_common/ui/services.h"

namespace qz {

// A property page whose window is shown when it becomes the active page
// (after its activation handler) and hidden when another page is activated,
// as the sheet switches page windows.
class SheetPage : public qzui::PropertyPage {
 public:
  void OnSetActive() final {
    OnPageActive();
    OnShowWindow(true);
  }
  bool OnKillActive() final {
    OnShowWindow(false);
    return true;
  }

 protected:
  // The page's own activation handler.
  virtual void OnPageActive() {}
  // The page's window is being shown or hidden.
  virtual void OnShowWindow(bool show) {}
};

// Context help of a page: the program's help file and the help service.
struct PageHelp {
  qzui::Help* help = nullptr;
  std::string file;

  void Show(std::int32_t context) const {
    if (help != nullptr) help->ShowContext(file, context);
  }
};

// What a sheet needs of the program's main window.
class SheetHost {
 public:
  virtual ~SheetHost() = default;
  virtual std::string MainWindowText() const = 0;
  virtual void SetMainWindowText(const std::string& text) = 0;
  virtual void EnableMainWindow(bool enabled) = 0;
  // The sheet's close box hid the sheet: the main window clears its
  // sheet-shown flag.
  virtual void SheetClosed() = 0;
};

}  // namespace qz
