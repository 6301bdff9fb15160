// The setup wizard Sundrell without its windows (library qz_wizard_model):
//   StandBase            the stand as the component models see it: facade,
//                        handles, stand type, error reporter (stand_base.h)
//   CStand               the stand model: opens the logical microscope,
//                        identifies the stand, lists, user settings,
//                        autofocus data (stand_model.h)
//   CTurret, CObjective  nosepiece and objectives (nosepiece_model.h)
//   CFDrive, CStage, CLamp   focus drive, stage reference run, lamp
//                        (drive_models.h)
//   CTube, CTubeExit, CVisOption, CTop   tube, exits, tube optic
//                        (tube_model.h)
//   CFluoModule, CFiltercube, CICTurret  filter cubes and IC prisms
//                        (fluorescence_model.h)
//   WizardProcedurePolicy, BindProcedureEngine   the wizard's build of the
//                        shared UJO2 procedure engine (wizard_procedures.h)
//   CUJO2PCOReset2Default  the reset-to-default page model
//                        (reset_to_default.h)
//   SundrellStringTable  the English texts (wizard_strings.h)
// Everything reaches the microscope through qz::KyrApi and the user through
// qzui::Services.
#pragma once

#include "wizard/drive_models.h"
#include "wizard/fluorescence_model.h"
#include "wizard/nosepiece_model.h"
#include "wizard/reset_to_default.h"
#include "wizard/stand_base.h"
#include "wizard/stand_model.h"
#include "wizard/tube_model.h"
#include "wizard/wizard_procedures.h"
#include "wizard/wizard_strings.h"
