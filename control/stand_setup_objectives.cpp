// Stand setup data: the load sequence, objective records, choice lists and
// learn orders.
#include <algorithm>
#include <cstring>

#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "app_common/kyr_api/forwarding_kyr_api.h"
#include "app_common/kyr_api/kyr_tokens.h"
#include "app_common/kyr_api/write_batch_errors.h"
#include "app_common/setup_data/objective_record.h"
#include "app_common/setup_data/objective_values.h"
#include "app_common/setup_data/stand_types.h"
#include "control/control_strings.h"
#include "control/kit_stand_change.h"
#include "control/stand_setup_data.h"

namespace pelvoran {

namespace {

// Both bounds count as inside: with 0 and 16, the values 0 and 16 pass, while -1 and 17 are
// outside.
bool Outside(int value, int low, int high) { return value < low || value > high; }

}  // namespace

CStandSetupData::CStandSetupData(CMicSession& session) : session_(session), kyr_(session.kyr()) {
  static const char* const kMagTexts[] = {"1",  "1.25", "1.6", "2.5", "4",  "5",  "10",  "16",
                                          "20", "25",   "32",  "40",  "50", "63", "100", "150"};
  static const double kMagValues[] = {1.0, 1.25, 1.6, 2.5, 4.0, 5.0, 10.0, 16.0, 20.0, 25.0, 32.0, 40.0, 50.0,
                                      63.0, 100.0, 150.0};
  // The empty entry takes index 0, so an objective's magnification class can be used directly as
  // an index: class 9 finds kMagValues[8], which is 20.0. LoadObjectiveData relies on this, so
  // entries must not be reordered or the empty one dropped.
  magnifications.push_back({Text(text::kMagnificationEmpty), 0.0});
  // The bound comes from the texts alone, so both arrays must keep the same length and order.
  for (std::size_t i = 0; i < std::size(kMagTexts); ++i) magnifications.push_back({kMagTexts[i], kMagValues[i]});
}

std::string CStandSetupData::Text(std::int32_t id) const { return session_.ui().strings.Text(id); }

// The failure callback given to call_ captures this, so the object must stay where it was built
// for as long as calls go through it. With hold set, a failure is kept for ShowHeld instead of
// being shown at once.
CStandSetupData::SaveWrites::SaveWrites(CStandSetupData& data, std::int32_t module, bool hold)
    : data_(data), module_(module), call_(data.kyr_, [this] { Failure(); }), hold_(hold) {}

// Only the first failure reaches the user. Later ones are usually consequences of it, so their
// error is discarded, and failed_ stays set for the rest of the object's life.
void CStandSetupData::SaveWrites::Failure() {
  if (failed_) {
    data_.session_.DiscardLastError();
  } else if (hold_) {
    held_ = data_.session_.TakeLastError();
  } else {
    data_.session_.ReportKyrError();
  }
  failed_ = true;
}

// Meant to run after the caller has put the old values back. Both held items are cleared, so a
// second call shows nothing.
void CStandSetupData::SaveWrites::ShowHeld() {
  if (held_) data_.session_.ShowError(*held_);
  if (!heldFile_.empty()) data_.ReportNotWritten(heldFile_, module_);
  held_.reset();
  heldFile_.clear();
}

bool CStandSetupData::SaveWrites::Failed(std::uint32_t err) {
  if (err == 0) return false;
  Failure();
  return true;
}

// Commits the batch once; a repeated call only returns the earlier result. A failed call before
// this does not stop the commit, but it makes the result false and keeps a file error from being
// reported on top of the first failure. Of several files that failed, only the first is named.
bool CStandSetupData::SaveWrites::Finish() {
  if (finished_) return !failed_;
  finished_ = true;
  if (batch_.Commit()) return !failed_;
  if (!failed_ && hold_) heldFile_ = batch_.FailedFiles().front();
  else if (!failed_) data_.ReportNotWritten(batch_.FailedFiles().front(), module_);
  failed_ = true;
  return false;
}

void CStandSetupData::ReportNotWritten(const std::string& file, std::int32_t module) {
  const ErrorRecord record = qz::WriteFailureRecord(kyr_, file, module);
  qzui::MessageRequest box;
  // The record's text is a fixed-size array that may be filled to its last byte, so its length is
  // bounded by the array and not by a terminator.
  box.text = std::string(record.text, strnlen(record.text, sizeof(record.text)));
  box.caption = Text(ModuleCaptionId(module));
  box.icon = qzui::MessageIcon::Error;
  session_.ui().messages.Show(box);
}

std::vector<std::string> CStandSetupData::SplitNames(const std::string& list, const char* delimiters) {
  return qz::TokensOf(kyr_, list, delimiters);
}

// Optional parts are loaded only where the session holds a handle for them, and the result is 1 in
// every case. The magnifications are reset first, because a stand without a nosepiece never
// reaches the code that sets them.
int CStandSetupData::Load() {
  topMagnification = 0.0;
  currentMagnification = 0.0;
  char root[256] = {};
  kyr_.GetOrviaRootDir(root, sizeof(root));
  std::string rootDir(root, strnlen(root, sizeof(root)));
  while (!rootDir.empty() && rootDir.back() == '\\') rootDir.pop_back();
  fluorochromeListPath = rootDir + "\\mic" + "\\fluochr.dat";
  fluorochromeListChanged = 0;
  if (session_.fluorescence != nullptr) {
    if (session_.fluorescencePositions == 4) LoadFilterCubes();
    else if (session_.fluorescencePositions == 8) LoadFilterCubes8();
  }
  if (session_.tube != nullptr) {
    LoadChipNames();
    LoadConstAdapterNames();
    LoadTubeExits();
  }
  if ((session_.standType == qzsetup::kStandNewerOska || session_.standType == qzsetup::kStandUjo2) &&
      session_.icTurret != nullptr)
    LoadIcPrisms();
  FillChoiceLists();
  if (session_.turret != nullptr) LoadObjectiveData();
  if (session_.tubeOptic != nullptr) LoadTop();
  if (session_.fluorescence != nullptr) {
    // A negative position count would turn into a huge unsigned size, so it is raised to 0 first.
    // The placeholders are assigned before the two loaders run, which leaves each position with a
    // text even if no name is found for it.
    const std::size_t n = static_cast<std::size_t>(std::max(session_.fluorescencePositions, 0));
    positionDescriptions.assign(n, Text(text::kNotDefined));
    positionNames.assign(n, Text(text::kUnknown));
    LoadFluoPositionNames();
    LoadFluoPositionDescriptions();
  }
  return 1;
}

qzsetup::ObjectiveStand CStandSetupData::ObjectiveStand() const {
  return {session_.standType, session_.IsMotorizedStand() != 0,
          qzsetup::StoresMotorisedObjectiveData(session_.standName), true};
}

// Reads the nosepiece settings, chooses where the records come from, loads one record per hole and
// then derives the current magnification. The source must be settled before the loop, since
// LoadObjectiveRecord reads objectiveSource.
void CStandSetupData::LoadObjectiveData() {
  TurHandle* turret = session_.turret;
  if (turret == nullptr) return;
  std::uint32_t err = 0;
  // A nosepiece without the immersion/dry mode (the simplest stands) has
  // none to show: no fault.
  const std::int32_t mode = kyr_.TurGetImmDryMode(turret, &err);
  if (err == 0) immDryMode = mode;
  else session_.FunctionMissing(err);
  // The failed mode read was already dealt with through FunctionMissing; without this reset its
  // code could be reported again as a failure of the next call.
  err = 0;
  session_.nosepieceId = kyr_.TurGetID(turret, &err);
  session_.ReportIfFailed(err);
  const std::int32_t hardware = kyr_.TurGetHardwareMode(turret, &err);
  session_.ReportIfFailed(err);
  // Hardware mode 0 forces source 1, the data file; otherwise the kind of stand decides between
  // the file and the stand itself.
  const int source = hardware != 0 ? qzsetup::ObjectiveDataSource(ObjectiveStand()) : 1;
  objectiveSource = source;

  currentHole = kyr_.TurGetPos(turret, &err);
  session_.ReportIfFailed(err);
  holeCount = kyr_.TurGetUpperLimit(turret, &err);
  session_.ReportIfFailed(err);
  kyr_.TurSelectUnits(turret, qzsetup::ObjectiveDataSource(ObjectiveStand()) == 2 ? "Control" : "HoleID", &err);
  session_.ReportIfFailed(err);

  objectives.resize(static_cast<std::size_t>(std::max(holeCount, 0)));
  for (int h = 1; h <= holeCount; ++h) LoadObjectiveRecord(h);

  // The position is read again now that the units are selected. If this read fails or gives a hole
  // outside 1 to holeCount, currentHole keeps the earlier reading and currentMagnification is left
  // alone.
  const std::int32_t position = kyr_.TurGetPos(turret, &err);
  if (session_.ReportIfFailed(err) || position < 1 || position > holeCount) return;
  // LoadObjectiveRecord turns a class outside 0 to 16 into 0, so the index fits the 17 entries
  // built by the constructor. Class 12 in the current hole gives 40.0.
  currentMagnification = magnifications[static_cast<std::size_t>(objectives[position - 1].mag)].value;
  currentHole = position;
}

// Loads one hole, numbered from 1, and is also used to restore a record after a failed save to the
// data file. The order matters: the magnification class comes first because the lens check and the
// parfocality branch both depend on it.
void CStandSetupData::LoadObjectiveRecord(int h) {
  TurHandle* turret = session_.turret;
  if (turret == nullptr || h < 1 || h > static_cast<int>(objectives.size())) return;
  const int source = objectiveSource;
  const bool motorised = session_.IsMotorizedStand() != 0;
  const int type = session_.standType;
  {
    ObjectiveRecord& r = objectives[static_cast<std::size_t>(h - 1)];
    r.heldApart.clear();
    std::int32_t value = 0;
    bool readOk = true;
    // Leaves its result in value and readOk, which the following take uses, so each take must come
    // directly after its own read. With report false a failure is not shown, but the datum is
    // still held apart.
    const auto read = [&](const char* key, bool report) {
      std::uint32_t readErr = 0;
      value = 0;  // no other datum's value for one that is not read
      kyr_.TurGetLensPosData(turret, source, h, key, &value, &readErr);
      readOk = readErr == 0;
      if (report) session_.ReportIfFailed(readErr);
    };
    // The field as the rules give it; a datum not read, or held as another
    // value, is kept apart so that it is neither shown nor written as the
    // field's value.
    const auto take = [&](const char* key, int& field, int ruled) {
      // Example: a Phase of 7 is ruled to 0, so the field shows 0 and heldApart keeps 7 with 0 as
      // the loaded value. SettingsOf later uses that entry to avoid overwriting the 7 with a 0 the
      // user never chose.
      field = ruled;
      if (!readOk) r.heldApart[key] = ObjectiveRecord::HeldApart{std::nullopt, ruled};
      else if (ruled != value) r.heldApart[key] = ObjectiveRecord::HeldApart{value, ruled};
    };
    const auto writeZero = [&](const char* key) {
      std::uint32_t writeErr = 0;
      kyr_.TurSetLensPosData(turret, source, h, key, 0, &writeErr);
      session_.ReportIfFailed(writeErr);
    };

    read("Mag", true);
    take("Mag", r.mag, Outside(value, 0, 16) ? 0 : value);
    // Saved now because the next read overwrites readOk. It tells a class of 0 that was really
    // read from the 0 left by a failed read.
    const bool magRead = readOk;
    // An empty or invalid class read is set to 0 in the stand; one that
    // could not be read is left as the stand holds it.
    if (type == qzsetup::kStandGyv && r.mag == 0 && magRead) {
      writeZero("Mag");
      r.heldApart.erase("Mag");
    }

    read("Lens", true);
    // The class lookup is skipped after a failed read, when value is only the placeholder 0. The
    // field then becomes -1, meaning no objective.
    take("Lens", r.lens, readOk && IsLensOfMagnification(r.mag, value) ? value : -1);
    // An objective number of another class is no objective of this hole:
    // shown as none and written as the user sets it.
    if (readOk) r.heldApart.erase("Lens");

    // Cleared first so that a reload does not keep the description of an objective that is no
    // longer in this hole.
    r.description.clear();
    if (session_.lens != nullptr && r.lens != -1) {
      char description[300] = {};
      std::uint32_t lensErr = 0;
      const std::string number = std::to_string(r.lens);
      if (kyr_.LenGetDescription(session_.lens, description, sizeof(description), number.c_str(), &lensErr) !=
          nullptr) {
        r.description.assign(description, strnlen(description, sizeof(description)));
        qzsetup::BlankLensDescriptionMarks(r.description);
      }
    }

    read("Phase", true);
    take("Phase", r.phase, value == -1 || value > 4 ? 0 : value);

    read("DIM", true);
    take("DIM", r.dim, value == -1 || value > 2 ? 0 : value);
    // On this stand type a DIM of 1 or 2 is set to 0 in both the source and the record, and the
    // held entry is dropped because the two then agree.
    if (type == qzsetup::kStandGyv && r.dim != 0) {
      if (readOk) {
        writeZero("DIM");
        r.heldApart.erase("DIM");
      }
      r.dim = 0;
      if (auto it = r.heldApart.find("DIM"); it != r.heldApart.end()) it->second.loadedAs = 0;
    }
    // The record shows 1 where a 2 was read. The held entry remembers the 2, so saving an
    // untouched record does not replace it with 1.
    if (session_.IsPeFamilyStand() && r.dim == 2) {
      r.dim = 1;
      r.heldApart["DIM"] = ObjectiveRecord::HeldApart{2, 1};
    }

    // An empty hole on a motorised stand has its parfocality value cleared rather than read.
    // Without the magRead test, a failed class read, which also gives mag 0, would wipe a value
    // that may still be valid.
    if (r.mag == 0 && motorised && magRead) {
      ClearObjectiveValue(h, "Parf");
      r.parf = 0;
    } else {
      read("Parf", true);
      take("Parf", r.parf, value < 0 ? 0 : value);
    }

    read("Step", true);
    // An out-of-range step falls back to 1, unlike the other fields, which fall back to 0. A
    // failed read still gives 0, because the placeholder value lies within 0 to 4.
    take("Step", r.step, Outside(value, 0, 4) ? 1 : value);

    if (type == qzsetup::kStandNewerOska || type == qzsetup::kStandUjo2) {
      read("ICPrism", true);
      take("ICPrism", r.icPrism, Outside(value, 0, 7) ? 0 : value);
    }
    read("ApertDia", true);
    take("ApertDia", r.apertDia, Outside(value, 0, 100) ? 0 : value);
    read("FieldDia", true);
    take("FieldDia", r.fieldDia, Outside(value, 0, 100) ? 0 : value);
    read("ConTop", false);
    take("ConTop", r.conTop, Outside(value, 1, 2) ? 0 : value);
    // Other stands skip these keys altogether, so the fields keep whatever the record held before.
    if (motorised) {
      read("LmpSet", false);
      take("LmpSet", r.lmpSet, value < 1 ? 0 : value);
      read("FocLow", false);
      take("FocLow", r.focLow, Outside(value, 0, 9999998) ? 0 : value);
      if (type == qzsetup::kStandGyv) {
        read("FocDip", false);
        take("FocDip", r.focDip, Outside(value, 1, 210000) ? 0 : value);
      }
    }
    r.changed = 0;
    r.lensChanged = 0;
    if (storedObjectives.size() < objectives.size()) storedObjectives.resize(objectives.size());
    // This copy is the baseline for saving: SaveObjectiveData takes the values to put back from
    // it, so it must be made after all fields are settled.
    storedObjectives[static_cast<std::size_t>(h - 1)] = r;
  }
}

namespace {

// What the record writes: a datum kept apart from its field (unread, or
// held as another value) is left as the stand holds it (-1: not written).
qzsetup::ObjectiveSettings SettingsOf(const ObjectiveRecord& r) {
  const auto written = [&r](const char* key, int field) { return r.Apart(key, field) != nullptr ? -1 : field; };
  qzsetup::ObjectiveSettings s;
  // The lens number bypasses the held-apart check, since a number that does not fit the class is
  // meant to be replaced by the user's choice.
  s.lens = r.lens;
  s.lensChanged = r.lensChanged != 0;
  s.mag = written("Mag", r.mag);
  s.phase = written("Phase", r.phase);
  s.dim = written("DIM", r.dim);
  s.parf = written("Parf", r.parf);
  s.step = written("Step", r.step);
  s.icPrism = written("ICPrism", r.icPrism);
  s.apertDia = written("ApertDia", r.apertDia);
  s.fieldDia = written("FieldDia", r.fieldDia);
  s.conTop = written("ConTop", r.conTop);
  s.lmpSet = written("LmpSet", r.lmpSet);
  s.focLow = written("FocLow", r.focLow);
  s.focDip = written("FocDip", r.focDip);
  return s;
}

// The values the writer set (the zeros of an empty hole); a datum it left
// unwritten keeps its field.
void TakeWritten(const qzsetup::ObjectiveSettings& s, ObjectiveRecord& r) {
  // Mirrors the -1 convention of SettingsOf: -1 means nothing was written, so the record's own
  // value stays.
  const auto take = [](int written, int& field) {
    if (written != -1) field = written;
  };
  take(s.dim, r.dim);
  take(s.parf, r.parf);
  take(s.apertDia, r.apertDia);
  take(s.fieldDia, r.fieldDia);
  take(s.lmpSet, r.lmpSet);
  take(s.focLow, r.focLow);
  take(s.focDip, r.focDip);
}

}  // namespace

namespace {

// Takes the writes of a record instead of making them.
class RecordWrites : public qz::ForwardingKyrApi {
 public:
  using qz::ForwardingKyrApi::ForwardingKyrApi;
  std::int32_t TurSetLensPosData(TurHandle*, std::int32_t, std::int32_t, const char* key, std::int32_t value,
                                 std::uint32_t* err) override {
    // Reports success for every write, so that the record writer runs through to its end and the
    // list is complete.
    if (err != nullptr) *err = 0;
    writes.emplace_back(key, value);
    return 1;
  }
  std::vector<std::pair<std::string, std::int32_t>> writes;
};

}  // namespace

// Runs the same writer as a real save against a recorder, so the list of keys follows whatever
// rules the writer applies for this hole and stand. Source 2 is fixed because only records kept by
// the stand need putting back.
std::vector<std::pair<std::string, std::int32_t>> CStandSetupData::StandWritesOf(const ObjectiveRecord& record,
                                                                                 int hole) {
  RecordWrites recorder(kyr_);
  qzsetup::ObjectiveSettings settings = SettingsOf(record);
  settings.lens = -1;  // the objective number goes into the data file
  settings.lensChanged = false;
  qzsetup::WriteObjectiveRecord(qz::KyrCaller(recorder, [] {}), session_.turret, 2, hole, settings, ObjectiveStand());
  return recorder.writes;
}

// A record the stand keeps goes to the data file first (its objective
// number) and then to the stand, the change marked in the kit with what the
// stand holds now; a write that fails puts back the stand's values and the
// file before the failure is shown. A record of the data file is written
// there in one write.
int CStandSetupData::SaveObjectiveData(int index, int source) {
  // The index counts from 0 and the hole from 1, so index 2 saves hole 3. A bad index or source,
  // or a missing nosepiece, returns 0 before anything is touched.
  if (index < 0 || static_cast<std::size_t>(index) >= objectives.size() || source < 1 || source > 2) return 0;
  if (session_.turret == nullptr) return 0;
  ObjectiveRecord& r = objectives[static_cast<std::size_t>(index)];
  const int hole = index + 1;
  // Records are read from the stand (source 2) only where its server is bound.
  const bool stand = source == 2;
  KitStandChange change(session_, "the objective data of hole " + std::to_string(hole));
  if (stand) {
    // The stand's values of the keys this save writes, as it holds them
    // (none known of a record that was not read).
    std::map<std::string, std::int32_t> before;
    if (static_cast<std::size_t>(index) < storedObjectives.size())
      for (const auto& [key, value] : StandWritesOf(storedObjectives[static_cast<std::size_t>(index)], hole))
        before[key] = value;
    // Only keys that this save will write and whose old value is known get a put-back step. If
    // Phase goes from 1 to 2 in hole 3, the step registered is source 2, hole 3, Phase, 1.
    for (const auto& [key, value] : StandWritesOf(r, hole)) {
      const auto old = before.find(key);
      if (old != before.end())
        change.PutBackWith("TurSetLensPosData", "Turret",
                           {"2", std::to_string(hole), key, std::to_string(old->second)});
    }
    std::string why;
    // The change must be marked before the first write; if that fails, the save stops here with
    // the file and the stand unaltered.
    if (!change.KeepDataFile("Turret", &why) || !change.Begin(&why)) {
      ShowNotMarked("the objective data of hole " + std::to_string(hole), why);
      return 0;
    }
  }
  bool written = false;
  {
    // Failures are held back only for a stand record, where old values must be restored before a
    // message appears. For the data file they are shown as they happen.
    SaveWrites writes(*this, qz::server::kTypeTurret, stand);
    AckModeBracket bracket(session_);
    qzsetup::ObjectiveSettings settings = SettingsOf(r);
    if (stand) {
      // The objective number into the data file, on its own and first.
      written = !(settings.lens > 0 || settings.lensChanged) ||
                static_cast<bool>(writes.call()(&qz::KyrApi::TurSetLensPosData, session_.turret, source, hole, "Lens",
                                                settings.lens));
      // Finish stands on the left so that it runs even when the lens write failed; swapping the
      // operands would skip the commit through short-circuiting.
      written = writes.Finish() && written;
      // The number has already gone to the data file, so it is taken out of the settings to keep
      // the second stage from writing it again.
      settings.lens = -1;
      settings.lensChanged = false;
    } else {
      written = true;
    }
    if (written) {
      SaveWrites standWrites(*this, qz::server::kTypeTurret, stand);
      written =
          qzsetup::WriteObjectiveRecord(standWrites.call(), session_.turret, source, hole, settings, ObjectiveStand());
      TakeWritten(settings, r);
      written = standWrites.Finish() && written;
      if (!written) {
        // PutBack comes before ShowHeld so that the old values are back in place by the time the
        // user reads the message.
        change.PutBack();
        standWrites.ShowHeld();
      }
    } else {
      change.End();  // the data file was not written, nor the stand
      writes.ShowHeld();
    }
  }
  // A record the data file did not take is shown as the file holds it.
  if (!written && source == 1) LoadObjectiveRecord(hole);
  // The baseline moves on only after a full success, so after a failure the next save still puts
  // back the values last known to be stored.
  if (written) {
    r.lensChanged = 0;
    if (storedObjectives.size() < objectives.size()) storedObjectives.resize(objectives.size());
    storedObjectives[static_cast<std::size_t>(index)] = r;
  }
  return written ? 1 : 0;
}

// Writes 0 for one named datum, or for each that applies when the key is "All"; an unknown or
// inapplicable key writes nothing. The records in memory are not changed, so the caller must set
// the field itself, as LoadObjectiveRecord does with parf.
void CStandSetupData::ClearObjectiveValue(int hole, const std::string& key) {
  if (session_.turret == nullptr) return;
  const int type = session_.standType;
  const bool motorised = session_.IsMotorizedStand() != 0;
  const bool stored = qzsetup::StoresMotorisedObjectiveData(session_.standName);
  struct Datum {
    const char* name;
    bool applies;
  };
  const Datum data[] = {
      {"Lens", true},
      {"Mag", true},
      {"Phase", type != qzsetup::kStandGyv},
      {"DIM", true},
      {"Parf", true},
      {"Step", type != qzsetup::kStandGyv},
      {"ICPrism", type == qzsetup::kStandNewerOska || type == qzsetup::kStandUjo2},
      {"ApertDia", true},
      {"FieldDia", true},
      {"ConTop", true},
      {"LmpSet", stored},
      {"FocLow", motorised && stored},
      {"FocDip", motorised && stored},
  };
  AckModeBracket bracket(session_);
  for (const Datum& d : data) {
    if (!d.applies || (key != "All" && key != d.name)) continue;
    std::uint32_t err = 0;
    kyr_.TurSetLensPosData(session_.turret, objectiveSource, hole, d.name, 0, &err);
    // A failed write is reported and the loop goes on with the remaining data.
    session_.ReportIfFailed(err);
  }
}

// Compares whole tokens of the space-separated list, so lens 12 is not found in "11 112". A failed
// query is reported and counts as no match, which makes LoadObjectiveRecord show the hole without
// an objective.
int CStandSetupData::IsLensOfMagnification(int magnificationClass, int lens) {
  if (session_.lens == nullptr) return 0;
  char list[1024] = {};
  std::uint32_t err = 0;
  kyr_.LenGetAllNamesPerMag(session_.lens, magnificationClass, list, sizeof(list), &err);
  if (session_.ReportIfFailed(err)) return 0;
  const std::string number = std::to_string(lens);
  for (const std::string& token : SplitNames(std::string(list, strnlen(list, sizeof(list))), " "))
    if (token == number) return 1;
  return 0;
}

void CStandSetupData::FillChoiceLists() {
  phaseNames = {"--", "PH0", "PH1", "PH2", "PH3"};
  immersionNames = {"Imm.", Text(text::kImmersionDry), Text(text::kImmersionCombi)};
  // The lists do not share their indexes: entry 1 is S1 in the first two but S2 in the last, which
  // has no S0.
  const int type = session_.standType;
  if (session_.IsPeFamilyStand() || session_.IsGeneration2Stand())
    stepLongNames = {"S0 (63-150x)", "S1 (40-50x)", "S2 (20-25x)", "S3 (10-16x)", "SC (1.6-5x)"};
  else if (type == qzsetup::kStandKev || type == qzsetup::kStandNewerOska || type == qzsetup::kStandHu)
    stepLongNames = {"S0 (0.05µm)", "S1 (0.1µm)", "S2 (0.7µm)", "S3 (1.5µm)"};
  else
    stepLongNames = {"S1 (0.1µm)", "S2 (0.7µm)", "S3 (1.5µm)"};
  stepNames.clear();
  // The short name is the first two bytes, so "SC (1.6-5x)" becomes "SC". New entries must start
  // with a two-character ASCII code.
  for (const std::string& name : stepLongNames) stepNames.push_back(name.substr(0, 2));
  icPrismLetters = {"--", "H", "A", "B", "C", "D", "E", "F"};
  dipDistanceNames = {"0 mm", "0.5 mm", "1.0 mm", "1.5 mm"};
}

namespace {

// Holes split into dry (DIM 1, 2) and immersion (DIM 0) groups, each sorted
// by falling magnification class, equal classes in rising hole order.
struct LearnGroups {
  std::vector<std::int16_t> dry;
  std::vector<std::int16_t> immersion;
};

void InsertByFallingMag(std::vector<std::int16_t>& group, std::int16_t hole,
                        const std::vector<ObjectiveRecord>& records) {
  const int mag = records[static_cast<std::size_t>(hole)].mag;
  // The strict comparison places a hole behind others of the same class. Dry holes at indexes 0, 1
  // and 2 with classes 9, 12 and 9 end up as 1, 0, 2.
  auto it = std::find_if(group.begin(), group.end(),
                         [&](std::int16_t other) { return records[static_cast<std::size_t>(other)].mag < mag; });
  group.insert(it, hole);
}

LearnGroups SortedLearnGroups(int holes, const std::vector<ObjectiveRecord>& records) {
  LearnGroups groups;
  // The nosepiece may report more holes than there are loaded records, so the smaller count limits
  // the loop. The groups hold record indexes from 0, not hole numbers.
  const int n = std::min<int>(holes, static_cast<int>(records.size()));
  for (int i = 0; i < n; ++i) {
    const int dim = records[static_cast<std::size_t>(i)].dim;
    if (dim == 1 || dim == 2) InsertByFallingMag(groups.dry, static_cast<std::int16_t>(i), records);
    else if (dim == 0) InsertByFallingMag(groups.immersion, static_cast<std::int16_t>(i), records);
  }
  return groups;
}

}  // namespace

// Puts the dry holes first and the immersion holes after them, each group from the highest class
// down. Without a nosepiece the order is empty.
void CStandSetupData::BuildParfocalityLearnOrder() {
  std::uint32_t err = 0;
  const int n = session_.turret != nullptr ? kyr_.TurGetUpperLimit(session_.turret, &err) : 0;
  const LearnGroups groups = SortedLearnGroups(n, objectives);
  parfocalityLearnOrder = groups.dry;
  parfocalityLearnOrder.insert(parfocalityLearnOrder.end(), groups.immersion.begin(), groups.immersion.end());
}

// Reverses each group but keeps dry before immersion, so the classes rise within a group and equal
// classes run in falling hole order. Dry 1, 0, 2 and immersion 3 give 2, 0, 1, 3.
void CStandSetupData::BuildKoehlerLearnOrder() {
  std::uint32_t err = 0;
  const int n = session_.turret != nullptr ? kyr_.TurGetUpperLimit(session_.turret, &err) : 0;
  const LearnGroups groups = SortedLearnGroups(n, objectives);
  koehlerLearnOrder.assign(groups.dry.rbegin(), groups.dry.rend());
  koehlerLearnOrder.insert(koehlerLearnOrder.end(), groups.immersion.rbegin(), groups.immersion.rend());
}

}  // namespace pelvoran
