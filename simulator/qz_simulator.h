// The stand and unit simulator: plays a serial stand or unit, byte for
// byte, on a pseudo-terminal (Simulator), from a device profile (Profile)
// with unit models as state plus command tables (Device, Unit), with
// scripted faults (Fault), a transcript of every byte (Transcript) and an
// injectable clock (Clock, ManualClock).
#pragma once

#include "simulator/device.h"
#include "simulator/fault.h"
#include "simulator/profile.h"
#include "simulator/sim_clock.h"
#include "simulator/simulator.h"
#include "simulator/transcript.h"
#include "simulator/unit.h"
#include "simulator/unit_host.h"
#include "simulator/wire_codec.h"
