// The nosepiece of the stand model: CObjective, one nosepiece position read
// from and written to the stand or the nosepiece's data file by key, and
// CTurret, the positions with the records as loaded, the learn orders by
// immersion and magnification, the objective change, and the checks the
// wizard sheet's timer runs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sundrell {

class StandBase;

// Immersion codes of the "DIM" datum, labelled as the logical microscope
// labels them; the model works with the numbers.
inline constexpr int kDimImmersion = 0;
inline constexpr int kDimDry = 1;
inline constexpr int kDimCombi = 2;

// The most positions the nosepiece model holds.
inline constexpr int kMaxNosepiecePositions = 7;

class CObjective {
 public:
  CObjective() = default;

  // Reads the position's data (position 1-based) with the stand type's
  // fix-ups; a value that cannot be read stays -1 (not set).
  void Load(int position);
  // Writes every value that is set; TRUE when no call failed.
  bool Save(int position);
  // The magnification index is 0 or less.
  bool IsEmpty() const { return magIndex <= 0; }
  // The lens description with the marks 0x15 and '#' as blanks.
  static std::string CleanName(std::string name);

  StandBase* stand = nullptr;
  std::string name;
  int magIndex = -1;
  std::string magText;
  int lens = -1;
  // The user chose another objective number or none since the load.
  bool lensChanged = false;
  int immersion = -1;  // "DIM"
  int phase = -1;
  int step = -1;
  int parfocality = -1;
  int icPrism = -1;
  int apertureDia = -1;
  int fieldDia = -1;
  int conTop = -1;
  int lampSetting = -1;
  int focusLow = -1;
  int dipDepth = -1;
  // The reads of the last Load that failed.
  int failedReads = 0;
  // "DIM" could not be read: the combination mode shown for it is not
  // written unless the user chose another.
  bool immersionHeld = false;

 private:
  int ReadKey(int position, const char* key);
  bool WriteKey(int position, const char* key, int value);
};

// The window that asks the user to turn a nosepiece by hand; it polls the
// nosepiece itself and hides when the position is reached.
class ChangeObjectivePrompt {
 public:
  virtual ~ChangeObjectivePrompt() = default;
  virtual void SetNosepiece(void* turretHandle) = 0;
  // Shows the prompt for the target position and starts its polling.
  virtual void ShowRequest(int position) = 0;
  // Hides the prompt and stops its polling.
  virtual void Hide() = 0;
};

class CTurret {
 public:
  CTurret();

  // The program's maker of the change-objective prompt (made on first use).
  void SetPromptFactory(std::function<std::unique_ptr<ChangeObjectivePrompt>()> factory) {
    promptFactory_ = std::move(factory);
  }

  void Load();
  bool RepairParfocality();
  void BuildObjectiveOrderAscending();
  void BuildObjectiveOrderDescending();
  void CheckMagnificationSequence();
  // Turns the nosepiece to the target position; lowerFocus retracts the
  // focus on stands without their own immersion protection when the target's
  // "DIM" is 0.
  void ChangeObjective(int target, bool lowerFocus);
  void CloseChangeObjectiveDialog();
  void SyncStepWidth();
  // Whether the nosepiece mounted is the one loaded, after asking the user
  // to insert it or switch it back; kNotRead when an identity could not be
  // read (a failed read is no identity: the check is to be made again).
  enum class NosepieceCheck { kConfirmed, kNotConfirmed, kNotRead };
  NosepieceCheck CheckNosepieceID();
  // Takes over the stand data of the positions that changed; a position
  // whose data could not all be read is left as it is and
  // objectiveChangesUnread set until a comparison reads every position.
  bool DetectObjectiveChanges();
  void SetLearnMode(bool on);

  // The dip depth choice of an objective's "FocDip" and back.
  static int FocDipToIndex(std::int32_t value);
  static std::int32_t IndexToFocDip(int index);

  // The position (1-based) of learn sequence index 1..N; -1 outside.
  int LearnSequencePosition(int index) const;
  // The current record of a position 1..N; nullptr outside.
  CObjective* Objective(int position);

  StandBase* stand = nullptr;
  int sequenceFlag = 0;
  int nosepieceId = 0;
  int positionCount = 0;  // N: the nosepiece's positions, at most kMaxNosepiecePositions
  int hardwareMode = 0;
  std::array<int, 2> pageFlags{};
  int savedOperMode = 0;
  std::vector<std::uint16_t> ascendingOrder;   // list indices (position - 1)
  std::vector<std::uint16_t> descendingOrder;  // list indices (position - 1)
  std::vector<int> learnSequence;              // positions of the ascending order
  std::array<CObjective, kMaxNosepiecePositions> objectives;
  std::array<CObjective, kMaxNosepiecePositions> loadedObjectives;
  std::vector<CObjective*> currentList;  // entry i: position i + 1
  std::vector<CObjective*> loadedList;   // entry i: position i + 1
  CObjective spare;
  bool objectiveChangesUnread = false;
  std::unique_ptr<ChangeObjectivePrompt> changeObjectiveDialog;

 private:
  void LoadPositions(std::array<CObjective, kMaxNosepiecePositions>& records, std::vector<CObjective*>& list);
  // The two groups of the orders, each by falling magnification index: "DIM"
  // 1 or 2 (dry and combi) and "DIM" 0 (immersion).
  void BuildGroups(std::vector<std::uint16_t>& dryAndCombi, std::vector<std::uint16_t>& immersion) const;
  void SetImmDryModeForPosition(int position);
  std::optional<int> ReadId();
  void Prompt(std::int32_t textId);

  std::function<std::unique_ptr<ChangeObjectivePrompt>()> promptFactory_;
};

}  // namespace sundrell
