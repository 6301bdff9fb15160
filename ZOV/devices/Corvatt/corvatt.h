// Corvatt: the focus-score server of the autofocus over a camera that
// computes image statistics itself, reached through the camera library
// DID32 (did32.h). The score of an image is the statistics' sum divided by
// their sample count. Plain C functions bound by name through a
// [ServerApi] map; no error record is filled.
#pragma once

#include <cstdint>

#include "platform/qzdefs.h"

// "FocOpen": 1 open (also when already open); -1 the camera library did
// not start (also when DID32.so is not beside Corvatt.so); -2 the external
// algorithm did not switch on; -3 the parameter block did not read back
// equal. The camera's port is that of the component "Autofocus".
QZ_EXPORT std::int32_t QZCDECL CorvOpen(std::int32_t user);
// "FocClose": 1.
QZ_EXPORT std::int32_t QZCDECL CorvClose();
// "FocReadScore": 1 with the score; -1 with the score 0 when the camera
// counted no samples or the server is not open.
QZ_EXPORT std::int32_t QZCDECL CorvReadScore(double* score, std::int32_t lookUpTable);
// "FocIsEnabled": 1 when the camera's status is 0, else -1.
QZ_EXPORT std::int32_t QZCDECL CorvIsEnabled();
// Shows the camera library's version (and a status other than 0) through
// the kit's message hook when open; 1.
QZ_EXPORT std::int32_t QZCDECL CorvGetVersion();
