// Small geometric services of loft sections and sweep paths: the vertex of a body at a position
// (found, or made by imprinting a point), entities within tolerance of a body, tangents,
// plane crossings and lengths of curves, positions at a distance along an edge, the split of a
// closed edge at a distance, and the direction in which a path leaves its start.
#pragma once

#include <qz/qz.h>

#include "base/tw_vectors.h"
#include "taglist/tag_list.h"

inline constexpr int KrMNoBodyToImprint = 999;
inline constexpr int KrMPointNotOnCurve = 67;
inline constexpr int KrMLoftNoCrossing = 3;

// The position of the vertex: false for 0 or a vertex the kernel cannot place.
[[nodiscard]] bool KrMVertexPosition(int vertex, TWPoint3 *p);
// The first vertex of the body (kernel order) within the tolerance (1e-8 by default) of the
// position; *vertex 0 when none. The kernel's code.
[[nodiscard]] int KrMGetVertexOnBody(int body, const TWPoint3 &position, int *vertex, const double *tolerance = nullptr);
// Every such vertex, appended.
[[nodiscard]] int KrMGetVerticesNearPosition(int body, const TWPoint3 &position, TAG_LIST *vertices,
                                             const double *tolerance = nullptr);
// The body's vertex at the position, or one imprinted on the first edge that holds the point (or,
// with snapToNearest, the point of the body nearest to it); *existed tells which. 0, 999 for no
// body, 3 without edges, or the last imprint's code.
[[nodiscard]] int KrMGetOrImprintVertexOnBody(int body, const TWPoint3 &position, int *vertex, bool snapToNearest,
                                              bool *existed = nullptr, const double *tolerance = nullptr);
// Whether the entity comes within 1e-5 of the body's edges (or of its first vertex); the nearest
// point (unset when not, unless keepPoint) and the distance.
[[nodiscard]] bool KrMIsEntityWithinToleranceOfBody(int entity, int body, bool useFirstVertex, TWPoint3 *nearest,
                                                    double *distance = nullptr, bool keepPoint = false);
// The kernel precision of an edge or vertex, 1e-8 otherwise. Always 0.
int KrMGetEntityPrecision(double *precision, int entity);
// The curve's first derivative at the position (or at its nearest point within the tolerance);
// 0, 67 or the kernel's code.
[[nodiscard]] int KrMGetCurveDerivativeAtPosition(int curve, const TWPoint3 &position, TWVector3 *derivative,
                                                  double tolerance);
// The crossing of the curve with the plane nearest the plane's location; 3 when none.
[[nodiscard]] int KrMIntersectCurveWithPlane(int curve, const TWVector3 &normal, const TWPoint3 &location,
                                             TWPoint3 *point, double *parameter = nullptr);
// The length of the curve between two positions on it; 0 or TW_E_FAIL.
[[nodiscard]] int KrMGetCurveLengthBetweenPositions(const TWPoint3 &a, const TWPoint3 &b, int curve, double *length);
// The point at the distance along the edge from its end at the vertex; 0, 3 or the kernel's code.
[[nodiscard]] int TWGetPositionAtADistanceOnTheEdge(int vertex, int edge, double distance, TWPoint3 *point);
// Splits a closed edge at an arc-length distance along its sense; nothing at either end. 0,
// TW_E_INVALIDARG for an edge that is not closed, TW_E_FAIL.
[[nodiscard]] int KrMSplitClosedEdgeAtDistance(int edge, double distance, bool keepVertex, int *newVertex = nullptr,
                                               int *newEdge = nullptr, int *flag = nullptr);
// The section plane of a sweep: a point and the plane's normal.
struct KrMSectionPlane {
  TWPoint3 point;
  TWVector3 normal;
};
// The unit direction in which the path leaves its start vertex; true when found.
[[nodiscard]] bool KrMGetPathStartDirection(int path, const KrMSectionPlane &plane, TWDirection3 *direction);
// Whether the two edges' curves meet within their intervals; the count and positions (a
// kernel array the caller owns).
[[nodiscard]] bool KrMCountEdgeIntersections(int edge1, int edge2, int *count = nullptr,
                                             QZ_VECTOR_t **positions = nullptr);
// The vertices the other entities touch (within 1e-6) on the first (useFirst) or last entity.
[[nodiscard]] int KrMGetTouchingVertices(int n, const int *entities, bool useFirst, TAG_LIST *vertices);

// The kernel's minimum-range options without a bound.
QZ_range_o_t KrMMinimumRangeOptions();

// The parameter at an arc length from the start (fromStart) or the end of the interval; 0, 999
// beyond it, or the kernel's code.
[[nodiscard]] int KrMParamAtArcLength(int curve, const QZ_INTERVAL_t &interval, bool fromStart, double length,
                                      double *t);
