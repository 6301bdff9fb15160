// The fluorescence, IC prism and handwheel modules: short tables read row
// by row until the stand says it has no such row. A row lost or garbled on
// the line fails the read, and a row the stand does not take fails the
// write, each naming the row.
#include <algorithm>
#include <string>

#include "Fenwold/answer_text.h"
#include "Fenwold/cl_error.h"
#include "Fenwold/modules.h"
#include "ZOV/stand_link/commands/current_stand_commands.h"

namespace fenwold {

namespace {

// These limits bound each read even if the stand keeps answering: filter entries 0 to 39, cube
// positions 1 to 8, prism positions 1 to 4 and handwheel steps 0 to 4.
constexpr int kFilterRows = 40;
constexpr int kCubeRows = 8;
constexpr int kPrismRows = 4;
constexpr int kStepRows = 5;
constexpr std::size_t kPrismWidth = 1;  // "-", "H", "A" ...

namespace fluorescence = qzcmd::fluorescence;
namespace ic_turret = qzcmd::ic_turret;
namespace stand_switch = qzcmd::stand_switch;

// The blank comes first so that parameters can be chained: Parameter(3) + Parameter(12) gives " 3
// 12".
std::string Parameter(std::int32_t value) { return " " + std::to_string(value); }

// A filter-table entry's field on the wire: its name (at most three
// characters) directly followed by its type digit, "1" or "0".
constexpr std::size_t kFilterFieldWidth = 4;
// At least two characters are needed, so a lone type digit without a name fails: "X1" passes,
// while "1" and "X" do not.
bool IsFilterField(std::string_view text) {
  return text.size() >= 2 && IsFieldText(text, kFilterFieldWidth) && (text.back() == '0' || text.back() == '1');
}

// One row of a table: its name for the user and its command line.
struct Row {
  std::string name;  // "cube position 3"
  std::string line;  // "78030 3"
};

Row RowOf(std::string name, const char* command, const std::string& params) {
  return Row{std::move(name), CQZMicrosope::CommandText(command, params)};
}

// Reads the rows first..last (read(i, row) names the row, then reads it)
// until the stand answers that it has no such row; any other failure (a
// time-out, a garbled reply, a port error) raises, naming the row.
template <class Read>
void ReadRows(int first, int last, Read&& read) {
  // A refusal ends the table without error and keeps the rows read so far: if row 5 is refused,
  // rows 1 to 4 stay, and if the first is refused the table is empty.
  for (int i = first; i <= last; ++i) {
    // The row lives outside the try block and is filled through a reference, so the handler still
    // has the name and command line after read throws. The callback must therefore set it before
    // it sends.
    Row row;
    try {
      read(i, row);
    } catch (const CLError& e) {
      if (e.StandRefused()) return;
      throw ItemFailed(e, row.name, row.line, kNotRead);
    }
  }
}

// Sends each item (send(item, row) names the row, then sends it); the
// first that fails raises, naming the row.
template <class Items, class Send>
void WriteRows(const Items& items, Send&& send) {
  // Unlike in ReadRows, a refusal is a failure here too, because a saved row that the stand does
  // not take would otherwise be lost silently. Items after the failing one are not sent.
  for (const auto& item : items) {
    Row row;
    try {
      send(*item, row);
    } catch (const CLError& e) {
      throw ItemFailed(e, row.name, row.line, kNotWritten);
    }
  }
}

}  // namespace

// ---- fluorescence --------------------------------------------------------------------

void CModulFluo::Serialize(Archive& ar) {
  // One routine serves both loading and saving, so this order is the layout in the archive: base
  // data, filters, cubes. Changing it would make existing saved states unreadable.
  CModulBase::Serialize(ar);
  SerializeArray(ar, filters);
  SerializeArray(ar, cubes);
}

// Reads the filter names, then the cube positions that refer to them by entry index. Rows are
// appended without clearing the lists, so the module should start out empty. A base result other
// than 1 is passed on and no table is read.
std::int32_t CModulFluo::ReadModuleData() {
  const std::int32_t result = CModulBase::ReadModuleData();
  if (result != 1) return result;
  // Each answer carries the table's last index: entries up to it must all
  // be given.
  int last = kFilterRows - 1;
  // The bound shrinks inside the loop: it starts at 39 and entry 0 replaces it. If entry 0 reports
  // last index 11, entries 0 to 11 are read; a reported 60 is cut to 39.
  for (int i = 0; i <= last; ++i) {
    const Row row = RowOf("filter-name entry " + std::to_string(i), fluorescence::kFilterEntry, Parameter(i));
    try {
      const WholeAnswer answer(row.line, SendCommand(fluorescence::kFilterEntry, Parameter(i)), 3,
                               "the table's last index, the entry's index and its name");
      const std::int32_t tableLast = answer.Number(0);
      answer.Echo(1, i);
      if (!IsFilterField(answer.Field(2))) answer.Garbled();
      if (i == 0) last = std::min(tableLast, kFilterRows - 1);
      filters.push_back(std::make_unique<CFluoItem>(i, answer.Field(2)));
    } catch (const CLError& e) {
      // Only a refusal of entry 0 means that there is no table, and the cubes are still read then.
      // Once entry 0 has announced a last index, a refused later entry is an error, since
      // accepting it would save an incomplete table.
      if (i == 0 && e.StandRefused()) break;  // no table of filter names
      throw ItemFailed(e, row.name, row.line, kNotRead);
    }
  }
  ReadRows(1, kCubeRows, [this](int j, Row& row) {
    row = RowOf("cube position " + std::to_string(j), fluorescence::kCubeFilter, Parameter(j));
    const WholeAnswer answer(row.line, SendCommand(fluorescence::kCubeFilter, Parameter(j)), 3,
                             "the cube position and its filter-name entry");
    answer.Echo(0, j);
    const std::int32_t index = answer.Number(1);
    // The filter name in the answer is checked to detect a garbled reply but is not stored; the
    // cube keeps only the entry index.
    if (!IsFilterField(answer.Field(2))) answer.Garbled();
    cubes.push_back(std::make_unique<CFluoAxesItem>(j, index));
  });
  return result;
}

std::int32_t CModulFluo::WriteModuleData() {
  const std::int32_t result = CModulBase::WriteModuleData();
  if (result != 1) return result;
  // Names go out before the cube positions, which refer to them by entry index.
  WriteRows(filters, [this](const CFluoItem& item, Row& row) {
    // A state saved before names were kept whole may hold the blank before
    // a shorter name.
    const std::string params = Parameter(item.number) + " " + Trimmed(item.text);
    row = RowOf("filter-name entry " + std::to_string(item.number), fluorescence::kSetFilterEntry, params);
    SendCommand(fluorescence::kSetFilterEntry, params);
  });
  WriteRows(cubes, [this](const CFluoAxesItem& item, Row& row) {
    // Only the position and the entry index are sent: position 3 with entry 5 gives " 3 5".
    const std::string params = Parameter(item.first) + Parameter(item.second);
    row = RowOf("cube position " + std::to_string(item.first), fluorescence::kSetCubeFilter, params);
    SendCommand(fluorescence::kSetCubeFilter, params);
  });
  return result;
}

// Checks the stored values without asking the stand anything. A module that is not Writable()
// passes unchecked.
void CModulFluo::CheckStoredValues() const {
  if (!Writable()) return;
  for (const std::unique_ptr<CFluoItem>& filter : filters) {
    // The text is trimmed just as WriteModuleData trims it, so a stored " X1" is judged as the
    // "X1" that would be sent.
    if (!IsFilterField(Trimmed(filter->text)))
      throw TextDoesNotFit("filter-name entry " + std::to_string(filter->number), filter->text,
                           "a name of at most three printable characters followed by its type digit, 0 or 1");
  }
  for (const std::unique_ptr<CFluoAxesItem>& cube : cubes)
    if (cube->first < 1) throw StateDoesNotFit("the saved state holds cube position " + std::to_string(cube->first));
}

// Compares the stored rows with what the stand has, using only queries, so a mismatch is raised
// before a row is changed.
void CModulFluo::CheckStandHasRows() const {
  if (!Writable() || (filters.empty() && cubes.empty())) return;
  // The stand's table of filter names: its last index, or none.
  std::optional<std::int32_t> last;
  const std::string line = CQZMicrosope::CommandText(fluorescence::kFilterEntry, Parameter(0));
  try {
    last = WholeAnswer(line, SendCommand(fluorescence::kFilterEntry, Parameter(0)), 3,
                       "the table's last index, the entry's index and its name")
               .Number(0);
  } catch (const CLError& e) {
    // A refusal leaves last empty, meaning no table; any other failure says nothing about the
    // table and is raised.
    if (!e.StandRefused()) throw ItemFailed(e, "the stand's table of filter names", line, kNotRead);
  }
  const auto tableText = [&last] {
    return last ? "the stand's table of filter names ends at entry " + std::to_string(*last) + " (" +
                      CQZMicrosope::CommandText(fluorescence::kFilterEntry, Parameter(0)) + ")"
                : std::string("the stand has no table of filter names");
  };
  // With last index 11, entries 0 to 11 are accepted and 12 is not. Without a table every entry is
  // rejected, so any stored filter name raises below.
  const auto inTable = [&last](std::int32_t entry) { return last && entry >= 0 && entry <= *last; };
  for (const std::unique_ptr<CFluoItem>& filter : filters) {
    if (!inTable(filter->number))
      throw StateDoesNotFit("the saved state holds filter-name entry " + std::to_string(filter->number) + ", and " +
                            tableText());
  }
  std::int32_t lastCube = 0;
  // A stand without a table of names has its cubes' entries checked by
  // their write alone.
  for (const std::unique_ptr<CFluoAxesItem>& cube : cubes) {
    if (last && !inTable(cube->second))
      throw StateDoesNotFit("the saved state holds filter-name entry " + std::to_string(cube->second) +
                            " in cube position " + std::to_string(cube->first) + ", and " + tableText());
    lastCube = std::max(lastCube, cube->first);
  }
  // Only the highest stored position is asked for, because the read takes positions as running
  // upward from 1 without gaps. Zero means that no cube is stored.
  if (lastCube > 0)
    AskForRow("cube position " + std::to_string(lastCube), fluorescence::kCubeFilter, Parameter(lastCube));
}

// ---- IC prism ------------------------------------------------------------------------------

void CModulICPris::Serialize(Archive& ar) {
  CModulBase::Serialize(ar);
  SerializeArray(ar, prisms);
}

std::int32_t CModulICPris::ReadModuleData() {
  const std::int32_t result = CModulBase::ReadModuleData();
  if (result != 1) return result;
  // Prism positions count from 1, and a refused position ends the list, so a stand with fewer than
  // four positions yields a shorter one.
  ReadRows(1, kPrismRows, [this](int i, Row& row) {
    row = RowOf("IC prism position " + std::to_string(i), ic_turret::kPrismType, std::to_string(i));
    const WholeAnswer answer(row.line, SendCommand(ic_turret::kPrismType, std::to_string(i)), 2,
                             "the prism position and its setting");
    answer.Echo(0, i);
    prisms.push_back(std::make_unique<CICPrismItem>(i, answer.Text(1, kPrismWidth)));
  });
  return result;
}

std::int32_t CModulICPris::WriteModuleData() {
  const std::int32_t result = CModulBase::WriteModuleData();
  if (result != 1) return result;
  WriteRows(prisms, [this](const CICPrismItem& item, Row& row) {
    const std::string params = Parameter(item.number) + " " + item.text;
    row = RowOf("IC prism position " + std::to_string(item.number), ic_turret::kSetPrismType, params);
    SendCommand(ic_turret::kSetPrismType, params);
  });
  return result;
}

void CModulICPris::CheckStoredValues() const {
  if (!Writable()) return;
  for (const std::unique_ptr<CICPrismItem>& prism : prisms) {
    const std::string name = "IC prism position " + std::to_string(prism->number);
    // The width is the one the read uses, so a text that could not have come from a read is
    // rejected before it is sent.
    if (!IsFieldText(prism->text, kPrismWidth))
      throw TextDoesNotFit(name, prism->text, "one printable character");
    if (prism->number < 1) throw StateDoesNotFit("the saved state holds " + name);
  }
}

void CModulICPris::CheckStandHasRows() const {
  if (!Writable()) return;
  std::int32_t lastPosition = 0;
  // As with the cubes, the highest position stands for all lower ones; 0 means that there is
  // nothing to ask for.
  for (const std::unique_ptr<CICPrismItem>& prism : prisms) lastPosition = std::max(lastPosition, prism->number);
  if (lastPosition > 0)
    AskForRow("IC prism position " + std::to_string(lastPosition), ic_turret::kPrismType, std::to_string(lastPosition));
}

// ---- stand handwheel ----------------------------------------------------------------------

void CModulStativHandRad::Serialize(Archive& ar) {
  // The two settings follow the steps in the archive, and loading depends on this order.
  CModulBase::Serialize(ar);
  SerializeArray(ar, steps);
  ar.Exchange(valueA);
  ar.Exchange(valueB);
}

std::int32_t CModulStativHandRad::ReadModuleData() {
  // Only a base result of 0 stops this read; with any other, the settings and steps are read and 1
  // is returned.
  if (CModulBase::ReadModuleData() == 0) return 0;
  // A setting the stand refuses stays not read (-1).
  const auto readSetting = [this](const char* command, const char* name, std::int32_t& value) {
    try {
      const std::string answer = SendCommand(command);
      // An empty answer leaves the value as it was.
      if (!answer.empty()) value = ValueOf(command, answer);
    } catch (const CLError& e) {
      if (!e.StandRefused()) throw ItemFailed(e, name, command, kNotRead);
    }
  };
  readSetting(stand_switch::kFirstSwitch, "the handwheel's first setting", valueA);
  readSetting(stand_switch::kSecondSwitch, "the handwheel's second setting", valueB);
  // Steps count from 0, unlike cube and prism positions, so five rows means steps 0 to 4.
  ReadRows(0, kStepRows - 1, [this](int i, Row& row) {
    row = RowOf("handwheel step " + std::to_string(i), stand_switch::kStepSpeed, Parameter(i));
    const WholeAnswer answer(row.line, SendCommand(stand_switch::kStepSpeed, Parameter(i)), 2,
                             "the step and its speed");
    answer.Echo(0, i);
    steps.push_back(std::make_unique<CHdrStepSpeedItem>(i, answer.Number(1)));
  });
  return 1;
}

// Step 0 is valid, so only negative numbers are rejected. There is no Writable() test here, and
// WriteModuleData likewise sends the steps whatever the base write returns.
void CModulStativHandRad::CheckStoredValues() const {
  for (const std::unique_ptr<CHdrStepSpeedItem>& step : steps)
    if (step->first < 0) throw StateDoesNotFit("the saved state holds handwheel step " + std::to_string(step->first));
}

void CModulStativHandRad::CheckStandHasRows() const {
  // A setting of -1 was not read and will not be written, so the stand need not have it.
  if (valueA != -1) AskForRow("the handwheel's first setting", stand_switch::kFirstSwitch, {});
  if (valueB != -1) AskForRow("the handwheel's second setting", stand_switch::kSecondSwitch, {});
  // The start value is -1 rather than 0 because step 0 is a real row: with only step 0 stored, the
  // stand is still asked for it.
  std::int32_t lastStep = -1;
  for (const std::unique_ptr<CHdrStepSpeedItem>& step : steps) lastStep = std::max(lastStep, step->first);
  if (lastStep >= 0)
    AskForRow("handwheel step " + std::to_string(lastStep), stand_switch::kStepSpeed, Parameter(lastStep));
}

std::int32_t CModulStativHandRad::WriteModuleData() {
  // The base result does not decide whether the settings and steps are sent; it is only handed
  // back at the end.
  const std::int32_t result = CModulBase::WriteModuleData();
  const auto sendSetting = [this](const char* command, const char* name, std::int32_t value) {
    // Sending -1 would write the "not read" marker to the stand as if it were a setting.
    if (value == -1) return;
    WriteValue(name, command, Parameter(value));
  };
  sendSetting(stand_switch::kSetFirstSwitch, "the handwheel's first setting", valueA);
  sendSetting(stand_switch::kSetSecondSwitch, "the handwheel's second setting", valueB);
  WriteRows(steps, [this](const CHdrStepSpeedItem& step, Row& row) {
    const std::string params = Parameter(step.first) + Parameter(step.second);
    row = RowOf("handwheel step " + std::to_string(step.first), stand_switch::kSetStepSpeed, params);
    SendCommand(stand_switch::kSetStepSpeed, params);
  });
  return result;
}

}  // namespace fenwold
