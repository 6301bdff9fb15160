// The calls Corvatt makes into DID32, the camera library: a library of its
// own (DID32.so) that Corvatt loads at run time from its own directory.
// The camera computes image statistics itself; the library reaches it over
// a port and switches its external statistics algorithm on and off.
#pragma once

#include <cstdint>

extern "C" {
// Starts the library on a port index (0 for COM1); 0 on success.
std::int32_t RclInit(std::int32_t port, std::int32_t baud, std::int32_t flags, std::int32_t reserved1,
                     std::int32_t reserved2);
std::int32_t RclSetExtAlgoState(std::int32_t state);
// 1 when the external algorithm is on.
std::int32_t RclGetExtAlgoState();
// The statistics parameter block (kDid32BlockSize bytes).
std::int32_t RclSetExtAlgoStatistics(const std::uint8_t* block);
std::int32_t RclGetExtAlgoStatistics(std::uint8_t* block);
// The statistics of the current image into results (kDid32ResultSize
// bytes): a 16-bit sample count at byte 0 and a 32-bit sum at byte 32,
// little-endian.
std::int32_t RclObtainExtAlgoResults(const std::uint8_t* block, std::uint8_t* results);
// 0 when the camera is ready.
std::uint16_t RclGetStatus();
std::int32_t RclGetSoftwareVersion(char* text, std::int32_t size);
std::int32_t RclEnd();
}

constexpr std::int32_t kDid32BlockSize = 42;
constexpr std::int32_t kDid32ResultSize = 64;
constexpr std::int32_t kDid32CountOffset = 0;
constexpr std::int32_t kDid32SumOffset = 32;
constexpr char kDid32Library[] = "DID32.so";
