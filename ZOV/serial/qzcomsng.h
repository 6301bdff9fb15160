// Qzcomsng: serial ports for the older stand servers and the device servers.
//
// Opens a port for one device ("COMn", mapped to a device as serialport.h
// says), configures it from the [InputOutputOperData] section of the
// device's server data file, probes it, writes commands and reads replies up
// to CR, and writes a traffic log under the kit root's LOG directory. A port
// is named by its port id (never 0). Exports are bound by name; calls are
// expected from one thread at a time.
#pragma once

#include <cstdint>

#include "UTILS/QZ_UTILS/qz_utils.h"
#include "platform/qzdefs.h"

// --- Ports
QZ_EXPORT std::int32_t QZCDECL QzComInitPort(const char* serverPath, const char* serverDataFile, const char* portName,
                                             const char* deviceTag, std::int32_t module, std::uint32_t* errFlag,
                                             ErrorRecord* rec);
QZ_EXPORT std::int32_t QZCDECL QzComSetupConnection(std::int32_t portId, std::int32_t baud);
QZ_EXPORT std::int32_t QZCDECL QzComCloseConnection(std::int32_t portId);
QZ_EXPORT std::int32_t QZCDECL QzComGetPortUsageCount(std::int32_t portId);

// --- Port settings
QZ_EXPORT std::int32_t QZCDECL QzComGetInitialBaudrate(std::int32_t portId);
QZ_EXPORT std::int32_t QZCDECL QzComGetOperationalBaudrate(std::int32_t portId);
QZ_EXPORT std::int32_t QZCDECL QzComGetHandshake(std::int32_t portId);
QZ_EXPORT std::int32_t QZCDECL QzComSetAck(std::int32_t portId, std::int32_t mode);
QZ_EXPORT std::int32_t QZCDECL QzComGetAck(std::int32_t portId);
QZ_EXPORT std::int32_t QZCDECL QzComSetTimeout(std::int32_t portId, std::int32_t milliseconds);
QZ_EXPORT std::int32_t QZCDECL QzComGetTimeout(std::int32_t portId);

// --- Modem lines
QZ_EXPORT std::int32_t QZCDECL QzComSetDtr(std::int32_t portId);
QZ_EXPORT std::int32_t QZCDECL QzComIsDsrOn(std::int32_t portId);

// --- Exchanges
QZ_EXPORT std::int32_t QZCDECL QzComTryConnection(std::int32_t portId, char* reply, std::int32_t size,
                                                  std::int32_t module, std::uint32_t* errFlag, ErrorRecord* rec);
QZ_EXPORT std::int32_t QZCDECL QzComWritePort(std::int32_t portId, const char* bytes, std::int32_t count,
                                              std::int32_t module, std::uint32_t* errFlag, ErrorRecord* rec);
QZ_EXPORT std::int32_t QZCDECL QzComReadPort(std::int32_t portId, char* buffer, std::int32_t size, char terminator,
                                             std::int32_t module, std::uint32_t* errFlag, ErrorRecord* rec);
QZ_EXPORT std::int32_t QZCDECL QzComReadPortOneByte(std::int32_t portId, char* buffer, std::int32_t module,
                                                    std::uint32_t* errFlag, ErrorRecord* rec);
// Drops the input nobody read (logged as "D: " lines); the stand link calls
// it before every command it writes.
QZ_EXPORT void QZCDECL QzComFlushReceiveQueue(std::int32_t portId);

// --- Traffic log
QZ_EXPORT std::int32_t QZCDECL QzComIsProtocolOn(std::int32_t portId);
QZ_EXPORT std::int32_t QZCDECL QzComWriteMsg(std::int32_t portId, const char* text, std::int32_t lineEnd);

// Placeholder of the current stand server's export of the same name:
// returns 1 and does nothing.
QZ_EXPORT std::int32_t QZCDECL Qzh2EvtSetupPhysChannel(void* channel);
