#include "wizard/write_journal.h"

#include <array>
#include <utility>

#include "wizard/buffer_text.h"
#include "wizard/stand_base.h"

namespace sundrell {

namespace {

constexpr std::int32_t kTextSize = 261;
constexpr std::int32_t kAnswerSize = 256;
// Error class of the port and the protocol: the stand did not answer.
constexpr std::int32_t kPortClass = 1;
// The source of data that a component keeps in its data file.
constexpr std::int32_t kDataFile = 1;

std::string Key(const char* function, std::size_t component, const std::string& item) {
  return std::string(function) + " " + std::to_string(component) + (item.empty() ? "" : " " + item);
}

std::string Text(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// A setting of a position of a source ("source position").
std::string Item(std::int32_t source, std::int32_t position) {
  return std::to_string(source) + " " + std::to_string(position);
}

// A raw stand command that stores a setting, the command that reads it and
// how many of its parameters address the setting; the read's answer either
// repeats the address before the value or holds the value alone.
struct RawSetting {
  const char* set;
  const char* read;
  std::size_t addressWords;
  bool answerHasAddress;
  const char* what;
};

constexpr std::array<RawSetting, 5> kRawSettings{{
    {"82031", "82032", 2, true, "the stand's procedure data"},
    {"82038", "82039", 1, false, "the stand's preferred contrast method"},
    {"82033", "82034", 0, false, "the stand's contrast methods"},
    {"82044", "82045", 0, false, "the stand's procedure dialog switch"},
    {"82028", "82027", 1, false, "the name of a condenser disc position"},
}};

// The blank-separated words of text.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    const std::size_t end = std::min(text.find(' ', start), text.size());
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

}  // namespace

std::string StandWriteJournal::TakeErrorText() {
  ErrorRecord record{};
  KyrGetLastError(&record);
  return BufferText(record.text, sizeof record.text);
}

bool StandWriteJournal::KeepBefore(const void* handle, const std::string& key, const std::string& what,
                                   const ReadCall& read, std::uint32_t* err) {
  if (puttingBack_ || paused_) return true;
  if (const auto known = keys_.find(key); known != keys_.end()) {
    last_ = known->second;
    return true;
  }
  std::uint32_t readErr = 0;
  PutBackCall putBack = read(&readErr);
  if (readErr == 0) {
    last_ = kept_.size();
    keys_[key] = last_;
    std::string why = putBack ? std::string() : std::string("not reported");
    kept_.push_back({key, Component(handle), handle, what, std::move(putBack), std::move(why)});
    return true;
  }
  ErrorRecord record{};
  next().KyrGetLastError(&record);
  if (record.errClass == kPortClass) {
    // The stand does not answer: the write would wait as long again. The
    // read's failure is the write's, for the caller to report.
    pending_ = record;
    lastFailed_ = Call{handle, key.substr(0, key.find(' '))};
    if (err != nullptr) *err = 1;
    return false;
  }
  last_ = kept_.size();
  keys_[key] = last_;
  kept_.push_back({key, Component(handle), handle, what, {}, BufferText(record.text, sizeof record.text)});
  return true;
}

std::int32_t StandWriteJournal::KyrGetLastError(ErrorRecord* record) {
  if (!pending_) return next().KyrGetLastError(record);
  if (record != nullptr) *record = *pending_;
  pending_.reset();
  return 0;
}

// A failure's record is taken at once (and handed out by KyrGetLastError),
// so that a lost line is seen whether or not the caller reports it.
void StandWriteJournal::Returned(const void* handle, const char* function, const std::uint32_t* err) {
  const Call call{handle, function};
  if (err != nullptr && *err != 0) {
    ErrorRecord record{};
    next().KyrGetLastError(&record);
    pending_ = record;
    lastFailed_ = call;
    if (StandBase::IsLineFault(record)) lostLine_.insert(call);
  } else if (lostLine_.count(call) != 0) {
    // It answers again: the episode is over.
    lostLine_.clear();
    lineLostShown_ = false;
  }
}

bool StandWriteJournal::NoteLineLost() {
  lostLine_.insert(lastFailed_);
  const bool first = !lineLostShown_;
  lineLostShown_ = true;
  return first;
}

KyrHandle* StandWriteJournal::KyrOpn(std::uint32_t* err) {
  pending_.reset();
  return ForwardingKyrApi::KyrOpn(err);
}

StandWriteJournal::ReadCall StandWriteJournal::OnTheStand(std::int32_t source, ReadCall read) {
  return source == kDataFile ? ReadCall{} : std::move(read);
}

std::int32_t StandWriteJournal::Journaled(const void* handle, const char* function, const std::string& item,
                                          const std::string& what, const ReadCall& read,
                                          const std::function<std::int32_t()>& write, std::uint32_t* err,
                                          bool counts) {
  if (read && !KeepBefore(handle, Key(function, Component(handle), item), what, read, err)) return 0;
  const std::int32_t result = write();
  Noted(handle, function, err, counts);
  return result;
}

void StandWriteJournal::Noted(const void* handle, const char* function, const std::uint32_t* err, bool counts) {
  Returned(handle, function, err);
  const std::size_t entry = last_;
  last_ = kept_.size();
  if (puttingBack_ || paused_ || (err != nullptr && *err != 0)) return;
  notes_.push_back({entry, entry < kept_.size() && kept_[entry].written, changed_});
  if (counting_ && counts) changed_ = true;
  if (entry < kept_.size()) kept_[entry].written = true;
}

void StandWriteJournal::UndoSince(std::size_t mark) {
  while (notes_.size() > mark) {
    const Note& note = notes_.back();
    if (note.entry < kept_.size()) kept_[note.entry].written = note.entryWasWritten;
    changed_ = note.wasChanged;
    notes_.pop_back();
  }
}

std::vector<StandWriteJournal::Failure> StandWriteJournal::PutBack() {
  std::vector<Failure> failures;
  puttingBack_ = true;
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    if (!it->written) continue;
    if (!it->putBack) {
      failures.push_back({it->what, "it could not be read before it was changed (" + it->why + ")"});
      continue;
    }
    const auto now = handles_.find(it->component);
    if (now == handles_.end()) {
      failures.push_back({it->what, "its unit is no longer open"});
      continue;
    }
    putBackFrom_ = it->handle;
    putBackTo_ = now->second;
    std::uint32_t err = 0;
    it->putBack(&err);
    if (err != 0) failures.push_back({it->what, TakeErrorText()});
  }
  putBackFrom_ = nullptr;
  putBackTo_ = nullptr;
  puttingBack_ = false;
  Clear();
  return failures;
}

std::size_t StandWriteJournal::Component(const void* handle) {
  const auto known = components_.find(handle);
  if (known != components_.end()) return known->second;
  const std::size_t component = nextComponent_++;
  components_[handle] = component;
  handles_[component] = const_cast<void*>(handle);
  return component;
}

void StandWriteJournal::Rebind(const std::vector<Reopened>& reopened) {
  std::vector<std::pair<std::size_t, void*>> moved;
  for (const auto& [before, now] : reopened) {
    const auto known = components_.find(before);
    if (known == components_.end()) continue;
    moved.emplace_back(known->second, now);
    handles_.erase(known->second);
    components_.erase(known);
  }
  for (const auto& [component, now] : moved) {
    if (now == nullptr) continue;
    // An address met before belongs to this component now.
    if (const auto stale = components_.find(now); stale != components_.end()) {
      handles_.erase(stale->second);
      components_.erase(stale);
    }
    components_[now] = component;
    handles_[component] = now;
  }
}

void* StandWriteJournal::Resolve(const void* handle) const {
  return handle == putBackFrom_ ? putBackTo_ : const_cast<void*>(handle);
}

void StandWriteJournal::Clear() {
  kept_.clear();
  notes_.clear();
  keys_.clear();
  last_ = 0;
  changed_ = false;
}

// ---- the stand

std::int32_t StandWriteJournal::KyrSetStandUserSettings(KyrHandle* handle, std::int32_t setting, std::uint32_t* err) {
  return Journaled(handle, "KyrSetStandUserSettings", {}, "the stand's user settings",
      [this, handle](std::uint32_t* e) -> PutBackCall {
        const std::int32_t old = next().KyrGetStandUserSettings(handle, e);
        return [this, handle, old](std::uint32_t* w) {
          next().KyrSetStandUserSettings(Now(handle), old, w);
        };
      },
      [&] { return next().KyrSetStandUserSettings(handle, setting, err); }, err);
}

std::int32_t StandWriteJournal::KyrSetAllTLMethods(KyrHandle* handle, std::int32_t methods, std::uint32_t* err) {
  return Journaled(handle, "KyrSetAllTLMethods", {}, "the stand's contrast methods",
      [this, handle](std::uint32_t* e) -> PutBackCall {
        std::int32_t old = 0;
        next().KyrGetAllTLMethods(handle, &old, e);
        return [this, handle, old](std::uint32_t* w) {
          next().KyrSetAllTLMethods(Now(handle), old, w);
        };
      },
      [&] { return next().KyrSetAllTLMethods(handle, methods, err); }, err);
}

std::int32_t StandWriteJournal::KyrByPass(KyrHandle* handle, const char* command, const char* params, char* answer,
                                          std::uint32_t* err) {
  const std::string line = Text(command) + Text(params);
  const std::string code = line.substr(0, std::min<std::size_t>(line.size(), 5));
  const RawSetting* setting = nullptr;
  for (const RawSetting& s : kRawSettings)
    if (code == s.set) setting = &s;
  if (setting == nullptr) return ForwardingKyrApi::KyrByPass(handle, command, params, answer, err);

  const std::vector<std::string> words = Words(line.substr(code.size()));
  std::string address;
  for (std::size_t i = 0; i < setting->addressWords && i < words.size(); ++i) address += " " + words[i];
  return Journaled(handle, "KyrByPass", code + address, setting->what,
      [this, handle, setting, address](std::uint32_t* e) -> PutBackCall {
        char old[kAnswerSize] = {};
        next().KyrByPass(handle, setting->read, address.empty() ? nullptr : address.c_str(), old, e);
        std::string value = BufferText(old, sizeof old);
        if (!setting->answerHasAddress) value = address + value;
        const std::string set = setting->set;
        return [this, handle, set, value](std::uint32_t* w) {
          char ignored[kAnswerSize] = {};
          next().KyrByPass(Now(handle), set.c_str(), value.c_str(), ignored, w);
        };
      },
      [&] { return next().KyrByPass(handle, command, params, answer, err); }, err);
}

// ---- focus drive

std::int32_t StandWriteJournal::ZdrSelectUnits(ZdrHandle* zdr, const char* unit, std::uint32_t* err) {
  const std::int32_t result = ForwardingKyrApi::ZdrSelectUnits(zdr, unit, err);
  if (err == nullptr || *err == 0) units_[zdr] = Text(unit);
  return result;
}

// A threshold is kept with the unit it was read in and put back in it.
StandWriteJournal::PutBackCall StandWriteJournal::KeepThreshold(ZdrHandle* zdr, ThresholdGet get, ThresholdSet set,
                                                                std::uint32_t* err) {
  const std::int32_t old = (next().*get)(zdr, err);
  const std::string unit = units_[zdr];
  return [this, zdr, unit, old, set](std::uint32_t* w) {
    ZdrHandle* focus = Now(zdr);
    char now[64] = {};
    std::uint32_t read = 0;
    next().ZdrGetUnits(focus, now, sizeof now, &read);
    std::uint32_t ignored = 0;
    if (!unit.empty()) next().ZdrSelectUnits(focus, unit.c_str(), &ignored);
    (next().*set)(focus, old, w);
    if (read == 0 && now[0] != '\0') next().ZdrSelectUnits(focus, now, &ignored);
  };
}

std::int32_t StandWriteJournal::ZdrSetLowThreshold(ZdrHandle* zdr, std::int32_t threshold, std::uint32_t* err) {
  return Journaled(zdr, "ZdrSetLowThreshold", {}, "the focus drive's lower threshold",
      [this, zdr](std::uint32_t* e) {
        return KeepThreshold(zdr, &qz::KyrApi::ZdrGetLowThreshold,
                             &qz::KyrApi::ZdrSetLowThreshold, e);
      },
      [&] { return next().ZdrSetLowThreshold(zdr, threshold, err); }, err);
}

std::int32_t StandWriteJournal::ZdrSetUpperThreshold(ZdrHandle* zdr, std::int32_t threshold, std::uint32_t* err) {
  return Journaled(zdr, "ZdrSetUpperThreshold", {}, "the focus drive's upper threshold",
      [this, zdr](std::uint32_t* e) {
        return KeepThreshold(zdr, &qz::KyrApi::ZdrGetUpperThreshold,
                             &qz::KyrApi::ZdrSetUpperThreshold, e);
      },
      [&] { return next().ZdrSetUpperThreshold(zdr, threshold, err); }, err);
}

// ---- nosepiece

std::int32_t StandWriteJournal::TurSetOperMode(TurHandle* tur, std::int32_t mode, std::uint32_t* err) {
  return Journaled(tur, "TurSetOperMode", {}, "the nosepiece's operating mode",
      [this, tur](std::uint32_t* e) -> PutBackCall {
        const std::int32_t old = next().TurGetOperMode(tur, e);
        return [this, tur, old](std::uint32_t* w) { next().TurSetOperMode(Now(tur), old, w); };
      },
      [&] { return next().TurSetOperMode(tur, mode, err); }, err, false);
}

std::int32_t StandWriteJournal::TurSetImmDryMode(TurHandle* tur, std::int32_t mode, std::uint32_t* err) {
  return Journaled(tur, "TurSetImmDryMode", {}, "the nosepiece's immersion mode",
      [this, tur](std::uint32_t* e) -> PutBackCall {
        const std::int32_t old = next().TurGetImmDryMode(tur, e);
        return [this, tur, old](std::uint32_t* w) { next().TurSetImmDryMode(Now(tur), old, w); };
      },
      [&] { return next().TurSetImmDryMode(tur, mode, err); }, err, false);
}

std::int32_t StandWriteJournal::TurSetLensPosData(TurHandle* tur, std::int32_t source, std::int32_t position,
                                                  const char* key, std::int32_t value, std::uint32_t* err) {
  const std::string name = Text(key);
  const std::string item = Item(source, position) + " " + name;
  const std::string what = "\"" + name + "\" of objective " + std::to_string(position) +
                           (source == 2 ? " on the stand" : " in the nosepiece's data");
  return Journaled(tur, "TurSetLensPosData", item, what,
      OnTheStand(source, [this, tur, source, position, name](std::uint32_t* e) -> PutBackCall {
        std::int32_t old = 0;
        next().TurGetLensPosData(tur, source, position, name.c_str(), &old, e);
        return [this, tur, source, position, name, old](std::uint32_t* w) {
          next().TurSetLensPosData(Now(tur), source, position, name.c_str(), old, w);
        };
      }),
      [&] { return next().TurSetLensPosData(tur, source, position, key, value, err); }, err);
}

std::int32_t StandWriteJournal::TurSetLensPosDataCM(TurHandle* tur, std::int32_t source, std::int32_t position,
                                                    const char* key, std::int32_t v1, std::int32_t v2,
                                                    std::int32_t v3, std::int32_t v4, std::int32_t v5,
                                                    std::uint32_t* err) {
  const std::string name = Text(key);
  const std::string item = Item(source, position) + " " + name;
  const std::string what = "\"" + name + "\" of the contrast methods of objective " + std::to_string(position);
  return Journaled(tur, "TurSetLensPosDataCM", item, what,
      OnTheStand(source, [this, tur, source, position, name](std::uint32_t* e) -> PutBackCall {
        std::array<std::int32_t, 5> old{};
        next().TurGetLensPosDataCM(tur, source, position, name.c_str(), &old[0], &old[1], &old[2], &old[3], &old[4],
                                   e);
        return [this, tur, source, position, name, old](std::uint32_t* w) {
          next().TurSetLensPosDataCM(Now(tur), source, position, name.c_str(), old[0], old[1], old[2], old[3], old[4],
                                     w);
        };
      }),
      [&] { return next().TurSetLensPosDataCM(tur, source, position, key, v1, v2, v3, v4, v5, err); }, err);
}

// ---- IC turret, stage, tube, tube optic

std::int32_t StandWriteJournal::IctSetPosData(IctHandle* ict, std::int32_t source, std::int32_t position,
                                              std::int32_t code, std::uint32_t* err) {
  return Journaled(ict, "IctSetPosData", Item(source, position),
                   "the prism of IC turret position " + std::to_string(position),
      OnTheStand(source, [this, ict, source, position](std::uint32_t* e) -> PutBackCall {
        std::int32_t old = 0;
        next().IctGetPosData(ict, source, position, &old, e);
        return [this, ict, source, position, old](std::uint32_t* w) {
          next().IctSetPosData(Now(ict), source, position, old, w);
        };
      }),
      [&] { return next().IctSetPosData(ict, source, position, code, err); }, err);
}

std::int32_t StandWriteJournal::StgSetSpeed(StgHandle* handle, std::int32_t x, std::int32_t y, std::uint32_t* err) {
  return Journaled(handle, "StgSetSpeed", {}, "the stage's speed",
      [this, handle](std::uint32_t* e) -> PutBackCall {
        std::int32_t oldX = 0;
        std::int32_t oldY = 0;
        next().StgGetSpeed(handle, &oldX, &oldY, e);
        return [this, handle, oldX, oldY](std::uint32_t* w) {
          next().StgSetSpeed(Now(handle), oldX, oldY, w);
        };
      },
      [&] { return next().StgSetSpeed(handle, x, y, err); }, err);
}

std::int32_t StandWriteJournal::StgSetFactor(StgHandle* handle, std::int32_t x, std::int32_t y, std::uint32_t* err) {
  return Journaled(handle, "StgSetFactor", {}, "the stage's motor type and spindle pitch",
      [this, handle](std::uint32_t* e) -> PutBackCall {
        std::int32_t oldX = 0;
        std::int32_t oldY = 0;
        // 0: the stage does not report its factor.
        if (next().StgGetFactor(handle, &oldX, &oldY, e) == 0) return PutBackCall{};
        return [this, handle, oldX, oldY](std::uint32_t* w) {
          next().StgSetFactor(Now(handle), oldX, oldY, w);
        };
      },
      [&] { return next().StgSetFactor(handle, x, y, err); }, err);
}

// The tube's magnification factor and exits live in the tube's data file,
// which the restore puts back whole: noted, not kept.
std::int32_t StandWriteJournal::TubSetMagFactor(TubHandle* handle, std::int32_t position, std::uint32_t* err) {
  return Journaled(handle, "TubSetMagFactor", {}, {}, {},
                   [&] { return next().TubSetMagFactor(handle, position, err); }, err);
}

std::int32_t StandWriteJournal::TubSetExitData(TubHandle* handle, const char* exit, const char* field,
                                               const char* value, std::uint32_t* err) {
  return Journaled(handle, "TubSetExitData", {}, {}, {},
                   [&] { return next().TubSetExitData(handle, exit, field, value, err); }, err);
}

std::int32_t StandWriteJournal::TubCreateNewExit(TubHandle* handle, const char* exit, std::uint32_t* err) {
  return Journaled(handle, "TubCreateNewExit", {}, {}, {},
                   [&] { return next().TubCreateNewExit(handle, exit, err); }, err);
}

std::int32_t StandWriteJournal::TubDeleteExit(TubHandle* handle, const char* exit, std::uint32_t* err) {
  return Journaled(handle, "TubDeleteExit", {}, {}, {},
                   [&] { return next().TubDeleteExit(handle, exit, err); }, err);
}

std::int32_t StandWriteJournal::TopSetCurrentPos(TopHandle* handle, std::int32_t position, std::uint32_t* err) {
  return Journaled(handle, "TopSetCurrentPos", {}, "the tube optic's position",
      [this, handle](std::uint32_t* e) -> PutBackCall {
        const std::int32_t old = next().TopGetCurrentPos(handle, e);
        return [this, handle, old](std::uint32_t* w) {
          next().TopSetCurrentPos(Now(handle), old, w);
        };
      },
      [&] { return next().TopSetCurrentPos(handle, position, err); }, err);
}

// ---- fluorescence, transmitted light

std::int32_t StandWriteJournal::FloSetPosName(FloHandle* flo, std::int32_t source, std::int32_t pos, const char* name,
                                              std::uint32_t* err) {
  return Journaled(flo, "FloSetPosName", Item(source, pos), "the name of filter cube " + std::to_string(pos),
      OnTheStand(source, [this, flo, source, pos](std::uint32_t* e) -> PutBackCall {
        char old[kTextSize] = {};
        next().FloGetPosName(flo, source, pos, old, sizeof old, e);
        const std::string text = BufferText(old, sizeof old);
        return [this, flo, source, pos, text](std::uint32_t* w) {
          next().FloSetPosName(Now(flo), source, pos, text.c_str(), w);
        };
      }),
      [&] { return next().FloSetPosName(flo, source, pos, name, err); }, err);
}

std::int32_t StandWriteJournal::FloSetPosDescription(FloHandle* flo, std::int32_t pos, const char* text,
                                                     std::uint32_t* err) {
  return Journaled(flo, "FloSetPosDescription", std::to_string(pos),
                   "the description of filter cube " + std::to_string(pos),
      [this, flo, pos](std::uint32_t* e) -> PutBackCall {
        char old[kTextSize] = {};
        next().FloGetPosDescription(flo, pos, old, sizeof old, e);
        const std::string kept = BufferText(old, sizeof old);
        return [this, flo, pos, kept](std::uint32_t* w) {
          next().FloSetPosDescription(Now(flo), pos, kept.c_str(), w);
        };
      },
      [&] { return next().FloSetPosDescription(flo, pos, text, err); }, err);
}

std::int32_t StandWriteJournal::TrdSetTopLensType(TrdHandle* trd, std::int32_t type, std::uint32_t* err) {
  return Journaled(trd, "TrdSetTopLensType", {}, "the condenser's top lens",
      [this, trd](std::uint32_t* e) -> PutBackCall {
        const std::int32_t old = next().TrdGetTopLensType(trd, e);
        return [this, trd, old](std::uint32_t* w) { next().TrdSetTopLensType(Now(trd), old, w); };
      },
      [&] { return next().TrdSetTopLensType(trd, type, err); }, err);
}

std::int32_t StandWriteJournal::TrdSetCondDiskPosFiltername(TrdHandle* trd, std::int32_t source, std::int32_t pos,
                                                            const char* name, std::uint32_t* err) {
  const std::string what =
      "the name of condenser disc position " + std::to_string(pos) + (source == 2 ? " on the stand" : "");
  return Journaled(trd, "TrdSetCondDiskPosFiltername", Item(source, pos), what,
      OnTheStand(source, [this, trd, source, pos](std::uint32_t* e) -> PutBackCall {
        char old[kTextSize] = {};
        next().TrdGetCondDiskPosFiltername(trd, source, pos, old, sizeof old, e);
        const std::string text = BufferText(old, sizeof old);
        return [this, trd, source, pos, text](std::uint32_t* w) {
          next().TrdSetCondDiskPosFiltername(Now(trd), source, pos, text.c_str(), w);
        };
      }),
      [&] { return next().TrdSetCondDiskPosFiltername(trd, source, pos, name, err); }, err);
}

}  // namespace sundrell
