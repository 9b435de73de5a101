/*
 * Works out the outline of a bend plug as bounded, marked curves in the flat body's frame, and
 * finds the faces, edges and vertices of the model that the outline depends on.
 * TWSMBuildBendPlugFlatCurves drives the sequence, and its order matters because later lookups
 * take the results of earlier ones. The lookups lead to three points, P1, P2 and P3, which are
 * joined by two lines or, when a plug edge has map-curve kind 3, by lines trimmed against an arc.
 * A last step reverses or reorders the curves to fit the flat body. Corner vertices and the side
 * edge are marked on the model on the way, and the naming of the flat plug faces reads those marks
 * later.
 */
#include <qz/qz.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "closecorner/bend_plugs.h"
#include "closecorner/pending.h"
#include "closecorner/plug_queries.h"
#include "featurecore/curve_surface_geometry.h"
#include "kernelaccess/face_normals.h"
#include "math/tolerances.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/layer_edge_geometry.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/sm_face_bend.h"
#include "unfold/bend_plug_markers.h"
#include "unfold/kernel_transform.h"
#include "unfold/pair_arrays.h"
#include "unfold/unbend_propagation.h"

using namespace twplug;

namespace {

// P3 stands this far beyond the lines' meeting point, away from P2, so that the two lines of the
// outline never meet end to end in one point with the flat loop's own vertex there.
constexpr double kCornerPointPush = tw::kMinLengthFactor * tw::kLinearTolerance;

TWVector3 AsVector(const TWDirection3 &d) { return TWMathDirectionComponents(d); }

// The shared vertex of the two edges, 0 when none; false when a query fails.
bool SharedVertex(int a, int b, int *vertex) {
  *vertex = 0;
  // The wrapped query leaves its output alone when the edges do not touch, so the zero set above
  // is what reports that there is no shared vertex.
  return TWSMGetCommonVertexOfEdges(a, b, vertex) == TW_OK;
}

// The first plug edge of the list of the kind; 0 when none; false when a kind cannot be read.
bool FirstOfKind(TAG_LIST *edges, int wanted, int *edge) {
  *edge = 0;
  for (int e : edges->to_vector()) {
    int kind = 0;
    // An edge without the map-curve attribute is passed over; only an attribute whose kind cannot
    // be read ends the search with false.
    if (!TWSMGetMapCurveAttribute(e, nullptr)) continue;
    if (TWSMGetMapCurveKind(e, &kind)) return false;
    if (kind == wanted) {
      *edge = e;
      return true;
    }
  }
  return true;
}

// Replaces whatever marker the entity carries by the value; the put's status.
int ReMark(int entity, int value) {
  // The old marker goes before the new one is put, and a negative removal status returns at once,
  // before the put.
  if (KrMSMGetAttribute(entity, nullptr))
    if (const int status = KrMSMRemoveAttribute(entity); status < 0) return status;
  return KrMSMPutAttribute(entity, value);
}

TWPoint3 Moved(const TWTmat &t, const TWPoint3 &p) { return TWMathTransformPoint(t, p); }

// A line through the point along the snapped unit vector towards the target, bounded from the
// point to the target and moved by the transform; 0 or 0x80004005.
int MovedLine(const TWPoint3 &from, const TWPoint3 &to, int transform, int *line, double interval[2]) {
  const TWDirection3 d = SnappedUnit(TWMathPointDifference(to, from));
  double p[3], dir[3];
  TWWrite(from, p);
  TWWrite(d, dir);
  int made = 0;
  QZ_INTERVAL_t unused{}, range{};
  const QZ_VECTOR_t a = TWToKernel(from), b = TWToKernel(to);
  // The interval is measured on the line before the transform and handed back for the moved copy,
  // so the bounds hold only for a transform that keeps lengths along the line.
  if (TW_LINE_create(p, dir, &made, &unused) || QZ_CURVE_find_vector_interval(made, &a, &b, &range)) return TW_E_FAIL;
  int moved = 0;
  const int err = QZ_GEOM_transform(made, transform, tw::kLinearTolerance, &moved);
  TWDeleteScratch(made);  // the line in the bend's frame served the transform only
  if (err || !moved) return TW_E_FAIL;
  *line = moved;
  interval[0] = range.value[0];
  interval[1] = range.value[1];
  return TW_OK;
}

// Asks for the position only, with no derivatives. On a kernel failure it returns false and leaves
// the point as it was.
bool Evaluate(int curve, double t, TWPoint3 *p) {
  QZ_VECTOR_t v{};
  if (QZ_CURVE_eval(curve, t, 0, &v)) return false;
  *p = TWPointFrom(v);
  return true;
}

// Rebounds the curve between two of its points.
int Rebound(int curve, const TWPoint3 &from, const TWPoint3 &to, double interval[2]) {
  const QZ_VECTOR_t a = TWToKernel(from), b = TWToKernel(to);
  QZ_INTERVAL_t range{};
  // The bounds are overwritten only after the query has succeeded, so a failed call leaves the old
  // interval in place.
  if (QZ_CURVE_find_vector_interval(curve, &a, &b, &range)) return TW_E_FAIL;
  interval[0] = range.value[0];
  interval[1] = range.value[1];
  return TW_OK;
}

// The result of one curve intersection: n counts the valid entries of points, and 0 is a normal
// outcome that callers test for.
struct Intersections {
  int n = 0;
  TWKernelArray<QZ_VECTOR_t> points;
};

// Both curves are searched only inside their intervals, so a hit on the extension of the line or
// of the arc is not reported. No hit is still TW_OK with n at 0; TW_E_FAIL means that the kernel
// call itself failed.
int Intersect(int line, const double lineInterval[2], int arc, const double arcInterval[2], Intersections *out) {
  const QZ_INTERVAL_t a{{lineInterval[0], lineInterval[1]}}, b{{arcInterval[0], arcInterval[1]}};
  return QZ_CURVE_intersect_curve(line, &a, arc, &b, nullptr, &out->n, out->points.out(), nullptr, nullptr, nullptr)
             ? TW_E_FAIL
             : TW_OK;
}

// The developed point of a position of the corner curve: its angle about the bend's axis laid
// out on the neutral radius.
bool Developed(const TWPoint3 &p, double R, double Rn, TWPoint3 *out) {
  // The wrapped call reports success with a nonzero value, the opposite of the kernel calls around
  // it.
  return TWSMComputeAngleOfPointAboutAxis(p.x, p.y, p.z, R, Rn, out) != 0;
}

}  // namespace

