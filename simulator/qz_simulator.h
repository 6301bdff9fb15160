// The stand and unit simulator: plays a serial stand or unit, byte for
// byte, on a pseudo-terminal (Simulator), from a device profile (Profile)
// with unit models as state plus command tables (Device, Unit), with
// scripted faults (Fault), a transcript of every byte (Transcript) and an
// injectable clock (Clock, ManualClock).
#pragma once

#include "device.h"
#include "fault.h"
#include "profile.h"
#include "sim_clock.h"
#include "simulator.h"
#include "transcript.h"
#include "unit.h"
#include "unit_host.h"
#include "wire_codec.h"
