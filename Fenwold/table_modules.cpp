// The fluorescence, IC prism and handwheel modules: short tables read row
// by row until the stand answers with an error. None of them raises out of
// its read or write.
#include <string>

#include "Fenwold/answer_text.h"
#include "Fenwold/modules.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"

namespace fenwold {

namespace {

constexpr int kFilterRows = 40;
constexpr int kCubeRows = 8;
constexpr int kPrismRows = 4;
constexpr int kStepRows = 5;

namespace fluorescence = qzcmd::fluorescence;
namespace ic_turret = qzcmd::ic_turret;
namespace stand_switch = qzcmd::stand_switch;

std::string Parameter(std::int32_t value) { return " " + std::to_string(value); }

// The last four characters after trailing white space is removed; a
// shorter answer whole.
std::string LastFour(const std::string& answer) {
  const std::size_t end = answer.find_last_not_of(" \t\r\n\v\f");
  const std::size_t length = end == std::string::npos ? 0 : end + 1;
  return answer.substr(length > 4 ? length - 4 : 0, length > 4 ? 4 : length);
}

// Runs the work; a failure ends it and goes no further.
template <class Work>
void IgnoringFailure(Work&& work) {
  try {
    work();
  } catch (...) {
  }
}

// Runs row(i) for each i in [first, last] until one fails.
template <class Row>
void ReadRows(int first, int last, Row&& row) {
  IgnoringFailure([&] {
    for (int i = first; i <= last; ++i) row(i);
  });
}

// Sends each item until one fails.
template <class Items, class Send>
void WriteRows(const Items& items, Send&& send) {
  IgnoringFailure([&] {
    for (const auto& item : items) send(*item);
  });
}

}  // namespace

// ---- fluorescence --------------------------------------------------------------------

void CModulFluo::Serialize(Archive& ar) {
  CModulBase::Serialize(ar);
  SerializeArray(ar, filters);
  SerializeArray(ar, cubes);
}

std::int32_t CModulFluo::ReadModuleData() {
  const std::int32_t result = CModulBase::ReadModuleData();
  if (result != 1) return result;
  ReadRows(0, kFilterRows - 1, [this](int i) {
    const std::string answer = SendCommand(fluorescence::kFilterEntry, Parameter(i));
    std::int32_t last = 0;
    std::int32_t index = 0;
    AnswerScan(answer).Number(last).Number(index);
    filters.push_back(std::make_unique<CFluoItem>(index, LastFour(answer)));
  });
  ReadRows(1, kCubeRows, [this](int j) {
    std::int32_t position = 0;
    std::int32_t index = 0;
    AnswerScan(SendCommand(fluorescence::kCubeFilter, Parameter(j))).Number(position).Number(index);
    cubes.push_back(std::make_unique<CFluoAxesItem>(position, index));
  });
  return result;
}

std::int32_t CModulFluo::WriteModuleData() {
  const std::int32_t result = CModulBase::WriteModuleData();
  if (result != 1) return result;
  WriteRows(filters, [this](const CFluoItem& item) {
    SendCommand(fluorescence::kSetFilterEntry, Parameter(item.number) + " " + item.text);
  });
  WriteRows(cubes, [this](const CFluoAxesItem& item) {
    SendCommand(fluorescence::kSetCubeFilter, Parameter(item.first) + Parameter(item.second));
  });
  return result;
}

// ---- IC prism ------------------------------------------------------------------------------

void CModulICPris::Serialize(Archive& ar) {
  CModulBase::Serialize(ar);
  SerializeArray(ar, prisms);
}

std::int32_t CModulICPris::ReadModuleData() {
  const std::int32_t result = CModulBase::ReadModuleData();
  if (result != 1) return result;
  ReadRows(1, kPrismRows, [this](int i) {
    std::int32_t position = 0;
    std::string setting;
    AnswerScan(SendCommand(ic_turret::kPrismType, std::to_string(i))).Number(position).Word(setting);
    prisms.push_back(std::make_unique<CICPrismItem>(position, setting));
  });
  return result;
}

std::int32_t CModulICPris::WriteModuleData() {
  const std::int32_t result = CModulBase::WriteModuleData();
  if (result != 1) return result;
  WriteRows(prisms, [this](const CICPrismItem& item) {
    SendCommand(ic_turret::kSetPrismType, Parameter(item.number) + " " + item.text);
  });
  return result;
}

// ---- stand handwheel ----------------------------------------------------------------------

void CModulStativHandRad::Serialize(Archive& ar) {
  CModulBase::Serialize(ar);
  SerializeArray(ar, steps);
  ar.Exchange(valueA);
  ar.Exchange(valueB);
}

std::int32_t CModulStativHandRad::ReadModuleData() {
  if (CModulBase::ReadModuleData() == 0) return 0;
  IgnoringFailure([this] {
    const std::string answer = SendCommand(stand_switch::kFirstSwitch);
    if (!answer.empty()) valueA = AnswerValue(answer);
  });
  IgnoringFailure([this] {
    const std::string answer = SendCommand(stand_switch::kSecondSwitch);
    if (!answer.empty()) valueB = AnswerValue(answer);
  });
  ReadRows(0, kStepRows - 1, [this](int i) {
    std::int32_t first = 0;
    std::int32_t second = 0;
    AnswerScan(SendCommand(stand_switch::kStepSpeed, Parameter(i))).Number(first).Number(second);
    steps.push_back(std::make_unique<CHdrStepSpeedItem>(first, second));
  });
  return 1;
}

std::int32_t CModulStativHandRad::WriteModuleData() {
  std::int32_t result = CModulBase::WriteModuleData();
  try {
    if (valueA != -1) SendCommand(stand_switch::kSetFirstSwitch, Parameter(valueA));
    if (valueB != -1) SendCommand(stand_switch::kSetSecondSwitch, Parameter(valueB));
    for (const std::unique_ptr<CHdrStepSpeedItem>& step : steps)
      SendCommand(stand_switch::kSetStepSpeed, Parameter(step->first) + Parameter(step->second));
  } catch (...) {
    result = 0;
  }
  return result;
}

}  // namespace fenwold
