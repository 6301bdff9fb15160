// The focus-score server of the autofocus over the board's focus-score unit.
#include "ZOV/devices/Wendrix/wendrix_internal.h"
#include "logical_microscope/server_contract.h"

// Each export has the type of the tag it serves.
extern "C" {
QZ_SERVER_EXPORT qz::server::focus_score::FocOpen GupFocOpen;
QZ_SERVER_EXPORT qz::server::focus_score::FocClose GupFocClose;
QZ_SERVER_EXPORT qz::server::focus_score::FocReadScore GupFocReadScore;
QZ_SERVER_EXPORT qz::server::focus_score::FocReadScore VBFocReadScore;
QZ_SERVER_EXPORT qz::server::focus_score::FocIsEnabled GupFocIsEnabled;
}

QZ_EXPORT std::int32_t QZCDECL GupFocOpen(std::int32_t) { return PCXYZ_openlib() == 0 ? 1 : 0; }

QZ_EXPORT std::int32_t QZCDECL GupFocClose() {
  PCXYZ_closelib();
  return 1;
}

QZ_EXPORT std::int32_t QZCDECL GupFocReadScore(double* score, std::int32_t lookUpTable) {
  double second = 0;
  PCXYZ_readfocusscore(score, &second, lookUpTable, 0);
  return 1;
}

QZ_EXPORT std::int32_t QZAPI VBFocReadScore(double* score, std::int32_t lookUpTable) {
  return GupFocReadScore(score, lookUpTable);
}

QZ_EXPORT std::int32_t QZCDECL GupFocIsEnabled() { return PCXYZ_iscamerafitted() == 1 ? 1 : -1; }
