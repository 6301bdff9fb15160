// The fluorescence sheet, its control pages and the technical-data dialog.
#include <cstdlib>
#include <cstring>
#include <map>

#include "control/sheets/fluorescence/fluorescence_sheet.h"
#include "control/sheets/tube/tube_sheet.h"
#include "control/shell/main_dialog.h"
#include "control/stand_setup_data.h"
#include "control/user_settings.h"

namespace pelvoran {

namespace {

// The technical data of a cube could not all be read.
constexpr std::int32_t kNoCubeData = 59294;

// The built-in texts by id, in a table made on the first call and kept from then on. FluoText
// looks here first, so an entry added here hides whatever the string table holds under the same
// id.
const std::map<std::int32_t, std::string>& FluoTexts() {
  static const std::map<std::int32_t, std::string> kTexts{
      {59142, "Fluorescence module"},
      {59184, "Demo Mode"},
      {59148, "    Filter cube    "},
      {59149, "     not defined     "},
      {59151, "Open"},
      {59152, "Shut"},
      {59185, "Filtercube "},
      {111, "The name for the new filtercube is already in use. "},
      {112, "Error - Create new filtercube"},
      {113, "Maximum number of user definable filtercubes reached.\nYou must delete one of the userdefined "
            "filtercubes."},
      {114, "The selected filtercube is not an userdefined filtercube !"},
      {115, "Error - Delete filtercube"},
      {122, "Enabled"},
      {123, "Disabled"},
      {124, "New Filtercube  -  "},
      {kNoCubeData, "Not all technical data of the filter cube \"%s\" could be read from the kit's filter cube "
                    "list; the window shows \"-\" for what is missing."},
  };
  return kTexts;
}

// Stands in for the session's string table while there is no session. It answers any id with an
// empty text, so the built-in texts still appear and the Text methods need no null check of their
// own.
const struct : qzui::StringTable {
  std::string Text(std::int32_t) const override { return {}; }
} kNoTable;

}  // namespace

std::string FluoText(const qzui::StringTable& strings, std::int32_t id) {
  const auto& texts = FluoTexts();
  auto it = texts.find(id);
  return it != texts.end() ? it->second : strings.Text(id);
}

// A position that is already the newest entry, or -1, is not recorded, so callers may push after
// every read. The history holds ten entries: with top_ at 9 it goes to 10, is set back to 9,
// entries 1 to 9 move down to 0 to 8, the oldest is lost and p takes place 9.
void CFloPositionHistory::Push(int p) {
  if (p == Current() || p == -1) return;
  ++top_;
  if (top_ == 10) {
    top_ = 9;
    for (int i = 1; i < 10; ++i) entries_[static_cast<std::size_t>(i - 1)] = entries_[static_cast<std::size_t>(i)];
  }
  entries_[static_cast<std::size_t>(top_)] = p;
}

// ---- Page helpers ---------------------------------------------------------------------

std::string FluoPage::Text(std::int32_t id) const {
  return FluoText(session() != nullptr ? session()->ui().strings : kNoTable, id);
}

void FluoPage::ShowHelp() {
  if (links_.mainDialog != nullptr) links_.mainDialog->ShowHelp(helpContext_);
}

// Without a session there is no message service, and the text is dropped without the caller
// learning of it.
void FluoPage::ShowBox(const std::string& text, const std::string& caption) {
  if (session() == nullptr) return;
  qzui::MessageRequest box;
  box.text = text;
  box.caption = caption;
  box.icon = qzui::MessageIcon::Warning;
  session()->ui().messages.Show(box);
}

// NameFault answers with the reason a text is refused, or with an empty string when it is
// accepted. The caption is fixed to the one for creating a filter cube, so a caller with another
// purpose would show the wrong title.
bool FluoPage::CheckText(const std::string& text) {
  const std::string fault = NameFault(text);
  if (fault.empty()) return true;
  ShowBox(fault, Text(112));
  return false;
}

// ---- Technical data ------------------------------------------------------------------

int CFilterCubeDataDlg::LoadCubeData() {
  // Returns 1 once the fields have been filled and 0 when there is no cube to show, which
  // OnInitDialog turns into its own result. Failed reads still give 1: the dialog opens with what
  // could be read. From Begin on, each way out has to call End on the wait cursor.
  if (session_ == nullptr || data_ == nullptr) return 0;
  qzui::WaitCursor& wait = session_->ui().waitCursor;
  wait.Begin();
  // The index counts from 0. CFLOcontrolPage::OnDetails stores the selected tab there before the
  // dialog runs.
  const int index = session_->selectedFilterCube;
  // No cube selected, or an index outside the positions: nothing to read.
  if (index < 0 || index >= static_cast<int>(data_->positionNames.size()) ||
      index >= session_->fluorescencePositions) {
    wait.End();
    return 0;
  }
  const std::string name = data_->positionNames[static_cast<std::size_t>(index)];
  if (name.empty() || name == "Undefined") {
    wait.End();
    return 0;
  }
  qz::KyrApi& kyr = session_->kyr();
  // On a second-generation stand a failed read raises no box; the fields are filled in the same
  // way.
  const bool show = !session_->IsGeneration2Stand();
  // A cube the kit's list does not hold (a name the stand gives) fails every
  // read: one box for all of them, the first failure's text beside it.
  ErrorRecord failure{};
  bool failed = false;
  // Reads one value of the cube. The buffer starts zeroed and strnlen stops at its size, so a
  // value that fills it without a terminator is still taken correctly. The last error is fetched
  // after each failed read, but only the first record is kept for the box.
  const auto read = [&](const char* key, std::size_t size, std::int32_t* result) {
    std::vector<char> buf(size, '\0');
    std::uint32_t err = 0;
    const std::int32_t r =
        kyr.FloGetData(session_->fluorescence, name.c_str(), key, buf.data(), static_cast<std::int32_t>(size), &err);
    if (err != 0) {
      ErrorRecord record{};
      kyr.KyrGetLastError(&record);
      if (!failed) failure = record;
      failed = true;
    }
    if (result != nullptr) *result = r;
    return std::string(buf.data(), strnlen(buf.data(), size));
  };
  std::int32_t r = 0;
  const std::string alias = read("AliasName", 26, &r);  // aliases hold up to 25 characters
  // With an alias both names are shown: alias "ABC" for cube "X1" gives "ABC  ( X1 ) ". A result
  // of -1 or the placeholder "-" means there is no alias, and the name stands alone.
  view_.SetText(floids::kName, (r == -1 || alias == "-") ? name : alias + "  ( " + name + " ) ");
  const std::pair<const char*, qzui::ControlId> texts[] = {{"OrderName", floids::kOrder},
                                                           {"ExcitationRange", floids::kExcitationRange},
                                                           {"ExcitationFilters", floids::kExcitationFilters},
                                                           {"DichromaticMirror", floids::kMirror},
                                                           {"SuppressionFilter", floids::kSuppression}};
  for (const auto& [key, id] : texts) {
    const std::string text = read(key, 128, nullptr);
    view_.SetText(id, text.empty() ? "-" : text);
  }
  const std::string dazzle = read("DazzleProtection", 128, nullptr);
  view_.SetText(floids::kDazzle, FluoText(session_->ui().strings, std::atoi(dazzle.c_str()) != 0 ? 122 : 123));
  // The cursor is given back before the box opens, so the user does not answer it under an
  // hourglass.
  wait.End();
  if (failed && show) {
    std::string text = FluoText(session_->ui().strings, kNoCubeData);
    const std::size_t at = text.find("%s");
    // The name is put in by a plain replace and not by a format function, so a percent sign in it
    // stays an ordinary character.
    if (at != std::string::npos) text.replace(at, 2, name);
    qzui::MessageRequest box;
    box.text = text + "\n\n" + std::string(failure.text, strnlen(failure.text, sizeof failure.text));
    box.caption = session_->ui().strings.Text(ModuleCaptionId(failure.module));
    box.icon = qzui::MessageIcon::Warning;
    session_->ui().messages.Show(box);
  }
  return 1;
}

bool CFilterCubeDataDlg::OnInitDialog() { return LoadCubeData() == 1; }

// ---- Control pages ------------------------------------------------------------------

CFLOcontrolPage::CFLOcontrolPage(int positions) : FluoPage(149), positions_(positions) {
  using namespace floids;
  view_.Declare(kCubeTabs, qzui::ControlKind::TabRow);
  view_.Declare(kShutterTabs, qzui::ControlKind::TabRow);
  for (qzui::ControlId id : {kLastPosition, kDetails, kHelp, kPicture}) view_.Declare(id, qzui::ControlKind::PushButton);
  view_.SetText(kLastPosition, "Last Position");
  view_.SetText(kDetails, "Details");
  view_.SetText(kHelp, "Help");
  view_.SetText(kPicture, "FILTERCUBE");
  // The handler captures this page, whose view holds it. Both tab rows act on SelectionChanged and
  // the buttons on Clicked; other notifications are ignored.
  view_.SetHandler([this](const qzui::Notification& n) {
    if (n.code == qzui::NotifyCode::SelectionChanged) {
      if (n.id == kCubeTabs) return OnSelchangeCubeTab();
      if (n.id == kShutterTabs) return OnSelchangeShutterTab();
    }
    if (n.code != qzui::NotifyCode::Clicked) return;
    if (n.id == kLastPosition) OnLastPosition();
    else if (n.id == kDetails) OnDetails();
    else if (n.id == kHelp) ShowHelp();
  });
}

bool CFLOcontrolPage::SecondGeneration() const { return session() != nullptr && session()->IsGeneration2Stand(); }

// Uses the session unchecked: callers test it first and pass in whether the error is to be seen.
void CFLOcontrolPage::Report(bool show) {
  if (show) session()->ReportKyrError();
}

void CFLOcontrolPage::OnInitDialog() {
  using namespace floids;
  detailsOpen_ = false;
  firstActivation_ = 1;
  view_.ResetContent(kCubeTabs);
  // One placeholder for each position. OnSetActive replaces the labels in place and takes its loop
  // bound from this count, so tabs have to be added here and nowhere else.
  for (int i = 0; i < positions_; ++i) view_.AddString(kCubeTabs, Text(59149));
  view_.ResetContent(kShutterTabs);
  // The order matters: tab 0 is shutter position 1, shut, and tab 1 is position 2, open. The tab
  // handlers convert by adding or subtracting 1.
  view_.AddString(kShutterTabs, Text(59152));
  view_.AddString(kShutterTabs, Text(59151));
  if (!Eight() && session() != nullptr && session()->IsPeFamilyOrPgyvStand())
    for (qzui::ControlId id : {kDetails, kLastPosition, kCubeTabs}) view_.Enable(id, false);
}

// Needs data(), which OnSetActive checks before calling. A description comes first, followed by
// the cube name in brackets when the cube has an alias. Without a description, or with
// "Undefined", the label is built from alias and name: cube "X1" with alias "ABC" reads "Filter
// cube", then "ABC  (X1)". With no name either it says "not defined".
std::string CFLOcontrolPage::Label(int i) const {
  const CStandSetupData* d = data();
  const auto at = [](const std::vector<std::string>& list, int k) {
    return k >= 0 && k < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(k)] : std::string();
  };
  const std::string name = at(d->positionNames, i);
  // An alias is looked up by the cube's place in the cube list. A name that is not found, and the
  // last entry of the list, count as having none.
  const int k = d->FindFilterCube(name);
  const int last = static_cast<int>(d->cubeNames.size()) - 1;
  const std::string alias = (k != -1 && k != last) ? at(d->aliasNames, k) : std::string();
  const bool hasAlias = !alias.empty();
  std::string label = at(d->positionDescriptions, i);
  if (hasAlias && !label.empty()) label += "  (" + name + ")";
  if (label.empty() || label == "Undefined") {
    if (!name.empty()) label = Text(59148) + (hasAlias ? alias + "  (" + name + ")" : name);
    else label = Text(59149);
  }
  if (Eight() && (session() == nullptr || session()->advancedFilterNaming != 1))
    label = "<SC" + std::to_string(i + 1) + "> " + label;
  // Short labels get the same number of blanks on both sides, which centres them. A label of 20
  // characters gets 10 and 10 and becomes 40 long; from 25 characters on it stays as it is.
  if (label.size() < 25) {
    const std::string blanks(30 - label.size(), ' ');
    label = blanks + label + blanks;
  }
  return label;
}

