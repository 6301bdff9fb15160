/*
 * Moves values between a page's variables and a ControlView, in the direction fixed when the
 * DataExchange is made. Each exchange method either writes the variable to the control or reads
 * the control into the variable. Number fields can fail on reading; the failure is recorded and
 * the remaining calls still run, so the page checks Ok after the last one.
 */
#include "app_common/ui/data_exchange.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace qzui {

namespace {

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// The shortest text that reads back as the same double.
std::string FormatDouble(double v) {
  char buf[64];
  // Tries 6 digits first, so 0.1 gives "0.1" and not a long tail. 17 significant digits are enough
  // for any finite double, so the loop needs to go no further.
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

}  // namespace

int CheckedIndex(const ControlView& view, const RadioGroup& group) {
  for (std::size_t i = 0; i < group.ids.size(); ++i) {
    if (view.Check(group.ids[i]) == 1) return static_cast<int>(i);
  }
  return -1;
}

// An index outside the group matches no button and so clears them all.
void CheckIndex(ControlView& view, const RadioGroup& group, int index) {
  for (std::size_t i = 0; i < group.ids.size(); ++i) view.SetCheck(group.ids[i], static_cast<int>(i) == index ? 1 : 0);
}

void DataExchange::Fail(ControlId id) {
  // Later failures must not replace the first id, which is the one FailedControl reports.
  if (!anyFailed_) failed_ = id;
  anyFailed_ = true;
}

void DataExchange::Check(ControlId id, int& value) {
  if (Saving()) {
    value = view_.Check(id);
  } else {
    view_.SetCheck(id, value);
  }
}

void DataExchange::Check(ControlId id, bool& value) {
  int v = value ? 1 : 0;
  Check(id, v);
  // The indeterminate state 2 reads as false. When loading, v is unchanged and value keeps what it
  // had.
  value = v == 1;
}

void DataExchange::Text(ControlId id, std::string& value) {
  if (Saving()) {
    value = view_.Text(id);
  } else {
    view_.SetText(id, value);
  }
}

void DataExchange::Int(ControlId id, std::int32_t& value) {
  if (!Saving()) {
    view_.SetText(id, std::to_string(value));
    return;
  }
  const std::string text = Trimmed(view_.Text(id));
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // The whole text must be used up: "12a" stops at the 'a' and fails. 3000000000 fits a long long,
  // so only the explicit limits reject it. errno is cleared beforehand because strtoll sets it on
  // overflow but never resets it.
  if (text.empty() || *end != '\0' || errno == ERANGE || v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max()) {
    Fail(id);
    return;
  }
  value = static_cast<std::int32_t>(v);
}

void DataExchange::Double(ControlId id, double& value) {
  if (!Saving()) {
    view_.SetText(id, FormatDouble(value));
    return;
  }
  const std::string text = Trimmed(view_.Text(id));
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || errno == ERANGE) {
    Fail(id);
    return;
  }
  value = v;
}

void DataExchange::Radio(const RadioGroup& group, int& index) {
  if (Saving()) {
    index = CheckedIndex(view_, group);
  } else {
    CheckIndex(view_, group, index);
  }
}

void DataExchange::ComboIndex(ControlId id, int& index) {
  if (Saving()) {
    index = view_.CurSel(id);
  } else {
    view_.SetCurSel(id, index);
  }
}

void DataExchange::SliderPos(ControlId id, int& pos) {
  if (Saving()) {
    pos = view_.Pos(id);
  } else {
    view_.SetPos(id, pos);
  }
}

}  // namespace qzui
