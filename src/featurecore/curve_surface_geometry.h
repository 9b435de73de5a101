// Small geometric routines over kernel curves, surfaces, edges and faces: evaluation, edge end
// points and end planes, B-curve editing (reversal, joining, knot reduction), line
// intersections, box arithmetic and the edge convexity class. Each returns the kernel's code
// (0 success) or 3 when it cannot do its work on the input; kernel memory it receives is
// released and the temporary entities it makes are deleted. Boxes are six doubles {min x, min y,
// min z, max x, max y, max z}.
#pragma once

#include <qz/qz.h>

#include "base/tw_vectors.h"
#include "math/tw_math.h"

#include <cstddef>
#include <vector>

// Own code: the routine cannot do its work on this input.
inline constexpr int TW_GEOM_NOT_APPLICABLE = 3;

// ---- evaluation -----------------------------------------------------------------------------

// The kernel's parameter of the point, else that of the nearest point of the curve.
[[nodiscard]] int TWGetCurveParameterAtPoint(int curve, const TWPoint3 &point, double *t);
[[nodiscard]] int TWEvalCurvePoint(TWPoint3 *out, int curve, double t);
[[nodiscard]] int TWEvalCurveTangent(TWVector3 *out, int curve, double t);  // first derivative
[[nodiscard]] int TWGetCurveTangentAtPoint(int curve, const TWPoint3 &point, TWVector3 *tangent, double *t);
// The tangent of the edge's curve at the point, in the edge's direction.
[[nodiscard]] int TWGetEdgeTangentAtPoint(int edge, const TWPoint3 &point, TWVector3 *tangent);
// Position and unit tangent at the parameter of the point; first and second derivatives when
// derivatives (six doubles) is given.
[[nodiscard]] int TWEvalCurveAtPoint(const TWPoint3 &point, int curve, TWPoint3 *out, TWVector3 *direction,
                                     double *derivatives);
[[nodiscard]] int TWEvalCurveEndPoints(int curve, const QZ_INTERVAL_t *interval, TWPoint3 *start, TWPoint3 *end);
// Point and unit normal of the surface at (or nearest to) the point, with its uv and first
// derivatives when asked.
[[nodiscard]] int TWEvalSurfaceAtPoint(const TWPoint3 &point, int surface, TWPoint3 *out, TWVector3 *normal,
                                       double uv[2], TWVector3 *du, TWVector3 *dv);
[[nodiscard]] int TWEvalSurfaceNormalAtPoint(int surface, const TWPoint3 &point, TWVector3 *normal);
// The same for callers that hold the point in a kernel record's three doubles.
[[nodiscard]] int TWEvalSurfaceNormalAtPoint(int surface, const double point[3], double normal[3]);
// The normal of the face (out of its material) at the point.
[[nodiscard]] int TWEvalFaceAtPoint(int face, const TWPoint3 &point, TWVector3 *normal);
// The outward normal at the position, or at the middle of the face's uv box without one. A face
// without surface gives 0 and leaves the normal alone.
[[nodiscard]] int TWGetFaceOutwardNormal(int face, const TWPoint3 *position, TWVector3 *normal);
// The face's normal at the point and its normal curvature along the direction; 1e11 stands for
// an infinite curvature.
[[nodiscard]] int TWEvalFaceNormalCurvature(int face, const TWPoint3 &point, const TWVector3 &direction,
                                            TWVector3 *normal, double *curvature);
// The parameter steps (du, dv) that move along the vector on the surface at uv.
[[nodiscard]] int TWSurfaceParamsAlongVector(int surface, const TWVector3 &vector, const double uv[2], double *du,
                                             double *dv);
// The rate of change of the unit normal along (du, dv) at uv, reversed when Su x Sv points
// against the reference direction.
[[nodiscard]] int TWSurfaceNormalDerivative(int surface, const double uv[2], double du, double dv,
                                            const TWVector3 &reference, TWVector3 *out);

// A curve's first and second derivatives at one parameter.
struct TWCurveDerivatives {
  TWVector3 d1;
  TWVector3 d2;
};
// The rate of change of the unit tangent per unit parameter: D2/|D1| less its part along D1.
// TW_GEOM_NOT_APPLICABLE (out untouched) where the curve stands still (|D1| vanishes).
[[nodiscard]] int TWCurveTangentDerivative(const TWCurveDerivatives &derivatives, TWVector3 *out);

// ---- edges and vertices ---------------------------------------------------------------------

[[nodiscard]] int TWGetEdgeStartPoint(TWPoint3 *out, int edge);
[[nodiscard]] int TWGetEdgeEndPoint(TWPoint3 *out, int edge);
// At the edge's start (atStart) or end vertex: the face across the first other edge there that
// has exactly two faces, one of them the given face.
[[nodiscard]] int TWFindNeighbourFaceAtEdgeEnd(int edge, int atStart, int face, int *other);
// The first edge at the vertex between the two faces; *atEnd 0 when the vertex is its first
// vertex, 1 when its second.
[[nodiscard]] int TWFindEdgeBetweenFacesAtVertex(int face1, int face2, int vertex, int *edge, int *atEnd);

