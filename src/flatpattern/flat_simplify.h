// Simplification of a flat: curved edges of the outline become chains of arcs and lines within
// a deviation tolerance, shallow arcs become lines, and the side faces across the thickness are
// rebuilt to follow them.
#pragma once

#include <qz/qz.h>

#include <array>
#include <vector>

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// 0 on success; 0x80004005 or a negative status on failure (the caller rolls back).
[[nodiscard]] int TWSMSimplifyFlatGeometry(int body, double minArcLength, double devTol, int namingOwner, int namingId,
                                           unsigned version);

// One curved outline edge E (curve over [t0, t1]) of a layer-1 face: the side face across it is
// rebuilt from the arcs and lines that approximate the curve within devTol. New faces are added
// to *faces. 0 or a negative status.
[[nodiscard]] int TWSMSimplifyFlatEdge(int edge, int curve, double minArcLength, double devTol, double t0, double t1,
                                       TAG_LIST *faces);
// The same by splitting the side face and replacing its surfaces (from version 13).
[[nodiscard]] int TWSMSimplifyFlatEdgeBySurfaces(int edge, int curve, double minArcLength, double devTol, double t0,
                                                 double t1, TAG_LIST *faces);
// The pair (a, b) in increasing order; on a periodic curve whose mid parameter lies outside it,
// (larger, smaller + period).
void TWSMOrderParamInterval(bool periodic, double period, double a, double b, double mid, double pair[2]);
// Splits the side face at the curve's points at params (increasing) along the iso lines that
// cross the thickness (direction: the sheet normal); each split adds exactly one face. The parts
// go to *faces in order along the curve. 0 or 0x80004005.
[[nodiscard]] int TWSMSplitFaceAtCurvePoints(int side, int layerFace, const std::vector<double> &params, int curve,
                                             const double direction[3], TAG_LIST *faces);
// A circle piece over at most pi whose height R (1 - cos(L / 2R)) is below minHeight becomes the
// line through its ends (the circle is deleted). 0, or 0x80004005.
[[nodiscard]] int TWSMStraightenShallowArc(int *curve, double interval[2], double minHeight);

// Kernel lines and circles (with their intervals) that follow the curve over the interval within
// the tolerance, end to end. *error: 0; 4 when a piece cannot become a kernel curve; else the
// geometry library's code. On error the curves made are deleted and the lists left empty.
void TWSMApproximateCurveByArcsAndLines(int curve, const double interval[2], double tolerance,
                                        std::vector<int> *curves, std::vector<std::array<double, 2>> *intervals,
                                        int *error);
// Rebuilds the side face S from the swept sheet W of n faces (one per piece, in order): S is
// split into n strips from its first edge across the thickness, and each strip takes the
// geometry of its face of W. The strips go to *faces; W is deleted in every case. 0 or
// 0x80004005.
[[nodiscard]] int TWSMReplaceSideFaceBySweep(int side, int sheet, int n, TAG_LIST *faces);
// Imprints on the face the curve of the first edge of the list that lies between two faces and
// within 1e-6 of the face; *newEdge the one edge made, *source the edge it came from. 0, or
// 0x80004005 when no edge qualifies or the imprint makes other than one edge or splits the face
// (what the imprint did stays; the caller rolls back). 0x80070057 without the outputs.
[[nodiscard]] int TWSMImprintNearbyEdge(int face, const std::vector<int> &edges, int *newEdge, int *source);
// Imprints the curve over the interval on the face along the face's normal (to 1e-8), and adds to
// *faces (when given) the faces beside the new edges, other than the face, that lie within 1e-8 of
// the point: the pieces the imprint split off there. 0, or 0x80004005 when the imprint fails.
[[nodiscard]] int TWSMImprintCurveNormalToFace(int face, int curve, const QZ_INTERVAL_t &interval, const TWPoint3 &point,
                                               TAG_LIST *faces);
// The same with the face surface's iso line through the curve's point at param, the one of the two
// that runs more nearly along the direction, across the face's parameter box. 0 or 0x80004005.
[[nodiscard]] int TWSMImprintIsoCurveAtParam(int face, int curve, double param, const TWVector3 &direction,
                                             TAG_LIST *faces);
// 1 when the edge's fin on the face lies in an inner loop and the edge does not run between two
// vertices (a hole's closed or ring edge); 0 otherwise, also when a query fails.
[[nodiscard]] int TWSMIsEdgeInInnerLoopOfFace(int edge, int face);
