// Sheet-metal attributes of a flange swept along a curved connect edge: every
// (sheet face, thickened face) pair is a deformed region, a deform bend where
// the faces roll about an axis across the run, a deform web elsewhere.
#pragma once

#include "math/tw_math.h"

// The neutral factor a swept flange's deform bends take.
inline constexpr double kTWSMSweptBendNeutralFactor = 0.33;

struct TWSMFlangePairShape {
  int kind = 0;           // 4 deform bend, 0 anything else
  int offsetIsInner = 0;  // 1: the thickened face is the bend's inner face
  int which = 0;          // the iso curve that crosses the boundary edges: 0 constant u, 1 constant v
  double radius = 0;      // the inner radius
  double angle = 0;       // the included angle between the boundary edges
};

// Which of the surface's two iso curves crosses edge A in exactly one point that is no touch
// (and edge B too, when given): `which` 0 for isoU, 1 for isoV, with the crossing parameters
// on it at A and at B. False when neither does.
[[nodiscard]] bool TWSMIntersectIsoCurvesWithEdges(int isoU, int isoV, int edgeA, int edgeB, int *which,
                                                   double parameters[2]);
// Classifies the pair by the iso curve of the sheet face that crosses its boundary edges A and
// B: a circle on both faces' surfaces makes a deform bend. A planar sheet face, differing curve
// classes or a crossing curve that is no circle give kind 0. 1 on success, 0 on a failed query.
[[nodiscard]] int TWSMClassifyFlangeFacePairAsBend(int sheetFace, int thickFace, int edgeA, int edgeB,
                                                   double thickness, TWSMFlangePairShape *shape);
// Places the pair's deform-bend or deform-web attributes (B 0: the sheet face's first edge
// other than A). Sheet layer 1 puts the sheet face on layer 1 and the thickened face on 2,
// layer 2 the other way round. Non-zero on success; on failure both faces are left without
// the attributes this call placed.
[[nodiscard]] int TWSMPlaceFlangeFacePairAttributes(int sheetFace, int thickFace, int edgeA, int edgeB,
                                                    double neutralFactor, double thickness, int smLayer,
                                                    const TWTmat &layerTmat);
