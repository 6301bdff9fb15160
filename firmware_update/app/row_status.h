// The module list's row images and the Status cell an update's progress
// writes into, apart from the list so that the progress needs no more of it.
#pragma once

#include <string>

namespace jorvekt {

// Images of the list's bitmap (202).
enum RowImage : int {
  kImageUnknown = 0,
  kImageModule = 1,
  kImagePackageNewer = 2,
  kImageSameVersion = 3,
  kImageRunning2 = 4,
  kImageRunning1 = 5,
  kImageRunning0 = 6,
};

// The rows' Status cells (window thread); rows that are gone are left alone.
class RowStatusView {
 public:
  virtual ~RowStatusView() = default;
  virtual void SetRowStatus(int row, const std::string& status, int image) = 0;
};

}  // namespace jorvekt
