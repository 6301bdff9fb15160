// jorvekt_core: the firmware updater Jorvekt apart from its windows.
//
// A firmware package (".dld", the updater's own XML subset) is read into a
// CFirmwarePackage of CFirmwareModule records with their Intel HEX files.
// One CStandSession reaches the stand through a StandLink (the logical
// microscope's download handle and raw stand commands); the CUpdateWorker
// thread polls the stand's modules and versions for a StandVersionListener
// and runs the package's update job, which saves the stand's configuration
// through a SavedStateService, downloads each chosen module record by
// record, and restores the configuration. What happened goes into the
// CJournal ("jorvekt.lbo") and the last stand commands into the history log
// ("histlog.txt").
#pragma once

#include "firmware_update/config_backup.h"     // configuration saved before and restored after an update
#include "firmware_update/firmware_package.h"  // package, modules, notes, aliases, update order
#include "firmware_update/hex_reader.h"        // Intel HEX files
#include "firmware_update/journal.h"           // journal and history log
#include "firmware_update/module_record.h"     // module records and version verdicts
#include "firmware_update/package_language.h"  // package language, language texts, alias table, HEX version text
#include "firmware_update/stand_access.h"      // stand session, stand commands and queries
#include "firmware_update/stand_identity.h"    // stand identity, its journal entry, stand module set
#include "firmware_update/text_paths.h"        // path and text helpers
#include "firmware_update/update_interfaces.h" // listener, progress and job interfaces
#include "firmware_update/update_procedure.h"  // module download steps
#include "firmware_update/update_worker.h"     // the worker thread
#include "firmware_update/xml_reader.h"        // the XML subset reader
