// The inverted stand UJO2's procedure change-over and condenser logic,
// shared by the control program and the setup wizard:
//   CUJO2VerfahrensUmschaltung  the procedure change-over engine
//   CUJO2DirectRemote           its raw-command link to the stand's table
//   StandCommandPrefixTable     the raw command pieces
//   CUJO2CondensorSettings      the condenser settings table
//   GetLampBrightnessInControlUnits, LowerFocusToSafePosition
//   qzproc::*                   the interfaces the control program calls
// Everything reaches the microscope through the owner's KyrApi.
#pragma once

#include "condenser_settings.h"
#include "contrast_methods.h"
#include "direct_remote.h"
#include "file_dialogs.h"
#include "lamp_focus_helpers.h"
#include "procedure_engine.h"
#include "procedure_policy.h"
#include "procedure_services.h"
#include "stand_commands.h"
#include "ujo2_owner.h"
