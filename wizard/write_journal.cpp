/*
 * Passes setting writes on to the wrapped KyrApi, but first reads and keeps the old value, so that
 * the changes can be put back later. An overridden setter gives Journaled its key, its new
 * arguments, a read and a write; Journaled runs KeepBefore, the write and Noted in that order, and
 * last_ carries the index of the kept entry from the first to the last. kept_ holds the old values
 * and notes_ the sequence of successful writes. With recording_ set, writes are listed instead of
 * sent; with paused_ set, they are sent without being kept or noted.
 */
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

// Key("FloSetPosName", 3, "2 5") gives "FloSetPosName 3 2 5". The component number keeps equal
// settings of two units apart. KeepBefore gets the function name back by cutting at the first
// blank, so the name has to stand first and contain none.
std::string Key(const char* function, std::size_t component, const std::string& item) {
  return std::string(function) + " " + std::to_string(component) + (item.empty() ? "" : " " + item);
}

// A std::string must not be built from a null pointer, so null becomes an empty text in keys,
// descriptions and recorded arguments.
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

// KyrByPass compares the first five characters of a command line with the set codes, so a code of
// another length would not match. A command that is not listed here is forwarded without its old
// value being kept, and is therefore not put back.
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
    // After the last word find gives npos, the largest size, and min turns it into the end of the
    // text. "12  7" gives "12" from 0 to 2 and "7" from 4 to 5; a run of blanks makes no empty
    // word.
    const std::size_t end = std::min(text.find(' ', start), text.size());
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

}  // namespace

// Goes through the journal's own KyrGetLastError, so a pending record is used first and is
// consumed by this call.
std::string StandWriteJournal::TakeErrorText() {
  ErrorRecord record{};
  KyrGetLastError(&record);
  return BufferText(record.text, sizeof record.text);
}

// Makes sure that the old value of a setting is on record before it is overwritten. False means
// that the write must not be sent; in that case err is already set and the error record waits in
// pending_.
bool StandWriteJournal::KeepBefore(const void* handle, const std::string& key, const std::string& what,
                                   const ReadCall& read, std::uint32_t* err) {
  if (paused_) return true;
  // The first value kept stays: if a setting goes from 5 to 7 and then to 9, the second write
  // finds the key and the restore returns to 5, not 7. last_ still has to point to the old entry
  // so that Noted can mark it.
  if (const auto known = keys_.find(key); known != keys_.end()) {
    last_ = known->second;
    return true;
  }
  std::uint32_t readErr = 0;
  std::optional<Args> putBack = read(&readErr);
  // A read without an error but also without a value means that the setting is not reported. The
  // write may go ahead, and the entry without a value makes PutBack list the setting as a failure.
  if (readErr == 0) {
    last_ = kept_.size();
    keys_[key] = last_;
    std::string why = putBack ? std::string() : std::string("not reported");
    kept_.push_back({key, Component(handle), what, std::move(putBack), std::move(why)});
    return true;
  }
  // Asks the wrapped interface directly, because the record wanted is that of the read just made
  // and not one still waiting in pending_.
  ErrorRecord record{};
  next().KyrGetLastError(&record);
  if (record.errClass == kPortClass) {
    // The stand does not answer: the write would wait as long again. The
    // read's failure is the write's, for the caller to report.
    pending_ = record;
    // The key starts with the setter's name, so the failure is booked under the write and not
    // under the read. NoteLineLost and Returned later look for it under that name.
    lastFailed_ = Call{handle, key.substr(0, key.find(' '))};
    if (err != nullptr) *err = 1;
    return false;
  }
  // Any other read error does not stop the write. The entry is kept without a value, and the error
  // text becomes the reason PutBack gives if the setting was changed.
  last_ = kept_.size();
  keys_[key] = last_;
  kept_.push_back({key, Component(handle), what, std::nullopt, BufferText(record.text, sizeof record.text)});
  return true;
}