// On layer 1 the bend's own face 1 is the answer. For a bend on another layer the route crosses to
// its twin, takes the twin's face 1 and crosses back, so that both layers agree on which flange
// stays still.
int TWSMFindBendPlugStationaryFace(int bend, int *stationary) {
  *stationary = 0;
  int layer = 0;
  if (const int status = TWSMGetSMLayer(bend, &layer); status < 0) return status;
  if (layer == 1) return TWSMGetBendFace1(bend, stationary).Success() && *stationary ? TW_OK : TW_E_FAIL;
  TAG_LIST twins;
  if (!TWSMGetOtherLayerFaces(bend, &twins).Success() || twins.valid_count() == 0) return TW_E_FAIL;
  int face1 = 0;
  if (!TWSMGetBendFace1(twins.to_vector().front(), &face1).Success() || !face1) return TW_E_FAIL;
  TAG_LIST across;
  if (!TWSMGetOtherLayerFaces(face1, &across).Success() || across.valid_count() == 0) return TW_E_FAIL;
  *stationary = across.to_vector().front();
  return TW_OK;
}

// Looks at the bend's edges that are not plug edges. The one touching the kind-7 edge gives vertex
// 1 as its far end, while the one touching the kind-8 edge gives vertex 2 as the touching point
// itself. Example: kind 7 runs from A to B and a bend edge from B to C, so vertex 1 is C; if that
// bend edge touched kind 8 at B, vertex 2 would be B. Both vertices stay marked on the model for
// the naming step.
int TWSMMarkBendPlugCornerVertices(TAG_LIST *plugEdges, int bend, int *vertex1, int *vertex2) {
  *vertex1 = *vertex2 = 0;
  int kind7 = 0, kind8 = 0;
  if (!FirstOfKind(plugEdges, 7, &kind7) || !FirstOfKind(plugEdges, 8, &kind8)) return TW_E_FAIL;
  TAG_LIST edges;
  if (!query_topology(bend, TWEdgeClass, &edges)) return TW_E_FAIL;
  for (int e : edges.to_vector()) {
    if (plugEdges->find(e) >= 0) continue;
    int shared = 0;
    // The first edge that touches wins, so the order of the topology query decides if several do.
    if (kind7 && !*vertex1) {
      if (!SharedVertex(e, kind7, &shared)) return TW_E_FAIL;
      int ends[2];
      if (shared && !Ends(e, ends)) return TW_E_FAIL;
      if (shared) *vertex1 = ends[0] == shared ? ends[1] : ends[0];
    }
    if (kind8 && !*vertex2) {
      if (!SharedVertex(e, kind8, &shared)) return TW_E_FAIL;
      if (shared) *vertex2 = shared;
    }
  }
  if (const int status = ReMark(*vertex1, kTWSMPlugFirstCornerVertex); status < 0) return status;
  return ReMark(*vertex2, kTWSMPlugSecondCornerVertex);
}

