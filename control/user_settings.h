// CMICINIdata: the control program's own settings, kept in the file
// "micini.dat" of the working directory as the 34 stored values one after
// the other: integers as 4 bytes little-endian, strings with the archive
// length prefix (1 byte below 255, else 255 and a 2-byte length, else 255,
// 0xFFFF and a 4-byte length) and their characters. While the lamp sheet
// keeps the nosepiece dark for fluorescence, the objectives' lamp values
// follow them: the nosepiece's identification, the count and the values,
// each 4 bytes; a file without them reads as holding none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app_common/ui/services.h"

namespace pelvoran {

class CMICINIdata {
 public:
  explicit CMICINIdata(qzui::Services& ui, std::string path = "micini.dat");

  // 1 when the file was read completely; 0 when it is missing (silently) or
  // damaged (message 108; the values read before the damage are kept).
  int Load();
  // 1 when the file was written, 0 when it cannot be created (said in a
  // box, naming the file, once until a save succeeds again).
  int Save();
  // Saves when modified, and clears modified.
  void SaveIfModified();
  void SetDefaults();

  // The stored image of the 34 values, and its reader (false when the image
  // is short or damaged; values before the damage are taken).
  std::vector<std::uint8_t> Serialize() const;
  bool Deserialize(const std::vector<std::uint8_t>& image);

  int modified = 0;

  std::int32_t lamp1ColourIndex = 0;
  std::int32_t lamp1UnitIndex = 0;
  std::string lamp1UnitCaption;
  std::int32_t lamp1Colour = 0;
  std::int32_t lamp1Spare = 0;
  std::int32_t lamp2ColourIndex = 0;
  std::int32_t lamp2UnitIndex = 0;
  std::string lamp2UnitCaption;
  std::int32_t lamp2Colour = 0;
  std::int32_t lamp2Spare = 0;
  std::int32_t stageColourIndex = 0;
  std::int32_t stageColour = 0;
  std::int32_t stageTrace = 0;
  std::int32_t loadPositionX = 0;
  std::int32_t loadPositionY = 0;
  std::int32_t startPositionX = 0;
  std::int32_t startPositionY = 0;
  std::int32_t stageMapSelectionCursor = 0;
  std::int32_t scanRegionLeft = 0;
  std::int32_t scanRegionTop = 0;
  std::int32_t scanRegionWidth = 0;
  std::int32_t scanRegionHeight = 0;
  std::int32_t reserved23 = 0;
  std::int32_t focusColour = 0;
  std::int32_t focusStepWidthIndex = 0;
  std::int32_t reserved26 = 0;
  std::int32_t expertMode = 0;
  std::int32_t reserved28 = 0;
  std::int32_t alwaysInForeground = 0;
  std::int32_t photoTvChangerIndex = 0;
  std::int32_t scanRegionOrientation = 0;
  std::int32_t autofocusAfterObjectiveChange = 0;
  std::int32_t autofocusAfterStageMove = 0;
  std::int32_t changeObjectiveCheck = 0;

  // The objectives' lamp values that the nosepiece lacks while it is kept
  // dark, and the nosepiece they belong to; empty when none are kept.
  std::int32_t keptLampNosepiece = -1;
  std::vector<std::int32_t> keptLampValues;
  // 1 while the program holds the stand's manual controls switched off (the
  // inverted stand's procedure sheet): a program that ended without giving
  // them back finds it at its next start.
  std::int32_t standManualControlOff = 0;

 private:
  qzui::Services& ui_;
  std::string path_;
  bool notWrittenShown_ = false;
};

}  // namespace pelvoran