// The laminar (one-face) edges of the shell's body in connected sets, each set whose first edge
// lies on the shell appended as one vector: 0, 0x80070057 for a null shell, 0x80004005 when the
// body or its edges cannot be asked.
[[nodiscard]] int TWGetLaminarEdgeChainsOfShell(int shell, std::vector<std::vector<int>> *chains);

// ---- curves ---------------------------------------------------------------------------------

[[nodiscard]] int TW_LINE_create(const double point[3], const double direction[3], int *line, QZ_INTERVAL_t *interval);
// New circle or ellipse with the same data and the axis reversed, so that it runs the other way.
[[nodiscard]] int TWMakeReversedCircle(int *out, int circle);
[[nodiscard]] int TWMakeReversedEllipse(int *out, int ellipse);

// B-curve standard form records.
void TWReleaseBCurveSF(QZ_BCURVE_sf_t *sf);
void TWReleaseBSurfSF(QZ_BSURF_sf_t *sf);
// The kernel's record of a B-surface, read on construction (read false when it cannot be) and
// released when it goes.
struct TWBSurfRecord {
  QZ_BSURF_sf_t sf{};
  bool read = false;
  explicit TWBSurfRecord(int bsurf) { read = QZ_BSURF_ask(bsurf, &sf) == QZ_ERROR_no_errors; }
  ~TWBSurfRecord() {
    if (read) TWReleaseBSurfSF(&sf);
  }
  TWBSurfRecord(const TWBSurfRecord &) = delete;
  TWBSurfRecord &operator=(const TWBSurfRecord &) = delete;
  // Control point (i along u, j along v) in model space, and its weight.
  TWPoint3 At(int i, int j) const {
    const double *v = Raw(i, j);
    const double w = Weight(i, j);
    return {v[0] / w, v[1] / w, v[2] / w};
  }
  double Weight(int i, int j) const { return sf.is_rational ? Raw(i, j)[3] : 1.0; }

 private:
  const double *Raw(int i, int j) const {
    return sf.vertex + static_cast<std::ptrdiff_t>(sf.vertex_dim) * (j * sf.n_u_vertices + i);
  }
};
// A stored vertex to a point and weight and back (dimension 1..3 polynomial, 1..4 rational).
[[nodiscard]] int TWBCurveVertexToPointWeight(const double *vertex, int rational, int dimension, TWPoint3 *point,
                                              double *weight);
[[nodiscard]] int TWPointWeightToBCurveVertex(const TWPoint3 &point, double weight, int rational, int dimension,
                                              double *vertex);
// Replace the curve in *curve by the edited one (the tag changes; 0 when creating it failed).
[[nodiscard]] int TWReverseBCurve(int *curve);
// Drops one vertex at each interior knot of full (degree) multiplicity, or only at the one
// within 1e-11 of *t when given. 3, with the curve left as it was, when that would change the
// curve's shape (a join that is not smooth in homogeneous form, as rational joins often are).
[[nodiscard]] int TWReduceJoinKnots(int *curve, const double *t);
// C1 then C2 (C1 ending where C2 starts) as one new B-curve with a knot of multiplicity degree
// at the join.
[[nodiscard]] int TWConcatenateBCurves(int curve1, int curve2, int *out);
// Clamps the ends (full end multiplicities) and moves the first and last vertices onto the
// points, keeping their weights; a periodic curve is opened at its first knot. Replaces *curve.
[[nodiscard]] int TWClampBCurveEnds(int *curve, const TWPoint3 &start, const TWPoint3 &end);
// Sets the first and/or last vertex weight to the target without changing the shape (both at
// once by a Moebius reparameterisation); a polynomial curve becomes rational. The weights
// reached go back through the pointers; 3 (curve unchanged) when a set end misses its target.
[[nodiscard]] int TWSetBCurveEndWeights(int *curve, int setStart, double *startWeight, int setEnd, double *endWeight);
// New copies of C1 and C2 (C1 ending where C2 starts) ready for TWConcatenateBCurves: end
// weights 1, the knots of C1 (which set) or of C2 (which clear) moved and scaled so that both
// meet at one knot value with equal first derivatives, both rational when one is. 3 when the
// tangents at the join are not parallel.
[[nodiscard]] int TWPrepareBCurvesForJoin(int curve1, int curve2, int which, int *out1, int *out2);
// Replaces the curve over the interval by a B-curve that continues it tangentially by a straight
// piece of the length before its start (atStart) or after its end; the interval becomes the new
// curve's.
[[nodiscard]] int TWExtendCurveByTangentLine(int *curve, QZ_INTERVAL_t *interval, int atStart, double length);
// A B-curve of the curve over the interval, clamped onto the curve's points at both ends; the
// interval becomes the B-curve's; *exact tells whether the conversion was exact.
[[nodiscard]] int TWMakeBCurveOfCurveInterval(int curve, QZ_INTERVAL_t *interval, double tolerance, int *bcurve, int *exact);
// A new curve along the edge (against it when reversed) and the interval that the edge covers on
// it; lines and conics stay what they are, other curves become B-curves ending on the edge's
// end points. A closed edge goes once round.
[[nodiscard]] int TWMakeBCurveOfEdge(int edge, int reversed, int *out, QZ_INTERVAL_t *interval);
// TWMakeBCurveOfEdge of the fin's edge in the fin's direction.
[[nodiscard]] int TWMakeBCurveOfFin(int fin, int *out, QZ_INTERVAL_t *interval);
// Extends a B-surface beyond its sides by the amounts, given in the order of a parameter box (u
// low, v low, u high, v high); an amount of 1e-8 or less leaves its side alone. The surface is
// replaced by the extended one (*surface changes; the old one is deleted) and is kept as it was
// when a side cannot be extended (3: a negative amount, a periodic or degenerate surface).
// Surfaces of other classes are left alone.
[[nodiscard]] int TWEditBSplineSurfaceSides(int *surface, double side0, double side2, double side1, double side3);

