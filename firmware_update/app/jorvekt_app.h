// jorvekt_app: the firmware updater's page models (no Qt). JorvektProgram
// puts the program together over the core: the PackageDocument (plain and
// cabinet packages, notes, temporary files), the MainFrame (title,
// connection pane, journal, worker), the DownloadListView (module rows,
// stand readings, the Start Update command) with its UpdateProgress and
// the StartUpdateDialog. The window side supplies the toolkit's services
// and those of window_services.h.
#pragma once

#include "firmware_update/app/cabinet.h"           // cabinet packages unpacked into a private folder
#include "firmware_update/app/jorvekt_program.h"   // the application object and the recent-file list
#include "firmware_update/app/jorvekt_strings.h"   // string ids, English texts, language libraries, FormatText
#include "firmware_update/app/main_frame.h"        // frame title, connection pane, journal, worker start and stop
#include "firmware_update/app/module_list.h"       // the module list and the Start Update command
#include "firmware_update/app/package_document.h"  // the document: package opening, notes, temporary files
#include "firmware_update/app/program_setup.h"     // expert switch, private configuration, journal file, exit line
#include "firmware_update/app/start_dialog.h"      // the start dialog (134)
#include "firmware_update/app/update_progress.h"   // progress of an update in the list and the title
#include "firmware_update/app/window_services.h"   // window thread, note viewer, dialog runner, recent-file store
