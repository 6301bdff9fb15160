// Wendrix: the library of the PC stage and focus board.
//
// Drives an XY stage and a Z focus drive, two lamp outputs, a video input
// and the board's focus-score unit through the board's driver (board_driver.h).
// Two interfaces: the PCXYZ_ board functions, bound by the ordinal beside
// each; and the focus-score server functions of the autofocus, bound by
// name through a [ServerApi] map. Every function answers with a result code;
// none fills an error record. Without an open board no request is sent:
// moves and settings are remembered and reads answer from them.
//
// Positions, ranges and limits named "double" are in user units:
// (counts - 8,000,000) x factor. "Word" arguments are 16-bit values passed
// as 32-bit; word pointers receive 16-bit values. A wait mode of 0 returns
// at once, 1 or more waits until the axes stand, n above 1 adds
// (n x 55 - 55) ms. Motion results: 64 an end switch of the axis group is
// active, 96 a wait aborted through the wait hook, else 0.
#pragma once

#include <cstdint>

#include "ZOV/devices/Wendrix/board_driver.h"
#include "platform/qzdefs.h"

// A board word as the word pointers receive it.
using PcxyzWord = std::int16_t;

// --- Board interface
QZ_EXPORT std::int32_t QZAPI PCXYZ_openlib();                                                  // 1
QZ_EXPORT std::int32_t QZAPI PCXYZ_closelib();                                                 // 2
QZ_EXPORT std::int32_t QZAPI PCXYZ_disablejoy();                                               // 3
QZ_EXPORT std::int32_t QZAPI PCXYZ_disablelamp();                                              // 4
QZ_EXPORT std::int32_t QZAPI PCXYZ_enablejoy();                                                // 5
QZ_EXPORT std::int32_t QZAPI PCXYZ_enablelamp();                                               // 6
QZ_EXPORT std::int32_t QZAPI PCXYZ_focusspeed(double z);                                       // 7
QZ_EXPORT std::int32_t QZAPI PCXYZ_getramps(PcxyzWord* x, PcxyzWord* y, PcxyzWord* z);                           // 8
QZ_EXPORT std::int32_t QZAPI PCXYZ_getspeeds(double* x, double* y, double* z);                 // 9
QZ_EXPORT std::int32_t QZAPI PCXYZ_initfocus(double* lower, double* upper);                    // 10
QZ_EXPORT std::int32_t QZAPI PCXYZ_initstage(double* xRange, double* yRange);                  // 11
QZ_EXPORT std::int32_t QZAPI PCXYZ_movestage(double x, double y, std::int32_t wait);          // 12
QZ_EXPORT std::int32_t QZAPI PCXYZ_movestage_rel(double dx, double dy, std::int32_t wait);    // 13
QZ_EXPORT std::int32_t QZAPI PCXYZ_movestagez(double z, std::int32_t wait);                   // 14
QZ_EXPORT std::int32_t QZAPI PCXYZ_movestage_xyz(double x, double y, double z, std::int32_t wait);  // 15
QZ_EXPORT std::int32_t QZAPI PCXYZ_readstage(double* x, double* y);                           // 16
QZ_EXPORT std::int32_t QZAPI PCXYZ_rlamp(double* intensity, std::int32_t lamp);                // 17
QZ_EXPORT std::int32_t QZAPI PCXYZ_rlampchan(PcxyzWord* channel);                                    // 18
QZ_EXPORT std::int32_t QZAPI PCXYZ_rstagez(double* z);                                        // 19
QZ_EXPORT std::int32_t QZAPI PCXYZ_setcoords(double x, double y);                             // 20
QZ_EXPORT std::int32_t QZAPI PCXYZ_setcoordsz(double z);                                      // 21
QZ_EXPORT std::int32_t QZAPI PCXYZ_setlamps(double intensity, std::int32_t lamp);              // 22
QZ_EXPORT std::int32_t QZAPI PCXYZ_setramps(std::int32_t x, std::int32_t y, std::int32_t z);  // 23
QZ_EXPORT std::int32_t QZAPI PCXYZ_setsteps(double xyFactor, double zFactor);                 // 24
QZ_EXPORT std::int32_t QZAPI PCXYZ_setverify(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                             std::int32_t);                                   // 25
QZ_EXPORT std::int32_t QZAPI PCXYZ_stagespeed(double x, double y);                            // 26
QZ_EXPORT std::int32_t QZAPI PCXYZ_statusfocus(double* z);                                    // 27
QZ_EXPORT std::int32_t QZAPI PCXYZ_statusstage(double* x, double* y);                         // 28
QZ_EXPORT std::int32_t QZAPI PCXYZ_stepfocus(double dz, std::int32_t wait);                   // 29
QZ_EXPORT std::int32_t QZAPI PCXYZ_stop_xyz(std::int32_t x, std::int32_t y, std::int32_t z);  // 30
QZ_EXPORT std::int32_t QZAPI PCXYZ_version(char* text, std::int32_t length);                  // 31
QZ_EXPORT std::int32_t QZAPI PCXYZ_waitstage(double* x, double* y);                           // 32
QZ_EXPORT std::int32_t QZAPI PCXYZ_waitstagez(double* z);                                     // 33
QZ_EXPORT std::int32_t QZAPI PCXYZ_waitstage_xyz(double* x, double* y, double* z);            // 34
QZ_EXPORT std::int32_t QZAPI PCXYZ_getblash(PcxyzWord* x, PcxyzWord* y, PcxyzWord* z);                           // 35
QZ_EXPORT std::int32_t QZAPI PCXYZ_getpcbstatus(PcxyzWord* low, PcxyzWord* high);                          // 36
QZ_EXPORT std::int32_t QZAPI PCXYZ_getjoysense(PcxyzWord* x, PcxyzWord* y, PcxyzWord* z);                        // 37
QZ_EXPORT std::int32_t QZAPI PCXYZ_getuserlimits(double* x1, double* x2, double* y1, double* y2, double* z1,
                                                 double* z2);                                 // 38
