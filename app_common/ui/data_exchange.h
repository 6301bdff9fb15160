// Radio groups and the exchange of control values with a page's members.
// A page writes one DoDataExchange-style function that names each control
// and member once; the same function loads the controls (ToControls) and
// reads them back (FromControls).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app_common/ui/control_view.h"

namespace qzui {

// Radio buttons of one group, in tab order.
struct RadioGroup {
  std::vector<ControlId> ids;
};

// Index of the checked button in tab order; -1 when none is checked.
int CheckedIndex(const ControlView& view, const RadioGroup& group);
// Checks the button at index and unchecks the others; -1 unchecks all.
void CheckIndex(ControlView& view, const RadioGroup& group, int index);

enum class ExchangeDirection { ToControls, FromControls };

class DataExchange {
 public:
  DataExchange(ControlView& view, ExchangeDirection direction) : view_(view), direction_(direction) {}
  bool Saving() const { return direction_ == ExchangeDirection::FromControls; }

  void Check(ControlId id, int& value);  // 0, 1 or 2
  void Check(ControlId id, bool& value);
  void Text(ControlId id, std::string& value);
  // Decimal integers; reading a text that is no integer (or out of range)
  // fails the exchange and leaves the member unchanged.
  void Int(ControlId id, std::int32_t& value);
  void Double(ControlId id, double& value);
  void Radio(const RadioGroup& group, int& index);
  void ComboIndex(ControlId id, int& index);  // the selection, -1 none
  void SliderPos(ControlId id, int& pos);

  // False after a failed read; FailedControl names the first control that failed.
  bool Ok() const { return !anyFailed_; }
  ControlId FailedControl() const { return failed_; }

 private:
  void Fail(ControlId id);
  ControlView& view_;
  ExchangeDirection direction_;
  ControlId failed_ = 0;
  bool anyFailed_ = false;
};

}  // namespace qzui
