// Test support for the kit: temporary directories, isolated environments,
// temporary kit roots and child processes.
#pragma once

#include "child_process.h"
#include "temp_dir.h"
#include "temp_kit.h"
#include "test_env.h"