// Each activation reloads names and descriptions and relabels the tabs, since the setup page may
// have changed them. Only the first activation also asks the module for the turret and shutter
// positions; later ones rely on the selection kept in the tabs.
void CFLOcontrolPage::OnSetActive() {
  using namespace floids;
  CMicSession* s = session();
  CStandSetupData* d = data();
  if (s == nullptr || d == nullptr) return;
  qzui::WaitCursor& wait = s->ui().waitCursor;
  wait.Begin();
  d->LoadFluoPositionNames();
  d->LoadFluoPositionDescriptions();
  qz::KyrApi& kyr = s->kyr();
  for (int i = 0; i < view_.Count(kCubeTabs); ++i) {
    // Deleting a tab can lose the selection, so it is noted before and set again after the insert.
    // The count is the same after each pass, which keeps the loop bound valid.
    const int selection = view_.CurSel(kCubeTabs);
    view_.DeleteString(kCubeTabs, i);
    view_.InsertString(kCubeTabs, i, Label(i));
    if (selection == i) view_.SetCurSel(kCubeTabs, i);
    // This happens in the first pass, so the selection set here is carried through the relabelling
    // of the remaining tabs by the save and restore around them.
    if (i == 0 && firstActivation_) {
      std::uint32_t err = 0;
      const int p = kyr.FloGetPos(s->fluorescence, &err);
      if (err != 0) s->ReportKyrError();
      if (p != -1) {
        // After an error the value still moves the tab, but ShowCube gets -1 and does nothing, so
        // an unconfirmed position never becomes the known one.
        ShowCube(err == 0 ? p : -1);
        view_.SetCurSel(kCubeTabs, p - 1);
        if (!Eight() && p > 0) history_.Push(p);
      }
      err = 0;
      const int shutter = kyr.FloGetShutterPos(s->fluorescence, &err);
      if (err != 0) Report(Eight() || !SecondGeneration());
      if (shutter != -1) {
        ShowShutter(err == 0 ? shutter : -1);
        view_.SetCurSel(kShutterTabs, shutter - 1);
      }
      firstActivation_ = 0;
    }
  }
  wait.End();
}