QZ_EXPORT std::int32_t QZAPI PCXYZ_moveconst_xyz(std::int32_t x, std::int32_t y, std::int32_t z);  // 39
QZ_EXPORT std::int32_t QZAPI PCXYZ_setblash(std::int32_t x, std::int32_t y, std::int32_t z);  // 40
QZ_EXPORT std::int32_t QZAPI PCXYZ_setjoysense(std::int32_t x, std::int32_t y, std::int32_t z);  // 41
QZ_EXPORT std::int32_t QZAPI PCXYZ_setuserlimits(double x1, double x2, double y1, double y2, double z1,
                                                 double z2);                                  // 42
QZ_EXPORT std::int32_t QZAPI PCXYZ_setfocusstep(double zFactor);                              // 43
QZ_EXPORT std::int32_t QZAPI PCXYZ_setstagesteps(double xFactor, double yFactor);             // 44
QZ_EXPORT std::int32_t QZAPI PCXYZ_killxyz();                                                  // 45
QZ_EXPORT std::int32_t QZAPI PCXYZ_readrampvalue(std::int32_t axis, std::int32_t index, PcxyzWord* first,
                                                 PcxyzWord* second);                                // 46
QZ_EXPORT std::int32_t QZAPI PCXYZ_autofocus(double range, double speed, std::int32_t lookUpTable,
                                             std::int32_t mode, std::int32_t wait);           // 47
QZ_EXPORT std::int32_t QZAPI PCXYZ_trackfocus(std::int32_t a, std::int32_t b, std::int32_t c,
                                              std::int32_t d);                                // 48
QZ_EXPORT std::int32_t QZAPI PCXYZ_readjoy(PcxyzWord* x, PcxyzWord* y, PcxyzWord* z);                            // 49
QZ_EXPORT std::int32_t QZAPI PCXYZ_loadvideolut(std::int32_t, std::int32_t);                   // 50
QZ_EXPORT std::int32_t QZAPI PCXYZ_readfocusscore(double* score, double* second, std::int32_t lookUpTable,
                                                  std::int32_t);                              // 51
QZ_EXPORT std::int32_t QZAPI PCXYZ_readfocusstatus(PcxyzWord* status);                               // 52
QZ_EXPORT std::int32_t QZAPI PCXYZ_setautofocus(std::int32_t a, std::int32_t x, std::int32_t y, std::int32_t width,
                                                std::int32_t height, std::int32_t f, std::int32_t g);  // 53
