/* A small C client of the kit: opens the logical microscope the registry
 * names, moves the focus and reads it back, turns the nosepiece, sets the
 * lamp and closes. Exit status 0 when every step did what it was asked.
 *
 *   cc -std=c99 -I<kit>/logical_microscope -I<kit>/UTILS/QZ_UTILS -I<kit>/platform
 *      kit_client.c -L<kit>/build/bin -l:QZ_KYR.so -l:QZ_UTILS.so -Wl,-rpath,<kit>/build/bin
 */
#include <stdio.h>

#include "qz_kyr.h"

/* Prints the error record of the last failure and gives 1. */
static int Failed(const char* step) {
  ErrorRecord rec;
  KyrGetLastError(&rec);
  fprintf(stderr, "%s failed: error %d/%d/%d: %s\n", step, (int)rec.module, (int)rec.errClass, (int)rec.number,
          rec.text);
  return 1;
}

int main(void) {
  uint32_t err = 0;
  KyrHandle* microscope = KyrOpn(&err);
  if (microscope == NULL) return Failed("KyrOpn");

  /* Component names are the slot names, case-sensitive. */
  ZdrHandle* focus = (ZdrHandle*)KyrGetComponentHandle(microscope, "Focus", &err);
  TurHandle* turret = (TurHandle*)KyrGetComponentHandle(microscope, "Turret", &err);
  LmpHandle* lamp = (LmpHandle*)KyrGetComponentHandle(microscope, "Lamp1", &err);
  if (focus == NULL || turret == NULL || lamp == NULL) return Failed("KyrGetComponentHandle");

  /* Focus positions are in the drive's logical units, here absolute. */
  const int32_t target = ZdrSetPos(focus, 1500, ZDR_POS_ABSOLUTE, &err);
  if (err != 0) return Failed("ZdrSetPos");
  const int32_t focusAt = ZdrGetPos(focus, ZDR_POS_ABSOLUTE, &err);
  if (err != 0) return Failed("ZdrGetPos");
  char units[32] = "";
  ZdrGetUnits(focus, units, (int32_t)sizeof(units), &err);
  printf("focus: asked 1500, moved to %d, reads %d %s\n", (int)target, (int)focusAt, units);

  /* Nosepiece positions count from 1. */
  TurSetPos(turret, 2, &err);
  if (err != 0) return Failed("TurSetPos");
  const int32_t nosepieceAt = TurGetPos(turret, &err);
  if (err != 0) return Failed("TurGetPos");
  printf("nosepiece: position %d\n", (int)nosepieceAt);

  const int32_t brightness = LmpSetBrightness(lamp, 40, &err);
  if (err != 0) return Failed("LmpSetBrightness");
  const int32_t lampAt = LmpGetBrightness(lamp, &err);
  if (err != 0) return Failed("LmpGetBrightness");
  printf("lamp: brightness %d\n", (int)lampAt);

  KyrClo(microscope, &err);
  if (err != 0) return Failed("KyrClo");

  if (focusAt != target || nosepieceAt != 2 || lampAt != brightness) {
    fprintf(stderr, "a position did not read back as set\n");
    return 1;
  }
  printf("closed\n");
  return 0;
}
