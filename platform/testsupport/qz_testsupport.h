// Test support for the kit: temporary directories, files read whole, isolated environments,
// temporary kit roots, child processes, export ordinals, loaded copies of
// kit libraries, links planted where a program writes and the files a
// writer replaced, writers' temporary files left by a kill, and kits of the
// simulator's kit script.
#pragma once

#include "platform/testsupport/abandoned_temporaries.h"
#include "platform/testsupport/child_process.h"
#include "platform/testsupport/export_ordinals.h"
#include "platform/testsupport/file_replacements.h"
#include "platform/testsupport/file_text.h"
#include "platform/testsupport/held_port.h"
#include "platform/testsupport/library_copy.h"
#include "platform/testsupport/planted_link.h"
#include "platform/testsupport/scripted_kit.h"
#include "platform/testsupport/temp_dir.h"
#include "platform/testsupport/temp_kit.h"
#include "platform/testsupport/test_env.h"
