// A stand state for the fake stand: numbers that a get command answers and
// a set command changes, as a stand's modules keep them.
#pragma once

#include <map>
#include <set>
#include <string>

#include "Fenwold/tests/fake_stand.h"

namespace fake_stand {

class StandValues {
 public:
  // Lines the table of the stand does not answer go to these values.
  explicit StandValues(FakeStand& stand) {
    stand.handler = [this](const std::string& line) { return Handle(line); };
  }
  // get answers " <value>"; "<set> <n>" makes it n.
  void Keep(const std::string& get, const std::string& set, std::int32_t value) {
    values_[get] = value;
    setters_[set] = get;
  }
  // The stand acknowledges a set of get's value but keeps the old one.
  void Stick(const std::string& get) { stuck_.insert(get); }
  // Every value takes its sets again.
  void Release() { stuck_.clear(); }
  std::int32_t Value(const std::string& get) const { return values_.at(get); }

 private:
  std::optional<std::string> Handle(const std::string& line) {
    if (const auto value = values_.find(line); value != values_.end()) return " " + std::to_string(value->second);
    const std::string code = line.substr(0, 5);
    const auto setter = setters_.find(code);
    if (setter == setters_.end() || line.size() < 7 || line[5] != ' ') return std::nullopt;
    if (!stuck_.count(setter->second)) values_[setter->second] = std::stoi(line.substr(6));
    return std::string();
  }

  std::map<std::string, std::int32_t> values_;
  std::map<std::string, std::string> setters_;
  std::set<std::string> stuck_;
};

}  // namespace fake_stand
