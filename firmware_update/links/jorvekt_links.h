// jorvekt_links: the updater's core tied to the kit. KyrStandLink reaches
// the stand through the logical microscope facade; FenwoldSavedStates
// saves and restores the stand's configuration through the
// save-and-restore module's component objects.
#pragma once

#include "firmware_update/links/fenwold_saved_states.h"  // SavedStateService over SRManager / ISRObject
#include "firmware_update/links/kyr_stand_link.h"        // StandLink over qz::KyrApi