// ---- planes and classification --------------------------------------------------------------

// A plane through the edge's start (or end) whose normal points into the edge.
[[nodiscard]] int TWMakePlaneAtEdgeEnd(int edge, int atStart, int *plane);
// The plane halving the angle between edge A and edge B at their common vertex.
[[nodiscard]] int TWMakeMitrePlaneAtCommonVertex(int edgeA, int edgeB, int atStart, int *plane);
// 1 smooth or convex-smooth, 2 concave, 3 unknown (not two fins), from normals and curvatures.
[[nodiscard]] int TWClassifyEdgeConvexity(int edge, int *klass);

// ---- lines, boxes, tables -------------------------------------------------------------------

// 1 on success (found 0 or 1 with the intersection nearest the point), 0 on a kernel failure.
[[nodiscard]] int TWIntersectLineWithSurfaceNearest(const TWPoint3 &point, const TWVector3 &direction, int surface,
                                                    int *found, TWPoint3 *out);
struct TWPointAndVector {
  double p[3];  // a point of the line
  double b[3];
};
// Whether the line through P along the line direction leaves the sheet's face across the first
// boundary fin it meets: *flag 1 when (N x T) . C < 1e-8, where N is the face normal, T the fin's
// tangent there and C = B x A (reversed in mode 1). 546 when the body is not a sheet, 19 when the
// line meets no boundary; the face's mid point goes to midPoint when given.
[[nodiscard]] int TWLineLeavesSheetFace(int sheet, int mode, const TWPointAndVector *pb, const double a[3], const double line[3],
                          int *flag, double *midPoint);
[[nodiscard]] int TWIntersectBoxes(const double a[6], const double b[6], double out[6]);
[[nodiscard]] int TWUniteBoxes(const double a[6], const double b[6], double out[6]);
// The diagonal of the box holding both boxes (a flat box still has one); united, when given, that box.
[[nodiscard]] double TWDiagonalOfTwoBoxes(const QZ_BOX_t &a, const QZ_BOX_t &b, double united[6] = nullptr);
// The box holding both entities and its diagonal; secondBox, when given, the second one's own.
[[nodiscard]] int TWGetBoxOfTwoEntities(int entity1, int entity2, double *diagonal, double box[6],
                                        double secondBox[6] = nullptr);
[[nodiscard]] int TWFindPairIndexByFirst(int key, const int (*pairs)[2], int count);

// ---- round records ----------------------------------------------------------------------------

// A radius position on one edge.
struct KrMEdgeRadiusPoint {
  int32_t vertex;    // 0 for an interior position
  double parameter;  // on the edge's curve; -1.0 unset
  TWPoint3 position;
  double radius;     // -1.0 unset
  double arcLength;  // from the edge's start vertex; -1.0 unset
};
// A variable-radius point as the caller gave it, and where it lies on the nearest edge.
struct KrMRoundPointInput {
  int32_t given;          // 1 when the caller's position is set
  TWPoint3 position;
  double radius;
  TWPoint3 edgePosition;  // on the nearest edge
  double distance;        // to that edge; -1.0 while unknown
  int32_t edge;           // 0 while unknown
};
// {0, -1.0, (0, 0, 0), -1.0, -1.0}
void TWInitVariableRadiusPoint(KrMEdgeRadiusPoint *point);
// {0, unset point, -1.0, unset point, -1.0, 0}
void TWInitRoundChainRecord(KrMRoundPointInput *input);

// An edge and the moniker bag that keeps its name while a round replaces it (0 when none).
struct TWMonikerRefEntry {
  int32_t edge;
  int32_t bag;
};
void TWMonikerRefEntry_construct(TWMonikerRefEntry *entry);
// Releases the bag when one is set and clears the handle; the edge stays.
void TWMonikerRefEntry_destroy(TWMonikerRefEntry *entry);
