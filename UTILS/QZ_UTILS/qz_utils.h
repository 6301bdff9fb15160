// QZ_UTILS: the kit's configuration and utility library.
//
// Finds the kit's root and configuration files (registry and process
// overrides), reads and rewrites INI named data, converts units by table,
// tokenizes strings and fills error records. Every export is bound by its
// ordinal (the number beside it); text results go into a caller buffer and
// are always terminated within its size.
#pragma once

#include <stdint.h>
#ifdef __cplusplus
#include <cstdint>
#endif

#include "qzdefs.h"

#ifdef __cplusplus
extern "C" {
#endif

// Error record: who reported (component type id), class (1 port/protocol,
// 2 stand hardware, 3 configuration/program), message number and text.
typedef struct ErrorRecord ErrorRecord;
struct ErrorRecord {
  int32_t module;
  int32_t errClass;
  int32_t number;
  char text[264];
};
#ifdef __cplusplus
static_assert(sizeof(ErrorRecord) == 3 * 4 + 264, "error record layout");
#endif

// Unit-conversion data handle: a caller-allocated block of
// LcvGetDataHandleSize bytes that LcvInitDataHandle fills.
typedef struct LcvDataHandle LcvDataHandle;

// The block's fixed header. The texts and tables follow it inside the
// block; the *Offset fields hold their byte offsets from the block's start
// (no pointers), so the block can be copied and its size formula
// (TableLength * 8 + MaxNameLen + MaxUnitLen + 70, rounded up to even)
// holds on every build. The two columns start at an even offset and need
// not be 4-byte aligned.
struct LcvDataHandle {
  int32_t minControl;      // MinPhyData
  int32_t minLogical;      // logical value of the lower limit
  int32_t maxControl;      // MaxPhyData
  int32_t maxLogical;      // logical value of the upper limit
  int32_t controlFactor;
  int32_t selectedFactor;
  int32_t controlDivider;
  int32_t selectedDivider;
  int32_t currentControl;  // last value converted
  int32_t currentLogical;  // last value converted
  int32_t nameRoom;        // MaxNameLen
  int32_t nameOffset;      // selected column name, nameRoom + 1 bytes
  int32_t unitRoom;        // MaxUnitLen
  int32_t unitOffset;      // selected unit text, unitRoom + 1 bytes
  int32_t rowCount;        // TableLength
  int32_t controlColumnOffset;   // rowCount int32 values
  int32_t selectedColumnOffset;  // rowCount int32 values
};
#ifdef __cplusplus
static_assert(sizeof(LcvDataHandle) == 17 * 4, "unit-conversion handle header");
#endif

// Tokenizer handle of CreateStrTokEx.
typedef struct StrTokExHandle StrTokExHandle;

// --- Kit registry settings and process overrides
QZ_EXPORT int32_t QZAPI GetOrviaRootDir(char* dst, int32_t len);                    // 38
QZ_EXPORT int32_t QZAPI GetOrviaLang(char* dst, int32_t len);                       // 39
QZ_EXPORT int32_t QZAPI GetOrviaFirstSetup(char* dst, int32_t len);                 // 65
QZ_EXPORT int32_t QZAPI SetOrviaFirstSetup(const char* marker);                          // 66
QZ_EXPORT int32_t QZAPI GetOrviaLogConfFile(char* dst, int32_t len);                // 67
QZ_EXPORT int32_t QZAPI GetOrviaPhyConfFile(char* dst, int32_t len);                // 68
QZ_EXPORT int32_t QZAPI SetOrviaLang(const char* lang);                                  // 69
QZ_EXPORT int32_t QZAPI GetOrviaSDKVersion(char* dst, int32_t len);                 // 70
QZ_EXPORT int32_t QZAPI KVTSDKChangeLogConfFile(const char* name);                      // 71
QZ_EXPORT int32_t QZAPI KVTSDKChangeRoot(const char* root);                             // 72
QZ_EXPORT int32_t QZAPI KVTSDKChangeLang(const char* lang);                             // 73
QZ_EXPORT int32_t QZAPI KVTSDKChangePhyConfFile(const char* name);                      // 74

// --- Named data
QZ_EXPORT int32_t QZAPI ExistFile(const char* path);                                     // 1
QZ_EXPORT char* QZAPI GetNamedString(const char* section, const char* key, char* buf, int32_t size,
                                     const char* path);                                       // 7
QZ_EXPORT int32_t QZAPI GetNamedInt(const char* section, const char* key, const char* path);  // 8
QZ_EXPORT char* QZAPI GetNamedSubstringString(const char* section, const char* key, int32_t n, char* buf,
                                              int32_t size, const char* path);           // 9
QZ_EXPORT int32_t QZAPI GetNamedSubstringIndex(const char* section, const char* key, const char* word,
                                                    const char* path);                        // 10
QZ_EXPORT int32_t QZAPI GetNamedArrayElement(const char* section, const char* key, int32_t index,
                                                  int32_t n, const char* path);          // 11
QZ_EXPORT int32_t QZAPI GetNamedStringIndirect(const char* section, const char* key, const char* path,
                                                    const char* path2, char* buf1, int32_t size1, char* buf2,
                                                    int32_t size2);                      // 12
QZ_EXPORT int32_t QZAPI RplNamedString(const char* section, const char* key, const char* value,
                                            const char* path);                                // 13
QZ_EXPORT int32_t QZAPI RplNamedInt(const char* section, const char* key, int32_t value,
                                         const char* path);                                   // 14
QZ_EXPORT int32_t QZAPI GetNamedStringPos(const char* section, const char* key, const char* path);  // 15
QZ_EXPORT int32_t QZAPI RplNamedSubstringString(const char* section, const char* key, int32_t n,
                                                     const char* token, const char* path);    // 16
QZ_EXPORT int32_t QZAPI RplNamedData(const char* section, const char* key, int32_t n, const char* element,
                                          const char* path, int32_t module, uint32_t* errFlag,
                                          ErrorRecord* rec);                                  // 17
QZ_EXPORT int32_t QZAPI GetNamedData(const char* section, const char* key, int32_t n, char* buf,
                                          int32_t size, const char* path, int32_t module,
                                          uint32_t* errFlag, ErrorRecord* rec);          // 18
QZ_EXPORT int32_t QZAPI TestNoneString(const char* text);                                // 19
QZ_EXPORT int32_t QZAPI LcvGetNamedInt(const char* section, const char* key, const char* path);  // 34
QZ_EXPORT int32_t QZAPI LcvGetNamedArrayElement(const char* section, const char* key, int32_t index,
                                                     int32_t n, const char* path);       // 35
QZ_EXPORT int32_t QZAPI LcvRplNamedInt(const char* section, const char* key, int32_t value,
                                            const char* path);                                // 36

// --- Configuration file readers (logical file)
QZ_EXPORT int32_t QZAPI GetKyrStand(char* dst, int32_t len);                        // 40
QZ_EXPORT int32_t QZAPI GetKyrStandPort(char* dst, int32_t len);                    // 41
QZ_EXPORT int32_t QZAPI GetKyrStandComp(const char* comp);                               // 42
QZ_EXPORT int32_t QZAPI GetKyrServerEnabled(const char* comp);                           // 43
QZ_EXPORT int32_t QZAPI GetKyrServer(const char* section, char* dst, int32_t len);  // 44
QZ_EXPORT int32_t QZAPI GetKyrServerApi(const char* section, char* dst, int32_t len);  // 45
QZ_EXPORT int32_t QZAPI GetKyrMode(const char* comp);                                    // 46
QZ_EXPORT int32_t QZAPI GetKyrPort(const char* comp, char* dst, int32_t len);       // 47
QZ_EXPORT int32_t QZAPI GetKyrImagePathCount();                                          // 48
QZ_EXPORT int32_t QZAPI GetKyrImagePathDeviceCount();                                    // 49
QZ_EXPORT int32_t QZAPI GetKyrMultiInstances();                                          // 50
QZ_EXPORT int32_t QZAPI GetKyrOpticalPath(int32_t n, char* dst, int32_t len);  // 51

// --- Configuration file readers (physical file)
QZ_EXPORT int32_t QZAPI GetZovServer(const char* comp, char* dst, int32_t len);                  // 52
QZ_EXPORT int32_t QZAPI GetZovServerApi(const char* comp, char* dst, int32_t len);               // 53
QZ_EXPORT int32_t QZAPI GetZovServerData(const char* comp, char* dst, int32_t len);              // 54
QZ_EXPORT int32_t QZAPI GetZovGlobalData(const char* comp, char* dst, int32_t len);              // 55
QZ_EXPORT int32_t QZAPI GetZovOperData(const char* comp, char* dst, int32_t len);                // 56
QZ_EXPORT int32_t QZAPI GetZovNextLayer(const char* comp, char* dst, int32_t len);               // 57
QZ_EXPORT int32_t QZAPI GetZovGlobalDataSection(const char* comp, char* dst, int32_t len);       // 58
QZ_EXPORT int32_t QZAPI GetZovOperationalDataSection(const char* comp, char* dst, int32_t len);  // 59
QZ_EXPORT int32_t QZAPI GetZovNextLayerServer(const char* section, char* dst, int32_t len);      // 60
QZ_EXPORT int32_t QZAPI GetZovNextLayerServerApi(const char* section, char* dst, int32_t len);   // 61
QZ_EXPORT int32_t QZAPI GetZovNextLayerServerData(const char* section, char* dst, int32_t len);  // 62
QZ_EXPORT int32_t QZAPI GetZovNextLayerGlobalDataSection(const char* section, char* dst,
                                                              int32_t len);              // 63
QZ_EXPORT int32_t QZAPI GetZovNextLayerOperationalDataSection(const char* section, char* dst,
                                                                   int32_t len);         // 64

// --- Error records and message texts
QZ_EXPORT int32_t QZAPI SetError(uint32_t* errFlag, int32_t module, int32_t errClass,
                                      int32_t number, const char* insert1, const char* insert2,
                                      const char* insert3, ErrorRecord* rec);                 // 37

// --- Unit conversion tables
QZ_EXPORT int32_t QZAPI ScaleInt(int32_t a, int32_t b, int32_t c);      // 3
QZ_EXPORT int32_t QZAPI LinIpolInt(int32_t rows, const int32_t* x, const int32_t* y,
                                        int32_t xValue, uint32_t* errFlag);         // 5
QZ_EXPORT char* QZAPI BinToAsc(char* buf, int32_t size, int32_t multiplier, int32_t divisor,
                               int32_t value, const char* unit, int32_t decimals);  // 6
QZ_EXPORT int32_t QZAPI LcvGetDataHandleSize(const char* section, const char* path);    // 20
QZ_EXPORT int32_t QZAPI LcvInitDataHandle(const char* section, const char* path, const char* column,
                                               LcvDataHandle* handle);                        // 21
QZ_EXPORT int32_t QZAPI LcvLogToPhy(int32_t logical, LcvDataHandle* handle);       // 22
QZ_EXPORT int32_t QZAPI LcvPhyToLog(int32_t control, LcvDataHandle* handle);       // 23
QZ_EXPORT char* QZAPI LcvToAsc(char* buf, int32_t size, int32_t logical, int32_t decimals,
                               const char* unit, LcvDataHandle* handle);                      // 24
QZ_EXPORT int32_t QZAPI LcvNewLogDataUnit(const char* section, const char* path, const char* column,
                                               LcvDataHandle* handle);                        // 25
QZ_EXPORT int32_t QZAPI LcvGetMinLogDataValue(LcvDataHandle* handle);                   // 26
QZ_EXPORT int32_t QZAPI LcvGetMaxLogDataValue(LcvDataHandle* handle);                   // 27
QZ_EXPORT int32_t QZAPI LcvSetMinLogDataValue(int32_t value, LcvDataHandle* handle);  // 28
QZ_EXPORT int32_t QZAPI LcvSetMaxLogDataValue(int32_t value, LcvDataHandle* handle);  // 29
QZ_EXPORT char* QZAPI LcvGetLogDataNames(const char* section, const char* path, char* buf,
                                         int32_t size);                                  // 30
QZ_EXPORT int32_t QZAPI LcvScaleInt(int32_t a, int32_t b, int32_t c);   // 31
QZ_EXPORT int32_t QZAPI LcvLinIpolInt(int32_t rows, const int32_t* x, const int32_t* y,
                                           int32_t xValue);                              // 32
QZ_EXPORT char* QZAPI LcvBinToAsc(char* buf, int32_t size, int32_t multiplier, int32_t divisor,
                                  int32_t value, const char* unit, int32_t decimals);  // 33

// --- Tokenizer, date and file utilities
QZ_EXPORT int32_t QZAPI GetDate(int16_t* day, int16_t* month, int16_t* year);  // 2
QZ_EXPORT int32_t QZAPI DoubleFile(const char* target, const char* source, int32_t failIfExists);  // 4
QZ_EXPORT StrTokExHandle* QZAPI CreateStrTokEx(const char* text, const char* delimiters);    // 75
QZ_EXPORT char* QZAPI GetStrTokEx(StrTokExHandle* handle, const char* delimiters);           // 76
QZ_EXPORT int32_t QZAPI CloseStrTokEx(StrTokExHandle* handle);                          // 77

#ifdef __cplusplus
}  // extern "C"
#endif