// Switches the stand's acknowledge mode to 1 for a movement and returns the mode found before.
// Callers check the session first and must hand the returned value to CloseBracket on every path,
// or the stand stays in mode 1.
int CFLOcontrolPage::OpenBracket() {
  CMicSession& s = *session();
  std::uint32_t err = 0;
  const int old = s.kyr().KyrGetStandAckMode(s.stand, &err);
  s.kyr().KyrSetStandAckMode(s.stand, 1, &err);
  if (err != 0) s.ReportKyrError();
  return old;
}

void CFLOcontrolPage::CloseBracket(int old) {
  CMicSession& s = *session();
  std::uint32_t err = 0;
  s.kyr().KyrSetStandAckMode(s.stand, old, &err);
  if (err != 0) s.ReportKyrError();
}

void CFLOcontrolPage::OnSelchangeCubeTab() {
  using namespace floids;
  CMicSession* s = session();
  if (s == nullptr) return;
  qz::KyrApi& kyr = s->kyr();
  std::uint32_t err = 0;
  // The position is read before the move, so the history holds the place the turret is leaving
  // even if it was last turned at the stand itself.
  int p = kyr.FloGetPos(s->fluorescence, &err);
  if (p > 0) history_.Push(p);
  // Locked until the move is over, so that no second choice can start inside the open bracket.
  view_.Enable(kCubeTabs, false);
  const int old = OpenBracket();
  const int t = view_.CurSel(kCubeTabs);
  if (SecondGeneration() && s->fluorescence != nullptr) {
    err = 0;
    kyr.FloGetShutterPos(s->fluorescence, &err);
  }
  err = 0;
  const int r = kyr.FloSetPos(s->fluorescence, t + 1, &err);
  const bool failed = err != 0 || r == -1;
  // On a second-generation stand a failed move raises no box here; the tab going back to the known
  // cube shows it.
  if (failed && !SecondGeneration()) s->ReportKyrError();
  CloseBracket(old);
  err = 0;
  p = kyr.FloGetPos(s->fluorescence, &err);
  // Push ignores a repeat of the newest entry, so a move that left the turret in place adds
  // nothing.
  if (p > 0) history_.Push(p);
  // The tab shows where the turret is: read back, or as last known when
  // the change failed and the module cannot tell.
  if (err == 0 && p > 0) ShowCube(p);
  else if (failed) ShowCube(knownCube_);
  view_.Enable(kCubeTabs, true);
}