std::int32_t StandWriteJournal::KyrGetLastError(ErrorRecord* record) {
  // A pending record is handed out once; the next call asks the wrapped interface again. A null
  // record pointer discards it too.
  if (!pending_) return next().KyrGetLastError(record);
  if (record != nullptr) *record = *pending_;
  pending_.reset();
  return 0;
}

// A failure's record is taken at once (and handed out by KyrGetLastError),
// so that a lost line is seen whether or not the caller reports it.
void StandWriteJournal::Returned(const void* handle, const char* function, const std::uint32_t* err) {
  // An episode of a lost line ends when a call that failed in it succeeds on the same handle.
  // Success of some other call proves nothing about the failed one and leaves the set alone, while
  // one match clears it whole.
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

// Books the latest failure as a lost line and returns true for the first report of an episode, so
// the caller can tell the user once. Further calls return false until Returned has seen one of the
// failed calls succeed.
bool StandWriteJournal::NoteLineLost() {
  lostLine_.insert(lastFailed_);
  const bool first = !lineLostShown_;
  lineLostShown_ = true;
  return first;
}

KyrHandle* StandWriteJournal::KyrOpn(std::uint32_t* err) {
  // A record left from before the opening would otherwise be handed out as the reason for a
  // failure of the opening itself.
  pending_.reset();
  return ForwardingKyrApi::KyrOpn(err);
}

StandWriteJournal::ReadCall StandWriteJournal::OnTheStand(std::int32_t source, ReadCall read) {
  // An empty ReadCall tells Journaled to skip KeepBefore, so writes to the data file are noted but
  // have no old value kept here.
  return source == kDataFile ? ReadCall{} : std::move(read);
}

std::int32_t StandWriteJournal::Journaled(const void* handle, const char* function, const std::string& item,
                                          const std::string& what, const Args& args, const ReadCall& read,
                                          const std::function<std::int32_t()>& write, std::uint32_t* err,
                                          bool counts) {
  // The caller gets 1 and no error, as after a successful write, although nothing was sent. The
  // list names the unit by its slot and not by its handle, so it can still be applied once the
  // unit has been opened again under another address.
  if (recording_ != nullptr) {
    recording_->push_back({function, SlotOf(Component(handle)), args, what});
    if (err != nullptr) *err = 0;
    return 1;
  }
  // KeepBefore has already set err here, so the caller sees the failed read as a failure of its
  // write.
  if (read && !KeepBefore(handle, Key(function, Component(handle), item), what, read, err)) return 0;
  const std::int32_t result = write();
  Noted(handle, function, err, counts);
  return result;
}

void StandWriteJournal::Noted(const void* handle, const char* function, const std::uint32_t* err, bool counts) {
  Returned(handle, function, err);
  // last_ is used up at once, even if the write failed or the journal is paused. An index equal to
  // kept_.size() means no entry; without the reset, a following write that keeps nothing would be
  // credited to this one's entry.
  const std::size_t entry = last_;
  last_ = kept_.size();
  if (paused_ || (err != nullptr && *err != 0)) return;
  // The note stores both flags as they were before this write, so it has to be made before they
  // are set below. A null err counts as success.
  notes_.push_back({entry, entry < kept_.size() && kept_[entry].written, changed_});
  if (counting_ && counts) changed_ = true;
  if (entry < kept_.size()) kept_[entry].written = true;
}

// mark is an earlier size of notes_. This takes back the bookkeeping alone and sends nothing to
// the stand. Going from newest to oldest matters: three writes to a fresh entry noted false, true,
// true, and undoing them backwards ends at false, the state at the mark.
void StandWriteJournal::UndoSince(std::size_t mark) {
  while (notes_.size() > mark) {
    const Note& note = notes_.back();
    if (note.entry < kept_.size()) kept_[note.entry].written = note.entryWasWritten;
    changed_ = note.wasChanged;
    notes_.pop_back();
  }
}

// Gives the writes that PutBack would send, in the same order, but leaves the journal as it is.
// failures may be null; settings without an old value are then left out silently.
std::vector<qzsetup::SettingWrite> StandWriteJournal::PutBackWrites(std::vector<Failure>* failures) {
  std::vector<qzsetup::SettingWrite> writes;
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    // An entry without a successful write on its account needs no restoring, for instance when the
    // old value was read but the write then failed.
    if (!it->written) continue;
    if (!it->putBack) {
      if (failures != nullptr)
        failures->push_back({it->what, "it could not be read before it was changed (" + it->why + ")"});
      continue;
    }
    writes.push_back({FunctionOf(it->key), SlotOf(it->component), *it->putBack, it->what});
  }
  return writes;
}