QZ_EXPORT std::int32_t QZAPI PCXYZ_setuserlimits_xy(double x1, double x2, double y1, double y2);  // 54
QZ_EXPORT std::int32_t QZAPI PCXYZ_setuserlimits_z(double z1, double z2);                     // 55
QZ_EXPORT std::int32_t QZAPI PCXYZ_writevideolut(std::int32_t lookUpTable);                   // 56
QZ_EXPORT std::int32_t QZAPI PCXYZ_readvideolines(std::int32_t line, std::int32_t, std::int32_t count,
                                                  PcxyzWord* samples);                              // 58
QZ_EXPORT std::int32_t QZAPI PCXYZ_setvideochannel(std::int32_t channel, std::int32_t second, double level1,
                                                   double level2, std::int32_t fifth);        // 59
QZ_EXPORT std::int32_t QZAPI PCXYZ_getautofocus(PcxyzWord* a, PcxyzWord* x, PcxyzWord* width, PcxyzWord* y, PcxyzWord* height, PcxyzWord* f,
                                                PcxyzWord* g);                                      // 60
QZ_EXPORT std::int32_t QZAPI PCXYZ_corvattscore();                                             // 61
QZ_EXPORT std::int32_t QZAPI PCXYZ_pcbversion(char* text, std::int32_t length);               // 62
QZ_EXPORT std::int32_t QZAPI PCXYZ_readautodata(double* positions, double* scores, std::int32_t count);  // 63
QZ_EXPORT std::int32_t QZAPI PCXYZ_readautostatus(PcxyzWord* done, PcxyzWord* second, PcxyzWord* count);         // 64
QZ_EXPORT std::int32_t QZAPI PCXYZ_xtra_function(std::int32_t function, std::int32_t value);  // 65
QZ_EXPORT std::int32_t QZAPI PCXYZ_iscamerafitted();                                           // 67
QZ_EXPORT std::int32_t QZAPI PCXYZ_getvideochannel(PcxyzWord* channel, PcxyzWord* second, double* level1, double* level2,
                                                   PcxyzWord* fifth);                               // 68
QZ_EXPORT std::int32_t QZAPI PCXYZ_readvideodata(std::int32_t, std::int32_t bytesPerLine, std::int32_t firstLine,
                                                 std::int32_t lineCount, std::int32_t lineStep,
                                                 unsigned char* buffer, std::int32_t reverse);  // 69
QZ_EXPORT std::int32_t QZAPI PCXYZ_movestage_xyz_auto(double x, double y, double z, std::int32_t wait);  // 70
QZ_EXPORT std::int32_t QZAPI PCXYZ_getautofocusmode(PcxyzWord* mode);                                // 71
QZ_EXPORT std::int32_t QZAPI PCXYZ_setautofocusmode(std::int32_t mode);                       // 72

// --- Focus-score server of the autofocus ("FocOpen", "FocClose",
// "FocReadScore", "FocIsEnabled"); VBFocReadScore is GupFocReadScore for
// callers of the standard convention.
QZ_EXPORT std::int32_t QZCDECL GupFocOpen(std::int32_t user);  // 1 open, 0 failure
QZ_EXPORT std::int32_t QZCDECL GupFocClose();
QZ_EXPORT std::int32_t QZCDECL GupFocReadScore(double* score, std::int32_t lookUpTable);
QZ_EXPORT std::int32_t QZCDECL GupFocIsEnabled();  // 1 a camera is fitted, else -1
QZ_EXPORT std::int32_t QZAPI VBFocReadScore(double* score, std::int32_t lookUpTable);

// --- The host's hooks
// Called between two status reads of every board wait; a result other than
// 0 aborts the wait as the Esc or Ctrl-C key would. The default does nothing.
using WendrixWaitHook = std::int32_t (*)(void* context);
QZ_EXPORT void QZCDECL WendrixSetWaitHook(WendrixWaitHook hook, void* context);
// The driver the library talks to (nullptr: the device-node driver);
// an open board is closed first. The driver must outlive its use.
QZ_EXPORT void QZCDECL WendrixSetBoardDriver(wendrix::BoardDriver* driver);
