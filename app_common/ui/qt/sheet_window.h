// SheetWindowHost: a sheet model together with its property sheet window,
// the Qt side every component sheet of a program shares. The window is made
// once, with the sheet's minimum size, before the first page is added (the
// sheet's AddSheetPage calls MakeWindow) or at the latest when the sheet is
// created; Create then fits the window to its pages and centres it on the
// screen, and ShowNormal shows it restored. The window, a member, goes
// before the sheet model it shows.
//
// Sheet is a sheet model with sheet() (a qzui::PropertySheetModel) and the
// virtual Create() and ShowNormal() of a component sheet:
//
//   class QtLampSheet : public qzui::SheetWindowHost<CLampSheet> {
//    public:
//     QtLampSheet() : SheetWindowHost(QSize(360, 240)) {}
//    protected:
//     void AddSheetPage(qzui::PropertyPage* page, const std::string& caption) override {
//       MakeWindow().AddPage(page, caption, [](qzui::PropertyPage& p) { return new LampPageWidget(p); });
//     }
//   };
#pragma once

#include <QSize>
#include <QWidget>

#include <memory>
#include <utility>

#include "app_common/ui/qt/property_sheet.h"
#include "app_common/ui/qt/window_placement.h"

namespace qzui {

template <class Sheet>
class SheetWindowHost : public Sheet {
 public:
  void Create() override {
    MakeWindow();
    Sheet::Create();
    window_->adjustSize();
    CentreOnScreen(window_.get());
  }
  void ShowNormal() override {
    Sheet::ShowNormal();
    if (window_ != nullptr) window_->showNormal();
  }

  // Null until the window is made.
  PropertySheetWindow* window() const { return window_.get(); }
  // The widget of a page whose window the sheet has made, else null.
  QWidget* PageWidget(const PropertyPage* page) const {
    return window_ != nullptr ? window_->PageWidget(page) : nullptr;
  }

 protected:
  // sheetArgs go to the sheet model's constructor.
  template <class... SheetArgs>
  explicit SheetWindowHost(QSize minimumSize, SheetArgs&&... sheetArgs)
      : Sheet(std::forward<SheetArgs>(sheetArgs)...), minimumSize_(minimumSize) {}

  // The window, made on the first call.
  PropertySheetWindow& MakeWindow() {
    if (window_ == nullptr) {
      window_ = std::make_unique<PropertySheetWindow>(this->sheet());
      window_->setMinimumSize(minimumSize_);
      OnWindowMade();
    }
    return *window_;
  }
  // Runs once, right after the window is made (e.g. to connect the window to
  // the application).
  virtual void OnWindowMade() {}

 private:
  QSize minimumSize_;
  std::unique_ptr<PropertySheetWindow> window_;
};

}  // namespace qzui
