/*
 * Gathers the old data files and the stand writes that undo a change, hands them to the journal
 * before the change starts, and replays them when the change fails or, after a kill, at the next
 * start. Callers fill the plan with KeepDataFile and PutBackWith while the old state still holds,
 * then call Begin, then make the change, then call PutBack or End. The mark is passed only what
 * the plan holds when Begin runs. While running_ is set, this object holds the mark; without a kit
 * folder it stays empty and PutBack works from memory alone.
 */
#include "control/kit_stand_change.h"

#include <cstring>
#include <set>

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/safe_file.h"

namespace pelvoran {

namespace {

constexpr std::int32_t kDataFileSize = 512;

std::string BufferText(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

KitStandChange::KitStandChange(CMicSession& session, std::string what) : session_(session), what_(std::move(what)) {
  plan_.stand = session_.standName;
}

KitStandChange::~KitStandChange() = default;

bool KitStandChange::KeepDataFile(const char* slot, std::string* why) {
  char file[kDataFileSize] = {};
  // A component without a data file has none to keep.
  if (session_.kyr().GetZovServerData(slot, file, kDataFileSize) <= 0) return true;
  const std::string path = plat::MapPath(BufferText(file, sizeof file));
  // Slots that share one data file give one entry, holding the bytes of the first read.
  for (const qzsetup::KeptKitFile& kept : plan_.files)
    if (kept.path == path) return true;
  qzsetup::KeptKitFile kept{path, {}};
  const plat::FileRead read = plat::ReadRegularFile(path, plat::ini::kMaxFileSize, &kept.bytes);
  if (read != plat::FileRead::kRead) {
    if (why != nullptr) *why = plat::FileReadError(path, read);
    return false;
  }
  plan_.files.push_back(std::move(kept));
  return true;
}

void KitStandChange::PutBackWith(const std::string& function, const char* slot, std::vector<std::string> args) {
  // The order of these calls is the order in which PutBack replays them. The change's name goes
  // with each write, so that the question at the next start can say what may differ.
  plan_.writes.push_back({function, slot, std::move(args), what_});
}

bool KitStandChange::Begin(std::string* why) {
  // Without a kit folder there are no kit files to disagree with the stand.
  const std::string root = qzsetup::KitRoot(session_.kyr());
  if (root.empty()) return true;
  plan_.started = qzsetup::LocalTimeNow();
  running_ = std::make_unique<qzsetup::RunningSetupRestore>(root, kKitChangeJournal);
  if (running_->Begin(plan_, why)) return true;
  // A mark that could not be made is dropped, so a later PutBack does not take the change for a
  // marked one.
  running_.reset();
  return false;
}

// The connection's handle of a slot ("" the stand's).
void* KitStandChange::HandleOf(const std::string& slot) const {
  // Handles are looked up when the write is put back, so a turret reopened since PutBackWith is
  // reached through its new handle.
  if (slot.empty()) return session_.stand;
  if (slot == "Turret") return session_.turret;
  if (slot == "Fluomod") return session_.fluorescence;
  if (slot == "ICTurret") return session_.icTurret;
  if (slot == "Tube") return session_.tube;
  return nullptr;
}

void KitStandChange::PutBack() {
  qz::KyrApi& kyr = session_.kyr();
  for (const qzsetup::SettingWrite& w : plan_.writes) {
    std::uint32_t err = 0;
    void* handle = HandleOf(w.slot);
    // A slot without a handle counts as a failed write and ends the replay before the kit's files
    // are touched.
    if (handle != nullptr) qzsetup::ApplySettingWrite(kyr, handle, w, &err);
    else err = 1;
    // What could not be put back stays marked: the next start offers it.
    if (err != 0) {
      session_.DiscardLastError();
      if (running_) running_->Leave();
      return;
    }
  }
  for (const qzsetup::KeptKitFile& kept : plan_.files) {
    std::string why;
    if (!qzsetup::PutBackKitFile(kept, &why) && running_) {
      running_->Leave();
      return;
    }
  }
  // Reached only after the stand's writes have all succeeded; the mark goes last, so a kill during
  // the replay still leaves the journal.
  running_.reset();
}

void OfferToSettleKitChange(qz::KyrApi& kyr, qzui::MessageBoxes& boxes) {
  qzsetup::JournalOffer offer;
  offer.journal = kKitChangeJournal;
  offer.caption = kKitChangeCaption;
  offer.unreadable = [](const std::string& why) {
    return "Pelvoran was ended while it wrote a change into the kit's files and the microscope, and what both "
           "held before cannot be read (" +
           why + ").\n\nCheck the objectives, filter cubes and positions on the Setup pages.";
  };
  offer.question = [](const qzsetup::RestorePlan& plan) {
    std::set<std::string> named;
    std::string what;
    // Writes of one change carry the same name, so three writes for "the filter cube GFP" give one
    // line in the list.
    for (const qzsetup::SettingWrite& w : plan.writes)
      if (!w.what.empty() && named.insert(w.what).second) what += "\n- " + w.what;
    return "Pelvoran was ended while it wrote a change into the kit's files and the microscope" +
           (plan.started.empty() ? std::string() : " (" + plan.started + ")") +
           ": the kit and the microscope may differ in" + (what.empty() ? std::string(" it.") : ":" + what) +
           "\n\nPut back what both held before the change?\n\nYes writes the microscope's settings and the "
           "kit's files as they were. No leaves them as they are, and this is not asked again.";
  };
  offer.notFinished = "Nothing was put back: ";
  offer.offeredAgain = "Switch the microscope on and check its cable; this is asked again at the next start.";
  offer.finished = "The kit and the microscope hold what they held before the change.";
  offer.finishedWithErrors = "The change was put back with errors. Not put back:";
  qzsetup::OfferToFinishJournal(kyr, boxes, offer);
}

}  // namespace pelvoran
