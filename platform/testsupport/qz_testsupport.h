// Test support for the kit: temporary directories, isolated environments,
// temporary kit roots, child processes, export ordinals, loaded copies of
// kit libraries and links planted where a program writes.
#pragma once

#include "child_process.h"
#include "export_ordinals.h"
#include "library_copy.h"
#include "planted_link.h"
#include "temp_dir.h"
#include "temp_kit.h"
#include "test_env.h"