// Works like the cube tabs, with two differences: a failure is reported on each kind of stand, and
// only positions 1 and 2 are accepted from the read-back. After a failed change without a usable
// answer the tab returns to knownShutter_.
void CFLOcontrolPage::OnSelchangeShutterTab() {
  using namespace floids;
  CMicSession* s = session();
  if (s == nullptr) return;
  view_.Enable(kShutterTabs, false);
  const int old = OpenBracket();
  std::uint32_t err = 0;
  const int r = s->kyr().FloSetShutterPos(s->fluorescence, view_.CurSel(kShutterTabs) + 1, &err);
  const bool failed = err != 0 || r == -1;
  if (failed) s->ReportKyrError();
  CloseBracket(old);
  err = 0;
  const int shutter = s->kyr().FloGetShutterPos(s->fluorescence, &err);
  if (err == 0 && (shutter == 1 || shutter == 2)) ShowShutter(shutter);
  else if (failed) ShowShutter(knownShutter_);
  view_.Enable(kShutterTabs, true);
}

void CFLOcontrolPage::OnLastPosition() {
  using namespace floids;
  CMicSession* s = session();
  if (s == nullptr) return;
  qz::KyrApi& kyr = s->kyr();
  std::uint32_t err = 0;
  const int p = kyr.FloGetPos(s->fluorescence, &err);
  if (err != 0) return;
  // The real position goes in first, so the step back is taken from where the turret is now and
  // not from the last entry this page happened to record.
  if (p != -1) history_.Push(p);
  const int q = history_.Previous();
  if (q < 0) return;
  view_.Enable(kCubeTabs, false);
  view_.Enable(kLastPosition, false);
  const int old = OpenBracket();
  err = 0;
  const int r = kyr.FloSetPos(s->fluorescence, q, &err);
  const bool failed = err != 0 || r == -1;
  if (failed && !SecondGeneration()) s->ReportKyrError();
  if (failed) ShowCube(knownCube_);
  else ShowCube(q);
  CloseBracket(old);
  // The position FloSetPos returns becomes the newest entry, so the next press starts from it. A
  // failed move returning -1 leaves the history alone.
  if (r >= 0) history_.Push(r);
  view_.Enable(kCubeTabs, true);
  view_.Enable(kLastPosition, true);
}