// Both outputs are inputs as well: a slot already filled is kept and its edge skipped, so callers
// have to zero them for a fresh search. True means only that the query worked; with fewer than two
// mold edges at the vertex a slot stays 0.
bool TWSMGetMoldEdgesAtVertex(int vertex, int *moldEdge1, int *moldEdge2) {
  TAG_LIST edges;
  if (!query_topology(vertex, TWEdgeClass, &edges)) return false;
  for (int e : edges.to_vector()) {
    if (*moldEdge1 && *moldEdge2) break;
    if (!TWSMIsMoldEdge(e) || e == *moldEdge1 || e == *moldEdge2) continue;
    if (!*moldEdge1)
      *moldEdge1 = e;
    else if (!*moldEdge2)
      *moldEdge2 = e;
  }
  return true;
}

// Takes the first straight edge at the vertex that is neither a mold edge nor a kind-9 plug edge,
// marks it and returns it. Finding none is a failure, because the naming of the flat plug faces
// starts from edges with this mark.
int TWSMMarkBendPlugSideEdge(int vertex, int *edge) {
  *edge = 0;
  TAG_LIST edges;
  if (!query_topology(vertex, TWEdgeClass, &edges)) return TW_E_FAIL;
  for (int e : edges.to_vector()) {
    if (TWSMIsMoldEdge(e) || TWSMIsBendPlugMapCurveKind9(e) || !TWVYIsLinearEdge(e)) continue;
    // An edge that already carries the value is left alone, so a repeated call does not remove and
    // put the marker again.
    if (!KrMSMHasAttributeValue(e, kTWSMPlugSideEdge))
      if (const int status = ReMark(e, kTWSMPlugSideEdge); status < 0) return status;
    *edge = e;
    return TW_OK;
  }
  return TW_E_FAIL;
}

// Returns whichever of the two mold edges bounds the bend, the first one listed if both do,
// together with the face on its other side. True with zeros means that neither does, and an edge
// whose only face is the bend comes back with face 0, so callers have to test the face.
bool TWSMFindBendMoldEdgeAndFace(int bend, int moldEdge1, int moldEdge2, int *face, int *edge) {
  *face = *edge = 0;
  TAG_LIST edges;
  if (!query_topology(bend, TWEdgeClass, &edges)) return false;
  for (int e : edges.to_vector()) {
    if ((e != moldEdge1 && e != moldEdge2) || !TWSMIsMoldEdge(e)) continue;
    TAG_LIST faces;
    if (!query_topology(e, TWFaceClass, &faces)) return false;
    *edge = e;
    for (int f : faces.to_vector())
      if (f != bend) {
        *face = f;
        break;
      }
    return true;
  }
  return true;
}

// Both ids have to be readable for a match, so an entity without an id matches nothing, not even
// another one without an id.
bool TWSMEntitiesHaveSameSMID(int a, int b) {
  TWSMID ida{}, idb{};
  return TWSMGetSMID(a, &ida) == 0 && TWSMGetSMID(b, &idb) == 0 && TWSMIsSameSMID(&ida, &idb);
}

// Crosses the bend to the flange on its far side. The start flange is the face across the given
// mold edge; the candidates lie across the bend's other mold edges and are accepted when their
// SMID differs and they carry the sheet-metal face attribute. The SMID test keeps out further
// faces of the start flange where it meets the bend along more than one edge. True with zeros
// means that no flange was found.
bool TWSMFindOtherFlangeOfBend(int bend, int edge, int *face, int *otherEdge) {
  *face = *otherEdge = 0;
  TAG_LIST faces, edges;
  if (!query_topology(edge, TWFaceClass, &faces) || !query_topology(bend, TWEdgeClass, &edges)) return false;
  int first = 0;
  for (int f : faces.to_vector())
    if (f != bend && !first) first = f;
  TWSMID id{};
  if (TWSMGetSMID(first, &id) != 0) return false;
  for (int e : edges.to_vector()) {
    if (e == edge || !TWSMIsMoldEdge(e)) continue;
    TAG_LIST across;
    if (!query_topology(e, TWFaceClass, &across)) return false;
    for (int f : across.to_vector()) {
      if (f == bend) continue;
      TWSMID other{};
      if (TWSMGetSMID(f, &other) != 0) return false;
      if (!TWSMIsSameSMID(&id, &other) && TWSMHasSMFaceAttribute(f, nullptr)) {
        *face = f;
        *otherEdge = e;
        return true;
      }
    }
  }
  return true;
}

