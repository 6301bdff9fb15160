/*
 * Keeps a table of disc hole names for each condenser head and exchanges it with the stand. A load
 * marks every entry as not read, then clears the mark on names that arrive; SetDescription clears
 * it too, and a save skips whatever is still marked. The table accessors check their indexes, and
 * the stand operations return early without an owner. Kyr() and Report() dereference owner_
 * unchecked, so new code has to test it before calling them.
 */
#include "app_common/procedures/condenser_settings.h"

#include <algorithm>
#include <array>

#include "ZOV/stand_link/commands/current_stand_commands.h"
#include "app_common/procedures/disc_names.h"
#include "logical_microscope/server_contract.h"
#include "platform/text.h"

namespace qz {

namespace {

// Includes the terminator: a loaded name keeps at most 11 characters.
constexpr std::int32_t kDiscNameSize = 12;
constexpr std::size_t kAnswerSize = 256;
// Also used as an array index, so it must stay below kCondensorHoleCount.
constexpr int kLastHole = 6;

bool IsHead(int head) { return head >= 0 && head < kCondensorHeadCount; }
bool IsHole(int hole) { return hole >= 0 && hole < kCondensorHoleCount; }

}  // namespace

// Any unlisted code, 0 and negative ones included, becomes head 6. The way back is not exact: code
// 7 gives head 6, which TopLensTypeOfCondensorHead turns into 0.
int CondensorHeadOfTopLensType(int code) {
  switch (code) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 100: return 4;
    case 101: return 5;
    default: return 6;
  }
}

// Heads 0 and 6 both give 0, as does an index outside the table.
int TopLensTypeOfCondensorHead(int head) {
  switch (head) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 100;
    case 5: return 101;
    default: return 0;
  }
}

// Fresh entries count as read, so a save straight after a reset writes these texts. The links and
// toldNotSaved_ are left as they are.
void CUJO2CondensorSettings::Reset() {
  for (auto& head : entries_) {
    head.fill(CondensorDiscEntry{});
    if (wizardTexts_) {
      for (CondensorDiscEntry& hole : head) hole.Description = "-E-";
      head[1].Description = "BF";
    } else {
      head[kLastHole].Description = "BF";
    }
  }
  selectedHead_ = 0;
  headNotRead_ = false;
  refreshPending_ = true;
}

CUJO2CondensorSettings& CUJO2CondensorSettings::operator=(const CUJO2CondensorSettings& other) {
  // Without this test Reset would wipe the source before it is copied.
  if (&other == this) return *this;
  Reset();
  // NotRead travels inside each entry, so together with headNotRead_ the copy holds back the same
  // names from a save as its source does.
  for (int head = 0; head < kCondensorHeadCount; ++head)
    for (int hole = 1; hole <= kLastHole; ++hole) entries_[head][hole] = other.entries_[head][hole];
  selectedHead_ = other.selectedHead_;
  headNotRead_ = other.headNotRead_;
  return *this;
}

// NotRead and headNotRead_ are not compared: two equal tables can still differ in what a save
// would write.
bool CUJO2CondensorSettings::operator==(const CUJO2CondensorSettings& other) const {
  for (int head = 0; head < kCondensorHeadCount; ++head) {
    for (int hole = 1; hole <= kLastHole; ++hole) {
      const CondensorDiscEntry& a = entries_[head][hole];
      const CondensorDiscEntry& b = other.entries_[head][hole];
      if (a.Description != b.Description || a.Number != b.Number || a.AperturIris != b.AperturIris ||
          a.Polarisator != b.Polarisator)
        return false;
    }
  }
  return selectedHead_ == other.selectedHead_;
}

void CUJO2CondensorSettings::SetLinks(Ujo2Owner* owner, qzui::MessageBoxes* messages) {
  owner_ = owner;
  messages_ = messages;
}

const CondensorDiscEntry& CUJO2CondensorSettings::Entry(int head, int hole) const {
  // Static, so the returned reference stays valid after the call; a bad index reads as "-", -1,
  // 100 and false.
  static const CondensorDiscEntry reset;
  return IsHead(head) && IsHole(hole) ? entries_[head][hole] : reset;
}

CondensorDiscEntry* CUJO2CondensorSettings::MutableEntry(int head, int hole) {
  return IsHead(head) && IsHole(hole) ? &entries_[head][hole] : nullptr;
}

std::string CUJO2CondensorSettings::GetDescription(int head, int hole) const { return Entry(head, hole).Description; }

void CUJO2CondensorSettings::SetDescription(int head, int hole, const std::string& text) {
  if (CondensorDiscEntry* e = MutableEntry(head, hole)) {
    e->Description = text;
    e->NotRead = false;
  }
}

int CUJO2CondensorSettings::GetNumber(int head, int hole) const { return Entry(head, hole).Number; }

