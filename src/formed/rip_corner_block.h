// Where a slot along an edge in a flat ends at a vertex at which the flat meets two walls of the
// sheet's thickness, the slot's end takes the corner's shape: a corner patch or block is cut with
// the slot and the slot's two end corners are placed by the corner's geometry.
#pragma once

#include "math/tw_math.h"

// What the corner of one slot end gives the slot: its two end corners (the first on the side
// n x e, e pointing from the end into the edge, n the flat's normal), the corner body to cut
// with the slot (0 for none; the caller owns it) and whether the ends must follow the body's
// edges (a convex corner cut on the other layer).
struct KrMRipCorner {
  TWPoint3 points[2];
  int body = 0;
  bool followBody = false;
};

struct KrMRipCornerArgs {
  int face = 0;        // the flat face of the slot
  int across = 0;      // the flat face across the rip edge, 0 for a free edge
  int edge = 0;        // the rip edge
  int wallA = 0;       // the two walls at the end, in the order found
  int wallB = 0;
  TWPoint3 end{};      // the end of the rip edge (a vertex of the face)
  TWVector3 into{};    // unit, from the end into the edge
  double thickness = 0;
  double clearance = 0;
  int featureType = 0;
  unsigned computeVersion = 0;
};

// The slot's end corners reaching the clearance beyond the end: P - c e +/- c w.
void KrMGetPlanarEndSlotPoints(const TWPoint3 &end, const TWVector3 &into, const TWVector3 &normal, double clearance,
                               TWPoint3 out[2]);
// The corner of three faces (each must have its other layer): on each of the lines where two of
// them meet, the point whose offsets from the faces follow the clearance, in the order of the
// lines A-B, B-C, C-A. 1, or 0 when a pick, the corner point or a direction cannot be had.
[[nodiscard]] int KrMGetThreeFaceCornerSlotPoints(int faceA, int faceB, int faceC, double clearance, TWPoint3 out[3]);
// The slot end at a corner of the flat and two walls. Walls of another thickness give the planar
// end corners and no body. Otherwise the convexity of the walls' common edge and of the walls'
// edges with the flat choose a corner patch or block on this or the other layer. 0, or
// 0x80004005 (no body left behind).
[[nodiscard]] int KrMBuildRipCornerBlock(const KrMRipCornerArgs &args, KrMRipCorner *corner);
// Moves each end corner along the corner body's edge in the flat through it to where the slot's
// side on its side (the clearance off the rip edge, from its end along `into`) meets that edge,
// and pushes the body's other face on that edge out by the distance moved. 0, or 0x80004005.
[[nodiscard]] int KrMAdjustRipCornerPoints(const TWVector3 &normal, const TWPoint3 &end, const TWVector3 &into,
                                           double clearance, KrMRipCorner *corner);