// Computes the matrix that lays the moving flange out flat with the fixed one. The flanges are
// told apart by tag: face1 is held when stationary equals it, and in every other case face2 is
// held. A stationary face that merely shares its SMID with face1 therefore has to be replaced by
// face1 before the call.
int TWSMComputeBendPlugUnbendTransform(int stationary, int bend, int face1, int face2, int option, TWTmat *transform) {
  int body = 0;
  double thickness = 0, radius = 0, nf = 0, angle = 0;
  int props = 0, kind = 0;
  if (QZ_FACE_ask_body(bend, &body) || TWSMGetPartThickness(body, &thickness) != 0 ||
      !TWSMGetBendParams(bend, &radius, &nf, &angle, &props, &kind))
    return TW_E_FAIL;
  TAG_LIST fixed, moving, bends;
  fixed.add(stationary == face1 ? face1 : face2);
  moving.add(stationary == face1 ? face2 : face1);
  bends.add(bend);
  const TWTmat identity = TWMathIdentityTmat();
  *transform = identity;
  return TWSMComputeUnbendTransform(nullptr, &fixed, &moving, &bends, &identity, thickness, nf, option, &angle,
                                    transform)
                 .Success()
             ? TW_OK
             : TW_E_FAIL;
}

// Lays the corner out flat and finds its three points. vertex1 lies on the face1 side and vertex2
// on the far side, so just one of them is moved by the unbend matrix: vertex2 when face1 is
// stationary, otherwise vertex1. P3 is where the bisector of the mold edges at P1 meets the line
// through P2 square to the other mold edge. The outputs are written at the very end, so a failure
// leaves them untouched.
int TWSMComputeBendPlugCornerPoints(const TWSMBendPlugCornerRecord &r) {
  const bool stationaryIsFace1 = r.stationary == r.face1;
  TWVector3 sum{0, 0, 0};
  for (int mold : {r.moldEdge1, r.moldEdge2}) {
    int ends[2];
    if (!Ends(mold, ends)) return TW_E_FAIL;
    TWPoint3 a{}, b{};
    if (!Position(r.vertex1, &a) || !Position(ends[0] == r.vertex1 ? ends[1] : ends[0], &b)) return TW_E_FAIL;
    // Both ends of the mold edge are moved before the direction is taken, which puts the direction
    // in the same unfolded frame as P1.
    if (!stationaryIsFace1) a = Moved(r.unbend, a), b = Moved(r.unbend, b);
    const TWVector3 u = AsVector(SnappedUnit(TWMathPointDifference(b, a)));
    sum = {sum.x + u.x, sum.y + u.y, sum.z + u.z};
  }
  // Unit vectors are summed so that the lengths of the mold edges have no influence. Example:
  // (1,0,0) and (0,1,0) sum to (1,1,0), half of that is (0.5,0.5,0), and the unit vector is about
  // (0.707,0.707,0).
  const TWDirection3 bisector = SnappedUnit({sum.x / 2, sum.y / 2, sum.z / 2});
  TWPoint3 P1{}, P2{};
  if (!Position(r.vertex1, &P1) || !Position(r.vertex2, &P2)) return TW_E_FAIL;
  if (stationaryIsFace1)
    P2 = Moved(r.unbend, P2);
  else
    P1 = Moved(r.unbend, P1);
  int ends[2];
  TWPoint3 W{};
  if (!Ends(r.otherEdge, ends) || !Position(ends[0] == r.vertex2 ? ends[1] : ends[0], &W)) return TW_E_FAIL;
  // W is the far end of the other mold edge, so it has to move together with P2; a mix of folded
  // and unfolded points would give a wrong direction.
  if (stationaryIsFace1) W = Moved(r.unbend, W);
  const TWVector3 along = AsVector(SnappedUnit(TWMathPointDifference(W, P2)));
  double foot[3];
  // The foot of P1 on the other mold edge gives the direction square to that edge. Example: P2
  // (0,0,0), edge along (1,0,0) and P1 (1,2,0) give the foot (1,0,0) and the direction (0,1,0).
  // With a bisector along (-0.707,0.707,0) through P1, the two lines meet at (0,3,0).
  TWProjectPointOntoLine(P1, P2, along, foot);
  const TWDirection3 across = SnappedUnit(TWMathPointDifference(P1, TWPointFrom(foot)));
  double meet[3];
  if (!TWSMIntersectCoplanarLines(&P1, &bisector, &P2, &across, meet)) return TW_E_FAIL;
  TWPoint3 P3 = TWPointFrom(meet);
  // With the numbers above, the vector is (0,1,0), so the push changes only y, from 3 to 3 plus
  // kCornerPointPush.
  const TWVector3 away = AsVector(SnappedUnit(TWMathPointDifference(P3, P2)));
  P3 = TWMathPointPlusVector(P3, {away.x * kCornerPointPush, away.y * kCornerPointPush, away.z * kCornerPointPush});
  *r.P1 = P1;
  *r.P2 = P2;
  *r.P3 = P3;
  return TW_OK;
}

