// CUJO2CondensorSettings: the program's picture of the inverted stand's
// condenser: which head (top lens) is mounted and, for every head, the name
// of the insert in each condenser disc hole with an aperture percentage and
// a polariser flag per hole. It reads and writes the head and the names
// through the transmitted-light component and offers the stand operations
// of the condenser check page.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "app_common/procedures/aperture_range.h"
#include "app_common/procedures/ujo2_owner.h"
#include "app_common/ui/services.h"

namespace qz {

// CondensorHeadIndex: 0 not yet determined, 1 R1 (Dry), 2 R1 (Oil), 3 R15,
// 4 R23, 5 R70, 6 none.
inline constexpr int kCondensorHeadCount = 7;
inline constexpr int kCondensorHoleCount = 7;  // holes 1..6 and an unused 0

// The head index of a stored top-lens type code, and back.
int CondensorHeadOfTopLensType(int code);
int TopLensTypeOfCondensorHead(int head);

struct CondensorDiscEntry {
  std::string Description = "-";
  std::int32_t Number = -1;       // list position of the chosen name, or the hole
  std::int32_t AperturIris = 100;  // percent
  bool Polarisator = false;
  // The stand's name for the hole was not read by the last load (a reply
  // lost or garbled, or a head or row the load did not reach): it stays the
  // stand's and is not written until the user chooses a name for the hole.
  bool NotRead = false;
};

class CUJO2CondensorSettings {
 public:
  CUJO2CondensorSettings() { Reset(); }
  // The setup wizard's table: a reset gives hole 1 "BF" and every other
  // hole "-E-".
  struct WizardTexts {};
  explicit CUJO2CondensorSettings(WizardTexts) : wizardTexts_(true) { Reset(); }
  virtual ~CUJO2CondensorSettings() = default;
  CUJO2CondensorSettings(const CUJO2CondensorSettings&) = delete;
  // Copies holes 1..6 of every head and the selected head; the target is
  // reset first (refresh pending) and keeps its own links.
  CUJO2CondensorSettings& operator=(const CUJO2CondensorSettings& other);
  // Holes 1..6 of every head and the selected head.
  bool operator==(const CUJO2CondensorSettings& other) const;

  // The owner and the message boxes (not owned).
  void SetLinks(Ujo2Owner* owner, qzui::MessageBoxes* messages);

  void Reset();

  // Heads and holes 0..6; others read a reset entry and are not stored.
  std::string GetDescription(int head, int hole) const;
  // The user's choice of a name: written by the next save.
  void SetDescription(int head, int hole, const std::string& text);
  // Whether the hole's name was read by the last load or chosen since.
  bool IsDescriptionRead(int head, int hole) const { return !Entry(head, hole).NotRead; }
  int GetNumber(int head, int hole) const;
  void SetNumber(int head, int hole, int number);
  int GetAperturIris(int head, int hole) const;
  void SetAperturIris(int head, int hole, int percent);
  bool GetPolarisator(int head, int hole) const;
  void SetPolarisator(int head, int hole, bool in);
  int GetCondensorHead() const { return selectedHead_; }
  void SetCondensorHead(int head) {
    selectedHead_ = head;
    headNotRead_ = false;
  }
  bool IsRefreshPending() const { return refreshPending_; }
  void SetRefreshPending(bool flag) { refreshPending_ = flag; }

  // ---- stand operations
  // Reads the head and the names of its holes; every other hole of every
  // head, and every hole whose read failed, is marked not read.
  void LoadFromMicroscope();
  // Writes the head and the names of its holes, but no name (nor head) the
  // last load could not read and the user did not choose since; the user is
  // told which holes keep the stand's names.
  void SaveToMicroscope();
  // False: SaveToMicroscope writes without asking (the setup wizard).
  void SetAsksBeforeSaving(bool asks) { asksBeforeSaving_ = asks; }
  int MicGetCondensorDiscPos();
  int MicGetCondDiskMinPos();
  int MicGetCondDiskMaxPos();
  void MicSetCondDiskPos(int position);
  void MicSetPolarizer(int in);
  int MicGetApertureUpperPos();
  int MicGetApertureLowerPos();
  void MicSetAperturePos(int position);

  // A settings report goes to a file only while reporting is on, and the
  // program keeps it off: this writes nothing.
  void WriteDebugReport() {}

 private:
  const CondensorDiscEntry& Entry(int head, int hole) const;
  CondensorDiscEntry* MutableEntry(int head, int hole);
  KyrApi& Kyr() { return owner_->Kyr(); }
  void Report() { owner_->ReportKyrError(); }
  void Report(std::int32_t module) { owner_->ReportKyrErrorOf(module); }
  int NameSource();
  // The condenser disc's lowest and highest position; both preset before
  // the read.
  std::pair<int, int> DiscRange(int preset, bool report);
  void TellNotSaved(const std::string& holes, bool head);

  std::array<std::array<CondensorDiscEntry, kCondensorHoleCount>, kCondensorHeadCount> entries_;
  int selectedHead_ = 0;
  bool headNotRead_ = false;
  std::string toldNotSaved_;  // the holes the user was last told about
  bool refreshPending_ = true;
  Ujo2Owner* owner_ = nullptr;
  qzui::MessageBoxes* messages_ = nullptr;
  bool asksBeforeSaving_ = true;
  bool wizardTexts_ = false;
  ApertureRange apertureLimits_;
};

}  // namespace qz