std::vector<StandWriteJournal::Failure> StandWriteJournal::PutBack() {
  std::vector<Failure> failures;
  // Goes backwards, so the setting kept last is restored first.
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    if (!it->written) continue;
    if (!it->putBack) {
      failures.push_back({it->what, "it could not be read before it was changed (" + it->why + ")"});
      continue;
    }
    const qzsetup::SettingWrite write{FunctionOf(it->key), SlotOf(it->component), *it->putBack, it->what};
    std::uint32_t err = 0;
    Apply(write, &err);
    // With no handle for the slot, Apply made no call at all, so an error record fetched now would
    // belong to something else; this case gets a text of its own.
    if (err != 0)
      failures.push_back({write.what, HandleOfSlot(write.slot) == nullptr ? "its unit is no longer open"
                                                                          : TakeErrorText()});
  }
  // The entries go even if some could not be restored, so a second PutBack would send nothing; the
  // returned list is the one account of what failed.
  Clear();
  return failures;
}

void StandWriteJournal::Apply(const qzsetup::SettingWrite& write, std::uint32_t* err) {
  void* handle = HandleOfSlot(write.slot);
  if (handle == nullptr) {
    if (err != nullptr) *err = 1;
    return;
  }
  // Through this journal, so that a lost line's episodes are followed,
  // without keeping or noting anything.
  std::vector<qzsetup::SettingWrite>* recording = recording_;
  const bool paused = paused_;
  // Without this the write would land in the recording list instead of on the stand. Pausing makes
  // KeepBefore and Noted stop early, so a restore does not become a change itself, while Returned
  // still runs. Both states are put back afterwards.
  recording_ = nullptr;
  paused_ = true;
  qzsetup::ApplySettingWrite(*this, handle, write, err);
  paused_ = paused;
  recording_ = recording;
}

// The name belongs to the component number, not to the address, so it stays valid when Rebind
// moves the unit. Null handles are skipped, as a unit that is not open has no number.
void StandWriteJournal::NameUnits(const std::vector<std::pair<const void*, std::string>>& units) {
  for (const auto& [handle, slot] : units)
    if (handle != nullptr) slots_[Component(handle)] = slot;
}

// A unit without a name gets a stand-by slot such as "#4". HandleOfSlot compares with the result
// of this method, so such a slot finds its handle too.
std::string StandWriteJournal::SlotOf(std::size_t component) const {
  const auto named = slots_.find(component);
  return named != slots_.end() ? named->second : "#" + std::to_string(component);
}

void* StandWriteJournal::HandleOfSlot(const std::string& slot) const {
  for (const auto& [component, handle] : handles_)
    if (SlotOf(component) == slot) return handle;
  return nullptr;
}

// Numbers are given at first sight and not used twice, so the keys and entries built on them
// outlive the handle. Rebind ties a number to its new address.
std::size_t StandWriteJournal::Component(const void* handle) {
  const auto known = components_.find(handle);
  if (known != components_.end()) return known->second;
  const std::size_t component = nextComponent_++;
  components_[handle] = component;
  handles_[component] = const_cast<void*>(handle);
  return component;
}