// Pairs hold the model edge first and its counterpart second, so each edge of the entity is looked
// up by second and judged by the kind of its model edge. Edges without a pair are skipped, and one
// plug edge is enough to answer 1.
int TWSMFaceHasMappedBendPlugEdge(int entity, TWTagPairArray *pairs, int *found) {
  if (!pairs || !found) return TW_E_INVALIDARG;
  *found = 0;
  TAG_LIST edges;
  if (!query_topology(entity, TWEdgeClass, &edges)) return TW_E_FAIL;
  for (int e : edges.to_vector()) {
    const int pair = TWPairArrayFindBySecond(pairs, e);
    if (pair < 0) continue;
    const int model = pairs->data[pair].first;
    if (TWSMIsBendPlugMapCurve(model) || TWSMIsBendPlugMapCurveKind9(model)) {
      *found = 1;
      return TW_OK;
    }
  }
  return TW_OK;
}

// Picks the first edge with an attribute of kind 3. An edge can carry several attributes of the
// definition, so they are tried in turn, and one whose kind cannot be read is passed over. False
// stands both for no such edge and for a failed query; TWSMBuildBendPlugFlatCurves then uses the
// outline of two lines.
bool TWSMFindCornerMapCurveEdge(TAG_LIST *edges, int *edge) {
  *edge = 0;
  const int definition = TWGetSMMapCurveAttributeDef();
  if (!definition) return false;
  for (int e : edges->to_vector()) {
    int n = 0;
    TWKernelArray<QZ_tag_t> attributes;
    if (QZ_ENTITY_ask_attribs(e, definition, &n, attributes.out())) return false;
    for (int i = 0; i < n; ++i) {
      int kind = 0;
      if (TWSMAskMapCurveAttributeKind(attributes[i], &kind) == 0 && kind == 3) {
        *edge = e;
        return true;
      }
    }
  }
  return false;
}

