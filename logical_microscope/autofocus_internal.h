// The process-wide autofocus: its state, objective tables, focus-score
// server binding and stand context, shared by the settings, the interface
// and the searches.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "logical_microscope/kyr_internal.h"
#include "logical_microscope/qz_kyr.h"
#include "platform/dynload.h"

namespace kyr::af {

constexpr std::int32_t kModule = kTypeAutofocus;  // module of every autofocus error
constexpr std::int32_t kObjectiveCount = 17;  // objective indexes 0 to 16
constexpr char kComponent[] = "Autofocus";
constexpr char kExtendedDescription[] = "MatroxAutofocus";

// ---------------------------------------------------------------- tables

using Table = std::array<std::int32_t, kObjectiveCount>;

struct Tables {
  Table stepWidth;
  Table stepWidthMultiplier;
  Table nearRange;
  Table nearRangeFast;
  Table farRange;
  Table farRangeFast;
  Table sensitivity;
  Table focSpeed;
  Table nearSampleCount;
  Table farSampleCount;
  Table fineStep;         // 2 x StepWidth / Sensitivity, at least 1
  Table nearStepCount;    // NearRange / StepWidth
  Table farStepCount;     // FarRange / fine step
};

// One settings-file section: its table, the range kept and the value that
// replaces one outside it.
struct SettingsSection {
  const char* name;
  Table Tables::*table;
  std::int32_t low;
  std::int32_t high;
  std::int32_t replacement;
};

// The ten sections in reading order.
extern const SettingsSection kSections[10];

// v kept in section's range, else section's replacement.
std::int32_t KeepInRange(const SettingsSection& section, std::int32_t v);
const SettingsSection& Section(Table Tables::*table);

// Recomputes the derived values of objective index i.
void RecomputeFineStep(Tables& t, int i);
void RecomputeNearSteps(Tables& t, int i);
void RecomputeFarSteps(Tables& t, int i);

// ---------------------------------------------------------------- score server

// The start-move callback handed to "FocControl" 102.
using StartMoveFn = std::int32_t (*)(std::int32_t speed);

// The focus-score server of component "Autofocus".
struct ServerRecord : Component<qz::server::focus_score::Functions> {
  std::int32_t frameGrabber = 0;  // Description exactly "MatroxAutofocus"
  std::int32_t userValue = 0;
  std::int32_t references = 0;
};

// ---------------------------------------------------------------- state

struct Sample {
  std::int32_t position;
  std::int32_t score;
};

struct StandContext {
  KyrHandle* kyr = nullptr;
  ZdrHandle* zdr = nullptr;
  TurHandle* tur = nullptr;
  std::int32_t objectiveIndex = -1;
  std::int32_t immersion = 0;  // TurGetImmDryMode is not 0
  std::int32_t standType = 0;
};

struct State {
  bool changed = false;         // a setter ran: NearRange, FarRange, Sensitivity, FocSpeed are stored
  std::uint32_t changedTables = 0;  // bits of kSections set through af_Control: stored too
  char root[kPathSize] = {};
  char settingsFile[kPathSize] = {};
  std::int32_t notConfigured = 1;
  std::int32_t mode = 0;
  std::int32_t serverBound = 0;  // this process has bound the score server
  std::int32_t camera = 0;
  std::int32_t clientOpen = 0;   // "FocOpen" succeeded
  // values of the running search
  std::int32_t stepWidth = 0;
  std::int32_t position = 0;
  std::int32_t settleMs = 0;
  std::int32_t stepCount = 0;
  std::int32_t fastRange = 0;
  std::int32_t fastSamples = 0;
  std::int32_t coarseLimit = 10000;
  std::vector<Sample> samples;
  std::int32_t scanMode = 0;
  Tables tables;
  ServerRecord* server = nullptr;
  StandContext stand;
};

// The process's autofocus (no lock: shared by the threads of the process).
State& St();

// The built-in tables.
Tables BuiltInTables();

// ---------------------------------------------------------------- helpers

// SetError into the caller's record (module 700); nothing without one.
void Report(ErrorRecord* rec, std::int32_t errClass, std::int32_t number, const char* insert1 = nullptr,
            const char* insert2 = nullptr);
// A record of module, class 3, number and an empty text, loading no message.
void ReportNoText(ErrorRecord* rec, std::int32_t module, std::int32_t number);

// Settings: loads them (at every open); stores the tables changed since
// (the four of the setters, and those set through af_Control) as one
// replace of the settings file. False, with the record filled (module 700,
// "Could not write data into file ..."), when the file did not take them.
void LoadSettings();
bool StoreSettings(ErrorRecord* rec = nullptr);
// Marks a table set through af_Control as changed.
void MarkChanged(Table Tables::*table);

// The objective index of the current nosepiece position, -1 when it
// cannot be read; the stand context keeps it.
std::int32_t ReadObjectiveIndex();
bool ValidIndex(std::int32_t index);

// One score of the current image; 0 when no score can be read.
std::int32_t ReadScore();

// Keeps the handles in the stand context, asking the stand nothing.
void KeepStandHandles(KyrHandle* kyr, ZdrHandle* zdr, TurHandle* tur);
// Sets the stand context: handles, immersion flag, stand type.
void SetStandContext(KyrHandle* kyr, ZdrHandle* zdr, TurHandle* tur);

// The best position of the short search from the probes around a maximum:
// the centre position, the scores below, at and above it, and the step
// width in force.
std::int32_t ShortSearchPeak(std::int32_t centre, std::uint32_t down, std::uint32_t middle, std::uint32_t up,
                             std::int32_t width);

}  // namespace kyr::af
