// StandBase: the stand as the component models see it. It holds the logical
// microscope's facade, the handle of the microscope and of each configured
// component, the stand type with its predicates, the magnification list and
// the user services, and reports every library failure (ReportKyrError).
// CStand (stand_model.h) derives from it and adds the component models, the
// loading and the user settings; the models hold a StandBase*.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app_common/kyr_api/kyr_api.h"
#include "app_common/kyr_api/kyr_call.h"
#include "app_common/procedures/ujo2_owner.h"
#include "app_common/setup_data/objective_record.h"
#include "app_common/setup_data/stand_types.h"
#include "app_common/ui/services.h"
#include "logical_microscope/server_contract.h"
#include "platform/ini.h"

namespace sundrell {

// Which stands offer a magnification to their objectives.
inline constexpr int kMicroscopeMagnification = 1;
inline constexpr int kStereoMagnification = 2;

struct MagnificationEntry {
  // The text is the magnification without trailing zeros and point;
  // emptyText for a magnification of 0.
  MagnificationEntry(double magnification, int flags, const std::string& emptyText);
  double magnification;
  std::string text;
  int flags;
};


// One save of a component: the data file writes it makes are gathered and
// written together by Commit; a save whose files could not be written
// changed nothing, and the journal forgets its writes. A save inside
// another is written with it: the outer save's Commit decides.
class SaveBatch {
 public:
  SaveBatch(class StandBase& stand, std::int32_t module);
  ~SaveBatch();
  SaveBatch(const SaveBatch&) = delete;
  SaveBatch& operator=(const SaveBatch&) = delete;
  // True when every file was written (or the outer save writes them); else
  // one message names them.
  bool Commit();

 private:
  class StandBase& stand_;
  std::int32_t module_;
  std::size_t mark_;
  plat::ProfileWriteBatch batch_;
};

class StandBase : public qz::Ujo2Owner {
 public:
  StandBase(qz::KyrApi& kyr, qzui::Services& ui);
  StandBase(const StandBase&) = delete;
  StandBase& operator=(const StandBase&) = delete;

  // Takes the pending error record and shows it under the module's caption
  // (nothing for error 37). A line that no longer answers is shown once per
  // episode (LineLostFirstOfEpisode), saying so and what to do. Returns 1.
  int ReportKyrError() override;
  // ReportKyrError when err is set; true when it was.
  bool ReportIfFailed(std::uint32_t err);
  // Takes the pending error record of a failed open of the logical
  // microscope and shows it as every program does (failed_open.h); silent
  // where ReportKyrError is (error 37, a line lost again in one episode).
  void ReportFailedOpen();
  // Shows a record taken from the library as ReportKyrError shows the
  // pending one.
  void ReportRecord(const ErrorRecord& record);
  // The component lacks the unit or function asked for (the stand has no
  // such unit, the server no such function): no fault to show.
  static bool IsNotFitted(const ErrorRecord& record);
  // The line does not answer (a reply lost or garbled on it), or the stand
  // no longer finds the unit.
  static bool IsLineFault(const ErrorRecord& record);
  // While one lives, the calls are a poll's: a reply lost or garbled now
  // and then (LastFailureWasMissedReply) is not reported, the next poll
  // reads again; a line that stays silent is, once per episode.
  class PollReads {
   public:
    explicit PollReads(StandBase& stand) : stand_(stand) { ++stand_.polling_; }
    ~PollReads() { --stand_.polling_; }
    PollReads(const PollReads&) = delete;
    PollReads& operator=(const PollReads&) = delete;

   private:
    StandBase& stand_;
  };
  bool Polling() const { return polling_ > 0; }
  // The failure whose record was taken last was a reply lost or garbled on
  // a line that is not silent (the program's line watch says so; none
  // without one).
  virtual bool LastFailureWasMissedReply() const { return false; }
  // A poll's read failed so (Polling and LastFailureWasMissedReply): it
  // is read again at the next poll, its value is none.
  bool PollReadMissed() const { return Polling() && LastFailureWasMissedReply(); }
  // Calls of the facade, each with its own flag and a failure reported by
  // ReportKyrError right after it.
  qz::KyrCaller& call() { return call_; }
  // Writes the data files a save's batch gathered; the files that cannot be
  // written, with those a failed write of the save named before, are
  // reported in one message, each as the library reports a failed write,
  // under the module's caption. True when every file was written.
  bool CommitWrites(plat::ProfileWriteBatch& batch, std::int32_t module);
  // Reports that file could not be written, as CommitWrites does.
  void ReportWriteFailure(const std::string& file, std::int32_t module);

