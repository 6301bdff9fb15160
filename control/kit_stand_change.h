// A change that the control program writes into the kit's data files and the
// stand together, made so that both end old or both new.
//
// Before its first write the change is marked in the kit: the journal
// "<root>\mic\PelvoranChange.jnl" (the setup restore's journal format and
// lock, qzsetup::RunningSetupRestore) holds the data files of the components
// it writes, byte for byte, and the writes that put the stand back as it
// holds it now. A change that fails is put back (the stand's writes, then
// the files) before its failure is shown; a change that ends, written or
// put back, removes the journal. One that a kill ends on the way leaves it,
// and the next start of the program says what may differ and offers to put
// both back (OfferToSettleKitChange).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app_common/setup_data/setup_restore.h"
#include "control/mic_session.h"

namespace pelvoran {

inline constexpr const char* kKitChangeJournal = "PelvoranChange.jnl";

class KitStandChange {
 public:
  // what: what the change is for the user ("the filter cube GFP").
  KitStandChange(CMicSession& session, std::string what);
  ~KitStandChange();
  KitStandChange(const KitStandChange&) = delete;
  KitStandChange& operator=(const KitStandChange&) = delete;

  // The data file of the component in the slot ("Fluomod") is kept as it
  // is now; false with *why when the kit names one that cannot be read.
  bool KeepDataFile(const char* slot, std::string* why);
  // A write (function, slot, arguments) that puts the stand back as it
  // holds it now.
  void PutBackWith(const std::string& function, const char* slot, std::vector<std::string> args);
  // Marks the change in the kit; false with *why when it cannot be marked:
  // then nothing may be written.
  bool Begin(std::string* why);
  // The change failed: the stand's writes made and the files put back, in
  // that order; the mark removed.
  void PutBack();
  // The change ended whole (written, or nothing of it written): the mark is
  // removed now (it goes with the object too).
  void End() { running_.reset(); }

 private:
  void* HandleOf(const std::string& slot) const;
  CMicSession& session_;
  std::string what_;
  qzsetup::RestorePlan plan_;
  std::unique_ptr<qzsetup::RunningSetupRestore> running_;
};

// At the program's start: a change a kill left on the way is said, with
// what may differ, and offered to be put back (Yes) or left (No); what came
// of it is said. Nothing is shown when there is none.
void OfferToSettleKitChange(qz::KyrApi& kyr, qzui::MessageBoxes& boxes);

inline constexpr const char* kKitChangeCaption = "Kit and microscope";

}  // namespace pelvoran
