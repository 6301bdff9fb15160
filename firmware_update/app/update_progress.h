// The progress object of one update: nested levels as the engine opens and
// closes them on the worker's thread, turned into the Status text of the
// module's row, the frame's title and the closing messages, all of which
// are carried out on the window thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app_common/ui/services.h"
#include "firmware_update/app/row_status.h"
#include "firmware_update/app/window_services.h"
#include "firmware_update/update_interfaces.h"

namespace jorvekt {

class MainFrame;

class UpdateProgress : public UpdateProgressView {
 public:
  static constexpr int kMaxLevels = 10;
  enum State { kRunning = 0, kSucceeded = 1, kFailed = 2, kAborted = 3 };

  UpdateProgress(RowStatusView& view, MainFrame& frame, const qzui::Services& services, WindowThread& window);

  void Begin(std::int32_t kind, std::int32_t total, const char* text) override;
  void End(bool success) override;
  void Abort() override;
  void SetPosition(std::int32_t position) override;
  void SetTotal(std::int32_t total) override;
  void SetFailureReason(const std::string& reason) override;
  void AddNotice(const std::string& notice) override;
  // Asks the user on the window thread (Yes/No, No the default) and waits
  // for the answer; a question the window thread drops answers No.
  bool GoOnWithoutSavedSettings(const std::string& why) override;

  // What the last redraw computed (for tests).
  struct Texts {
    std::string frame;
    std::string cell;
    int row = -1;
  };
  // The texts of the levels as they stand, drawn in a state.
  Texts Compose(State state) const;
  int depth() const { return depth_; }

 private:
  struct Level {
    std::int32_t position = -1;
    std::int32_t total = 0;
    std::int32_t kind = 0;
    std::optional<std::string> text;
  };
  void Redraw(State state);
  void LeaveLevel();

  RowStatusView& view_;
  MainFrame& frame_;
  qzui::Services services_;
  WindowThread& window_;
  std::array<Level, kMaxLevels> levels_{};
  int depth_ = -1;
  int animation_ = 0;
  int failureDepth_ = -1;
  std::string failureReason_;
  std::vector<std::string> notices_;  // shown with the closing message
  // Why the settings could not be saved, when the user was asked; whether
  // the update then went on without them.
  std::string unsavedWhy_;
  bool goneOnUnsaved_ = false;
};

}  // namespace jorvekt
