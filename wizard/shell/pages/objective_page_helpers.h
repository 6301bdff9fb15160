// What the objective pages share: the texts of an objective's magnification
// and immersion mode, and the brightfield step of the UJO2's procedure
// engine.
#pragma once

#include <string>

namespace qz {
class CUJO2VerfahrensUmschaltung;
}

namespace sundrell {

class CObjective;
class CStand;

// The magnification text of an objective ("Empty" text for an empty one),
// with " x" on request.
std::string MagText(const CStand& s, const CObjective& o, bool withX);
// The text of a "DIM" value 0..2 (empty outside).
std::string ModeText(const CStand& s, int dim);

// On the UJO2 with "Trdia8": brightfield allowed and current for the
// objective at a position, and the stand switched to it.
void BrightfieldForObjective(qz::CUJO2VerfahrensUmschaltung* engine, int position);

}  // namespace sundrell
