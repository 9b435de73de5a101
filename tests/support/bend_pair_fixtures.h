// The sheet-metal attributes of a part of two flanges and one bend, for fixtures that build
// their solid in their own way.
#pragma once

#include <qz/qz.h>

namespace bendfix {

struct BendPairFaces {
  QZ_tag_t body = 0;
  QZ_tag_t outerFlat1 = 0, innerFlat1 = 0;
  QZ_tag_t outerBend = 0, innerBend = 0;
  QZ_tag_t outerFlat2 = 0, innerFlat2 = 0;
};

// Pairs each flange's layer faces, places the bend attributes on the bend face pair (neutral
// factor 0.5, thickness 1, the outer bend on layer 1) with the angle and flange 1 as Face1 on
// each layer, and marks the body sheet metal of thickness 1.
void PlaceBendPairAttributes(const BendPairFaces &faces, double angle);

}  // namespace bendfix
