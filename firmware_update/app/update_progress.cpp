/*
 * Keeps a stack of nested progress levels and turns it into the row's status text, the window
 * title and the closing message. Begin pushes a level and End or Abort pops it, so the calls must
 * pair up. Redraw has Compose build the texts from the open levels and posts them to the window
 * thread. The posted tasks hold copies of the texts and pointers to the view, the frame and the
 * message boxes, but none to the UpdateProgress; those three must outlive the tasks.
 */
#include "firmware_update/app/update_progress.h"

#include <algorithm>
#include <future>
#include <memory>

#include "firmware_update/app/jorvekt_strings.h"
#include "firmware_update/app/main_frame.h"

namespace jorvekt {

UpdateProgress::UpdateProgress(RowStatusView& view, MainFrame& frame, const qzui::Services& services,
                               WindowThread& window)
    : view_(view), frame_(frame), services_(services), window_(window) {}

void UpdateProgress::Begin(std::int32_t kind, std::int32_t total, const char* text) {
  // Counted even past kMaxLevels, where nothing is stored, so that the matching End leads back to
  // the right level. -1 means no level is open.
  ++depth_;
  if (depth_ < 0 || depth_ >= kMaxLevels) return;
  Level& level = levels_[static_cast<std::size_t>(depth_)];
  // No position yet: until SetPosition the level shows no count, and a module level has no row.
  level.position = -1;
  level.total = total;
  level.kind = kind;
  level.text = text != nullptr ? std::optional<std::string>(text) : std::nullopt;
  Redraw(kRunning);
}

void UpdateProgress::End(bool success) {
  // Before LeaveLevel, because Compose and the choice of message need the depth of the level that
  // ends, and the document title has to be posted after this one.
  Redraw(success ? kSucceeded : kFailed);
  LeaveLevel();
}

void UpdateProgress::Abort() {
  // Reads like a failure in the texts but shows no box and records no failure.
  Redraw(kAborted);
  LeaveLevel();
}

// When the outermost level ends the title is the document's again; the
// row's Status cell keeps the outcome.
void UpdateProgress::LeaveLevel() {
  if (--depth_ != -1) return;
  MainFrame* frame = &frame_;
  window_.Post([frame] { frame->ShowDocumentTitle(); });
}

void UpdateProgress::SetPosition(std::int32_t position) {
  if (depth_ < 0 || depth_ >= kMaxLevels) return;
  levels_[static_cast<std::size_t>(depth_)].position = position;
  Redraw(kRunning);
}

void UpdateProgress::SetTotal(std::int32_t total) {
  if (depth_ < 0 || depth_ >= kMaxLevels) return;
  levels_[static_cast<std::size_t>(depth_)].total = total;
  Redraw(kRunning);
}

void UpdateProgress::SetFailureReason(const std::string& reason) {
  // Only counts before the first End(false), which posts the box with the reason in it; until then
  // the last reason given wins.
  if (failureDepth_ < 0) failureReason_ = reason;
}

void UpdateProgress::AddNotice(const std::string& notice) {
  if (std::find(notices_.begin(), notices_.end(), notice) == notices_.end()) notices_.push_back(notice);
}

namespace {

// The answer to a question posted to the window thread: No unless the
// posted task gives another before it is gone.
class PostedAnswer {
 public:
  ~PostedAnswer() {
    // A promise takes one value only: a second set_value would throw, and out of a destructor that
    // ends the program.
    if (!given_) answer_.set_value(false);
  }
  void Give(bool answer) {
    given_ = true;
    answer_.set_value(answer);
  }
  std::future<bool> Future() { return answer_.get_future(); }

