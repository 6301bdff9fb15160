#include "ZOV/stand_link/answer_memo.h"

#include "ZOV/stand_link/commands/wire_code.h"

namespace qzlink {

namespace {

using Kind = AnswerRules::Kind;

std::string_view CodeOf(std::string_view line) { return line.substr(0, qzcmd::kWireCodeLength); }
std::string_view ParamsOf(std::string_view line) {
  return line.size() > qzcmd::kWireCodeLength ? line.substr(qzcmd::kWireCodeLength) : std::string_view();
}

// The setting's code with its key ("76032 1 1 9"), which one value of the
// stand has; the read of that value is the read's code with the same key.
std::string SettingKey(std::string_view line, int keyFields) {
  return std::string(CodeOf(line)).append(LeadingFields(ParamsOf(line), keyFields));
}
std::string ReadOf(const AnswerRules::Setting& setting, std::string_view line) {
  return std::string(setting.read).append(LeadingFields(ParamsOf(line), setting.keyFields));
}

// Drops the entries of a map whose line's unit `drop` says.
template <class Map, class Drop>
void DropWhere(Map& map, Drop drop) {
  for (auto it = map.begin(); it != map.end();) {
    if (drop(qzcmd::UnitOf(it->first))) {
      it = map.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

void AnswerMemo::Clear() {
  answers_.clear();
  settings_.clear();
}

void AnswerMemo::Reset() {
  Clear();
  commanded_.clear();
  startUp_ = 0;
}

void AnswerMemo::Check(std::uint64_t startUp, std::uint64_t messages, bool shared, Clock::time_point now) {
  const std::uint64_t keeping = rules_ != nullptr && !shared ? startUp : 0;
  if (keeping != startUp_) {
    Reset();
    startUp_ = keeping;
  }
  // A message of the stand, or a silent line (what the stand does
  // meanwhile, nobody knows): the units sent a motion stay unsettled.
  if (messages != messages_ || now - lastExchange_ > kPause) Clear();
  messages_ = messages;
}

const std::string* AnswerMemo::Kept(std::string_view line) const {
  if (startUp_ == 0) return nullptr;
  const auto found = answers_.find(line);
  return found != answers_.end() ? &found->second : nullptr;
}

const std::string* AnswerMemo::Answer(std::string_view line, Clock::time_point now) {
  const std::string* kept = Kept(line);
  if (kept != nullptr) lastExchange_ = now;
  return kept;
}

bool AnswerMemo::Holds(std::string_view line, Clock::time_point now) {
  if (startUp_ == 0) return false;
  const AnswerRules::Setting* setting = rules_->SettingOf(CodeOf(line));
  if (setting == nullptr) return false;
  const auto written = settings_.find(SettingKey(line, setting->keyFields));
  const std::string* read = setting->read.empty() ? nullptr : Kept(ReadOf(*setting, line));
  const bool holds = (written != settings_.end() && written->second == line) ||
                     (read != nullptr && *read == ParamsOf(line));
  if (holds) lastExchange_ = now;
  return holds;
}

void AnswerMemo::Sent(std::string_view line, const std::string* answer, bool taken, Origin origin,
                      Clock::time_point now) {
  lastExchange_ = now;
  if (startUp_ == 0) return;
  const std::string_view code = CodeOf(line);
  const int unit = qzcmd::UnitOf(code);
  const Kind kind = origin == Origin::kPassThrough ? Kind::kCommand : rules_->KindOf(code);
  switch (kind) {
    case Kind::kQuestion: {
      if (answer == nullptr || !taken) return;
      const auto kept = answers_.find(line);
      // A change poll that finds the stand changed: by hand, and perhaps
      // more than this value.
      if (kept != answers_.end() && kept->second != *answer) Clear();
      if (Unsettled(unit)) return;
      answers_.insert_or_assign(std::string(line), *answer);
      return;
    }
    case Kind::kSetting: {
      // A value written as the stand held it changes nothing: its answer
      // stays; a read-back after a change goes to the stand.
      const AnswerRules::Setting& setting = *rules_->SettingOf(code);
      const std::string key = SettingKey(line, setting.keyFields);
      settings_.erase(key);
      if (taken) settings_.emplace(key, std::string(line));
      if (setting.read.empty()) return;
      const auto read = answers_.find(ReadOf(setting, line));
      if (read != answers_.end() && (!taken || read->second != ParamsOf(line))) answers_.erase(read);
      return;
    }
    case Kind::kChangeRead:
      Clear();
      return;
    case Kind::kRead:
      return;
    case Kind::kCommand: {
      const auto reached = [this, unit](int other) { return rules_->Reaches(unit, other); };
      DropWhere(answers_, reached);
      DropWhere(settings_, reached);
      commanded_.insert(unit);
      return;
    }
  }
}

bool AnswerMemo::Unsettled(int unit) const {
  for (const int commanded : commanded_) {
    if (rules_->Reaches(commanded, unit)) return true;
  }
  return false;
}

}  // namespace qzlink