// Unlike SetDescription, this leaves NotRead alone, so choosing a number does not release the name
// for saving.
void CUJO2CondensorSettings::SetNumber(int head, int hole, int number) {
  if (CondensorDiscEntry* e = MutableEntry(head, hole)) e->Number = number;
}

int CUJO2CondensorSettings::GetAperturIris(int head, int hole) const { return Entry(head, hole).AperturIris; }

void CUJO2CondensorSettings::SetAperturIris(int head, int hole, int percent) {
  if (CondensorDiscEntry* e = MutableEntry(head, hole)) e->AperturIris = percent;
}

bool CUJO2CondensorSettings::GetPolarisator(int head, int hole) const { return Entry(head, hole).Polarisator; }

void CUJO2CondensorSettings::SetPolarisator(int head, int hole, bool in) {
  if (CondensorDiscEntry* e = MutableEntry(head, hole)) e->Polarisator = in;
}

// Names come from the stand while the component runs with its server, else
// from its data file.
int CUJO2CondensorSettings::NameSource() {
  std::uint32_t err = 0;
  return Kyr().TrdGetHardwareMode(owner_->Trdiamod(), &err) != 0 ? 2 : 1;
}

// The preset stands wherever the call leaves an output untouched. Load and save pass 1, which then
// means hole 1 only; the position getters pass 0.
std::pair<int, int> CUJO2CondensorSettings::DiscRange(int preset, bool report) {
  std::int32_t lowest = preset;
  std::int32_t highest = preset;
  std::uint32_t err = 0;
  Kyr().TrdGetCondDiskMinMaxPos(owner_->Trdiamod(), &lowest, &highest, &err);
  if (err != 0 && report) Report();
  return {lowest, highest};
}

void CUJO2CondensorSettings::LoadFromMicroscope() {
  if (owner_ == nullptr || owner_->Trdiamod() == nullptr) return;
  TrdHandle* trd = owner_->Trdiamod();
  const int source = NameSource();
  // Only what this load reads whole is the stand's: every other name is
  // kept apart until the user chooses one.
  for (auto& row : entries_)
    for (CondensorDiscEntry& e : row) e.NotRead = true;
  // Forgetting the last notice lets the next save warn again, even about the same holes.
  toldNotSaved_.clear();
  std::uint32_t err = 0;
  const int code = Kyr().TrdGetTopLensType(trd, &err);
  if (err != 0) {
    Report();
    selectedHead_ = 0;
    // Makes the next save skip the top lens; head 0 would otherwise be written to the stand as
    // type 0.
    headNotRead_ = true;
    return;
  }
  headNotRead_ = false;
  selectedHead_ = CondensorHeadOfTopLensType(code);
  const auto [lowest, highest] = DiscRange(1, false);
  // Such a code selects head 6 but reads no names: its entries keep their texts and stay marked.
  if (code <= 0) return;
  // Clamped to the table: a reported range of 0 to 8 reads holes 1 to 6.
  for (int hole = std::max(lowest, 1); hole <= std::min(highest, kLastHole); ++hole) {
    std::array<char, kDiscNameSize> name{};
    Kyr().TrdGetCondDiskPosFiltername(trd, source, hole, name.data(), kDiscNameSize, &err);
    name.back() = '\0';
    CondensorDiscEntry& e = entries_[selectedHead_][hole];
    // A reply of blanks only also turns into "-?-" but counts as read, unlike a failed one.
    e.Description = err != 0 ? "-?-" : DiscNameWithoutBlanks(name.data());
    e.NotRead = err != 0;
  }
  // Catches the holes outside the reported range. With a range of 1 to 4, holes 5 and 6 are still
  // marked and lose their old text here; other heads keep theirs.
  for (int hole = 1; hole <= kLastHole; ++hole)
    if (entries_[selectedHead_][hole].NotRead) entries_[selectedHead_][hole].Description = "-?-";
}

void CUJO2CondensorSettings::TellNotSaved(const std::string& holes, bool head) {
  if (messages_ == nullptr) return;
  // The comma separates holes in the list, so "3" gets the singular wording and "3, 5" the plural.
  const bool one = holes.find(',') == std::string::npos;
  qzui::MessageRequest request;
  request.text = std::string(head ? "The condensor head could not be read from the microscope and is not saved. " : "") +
                 (one ? "The name of condensor disc position " : "The names of condensor disc positions ") + holes +
                 " could not be read from the microscope and " + (one ? "is" : "are") +
                 " not saved: the microscope keeps its own. Choose " + (one ? "one" : "them") +
                 " on the turret page to save " + (one ? "it." : "them.");
  request.icon = qzui::MessageIcon::Warning;
  messages_->Show(request);
}

