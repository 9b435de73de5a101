// Geometry that feature code builds before it calls the kernel: the arc of a crown treatment,
// a planar sheet covering a box, the reach of an entity's box along a direction, tests of lines
// standing normal on planes, and whether a straight segment touches a body.
#pragma once

#include "geomlib/geomlib.h"

// Arc kinds of a crown treatment that change the arc's construction.
inline constexpr int kTWCrownArcKindUp = 4;
inline constexpr int kTWCrownArcKindCentreBelowEnd = 5;

// The crown arc from the apex P (start) toward Q over the span a. crown and side are the crown
// and side directions; radiusGiven selects whether value is the radius or the rise; with
// takeoff the arc leaves P at takeoffAngle (radians) from the side direction. 0 or 0x80004005.
[[nodiscard]] int TWComputeCrownArc(const double start[3], const double crown[3], const double side[3], const double end[3],
                      double span, int kind, bool radiusGiven, double value, bool takeoff, double takeoffAngle,
                      TWGCurve *arc);

// A square sheet on the frame's plane, reaching f times the distance from the frame origin to the
// farthest box corner in each direction. box: low corner, high corner. A kernel code.
[[nodiscard]] int TWMakePlanarSheetCoveringBox(const TWPlaneFrame &frame, const double box[6], double scaleFactor, int *sheet);

struct TWBoxExtentArgs {
  int entity;
  const double *origin;     // [3]
  const double *direction;  // [3]
  double percent;           // of the box diagonal added to the reach
  double *vector;           // out [3]
};
// The vector from the origin along the direction to the farthest corner of the entity's box,
// lengthened by percent of the box diagonal: 1 on success, 0 otherwise.
[[nodiscard]] int TWGetBoxExtentAlongDirection(const TWBoxExtentArgs *args);
[[nodiscard]] int TWGetVectorExtentOfBox(int entity, double ox, double oy, double oz, double dx, double dy, double dz,
                           double percent, double vector[3]);

struct TWPointDirectionLine {
  double point[3];
  double direction[3];
};
// Whether the line stands on the plane along its normal (its point on the plane). With sameSense
// clear (or null) a direction against the normal passes too. failFlag (optional) receives the
// geometry library's projection error.
[[nodiscard]] bool TWIsLineAlongPlaneNormal(const TWPlaneFrame &plane, const TWPointDirectionLine &line, const char *sameSense,
                              int *failFlag);
// 1 when the face is planar, the line runs along its plane's normal (either way) and the line's
// point lies on the plane; 0 otherwise.
[[nodiscard]] int TWIsLineNormalToPlanarFace(int face, const TWPointDirectionLine &line);

// Whether the one straight segment of the set (lengthened by 1e-8 at both ends) touches the body
// at a face or an edge: 1 or 0; 3 when no range is found; a kernel code when a step fails.
[[nodiscard]] int TWDoesLinearCurveTouchBody(int curveCount, const TWGCurve *curves, int body);