// Builds the outline whose tip is rounded by the corner curve: from P2 along L1, over the arc and
// along L2 to P1, with a connecting line added when L2 crosses the arc twice. The lines reach the
// flat frame through foldTransform and the arc by being developed about the bend's axis, so they
// can be intersected there. The caller's arrays need room for four curves and eight interval
// values.
int TWSMBuildBendPlugArcOutline(const TWSMBendPlugArcArgs &a) {
  int corner = 0;
  if (!TWSMFindCornerMapCurveEdge(a.plugEdges, &corner)) return TW_E_FAIL;
  const int pair = TWPairArrayFindByFirst(a.pairs, corner);
  if (pair < 0) return TW_E_FAIL;
  const int working = a.pairs->data[pair].second;
  int attribute = 0, body = 0;
  double T = 0, R = 0, NF = 0, angle = 0;
  int props = 0, kind = 0;
  if (!TWGetSMBendAttributeTag(a.bend, &attribute) || QZ_FACE_ask_body(a.bend, &body) ||
      TWSMGetPartThickness(body, &T) != 0 || !TWSMGetBendParams(a.bend, &R, &NF, &angle, &props, &kind))
    return TW_E_FAIL;
  // Example: R 3, T 1 and NF 0.5 give 3 - 1 + 0.5 = 2.5. NF 0 gives R - T, and NF 1 gives R.
  const double Rn = R - T + NF * T;

  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2]{};
  QZ_INTERVAL_t range{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_geometry(working, QZ_LOGICAL_true, &curve, &klass, ends, &range, &sense) || !curve) return TW_E_FAIL;
  TWPoint3 middle{};
  // Only the two ends and the point at the middle parameter are developed, so the flat curve is
  // the circular arc through three points and not an image of the whole corner curve.
  if (!Evaluate(curve, range.value[0] + (range.value[1] - range.value[0]) * 0.5, &middle)) return TW_E_FAIL;
  TWPoint3 start{}, mid{}, end{};
  if (!Developed(TWPointFrom(ends[0]), R, Rn, &start) || !Developed(middle, R, Rn, &mid) ||
      !Developed(TWPointFrom(ends[1]), R, Rn, &end))
    return TW_E_FAIL;
  int arc = 0;
  double arcRange[2];
  if (api_arc_3pt(start, mid, end, 0, &arc, arcRange)) return TW_E_FAIL;

  TWKernelTransform transform;
  if (transform.Make(a.foldTransform)) return TW_E_FAIL;
  int L1 = 0, L2 = 0;
  double range1[2], range2[2];
  if (MovedLine(a.P2, a.P3, transform.tag(), &L1, range1)) return TW_E_FAIL;
  Intersections x1;
  if (Intersect(L1, range1, arc, arcRange, &x1)) return TW_E_FAIL;
  // The point where L1 meets the arc replaces the developed start; without a hit the developed
  // start stays.
  if (x1.n > 0) start = TWPointFrom(x1.points[0]);
  if (MovedLine(a.P3, a.P1, transform.tag(), &L2, range2)) return TW_E_FAIL;
  Intersections x2;
  if (Intersect(L2, range2, arc, arcRange, &x2)) return TW_E_FAIL;

  int joint = 0;
  double jointRange[2] = {0, 0};
  if (x2.n == 1) {
    end = TWPointFrom(x2.points[0]);
  } else if (x2.n >= 2) {
    // With two hits, L2 passes through the arc on its way from P3. L1 then runs up to X, the point
    // it shares with L2, the connecting line goes from X to the nearer hit, the arc spans both
    // hits, and L2 goes on from the farther one.
    TWPoint3 s1{}, e1{}, s2{}, e2{};
    if (!Evaluate(L1, range1[0], &s1) || !Evaluate(L1, range1[1], &e1) || !Evaluate(L2, range2[0], &s2) ||
        !Evaluate(L2, range2[1], &e2))
      return TW_E_FAIL;
    TWPoint3 X{};
    if (TWMathPointsEqual(s1, s2) || TWMathPointsEqual(s1, e2))
      X = s1;
    else if (TWMathPointsEqual(e1, s2) || TWMathPointsEqual(e1, e2))
      X = e1;
    else
      return TW_E_FAIL;  // the two lines are built to share P3; without a joint there is no outline
    const TWPoint3 q0 = TWPointFrom(x2.points[0]), q1 = TWPointFrom(x2.points[1]);
    const double d0 = TWDistanceBetweenPoints(q0.x, q0.y, q0.z, X.x, X.y, X.z);
    const double d1 = TWDistanceBetweenPoints(q1.x, q1.y, q1.z, X.x, X.y, X.z);
    // Sorting by distance makes the order in which the kernel lists the hits irrelevant. Example:
    // hits 4 and 1 away from X make the one at 1 the start and the one at 4 the end. This also
    // overrides a start taken from L1.
    start = d0 < d1 ? q0 : q1;
    end = d0 < d1 ? q1 : q0;
    const TWDirection3 d = SnappedUnit(TWMathPointDifference(start, X));
    double p[3], dir[3];
    TWWrite(X, p);
    TWWrite(d, dir);
    QZ_INTERVAL_t unused{};
    if (TW_LINE_create(p, dir, &joint, &unused) || Rebound(joint, X, start, jointRange)) return TW_E_FAIL;
  }
  TWDeleteScratch(arc);  // the arc through the developed ends served the intersections only
  // The arc is made anew so that it runs from the final start to the final end, still through the
  // developed middle point.
  if (api_arc_3pt(start, mid, end, 0, &arc, arcRange)) return TW_E_FAIL;
  TWPoint3 l1Start{}, l2End{};
  // The outer ends are read first, because the rebounds below overwrite the intervals they are
  // evaluated from.
  if (!Evaluate(L1, range1[0], &l1Start) || !Evaluate(L2, range2[1], &l2End)) return TW_E_FAIL;
  // L1 is cut back to the arc when L2 has a single hit; with a connecting line it has to keep its
  // full length to reach X. L2 starts where the arc ends in either case.
  if (x2.n == 1 && Rebound(L1, l1Start, start, range1)) return TW_E_FAIL;
  if (Rebound(L2, end, l2End, range2)) return TW_E_FAIL;

  // The entries follow the path along the outline, and curves and markers have to be pushed
  // together because the index links them. Example: without a connecting line the arc is entry 1
  // with its bounds in intervals 2 and 3; with one it is entry 2, with bounds 4 and 5.
  std::vector<std::pair<int, const double *>> curves{{L1, range1}};
  std::vector<int> markers{kTWSMPlugLineFromSecondVertex};
  if (joint) curves.push_back({joint, jointRange}), markers.push_back(kTWSMPlugConnectingLine);
  curves.push_back({arc, arcRange}), markers.push_back(kTWSMPlugArc);
  curves.push_back({L2, range2}), markers.push_back(kTWSMPlugLineToFirstVertex);
  for (size_t i = 0; i < curves.size(); ++i) {
    a.curves[i] = curves[i].first;
    a.intervals[2 * i] = curves[i].second[0];
    a.intervals[2 * i + 1] = curves[i].second[1];
    a.markers[i] = markers[i];
  }
  *a.count = static_cast<int>(curves.size());
  return TW_OK;
}