 private:
  std::promise<bool> answer_;
  bool given_ = false;
};

}  // namespace

bool UpdateProgress::GoOnWithoutSavedSettings(const std::string& why) {
  qzui::MessageRequest question;
  question.caption = services_.strings.Text(kIdsAppTitle);
  question.text = FormatText(services_.strings.Text(kIdsAskWithoutSettings), {why});
  question.buttons = qzui::MessageButtons::YesNo;
  question.icon = qzui::MessageIcon::Warning;
  question.defaultButton = 1;
  auto answer = std::make_shared<PostedAnswer>();
  std::future<bool> future = answer->Future();
  qzui::MessageBoxes* boxes = &services_.messages;
  window_.Post([boxes, question, answer]() mutable {
    answer->Give(boxes->Show(question) == qzui::MessageResult::Yes);
    answer.reset();
  });
  // Gives up this thread's share, leaving the task as the only owner. Otherwise a dropped task
  // would not destroy the PostedAnswer, and the wait below would never end.
  answer.reset();
  unsavedWhy_ = why;
  // Blocks until the task has run or is gone, so this must not be called on the window thread
  // itself.
  goneOnUnsaved_ = future.get();
  return goneOnUnsaved_;
}

UpdateProgress::Texts UpdateProgress::Compose(State state) const {
  const qzui::StringTable& s = services_.strings;
  Texts t;
  t.frame = s.Text(kIdsUpdating) + " ";
  t.cell = t.frame;
  const int last = std::min(depth_, kMaxLevels - 1);
  for (int i = 0; i <= last; ++i) {
    const Level& level = levels_[static_cast<std::size_t>(i)];
    if (level.kind == kProgressModule) t.row = level.position;
    if (level.text) t.frame += "\"" + *level.text + "\" ";
    // The cell shows the bank's index from 0, while the title counts from 1: "bank[0]" goes with
    // "1 of 2".
    if (level.kind == kProgressBanks) t.cell += FormatText("%s[%d]: ", {s.Text(kIdsBank), level.position});
    if (level.kind == kProgressChecksum) t.cell += s.Text(kIdsChecksum) + ": ";
    if (level.total > 1 && level.position >= 0) {
      if (level.kind == kProgressHexFile) {
        // The position is printed as it is, not divided by the total, so it must already be a
        // percentage.
        const std::string percent = FormatText("%d%% ", {level.position});
        t.cell += percent;
        t.frame += percent;
      } else {
        t.frame += FormatText(s.Text(kIdsCountOf), {level.position + 1, level.total});
        if (level.kind == kProgressBanks) t.frame += s.Text(kIdsColumnBanks) + " ";
        if (level.kind == kProgressUpdate) t.frame += s.Text(kIdsModules) + " ";
      }
    }
  }
  if (state == kSucceeded) {
    t.frame += s.Text(kIdsSucceeded) + "!";
    t.cell += s.Text(kIdsSucceeded) + "!";
  } else if (state == kFailed || state == kAborted) {
    t.frame += s.Text(kIdsFailed) + "!";
    t.cell += s.Text(kIdsFailed) + "!";
  }
  return t;
}

void UpdateProgress::Redraw(State state) {
  const Texts t = Compose(state);
  RowStatusView* view = &view_;
  MainFrame* frame = &frame_;
  if (t.row >= 0) {
    // Moves on only when a row is drawn, so redraws of the title alone skip no image.
    animation_ = (animation_ + 1) % 3;
    const int image = animation_ == 0 ? kImageRunning0 : animation_ == 1 ? kImageRunning1 : kImageRunning2;
    window_.Post([view, row = t.row, cell = t.cell, image] { view->SetRowStatus(row, cell, image); });
  }
  window_.Post([frame, text = t.frame] { frame->SetTitleText(text); });

  qzui::MessageRequest message;
  message.caption = services_.strings.Text(kIdsAppTitle);
  // Success is announced by the outermost level only, a failure by whichever level reports it
  // first.
  if (depth_ == 0 && state == kSucceeded) {
    message.text = services_.strings.Text(goneOnUnsaved_ ? kIdsUpdateFinishedSettingsNotKept : kIdsUpdateFinished);
    message.icon = notices_.empty() && !goneOnUnsaved_ ? qzui::MessageIcon::Information : qzui::MessageIcon::Warning;
  } else if (state == kFailed && failureDepth_ < 0 && !unsavedWhy_.empty() && !goneOnUnsaved_) {
    // The user chose not to go on without the settings: nothing failed.
    failureDepth_ = depth_;
    message.text = FormatText(services_.strings.Text(kIdsNotStartedWithoutSettings), {unsavedWhy_});
    message.icon = qzui::MessageIcon::Information;
  } else if (state == kFailed && failureDepth_ < 0) {
    // Being 0 or more from now on, this keeps the outer levels that fail in turn from posting
    // another box.
    failureDepth_ = depth_;
    message.text = services_.strings.Text(kIdsUpdateFailed);
    if (!failureReason_.empty()) message.text += "\r\n\r\n" + failureReason_;
    message.icon = qzui::MessageIcon::Error;
  } else {
    return;
  }
  // Notices follow whichever closing message was chosen, so they must be added before the End that
  // posts it.
  for (const std::string& notice : notices_) message.text += "\r\n\r\n" + notice;
  qzui::MessageBoxes* boxes = &services_.messages;
  window_.Post([boxes, message] { boxes->Show(message); });
}

}  // namespace jorvekt
