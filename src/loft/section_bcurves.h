// B-curves of loft section edges and their parametrisation. Every section edge becomes a B-curve
// from its walking start to its walking end that starts and ends on the edge's vertices; the
// curves of one column are then matched and lofted. Reparametrisations here change the speed of
// a curve along itself, never its shape: the rational-linear map of a rational curve, an end-span
// knot placed for a wanted speed ratio, an end-span knot moved on a straight curve, and the two
// end weights.
//
// Results: 0, the kernel's code, 3 for a record the operation cannot take (knots not on [0, 1],
// an unclamped curve, a weight out of reach, a chain point off the curve, a non-positive ratio or
// lambda, a map parameter at an end knot), 901 when the geometry library cannot make its record.
#pragma once

#include <vector>

#include "base/tw_vectors.h"

inline constexpr int KrMBCurveRefused = 3;

// A B-curve in the kernel's standard form, held in the library's own arrays: vertices of dim
// values each (x.w, y.w, z.w, w when rational), the distinct knots with their multiplicities.
struct KrMBCurveData {
  int degree = 0;
  int dim = 3;
  bool rational = false;
  std::vector<double> vertices;
  int form = 0;
  std::vector<int> mults;
  std::vector<double> knots;
  int knotType = 0;
  bool periodic = false;
  bool closed = false;
  bool selfIntersecting = false;
  int VertexCount() const { return dim > 0 ? static_cast<int>(vertices.size()) / dim : 0; }
};
[[nodiscard]] int KrMReadBCurveData(int curve, KrMBCurveData *data);
[[nodiscard]] int KrMMakeBCurveFromData(const KrMBCurveData &data, int *curve);
void KrMFreeBCurveData(KrMBCurveData *data);
// The Cartesian point and weight of a vertex of dim values.
void KrMSplitHomogeneousPoint(const double *values, bool rational, TWPoint3 *point, double *weight = nullptr);

// The edge's curve as a B-curve from its first to its second vertex (reversed on request),
// normalised when asked or when the conversion was not exact; its ends moved onto the vertices
// along the edge's tangents when inexact.
[[nodiscard]] int KrMMakeEdgeBCurveThroughVertices(int edge, bool reverse, int *curve, int *exact, bool normalise);
// Moves the end vertices onto the points and re-aims the end legs along the directions, keeping
// their lengths; 3 for an unclamped record.
[[nodiscard]] int KrMSetBCurveEndConditions(KrMBCurveData *data, const TWPoint3 &startPoint,
                                            const TWDirection3 &startDirection, const TWPoint3 &endPoint,
                                            const TWDirection3 &endDirection);
// The edge's curve derivative at the point, turned with the edge.
[[nodiscard]] int KrMGetEdgeTangentAtPoint(int edge, const TWPoint3 &point, TWVector3 *tangent, double tolerance);
// Replaces the curve (deleting it) by a clamped rational one on [0, 1] whose end weights are 1.
[[nodiscard]] int KrMNormaliseLoftBCurve(int *curve);
// A new curve on [0, 1] tracing the curve backwards.
[[nodiscard]] int KrMReverseBCurve(int curve, int *reversed);
TWPoint3 KrMGetBCurveStartPoint(int curve);
TWPoint3 KrMGetBCurveEndPoint(int curve);
// The curve attached to the edge in place of its own, which goes when no edge uses it any more; a
// curve the edge does not take is deleted.
[[nodiscard]] int KrMAttachEdgeCurve(int edge, int curve);
// The edge's own curve replaced by its exact B-curve (an inexact conversion leaves it).
[[nodiscard]] int KrMReplaceEdgeCurveByBCurve(int edge);
// The section curve of an edge (or a fin) chained from *chainPoint: reversed when it starts at
// the far end, 3 when the chain point lies at neither end; *chainPoint moves to its end.
[[nodiscard]] int KrMMakeEdgeSectionCurve(int edge, bool reversed, int *curve, bool chain, TWPoint3 *chainPoint);
[[nodiscard]] int KrMMakeFinSectionCurve(int fin, bool reversed, int *curve, bool chain, TWPoint3 *chainPoint);
// A degree-1 curve of zero length at the point.
[[nodiscard]] int KrMMakePointBCurve(const TWPoint3 &point, int *curve);
// 1 when the edge is a line, or a B-curve whose vertices lie within 1e-5 of the line of its
// first leg; 0 otherwise.
[[nodiscard]] int KrMIsEdgeStraightByVertices(int edge);

// The rational-linear reparametrisation t = lambda s / (1 - s + lambda s): the start speed times
// lambda, the end speed over lambda (lambda > 0).
[[nodiscard]] int KrMReparametriseBCurveRational(KrMBCurveData *data, double lambda);
// The same with the lambda that maps the parameter a to b (both inside the end knots).
[[nodiscard]] int KrMReparametriseBCurveMapParam(KrMBCurveData *data, double a, double b);
// Inserts a knot p near the end and gives the q that p must map to for the end speed to change
// by the ratio.
[[nodiscard]] int KrMInsertEndSpanKnot(KrMBCurveData *data, double ratio, double *p, double *q, bool atStart);
// Straight curves only: inserts a knot near the end and moves it so that the end speed changes by
// the ratio.
[[nodiscard]] int KrMMoveEndSpanKnot(KrMBCurveData *data, double ratio, bool atStart);
// Sets the flagged end weights (made anew: *curve is replaced); the weights held afterwards come
// back in *startWeight and *endWeight.
[[nodiscard]] int KrMSetBCurveEndWeights(int *curve, bool setStart, double *startWeight, bool setEnd,
                                         double *endWeight);
// The loft's extra knots 0.05, 0.1, 0.9 and 0.95: the last insertion's status.
[[nodiscard]] int KrMAddLoftKnots(int curve);
