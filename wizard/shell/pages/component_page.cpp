/*
 * Gives the wizard's component pages their common ground. Controls are declared in the view and
 * listed in the layout in one step, while colours, bold labels and current pictures are kept by
 * control id, and a listener hears of their changes. Notifications from the view go to the derived
 * page's OnCommand. The remaining helpers pass on to the host, the sheet or the stand model.
 */
#include "wizard/shell/pages/component_page.h"

#include "wizard/shell/page_host.h"
#include "wizard/stand_model.h"

namespace sundrell {

namespace {

// A title as a heading: the blanks between its words one each.
std::string Heading(const std::string& title) {
  std::string heading;
  for (char c : title) {
    // Drops a blank at the start or after another blank, so "Setup  -  Tube " becomes "Setup -
    // Tube " and the loop below removes the last one.
    if (c == ' ' && (heading.empty() || heading.back() == ' ')) continue;
    heading += c;
  }
  while (!heading.empty() && heading.back() == ' ') heading.pop_back();
  return heading;
}

}  // namespace

bool HasControlCharacters(const std::string& text) {
  // The unsigned type matters: with a signed char, bytes above 127 would be negative and count as
  // below 32.
  for (unsigned char c : text)
    if (c < 32 || c == 127) return true;
  return false;
}

ComponentPage::ComponentPage(const char* className, std::int32_t templateId, std::string caption, bool ownCancel)
    : FramePage(className, templateId, std::move(caption), ownCancel) {
  // The handler holds this, so the page must stay at its address while the view can notify.
  view_.SetHandler([this](const qzui::Notification& n) { OnCommand(n); });
  view_.Declare(kPageHeading, qzui::ControlKind::Static);
  // Uses the base's caption, because the parameter of the same name has been moved from.
  view_.SetText(kPageHeading, Heading(this->caption()));
}

void ComponentPage::Add(qzui::ControlId id, qzui::ControlKind kind, const std::string& text, bool newRow) {
  view_.Declare(id, kind);
  if (!text.empty()) view_.SetText(id, text);
  layout_.push_back(PageControl{id, kind, newRow, 0});
}

void ComponentPage::AddPicture(qzui::ControlId id, int picture, bool newRow) {
  view_.Declare(id, qzui::ControlKind::Static);
  // The layout keeps the initial picture; SetPicture changes only the map, which Picture reads.
  layout_.push_back(PageControl{id, qzui::ControlKind::Static, newRow, picture});
  pictures_[id] = picture;
}

void ComponentPage::SetPicture(qzui::ControlId id, int picture) {
  pictures_[id] = picture;
  if (decorChanged_) decorChanged_();
}

int ComponentPage::Picture(qzui::ControlId id) const {
  auto it = pictures_.find(id);
  return it == pictures_.end() ? 0 : it->second;
}

void ComponentPage::SetTextColor(qzui::ControlId id, qzui::ColorRef color) {
  colors_[id] = color;
  if (decorChanged_) decorChanged_();
}

void ComponentPage::SetBold(qzui::ControlId id) {
  bold_.insert(id);
  if (decorChanged_) decorChanged_();
}

qzui::ColorRef ComponentPage::TextColor(qzui::ControlId id) const {
  auto it = colors_.find(id);
  return it == colors_.end() ? qzui::kDefaultColor : it->second;
}

// Works without a stand model too, unlike kyr, Failed, Beep and MessageBox, which need stand_ set.
std::string ComponentPage::Str(std::int32_t id, const char* english) const {
  std::string text = stand_ != nullptr ? stand_->Text(id) : std::string();
  return text.empty() ? std::string(english) : text;
}

qz::KyrApi& ComponentPage::kyr() const { return stand_->kyr(); }

void ComponentPage::Busy(bool on) const {
  // Does nothing when the page has no host or the host has no busy cursor.
  if (PageHost* h = host(); h != nullptr && h->busy() != nullptr) h->busy()->SetBusyCursor(on);
}

void ComponentPage::DiscardInput() const {
  if (PageHost* h = host(); h != nullptr && h->busy() != nullptr) h->busy()->DiscardInputMessages();
}

void ComponentPage::SetSheetTitle(const std::string& title) {
  // The heading gets single blanks, while the sheet receives the title unchanged.
  view_.SetText(kPageHeading, Heading(title));
  if (sheet() != nullptr) sheet()->SetTitle(title);
}

void ComponentPage::PostButtons(int flags) const {
  if (sheet() != nullptr) sheet()->SetWizardButtons(flags);
}

bool ComponentPage::Failed(std::uint32_t err) const { return stand_->ReportIfFailed(err); }

void ComponentPage::Beep() const { stand_->ui().beeper.Beep(qzui::BeepKind::Default); }

void ComponentPage::MessageBox(const std::string& text, const std::string& caption) const {
  qzui::MessageRequest box;
  box.text = text;
  box.caption = caption;
  stand_->ui().messages.Show(box);
}

}  // namespace sundrell
