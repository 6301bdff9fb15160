// The tube sheet: caption, page choice per tube code, exit pages by kind;
// the eyepiece list and what the tube pages share.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app_common/setup_data/stand_types.h"
#include "control/sheets/tube/tube_sheet.h"
#include "control/shell/main_dialog.h"
#include "control/stand_setup_data.h"

namespace pelvoran {

// Checks list names, supplies the eyepiece table and page helpers, and builds the tube sheet from
// the session's tube code. The links must be set before InitSheet, which returns at once without a
// session; Add then hands them to each page. InitSheet sets the caption and adds the pages, and
// exit pages can later be added or removed by kind. pagesReady_ gates RefreshFromHardware, which
// polls the motorised setup page if it exists and the control page otherwise.
std::string NameFault(const std::string& name) {
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return "The name must not contain control characters.";
  if (name.find_first_of("[]=") != std::string::npos) return "The name must not contain \"[\", \"]\" or \"=\".";
  if (name.find(',') != std::string::npos) return "The name must not contain \",\".";
  if (!name.empty() && name.front() == ';') return "The name must not begin with \";\".";
  return {};
}

// ---- Eyepiece list -------------------------------------------------------------------

namespace {

// "10.0" becomes "10", while "12.5" stays. The size test comes first because size() - 2 would wrap
// for a shorter text.
std::string CutPointZero(std::string text) {
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.erase(text.size() - 2);
  return text;
}

}  // namespace

std::string CEyepieceList::ValueText(double m) {
  char text[32];
  std::snprintf(text, sizeof(text), "%0.1lf", m);
  return text;
}

std::string CEyepieceList::Label(double m) { return CutPointZero(ValueText(m)) + " x"; }

std::string CEyepieceList::Key(double m) { return "VIS_" + CutPointZero(ValueText(m)) + "X"; }

void CEyepieceList::Load(qzui::ControlView* view, const std::vector<qzui::ControlId>& ids, int count, int kind) {
  // Eight is the length of values_ and keys_.
  if (count > 8) count = 8;
  if (count < 0) count = 0;
  // Cut to the shorter of the ids given and count, so that count and ids_ agree from here on.
  ids_.assign(ids.begin(), ids.begin() + std::min<std::size_t>(ids.size(), static_cast<std::size_t>(count)));
  count = static_cast<int>(ids_.size());
  if (view == nullptr) return;
  static const std::vector<double> kTen{10, 16, 25, 40};
  static const std::vector<double> kStandard{8, 10, 12.5, 16, 25, 40};
  const std::vector<double>& table = kind == 10 ? kTen : kStandard;
  int i = 0;
  // Ends at the first limit reached: six entries, the buttons or the table. Kind 10 with five
  // buttons fills four and the loop further down hides the fifth.
  for (; i < 6 && i < count && i < static_cast<int>(table.size()); ++i) {
    const double m = table[static_cast<std::size_t>(i)];
    view->SetText(ids_[static_cast<std::size_t>(i)], Label(m));
    view->Show(ids_[static_cast<std::size_t>(i)], true);
    values_[static_cast<std::size_t>(i)] = ValueText(m);
    keys_[static_cast<std::size_t>(i)] = Key(m);
  }
  // InRange checks against this number, so values left from an earlier, longer load can no longer
  // be reached.
  shown_ = i;
  for (; i < count; ++i) view->Show(ids_[static_cast<std::size_t>(i)], false);
}

const std::string* CEyepieceList::GetValueText(int n) const {
  return InRange(n) ? &values_[static_cast<std::size_t>(n)] : nullptr;
}

const std::string* CEyepieceList::GetKey(int n) const {
  return InRange(n) ? &keys_[static_cast<std::size_t>(n)] : nullptr;
}

double CEyepieceList::GetValue(int n) const {
  return InRange(n) ? std::atof(values_[static_cast<std::size_t>(n)].c_str()) : 0.0;
}

// Derives the key again from the value text. Out of range it returns 0 and leaves the caller's
// string untouched.
int CEyepieceList::FormatKey(std::string& key, int n) const {
  if (!InRange(n)) return 0;
  key = Key(GetValue(n));
  return 1;
}

// Compares text, not numbers: "10.0" is found, but "10" is not.
int CEyepieceList::FindValue(const char* text) const {
  if (text == nullptr) return -1;
  for (int i = 0; i < shown_; ++i)
    if (values_[static_cast<std::size_t>(i)] == text) return i;
  return -1;
}

// ---- Page helpers ---------------------------------------------------------------------

int TubePage::TubeCode() const { return session() != nullptr ? session()->tubeCode : 0; }

int TubePage::StandType() const { return session() != nullptr ? session()->standType : 0; }

std::string TubePage::Text(std::int32_t id) const {
  // Without a session this table takes the place of the real one and gives empty text for every
  // id.
  static const struct : qzui::StringTable {
    std::string Text(std::int32_t) const override { return {}; }
  } kNoTable;
  return SheetText(session() != nullptr ? session()->ui().strings : kNoTable, id);
}

void TubePage::UpdateInformation() {
  if (links_.mainDialog != nullptr) links_.mainDialog->UpdateInformationDlg();
}

void TubePage::ShowHelp() {
  if (links_.mainDialog != nullptr) links_.mainDialog->ShowHelp(helpContext_);
}

void TubePage::EnableAll(std::initializer_list<qzui::ControlId> ids, bool enable) {
  for (qzui::ControlId id : ids) view_.Enable(id, enable);
}

void TubePage::ShowAll(std::initializer_list<qzui::ControlId> ids, bool show) {
  for (qzui::ControlId id : ids) view_.Show(id, show);
}

int TubePage::RadioValue(const std::vector<qzui::ControlId>& ids) const {
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (view_.Check(ids[i]) == 1) return static_cast<int>(i);
  return -1;
}

void TubePage::SetRadio(const std::vector<qzui::ControlId>& ids, int value) {
  for (std::size_t i = 0; i < ids.size(); ++i) view_.SetCheck(ids[i], static_cast<int>(i) == value ? 1 : 0);
}

// ---- Sheet ---------------------------------------------------------------------------

CTUBEsheet::CTUBEsheet() : TubeSheetHooks("Tube") {}

CTUBEsheet::~CTUBEsheet() = default;

std::string CTUBEsheet::Text(std::int32_t id) const {
  static const struct : qzui::StringTable {
    std::string Text(std::int32_t) const override { return {}; }
  } kNoTable;
  CMicSession* session = links().session;
  return SheetText(session != nullptr ? session->ui().strings : kNoTable, id);
}

void CTUBEsheet::AddSheetPage(TubePage* page, const std::string& caption) { sheet().AddPage(page, caption); }

void CTUBEsheet::Add(TubePage& page, const std::string& caption) {
  // A page already on the sheet is left alone, so InitSheet and ShowExpertPages can both add the
  // list pages without doubling them.
  if (sheet().GetPageIndex(&page) >= 0) return;
  // The links go in first, so the page has its session and setup data by the time the sheet holds
  // it.
  page.SetLinks(links(), this);
  AddSheetPage(&page, caption);
}

void CTUBEsheet::InitSheet() {
  CMicSession* session = links().session;
  if (session == nullptr) return;
  qz::KyrApi& kyr = session->kyr();
  const int code = session->tubeCode;
  std::uint32_t err = 0;
  hardwareMode_ = session->tube != nullptr ? kyr.TubGetHardwareMode(session->tube, &err) : 0;
  session->ReportIfFailed(err);
  // Decides the caption: these tubes add the description read from the tube, others add string
  // 59184. On stand kStandUjo2 a described tube keeps the plain title.
  const bool described = hardwareMode_ != 0 || code == 3 || code == 4 || code == 30 || code == 31 || code == 102;
  std::string caption = Text(107);
  if (described) {
    if (session->standType != qzsetup::kStandUjo2) {
      char description[128] = {};
      err = 0;
      if (session->tube != nullptr) kyr.TubGetDescription(session->tube, description, sizeof(description), &err);
      // strnlen keeps the read inside the buffer even if the text came back without a terminator.
      caption += " - " + std::string(description, strnlen(description, sizeof(description)));
    }
  } else {
    caption += " - " + Text(59184);
  }
  sheet().SetTitle(caption);

  switch (code) {
    case 102:
    case 103:
      // Created once, and only for codes 102 and 103; RefreshFromHardware tests this pointer to
      // tell which page to poll.
      if (motSetup_ == nullptr) {
        motSetup_ = std::make_unique<CGYVMotSetup>();
        motSetup_->firstActivation = 1;
      }
      Add(*motSetup_, "Main Setup");
      motSetup_->SetSessionAndSetupData(session, links().setupData);
      AddExitPages(4);
      pagesReady_ = true;
      break;
    case 3:
    case 4:
    case 20:
    case 21:
    case 31:
      // This group and code 30 do not set pagesReady_, as the control page that would be polled is
      // not on their sheet.
      gyvSetup_.firstActivation = 1;
      Add(gyvSetup_, "Main Setup");
      AddExitPages(2);
      break;
    case 30:
      gyvSetup_.firstActivation = 1;
      Add(gyvSetup_, "Main Setup");
      break;
    default:
      Add(control_, "Control");
      Add(visual_, "Setup Visual Exit");
      Add(left_, "Setup Left Exit");
      // Only tube code 1 gets a top exit page.
      if (code == 1) Add(top_, "Setup Top Exit");
      pagesReady_ = true;
      break;
  }
  // Added after the switch, so the list pages follow the setup pages for every tube code.
  Add(adapters_, "Modify const. adapter list");
  Add(chips_, "Modify TV chip list");
}

void CTUBEsheet::AddExitPages(int kind) {
  CMicSession* session = links().session;
  switch (kind) {
    case 1:
      Add(vet_, "Setup Vertical Eyepiece Tube");
      break;
    case 2:
      Add(set1_, Text(59172));
      Add(set2_, Text(59173));
      break;
    case 4: {
      if (session == nullptr) break;
      // The stand decides captions and page count. A second port page appears on kStandKev2 and
      // kStandHu2 unless the tube code is 103, and on kStandUjo2 only with a motorised port
      // switcher; otherwise there is one.
      const int stand = session->standType;
      Add(port1_, Text(stand == qzsetup::kStandUjo2 ? 59245 : 59247));
      if (((stand == qzsetup::kStandKev2 || stand == qzsetup::kStandHu2) && session->tubeCode != 103) ||
          (stand == qzsetup::kStandUjo2 && session->HasMotorizedPortSwitcher()))
        Add(port2_, Text(stand == qzsetup::kStandUjo2 ? 59246 : 59248));
      break;
    }
    case 3:
      Add(ptm_, "Setup Photo-TV-Module");
      break;
    default:
      break;
  }
}

// Takes the same kinds as AddExitPages, but kind 4 has no case here, so the port pages stay on the
// sheet.
void CTUBEsheet::RemoveExitPages(int kind) {
  switch (kind) {
    case 1:
      sheet().RemovePage(&vet_);
      break;
    case 2:
      sheet().RemovePage(&set1_);
      sheet().RemovePage(&set2_);
      break;
    case 3:
      sheet().RemovePage(&ptm_);
      break;
    default:
      break;
  }
}

void CTUBEsheet::ShowExpertPages(bool show) {
  if (show) {
    Add(adapters_, "Modify const. adapter list");
    Add(chips_, "Modify TV chip list");
  } else {
    // The pages are members of this object, so removal only takes them off the sheet and a later
    // call can add the same ones again.
    sheet().RemovePage(&chips_);
    sheet().RemovePage(&adapters_);
  }
}

bool CTUBEsheet::RefreshFromHardware() {
  if (!pagesReady_) return false;
  if (motSetup_ != nullptr) motSetup_->RefreshPort();
  else control_.RefreshFromHardware();
  return true;
}

}  // namespace pelvoran