void StandWriteJournal::Rebind(const std::vector<Reopened>& reopened) {
  // The old addresses are all removed before a new one is entered, because a unit can come back at
  // another's former address. If 1 at A and 2 at B return as 1 at B and 2 at A, a single pass
  // would move 1 to B and then take it for the unit that used to be there.
  std::vector<std::pair<std::size_t, void*>> moved;
  for (const auto& [before, now] : reopened) {
    const auto known = components_.find(before);
    if (known == components_.end()) continue;
    moved.emplace_back(known->second, now);
    handles_.erase(known->second);
    components_.erase(known);
  }
  for (const auto& [component, now] : moved) {
    // A unit that did not open again keeps its entries but has no handle, and PutBack reports it
    // as no longer open.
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

// Component numbers, slot names and the state of a lost line stay. last_ = 0 equals the size of
// the empty kept_ and so again means no entry.
void StandWriteJournal::Clear() {
  kept_.clear();
  notes_.clear();
  keys_.clear();
  last_ = 0;
  changed_ = false;
}

// ---- the stand

namespace {

std::string N(std::int32_t value) { return std::to_string(value); }

}  // namespace

std::int32_t StandWriteJournal::KyrSetStandUserSettings(KyrHandle* handle, std::int32_t setting, std::uint32_t* err) {
  // The read returns its value in the same order as the setter's own arguments, because both go
  // through qzsetup::ApplySettingWrite when they are applied later. The other setters keep to this
  // form; one that gains a parameter needs it in both lists.
  return Journaled(handle, "KyrSetStandUserSettings", {}, "the stand's user settings", {N(setting)},
      [this, handle](std::uint32_t* e) -> std::optional<Args> {
        return Args{N(next().KyrGetStandUserSettings(handle, e))};
      },
      [&] { return next().KyrSetStandUserSettings(handle, setting, err); }, err);
}

std::int32_t StandWriteJournal::KyrSetAllTLMethods(KyrHandle* handle, std::int32_t methods, std::uint32_t* err) {
  return Journaled(handle, "KyrSetAllTLMethods", {}, "the stand's contrast methods", {N(methods)},
      [this, handle](std::uint32_t* e) -> std::optional<Args> {
        // The zero does not end up as an old value when the read fails: KeepBefore looks at the
        // error first and then drops what the read returned.
        std::int32_t old = 0;
        next().KyrGetAllTLMethods(handle, &old, e);
        return Args{N(old)};
      },
      [&] { return next().KyrSetAllTLMethods(handle, methods, err); }, err);
}

std::int32_t StandWriteJournal::KyrByPass(KyrHandle* handle, const char* command, const char* params, char* answer,
                                          std::uint32_t* err) {
  // The code and its parameters may be split between the two arguments in any way, so they are
  // joined before the line is examined.
  const std::string line = Text(command) + Text(params);
  const std::string code = line.substr(0, std::min<std::size_t>(line.size(), 5));
  const RawSetting* setting = nullptr;
  for (const RawSetting& s : kRawSettings)
    if (code == s.set) setting = &s;
  if (setting == nullptr) return ForwardingKyrApi::KyrByPass(handle, command, params, answer, err);

  const std::vector<std::string> words = Words(line.substr(code.size()));
  std::string address;
  // Takes just the words that say which setting is meant. For "82031" with " 2 5 1" the address is
  // " 2 5" and the item "82031 2 5", so a write to another address gets an entry of its own. A
  // line with too few words gives a shorter address.
  for (std::size_t i = 0; i < setting->addressWords && i < words.size(); ++i) address += " " + words[i];
  return Journaled(handle, "KyrByPass", code + address, setting->what, {Text(command), Text(params)},
      [this, handle, setting, address](std::uint32_t* e) -> std::optional<Args> {
        char old[kAnswerSize] = {};
        // Settings of the stand as a whole have no address, and their read is sent with null
        // parameters instead of an empty text.
        next().KyrByPass(handle, setting->read, address.empty() ? nullptr : address.c_str(), old, e);
        std::string value = BufferText(old, sizeof old);
        if (!setting->answerHasAddress) value = address + value;
        return Args{setting->set, value};
      },
      [&] { return next().KyrByPass(handle, command, params, answer, err); }, err);
}

// ---- focus drive

std::int32_t StandWriteJournal::ZdrSelectUnits(ZdrHandle* zdr, const char* unit, std::uint32_t* err) {
  const std::int32_t result = ForwardingKyrApi::ZdrSelectUnits(zdr, unit, err);
  // The unit is remembered after a successful selection alone, since a refused one leaves the
  // thresholds in the former unit.
  if (err == nullptr || *err == 0) units_[zdr] = Text(unit);
  return result;
}

// A threshold is kept with the unit it was read in and put back in it.
std::optional<StandWriteJournal::Args> StandWriteJournal::KeepThreshold(ZdrHandle* zdr, ThresholdGet get,
                                                                        std::uint32_t* err) {
  // The getter comes as a member pointer, so both thresholds share this code. A drive whose unit
  // was not selected through this journal gets an empty unit text.
  const std::int32_t old = (next().*get)(zdr, err);
  return Args{N(old), units_[zdr]};
}

std::int32_t StandWriteJournal::ZdrSetLowThreshold(ZdrHandle* zdr, std::int32_t threshold, std::uint32_t* err) {
  return Journaled(zdr, "ZdrSetLowThreshold", {}, "the focus drive's lower threshold", {N(threshold), units_[zdr]},
      [this, zdr](std::uint32_t* e) { return KeepThreshold(zdr, &qz::KyrApi::ZdrGetLowThreshold, e); },
      [&] { return next().ZdrSetLowThreshold(zdr, threshold, err); }, err);
}

std::int32_t StandWriteJournal::ZdrSetUpperThreshold(ZdrHandle* zdr, std::int32_t threshold, std::uint32_t* err) {
  return Journaled(zdr, "ZdrSetUpperThreshold", {}, "the focus drive's upper threshold", {N(threshold), units_[zdr]},
      [this, zdr](std::uint32_t* e) { return KeepThreshold(zdr, &qz::KyrApi::ZdrGetUpperThreshold, e); },
      [&] { return next().ZdrSetUpperThreshold(zdr, threshold, err); }, err);
}

// ---- nosepiece

std::int32_t StandWriteJournal::TurSetOperMode(TurHandle* tur, std::int32_t mode, std::uint32_t* err) {
  // The final false keeps this write from setting changed_: the mode is kept and put back like
  // other settings, but does not count as a change of the setup. The immersion mode below is
  // treated alike.
  return Journaled(tur, "TurSetOperMode", {}, "the nosepiece's operating mode", {N(mode)},
      [this, tur](std::uint32_t* e) -> std::optional<Args> { return Args{N(next().TurGetOperMode(tur, e))}; },
      [&] { return next().TurSetOperMode(tur, mode, err); }, err, false);
}

std::int32_t StandWriteJournal::TurSetImmDryMode(TurHandle* tur, std::int32_t mode, std::uint32_t* err) {
  return Journaled(tur, "TurSetImmDryMode", {}, "the nosepiece's immersion mode", {N(mode)},
      [this, tur](std::uint32_t* e) -> std::optional<Args> { return Args{N(next().TurGetImmDryMode(tur, e))}; },
      [&] { return next().TurSetImmDryMode(tur, mode, err); }, err, false);
}

std::int32_t StandWriteJournal::TurSetLensPosData(TurHandle* tur, std::int32_t source, std::int32_t position,
                                                  const char* key, std::int32_t value, std::uint32_t* err) {
  const std::string name = Text(key);
  // The field name is part of the item, so each field of an objective has its own old value:
  // source 2, position 3 and field "F" give "2 3 F".
  const std::string item = Item(source, position) + " " + name;
  const std::string what = "\"" + name + "\" of objective " + std::to_string(position) +
                           (source == 2 ? " on the stand" : " in the nosepiece's data");
  return Journaled(tur, "TurSetLensPosData", item, what, {N(source), N(position), name, N(value)},
      OnTheStand(source, [this, tur, source, position, name](std::uint32_t* e) -> std::optional<Args> {
        std::int32_t old = 0;
        next().TurGetLensPosData(tur, source, position, name.c_str(), &old, e);
        return Args{N(source), N(position), name, N(old)};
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
      {N(source), N(position), name, N(v1), N(v2), N(v3), N(v4), N(v5)},
      OnTheStand(source, [this, tur, source, position, name](std::uint32_t* e) -> std::optional<Args> {
        // The five values share one key and are read, kept and put back together, even if the
        // write changes one of them.
        std::array<std::int32_t, 5> old{};
        next().TurGetLensPosDataCM(tur, source, position, name.c_str(), &old[0], &old[1], &old[2], &old[3], &old[4],
                                   e);
        return Args{N(source), N(position), name, N(old[0]), N(old[1]), N(old[2]), N(old[3]), N(old[4])};
      }),
      [&] { return next().TurSetLensPosDataCM(tur, source, position, key, v1, v2, v3, v4, v5, err); }, err);
}

// ---- IC turret, stage, tube, tube optic

std::int32_t StandWriteJournal::IctSetPosData(IctHandle* ict, std::int32_t source, std::int32_t position,
                                              std::int32_t code, std::uint32_t* err) {
  // The source is part of the item, so the same position on the stand and in the data file is not
  // mixed up.
  return Journaled(ict, "IctSetPosData", Item(source, position),
                   "the prism of IC turret position " + std::to_string(position), {N(source), N(position), N(code)},
      OnTheStand(source, [this, ict, source, position](std::uint32_t* e) -> std::optional<Args> {
        std::int32_t old = 0;
        next().IctGetPosData(ict, source, position, &old, e);
        return Args{N(source), N(position), N(old)};
      }),
      [&] { return next().IctSetPosData(ict, source, position, code, err); }, err);
}

std::int32_t StandWriteJournal::StgSetSpeed(StgHandle* handle, std::int32_t x, std::int32_t y, std::uint32_t* err) {
  // One call sets both axes, so both old speeds are kept as a pair.
  return Journaled(handle, "StgSetSpeed", {}, "the stage's speed", {N(x), N(y)},
      [this, handle](std::uint32_t* e) -> std::optional<Args> {
        std::int32_t oldX = 0;
        std::int32_t oldY = 0;
        next().StgGetSpeed(handle, &oldX, &oldY, e);
        return Args{N(oldX), N(oldY)};
      },
      [&] { return next().StgSetSpeed(handle, x, y, err); }, err);
}

std::int32_t StandWriteJournal::StgSetFactor(StgHandle* handle, std::int32_t x, std::int32_t y, std::uint32_t* err) {
  return Journaled(handle, "StgSetFactor", {}, "the stage's motor type and spindle pitch", {N(x), N(y)},
      [this, handle](std::uint32_t* e) -> std::optional<Args> {
        std::int32_t oldX = 0;
        std::int32_t oldY = 0;
        // 0: the stage does not report its factor.
        if (next().StgGetFactor(handle, &oldX, &oldY, e) == 0) return std::nullopt;
        return Args{N(oldX), N(oldY)};
      },
      [&] { return next().StgSetFactor(handle, x, y, err); }, err);
}

// The tube's magnification factor and exits live in the tube's data file,
// which the restore puts back whole: noted, not kept.
std::int32_t StandWriteJournal::TubSetMagFactor(TubHandle* handle, std::int32_t position, std::uint32_t* err) {
  // The empty read skips KeepBefore, and Noted makes a note without an entry. The write can still
  // set changed_, although PutBack has nothing to send for it.
  return Journaled(handle, "TubSetMagFactor", {}, "the tube's magnification factor", {N(position)}, {},
                   [&] { return next().TubSetMagFactor(handle, position, err); }, err);
}

std::int32_t StandWriteJournal::TubSetExitData(TubHandle* handle, const char* exit, const char* field,
                                               const char* value, std::uint32_t* err) {
  return Journaled(handle, "TubSetExitData", {}, "\"" + Text(field) + "\" of the tube exit " + Text(exit),
                   {Text(exit), Text(field), Text(value)}, {},
                   [&] { return next().TubSetExitData(handle, exit, field, value, err); }, err);
}

// While recording, creation is listed in call order, ahead of the TubSetExitData writes that fill
// the new exit.
std::int32_t StandWriteJournal::TubCreateNewExit(TubHandle* handle, const char* exit, std::uint32_t* err) {
  return Journaled(handle, "TubCreateNewExit", {}, "the tube exit " + Text(exit), {Text(exit)}, {},
                   [&] { return next().TubCreateNewExit(handle, exit, err); }, err);
}

std::int32_t StandWriteJournal::TubDeleteExit(TubHandle* handle, const char* exit, std::uint32_t* err) {
  return Journaled(handle, "TubDeleteExit", {}, "the tube exit " + Text(exit), {Text(exit)}, {},
                   [&] { return next().TubDeleteExit(handle, exit, err); }, err);
}

std::int32_t StandWriteJournal::TopSetCurrentPos(TopHandle* handle, std::int32_t position, std::uint32_t* err) {
  return Journaled(handle, "TopSetCurrentPos", {}, "the tube optic's position", {N(position)},
      [this, handle](std::uint32_t* e) -> std::optional<Args> { return Args{N(next().TopGetCurrentPos(handle, e))}; },
      [&] { return next().TopSetCurrentPos(handle, position, err); }, err);
}

// ---- fluorescence, transmitted light

std::int32_t StandWriteJournal::FloSetPosName(FloHandle* flo, std::int32_t source, std::int32_t pos, const char* name,
                                              std::uint32_t* err) {
  return Journaled(flo, "FloSetPosName", Item(source, pos), "the name of filter cube " + std::to_string(pos),
      {N(source), N(pos), Text(name)},
      OnTheStand(source, [this, flo, source, pos](std::uint32_t* e) -> std::optional<Args> {
        char old[kTextSize] = {};
        next().FloGetPosName(flo, source, pos, old, sizeof old, e);
        return Args{N(source), N(pos), BufferText(old, sizeof old)};
      }),
      [&] { return next().FloSetPosName(flo, source, pos, name, err); }, err);
}

std::int32_t StandWriteJournal::FloSetPosDescription(FloHandle* flo, std::int32_t pos, const char* text,
                                                     std::uint32_t* err) {
  // The call has no source parameter, so the position alone is the item and the old text is read
  // each time a new position is written.
  return Journaled(flo, "FloSetPosDescription", std::to_string(pos),
                   "the description of filter cube " + std::to_string(pos), {N(pos), Text(text)},
      [this, flo, pos](std::uint32_t* e) -> std::optional<Args> {
        char old[kTextSize] = {};
        next().FloGetPosDescription(flo, pos, old, sizeof old, e);
        return Args{N(pos), BufferText(old, sizeof old)};
      },
      [&] { return next().FloSetPosDescription(flo, pos, text, err); }, err);
}

std::int32_t StandWriteJournal::TrdSetTopLensType(TrdHandle* trd, std::int32_t type, std::uint32_t* err) {
  return Journaled(trd, "TrdSetTopLensType", {}, "the condenser's top lens", {N(type)},
      [this, trd](std::uint32_t* e) -> std::optional<Args> { return Args{N(next().TrdGetTopLensType(trd, e))}; },
      [&] { return next().TrdSetTopLensType(trd, type, err); }, err);
}

std::int32_t StandWriteJournal::TrdSetCondDiskPosFiltername(TrdHandle* trd, std::int32_t source, std::int32_t pos,
                                                            const char* name, std::uint32_t* err) {
  const std::string what =
      "the name of condenser disc position " + std::to_string(pos) + (source == 2 ? " on the stand" : "");
  // As with the filter cube names, a write to source 1 is noted without a read, and one to another
  // source keeps the old name first.
  return Journaled(trd, "TrdSetCondDiskPosFiltername", Item(source, pos), what, {N(source), N(pos), Text(name)},
      OnTheStand(source, [this, trd, source, pos](std::uint32_t* e) -> std::optional<Args> {
        char old[kTextSize] = {};
        next().TrdGetCondDiskPosFiltername(trd, source, pos, old, sizeof old, e);
        return Args{N(source), N(pos), BufferText(old, sizeof old)};
      }),
      [&] { return next().TrdSetCondDiskPosFiltername(trd, source, pos, name, err); }, err);
}

}  // namespace sundrell
