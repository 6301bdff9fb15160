// The fluorescence setup pages, the filter cube list page and the
// fluorochrome list page.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

#include "control/kit_stand_change.h"
#include "control/sheets/fluorescence/fluorescence_sheet.h"
#include "control/shell/deletion_question.h"
#include "control/stand_setup_data.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace pelvoran {

namespace {

// Reads one value of an INI file. The size counts the terminator, so 255 yields at most 254
// characters and longer values are cut. The returned count bounds the string, and def comes back
// when the key or section is absent.
std::string Profile(const std::string& path, const std::string& section, const std::string& key, const char* def,
                    std::uint32_t size) {
  std::vector<char> buf(size, '\0');
  const std::uint32_t n =
      plat::GetPrivateProfileString(section.c_str(), key.c_str(), def, buf.data(), size, path.c_str());
  return std::string(buf.data(), n);
}

// Entry keys count from 1: E1, E2 and so on, next to the count under "NoE".
std::string Key(int i) { return "E" + std::to_string(i); }

// Only blanks are removed, not tabs. A text made of blanks alone becomes empty.
std::string TrimLeft(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

std::string Trim(const std::string& text) {
  std::string t = TrimLeft(text);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

}  // namespace

// Each cube has a section of its own name. The count decides how many entries are read, and a
// missing one is returned as "-" so that the others keep their places: NoE=3 without E2 gives E1,
// "-", E3. A count that is missing or not a number gives an empty list.
std::vector<std::string> ReadFluorochromes(const std::string& path, const std::string& cube) {
  std::vector<std::string> entries;
  const int n = std::atoi(Profile(path, cube, "NoE", "0", 255).c_str());
  for (int i = 1; i <= n; ++i) entries.push_back(Profile(path, cube, Key(i), "-", 255));
  return entries;
}

// ---- Setup pages ----------------------------------------------------------------------

CFLOsetupPage::CFLOsetupPage(int rows) : FluoPage(150), rows_(rows) {
  using namespace floids;
  // The boxes sort their lines, so a line number says nothing about the place in cubeNames or in
  // the list file. The rest of the page therefore works with the text of a line.
  for (int r = 0; r < rows_; ++r) {
    for (qzui::ControlId id : {kCubeBoxes[static_cast<std::size_t>(r)], kFluorochromeBoxes[static_cast<std::size_t>(r)]}) {
      view_.Declare(id, qzui::ControlKind::ComboBox);
      view_.SetSorted(id, true);
    }
  }
  view_.Declare(kHelp, qzui::ControlKind::PushButton);
  view_.SetText(kHelp, "Help");
  view_.SetHandler([this](const qzui::Notification& n) {
    if (n.code == qzui::NotifyCode::Clicked && n.id == kHelp) return ShowHelp();
    if (n.code != qzui::NotifyCode::SelectionChanged) return;
    // Only a new cube needs an answer at once, as it changes the fluorochromes on offer. A choice
    // in a fluorochrome box is picked up by OnKillActive.
    for (int r = 0; r < rows_; ++r)
      if (n.id == kCubeBoxes[static_cast<std::size_t>(r)]) return OnSelchangeCubeBox(r);
  });
}

// Emptying the boxes drops their selections, so a caller has to select again afterwards.
// OnSetActive does so in the same pass; after OnInitDialog the first activation does it.
void CFLOsetupPage::FillCubeBoxes() {
  for (int r = 0; r < rows_; ++r) view_.ResetContent(floids::kCubeBoxes[static_cast<std::size_t>(r)]);
  if (data() == nullptr) return;
  // Each name once: the free slots of the maker's list all read "--".
  std::set<std::string> added;
  for (const std::string& cube : data()->cubeNames) {
    if (!added.insert(cube).second) continue;
    for (int r = 0; r < rows_; ++r) view_.AddString(floids::kCubeBoxes[static_cast<std::size_t>(r)], cube);
  }
}

void CFLOsetupPage::FillFluorochromeBox(const std::string& cube, qzui::ControlId box) {
  if (data() == nullptr) return;
  for (const std::string& entry : ReadFluorochromes(data()->fluorochromeListPath, cube)) view_.AddString(box, entry);
}

// Refills the row's second box with the fluorochromes of the chosen cube and leaves it without a
// selection, because the old description belonged to the old cube. Callers that want to keep a
// description must save it first and set it again with ShowDescription.
void CFLOsetupPage::OnSelchangeCubeBox(int row) {
  const qzui::ControlId cube = floids::kCubeBoxes[static_cast<std::size_t>(row)];
  const qzui::ControlId box = floids::kFluorochromeBoxes[static_cast<std::size_t>(row)];
  view_.ResetContent(box);
  const int sel = view_.CurSel(cube);
  if (sel >= 0) FillFluorochromeBox(view_.ItemText(cube, sel), box);
  view_.SetCurSel(box, -1);
}

void CFLOsetupPage::ShowDescription(qzui::ControlId box, const std::string& text) {
  if (text.empty()) {
    view_.SetCurSel(box, -1);
    return;
  }
  // A description the cube's list does not contain is added to the box, so a text from the stand
  // can be shown and is not lost when the page is saved.
  int f = view_.FindString(box, -1, text);
  if (f < 0) f = view_.AddString(box, text);
  view_.SetCurSel(box, f);
}

CFLOsetupPage::RowChoice CFLOsetupPage::Chosen(int row) const {
  const qzui::ControlId cube = floids::kCubeBoxes[static_cast<std::size_t>(row)];
  const qzui::ControlId box = floids::kFluorochromeBoxes[static_cast<std::size_t>(row)];
  const bool advanced = session() != nullptr && session()->advancedFilterNaming != 0;
  const int s = view_.CurSel(cube);
  RowChoice choice;
  if (s == -1 || (s == 0 && !(rows_ == 8 && advanced))) return choice;
  choice.name = view_.ItemText(cube, s);
  const int f = view_.CurSel(box);
  if (f >= 0) choice.description = view_.ItemText(box, f);
  return choice;
}

void CFLOsetupPage::OnInitDialog() {
  firstActivation_ = 1;
  // One empty choice for each row: OnKillActive indexes shown_ by row, so it must have its full
  // size before the page can be left.
  shown_.assign(static_cast<std::size_t>(rows_), RowChoice{});
  FillCubeBoxes();
}

// Brings the page in line with the stand. The rows are set only at the first activation or after
// the cube list changed; otherwise the selections stay as they were. A change in the fluorochrome
// lists is handled after that, since it needs the cubes already selected.
void CFLOsetupPage::OnSetActive() {
  CStandSetupData* d = data();
  if (d == nullptr) return;
  d->LoadFluoPositionNames();
  d->LoadFluoPositionDescriptions();
  const auto at = [](const std::vector<std::string>& list, int k) {
    return k >= 0 && k < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(k)] : std::string();
  };
  const auto find = [&](qzui::ControlId id, const std::string& prefix) {
    return prefix.empty() ? -1 : view_.FindString(id, -1, prefix);
  };
  // This empties the boxes, so the next block must run under the same flag to select the cubes
  // again.
  if (d->cubeListChanged) FillCubeBoxes();
  if (firstActivation_ || d->cubeListChanged) {
    for (int r = 0; r < rows_; ++r) {
      const qzui::ControlId cube = floids::kCubeBoxes[static_cast<std::size_t>(r)];
      const qzui::ControlId box = floids::kFluorochromeBoxes[static_cast<std::size_t>(r)];
      const int k = find(cube, at(d->positionNames, r));
      view_.SetCurSel(cube, k == -1 ? 0 : k);
      if (k > 0) OnSelchangeCubeBox(r);
      else view_.ResetContent(box);
      ShowDescription(box, at(d->positionDescriptions, r));
      // The comparison value is taken from the controls and not from the data. A stand name the
      // box could not show is then not mistaken for a change by the user when the page is left.
      shown_[static_cast<std::size_t>(r)] = Chosen(r);
    }
  }
  firstActivation_ = 0;
  d->cubeListChanged = 0;
  if (d->fluorochromeListChanged) {
    for (int r = 0; r < rows_; ++r) {
      const qzui::ControlId box = floids::kFluorochromeBoxes[static_cast<std::size_t>(r)];
      // The text is saved because the next call empties the box. ShowDescription then restores it,
      // even if the entry has just been deleted from the list. shown_ is left alone, so a change
      // not yet saved still counts as one.
      const std::string t = view_.CurSel(box) >= 0 ? view_.ItemText(box, view_.CurSel(box)) : std::string();
      OnSelchangeCubeBox(r);
      ShowDescription(box, t);
    }
    d->fluorochromeListChanged = 0;
  }
}

// Saves when the page is left, and only the rows that differ from shown_. The return value is true
// on each path, so leaving the page is never held back.
bool CFLOsetupPage::OnKillActive() {
  CStandSetupData* d = data();
  if (d == nullptr || session() == nullptr) return true;
  // The lists are only ever lengthened, so that the row index below is valid; further positions
  // are kept.
  if (static_cast<int>(d->positionNames.size()) < rows_) d->positionNames.resize(static_cast<std::size_t>(rows_));
  if (static_cast<int>(d->positionDescriptions.size()) < rows_)
    d->positionDescriptions.resize(static_cast<std::size_t>(rows_));
  std::vector<int> names, descriptions;
  for (int r = 0; r < rows_; ++r) {
    const RowChoice now = Chosen(r);
    RowChoice& shown = shown_[static_cast<std::size_t>(r)];
    if (now.name != shown.name) {
      d->positionNames[static_cast<std::size_t>(r)] = now.name;
      // The save expects position numbers from 1: a new cube in row index 2 is listed as 3. Names
      // and descriptions are listed apart, so changing only the fluorochrome does not write the
      // cube name.
      names.push_back(r + 1);
    }
    if (now.description != shown.description) {
      d->positionDescriptions[static_cast<std::size_t>(r)] = now.description;
      descriptions.push_back(r + 1);
    }
    shown = now;
  }
  if (names.empty() && descriptions.empty()) return true;
  qzui::ScopedWaitCursor wait(session()->ui().waitCursor);
  d->SaveFluoPositions(names, descriptions);
  return true;
}

// ---- Filter cube list ---------------------------------------------------------------

CFLOcube::CFLOcube() : FluoPage(155) {
  using namespace floids;
  view_.Declare(kCubeList, qzui::ControlKind::ListBox);
  view_.SetSorted(kCubeList, true);
  view_.Declare(kAlias, qzui::ControlKind::Edit);
  for (qzui::ControlId id : kCubeTexts) view_.Declare(id, qzui::ControlKind::Edit);
  view_.Declare(kDazzleCheck, qzui::ControlKind::CheckBox);
  view_.Declare(kNewGroup, qzui::ControlKind::Static);
  for (qzui::ControlId id : {kDelete, kCreate, kClearFields, kAdd, kHelp}) view_.Declare(id, qzui::ControlKind::PushButton);
  view_.SetText(kDelete, "Delete from list");
  view_.SetText(kCreate, "Create");
  view_.SetText(kClearFields, "Clear fields");
  view_.SetText(kAdd, "Add to list");
  view_.SetText(kHelp, "Help");
  view_.SetText(kNewGroup, kNewGroupTitle);
  view_.SetText(kDazzleCheck, "Enable dazzle protection");
  view_.SetHandler([this](const qzui::Notification& n) {
    if (n.id == kCubeList && n.code == qzui::NotifyCode::SelectionChanged) return OnSelchangeCubeList();
    if (n.id == kAlias && n.code == qzui::NotifyCode::EditChanged) return OnAliasTyped();
    if (n.code != qzui::NotifyCode::Clicked) return;
    switch (n.id) {
      case kCreate: OnCreate(); break;
      case kClearFields: OnClearFields(); break;
      case kAdd: OnAddToList(); break;
      case kDelete: OnDeleteFromList(); break;
      case kHelp: ShowHelp(); break;
      default: break;
    }
  });
}

// Reduces the naming setting to the two values this page can handle. Anything else gives -1, with
// which OnCreate and OnDeleteFromList do nothing. Without a session the answer is 0.
int CFLOcube::Scheme() const {
  const int flag = session() != nullptr ? session()->advancedFilterNaming : 0;
  return flag == 0 || flag == 1 ? flag : -1;
}

void CFLOcube::FillCubeList() {
  view_.ResetContent(floids::kCubeList);
  view_.Enable(floids::kDelete, false);  // nothing is selected
  if (data() == nullptr) return;
  const auto& cubes = data()->cubeNames;
  for (std::size_t i = 0; i < cubes.size(); ++i) {
    if (cubes[i].empty() || cubes[i] == kFreeCubeSlot) continue;
    const int line = view_.AddString(floids::kCubeList, cubes[i]);
    view_.SetItemData(floids::kCubeList, line, static_cast<std::int64_t>(i));
  }
}

void CFLOcube::EnableFields() {
  using namespace floids;
  view_.Enable(kAlias, true);
  for (qzui::ControlId id : kCubeTexts) view_.Enable(id, true);
  view_.Enable(kDazzleCheck, true);
  // Scheme 1 allows aliases of 3 characters, the others 4. OnAddToList checks against this value,
  // so the fields must be enabled through here before a cube is added.
  aliasLimit_ = Scheme() == 1 ? 3 : 4;
}

// Locks the form and unticks the check box but leaves the typed texts; ClearFields removes those.
void CFLOcube::DisableFields() {
  using namespace floids;
  view_.Enable(kAlias, false);
  for (qzui::ControlId id : kCubeTexts) view_.Enable(id, false);
  view_.Enable(kDazzleCheck, false);
  view_.SetCheck(kDazzleCheck, 0);
}

void CFLOcube::ClearFields() {
  using namespace floids;
  view_.SetText(kAlias, "");
  for (qzui::ControlId id : kCubeTexts) view_.SetText(id, "");
  view_.SetCheck(kDazzleCheck, 0);
}

void CFLOcube::OnInitDialog() {
  using namespace floids;
  view_.Enable(kAdd, false);
  view_.Enable(kClearFields, false);
  DisableFields();
  FillCubeList();
  view_.SetCurSel(kCubeList, -1);
  view_.Enable(kDelete, false);
}

void CFLOcube::OnSetActive() { FillCubeList(); }

// "Delete from list" follows the selected line: offered for a cube that can
// be deleted, never for a free slot.
void CFLOcube::OnSelchangeCubeList() {
  const int sel = view_.CurSel(floids::kCubeList);
  if (sel < 0 || data() == nullptr) return;
  const auto index = static_cast<std::size_t>(view_.ItemData(floids::kCubeList, sel));
  // The stored index is checked against cubeKinds, which may be shorter than the list of names.
  // Under naming 1 any cube outside a free slot can be deleted, otherwise only a user-defined one.
  const bool userCube = index < data()->cubeKinds.size() && data()->cubeKinds[index] == kCubeUserDefined;
  const bool freeSlot = view_.ItemText(floids::kCubeList, sel) == kFreeCubeSlot;
  view_.Enable(floids::kDelete,
               !freeSlot && (userCube || (session() != nullptr && session()->advancedFilterNaming == 1)));
}

// Finds room for a new cube and opens the form; nothing is written until OnAddToList. Scheme 0
// takes a free user cube name and keeps it in newCube_. Scheme 1 takes a slot from 0 to 40 and
// leaves newCube_ empty, because there the alias becomes the cube's name.
void CFLOcube::OnCreate() {
  using namespace floids;
  CStandSetupData* d = data();
  if (d == nullptr) return;
  const int scheme = Scheme();
  if (scheme == 0) {
    const std::optional<std::string> name = d->GetFreeUserCubeName();
    if (!name) return;  // its failure is shown
    if (name->empty()) return ShowBox(Text(113), Text(112));
    newCube_ = *name;
  } else if (scheme == 1) {
    const int slot = d->FindFreeUserCubeSlot();
    if (slot < 0 || slot > 40) return ShowBox(Text(113), Text(112));
    newCube_.clear();
    freeSlot_ = slot;
  } else {
    return;
  }
  view_.Enable(kAdd, true);
  view_.Enable(kClearFields, true);
  // Create stays off while a cube is being made, so newCube_ and freeSlot_ cannot be replaced
  // under the open form. OnClearFields turns it on again.
  view_.Enable(kCreate, false);
  EnableFields();
  view_.SetCurSel(kCubeList, -1);
  view_.Enable(kDelete, false);
  if (scheme == 0) view_.SetText(kNewGroup, Text(124) + newCube_);
}

void CFLOcube::OnClearFields() {
  using namespace floids;
  ClearFields();
  DisableFields();
  view_.Enable(kAdd, false);
  view_.Enable(kClearFields, false);
  view_.Enable(kCreate, true);
  // No cube is being made: the group's own title, without a dash that
  // names nothing.
  view_.SetText(kNewGroup, kNewGroupTitle);
}

// The alias edit takes capitals only: what it shows is what is stored.
void CFLOcube::OnAliasTyped() {
  const std::string& typed = view_.Text(floids::kAlias);
  const std::string upper = plat::Upper(typed);
  // Writing only on a difference ends the round trip: should setting the text raise EditChanged
  // again, the second pass finds capitals and stops. typed refers to the view's own text and is
  // not used after this.
  if (upper != typed) view_.SetText(floids::kAlias, upper);
}

// Callers must have checked session and data. The loader depends on the number of positions, and
// the flag makes the setup page refill its boxes at its next activation.
void CFLOcube::Reload() {
  CStandSetupData* d = data();
  if (session()->fluorescencePositions == 4) d->LoadFilterCubes();
  else if (session()->fluorescencePositions == 8) d->LoadFilterCubes8();
  FillCubeList();
  d->cubeListChanged = 1;
}

// Checks everything before the first write: the alias for length, all texts for permitted
// characters, then the name for being in use. Each refusal leaves the form as typed so that the
// user can correct it.
void CFLOcube::OnAddToList() {
  using namespace floids;
  CStandSetupData* d = data();
  CMicSession* s = session();
  if (d == nullptr || s == nullptr) return;
  qzui::WaitCursor& wait = s->ui().waitCursor;
  wait.Begin();
  // Trimmed and put in capitals before any check, so that the length limit and the search for an
  // existing name see the text that will be stored.
  const std::string alias = Trim(plat::Upper(view_.Text(kAlias)));
  if (alias.empty()) return wait.End();
  // A longer alias is refused with the limit, not cut.
  if (alias.size() > static_cast<std::size_t>(aliasLimit_)) {
    wait.End();
    return ShowBox("The alias name " + alias + " is too long: a filtercube's alias has at most " +
                       std::to_string(aliasLimit_) + " characters.",
                   Text(112));
  }
  std::vector<std::string> texts;
  for (qzui::ControlId id : kCubeTexts) texts.push_back(view_.Text(id).substr(0, 25));
  bool fit = CheckText(alias);
  // Once fit is false no further text is checked, so the user gets one box and not one for each
  // bad field.
  for (const std::string& t : texts) fit = fit && CheckText(t);
  if (!fit) return wait.End();
  // 0 means the name is taken and is told here. A negative answer ends the add without a box from
  // this method.
  const int free = d->IsFilterCubeNameFree(alias);
  if (free == 0) ShowBox(Text(111), Text(112));
  if (free <= 0) return wait.End();
  for (std::string& t : texts) t = TrimLeft(t.empty() ? std::string("-") : t);
  const std::string dazzle = view_.Check(kDazzleCheck) == 1 ? "1" : "0";
  if (s->fluorescence != nullptr && !WriteNewCube(alias, texts, dazzle)) {
    // Nothing of the cube stays; the form keeps what the user typed. A
    // stand that no longer answers is not read again.
    if (!s->LastErrorWasLineLost()) Reload();
    return wait.End();
  }
  Reload();
  OnClearFields();
  wait.End();
}

// The new cube whole or not at all. Its data go into the module's data file
// in one write; with the maker's names its name goes into the file first and
// then to the stand, which keeps it. Where the stand is written the change
// is marked in the kit first (KitStandChange), so that a kill on the way is
// put right at the next start. The first write that fails ends it: what was
// written is put back, then the failure is shown once.
bool CFLOcube::WriteNewCube(const std::string& alias, const std::vector<std::string>& texts,
                            const std::string& dazzle) {
  CMicSession* s = session();
  qz::KyrApi& kyr = s->kyr();
  FloHandle* flo = s->fluorescence;
  const int scheme = Scheme();
  // Under scheme 0 the data are stored below the free name found by OnCreate and the alias is one
  // of the values. Under scheme 1 the alias is itself the key.
  const std::string cube = scheme == 0 ? newCube_ : alias;
  std::uint32_t err = 0;
  // Only scheme 1 writes to the stand, and only when the hardware mode is not 0. An error from
  // this query is dropped, so that it is not later shown as the reason for a failed write.
  const bool stand = scheme == 1 && kyr.FloGetHardwareMode(flo, &err) != 0;
  if (err != 0) s->DiscardLastError();
  KitStandChange change(*s,
                        "the filter cube " + alias + (scheme == 1 ? " (slot " + std::to_string(freeSlot_) + ")" : ""));
  // The undo is laid down before the write it belongs to: it gives the slot its free name and type
  // 0 again.
  if (scheme == 1)
    change.PutBackWith("FloSetOrviaFilterNameAndType", "Fluomod", {std::to_string(freeSlot_), kFreeCubeSlot, "0"});
  std::string why;
  if (!stand) change.KeepDataFile("Fluomod", &why);  // put back whole if it can be read
  // With a stand involved, both the copy of the data file and the mark must succeed before
  // anything is written. If the copy fails, the mark is not attempted. Without a stand the copy is
  // taken if possible and its failure does not stop the add.
  if (stand && (!change.KeepDataFile("Fluomod", &why) || !change.Begin(&why))) {
    data()->ShowNotMarked("the filter cube " + alias, why);
    return false;
  }
  bool whole = true;
  std::string unwritten;  // a data file the commit could not write
  if (scheme == 1) {
    err = 0;
    kyr.FloSetOrviaFilterNameAndType(flo, freeSlot_, alias.c_str(), dazzle == "1" ? 1 : 0, &err);
    whole = err == 0;
    if (!whole) {
      // The library leaves the file and the stand as they were.
      change.End();
      s->ReportKyrError();
      return false;
    }
  }
  if (whole) {
    // Opened before the loop so that the file writes of the calls below are gathered until Commit.
    // Its block ends before the values are taken back, so those later writes do not fall into this
    // batch.
    plat::ProfileWriteBatch batch;
    std::vector<std::pair<const char*, std::string>> values;
    if (scheme == 0) values.emplace_back("AliasName", alias);
    const char* keys[] = {"OrderName", "ExcitationRange", "ExcitationFilters", "DichromaticMirror",
                          "SuppressionFilter"};
    // The texts are matched to the keys by place alone, so kCubeTexts must keep the order of this
    // key list.
    for (std::size_t i = 0; i < 5; ++i) values.emplace_back(keys[i], texts[i]);
    values.emplace_back("DazzleProtection", dazzle);
    for (const auto& [key, value] : values) {
      err = 0;
      kyr.FloSetUserDefinedData(flo, cube.c_str(), key, value.c_str(), &err);
      if (err != 0) {
        whole = false;
        break;
      }
    }
    if (whole && !batch.Commit()) {
      whole = false;
      unwritten = batch.FailedFiles().front();
    }
  }
  if (whole) return true;
  // Taken now, because the calls that take the values back can set a new last error. A failed
  // commit has no library error, so the record stays empty and the file is reported instead.
  const ErrorRecord failure = unwritten.empty() ? s->TakeLastError() : ErrorRecord{};
  // The cube's values taken back, its name and the data file as they were.
  if (scheme == 0) {
    data()->ResetUserFilterCube(newCube_);
  } else {
    // Errors while taking back are ignored: the user is told of the first failure, the one that
    // ended the add.
    std::uint32_t ignored = 0;
    for (const char* key : {"OrderName", "ExcitationRange", "ExcitationFilters", "DichromaticMirror",
                            "SuppressionFilter"})
      kyr.FloSetUserDefinedData(flo, cube.c_str(), key, "-", &ignored);
    kyr.FloSetUserDefinedData(flo, cube.c_str(), "DazzleProtection", "0", &ignored);
  }
  change.PutBack();
  if (unwritten.empty()) s->ShowError(failure);
  else data()->ReportNotWritten(unwritten, qz::server::kTypeFluomod);
  return false;
}

// Deletes the selected cube after a question. Under scheme 1 a cube in use is refused; under
// scheme 0 it may go, and the positions that held it are emptied and saved.
void CFLOcube::OnDeleteFromList() {
  using namespace floids;
  CStandSetupData* d = data();
  if (d == nullptr || session() == nullptr) return;
  qzui::WaitCursor& wait = session()->ui().waitCursor;
  wait.Begin();
  const int sel = view_.CurSel(kCubeList);
  if (sel < 0) return wait.End();
  const std::string name = view_.ItemText(kCubeList, sel);
  const int scheme = Scheme();
  if (name == kFreeCubeSlot || (scheme != 0 && scheme != 1)) return wait.End();
  // The positions that hold the cube, as the module tells now; without them
  // nothing is asked or deleted.
  if (!d->LoadFluoPositionNames()) return wait.End();
  std::string holders;
  int holderCount = 0;
  for (std::size_t p = 0; p < d->positionNames.size(); ++p) {
    if (d->positionNames[p] != name) continue;
    // Positions are shown counting from 1: matches at indexes 1 and 4 read "positions 2, 5".
    holders += (holders.empty() ? "" : ", ") + std::to_string(p + 1);
    ++holderCount;
  }
  const std::string where = (holderCount == 1 ? "position " : "positions ") + holders;
  // Ended before the box and the question, and begun again only after the user has agreed.
  wait.End();
  if (scheme == 1 && holderCount > 0) {
    // The module names the cube at that position itself: deleting it would
    // leave the position with a cube the list no longer has.
    ShowBox("The filtercube " + name + " is in use at " + where +
                ".\nChoose another filtercube for it on the Setup page, then delete this one.",
            Text(115));
    return;
  }
  std::string question = "Delete the filtercube " + name + " from the list?";
  if (holderCount > 0) question += "\n" + where + " will be left without a filtercube.";
  if (!AskBeforeDeleting(session()->ui().messages, question, "Delete filtercube")) return;
  wait.Begin();
  if (scheme == 1) {
    if (d->DeleteUserFilterCube(name) != 0) {
      Reload();
      OnClearFields();
    }
  } else if (scheme == 0) {
    if (d->ResetUserFilterCube(name) == 0) {
      ShowBox(Text(114), Text(115));
    } else {
      Reload();
      OnClearFields();
      // The description goes with the name, since a fluorochrome without its cube would have no
      // meaning on the setup page. Both lists are cleared completely before either is saved.
      for (std::size_t p = 0; p < d->positionNames.size(); ++p) {
        if (d->positionNames[p] != name) continue;
        d->positionNames[p].clear();
        if (p < d->positionDescriptions.size()) d->positionDescriptions[p].clear();
      }
      d->SaveFluoPositionNames();
      d->SaveFluoPositionDescriptions();
      d->cubeListChanged = 1;
    }
  }
  wait.End();
}

// ---- Fluorochrome lists -------------------------------------------------------------

CFLOextensions::CFLOextensions() : FluoPage(151) {
  using namespace floids;
  view_.Declare(kCubeBox, qzui::ControlKind::ComboBox);
  view_.SetSorted(kCubeBox, true);
  view_.Declare(kCubeList, qzui::ControlKind::ListBox);
  view_.SetSorted(kCubeList, true);
  view_.Declare(kAlias, qzui::ControlKind::Edit);
  view_.Declare(kCubeCaption, qzui::ControlKind::Static);
  for (qzui::ControlId id : {kAdd, kDelete, kHelp}) view_.Declare(id, qzui::ControlKind::PushButton);
  view_.SetText(kCubeCaption, "Filtercube ");
  view_.SetText(kAdd, "Add to list");
  view_.SetText(kDelete, "Delete from list");
  view_.SetText(kHelp, "Help");
  view_.SetHandler([this](const qzui::Notification& n) {
    if (n.code == qzui::NotifyCode::SelectionChanged) {
      if (n.id == kCubeBox) return OnSelchangeCubeBox();
      if (n.id == kCubeList) return view_.Enable(kDelete, true);
    }
    if (n.code != qzui::NotifyCode::Clicked) return;
    if (n.id == kAdd) OnAddToList();
    else if (n.id == kDelete) OnDeleteFromList();
    else if (n.id == kHelp) ShowHelp();
  });
}

std::string CFLOextensions::Path() const { return data() != nullptr ? data()->fluorochromeListPath : std::string(); }

void CFLOextensions::FillCubeBox() {
  view_.ResetContent(floids::kCubeBox);
  if (data() != nullptr)
    for (const std::string& cube : data()->cubeNames)
      if (!cube.empty() && cube != kFreeCubeSlot) view_.AddString(floids::kCubeBox, cube);
  view_.SetCurSel(floids::kCubeBox, -1);
}

void CFLOextensions::OnInitDialog() {
  using namespace floids;
  FillCubeBox();
  view_.Enable(kDelete, false);
  view_.Enable(kAlias, false);
  view_.Enable(kAdd, false);
}

void CFLOextensions::OnSetActive() { FillCubeBox(); }

// Adds to the lines already there, so callers empty the box first.
void CFLOextensions::ReadFluorochromeList(const std::string& cube) {
  for (const std::string& entry : ReadFluorochromes(Path(), cube)) view_.AddString(floids::kCubeList, entry);
}

// The list file's writes of an add or a delete, all or none; one that
// could not be written is shown, naming the file.
bool CFLOextensions::WriteFluorochromes(const std::function<bool(const char* path)>& writes) {
  // The path is held in a local so that the pointer given to the writes stays valid. The batch is
  // opened before they run, so that they are gathered in it.
  const std::string path = Path();
  plat::ProfileWriteBatch batch;
  const bool taken = writes(path.c_str());
  if (batch.Commit() && taken) return true;
  if (data() != nullptr) data()->ReportNotWritten(path, qz::server::kTypeFluomod);
  return false;
}

// n is the number of entries so far. With n = 3 the text goes under E4 and NoE becomes 4; in one
// batch, the count cannot announce an entry the file lacks. Returns 1 when written, else 0.
int CFLOextensions::AddFluorochrome(const std::string& cube, const std::string& text, int n) {
  const bool written = WriteFluorochromes([&](const char* path) {
    return plat::WritePrivateProfileString(cube.c_str(), Key(n + 1).c_str(), text.c_str(), path) &&
           plat::WritePrivateProfileString(cube.c_str(), "NoE", std::to_string(n + 1).c_str(), path);
  });
  if (!written) return 0;
  if (data() != nullptr) data()->fluorochromeListChanged = 1;
  return 1;
}

// Makes the file match the list box, numbering the entries afresh from 1. After one of five was
// deleted, old is 5 and m is 4: E5 is set empty, E1 to E4 are written anew and NoE becomes 4.
int CFLOextensions::RewriteFluorochromeList(const std::string& cube) {
  using namespace floids;
  const int old = std::atoi(Profile(Path(), cube, "NoE", "0", 128).c_str());
  const int m = view_.Count(kCubeList);
  const bool written = WriteFluorochromes([&](const char* path) {
    bool taken = true;
    for (int i = m + 1; i <= old; ++i)
      taken = plat::WritePrivateProfileString(cube.c_str(), Key(i).c_str(), "", path) && taken;
    for (int j = 1; j <= m; ++j)
      taken = plat::WritePrivateProfileString(cube.c_str(), Key(j).c_str(), view_.ItemText(kCubeList, j - 1).c_str(),
                                              path) &&
              taken;
    return plat::WritePrivateProfileString(cube.c_str(), "NoE", std::to_string(m).c_str(), path) && taken;
  });
  if (!written) {
    // The list as the file holds it.
    view_.ResetContent(kCubeList);
    // The deleted line was already gone from the box, so after a failed write the box is filled
    // from the file again.
    ReadFluorochromeList(cube);
  }
  return written ? 1 : 0;
}

void CFLOextensions::OnSelchangeCubeBox() {
  using namespace floids;
  view_.ResetContent(kCubeList);
  const int sel = view_.CurSel(kCubeBox);
  if (sel < 0) return;
  const std::string cube = view_.ItemText(kCubeBox, sel);
  ReadFluorochromeList(cube);
  view_.Enable(kAlias, true);
  view_.Enable(kDelete, false);
  view_.Enable(kAdd, true);
  view_.SetText(kCubeCaption, Text(59185) + " " + cube + " :");
}

void CFLOextensions::OnAddToList() {
  using namespace floids;
  // Longer texts are cut to 25 characters without a message.
  const std::string t = view_.Text(kAlias).substr(0, 25);
  if (t.empty()) return;
  const int sel = view_.CurSel(kCubeBox);
  if (sel >= 0) {
    const std::string cube = view_.ItemText(kCubeBox, sel);
    // The line appears only after the file has taken the entry, so the box never shows more than
    // was stored. The count of lines serves as the number of entries, which holds because the box
    // was filled from the same section.
    if (AddFluorochrome(cube, t, view_.Count(kCubeList)) == 1) view_.AddString(kCubeList, t);
  }
  view_.SetText(kAlias, "");
}

void CFLOextensions::OnDeleteFromList() {
  using namespace floids;
  const int line = view_.CurSel(kCubeList);
  const int sel = view_.CurSel(kCubeBox);
  // This page has no session, so the question needs the message service that InitSheet handed
  // over; without it nothing is deleted.
  if (line < 0 || sel < 0 || messages_ == nullptr) return;
  const std::string cube = view_.ItemText(kCubeBox, sel);
  if (!AskBeforeDeleting(*messages_,
                         "Delete " + view_.ItemText(kCubeList, line) + " from the list of the filtercube " + cube + "?",
                         "Delete fluorochrome"))
    return;
  // The line must leave the box before the rewrite, because RewriteFluorochromeList takes the new
  // contents from the box.
  view_.DeleteString(kCubeList, line);
  view_.SetCurSel(kCubeList, -1);
  RewriteFluorochromeList(view_.ItemText(kCubeBox, sel));
  if (data() != nullptr) data()->fluorochromeListChanged = 1;
}

}  // namespace pelvoran
