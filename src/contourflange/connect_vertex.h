// How a contour-flange profile leaves its connect edge, and the move of a profile that folds
// straight back into the part.
#pragma once

#include "math/tw_math.h"

struct TWSMConnectVertexClass {
  int noBend = 0;    // the profile leaves along the thickness face's normal
  int foldBack = 0;  // it leaves straight back into the part
  int valid = 0;
};

// Classifies the profile's departure at the connect vertex against the thickness face's normal:
// 1, or 0 when the tangent or the normal cannot be had. The flags stay unset (valid 0) for a
// vertex that has not exactly one edge or whose position or curve cannot be read. A departure
// that neither runs along the normal nor folds back is valid for a straight first segment, and
// for any segment from compute version 8 on; a fold back likewise.
[[nodiscard]] int TWSMClassifyConnectVertex(int connectVertex, int thicknessFace, unsigned computeVersion,
                                            TWSMConnectVertexClass *out);
// Moves a folded-back profile off the part by twice the smallest bend radius along the direction;
// *radius is that radius (2e-6). 0 or 0x80004005.
[[nodiscard]] int TWSMOffsetFoldBackProfile(const TWVector3 &direction, int profile, double *radius);
