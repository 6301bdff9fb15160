/*
 * Turns the log of a FakeKyrApi into a list of column reads and holds each against the kit's ini
 * files. Reads translates logged calls into component, column and row; Check finds the component's
 * data file with Locate, looks up the column's position in ColumnName and matches the values at
 * that position with the patterns in kForms. Faults runs both and collects every problem as a line
 * of text instead of stopping at the first. Columns uses the same translation but does not open
 * the kit. Lamp handles must be given to Name beforehand, since the log alone does not tell which
 * lamp they belong to.
 */
#include "app_common/kyr_api/testing/kit_column_reads.h"

#include <regex>
#include <sstream>
#include <tuple>

#include "platform/ini.h"
#include "platform/paths.h"

namespace qz::testing {

namespace {

// The form of a column's values as the programs read them ("*": every
// column of the component).
struct Form {
  // The pattern has to match the whole value, not a part of it: "1.25" fits the magnification,
  // "40x" does not. The text in what ends the fault line after "not".
  const char* component;
  const char* column;
  const char* pattern;
  const char* what;
};

// The first fitting entry wins, so an entry for a single column must stand before a "*" of the
// same component. Focus and the lamps need none, because their reads check only that the column
// exists.
constexpr Form kForms[] = {
    {"Lens", "Magnification", R"([0-9]+(\.[0-9]+)?)", "a magnification such as 40 or 1.25"},
    {"Lens", "Phase", "PH[0-3]|-", "the phase ring PH0 to PH3, or - for none"},
    {"Lens", "ImmType", "IMM|DRY|COMBI", "IMM, DRY or COMBI"},
    {"Lens", "Icr", "--|[HA-F]", "an IC prism name (--, H, A to F)"},
    {"Lens", "Description", R"(\S+)", "one token"},
    {"Lens", "OrderName", R"(\S+)", "one token"},
    {"Turret", "*", "-?[0-9]+", "a whole number"},
};

const Form* FormOf(const std::string& component, const std::string& column) {
  for (const Form& form : kForms)
    if (component == form.component && (column == form.column || std::string(form.column) == "*")) return &form;
  return nullptr;
}

// Callers take an empty result as absent, whether the section, the key or its value is missing.
std::string Profile(const std::string& path, const std::string& section, const std::string& key) {
  char value[1024] = {};
  plat::GetPrivateProfileString(section.c_str(), key.c_str(), "", value, sizeof value, path.c_str());
  return value;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  // Runs of blanks count as one separator here. Any other separator keeps empty parts, so "1,,3"
  // gives three and the positions still agree with the columns.
  if (separator == ' ') {
    std::istringstream in(text);
    for (std::string part; in >> part;) parts.push_back(part);
    return parts;
  }
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  // std::getline yields no part after a final separator: "1,2," would give two parts, and a last
  // column that is empty would be reported as having no value at all.
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

std::string Token(const std::string& text, std::size_t index) {
  const std::vector<std::string> tokens = Split(text, ' ');
  return index < tokens.size() ? tokens[index] : std::string();
}

}  // namespace

KitColumnReads::KitColumnReads(std::string root) : root_(std::move(root)) {}

void KitColumnReads::Name(const void* handle, const std::string& component) {
  // Keyed by the described text because that is how the log holds a handle; naming the same handle
  // again replaces its component.
  handles_[FakeKyrApi::Describe(handle)] = component;
}

std::vector<KitColumnReads::Read> KitColumnReads::Reads(const std::vector<FakeCall>& calls,
                                                      std::vector<std::string>* faults) const {
  std::vector<Read> reads;
  // An empty name tells the caller to drop the read, as there is no component to check it against.
  const auto named = [&](const FakeCall& call, const char* param) -> std::string {
    const auto it = handles_.find(call.Arg(param));
    if (it != handles_.end()) return it->second;
    if (faults != nullptr) faults->push_back(call.function + ": a handle the test did not name");
    return std::string();
  };
  for (const FakeCall& call : calls) {
    const std::string& f = call.function;
    if (f == "LenGetData") {
      reads.push_back({"Lens", call.Arg("column"), call.Arg("objective")});
    } else if (f == "LenGetDescription" || f == "LenGetOrderName") {
      reads.push_back({"Lens", f == "LenGetDescription" ? "Description" : "OrderName", call.Arg("objective")});
    } else if (f == "LenGetUnits" || f == "LenGetUnitFactor") {
      // The false marks a read of the column's unit or factor: Check then stops once the column is
      // found and looks at no values.
      reads.push_back({"Lens", call.Arg("column"), "", false});
    } else if (f == "TurGetLensPosData" || f == "TurSetLensPosData") {
      // No row is given, so Check goes through every row of the nosepiece. A write counts as well,
      // since it needs the column to exist just the same.
      reads.push_back({"Turret", call.Arg("key"), ""});
    } else if (f == "TurSelectUnits") {
      reads.push_back({"Turret", call.Arg("unit"), "", false});
    } else if (f == "ZdrSelectUnits") {
      reads.push_back({"Focus", call.Arg("unit"), "", false});
    } else if (f == "LmpSelectUnits") {
      const std::string lamp = named(call, "lamp");
      if (!lamp.empty()) reads.push_back({lamp, call.Arg("unit"), "", false});
    }
  }
  return reads;
}

// Follows the kit from file to file: kyr.ini names the component's device, the device's entry in
// phys.ini names a server and a section, and the server's own section there names the data file.
// The fourth word of the entry is the server and the sixth the section, so "a b c SRV d SEC" gives
// SRV and SEC. The section may already be filled in when the result is false, so file is to be
// used only after true.
bool KitColumnReads::Locate(const std::string& component, DataFile* file) const {
  const std::string logical = plat::JoinKitPath(root_, "kyr.ini");
  const std::string physical = plat::JoinKitPath(root_, "phys.ini");
  const std::string device = Token(Profile(logical, "Configuration", component), 0);
  if (device.empty()) return false;
  const std::string entry = Profile(physical, component, device);
  const std::string server = Token(entry, 3);
  file->section = Token(entry, 5);
  const std::string data = Profile(physical, server, "ServerData");
  if (data.empty() || file->section.empty()) return false;
  file->path = plat::JoinKitPath(root_, data);
  return true;
}

void KitColumnReads::Check(const Read& read, std::vector<std::string>* faults) const {
  const std::string what = read.component + " column \"" + read.column + "\"";
  DataFile file;
  if (!Locate(read.component, &file)) {
    faults->push_back(what + ": the kit has no data file for " + read.component);
    return;
  }
  const std::string where = file.path + " [" + file.section + "]";
  const std::vector<std::string> columns = Split(Profile(file.path, file.section, "ColumnName"), ' ');
  // The position in ColumnName is also the position in a row: with columns "Magnification Phase"
  // and the row "40 PH2", Phase has index 1 and the value PH2.
  std::size_t index = 0;
  while (index < columns.size() && columns[index] != read.column) ++index;
  if (index == columns.size()) {
    faults->push_back(what + ": not in ColumnName of " + where);
    return;
  }
  if (!read.values) return;
  const Form* form = FormOf(read.component, read.column);
  if (form == nullptr) {
    // Reported rather than skipped, so that a program's new read cannot go unchecked unnoticed.
    faults->push_back(what + ": read, but its form is not known to the check (add it)");
    return;
  }
  const std::regex pattern(form->pattern);
  // A row too short to reach the column is told apart from one whose value has the wrong form. An
  // empty element between commas counts as present and then fails the pattern.
  const auto check = [&](const std::string& row, const std::string& value, bool present) {
    if (!present)
      faults->push_back(what + ": row " + row + " of " + where + " has no value for it");
    else if (!std::regex_match(value, pattern))
      faults->push_back(what + ": row " + row + " of " + where + " holds \"" + value + "\", not " + form->what);
  };
  if (read.component == "Lens") {
    const std::string row = Profile(file.path, file.section, read.row);
    if (row.empty()) return;  // an objective the kit does not have: the program's own business
    const std::vector<std::string> tokens = Split(row, ' ');
    check(read.row, index < tokens.size() ? tokens[index] : std::string(), index < tokens.size());
    return;
  }
  // The nosepiece's rows O1 .. O<TableLength>, comma-separated.
  const int rows = plat::GetPrivateProfileInt(file.section.c_str(), "TableLength", 0, file.path.c_str());
  // Rows count from 1, and without a TableLength none are checked. A row that is missing splits
  // into no elements and is reported as having no value. Elements are not trimmed, so a blank
  // after a comma makes a number fail its pattern.
  for (int n = 1; n <= rows; ++n) {
    const std::string key = "O" + std::to_string(n);
    const std::vector<std::string> elements = Split(Profile(file.path, file.section, key), ',');
    check(key, index < elements.size() ? elements[index] : std::string(), index < elements.size());
  }
}

std::vector<std::string> KitColumnReads::Faults(const std::vector<FakeCall>& calls) const {
  std::vector<std::string> faults;
  std::set<std::tuple<std::string, std::string, std::string, bool>> checked;
  std::set<std::pair<std::string, std::string>> faulty;  // one line for a column, not one per row
  // Reads adds its own faults first, so unnamed handles head the list, with one line for each such
  // call.
  for (const Read& read : Reads(calls, &faults)) {
    if (faulty.count({read.component, read.column}) != 0) continue;
    // Programs repeat the same read many times; each distinct one is checked once. The values flag
    // is part of the key because a unit read must not stand in for a later read of the values.
    if (!checked.insert({read.component, read.column, read.row, read.values}).second) continue;
    const std::size_t before = faults.size();
    Check(read, &faults);
    // Depends on the wording of the fault in Check; if that text changes, this must follow, or a
    // missing column read for three objectives gives three lines instead of one. Faults in the
    // values are still reported row by row.
    if (faults.size() != before && faults.back().find(": not in ColumnName") != std::string::npos)
      faulty.insert({read.component, read.column});
  }
  return faults;
}

std::set<std::string> KitColumnReads::Columns(const std::vector<FakeCall>& calls) const {
  std::set<std::string> columns;
  // Without a fault list, a lamp call whose handle was not named is left out of the set silently.
  for (const Read& read : Reads(calls, nullptr)) columns.insert(read.component + "." + read.column);
  return columns;
}

}  // namespace qz::testing
