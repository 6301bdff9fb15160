// Test support for the kit: temporary directories, isolated environments,
// temporary kit roots, child processes and export ordinals.
#pragma once

#include "child_process.h"
#include "export_ordinals.h"
#include "temp_dir.h"
#include "temp_kit.h"
#include "test_env.h"