  // Stand predicates.
  bool IsHu2Stand() const { return standType == qzsetup::kStandHu2; }
  bool IsKev2Stand() const { return standType == qzsetup::kStandKev2; }
  bool IsKev2OrHu2Stand() const { return standType == qzsetup::kStandKev2 || standType == qzsetup::kStandHu2; }
  bool IsKev2OrUjo2Stand() const { return standType == qzsetup::kStandKev2 || standType == qzsetup::kStandUjo2; }
  bool IsGeneration2Stand() const {
    return standType == qzsetup::kStandKev2 || standType == qzsetup::kStandUjo2 || standType == qzsetup::kStandHu2;
  }
  bool IsMotorizedStand() const;
  bool IsOskaStand() const { return standType == qzsetup::kStandOska || standType == qzsetup::kStandNewerOska; }
  bool IsMotorizedOrOskaStand() const { return IsMotorizedStand() || IsOskaStand(); }
  bool IsKemOrHuFamilyStand() const {
    return standType == qzsetup::kStandKem || standType == qzsetup::kStandHu || standType == qzsetup::kStandHu2;
  }
  bool IsHuStand() const { return standType == qzsetup::kStandHu; }
  bool IsXjSeriesStand() const { return standType == qzsetup::kStandXjSeries; }
  bool IsPeStand() const { return standType == qzsetup::kStandPe || standType == qzsetup::kStandPej; }
  bool IsPgyvStand() const { return standType == qzsetup::kStandGyv; }
  bool IsPeOrPgyvStand() const { return IsPeStand() || IsPgyvStand(); }
  bool IsUjo2Stand() override { return standType == qzsetup::kStandUjo2; }
  // Source of the objective data: 2 (the stand) on the KEV, newer OSKA, HU and
  // motorized stands, else 1 (the data file).
  int ObjectiveDataSource() const;
  // What the objective records depend on (the one writer's stand).
  qzsetup::ObjectiveStand ObjectiveStand() const;

  // What a model asks of the other models: the nosepiece's hardware mode (a
  // position is written inside the acknowledge bracket when it is set).
  virtual int NosepieceHardwareMode() const = 0;

  // A failure of a line that no longer answers: true when it is the first
  // of its episode, the one to show (every failure is without an episode).
  virtual bool LineLostFirstOfEpisode() { return true; }
  // The program's journal of writes: how many were noted, and the ones
  // after a mark forgotten (none without a journal).
  virtual std::size_t NotedWrites() const { return 0; }
  virtual void ForgetWritesSince(std::size_t mark) {}

  // String id of the error caption of a record's module.
  static std::int32_t ModuleCaptionId(std::int32_t module);

  // The tokens of list at the delimiters, through the utility library's
  // tokenizer.
  std::vector<std::string> SplitNames(const std::string& list, const char* delimiters);

  qz::KyrApi& kyr() { return kyr_; }
  // Saves open now (SaveBatch), and the files their writes could not write
  // so far (one message at the end of the save).
  int openSaves = 0;
  std::vector<std::string> unwrittenFiles;
  qzui::Services& ui() { return ui_; }
  std::string Text(std::int32_t id) const { return ui_.strings.Text(id); }

  // qz::Ujo2Owner
  qz::KyrApi& Kyr() override { return kyr_; }
  KyrHandle* Stand() override { return micHandle; }
  TurHandle* Turret() override { return turretHandle; }
  TrdHandle* Trdiamod() override { return trdiamodHandle; }
  LmpHandle* Lamp1() override { return lamp1Handle; }
  IctHandle* ICTurret() override { return icTurretHandle; }
  FloHandle* Fluomod() override { return fluomodHandle; }
  StgHandle* Stage() override { return stageHandle; }

  KyrHandle* micHandle = nullptr;
  TurHandle* turretHandle = nullptr;
  ZdrHandle* focusHandle = nullptr;
  StgHandle* stageHandle = nullptr;
  LmpHandle* lamp1Handle = nullptr;
  LmpHandle* lamp2Handle = nullptr;
  LenHandle* lensHandle = nullptr;
  TubHandle* tubeHandle = nullptr;
  TopHandle* tubeOpticHandle = nullptr;
  TrdHandle* trdiamodHandle = nullptr;
  FloHandle* fluomodHandle = nullptr;
  IctHandle* icTurretHandle = nullptr;

  int standType = qzsetup::kStandNone;
  std::string standName;
  std::vector<MagnificationEntry> magnifications;
  // Library errors reported so far (error 37 not counted).
  int reportedErrors = 0;

 protected:
  qz::KyrApi& kyr_;
  qzui::Services& ui_;

 private:
  // A box with the record's text, the line of a port or protocol failure
  // (and the advice after it), captioned with module's name; counted.
  void ShowError(const ErrorRecord& record, std::int32_t module, const std::string& advice = std::string(),
                 const std::string& text = std::string());

  // The port of the line a port or protocol failure was on; "" for another.
  std::string LinePort(const ErrorRecord& record);

  qz::KyrCaller call_{kyr_, [this] { ReportKyrError(); }};
  int polling_ = 0;
};

}  // namespace sundrell
