// The two C entry points, run on the module's own classes.
#pragma once

namespace fenwold {

// What SaveSDKSystemToFile and SaveFileToSystem do (fenwold.h).
int RunSaveSdkSystemToFile(const char* fileName);
int RunSaveFileToSystem(const char* fileName);

}  // namespace fenwold
