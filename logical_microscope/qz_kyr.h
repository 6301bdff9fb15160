// QZ_KYR: the logical microscope library.
//
// Opens the logical microscope from the kit's configuration, hands out one
// handle per configured component, serves the stand functions, the
// firmware-download handle and the event channel. Every export is bound by
// its ordinal (the number beside it). The error flag, where taken, is the
// last argument: set to 0 on entry, 1 on failure; the error record of the
// failure is fetched with KyrGetLastError. Text results go into a caller
// buffer of the given size and are always terminated within it.
#pragma once

#include <stdint.h>
#ifdef __cplusplus
#include <cstdint>
#endif

#include "kyr_event_server.h"
#include "qz_utils.h"
#include "qzdefs.h"

#ifdef __cplusplus
extern "C" {
#endif

// Logical microscope handle; a firmware-download handle has the same type.
typedef struct KyrHandle KyrHandle;
// An alias and not a type of its own, so the compiler accepts either kind of handle in either
// place. The caller has to remember which open gave the handle and close it with KyrClo or
// KyrDownloadClose accordingly.
typedef KyrHandle KyrDownloadHandle;

// An event as handed to a subscriber; valid only during the callback.
typedef struct KyrEvtRecord KyrEvtRecord;
// Four fields of 4 bytes at offsets 0, 4, 8 and 12 need no padding and give the 16 bytes asserted
// below. A subscriber built apart from the library relies on this layout, so fields cannot be
// added, reordered or widened without breaking it.
struct KyrEvtRecord {
  // The same numbering as the eventId of KyrEvtSubscribe and KyrEvtSetEvent.
  int32_t id;
  int32_t kind;  // 1: carries a value
  // Unsigned and 32 bits wide, so it wraps round. Take differences in uint32_t, where 5 minus
  // 4294967291 gives the right 10 ticks.
  uint32_t time;  // tick count when posted or last updated
  // Has a meaning where kind is 1; KyrEvtGetData is the call that fetches it.
  int32_t value;
};
#ifdef __cplusplus
// Stops the build when a change alters the size of the record. It stands inside the C++ guard, so
// a plain C build goes without the check.
static_assert(sizeof(KyrEvtRecord) == 16, "event record layout");
#endif

// Subscriber callback (C convention); its result is ignored.
typedef int32_t (*KyrEvtCallback)(int32_t eventId, KyrEvtRecord* record, void* user);

// ====================================================================
// Logical microscope handle, component slots
// ====================================================================
QZ_EXPORT KyrHandle* QZAPI KyrOpn(uint32_t* err);                                              // 1
// Takes as arguments what KyrOpn has no parameters for: the root, the two configuration files and
// the language. The number 28 is out of line with its neighbours because a number belongs to its
// function, wherever the declaration stands; changing one breaks the programs that bind by it.
QZ_EXPORT KyrHandle* QZAPI KyrPrivateOpn(const char* root, const char* logConfFile, const char* phyConfFile,
                                         const char* lang, uint32_t* err);                    // 28
// Ends a handle from KyrOpn or KyrPrivateOpn. There is no result, so err is the one place where a
// failure shows.
QZ_EXPORT void QZAPI KyrClo(KyrHandle* handle, uint32_t* err);                                 // 2
// Takes no handle, so it is not tied to one opened microscope.
QZ_EXPORT void QZAPI KyrClearUp(uint32_t* err);                                                // 18
// While a program starts, from KyrSetStartUp(1) to KyrSetStartUp(0) (they
// nest), the servers answer a question asked of the stand again with the
// answer it gave, as long as nothing sent since could have changed it and
// the stand reported no change; every KyrOpn does so for its own opens.
// 1, or 0 with error 17 for another value than 0 and 1.
QZ_EXPORT int32_t QZAPI KyrSetStartUp(int32_t on, uint32_t* err);                              // 36
// The handle comes back untyped, as its family depends on the slot name, and the caller casts it
// to the family's type; for the slot "Photo" that is PhoHandle. The compiler cannot check this
// cast, so keep slot name and type together in one place.
QZ_EXPORT void* QZAPI KyrGetComponentHandle(KyrHandle* handle, const char* name, uint32_t* err);  // 3
// Returns the handle in the same untyped form as KyrGetComponentHandle, so the same cast to the
// family's type is needed.
QZ_EXPORT void* QZAPI KyrReopnComponent(KyrHandle* handle, const char* name, uint32_t* err);      // 4
// The result answers the question and err tells whether it could be answered; look at err before
// taking a 0 as a no.
QZ_EXPORT int32_t QZAPI KyrIsStandComponent(KyrHandle* handle, const char* name, uint32_t* err);  // 8
// size counts the terminator as well: a buffer of 20 holds up to 19 characters of the name. The
// same goes for the other calls here that take a buffer with its size.
QZ_EXPORT int32_t QZAPI KyrGetStandName(KyrHandle* handle, char* buf, int32_t size,
                                             uint32_t* err);                                   // 9
// The two texts differ in direction: name is read and picks the component, buf is written and
// receives the port.
QZ_EXPORT int32_t QZAPI KyrGetPortName(KyrHandle* handle, const char* name, char* buf, int32_t size,
                                            uint32_t* err);                                    // 10
QZ_EXPORT int32_t QZAPI KyrGetImagePaths(KyrHandle* handle, char* buf, int32_t size,
                                              uint32_t* err);                                  // 7
// Has no error flag of its own, since it is the call that turns a flag of 1 into details. The
// record belongs to the caller.
QZ_EXPORT int32_t QZAPI KyrGetLastError(ErrorRecord* record);                                  // 5

// ====================================================================
// Stand functions (logical microscope or download handle)
// ====================================================================
QZ_EXPORT int32_t QZAPI KyrSetStandManualControl(KyrHandle* handle, int32_t on, uint32_t* err);  // 11
QZ_EXPORT int32_t QZAPI KyrSetStandAckMode(KyrHandle* handle, int32_t mode, uint32_t* err);      // 12
// Reads what KyrSetStandAckMode sets. No number is set aside for a failure here, so test err
// before using the mode.
QZ_EXPORT int32_t QZAPI KyrGetStandAckMode(KyrHandle* handle, uint32_t* err);                         // 13
QZ_EXPORT int32_t QZAPI KyrSetStandTimeout(KyrHandle* handle, int32_t timeout, uint32_t* err);   // 14
// To change the timeout for one long operation, read it here first and hand the same number back
// to KyrSetStandTimeout afterwards; this works without knowing its unit.
QZ_EXPORT int32_t QZAPI KyrGetStandTimeout(KyrHandle* handle, uint32_t* err);                         // 15
QZ_EXPORT int32_t QZAPI KyrSetStandUserSettings(KyrHandle* handle, int32_t setting,
                                                     uint32_t* err);                           // 16
QZ_EXPORT int32_t QZAPI KyrGetStandUserSettings(KyrHandle* handle, uint32_t* err);                    // 17
// answer comes without a size, so the caller must offer room for the longest answer the command
// can give. Where that is not known, KyrByPassEx below cuts to the buffer: with a size of 5 the
// answer ABCDEFG arrives as ABCD, and with a size of 1 as an empty text.
QZ_EXPORT int32_t QZAPI KyrByPass(KyrHandle* handle, const char* command, const char* params, char* answer,
                                       uint32_t* err);                                         // 19
// As KyrByPass with the answer buffer's size: the answer is cut to size-1
// characters and terminated; an answer buffer with a size below 1 is error 17.
QZ_EXPORT int32_t QZAPI KyrByPassEx(KyrHandle* handle, const char* command, const char* params, char* answer,
                                    int32_t size, uint32_t* err);                                   // 35
QZ_EXPORT int32_t QZAPI KyrGetStandEpromVersion(KyrHandle* handle, char* buf, int32_t size,
                                                     uint32_t* err);                           // 20
// flag is written by the call and so needs a variable of the caller's; use it once err is known to
// be 0.
QZ_EXPORT int32_t QZAPI KyrGetChg(KyrHandle* handle, int32_t* flag, uint32_t* err);              // 21
QZ_EXPORT int32_t QZAPI KyrGetDescription(KyrHandle* handle, char* buf, int32_t size,
                                               uint32_t* err);                                 // 22
// Counterpart of KyrSetStandManualControl, which stands at the head of this section with number
// 11.
QZ_EXPORT int32_t QZAPI KyrGetStandManualControl(KyrHandle* handle, uint32_t* err);                   // 23
// This and KyrBreak below take the microscope or download handle. The component calls with like
// names, such as ZdrInitialize, TurInitialize, ZdrBreak and StgBreak, take the handle of their own
// family instead.
QZ_EXPORT int32_t QZAPI KyrInitialize(KyrHandle* handle, uint32_t* err);                              // 24
QZ_EXPORT int32_t QZAPI KyrBreak(KyrHandle* handle, uint32_t* err);                                   // 25
// The methods go in by value here and come out through a pointer in KyrGetAllTLMethods, whose
// return value is a separate number.
QZ_EXPORT int32_t QZAPI KyrSetAllTLMethods(KyrHandle* handle, int32_t methods, uint32_t* err);   // 30
QZ_EXPORT int32_t QZAPI KyrGetAllTLMethods(KyrHandle* handle, int32_t* methods, uint32_t* err);  // 31
QZ_EXPORT int32_t QZAPI KyrSetCurrentTLMethod(KyrHandle* handle, int32_t method, uint32_t* err);  // 32
// method is written by the call and must be the address of a variable, not the number itself as in
// KyrSetCurrentTLMethod.
QZ_EXPORT int32_t QZAPI KyrGetCurrentTLMethod(KyrHandle* handle, int32_t* method,
                                                   uint32_t* err);                             // 33

// ====================================================================
// Firmware-download handle
// ====================================================================
QZ_EXPORT KyrDownloadHandle* QZAPI KyrDownloadOpen(uint32_t* err);                             // 26
// Takes the same four texts as KyrPrivateOpn in the same order, but gives a handle for firmware
// download.
QZ_EXPORT KyrDownloadHandle* QZAPI KyrPrivateDownloadOpen(const char* root, const char* logConfFile,
                                                          const char* phyConfFile, const char* lang,
                                                          uint32_t* err);                      // 34
// Closes what KyrDownloadOpen and KyrPrivateDownloadOpen gave. Unlike KyrClo it has a result
// besides the flag.
QZ_EXPORT int32_t QZAPI KyrDownloadClose(KyrDownloadHandle* handle, uint32_t* err);       // 27

// ====================================================================
// Events
// ====================================================================
QZ_EXPORT KyrEvtObject* QZAPI KyrGetEventHandle(KyrHandle* handle, uint32_t* err);             // 29
// user comes back as the third argument of the callback and can carry the subscriber's own object,
// which then has to live until KyrEvtUnsubscribe. There is no err, so the result is the sole
// report of the call. The callback must be a plain C function; a member function or a lambda with
// captures does not convert to it.
QZ_EXPORT int32_t QZAPI KyrEvtSubscribe(KyrEvtObject* object, int32_t eventId, KyrEvtCallback callback,
                                             void* user, int32_t reserved);                    // 2000
// Names the subscription by object and event id alone. Neither the callback nor user is asked for,
// so this call cannot tell two subscribers to the same id apart.
QZ_EXPORT int32_t QZAPI KyrEvtUnsubscribe(KyrEvtObject* object, int32_t eventId,
                                               int32_t reserved);                              // 2001
// value has the width of the value field of KyrEvtRecord, so nothing is cut on the way into a
// record.
QZ_EXPORT int32_t QZAPI KyrEvtSetEvent(KyrEvtObject* object, int32_t eventId, int32_t value);  // 2002
// record is the one handed to the callback, so call this before the callback returns and keep the
// number, not the pointer.
QZ_EXPORT int32_t QZAPI KyrEvtGetData(const KyrEvtRecord* record, int32_t* value);        // 2003

// ====================================================================
// Hardware mode of a component (any family's component handle)
// ====================================================================
QZ_EXPORT int32_t QZAPI ZdrGetHardwareMode(void* component, uint32_t* err);               // 201
// The argument is void* so that one signature fits the families; a handle straight from
// KyrGetComponentHandle can be passed without a cast. In return the compiler does not notice a
// pointer of the wrong kind.
QZ_EXPORT int32_t QZAPI LenGetHardwareMode(void* component, uint32_t* err);               // 301
QZ_EXPORT int32_t QZAPI LmpGetHardwareMode(void* component, uint32_t* err);               // 401
QZ_EXPORT int32_t QZAPI StgGetHardwareMode(void* component, uint32_t* err);               // 501
QZ_EXPORT int32_t QZAPI TopGetHardwareMode(void* component, uint32_t* err);               // 601
QZ_EXPORT int32_t QZAPI TubGetHardwareMode(void* component, uint32_t* err);               // 701
QZ_EXPORT int32_t QZAPI TurGetHardwareMode(void* component, uint32_t* err);               // 801
QZ_EXPORT int32_t QZAPI FloGetHardwareMode(void* component, uint32_t* err);               // 901
QZ_EXPORT int32_t QZAPI TrdGetHardwareMode(void* component, uint32_t* err);               // 1001
// The number does not follow the pattern of 301 to 1001, because 1201 in the photo block belongs
// to PhoVoskIni.
QZ_EXPORT int32_t QZAPI PhoGetHardwareMode(void* component, uint32_t* err);               // 1246
// Off the pattern too, since 1301 belongs to IctClo.
QZ_EXPORT int32_t QZAPI IctGetHardwareMode(void* component, uint32_t* err);               // 1303

// ====================================================================
// Families: each family adds its exports in its own section below.
// ====================================================================

// ---- Lamp (Lmp) ------------------------------------------------------
// Lamp1/Lamp2 (type id 1): brightness in a unit column of the lamp's units
// table. LmpGetHardwareMode (401) is above.
typedef struct LmpHandle LmpHandle;
// Shows the shape the component families share: an open with slot name and mode gives a handle of
// the family's own type, the calls take it first and err last, and the close ends it. Two lamps
// are two slots and so two handles.
QZ_EXPORT LmpHandle* QZAPI LmpOpn(const char* name, int32_t mode, uint32_t* err);                // 413
QZ_EXPORT void QZAPI LmpClo(LmpHandle* lamp, uint32_t* err);                                           // 414
// Gives a pointer where KyrGetDescription gives a number, so a test of the result against 1 does
// not carry over.
QZ_EXPORT char* QZAPI LmpGetDescription(LmpHandle* lamp, char* buf, int32_t size, uint32_t* err);  // 400
// Counted in the selected unit column, so the same light can read as another number after
// LmpSelectUnits.
QZ_EXPORT int32_t QZAPI LmpGetBrightness(LmpHandle* lamp, uint32_t* err);                         // 402
// The number is read in the unit chosen at the time of the call, so select the unit before
// setting, not after.
QZ_EXPORT int32_t QZAPI LmpSetBrightness(LmpHandle* lamp, int32_t brightness, uint32_t* err);  // 403
QZ_EXPORT int32_t QZAPI LmpGetLowLimit(LmpHandle* lamp, uint32_t* err);                           // 404
QZ_EXPORT int32_t QZAPI LmpGetUpperLimit(LmpHandle* lamp, uint32_t* err);                         // 405
QZ_EXPORT char* QZAPI LmpGetAllUnits(LmpHandle* lamp, char* buf, int32_t size, uint32_t* err);     // 406
QZ_EXPORT char* QZAPI LmpGetUnits(LmpHandle* lamp, char* buf, int32_t size, uint32_t* err);        // 407
// Packs two 32-bit numbers into one, the factor in the low and the divider in the high half, as
// KyrCalPair below names them. Factor 4 and divider 10 come back as 42949672964, which is 10 x
// 4294967296 + 4.
QZ_EXPORT int64_t QZAPI LmpGetCal(LmpHandle* lamp, uint32_t* err);                                // 408
// unit is one of the names from LmpGetAllUnits; the one now in force is read with LmpGetUnits.
QZ_EXPORT int32_t QZAPI LmpSelectUnits(LmpHandle* lamp, const char* unit, uint32_t* err);         // 409
QZ_EXPORT int32_t QZAPI LmpGetHrdwError(LmpHandle* lamp, uint32_t* err);                          // 410
QZ_EXPORT int32_t QZAPI LmpGetChg(LmpHandle* lamp, int32_t* flag, uint32_t* err);            // 411
// The brightness to format is an argument, so a number other than the present setting can be shown
// as well.
QZ_EXPORT char* QZAPI LmpBinToAsc(LmpHandle* lamp, char* buf, int32_t size, int32_t brightness,
                                  int32_t decimals, uint32_t* err);                       // 412
// Has no result, so a failure shows in err alone; StgGetVersion, TubGetVersion and TopGetVersion
// give a number besides.
QZ_EXPORT void QZAPI LmpGetVersion(LmpHandle* lamp, char* buf, int32_t size, uint32_t* err);       // 415
QZ_EXPORT void QZAPI LmpGetState(LmpHandle* lamp, int32_t* state, uint32_t* err);                 // 416
QZ_EXPORT int32_t QZAPI LmpSetManualControl(LmpHandle* lamp, int32_t on, uint32_t* err);     // 417
QZ_EXPORT int32_t QZAPI LmpGetManualControl(LmpHandle* lamp, uint32_t* err);                      // 418

// ---- Objective data and unit values (Len) ----------------------------
// Lens (type id 4): the read-only objective table of the lens data file.
// LenGetHardwareMode (301) is above.
typedef struct LenHandle LenHandle;
// The table behind this handle is read-only, which is why the section has no setters.
QZ_EXPORT LenHandle* QZAPI LenOpn(const char* name, int32_t mode, uint32_t* err);                // 306
QZ_EXPORT void QZAPI LenClo(LenHandle* lens, uint32_t* err);                                           // 307
// Looks up one entry by objective and column. It comes back as text even where it stands for a
// number, so the caller has to convert it.
QZ_EXPORT char* QZAPI LenGetData(LenHandle* lens, const char* objective, const char* column, char* buf,
                                 int32_t size, uint32_t* err);                            // 302
// buf and size stand before objective here and in LenGetDescription, while LenGetData and
// LenGetUnits take their inputs first. A call copied from one to the other needs its arguments
// reordered.
QZ_EXPORT char* QZAPI LenGetOrderName(LenHandle* lens, char* buf, int32_t size, const char* objective,
                                      uint32_t* err);                                          // 308
QZ_EXPORT char* QZAPI LenGetDescription(LenHandle* lens, char* buf, int32_t size, const char* objective,
                                        uint32_t* err);                                        // 300
// A unit belongs to a column and not to an objective, so no objective is asked for; the same goes
// for LenGetUnitFactor below.
QZ_EXPORT char* QZAPI LenGetUnits(LenHandle* lens, const char* column, char* buf, int32_t size,
                                  uint32_t* err);                                              // 303
QZ_EXPORT char* QZAPI LenGetUnitFactor(LenHandle* lens, const char* column, char* buf, int32_t size,
                                       uint32_t* err);                                         // 304
// The names of magnification class type (1 to 21), blank-separated; the
// number of names (0 for type 0 or an empty class), -1 on failure.
QZ_EXPORT int32_t QZAPI LenGetAllNamesPerMag(LenHandle* lens, int32_t type, char* buf, int32_t size,
                                                  uint32_t* err);                              // 305

// Calibration pair {first = factor, second = divider}, as the low and high
// halves of the value pair of LmpGetCal, ZdrGetCal and StgGetCal.
typedef struct KyrCalPair KyrCalPair;
// With first 4 and second 10, LcvToDouble turns 100 into 100 x 10 / 4 = 250.0, and LcvFromDouble
// turns 250.0 back into 250 x 4 / 10 = 100. The way back can round: with the same pair 1.25 gives
// 0.5 and so 1, and -1.25 gives -1.
struct KyrCalPair {
  // The divisor on the way to a double and the multiplier on the way back.
  int32_t first;
  // Multiplies on the way to a double and divides on the way back. A zero in either field makes
  // both directions give 0, so a 0 from them may mean an unusable pair as well as a value of 0.
  int32_t second;
};
// value x second / first (0 when first is 0).
QZ_EXPORT double QZAPI LcvToDouble(int32_t value, const KyrCalPair* pair);                              // 1100
// value x first / second rounded half away from zero, clamped to int32 (0
// when second is 0 or the value is not a number).
QZ_EXPORT int32_t QZAPI LcvFromDouble(double value, const KyrCalPair* pair);                            // 1101

// ---- Focus drive (Zdr) -----------------------------------------------
// Focus (type id 2): Z positions in a unit column of the drive's conversion
// table. Position type 1: relative to the upper threshold,
// 2: absolute. ZdrGetHardwareMode (201) is above.
// The position types of ZdrGetPos and ZdrSetPos, by name.
enum { ZDR_POS_RELATIVE_TO_UPPER = 1, ZDR_POS_ABSOLUTE = 2 };
// Opaque like the other handle types: programs hold the pointer and leave the contents to the
// library, so the structure behind it can change without touching them.
typedef struct ZdrHandle ZdrHandle;
QZ_EXPORT ZdrHandle* QZAPI ZdrOpn(const char* name, int32_t mode, uint32_t* err);                // 224
QZ_EXPORT void QZAPI ZdrClo(ZdrHandle* zdr, uint32_t* err);                                            // 225
QZ_EXPORT char* QZAPI ZdrGetDescription(ZdrHandle* zdr, char* buf, int32_t size, uint32_t* err);   // 200
QZ_EXPORT int32_t QZAPI ZdrGetAllPosModes(ZdrHandle* zdr, uint32_t* err);                         // 202
// A reading of type 1 depends on the upper threshold, so it changes when ZdrSetUpperThreshold
// moves that reference, even though the drive stands still. Type 2 does not have this dependence.
QZ_EXPORT int32_t QZAPI ZdrGetPos(ZdrHandle* zdr, int32_t type, uint32_t* err);              // 203
// To go back to a place, pass the type with which ZdrGetPos read it; a relative number set as an
// absolute one names another place.
QZ_EXPORT int32_t QZAPI ZdrSetPos(ZdrHandle* zdr, int32_t position, int32_t type,
                                       uint32_t* err);                                         // 204
// offset is a distance and not a place, so there is no position type as in ZdrSetPos.
QZ_EXPORT int32_t QZAPI ZdrSetOffs(ZdrHandle* zdr, int32_t offset, int32_t passThrough,
                                        uint32_t* err);                                        // 205
// Lets a program wait for the end of a move by asking again. Test err in that loop too, as a
// failed question does not show that the drive stands still.
QZ_EXPORT int32_t QZAPI ZdrIsMoving(ZdrHandle* zdr, uint32_t* err);                               // 206
QZ_EXPORT int32_t QZAPI ZdrGetLowLimit(ZdrHandle* zdr, uint32_t* err);                            // 207
QZ_EXPORT int32_t QZAPI ZdrSetLowLimit(ZdrHandle* zdr, int32_t limit, uint32_t* err);        // 208
QZ_EXPORT int32_t QZAPI ZdrGetUpperLimit(ZdrHandle* zdr, uint32_t* err);                          // 209
// Limits and thresholds are separate settings with like names. Positions of type 1 refer to the
// upper threshold, so setting this limit does not shift them.
QZ_EXPORT int32_t QZAPI ZdrSetUpperLimit(ZdrHandle* zdr, int32_t limit, uint32_t* err);      // 210
QZ_EXPORT char* QZAPI ZdrGetAllUnits(ZdrHandle* zdr, char* buf, int32_t size, uint32_t* err);      // 211
QZ_EXPORT char* QZAPI ZdrGetUnits(ZdrHandle* zdr, char* buf, int32_t size, uint32_t* err);         // 212
// Packed like the result of LmpGetCal. To use it with LcvToDouble, put the low half into first and
// the high half into second.
QZ_EXPORT int64_t QZAPI ZdrGetCal(ZdrHandle* zdr, uint32_t* err);                                 // 213
// Select the unit before positions are read or set: a number read under one unit and written back
// under another sends the drive elsewhere.
QZ_EXPORT int32_t QZAPI ZdrSelectUnits(ZdrHandle* zdr, const char* unit, uint32_t* err);          // 214
QZ_EXPORT int32_t QZAPI ZdrGetHrdwError(ZdrHandle* zdr, uint32_t* err);                           // 215
// The upper threshold comes before the lower one here, contrary to the order in which their
// getters are declared below.
QZ_EXPORT int32_t QZAPI ZdrGetChg(ZdrHandle* zdr, int32_t* position, int32_t* upperThreshold,
                                       int32_t* lowerThreshold, int32_t* stepWidth,
                                       uint32_t* err);                                         // 216
// Value and unit are both arguments, so a number can be shown without its being the present
// position.
QZ_EXPORT char* QZAPI ZdrLogPosToAsc(ZdrHandle* zdr, char* buf, int32_t size, int32_t value,
                                     int32_t decimals, const char* unit, uint32_t* err);  // 217
// Starts a move without a target, which ZdrStopMoveConst ends. A caller has to see to it that the
// stop is reached on its error paths as well.
QZ_EXPORT int32_t QZAPI ZdrMoveConst(ZdrHandle* zdr, int32_t speed, uint32_t* err);          // 218
QZ_EXPORT void QZAPI ZdrStopMoveConst(ZdrHandle* zdr, uint32_t* err);                                  // 219
QZ_EXPORT int32_t QZAPI ZdrGetLowThreshold(ZdrHandle* zdr, uint32_t* err);                        // 220
QZ_EXPORT int32_t QZAPI ZdrGetUpperThreshold(ZdrHandle* zdr, uint32_t* err);                      // 221
QZ_EXPORT int32_t QZAPI ZdrSetLowThreshold(ZdrHandle* zdr, int32_t threshold, uint32_t* err);  // 222
// Moves the reference of the type 1 positions, so relative positions noted before this call no
// longer name the same places.
QZ_EXPORT int32_t QZAPI ZdrSetUpperThreshold(ZdrHandle* zdr, int32_t threshold,
                                                  uint32_t* err);                              // 223
QZ_EXPORT int32_t QZAPI ZdrSetStepWidth(ZdrHandle* zdr, int32_t width, uint32_t* err);       // 226
QZ_EXPORT int32_t QZAPI ZdrGetStepWidth(ZdrHandle* zdr, uint32_t* err);                           // 227
QZ_EXPORT void QZAPI ZdrGetVersion(ZdrHandle* zdr, char* buf, int32_t size, uint32_t* err);        // 228
QZ_EXPORT void QZAPI ZdrGetState(ZdrHandle* zdr, int32_t* s1, int32_t* s2, int32_t* s3,
                                 int32_t* s4, int32_t* s5, uint32_t* err);           // 229
QZ_EXPORT int32_t QZAPI ZdrSetManualControl(ZdrHandle* zdr, int32_t on, uint32_t* err);      // 230
QZ_EXPORT int32_t QZAPI ZdrGetManualControl(ZdrHandle* zdr, uint32_t* err);                       // 231
QZ_EXPORT int32_t QZAPI ZdrSetRamp(ZdrHandle* zdr, int32_t ramp, uint32_t* err);             // 232
QZ_EXPORT int32_t QZAPI ZdrGetRamp(ZdrHandle* zdr, uint32_t* err);                                // 233
QZ_EXPORT int32_t QZAPI ZdrSetMaxSpeed(ZdrHandle* zdr, int32_t speed, uint32_t* err);        // 234
QZ_EXPORT int32_t QZAPI ZdrGetMaxSpeed(ZdrHandle* zdr, uint32_t* err);                            // 235
QZ_EXPORT int32_t QZAPI ZdrInitialize(ZdrHandle* zdr, uint32_t* err);                             // 236
QZ_EXPORT int32_t QZAPI ZdrBreak(ZdrHandle* zdr, uint32_t* err);                                  // 237
// control is a count of the drive and not a number in whichever unit is selected; a position read
// under another unit has to be brought to counts first.
QZ_EXPORT double QZAPI ZdrMicronsFromControl(ZdrHandle* zdr, int32_t control, uint32_t* err);     // 238
// The result is a whole count, so microns between two counts cannot be kept. Pass the result to
// ZdrMicronsFromControl to learn which distance it really stands for.
QZ_EXPORT int32_t QZAPI ZdrControlFromMicrons(ZdrHandle* zdr, double microns, uint32_t* err);     // 239
// Speeds have conversions of their own; a speed count must not go through ZdrMicronsFromControl,
// which is for positions.
QZ_EXPORT double QZAPI ZdrSpeedFromCounts(ZdrHandle* zdr, int32_t counts, uint32_t* err);         // 240
QZ_EXPORT int32_t QZAPI ZdrCountsFromSpeed(ZdrHandle* zdr, double speed, uint32_t* err);          // 241
// The bound is in counts; ZdrSpeedFromCounts turns it into a speed, and a speed from a user can be
// brought to counts and compared with it.
QZ_EXPORT int32_t QZAPI ZdrGetMaximumAdmissableSpeed(ZdrHandle* zdr, int32_t* maxCounts,
                                                          uint32_t* err);                      // 242

// ---- Objective turret (Tur) ------------------------------------------
// Turret, Turret2 or AutoTurret (type id 3): positions in the selected
// unit ("Control" or "HoleID") of the turret's position table.
// TurGetHardwareMode (801) is above.
typedef struct TurHandle TurHandle;
// Which turret KyrOpn opens: name (cut to size-1) and mode; 1, or 0 for none.
QZ_EXPORT int32_t QZAPI TurGetOpnParams(char* name, int32_t size, int32_t* mode);          // 820
// name and mode can come from TurGetOpnParams above, which lets a program open the same turret as
// KyrOpn. Test its result for 0 first, since then there is no turret to name.
QZ_EXPORT TurHandle* QZAPI TurOpn(const char* name, int32_t mode, uint32_t* err);                // 818
QZ_EXPORT void QZAPI TurClo(TurHandle* tur, uint32_t* err);                                            // 819
QZ_EXPORT char* QZAPI TurGetDescription(TurHandle* tur, char* buf, int32_t size, uint32_t* err);   // 800
// The lens number of the current position as decimal text; NULL on error
// (error 4 when the text does not fit).
QZ_EXPORT char* QZAPI TurGetLens(TurHandle* tur, char* buf, int32_t size, uint32_t* err);          // 802
// Takes the lens as text, the form in which TurGetLens gives it, so a result of that call can be
// handed back here.
QZ_EXPORT int32_t QZAPI TurSetLens(TurHandle* tur, const char* lens, uint32_t* err);              // 803
// Given in the selected unit. Control and HoleID are different columns of the position table and
// may number the same hole differently, so do not mix numbers read under different units.
QZ_EXPORT int32_t QZAPI TurGetPos(TurHandle* tur, uint32_t* err);                                 // 804
QZ_EXPORT int32_t QZAPI TurSetPos(TurHandle* tur, int32_t position, uint32_t* err);          // 805
QZ_EXPORT int32_t QZAPI TurGetLowLimit(TurHandle* tur, uint32_t* err);                            // 806
QZ_EXPORT int32_t QZAPI TurGetUpperLimit(TurHandle* tur, uint32_t* err);                          // 807
QZ_EXPORT char* QZAPI TurGetUnits(TurHandle* tur, char* buf, int32_t size, uint32_t* err);         // 808
// unit is "Control" or "HoleID". A position number that the program has noted still belongs to the
// unit under which it was read.
QZ_EXPORT int32_t QZAPI TurSelectUnits(TurHandle* tur, const char* unit, uint32_t* err);          // 809
QZ_EXPORT char* QZAPI TurGetAllUnits(TurHandle* tur, char* buf, int32_t size, uint32_t* err);      // 810
QZ_EXPORT int32_t QZAPI TurGetID(TurHandle* tur, uint32_t* err);                                  // 811
QZ_EXPORT int32_t QZAPI TurGetHrdwError(TurHandle* tur, uint32_t* err);                           // 814
QZ_EXPORT int32_t QZAPI TurGetChg(TurHandle* tur, int32_t* position, int32_t* immDry,
                                       int32_t* turretId, uint32_t* err);                 // 815
QZ_EXPORT int32_t QZAPI TurGetOperMode(TurHandle* tur, uint32_t* err);                            // 816
QZ_EXPORT int32_t QZAPI TurSetOperMode(TurHandle* tur, int32_t mode, uint32_t* err);         // 817
// count is relative to where the turret stands and can be negative. Calling this twice moves
// twice, whereas TurSetPos with the same number twice ends at one place.
QZ_EXPORT int32_t QZAPI TurSetPosRel(TurHandle* tur, int32_t count, uint32_t* err);          // 821
QZ_EXPORT int32_t QZAPI TurSetImmDryMode(TurHandle* tur, int32_t mode, uint32_t* err);       // 822
QZ_EXPORT int32_t QZAPI TurGetImmDryMode(TurHandle* tur, uint32_t* err);                          // 823
QZ_EXPORT void QZAPI TurGetVersion(TurHandle* tur, char* buf, int32_t size, uint32_t* err);        // 824
QZ_EXPORT void QZAPI TurGetState(TurHandle* tur, int32_t* s1, int32_t* s2, int32_t* s3,
                                 int32_t* s4, uint32_t* err);                             // 825
QZ_EXPORT int32_t QZAPI TurSetManualControl(TurHandle* tur, int32_t on, uint32_t* err);      // 826
QZ_EXPORT int32_t QZAPI TurGetManualControl(TurHandle* tur, uint32_t* err);                       // 827
QZ_EXPORT int32_t QZAPI TurInitialize(TurHandle* tur, uint32_t* err);                             // 828
QZ_EXPORT int32_t QZAPI TurBreak(TurHandle* tur, uint32_t* err);                                  // 829

// ---- Objective position data (Tur) -----------------------------------
// Objective data of a turret position by key: source 1 the turret's data
// file, 2 the stand. Results: 1 file, 2 stand, -1 on failure.
QZ_EXPORT int32_t QZAPI TurSetLensPosData(TurHandle* tur, int32_t source, int32_t position,
                                               const char* key, int32_t value, uint32_t* err);  // 812
// A result of 1 or 2 names the place that answered, so compare with -1 and not with 0 to find a
// failure. The value goes through the pointer, and a stored -1 is therefore not mistaken for an
// error.
QZ_EXPORT int32_t QZAPI TurGetLensPosData(TurHandle* tur, int32_t source, int32_t position,
                                               const char* key, int32_t* value, uint32_t* err);  // 813
// Contrast-method data: five values per key and position 1 to 6.
QZ_EXPORT int32_t QZAPI TurSetLensPosDataCM(TurHandle* tur, int32_t source, int32_t position,
                                                 const char* key, int32_t v1, int32_t v2, int32_t v3,
                                                 int32_t v4, int32_t v5, uint32_t* err);  // 830
// Five separate pointers take the values in the order v1 to v5 of the set call, so what was read
// here can be written back in the same places.
QZ_EXPORT int32_t QZAPI TurGetLensPosDataCM(TurHandle* tur, int32_t source, int32_t position,
                                                 const char* key, int32_t* v1, int32_t* v2,
                                                 int32_t* v3, int32_t* v4, int32_t* v5,
                                                 uint32_t* err);                               // 831

// ---- IC turret (Ict) -------------------------------------------------
// ICTurret (type id 12): coarse positions with a prism code (0 to 7) each
// and, on a motorised turret, a fine position. IctGetHardwareMode (1303) is
// above.
typedef struct IctHandle IctHandle;
// The fine-position calls at the end of this section need a motorised turret; on another one the
// coarse position and its code are what there is.
QZ_EXPORT IctHandle* QZAPI IctOpn(const char* name, int32_t mode, uint32_t* err);                // 1300
QZ_EXPORT void QZAPI IctClo(IctHandle* ict, uint32_t* err);                                            // 1301
QZ_EXPORT char* QZAPI IctGetDescription(IctHandle* ict, char* buf, int32_t size, uint32_t* err);   // 1302
QZ_EXPORT int32_t QZAPI IctGetMaxPos(IctHandle* ict, uint32_t* err);                              // 1304
QZ_EXPORT int32_t QZAPI IctGetPos(IctHandle* ict, uint32_t* err);                                 // 1305
// code 0 lies inside the range 0 to 7, so it cannot serve as a mark for an empty position.
QZ_EXPORT int32_t QZAPI IctSetPosData(IctHandle* ict, int32_t source, int32_t position,
                                           int32_t code, uint32_t* err);                  // 1306
// The code goes through a pointer, so a code of 0 stays distinct from the outcome of the call.
QZ_EXPORT int32_t QZAPI IctGetPosData(IctHandle* ict, int32_t source, int32_t position,
                                           int32_t* code, uint32_t* err);                 // 1307
QZ_EXPORT int32_t QZAPI IctGetHrdwError(IctHandle* ict, uint32_t* err);                           // 1308
QZ_EXPORT int32_t QZAPI IctGetChg(IctHandle* ict, int32_t* flag, uint32_t* err);             // 1309
QZ_EXPORT void QZAPI IctGetVersion(IctHandle* ict, char* buf, int32_t size, uint32_t* err);        // 1310
QZ_EXPORT int32_t QZAPI IctSetManualControl(IctHandle* ict, int32_t on, uint32_t* err);      // 1311
QZ_EXPORT int32_t QZAPI IctGetManualControl(IctHandle* ict, uint32_t* err);                       // 1312
QZ_EXPORT int32_t QZAPI IctSetPos(IctHandle* ict, int32_t position, uint32_t* err);          // 1313
// On a turret that is not motorised there is no fine position to give; look at err before using
// the number.
QZ_EXPORT int32_t QZAPI IctGetFinePos(IctHandle* ict, uint32_t* err);                             // 1314
QZ_EXPORT int32_t QZAPI IctSetFinePos(IctHandle* ict, int32_t position, uint32_t* err);      // 1315

// ---- XY stage (Stg) --------------------------------------------------
// Positions and limits in the selected logical unit; speeds, thresholds,
// ranges and factors in control counts. A pair result holds X in its low
// and Y in its high 32 bits (qz::ValuePairFirst/Second).
typedef struct StgHandle StgHandle;
// One handle serves both axes. Calls that concern one axis have X or Y in their name or take an
// axis number.
QZ_EXPORT StgHandle* QZAPI StgOpn(const char* name, int32_t mode, uint32_t* err);           // 543
QZ_EXPORT void QZAPI StgClo(StgHandle* handle, uint32_t* err);                                   // 544
QZ_EXPORT char* QZAPI StgGetDescription(StgHandle* handle, char* buf, int32_t size, uint32_t* err);  // 500
// X -1 and Y 2 come back as 12884901887: 2 in the high half and 4294967295 in the low one. Cut the
// low half to int32_t to get -1 again; taken as an unsigned number it would be a place far off.
QZ_EXPORT int64_t QZAPI StgGetPos(StgHandle* handle, uint32_t* err);                        // 502
// This and StgGetPosY are two questions, so on a moving stage the answers may belong to different
// moments; StgGetPos gives both in one call.
QZ_EXPORT int32_t QZAPI StgGetPosX(StgHandle* handle, uint32_t* err);                       // 503
QZ_EXPORT int32_t QZAPI StgGetPosY(StgHandle* handle, uint32_t* err);                       // 504
// The result is a pair of positions and not a yes or no. The pair 0, 0 is the number 0, so success
// has to be read from err.
QZ_EXPORT int64_t QZAPI StgSetPos(StgHandle* handle, int32_t x, int32_t y, uint32_t* err);  // 505
QZ_EXPORT int64_t QZAPI StgSetPosXY(StgHandle* handle, int32_t x, int32_t y,
                                         uint32_t* err);                                         // 506
// dx and dy are distances in contrast to the places of StgSetPosXY, and the result is a plain
// 32-bit number, not a pair.
QZ_EXPORT int32_t QZAPI StgSetPosXYOffs(StgHandle* handle, int32_t dx, int32_t dy,
                                             uint32_t* err);                                     // 545
QZ_EXPORT int64_t QZAPI StgGetLowLimit(StgHandle* handle, uint32_t* err);                   // 507
QZ_EXPORT int64_t QZAPI StgSetLowLimit(StgHandle* handle, int32_t x, int32_t y,
                                            uint32_t* err);                                      // 508
QZ_EXPORT int64_t QZAPI StgGetUpperLimit(StgHandle* handle, uint32_t* err);                 // 509
// Sets both axes together. To change one alone, read the pair with StgGetUpperLimit and hand the
// other half back as it was.
QZ_EXPORT int64_t QZAPI StgSetUpperLimit(StgHandle* handle, int32_t x, int32_t y,
                                              uint32_t* err);                                    // 510
QZ_EXPORT char* QZAPI StgGetAllUnits(StgHandle* handle, char* buf, int32_t size, uint32_t* err);  // 511
QZ_EXPORT char* QZAPI StgGetUnits(StgHandle* handle, char* buf, int32_t size, uint32_t* err);     // 512
// Here the halves are factor and divider, as for LmpGetCal, and not X and Y as in the position and
// limit results of this section.
QZ_EXPORT int64_t QZAPI StgGetCal(StgHandle* handle, uint32_t* err);                        // 513
// Changes what positions and limits are counted in, while speeds, thresholds, ranges and factors
// stay in control counts. The same number can thus mean different places to StgSetLowLimit and
// StgSetLowerThresholdXY.
QZ_EXPORT int32_t QZAPI StgSelectUnits(StgHandle* handle, const char* name, uint32_t* err);  // 514
QZ_EXPORT int32_t QZAPI StgGetHrdwError(StgHandle* handle, uint32_t* err);                  // 515
QZ_EXPORT int32_t QZAPI StgGetChg(StgHandle* handle, int32_t* x, int32_t* y, int32_t* third,
                                       uint32_t* err);                                           // 516
QZ_EXPORT char* QZAPI StgLogPosToAscX(StgHandle* handle, char* buf, int32_t size, int32_t value,
                                      int32_t decimals, const char* unit, uint32_t* err);   // 517
QZ_EXPORT char* QZAPI StgLogPosToAscY(StgHandle* handle, char* buf, int32_t size, int32_t value,
                                      int32_t decimals, const char* unit, uint32_t* err);   // 518
// x and y are control counts. StgCountsFromSpeed gives them from a speed for one axis at a time,
// so a pair takes two calls of it.
QZ_EXPORT int32_t QZAPI StgSetSpeed(StgHandle* handle, int32_t x, int32_t y, uint32_t* err);  // 519
QZ_EXPORT int32_t QZAPI StgGetSpeed(StgHandle* handle, int32_t* x, int32_t* y,
                                         uint32_t* err);                                         // 520
QZ_EXPORT int32_t QZAPI StgBreak(StgHandle* handle, uint32_t* err);                         // 521
// A position read with StgGetPosX or StgGetPosY under another unit than control counts has to be
// converted before it is used as a threshold.
QZ_EXPORT int32_t QZAPI StgSetLowerThresholdXY(StgHandle* handle, int32_t x, int32_t y,
                                                    uint32_t* err);                              // 522
QZ_EXPORT int32_t QZAPI StgSetUpperThresholdXY(StgHandle* handle, int32_t x, int32_t y,
                                                    uint32_t* err);                              // 523
QZ_EXPORT int32_t QZAPI StgGetLowerThresholdXY(StgHandle* handle, int32_t* x, int32_t* y,
                                                    uint32_t* err);                              // 524
QZ_EXPORT int32_t QZAPI StgGetUpperThresholdXY(StgHandle* handle, int32_t* x, int32_t* y,
                                                    uint32_t* err);                              // 525
QZ_EXPORT int32_t QZAPI StgSetManualControl(StgHandle* handle, int32_t on, uint32_t* err);  // 526
QZ_EXPORT int32_t QZAPI StgGetManualControl(StgHandle* handle, uint32_t* err);              // 527
QZ_EXPORT int32_t QZAPI StgSetAckMode(StgHandle* handle, int32_t mode, uint32_t* err);  // 528
QZ_EXPORT int32_t QZAPI StgGetAckMode(StgHandle* handle, uint32_t* err);                    // 529
QZ_EXPORT int32_t QZAPI StgGetControlUnit(StgHandle* handle, uint32_t* err);                // 530
QZ_EXPORT int32_t QZAPI StgInit(StgHandle* handle, int32_t value, uint32_t* err);      // 531
QZ_EXPORT int32_t QZAPI StgSetTimeout(StgHandle* handle, int32_t timeout, uint32_t* err);  // 532
QZ_EXPORT int32_t QZAPI StgGetTimeout(StgHandle* handle, uint32_t* err);                    // 533
QZ_EXPORT int32_t QZAPI StgSetRamp(StgHandle* handle, int32_t ramp, uint32_t* err);    // 541
QZ_EXPORT int32_t QZAPI StgGetRamp(StgHandle* handle, uint32_t* err);                       // 542
QZ_EXPORT int32_t QZAPI StgSetRange(StgHandle* handle, int32_t x, int32_t y, uint32_t* err);  // 549
// The pair comes through two pointers here and not packed into 64 bits as with StgGetLowLimit, and
// it is in control counts.
QZ_EXPORT int32_t QZAPI StgGetRange(StgHandle* handle, int32_t* x, int32_t* y,
                                         uint32_t* err);                                         // 550
QZ_EXPORT int32_t QZAPI StgSetFactor(StgHandle* handle, int32_t x, int32_t y, uint32_t* err);  // 551
QZ_EXPORT int32_t QZAPI StgGetFactor(StgHandle* handle, int32_t* x, int32_t* y,
                                          uint32_t* err);                                        // 552
QZ_EXPORT int32_t QZAPI StgGetVersion(StgHandle* handle, char* buf, int32_t size, uint32_t* err);  // 553
QZ_EXPORT int32_t QZAPI StgGetOrigin(StgHandle* handle, uint32_t* err);                     // 554
QZ_EXPORT void QZAPI StgGetState(StgHandle* handle, int32_t* v1, int32_t* v2, int32_t* v3,
                                 int32_t* v4, int32_t* v5, int32_t* v6, int32_t* v7,
                                 int32_t* v8, int32_t* v9, int32_t* v10, uint32_t* err);  // 557
QZ_EXPORT int32_t QZAPI StgGetNoOfFootswitches(StgHandle* handle, uint32_t* err);           // 546
// n picks one switch; StgGetNoOfFootswitches above tells how many there are.
QZ_EXPORT int32_t QZAPI StgGetFootswitchState(StgHandle* handle, int32_t n, uint32_t* err);  // 547
QZ_EXPORT int32_t QZAPI StgResetFootswitch(StgHandle* handle, int32_t n, uint32_t* err);     // 548
// axis has to be the one the value was taken from, since the two axes can have scales of their
// own.
QZ_EXPORT double QZAPI StgMicronsFromControl(StgHandle* handle, int32_t axis, int32_t value,
                                             uint32_t* err);                                     // 558
// Gives a whole count, so a distance finer than one count of that axis is lost;
// StgMicronsFromControl shows what the count stands for.
QZ_EXPORT int32_t QZAPI StgControlFromMicrons(StgHandle* handle, int32_t axis, double microns,
                                                   uint32_t* err);                               // 559
QZ_EXPORT double QZAPI StgSpeedFromCounts(StgHandle* handle, int32_t axis, int32_t counts,
                                          uint32_t* err);                                        // 560
QZ_EXPORT int32_t QZAPI StgCountsFromSpeed(StgHandle* handle, int32_t axis, double speed,
                                                uint32_t* err);                                  // 561
QZ_EXPORT int32_t QZAPI StgGetMaximumAdmissableSpeed(StgHandle* handle, int32_t* x, int32_t* y,
                                                          uint32_t* err);                        // 562
// Stage data in the data file: dynamics curves (target 1 file, 2 controller),
// saved ranges and points (the point exports accept a NULL error flag).
QZ_EXPORT int32_t QZAPI StgSetDynamics(StgHandle* handle, int32_t curve, int32_t part,
                                            int32_t* values, int32_t count, int32_t target,
                                            uint32_t* err);                                      // 534
// values must have room for count numbers. target has to be the place that StgSetDynamics wrote
// to: a curve put into the file with 1 is not thereby the one that the controller gives for 2.
QZ_EXPORT int32_t QZAPI StgGetDynamics(StgHandle* handle, int32_t curve, int32_t part,
                                            int32_t* values, int32_t count, int32_t target,
                                            uint32_t* err);                                      // 535
// These curves go by name, whereas StgSetDynamics and StgGetDynamics take a number;
// StgSetDynCurveData then fills the named curve field by field.
QZ_EXPORT int32_t QZAPI StgCreateNewDynCurve(StgHandle* handle, const char* name, uint32_t* err);  // 536
QZ_EXPORT int32_t QZAPI StgDeleteDynCurve(StgHandle* handle, const char* name, uint32_t* err);     // 537
QZ_EXPORT int32_t QZAPI StgGetAllDynCurves(StgHandle* handle, char* buf, int32_t size,
                                                uint32_t* err);                                  // 538
// values is const, so the caller's array is not changed here, and one call writes one field of one
// curve.
QZ_EXPORT int32_t QZAPI StgSetDynCurveData(StgHandle* handle, const char* name, const char* field,
                                                const int32_t* values, int32_t count,
                                                uint32_t* err);                                  // 539
// The array belongs to the caller and takes the numbers of one field, so a curve with several
// fields needs a call for each.
QZ_EXPORT int32_t QZAPI StgGetDynCurveData(StgHandle* handle, const char* name, const char* field,
                                                int32_t* values, int32_t count, uint32_t* err);  // 540
QZ_EXPORT int32_t QZAPI StgLoadRange(StgHandle* handle, int32_t* x, int32_t* y,
                                          uint32_t* err);                                        // 555
// Saving puts the range into the data file, where StgLoadRange finds it; setting it on the stage
// is the matter of StgSetRange, so a saved range is not yet one in force.
QZ_EXPORT int32_t QZAPI StgSaveRange(StgHandle* handle, int32_t x, int32_t y, uint32_t* err);  // 556
// n is the number under which StgSavePoint stored the point. With err NULL the result is the one
// sign of a failure, so test it before using x and y.
QZ_EXPORT int32_t QZAPI StgGetSavedPoint(StgHandle* handle, int32_t n, int32_t* x, int32_t* y,
                                              uint32_t* err);                                    // 563
// x and y are passed in, so a place other than the present one can be saved.
QZ_EXPORT int32_t QZAPI StgSavePoint(StgHandle* handle, int32_t n, int32_t x, int32_t y,
                                          uint32_t* err);                                        // 564


// ---- Tube (Tub) ------------------------------------------------------
// Exits, constant adapters and camera chips are named lists in the tube's
// data file; list texts end every name with a comma.
typedef struct TubHandle TubHandle;
QZ_EXPORT TubHandle* QZAPI TubOpn(const char* name, int32_t mode, uint32_t* err);           // 733
QZ_EXPORT void QZAPI TubClo(TubHandle* handle, uint32_t* err);                                   // 734
QZ_EXPORT char* QZAPI TubGetDescription(TubHandle* handle, char* buf, int32_t size, uint32_t* err);  // 700
QZ_EXPORT int32_t QZAPI TubIsOverlayAvailable(TubHandle* handle, uint32_t* err);            // 718
QZ_EXPORT double QZAPI TubGetMagFactor(TubHandle* handle, uint32_t* err);                        // 719
// Takes a position and not the factor itself; TubGetMagFactor then tells which factor is in the
// path.
QZ_EXPORT int32_t QZAPI TubSetMagFactor(TubHandle* handle, int32_t position, uint32_t* err);  // 720
QZ_EXPORT int32_t QZAPI TubExistsAutoFuncs(TubHandle* handle, uint32_t* err);               // 721
QZ_EXPORT int32_t QZAPI TubGetZoomPos(TubHandle* handle, uint32_t* err);                    // 722
QZ_EXPORT int32_t QZAPI TubSetZoomPos(TubHandle* handle, int32_t position, uint32_t* err);  // 723
// Takes a direction and no target, so it goes together with TubStopZoom; for a known target use
// TubSetZoomPos.
QZ_EXPORT int32_t QZAPI TubStartZoom(TubHandle* handle, int32_t direction, uint32_t* err);  // 724
QZ_EXPORT int32_t QZAPI TubStopZoom(TubHandle* handle, uint32_t* err);                      // 725
// entry and exit are names, as the exits are kept by name in the tube's data file; TubGetAllExits
// lists the ones there are.
QZ_EXPORT int32_t QZAPI TubSetOpticalPath(TubHandle* handle, const char* entry, const char* exit,
                                               int32_t write, uint32_t* err);               // 726
// Two buffers with a size for each, so entry and exit can be cut at different lengths; do not pass
// one size for both unless the buffers are equal.
QZ_EXPORT int32_t QZAPI TubGetOpticalPath(TubHandle* handle, char* entry, int32_t entrySize, char* exit,
                                               int32_t exitSize, uint32_t* err);            // 727
QZ_EXPORT double QZAPI TubGetMag(TubHandle* handle, uint32_t* err);                              // 728
QZ_EXPORT int32_t QZAPI TubGetBeamSplitterPos(TubHandle* handle, uint32_t* err);            // 729
QZ_EXPORT int32_t QZAPI TubSetBeamSplitterPos(TubHandle* handle, int32_t position,
                                                   uint32_t* err);                               // 730
// prism is the question and the port is the answer; TubSetPrismPos takes the same two numbers,
// prism first.
QZ_EXPORT int32_t QZAPI TubGetPrismPos(TubHandle* handle, int32_t prism, uint32_t* err);  // 731
QZ_EXPORT int32_t QZAPI TubSetPrismPos(TubHandle* handle, int32_t prism, int32_t port,
                                            uint32_t* err);                                      // 732
// Takes the same prism and port as TubSetPrismPos, so a pair can be tried here before something is
// moved.
QZ_EXPORT int32_t QZAPI TubIsValidPortNo(TubHandle* handle, int32_t prism, int32_t port,
                                              uint32_t* err);                                    // 735
QZ_EXPORT int32_t QZAPI TubGetVersion(TubHandle* handle, char* buf, int32_t size, uint32_t* err);  // 736
QZ_EXPORT int32_t QZAPI TubSetSensorMode(TubHandle* handle, int32_t mode, uint32_t* err);  // 737
QZ_EXPORT int32_t QZAPI TubGetSensorMode(TubHandle* handle, uint32_t* err);                 // 738
// A list of the names A and B reads "A,B," with a comma at the end as well. The number of commas
// is thus the number of names, and a split at the commas leaves an empty last piece to drop.
QZ_EXPORT int32_t QZAPI TubGetAllExitsTypeAndTop(TubHandle* handle, const char* tubeType, char* buf,
                                                      int32_t size, uint32_t* err);         // 702
// Makes the entry by its name; TubSetExitData then fills the fields under that name. Adapters and
// chips below have the same five kinds of call.
QZ_EXPORT int32_t QZAPI TubCreateNewExit(TubHandle* handle, const char* name, uint32_t* err);  // 703
QZ_EXPORT int32_t QZAPI TubDeleteExit(TubHandle* handle, const char* name, uint32_t* err);     // 704
// The comma ends a name, so a name with a comma inside could not be told from two names; keep
// commas out of the names given to TubCreateNewExit.
QZ_EXPORT int32_t QZAPI TubGetAllExits(TubHandle* handle, char* buf, int32_t size, uint32_t* err);  // 705
// value is text whatever the field stands for, and one call sets one field.
QZ_EXPORT int32_t QZAPI TubSetExitData(TubHandle* handle, const char* name, const char* field,
                                            const char* value, uint32_t* err);                   // 706
QZ_EXPORT int32_t QZAPI TubGetExitData(TubHandle* handle, const char* name, const char* field, char* buf,
                                            int32_t size, uint32_t* err);                   // 707
// Adapters, exits and chips are lists of their own, so a name has to go to the calls of the list
// in which it was created.
QZ_EXPORT int32_t QZAPI TubCreateNewConstAdapter(TubHandle* handle, const char* name, uint32_t* err);  // 708
QZ_EXPORT int32_t QZAPI TubDeleteConstAdapter(TubHandle* handle, const char* name, uint32_t* err);     // 709
QZ_EXPORT int32_t QZAPI TubGetAllConstAdapters(TubHandle* handle, char* buf, int32_t size,
                                                    uint32_t* err);                              // 710
QZ_EXPORT int32_t QZAPI TubSetConstAdapterData(TubHandle* handle, const char* name, const char* field,
                                                    const char* value, uint32_t* err);           // 711
QZ_EXPORT int32_t QZAPI TubGetConstAdapterData(TubHandle* handle, const char* name, const char* field,
                                                    char* buf, int32_t size, uint32_t* err);  // 712
QZ_EXPORT int32_t QZAPI TubCreateNewChip(TubHandle* handle, const char* name, uint32_t* err);  // 713
QZ_EXPORT int32_t QZAPI TubDeleteChip(TubHandle* handle, const char* name, uint32_t* err);     // 714
QZ_EXPORT int32_t QZAPI TubGetAllChips(TubHandle* handle, char* buf, int32_t size, uint32_t* err);  // 715
// field names a property of the chip and value its text; read it back with TubGetChipData under
// the same two names.
QZ_EXPORT int32_t QZAPI TubSetChipData(TubHandle* handle, const char* name, const char* field,
                                            const char* value, uint32_t* err);                   // 716
QZ_EXPORT int32_t QZAPI TubGetChipData(TubHandle* handle, const char* name, const char* field, char* buf,
                                            int32_t size, uint32_t* err);                   // 717


// ---- Tube optic (Top) ------------------------------------------------
typedef struct TopHandle TopHandle;
QZ_EXPORT TopHandle* QZAPI TopOpn(const char* name, int32_t mode, uint32_t* err);           // 606
QZ_EXPORT void QZAPI TopClo(TopHandle* handle, uint32_t* err);                                   // 607
QZ_EXPORT char* QZAPI TopGetDescription(TopHandle* handle, char* buf, int32_t size, uint32_t* err);  // 600
// Tells how many positions there are for TopGetMag, TopSetCurrentPos and TopGetPositionType, which
// take the position from the caller.
QZ_EXPORT int32_t QZAPI TopGetNoOfPositions(TopHandle* handle, uint32_t* err);              // 602
// position is an argument, so the factor of a place can be asked for without going there;
// TopGetCurrentMag answers for the place now in use.
QZ_EXPORT double QZAPI TopGetMag(TopHandle* handle, int32_t position, uint32_t* err);       // 603
QZ_EXPORT double QZAPI TopGetCurrentMag(TopHandle* handle, uint32_t* err);                       // 604
QZ_EXPORT int32_t QZAPI TopGetCurrentPos(TopHandle* handle, uint32_t* err);                 // 610
// Changes the magnification that TopGetCurrentMag gives and with it the tube optic's share in
// KyrGetMagn, so a product worked out before has to be asked for again.
QZ_EXPORT int32_t QZAPI TopSetCurrentPos(TopHandle* handle, int32_t position, uint32_t* err);  // 605
QZ_EXPORT int32_t QZAPI TopGetVersion(TopHandle* handle, char* buf, int32_t size, uint32_t* err);  // 608
QZ_EXPORT int32_t QZAPI TopGetPositionType(TopHandle* handle, int32_t position, uint32_t* err);  // 609


// ---- Fluorescence module (Flo) ---------------------------------------
// Fluomod (type id 8): filter-cube turret, shutter, cube names and the
// filter lists of the data file. FloGetHardwareMode (901) is above.
// List types of FloGetAllOrviaNames: 1 "FbNf", 2 "FbPd", 3 "FbUd", 4 the
// three in that order, 5 the maker's filter names.
typedef struct FloHandle FloHandle;
QZ_EXPORT FloHandle* QZAPI FloOpn(const char* name, int32_t mode, uint32_t* err);                // 916
// Gives a number, as TrdClo does, where LmpClo, ZdrClo and TurClo give nothing.
QZ_EXPORT int32_t QZAPI FloClo(FloHandle* flo, uint32_t* err);                                    // 917
QZ_EXPORT char* QZAPI FloGetDescription(FloHandle* flo, char* buf, int32_t size, uint32_t* err);  // 900
QZ_EXPORT int32_t QZAPI FloGetMaxFiltercubes(FloHandle* flo, uint32_t* err);                      // 902
QZ_EXPORT int32_t QZAPI FloGetPos(FloHandle* flo, uint32_t* err);                                 // 903
// pos is a place of the filter-cube turret; FloGetMaxFiltercubes tells how many cubes it takes.
QZ_EXPORT int32_t QZAPI FloSetPos(FloHandle* flo, int32_t pos, uint32_t* err);               // 904
QZ_EXPORT int32_t QZAPI FloGetShutterPos(FloHandle* flo, uint32_t* err);                          // 905
// Shutter and cube have separate positions and separate calls, so a program that depends on the
// shutter's place should ask for it and not infer it from the cube.
QZ_EXPORT int32_t QZAPI FloSetShutterPos(FloHandle* flo, int32_t pos, uint32_t* err);        // 906
// List 4 joins the lists 1, 2 and 3, so a name found there does not tell which of the three it
// came from; ask for them one by one where that matters. List 5 is separate and not part of 4.
QZ_EXPORT int32_t QZAPI FloGetAllOrviaNames(FloHandle* flo, char* buf, int32_t size, int32_t listType,
                                                 uint32_t* err);                               // 907
QZ_EXPORT int32_t QZAPI FloSetUserDefinedData(FloHandle* flo, const char* filter, const char* field,
                                                   const char* value, uint32_t* err);          // 908
// filter and field pick one entry, which comes back as text; the same two names are used by
// FloSetUserDefinedData to write one.
QZ_EXPORT int32_t QZAPI FloGetData(FloHandle* flo, const char* filter, const char* field, char* buf,
                                        int32_t size, uint32_t* err);                     // 909
// source says which store takes the name, so read it back with FloGetPosName under the same
// source.
QZ_EXPORT int32_t QZAPI FloSetPosName(FloHandle* flo, int32_t source, int32_t pos, const char* name,
                                           uint32_t* err);                                     // 910
QZ_EXPORT int32_t QZAPI FloGetPosName(FloHandle* flo, int32_t source, int32_t pos, char* buf,
                                           int32_t size, uint32_t* err);                  // 911
// Has no source argument as FloSetPosName has; the description is picked by the position alone.
QZ_EXPORT int32_t QZAPI FloSetPosDescription(FloHandle* flo, int32_t pos, const char* text,
                                                  uint32_t* err);                              // 912
QZ_EXPORT int32_t QZAPI FloGetPosDescription(FloHandle* flo, int32_t pos, char* buf, int32_t size,
                                                  uint32_t* err);                              // 913
QZ_EXPORT int32_t QZAPI FloGetHrdwError(FloHandle* flo, uint32_t* err);                           // 914
// Two flags, since the cube turret and the shutter can change one without the other.
QZ_EXPORT int32_t QZAPI FloGetChg(FloHandle* flo, int32_t* cubeChg, int32_t* shutterChg,
                                       uint32_t* err);                                         // 915
// Leaves the error flag untouched.
QZ_EXPORT int32_t QZAPI FloAdvancedOrviaFilterNameHandling(FloHandle* flo, uint32_t* err);        // 918
// type belongs to the name in buf. FloSetOrviaFilterNameAndType below takes both together, so to
// change one of them read both here and write both back.
QZ_EXPORT int32_t QZAPI FloGetOrviaFilterNameAndType(FloHandle* flo, int32_t index, char* buf,
                                                          int32_t size, int32_t* type,
                                                          uint32_t* err);                      // 919
QZ_EXPORT int32_t QZAPI FloSetOrviaFilterNameAndType(FloHandle* flo, int32_t index, const char* name,
                                                          int32_t type, uint32_t* err);   // 920
QZ_EXPORT void QZAPI FloGetVersion(FloHandle* flo, char* buf, int32_t size, uint32_t* err);       // 921
QZ_EXPORT int32_t QZAPI FloSetManualControl(FloHandle* flo, int32_t on, uint32_t* err);      // 922
QZ_EXPORT int32_t QZAPI FloGetManualControl(FloHandle* flo, uint32_t* err);                       // 923
// size belongs to text alone; state and value are single numbers. Its place in the middle of the
// list differs from the calls where size stands just before err.
QZ_EXPORT void QZAPI FloGetState(FloHandle* flo, int32_t* state, char* text, int32_t size,
                                 int32_t* value, uint32_t* err);                          // 924
QZ_EXPORT int32_t QZAPI FloGetShutterMode(FloHandle* flo, int32_t* a, int32_t* b, int32_t* c,
                                               uint32_t* err);                                 // 925

// ---- Transmitted-light module (Trd) ----------------------------------
// Trdiamod (type id 9): field and aperture diaphragms, condenser top lens;
// on an inverted research stand ("UJO2" in the stand name) the condenser
// disk and polarizer instead of field diaphragm and top lens.
// TrdGetHardwareMode (1001) is above.
typedef struct TrdHandle TrdHandle;
// Which calls have a part behind them depends on the stand: on an inverted research stand the
// condenser disk and polarizer calls do, on another one the field diaphragm and top lens calls.
// The aperture diaphragm is common to both.
QZ_EXPORT TrdHandle* QZAPI TrdOpn(const char* name, int32_t mode, uint32_t* err);                // 1015
QZ_EXPORT int32_t QZAPI TrdClo(TrdHandle* trd, uint32_t* err);                                    // 1016
QZ_EXPORT char* QZAPI TrdGetDescription(TrdHandle* trd, char* buf, int32_t size, uint32_t* err);  // 1000
QZ_EXPORT int32_t QZAPI TrdGetFieldDiaPos(TrdHandle* trd, uint32_t* err);                         // 1002
QZ_EXPORT int32_t QZAPI TrdSetFieldDiaPos(TrdHandle* trd, int32_t pos, uint32_t* err);       // 1003
QZ_EXPORT int32_t QZAPI TrdGetApertureDiaPos(TrdHandle* trd, uint32_t* err);                      // 1004
QZ_EXPORT int32_t QZAPI TrdSetApertureDiaPos(TrdHandle* trd, int32_t pos, uint32_t* err);    // 1005
QZ_EXPORT int32_t QZAPI TrdGetTopLensPos(TrdHandle* trd, uint32_t* err);                          // 1006
QZ_EXPORT int32_t QZAPI TrdSetTopLensPos(TrdHandle* trd, int32_t pos, uint32_t* err);        // 1007
QZ_EXPORT int32_t QZAPI TrdGetTopLensType(TrdHandle* trd, uint32_t* err);                         // 1008
QZ_EXPORT int32_t QZAPI TrdSetTopLensType(TrdHandle* trd, int32_t type, uint32_t* err);      // 1009
// Element 1 top lens, 2 field diaphragm, 3 aperture diaphragm of Pos1..Pos7.
QZ_EXPORT int32_t QZAPI TrdGetData(TrdHandle* trd, int32_t pos, int32_t element,
                                        uint32_t* err);                                        // 1010
// Position 1 to 7 and element 1 to 3 pick one of 21 stored values, so a whole position takes three
// calls.
QZ_EXPORT int32_t QZAPI TrdSetData(TrdHandle* trd, int32_t pos, int32_t element, int32_t value,
                                        uint32_t* err);                                        // 1011
// Numerical aperture of condenser type 0..6 at an aperture index; -1.0 on failure.
QZ_EXPORT double QZAPI TrdGetNumAp(TrdHandle* trd, int32_t index, int32_t condenserType,
                                   uint32_t* err);                                             // 1012
QZ_EXPORT int32_t QZAPI TrdGetHrdwError(TrdHandle* trd, uint32_t* err);                           // 1013
// The order aperture diaphragm, field diaphragm, top lens is the reverse of the element numbers of
// TrdGetData, where the top lens is 1 and the aperture diaphragm 3.
QZ_EXPORT int32_t QZAPI TrdGetChg(TrdHandle* trd, int32_t* apertureChg, int32_t* fieldChg,
                                       int32_t* topLensChg, uint32_t* err);               // 1014
QZ_EXPORT void QZAPI TrdGetVersion(TrdHandle* trd, char* buf, int32_t size, uint32_t* err);       // 1017
QZ_EXPORT int32_t QZAPI TrdSetManualControl(TrdHandle* trd, int32_t on, uint32_t* err);      // 1018
QZ_EXPORT int32_t QZAPI TrdGetManualControl(TrdHandle* trd, uint32_t* err);                       // 1019
QZ_EXPORT void QZAPI TrdGetState(TrdHandle* trd, int32_t* v1, int32_t* v2, int32_t* v3,
                                 int32_t* v4, int32_t* v5, int32_t* v6, int32_t* v7,
                                 uint32_t* err);                                               // 1020
// Field and aperture diaphragm have separate pairs of init and store calls, so handling one leaves
// the other still to be done.
QZ_EXPORT int32_t QZAPI TrdInitFieldDia(TrdHandle* trd, int32_t value, uint32_t* err);       // 1021
QZ_EXPORT int32_t QZAPI TrdStoreOffsetFieldDia(TrdHandle* trd, uint32_t* err);                    // 1022
QZ_EXPORT int32_t QZAPI TrdInitApertureDia(TrdHandle* trd, int32_t value, uint32_t* err);    // 1023
QZ_EXPORT int32_t QZAPI TrdStoreOffsetApertureDia(TrdHandle* trd, uint32_t* err);                 // 1024
// The outputs are called first and second and not lower and upper, so compare them before using
// them as a range.
QZ_EXPORT int32_t QZAPI TrdGetApertureDiaMinMaxPos(TrdHandle* trd, int32_t* first, int32_t* second,
                                                        uint32_t* err);                        // 1025
// Here lower comes first and upper second; together they bound the pos for TrdSetCondDiskPos.
QZ_EXPORT int32_t QZAPI TrdGetCondDiskMinMaxPos(TrdHandle* trd, int32_t* lower, int32_t* upper,
                                                     uint32_t* err);                           // 1026
// unused still has to be passed, as C has no default arguments and existing callers count on this
// argument list.
QZ_EXPORT int32_t QZAPI TrdGetCondDiskPos(TrdHandle* trd, int32_t unused, uint32_t* err);    // 1027
QZ_EXPORT int32_t QZAPI TrdSetCondDiskPos(TrdHandle* trd, int32_t pos, uint32_t* err);       // 1028
QZ_EXPORT int32_t QZAPI TrdGetCondDiskPosFiltername(TrdHandle* trd, int32_t source, int32_t pos,
                                                         char* buf, int32_t size, uint32_t* err);  // 1029
// source and pos are given as in TrdGetCondDiskPosFiltername; a name written under one source has
// to be read under the same one.
QZ_EXPORT int32_t QZAPI TrdSetCondDiskPosFiltername(TrdHandle* trd, int32_t source, int32_t pos,
                                                         const char* name, uint32_t* err);     // 1030
QZ_EXPORT int32_t QZAPI TrdGetPolarizerPos(TrdHandle* trd, uint32_t* err);                        // 1031
QZ_EXPORT int32_t QZAPI TrdSetPolarizerPos(TrdHandle* trd, int32_t pos, uint32_t* err);      // 1032

// ---- Autofocus (Af) --------------------------------------------------
// The process-wide autofocus of component "Autofocus": moves the focus drive
// and asks a focus-score server for the sharpness of the current image.
// Search parameters are kept per objective index (the "Mag" of the current
// nosepiece position, 0 to 16) in "mic\Afoc.ini". The exports take the
// caller's error record where they take one (module 700, some results of
// opening the score server 701); there is no error flag.
QZ_EXPORT int32_t QZAPI af_Open(KyrHandle* kyr, ZdrHandle* zdr, TurHandle* tur, ErrorRecord* rec);  // 1400
// Adds user to the arguments of af_Open. The autofocus works through the microscope, focus drive
// and turret handles it is given, so call af_Close before closing those.
QZ_EXPORT int32_t QZAPI af_OpenEx(KyrHandle* kyr, ZdrHandle* zdr, TurHandle* tur, int32_t user,
                                       ErrorRecord* rec);                                           // 1421
// Takes no handle, as there is one autofocus for the process; a part of the program that closes it
// closes it for the others as well.
QZ_EXPORT int32_t QZAPI af_Close();                                                            // 1401
// Tells whether the score server is of the extended kind that request 1 of af_GetVideoHandle below
// needs.
QZ_EXPORT int32_t QZAPI af_IsExtended();                                                       // 1422
// rec stands where other families have err, so details of a failure come straight to the caller
// without KyrGetLastError.
QZ_EXPORT char* QZAPI af_GetDescription(char* buf, int32_t size, ErrorRecord* rec);            // 1424
// Request 1 of an extended score server: *handle gets the address of a copy
// of the four integers of record; else *handle is NULL and the result 0.
QZ_EXPORT int32_t QZAPI af_GetVideoHandle(void** handle, int32_t request,
                                               const int32_t* record);                         // 1423
// data is untyped and what it points to goes with command, so the compiler cannot check that the
// two fit.
QZ_EXPORT int32_t QZAPI af_Control(int32_t command, void* data, ErrorRecord* rec);        // 1425
// The first argument has no use but must be passed; a plain 0 will do, here and in
// af_FarRangeFocus and af_FarCombFocus.
QZ_EXPORT int32_t QZAPI af_ShortRangeFocus(int32_t unused, ErrorRecord* rec);             // 1402
QZ_EXPORT int32_t QZAPI af_FarRangeFocus(int32_t unused, ErrorRecord* rec);               // 1403
// Has no unused argument, in contrast to the searches around it, so a call copied from one of them
// does not compile.
QZ_EXPORT int32_t QZAPI af_FarConstSpeedFocus(ErrorRecord* rec);                               // 1404
QZ_EXPORT int32_t QZAPI af_FarCombFocus(int32_t unused, ErrorRecord* rec);                // 1405
// The search parameters belong to the objective index in use, 0 to 16 and so 17 sets. After a turn
// of the turret the calls speak of another set, so a range has to be set again for that objective.
QZ_EXPORT int32_t QZAPI af_SetShortRange(int32_t range);                                  // 1406
QZ_EXPORT int32_t QZAPI af_GetShortRange();                                                    // 1407
QZ_EXPORT int32_t QZAPI af_SetFarRange(int32_t range);                                    // 1408
QZ_EXPORT int32_t QZAPI af_GetFarRange();                                                      // 1409
// The step counts here and in af_GetFarSteps can be read but have no setter among these exports.
QZ_EXPORT int32_t QZAPI af_GetShortSteps();                                                    // 1410
QZ_EXPORT int32_t QZAPI af_GetFarSteps();                                                      // 1411
// There is no error record in the setters of this group, so the result is the one report of the
// call.
QZ_EXPORT int32_t QZAPI af_SetSensitivity(int32_t sensitivity);                           // 1412
QZ_EXPORT int32_t QZAPI af_GetSensitivity();                                                   // 1413
// Writes the settings changed since the open into "mic\Afoc.ini" now (as
// af_Close does), in one replace of the file: 1 when the file holds them
// (or nothing was changed, or no autofocus is configured); 0 when it did
// not take them, the record naming it (module 700, class 3, number 36).
QZ_EXPORT int32_t QZAPI af_StoreSettings(ErrorRecord* rec);                               // 1426
// A changed setting reaches "mic\Afoc.ini" with af_StoreSettings or af_Close; a program that ends
// without either one loses it.
QZ_EXPORT int32_t QZAPI af_SetCoarseLimit(int32_t limit);                                 // 1414
QZ_EXPORT int32_t QZAPI af_GetCoarseLimit();                                                   // 1415
QZ_EXPORT int32_t QZAPI af_SetSpeed(int32_t speed);                                       // 1416
QZ_EXPORT int32_t QZAPI af_GetSpeed();                                                         // 1417
// Ask this before af_GetData below: a 0 from there can be a sample with position 0 and score 0 as
// well as a number outside the samples.
QZ_EXPORT int32_t QZAPI af_GetNumberOfData();                                                  // 1418
// Sample n of the last search: position in the low 32 bits, score in the
// high 32 bits; 0 for n outside the samples.
QZ_EXPORT int64_t QZAPI af_GetData(int32_t n);                                            // 1419

// ---- Photo unit (Pho) ------------------------------------------------
// Photo (type id 11): every operation is the server function of the same
// name; without a server each gives a fixed answer. Exports that always
// return 1 (KalZoom, KalSpot, SevU, DefRef, PosSevFilm, PosFb1/2,
// PosMb1/2, Blenden) report a server failure only in the error flag.
// PhoGetHardwareMode (1246) is above.
typedef struct PhoHandle PhoHandle;
// Gives NULL when the record cannot be made or the component cannot be opened. Nothing is left to
// close then, and the handle must not be passed on.
QZ_EXPORT PhoHandle* QZAPI PhoOpn(const char* name, int32_t mode, uint32_t* err);  // 1247
// Closes the server side and frees the record, in that order. NULL is refused with error 17, and a
// handle must not be closed twice, since the first call has freed what it points to.
QZ_EXPORT void QZAPI PhoClo(PhoHandle* pho, uint32_t* err);  // 1248
// The text does not come from the photo server, even with one bound. NULL comes back for a refused
// handle.
QZ_EXPORT char* QZAPI PhoGetDescription(PhoHandle* pho, char* buf, int32_t size, uint32_t* err);  // 1200
// 1 is also the answer without a server, so it is no proof that a device did something. This goes
// for the other calls here whose fixed answer is 1.
QZ_EXPORT int32_t QZAPI PhoVoskIni(PhoHandle* pho, uint32_t* err);  // 1201
QZ_EXPORT int32_t QZAPI PhoDataCor(PhoHandle* pho, int32_t value, uint32_t* err);  // 1202
QZ_EXPORT int32_t QZAPI PhoDataCtl(PhoHandle* pho, int32_t value, uint32_t* err);  // 1203
// Has no result. The mode is kept outside the handle and is remembered even if the server fails;
// without a server PhoStatCam gives it plus 200, so mode 4 reads as 204.
QZ_EXPORT void QZAPI PhoWind(PhoHandle* pho, int32_t windMode, uint32_t* err);  // 1204
QZ_EXPORT int32_t QZAPI PhoData8(PhoHandle* pho, const char* text, uint32_t* err);  // 1205
// text goes to the server as a bare pointer, as in PhoData8; its length is not checked on the way,
// so it has to be a terminated string.
QZ_EXPORT int32_t QZAPI PhoData32(PhoHandle* pho, const char* text, uint32_t* err);  // 1206
QZ_EXPORT int32_t QZAPI PhoStatCam(PhoHandle* pho, uint32_t* err);  // 1207
// 135 without a server, whatever was set with PhoDefAsa.
QZ_EXPORT int32_t QZAPI PhoAsaStat(PhoHandle* pho, uint32_t* err);  // 1208
QZ_EXPORT int32_t QZAPI PhoRewindMode(PhoHandle* pho, int32_t value, uint32_t* err);  // 1209
QZ_EXPORT int32_t QZAPI PhoDefBelst(PhoHandle* pho, int32_t value, uint32_t* err);  // 1210
QZ_EXPORT int32_t QZAPI PhoDefMfb(PhoHandle* pho, int32_t value, uint32_t* err);  // 1211
QZ_EXPORT int32_t QZAPI PhoAnzMfb(PhoHandle* pho, int32_t value, uint32_t* err);  // 1212
// time is handed on without a conversion, so it has to be in the server's own unit.
QZ_EXPORT int32_t QZAPI PhoDefTime(PhoHandle* pho, int32_t time, uint32_t* err);  // 1213
// Start, pre, post and stop are not checked against each other on the way to the server, so a
// sensible order is up to the caller.
QZ_EXPORT int32_t QZAPI PhoStartExpo(PhoHandle* pho, uint32_t* err);  // 1214
QZ_EXPORT int32_t QZAPI PhoPostExpo(PhoHandle* pho, uint32_t* err);  // 1215
QZ_EXPORT int32_t QZAPI PhoPreExpo(PhoHandle* pho, uint32_t* err);  // 1216
// Gives 100 without a server where PhoStartExpo gives 1, so code that takes 1 for success would
// misread it.
QZ_EXPORT int32_t QZAPI PhoStopExpo(PhoHandle* pho, uint32_t* err);  // 1217
QZ_EXPORT int32_t QZAPI PhoContiMess(PhoHandle* pho, int32_t value, uint32_t* err);  // 1220
// 53 without a server, the same on each call, so a loop that waits for another value would not end
// then. Give such a loop a limit of its own.
QZ_EXPORT int32_t QZAPI PhoTimeStat(PhoHandle* pho, uint32_t* err);  // 1221
// 0 without a server as well as for a NULL handle; the flag is set in the second case only.
QZ_EXPORT int32_t QZAPI PhoStatus(PhoHandle* pho, uint32_t* err);  // 1223
QZ_EXPORT int32_t QZAPI PhoPosPrism(PhoHandle* pho, int32_t pos, uint32_t* err);  // 1224
// Answers 100 without a server, and pos and value are then not looked at.
QZ_EXPORT int32_t QZAPI PhoPosShutter(  // 1225
    PhoHandle* pho, int32_t pos, int32_t value, uint32_t* err);
QZ_EXPORT int32_t QZAPI PhoSetLED(  // 1226
    PhoHandle* pho, int32_t led, int32_t value, uint32_t* err);
QZ_EXPORT int32_t QZAPI PhoPhotoInt(PhoHandle* pho, int32_t value, uint32_t* err);  // 1227
QZ_EXPORT int32_t QZAPI PhoSet3200(PhoHandle* pho, int32_t value, uint32_t* err);  // 1228
// The numbers 1243 to 1245 stand between 1228 and 1229, so the order of the lines does not show
// which numbers are taken. In the photo block 1218, 1219, 1222, 1232 and 1235 are not used here.
QZ_EXPORT int32_t QZAPI PhoLFMirror(PhoHandle* pho, int32_t value, uint32_t* err);  // 1243
QZ_EXPORT int32_t QZAPI PhoHardStatus(PhoHandle* pho, uint32_t* err);  // 1244
QZ_EXPORT int32_t QZAPI PhoDefCor(PhoHandle* pho, int32_t value, uint32_t* err);  // 1245
QZ_EXPORT int32_t QZAPI PhoDefFrame(PhoHandle* pho, int32_t value, uint32_t* err);  // 1229
QZ_EXPORT int32_t QZAPI PhoDefAsa(PhoHandle* pho, int32_t value, uint32_t* err);  // 1230
QZ_EXPORT int32_t QZAPI PhoDefSsf(PhoHandle* pho, int32_t value, uint32_t* err);  // 1231
QZ_EXPORT int32_t QZAPI PhoDefProg(PhoHandle* pho, int32_t value, uint32_t* err);  // 1249
// A bound server gets the addresses of x and y. Without one they keep their old contents although
// the result is 1, so give them a value beforehand.
QZ_EXPORT int32_t QZAPI PhoAlignSpot(  // 1233
    PhoHandle* pho, int32_t* x, int32_t* y, uint32_t* err);
// Without a server the value is not remembered, and PhoSysRecall then gives 0 for whichever axis
// is asked.
QZ_EXPORT int32_t QZAPI PhoSysStore(  // 1250
    PhoHandle* pho, int32_t axis, int32_t value, uint32_t* err);
QZ_EXPORT int32_t QZAPI PhoSysRecall(PhoHandle* pho, int32_t axis, uint32_t* err);  // 1251
// This and PhoPcMess are the two calls of the photo unit with a double result. Without a server it
// is 1.0 and not the value passed in.
QZ_EXPORT double QZAPI PhoDefSens(PhoHandle* pho, int32_t kind, double value, uint32_t* err);  // 1252
QZ_EXPORT int32_t QZAPI PhoSetCode(PhoHandle* pho, int32_t code, uint32_t* err);  // 1236
QZ_EXPORT int32_t QZAPI PhoComTest(PhoHandle* pho, const char* text, uint32_t* err);  // 1237
// baudBy100 reaches the server as it is, with no factor applied in between.
QZ_EXPORT int32_t QZAPI PhoBaudrate(PhoHandle* pho, int32_t baudBy100, uint32_t* err);  // 1238
// Without a server a size of 29 takes the fixed text of 28 characters whole, and 1 comes back for
// a smaller buffer too. With a server the result is the server's own number.
QZ_EXPORT int32_t QZAPI PhoEpromChk(PhoHandle* pho, char* buf, int32_t size, uint32_t* err);  // 1239
// 0 without a server, whatever PhoSetCode was given before.
QZ_EXPORT int32_t QZAPI PhoGetCode(PhoHandle* pho, uint32_t* err);  // 1240
// The 26 numbers go by value into fixed places. The compiler counts them but cannot tell that two
// are swapped, so keep the order in which PhoPCRecall gives them back.
QZ_EXPORT int32_t QZAPI PhoPCStore(  // 1241
    PhoHandle* pho, const char* name, const char* field,
    int32_t n1, int32_t n2, int32_t n3, int32_t n4, int32_t n5,
    int32_t n6, int32_t n7, int32_t n8, int32_t n9, int32_t n10,
    int32_t n11, int32_t n12, int32_t n13, int32_t n14, int32_t n15,
    int32_t n16, int32_t n17, int32_t n18, int32_t n19, int32_t n20,
    int32_t n21, int32_t n22, int32_t n23, int32_t n24, int32_t n25,
    int32_t n26,
    uint32_t* err);
// name and field come without a size: they need room for what the server writes, and at least 8
// and 7 bytes for the fixed texts. Without a server a NULL among the pointers is skipped; with one
// the pointers are passed on as they are.
QZ_EXPORT int32_t QZAPI PhoPCRecall(  // 1242
    PhoHandle* pho, char* name, char* field,
    int32_t* n1, int32_t* n2, int32_t* n3, int32_t* n4, int32_t* n5,
    int32_t* n6, int32_t* n7, int32_t* n8, int32_t* n9, int32_t* n10,
    int32_t* n11, int32_t* n12, int32_t* n13, int32_t* n14, int32_t* n15,
    int32_t* n16, int32_t* n17, int32_t* n18, int32_t* n19, int32_t* n20,
    int32_t* n21, int32_t* n22, int32_t* n23, int32_t* n24, int32_t* n25,
    int32_t* n26,
    uint32_t* err);
// A size of 9 takes the fixed text whole.
QZ_EXPORT int32_t QZAPI PhoEpromSens(PhoHandle* pho, char* buf, int32_t size, uint32_t* err);  // 1253
// slot is the number by which PhoFilmRecall asks for the film. Without a server nothing is stored,
// though the result is 1.
QZ_EXPORT int32_t QZAPI PhoFilmStore(  // 1254
    PhoHandle* pho, int32_t slot, int32_t value, int32_t sensitivity, const char* name,
    uint32_t* err);
// Without a server the value 3, the sensitivity 20 and a name of 18 bytes with the terminator come
// back for whichever slot is asked, so slots cannot be told apart then. name has no size and must
// have that room.
QZ_EXPORT int32_t QZAPI PhoFilmRecall(  // 1255
    PhoHandle* pho, int32_t slot, int32_t* value, int32_t* sensitivity, char* name, uint32_t* err);
QZ_EXPORT int32_t QZAPI PhoMessPrg(PhoHandle* pho, uint32_t* err);  // 1256
// Not simply PhoPCStore with nine more numbers at the end: in the fixed programs the 25 that
// stands at n10 there stands at n14 here. Numbers recalled by one form should go back through the
// same form.
QZ_EXPORT int32_t QZAPI PhoPCStore2(  // 1275
    PhoHandle* pho, const char* name, const char* field,
    int32_t n1, int32_t n2, int32_t n3, int32_t n4, int32_t n5,
    int32_t n6, int32_t n7, int32_t n8, int32_t n9, int32_t n10,
    int32_t n11, int32_t n12, int32_t n13, int32_t n14, int32_t n15,
    int32_t n16, int32_t n17, int32_t n18, int32_t n19, int32_t n20,
    int32_t n21, int32_t n22, int32_t n23, int32_t n24, int32_t n25,
    int32_t n26, int32_t n27, int32_t n28, int32_t n29, int32_t n30,
    int32_t n31, int32_t n32, int32_t n33, int32_t n34, int32_t n35,
    uint32_t* err);
// Without a server n1 and n2 get 100, n3 gets 2, n4 and n13 get 1, n14 gets 25 and the others 0. A
// NULL among them is skipped and does not shift the rest.
QZ_EXPORT int32_t QZAPI PhoPCRecall2(  // 1274
    PhoHandle* pho, char* name, char* field,
    int32_t* n1, int32_t* n2, int32_t* n3, int32_t* n4, int32_t* n5,
    int32_t* n6, int32_t* n7, int32_t* n8, int32_t* n9, int32_t* n10,
    int32_t* n11, int32_t* n12, int32_t* n13, int32_t* n14, int32_t* n15,
    int32_t* n16, int32_t* n17, int32_t* n18, int32_t* n19, int32_t* n20,
    int32_t* n21, int32_t* n22, int32_t* n23, int32_t* n24, int32_t* n25,
    int32_t* n26, int32_t* n27, int32_t* n28, int32_t* n29, int32_t* n30,
    int32_t* n31, int32_t* n32, int32_t* n33, int32_t* n34, int32_t* n35,
    uint32_t* err);
// Gives 1 for a handle that passes the check, whether or not the server did its work, and 0 for
// one that does not. Clear success is therefore a result of 1 together with a flag of 0.
QZ_EXPORT int32_t QZAPI PhoKalZoom(PhoHandle* pho, int32_t value, uint32_t* err);  // 1257
QZ_EXPORT int32_t QZAPI PhoKalSpot(PhoHandle* pho, uint32_t* err);  // 1258
QZ_EXPORT int32_t QZAPI PhoSevU(PhoHandle* pho, int32_t value, uint32_t* err);  // 1260
QZ_EXPORT int32_t QZAPI PhoDefRef(PhoHandle* pho, int32_t value, uint32_t* err);  // 1259
// Without a server this gives the same number as PhoStatCam, taken from the stored wind mode; with
// one the two reach different server functions.
QZ_EXPORT int32_t QZAPI PhoStatCamO(PhoHandle* pho, uint32_t* err);  // 1261
// pos goes to the server without a check of its range, and the server's own return value does not
// come back, so err is what tells of a refused position.
QZ_EXPORT int32_t QZAPI PhoPosSevFilm(PhoHandle* pho, int32_t pos, uint32_t* err);  // 1263
QZ_EXPORT int32_t QZAPI PhoPosFb1(PhoHandle* pho, int32_t pos, uint32_t* err);  // 1264
QZ_EXPORT int32_t QZAPI PhoPosFb2(PhoHandle* pho, int32_t pos, uint32_t* err);  // 1265
QZ_EXPORT int32_t QZAPI PhoPosMb1(PhoHandle* pho, int32_t pos, uint32_t* err);  // 1266
QZ_EXPORT int32_t QZAPI PhoPosMb2(PhoHandle* pho, int32_t pos, uint32_t* err);  // 1267
// 135 without a server, here and in the two status calls below, so the answer does not tell the
// three parts apart then.
QZ_EXPORT int32_t QZAPI PhoFbTst(PhoHandle* pho, uint32_t* err);  // 1268
QZ_EXPORT int32_t QZAPI PhoMbTst(PhoHandle* pho, uint32_t* err);  // 1269
QZ_EXPORT int32_t QZAPI PhoBlenStat(PhoHandle* pho, uint32_t* err);  // 1270
// Without a server 1.0 comes back whatever value was passed, so it must not be taken for a
// measured number.
QZ_EXPORT double QZAPI PhoPcMess(PhoHandle* pho, int32_t value, uint32_t* err);  // 1271
QZ_EXPORT int32_t QZAPI PhoBlenden(PhoHandle* pho, int32_t value, uint32_t* err);  // 1262
// The server's own number comes back here and in PhoMessPrg2, in contrast to PhoBlenden above, so
// the result is worth testing when a server is bound.
QZ_EXPORT int32_t QZAPI PhoMessPrg1(PhoHandle* pho, uint32_t* err);  // 1272
QZ_EXPORT int32_t QZAPI PhoMessPrg2(PhoHandle* pho, uint32_t* err);  // 1273
QZ_EXPORT int32_t QZAPI PhoPhotoRef(PhoHandle* pho, uint32_t* err);  // 1234
// The highest number in the photo block; the IC turret begins at 1300, which leaves 1277 to 1299
// for further photo exports.
QZ_EXPORT int32_t QZAPI PhoDefLamp(PhoHandle* pho, int32_t value, uint32_t* err);  // 1276

// ---- Total magnification of an image path ----------------------------
// Product of the magnifications of the objective (a Lens device before the
// Turret device), the tube and the tube optic on every image path of that
// name; 1.0 for a name no path bears, -1.0 on failure.
QZ_EXPORT double QZAPI KyrGetMagn(KyrHandle* handle, const char* pathName, uint32_t* err);    // 6

#ifdef __cplusplus
}  // extern "C"
#endif
