// Plain point-and-line geometry of profiles, end caps, reliefs and bend lines. Directions taken
// between two points are snapped onto principal axes, so results are exact on them.
#pragma once

#include <qz/qz.h>

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// Position of a point on a segment: at an end, strictly between the ends, outside them; and, in
// the segment-and-edge intersection, no intersection at all. Says nothing about the distance
// from the line.
enum TWSMSegmentClass { TWSM_AT_END = 0, TWSM_INSIDE = 1, TWSM_OUTSIDE = 2, TWSM_NO_INTERSECTION = 3 };

// True when the points lie closer than 1e-8.
[[nodiscard]] bool TWSMArePointsCoincident(TWPoint3 a, TWPoint3 b);
// True when two of the points coincide or the directions from A to B and to C are parallel.
[[nodiscard]] bool TWSMArePointsCollinear(TWPoint3 a, TWPoint3 b, TWPoint3 c);
[[nodiscard]] int TWSMClassifyPointOnSegment(TWPoint3 a, TWPoint3 b, TWPoint3 p);
// Resets both lists and adds each edge whose straight chord passes through P (within 1e-8);
// 0, or 0x80004005 when the end points of an edge cannot be had.
[[nodiscard]] int TWSMFindEdgesContainingPoint(TAG_LIST *edges, TWPoint3 p, TAG_LIST *out);
// Where the lines P0 + s D0 and P1 + t D1 (unit directions) meet, on the side of P1 that D1
// points to; false for parallel or skew lines.
[[nodiscard]] bool TWSMIntersectCoplanarLines(const TWPoint3 *p0, const TWDirection3 *d0, const TWPoint3 *p1,
                                const TWDirection3 *d1, double out[3]);
struct TWSMLines2DArgs {
  TWPoint3 p0, q0, p1, q1;
  double *out;  // [3]
  int *failed;
};
// The intersection of the line through p0, q0 with the line through p1, q1 in their plane:
// *failed 0 with *out, 1 for a degenerate line or parallel lines; both untouched when the lines
// do not lie in one plane.
void TWSMIntersectLines2D(TWSMLines2DArgs args);
// The order of n collinear points along their line as indices into *order (caller's storage of
// n ints); 1, or 0 when the order cannot be had.
[[nodiscard]] int TWSMOrderPointsAlongLine(int n, const TWPoint3 *points, int *order);
struct TWSMSameSideArgs {
  TWPoint3 p0;
  TWVector3 normal;
  TWPoint3 p1, p2;
};
// True when P1 and P2 lie on the same side of the line through P0 square to the normal's plane
// (or the three points are collinear).
[[nodiscard]] bool TWSMArePointsOnSameSide(TWSMSameSideArgs args);
// Intersects the line from P0 toward P1 with the edge. The point goes to point, its class on
// the segment and on the edge (TWSMSegmentClass) to the class outputs. mode >= 2 picks among
// several intersections of a curved edge (preferStart: the first farther from P1 than from P0)
// and classifies the point on a curved edge. True when a point was produced.
[[nodiscard]] bool TWSMIntersectSegmentWithEdge(TWPoint3 p0, TWPoint3 p1, int edge, double point[3], int *segmentClass,
                                  int *edgeClass, int mode, int preferStart);
// The circle through three points exactly as given (no axis snapping): centre, unit axis (along
// (b - a) x (c - a)) and the unit radius vector to A into *sf. False when the points are collinear.
[[nodiscard]] bool TWSMCircleThroughPoints(const TWPoint3 &a, const TWPoint3 &b, const TWPoint3 &c, QZ_CIRCLE_sf_t *sf);
// The circle through the three points (centre on their plane, reference direction toward P1)
// into *circle and, when asked, its parameter interval from P1 to P3 ([0, 2 pi] when closed).
// 0; 0x80070057 for a missing output or points that are coincident or collinear; 0x80004005.
[[nodiscard]] int api_arc_3pt(TWPoint3 p1, TWPoint3 p2, TWPoint3 p3, char closed, int *circle, double interval[2]);