void CFLOcontrolPage::OnFluoChanged(int code) {
  using namespace floids;
  CMicSession* s = session();
  if (s == nullptr) return;
  qz::KyrApi& kyr = s->kyr();
  // The codes differ between the two pages. With Eight() true, 1 means the cube, 2 the shutter and
  // 3 both; otherwise 1 and 4 mean the cube, 2 the shutter, and 3 does nothing.
  const bool position = Eight() ? (code == 1 || code == 3) : (code == 1 || code == 4);
  const bool shutter = Eight() ? (code == 2 || code == 3) : code == 2;
  if (position) {
    std::uint32_t err = 0;
    const int p = kyr.FloGetPos(s->fluorescence, &err);
    if (Eight() && err != 0 && p != 0) s->ReportKyrError();
    if (p != -1) {
      if (err == 0) ShowCube(p);
      view_.SetCurSel(kCubeTabs, p - 1);
      history_.Push(p);
    }
    view_.Enable(kLastPosition, history_.Previous() >= 0);
  }
  if (shutter) {
    std::uint32_t err = 0;
    const int sp = kyr.FloGetShutterPos(s->fluorescence, &err);
    if (err != 0) Report(Eight() || !SecondGeneration());
    if (sp == 1 || sp == 2) ShowShutter(sp);
  }
}

// Remembers the position as the one to fall back on after a failed move, and selects its tab.
// Values below 1 change nothing, so callers may pass -1 for "not known".
void CFLOcontrolPage::ShowCube(int position) {
  if (position < 1) return;
  knownCube_ = position;
  view_.SetCurSel(floids::kCubeTabs, position - 1);
}

