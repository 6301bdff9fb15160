// jorvekt_app: the firmware updater's page models (no Qt). JorvektProgram
// puts the program together over the core: the PackageDocument (plain and
// cabinet packages, notes, temporary files), the MainFrame (title,
// connection pane, journal, worker), the DownloadListView (module rows,
// stand readings, the Start Update command) with its UpdateProgress and
// the StartUpdateDialog. The window side supplies the toolkit's services
// and those of window_services.h.
#pragma once

#include "cabinet.h"           // cabinet packages unpacked into a private folder
#include "jorvekt_program.h"   // the application object and the recent-file list
#include "jorvekt_strings.h"   // string ids, English texts, language libraries, FormatText
#include "main_frame.h"        // frame title, connection pane, journal, worker start and stop
#include "module_list.h"       // the module list and the Start Update command
#include "package_document.h"  // the document: package opening, notes, temporary files
#include "program_setup.h"     // expert switch, private configuration, journal file, exit line
#include "start_dialog.h"      // the start dialog (134)
#include "update_progress.h"   // progress of an update in the list and the title
#include "window_services.h"   // window thread, note viewer, dialog runner, recent-file store
