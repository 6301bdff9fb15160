// The updater's client of the save-and-restore module: stored objects of a
// manager created by class id (SRManager), reached through component
// objects. Each client initialises component objects on the thread that
// makes it for as long as it lives, so the update worker's thread needs no
// set-up of its own.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Fenwold/fenwold.h"
#include "firmware_update/config_backup.h"
#include "platform/com/com.h"

namespace jorvekt {

// Initialises component objects on the calling thread for its lifetime.
class ComThreadScope {
 public:
  ComThreadScope();
  ~ComThreadScope();
  ComThreadScope(const ComThreadScope&) = delete;
  ComThreadScope& operator=(const ComThreadScope&) = delete;

 private:
  plat::com::HRESULT result_;
};

class FenwoldSavedStates : public SavedStateService {
 public:
  // Makes a manager; a failing result when there is none.
  using ManagerFactory = std::function<plat::com::HRESULT(plat::com::ComPtr<fenwold::ISRManager>* manager)>;

  // Managers made by class id (in-process server or handler, local server).
  FenwoldSavedStates();
  explicit FenwoldSavedStates(ManagerFactory factory) : factory_(std::move(factory)) {}

  std::unique_ptr<SavedStateClient> CreateClient() override;
  std::string GetGlobalSavePath() override;
  std::optional<InterruptedRestore> FindInterruptedRestore() override;
  void ClearInterruptedRestore() override;

 private:
  // The manager's second interface; null when there is none.
  plat::com::ComPtr<fenwold::ISRManagerReport> ManagerReport();

  ManagerFactory factory_;
};

// The manager by class id, created, run and queried as the updater does.
plat::com::HRESULT CreateSavedStateManager(plat::com::ComPtr<fenwold::ISRManager>* manager);

}  // namespace jorvekt