// Fits the finished curves to the flat body. First it reads the model: if the edge that follows
// the kind-8 edge in the bend's loop is not a plug edge, every curve is reversed in place and the
// entries keep their order. Otherwise the curve ends are compared with the flat body's vertices,
// and the first and last entries may change places.
int TWSMOrderBendPlugFlatCurves(int bend, TAG_LIST *plugEdges, int flatBody, int count, int *curves,
                                double *intervals, int *markers) {
  int kind8 = 0;
  if (!FirstOfKind(plugEdges, 8, &kind8)) return TW_E_FAIL;
  int next = 0;
  if (kind8) {
    int nFins = 0;
    TWKernelArray<QZ_tag_t> fins;
    if (QZ_EDGE_ask_fins(kind8, &nFins, fins.out())) return TW_E_FAIL;
    // The edge has a fin for each face it borders, and fins on neighbouring faces run opposite
    // ways, so only the fin in the bend's own loop gives the right following edge.
    for (int i = 0; i < nFins && !next; ++i) {
      int face = 0;
      if (TWGetFinFace(fins[i], &face)) return TW_E_FAIL;
      if (face != bend) continue;
      QZ_tag_t following = 0;
      if (QZ_FIN_ask_next_in_loop(fins[i], &following) || QZ_FIN_ask_edge(following, &next)) return TW_E_FAIL;
    }
  }
  if (plugEdges->find(next) < 0 && count >= 1) {
    for (int i = 0; i < count; ++i) {
      // The end points are taken before the reversal, since the reversed curve has its own
      // parameters and the old bounds do not apply to it.
      TWPoint3 s{}, e{};
      QZ_tag_t reversed = 0;
      if (!Evaluate(curves[i], intervals[2 * i], &s) || !Evaluate(curves[i], intervals[2 * i + 1], &e) ||
          QZ_CURVE_make_curve_reversed(curves[i], &reversed) || Rebound(reversed, s, e, &intervals[2 * i]))
        return TW_E_FAIL;
      TWDeleteScratch(curves[i]);
      curves[i] = reversed;
    }
    return TW_OK;
  }
  TAG_LIST edges;
  if (!query_topology(flatBody, TWEdgeClass, &edges)) return TW_E_FAIL;
  for (int e : edges.to_vector()) {
    int ends[2];
    if (!Ends(e, ends)) return TW_E_FAIL;
    // An end of 0 means that the edge has no vertex there, so it is left out of the position query
    // and of the comparison.
    TWPoint3 v[2]{};
    for (int k = 0; k < 2; ++k)
      if (ends[k] && !Position(ends[k], &v[k])) return TW_E_FAIL;
    for (int i = 0; i < count; ++i) {
      TWPoint3 s{}, t{};
      if (!Evaluate(curves[i], intervals[2 * i], &s) || !Evaluate(curves[i], intervals[2 * i + 1], &t))
        return TW_E_FAIL;
      bool touches = false;
      for (int k = 0; k < 2; ++k)
        if (ends[k] && (TWMathPointsEqual(s, v[k]) || TWMathPointsEqual(t, v[k]))) touches = true;
      if (!touches) continue;
      // The first flat edge that touches a curve settles the order. Example: with count 4 and i 3,
      // entries 0 and 3 are exchanged, and bounds 0 and 1 with bounds 6 and 7. A hit on an earlier
      // entry changes nothing.
      if (i == count - 1 && count > 1) {
        std::swap(curves[0], curves[i]);
        std::swap(intervals[0], intervals[2 * i]);
        std::swap(intervals[1], intervals[2 * i + 1]);
        std::swap(markers[0], markers[i]);
      }
      return TW_OK;
    }
  }
  // Touching nothing is not an error; the curves keep the order in which they were built.
  return TW_OK;
}

