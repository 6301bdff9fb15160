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

#include "app_common/procedures/condenser_settings.h"
#include "app_common/procedures/contrast_methods.h"
#include "app_common/procedures/direct_remote.h"
#include "app_common/procedures/file_dialogs.h"
#include "app_common/procedures/lamp_focus_helpers.h"
#include "app_common/procedures/procedure_engine.h"
#include "app_common/procedures/procedure_policy.h"
#include "app_common/procedures/procedure_services.h"
#include "app_common/procedures/stand_commands.h"
#include "app_common/procedures/ujo2_owner.h"
