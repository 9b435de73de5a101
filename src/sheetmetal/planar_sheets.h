// Small auxiliary bodies built from point lists: a planar sheet bounded by a closed polygon,
// the wire of such a polygon, the circle of an arc given by a bulge, and bodies of straight
// edges along a polyline. The part body is never touched; every new body belongs to the caller.
//
// Results are kernel codes (0 success) unless a function says otherwise.
#pragma once

#include <qz/qz.h>

#include "math/tw_math.h"

// Fewer than three distinct points or a null array.
inline constexpr int TW_TOO_FEW_POINTS = 61;

// A one-face planar sheet bounded by the polygon; a last point within 1e-11 of the first is
// dropped. The plane passes through p0 with normal unit((p1 - p0) x (p[n-1] - p0)), so a polygon
// whose first corner is convex runs counter-clockwise about it. 0 or the kernel's code.
[[nodiscard]] int TWCreatePlanarSheetFromPoints(int count, const TWPoint3 points[], int *sheet);
// A wire body of the edges of that sheet; the sheet is deleted on every path.
[[nodiscard]] int TWCreatePlanarWireFromPoints(int count, const TWPoint3 points[], int *wire);

// The bulge is tan(included angle / 4); its sign gives the arc's sense about the normal.
struct TWCircleFromBulgeArgs {
  TWVector3 normal;
  TWPoint3 start;
  TWPoint3 end;
  double bulge;
  int *circle;
};
// The circle on which the arc from start to end runs counter-clockwise about its axis (the
// normal, negated for a negative bulge). 0x80070057 when the arc's sagitta is below 1e-8 (a
// straight segment has no circle) or the ends coincide.
[[nodiscard]] int TWCreateCircleFromBulge(TWCircleFromBulgeArgs args);
// The same circle as a record, its perpendicular and reference direction snapped onto principal
// axes when snap is set; false for a straight segment or coincident ends.
[[nodiscard]] bool TWComputeBulgeCircle(const TWVector3 &normal, const TWPoint3 &start, const TWPoint3 &end, double bulge,
                                        bool snap, QZ_CIRCLE_sf_t *circle);
// True when the segment of that bulge is straight: its sagitta |chord x bulge / 2| is below 1e-8.
[[nodiscard]] bool TWIsBulgeSegmentStraight(double chordLength, double bulge);

// A new minimum body at the first point with count - 1 straight edges imprinted along the
// polyline; the body is left to the caller also when a later imprint fails.
[[nodiscard]] int TWImprintPolylineOnSheet(int count, const TWPoint3 points[], int *body);
// The same with general topology on for the imprints; *closed (when given) is 1 when the last
// point coincides with the first. 0 or 0x80004005.
[[nodiscard]] int TWCreatePolylineWire(int count, const TWPoint3 points[], int *closed, int *body);

// A free line through the point along the unit direction (snapped onto a principal axis), and its
// interval between the point and the end.
[[nodiscard]] int TWMakeSnappedLineSegment(const TWPoint3 &from, const TWPoint3 &to, int *line, QZ_INTERVAL_t *interval);