// Runs the whole outline construction. On success the caller owns three arrays of
// kTWSMPlugMaxCurves entries, the intervals with two values per entry, and count tells how many
// are in use. The outputs are cleared first, so a failure before the allocation gives null
// pointers, while a later one hands over arrays that still have to be freed.
int TWSMBuildBendPlugFlatCurves(int flatBody, TAG_LIST *plugEdges, TWTagPairArray *pairs, int option,
                                TWTmat foldTransform, int *count, int **curves, double **intervals, int **markers) {
  if (!curves || !intervals || !markers || !count || !plugEdges) return TW_E_INVALIDARG;
  *count = 0;
  *curves = nullptr;
  *intervals = nullptr;
  *markers = nullptr;
  const std::vector<int> edges = plugEdges->to_vector();
  if (edges.empty()) return TW_E_FAIL;
  TAG_LIST faces;
  if (!query_topology(edges.front(), TWFaceClass, &faces) || faces.valid_count() == 0) return TW_E_FAIL;
  const std::vector<int> around = faces.to_vector();
  // The first face at the plug edge is taken as the bend when it carries the bend attribute or is
  // the only face; otherwise the second is taken without a test.
  const int bend = TWSMHasSMBendAttribute(around[0], nullptr) || around.size() < 2 ? around[0] : around[1];

  int S = 0;
  if (const int status = TWSMFindBendPlugStationaryFace(bend, &S); status < 0) return status;
  int V1 = 0, V2 = 0;
  if (const int status = TWSMMarkBendPlugCornerVertices(plugEdges, bend, &V1, &V2); status < 0) return status;
  int M1 = 0, M2 = 0;
  if (!TWSMGetMoldEdgesAtVertex(V1, &M1, &M2)) return TW_E_FAIL;
  int side = 0;
  if (const int status = TWSMMarkBendPlugSideEdge(V1, &side); status < 0) return status;
  int F1 = 0, E1 = 0;
  if (!TWSMFindBendMoldEdgeAndFace(bend, M1, M2, &F1, &E1) || !F1) return TW_E_FAIL;
  // Faces with different tags can carry the same SMID. The steps below compare the stationary face
  // with F1 by tag, so S has to become F1 here, or the F1 side would be treated as the moving one.
  if (TWSMEntitiesHaveSameSMID(S, F1)) S = F1;
  int F2 = 0, E2 = 0;
  if (!TWSMFindOtherFlangeOfBend(bend, E1, &F2, &E2) || !F2) return TW_E_FAIL;
  TWTmat U{};
  if (TWSMComputeBendPlugUnbendTransform(S, bend, F1, F2, option, &U)) return TW_E_FAIL;
  TWPoint3 P1{}, P2{}, P3{};
  const TWSMBendPlugCornerRecord record{.stationary = S,
                                        .face1 = F1,
                                        .vertex1 = V1,
                                        .vertex2 = V2,
                                        .moldEdge1 = M1,
                                        .moldEdge2 = M2,
                                        .otherEdge = E2,
                                        .unbend = U,
                                        .P1 = &P1,
                                        .P2 = &P2,
                                        .P3 = &P3};
  if (TWSMComputeBendPlugCornerPoints(record)) return TW_E_FAIL;

  TWKernelArray<int> curveArray, markerArray;
  TWKernelArray<double> intervalArray;
  if (QZ_MEMORY_alloc(kTWSMPlugMaxCurves * sizeof(int), reinterpret_cast<void **>(curveArray.out())) ||
      QZ_MEMORY_alloc(2 * kTWSMPlugMaxCurves * sizeof(double), reinterpret_cast<void **>(intervalArray.out())) ||
      QZ_MEMORY_alloc(kTWSMPlugMaxCurves * sizeof(int), reinterpret_cast<void **>(markerArray.out())) ||
      !curveArray || !intervalArray || !markerArray)
    return TW_E_OUTOFMEMORY;
  // From here on the arrays are the caller's, on failure too.
  *curves = curveArray.release();
  *intervals = intervalArray.release();
  *markers = markerArray.release();
  // Entries beyond count read as 0 after this.
  std::fill_n(*curves, kTWSMPlugMaxCurves, 0);
  std::fill_n(*intervals, 2 * kTWSMPlugMaxCurves, 0.0);
  std::fill_n(*markers, kTWSMPlugMaxCurves, 0);

  int corner = 0;
  if (TWSMFindCornerMapCurveEdge(plugEdges, &corner)) {
    const TWSMBendPlugArcArgs args{.plugEdges = plugEdges,
                                   .pairs = pairs,
                                   .foldTransform = foldTransform,
                                   .bend = bend,
                                   .P1 = P1,
                                   .P3 = P3,
                                   .P2 = P2,
                                   .count = count,
                                   .curves = *curves,
                                   .intervals = *intervals,
                                   .markers = *markers};
    if (TWSMBuildBendPlugArcOutline(args)) return TW_E_FAIL;
  } else {
    // Without a corner curve the two lines meet in P3. Entry 0 runs from P2 to P3 with bounds 0
    // and 1, and entry 1 from P3 to P1 with bounds 2 and 3.
    TWKernelTransform transform;
    if (transform.Make(foldTransform) || MovedLine(P2, P3, transform.tag(), &(*curves)[0], &(*intervals)[0]) ||
        MovedLine(P3, P1, transform.tag(), &(*curves)[1], &(*intervals)[2]))
      return TW_E_FAIL;
    (*markers)[0] = kTWSMPlugLineFromSecondVertex;
    (*markers)[1] = kTWSMPlugLineToFirstVertex;
    *count = 2;
  }
  // Comes last because it compares finished curves with the flat body and may replace the curve
  // tags in the array.
  return TWSMOrderBendPlugFlatCurves(bend, plugEdges, flatBody, *count, *curves, *intervals, *markers);
}