void CFLOcontrolPage::ShowShutter(int position) {
  if (position < 1) return;
  knownShutter_ = position;
  view_.SetCurSel(floids::kShutterTabs, position - 1);
}

void CFLOcontrolPage::OnDetails() {
  if (session() == nullptr) return;
  details_ = std::make_unique<CFilterCubeDataDlg>(session(), data());
  // Has to be set before runDetails, because LoadCubeData reads the index when the dialog starts.
  session()->selectedFilterCube = view_.CurSel(floids::kCubeTabs);
  detailsOpen_ = true;
  if (!runDetails) return;  // stays open until ended
  runDetails(*details_);
  detailsOpen_ = false;
  details_.reset();
}

// The flag is cleared before onEnd runs, so a second call from there returns at once. With
// runDetails set, OnDetails is still using the dialog and destroys it when runDetails returns;
// only a dialog left open without runDetails is destroyed here.
void CFLOcontrolPage::EndDetailsDialog() {
  if (!detailsOpen_) return;
  detailsOpen_ = false;
  if (details_ != nullptr && details_->onEnd) details_->onEnd();
  if (!runDetails) details_.reset();
}

// ---- Sheet ---------------------------------------------------------------------------

CFLOsheet::CFLOsheet() : FluorescenceSheetHooks("Fluorescence module") {}

std::string CFLOsheet::Text(std::int32_t id) const {
  CMicSession* session = links().session;
  return FluoText(session != nullptr ? session->ui().strings : kNoTable, id);
}

void CFLOsheet::AddSheetPage(FluoPage* page, const std::string& caption) { sheet().AddPage(page, caption); }

// A page already on the sheet is left where it is, so ShowExpertPages(true) may be called
// repeatedly.
void CFLOsheet::Add(FluoPage& page, const std::string& caption) {
  if (sheet().GetPageIndex(&page) >= 0) return;
  AddSheetPage(&page, caption);
}

void CFLOsheet::InitSheet() {
  CMicSession* session = links().session;
  if (session == nullptr) return;
  for (FluoPage* page : std::initializer_list<FluoPage*>{&control8_, &control4_, &setup4_, &setup8_, &cube_})
    page->SetLinks(links());
  // The fluorochrome page gets its links without a session. Anything there that needs one, such as
  // ShowBox, does nothing, which is why it is handed the message service separately.
  SheetLinks listLinks = links();
  listLinks.session = nullptr;
  listLinks.mainDialog = links().mainDialog;
  extensions_.SetLinks(listLinks);
  extensions_.SetMessages(&session->ui().messages);
  std::uint32_t err = 0;
  hardwareMode_ = session->kyr().FloGetHardwareMode(session->fluorescence, &err);
  if (err != 0) session->ReportKyrError();
  sheet().SetTitle(hardwareMode_ == 0 ? Text(59142) + " - " + Text(59184) : Text(59142));
  // Such a stand has a module but no positions to set up: the sheet ends with the control page
  // alone, without setup or expert pages.
  if (session->IsPeFamilyOrPgyvStand() && session->fluorescence != nullptr && session->fluorescencePositions < 1) {
    Add(control4_, "Control");
    return;
  }
  if (session->fluorescencePositions == 4) {
    Add(control4_, "Control");
    Add(setup4_, "Setup");
  } else if (session->fluorescencePositions == 8) {
    Add(control8_, "Control");
    Add(setup8_, "Setup");
  }
  if (links().setupData != nullptr) links().setupData->cubeListChanged = 0;
  if (links().userSettings != nullptr && links().userSettings->expertMode == 1) ShowExpertPages(true);
}

void CFLOsheet::ShowExpertPages(bool show) {
  if (show) {
    Add(extensions_, "Fluorochromes");
    Add(cube_, "Filtercubes");
  } else {
    sheet().RemovePage(&cube_);
    sheet().RemovePage(&extensions_);
  }
}

bool CFLOsheet::IsDetailsDialogOpen() const {
  return control4_.IsDetailsDialogOpen() || control8_.IsDetailsDialogOpen();
}

// Both pages are asked because the sheet does not track which one opened the dialog; a page with
// none open returns at once.
void CFLOsheet::EndDetailsDialog() {
  control4_.EndDetailsDialog();
  control8_.EndDetailsDialog();
}

}  // namespace pelvoran
