// The bend body that joins a base face of the part to the connect face of a new flange when both
// are already in place (the older contour-flange path and the lofted flange): the bend axis from
// the two faces' planes, a check whether the flange's edge and the bend line end at the same
// places, one transformed fill sheet or two half fills, and the names of the bend's faces.
#pragma once

#include "math/tw_math.h"
#include "base/part_outcome.h"

struct TWSMFlangeBendGeometryArgs {
  int partBody;   // carries the faces marked 10004 (base reference) and 10011 (base)
  int flangeBody; // carries the single face marked 10005 (connect face)
  double bendAngle;
  double radius;
  double neutralFactor;
  double thickness;
  TWPoint3 *extentStart, *extentEnd;      // in/out: swapped to run with the bend line
  TWPoint3 *bendLineStart, *bendLineEnd;  // in/out: projected onto the base face's plane
  int featureType;
  unsigned computeVersion;
  int namingContext;
  int endExtension;
  int *bendBody;  // out: the bend body, 0 on failure
  int key;        // picks the base reference face among several by its temporary index
  TWVector3 bendDirection;
  int segmentId, segmentFlag;
};
// Status 0 with *bendBody set; 0x80004005 for missing or ambiguous markers, parallel planes or a
// failed query; the statuses of the marker search, the projection, the fill and the naming pass
// through. No bend body is left on failure.
PartOutcome TWSMCreateFlangeBendGeometry(PartOutcome *outcome, const TWSMFlangeBendGeometryArgs &args);

// Swaps the flange points to run with the bend line, then flags each end (start, end) whose foot
// on the axis line differs between the bend line and the flange.
void TWSMCompareBendLineEnds(TWPoint3 *flangeStart, TWPoint3 *flangeEnd, TWPoint3 axisPoint, TWPoint3 bendStart,
                             TWPoint3 bendEnd, TWVector3 axisDirection, int *startDiffers, int *endDiffers);
// The naming words of the bend by the sense of its axis against the bend direction: (id, flag)
// along it, (flag, id) against; equal non-zero words give (0, 0).
void TWSMGetFlangeBendNamingWords(TWVector3 axis, TWVector3 bendDirection, int segmentId, int segmentFlag, int *a,
                                  int *b);
// The bend axis (point and direction) from the base face (plane through q0 along u with normal
// nB), the base reference face's normal nR, the connect face's normal nC through l1 and the
// bend-line start: a half turn about the edge moved by the radius against nB when nR and nC face
// the same way (*angle becomes pi), else where the two planes meet; the direction reversed in
// both cases. False for parallel planes.
[[nodiscard]] bool TWSMFindFlangeBendAxis(TWPoint3 q0, TWVector3 u, TWVector3 nB, TWVector3 nR, TWVector3 nC,
                                          TWPoint3 l1, TWPoint3 bendLineStart, double radius, double *angle,
                                          TWPoint3 *axisPoint, TWVector3 *axisDirection);
// The point projected onto the plane of a planar face (out may be point); 0x80070057 for a face
// that is not planar, 0x80004005 on a kernel failure.
[[nodiscard]] int TWSMProjectPointOntoFacePlane(int face, const double point[3], double out[3]);
