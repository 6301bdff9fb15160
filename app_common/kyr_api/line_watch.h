// A facade that watches the serial line behind the components: a reply lost
// or garbled now and then is a fault the next call tries again; a line that
// stays silent is one on which the calls of a component keep failing so.
//
// A call that fails with a line fault (IsReplyLostOrGarbled, error_titles.h,
// unless the program's servers say a silent unit otherwise) counts against
// its component; a call on it that gets an answer (it succeeds, or the stand
// answers with an error of its own: a stand or port error) ends the count. Only calls that once
// failed with a line fault end it by succeeding: they go over the line,
// where others may be answered from the kit's files. The failure is
// classified when its record is taken (KyrGetLastError), whoever takes it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "app_common/kyr_api/error_titles.h"
#include "app_common/kyr_api/forwarding_kyr_api.h"

namespace qz {

class LineWatchKyrApi : public ForwardingKyrApi {
 public:
  // Line faults in a row on one component from which on its line is silent:
  // the failing call and those that tried again after it.
  static constexpr int kSilentAfter = 4;

  // Whether a failure's record is a line fault.
  using LineFaultTest = bool (*)(const ErrorRecord& record);
  // Whose faults make one run: each component's, or those of every
  // component on the one line, where an answer to any of them ends it.
  enum class Runs { kPerComponent, kPerLine };

  explicit LineWatchKyrApi(KyrApi& next, LineFaultTest isLineFault = IsReplyLostOrGarbled,
                           Runs runs = Runs::kPerComponent)
      : ForwardingKyrApi(next), isLineFault_(isLineFault), perLine_(runs == Runs::kPerLine) {}

  std::int32_t KyrGetLastError(ErrorRecord* record) override;

  // Whether the failure whose record was taken last was a line fault, and
  // one of kSilentAfter or more in a row on its component (its line).
  bool LastFailureWasLineFault() const { return lastLineFault_; }
  bool LastFailureWasSilence() const { return lastLineFault_ && lastSilent_; }
  // The silence told to the user: true from Tell until a component that was
  // silent answers again.
  bool SilenceTold() const { return silenceTold_; }
  void TellSilence() { silenceTold_ = true; }

 protected:
  void Returned(const void* handle, const char* function, const std::uint32_t* err) override;

 private:
  // The component and the export's name (a text of static storage).
  using Call = std::pair<const void*, std::string_view>;
  void Answered(const void* handle);
  // The run a component's faults count in.
  const void* RunOf(const void* handle) const { return perLine_ ? nullptr : handle; }

  LineFaultTest isLineFault_;
  bool perLine_;
  std::set<Call> overTheLine_;          // calls that once failed with a line fault
  std::map<const void*, int> faults_;   // line faults in a row per run (RunOf)
  Call lastFailed_;
  bool unclassified_ = false;  // the last failure's record not taken yet
  bool lastLineFault_ = false;
  bool lastSilent_ = false;
  bool silenceTold_ = false;
};

}  // namespace qz
