// The one writer of an objective's record, shared by the control program and
// the setup wizard: where a stand's records are kept (the stand or the
// nosepiece's data file), and the keys of a record written in one order,
// each with its own value, to the place they are read from.
#pragma once

#include <string>

#include "app_common/kyr_api/kyr_call.h"

namespace qzsetup {

// One nosepiece hole's data as the programs keep it. -1 is "not set" and is
// not written (for LmpSet, FocLow and FocDip any negative value).
struct ObjectiveSettings {
  int lens = -1;
  // The user chose another objective, or none: Lens is written even when
  // it is -1 (no objective number), so that no number of another
  // magnification stays behind in the record.
  bool lensChanged = false;
  int mag = -1;
  int phase = -1;
  int dim = -1;
  int parf = -1;
  int step = -1;
  int icPrism = -1;
  int apertDia = -1;
  int fieldDia = -1;
  int conTop = -1;
  int lmpSet = -1;
  int focLow = -1;
  int focDip = -1;
};

// What a program knows of the stand a record belongs to.
struct ObjectiveStand {
  int standType = 0;
  bool motorised = false;
  // The logical microscope keeps LmpSet, FocLow and FocDip for this stand
  // (StoresMotorisedObjectiveData of its name).
  bool storesMotorisedData = false;
  // An empty hole (Mag 0) is written with no settings of an objective: 0
  // for ApertDia, FieldDia, LmpSet, FocLow, FocDip and, on motorised
  // stands, Parf (the control program's save). The wizard writes a hole's
  // record as it holds it.
  bool clearsEmptyHole = false;
};

// True when the stand name is one for which the logical microscope stores
// the lamp setting, focus lowering and dip distance per objective.
bool StoresMotorisedObjectiveData(const std::string& standName);

// Where the records of a stand are read and written: 2 (the stand, through
// its server) on stand types 1, 6, 11 and motorised stands, else 1 (the
// nosepiece's data file).
int ObjectiveDataSource(const ObjectiveStand& stand);

// Writes the record of a hole (1-based) with TurSetLensPosData into source:
// Lens, Mag, Phase (not on stand type 91), DIM (0 on type 91), Parf, Step
// (not on type 91), ICPrism (types 6 and 302), ApertDia, FieldDia, ConTop,
// and on motorised stands LmpSet, FocLow and on type 91 FocDip. Each value
// goes in the logical microscope's range; with clearsEmptyHole an empty hole
// (Mag 0) gets 0 for ApertDia, FieldDia, LmpSet, FocLow, FocDip and, on
// motorised stands, Parf, in the record too. A failure is reported by the
// caller's reporter and ends the write, except one of Parf. True when every
// key was written.
bool WriteObjectiveRecord(const qz::KyrCaller& call, TurHandle* turret, int source, int hole,
                          ObjectiveSettings& record, const ObjectiveStand& stand);

}  // namespace qzsetup