// The question comes before the stand is checked, and without message boxes a save that has to ask
// ends there. A failed write is reported and the remaining holes are still written.
void CUJO2CondensorSettings::SaveToMicroscope() {
  if (asksBeforeSaving_) {
    if (messages_ == nullptr) return;
    qzui::MessageRequest request;
    request.text = "Would you like to save your condensor settings within the microscope?";
    request.buttons = qzui::MessageButtons::YesNo;
    request.icon = qzui::MessageIcon::Question;
    if (messages_->Show(request) != qzui::MessageResult::Yes) return;
  }
  if (owner_ == nullptr || owner_->Trdiamod() == nullptr || !owner_->IsUjo2Stand()) return;
  TrdHandle* trd = owner_->Trdiamod();
  const int source = NameSource();
  std::uint32_t err = 0;
  if (!headNotRead_) {
    Kyr().TrdSetTopLensType(trd, TopLensTypeOfCondensorHead(selectedHead_), &err);
    if (err != 0) Report();
  }
  const auto [lowest, highest] = DiscRange(1, true);
  // SetCondensorHead stores any value, so an index outside the table falls back to row 0 here.
  const int head = IsHead(selectedHead_) ? selectedHead_ : 0;
  std::string kept;
  for (int hole = std::max(lowest, 1); hole <= std::min(highest, kLastHole); ++hole) {
    if (entries_[head][hole].NotRead) {
      kept += (kept.empty() ? "" : ", ") + std::to_string(hole);
      continue;
    }
    // An emptied description is sent as "-?-", never as an empty name.
    const std::string name = DiscNameWithoutBlanks(entries_[head][hole].Description);
    Kyr().TrdSetCondDiskPosFiltername(trd, source, hole, name.c_str(), &err);
    if (err != 0) Report();
  }
  // Told once per load: the setup wizard saves at every choice.
  if (!kept.empty() && kept != toldNotSaved_) TellNotSaved(kept, headNotRead_);
  // Stored even when empty, so holes held back later are announced again. After "3, 5" was told,
  // choosing a name for 3 leaves "5", which differs and is told once more.
  toldNotSaved_ = kept;
}

// Asks through the stand handle with a raw command, so the module to blame for an error has to be
// named explicitly.
int CUJO2CondensorSettings::MicGetCondensorDiscPos() {
  if (owner_ == nullptr) return 0;
  std::array<char, kAnswerSize> answer{};
  std::uint32_t err = 0;
  Kyr().KyrByPass(owner_->Stand(), qzcmd::condenser::kPosition, nullptr, answer.data(), &err);
  if (err != 0) Report(qz::server::kTypeTrdiamod);
  answer.back() = '\0';
  return plat::ParseInt32(answer.data());
}

int CUJO2CondensorSettings::MicGetCondDiskMinPos() {
  if (owner_ == nullptr || owner_->Trdiamod() == nullptr) return 0;
  return DiscRange(0, true).first;
}

int CUJO2CondensorSettings::MicGetCondDiskMaxPos() {
  if (owner_ == nullptr || owner_->Trdiamod() == nullptr) return 0;
  return DiscRange(0, true).second;
}

// Each limit is a separate read from the stand. The upper limit is applied last and wins if the
// two ever contradict: with limits 1 and 6, position 9 becomes 6.
void CUJO2CondensorSettings::MicSetCondDiskPos(int position) {
  if (owner_ == nullptr || owner_->Trdiamod() == nullptr) return;
  position = std::max(position, MicGetCondDiskMinPos());
  position = std::min(position, MicGetCondDiskMaxPos());
  std::uint32_t err = 0;
  Kyr().TrdSetCondDiskPos(owner_->Trdiamod(), position, &err);
  if (err != 0) Report();
}

void CUJO2CondensorSettings::MicSetPolarizer(int in) {
  if (owner_ == nullptr || owner_->Trdiamod() == nullptr) return;
  std::uint32_t err = 0;
  // Only exactly 1 is sent as 1; 2 or -1 is sent as 0.
  Kyr().TrdSetPolarizerPos(owner_->Trdiamod(), in == 1 ? 1 : 0, &err);
  if (err != 0) Report();
}

int CUJO2CondensorSettings::MicGetApertureUpperPos() {
  apertureLimits_.Read(owner_);
  return apertureLimits_.Largest();
}

int CUJO2CondensorSettings::MicGetApertureLowerPos() {
  apertureLimits_.Read(owner_);
  return apertureLimits_.Smallest();
}

void CUJO2CondensorSettings::MicSetAperturePos(int position) {
  if (owner_ == nullptr || owner_->Trdiamod() == nullptr) return;
  // Lower limit first, then upper, as in MicSetCondDiskPos.
  position = std::max(position, MicGetApertureLowerPos());
  position = std::min(position, MicGetApertureUpperPos());
  std::uint32_t err = 0;
  Kyr().TrdSetApertureDiaPos(owner_->Trdiamod(), position, &err);
  if (err != 0) Report();
}

}  // namespace qz
