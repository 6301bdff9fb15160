// The inverted-stand services the control program's main dialog and pages
// call: the condenser settings, the procedure change-over engine, their
// sheets' pages and the direct-remote trace log. The control core implements
// the condenser settings, the engine and the trace log over
// CUJO2CondensorSettings, CUJO2VerfahrensUmschaltung and its
// CUJO2DirectRemote.
#pragma once

#include <string>

namespace pelvoran {
class CMICINIdata;
class CStandSetupData;
class CMicSession;
}  // namespace pelvoran

namespace qzproc {

// What the main dialog hands to the condenser settings and the engine before
// their sheets are built.
struct ProcedureContext {
  pelvoran::CMICINIdata* userSettings = nullptr;
  pelvoran::CStandSetupData* setupData = nullptr;
  pelvoran::CMicSession* session = nullptr;
};

class CondenserSettings {
 public:
  virtual ~CondenserSettings() = default;
  virtual void SetContext(const ProcedureContext& context) = 0;
  // Mounted condenser head and condenser disc filter names from the stand.
  virtual void LoadFromMicroscope() = 0;
  virtual void WriteDebugReport() = 0;
};

class ProcedureEngine {
 public:
  virtual ~ProcedureEngine() = default;
  virtual void SetContext(const ProcedureContext& context) = 0;
  virtual void LoadFromMicroscopeOneTime() = 0;
  virtual void MicResetAllPreferredMethods() = 0;
  virtual void MicSetDialogActive(bool active) = 0;
  virtual void MicSetManualControl(bool on) = 0;
  virtual void ReadComponentNames() = 0;
  virtual void SetComeFromPP2(bool flag) = 0;
  virtual void SetDialogVisible(bool flag) = 0;
  virtual void SetDataLoaded(bool flag) = 0;
};

// Pages of the condenser sheet (1..3) and of the procedure sheet (1, 2 and
// the four tabs of page 1), as the main timer reaches them.
class CondenserPages {
 public:
  virtual ~CondenserPages() = default;
  virtual bool IsActivePage(int page) const = 0;
  virtual void UpdateComponent(int page) = 0;
};

class ProcedurePages {
 public:
  virtual ~ProcedurePages() = default;
  virtual bool IsActivePage(int page) const = 0;
  virtual bool IsActiveTab(int tab) const = 0;
  virtual void StartRefreshTimer() = 0;
  virtual void StopRefreshTimer() = 0;
  virtual void UpdateComponent(int page) = 0;
  virtual void UpdateTab(int tab) = 0;
};

class DirectRemoteLog {
 public:
  virtual ~DirectRemoteLog() = default;
  virtual void LOGFileWriteProfile(const std::string& className, const std::string& method,
                                   const std::string& text) = 0;
  virtual void LOGFileWriteLine(const std::string& text) = 0;
};

}  // namespace qzproc
