// Test support for the kit: temporary directories, isolated environments,
// temporary kit roots, child processes, export ordinals and loaded copies of
// kit libraries.
#pragma once

#include "child_process.h"
#include "export_ordinals.h"
#include "library_copy.h"
#include "temp_dir.h"
#include "temp_kit.h"
#include "test_env.h"
