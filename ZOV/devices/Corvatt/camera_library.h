// DID32 as Corvatt loads it.
#pragma once

#include "ZOV/devices/Corvatt/did32.h"

namespace corvatt {

struct CameraLibrary {
  decltype(&RclInit) init;
  decltype(&RclSetExtAlgoState) setAlgoState;
  decltype(&RclGetExtAlgoState) getAlgoState;
  decltype(&RclSetExtAlgoStatistics) setStatistics;
  decltype(&RclGetExtAlgoStatistics) getStatistics;
  decltype(&RclObtainExtAlgoResults) obtainResults;
  decltype(&RclGetStatus) getStatus;
  decltype(&RclGetSoftwareVersion) getSoftwareVersion;
  decltype(&RclEnd) end;
};

// The camera library from the directory of this server, loaded at the first
// call that finds it and kept; nullptr while it is missing or lacks a call.
const CameraLibrary* Camera();

}  // namespace corvatt
