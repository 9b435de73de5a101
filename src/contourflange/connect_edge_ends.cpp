/*
 * Answers geometric questions at a vertex or an end of a connect edge and, for a deformed web,
 * changes the body itself. The public functions are independent: none calls another, and nothing
 * is kept between calls. Several of them list the edges that the kernel gives at a vertex, choose
 * a neighbour by its faces, markers or curve, and read its direction with AwayFrom, so signs are
 * relative to the vertex and not to the curve's own sense. The mold edge check returns 1 on
 * success, the others 0. Finding segment ends may also move a marker from one edge to another.
 */
#include "contourflange/connect_edge_ends.h"

#include <qz/qz.h>

#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "contourflange/chain_walk.h"
#include "contourflange/contour_geometry.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/flange_edge_points.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/planar_curve_offset.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/sm_face_bend.h"

namespace {

constexpr int kQueryFailed = 3;
// The offset curves' meeting point is searched no farther than this from the vertex.
constexpr double kFarAway = 100000.0;

TWVector3 Unit(const TWVector3 &v) { return TWUnitOrUnchanged(v); }

// The unit direction along a straight edge away from the vertex; false when it cannot be read.
bool AwayFrom(int edge, int vertex, TWVector3 *out) {
  double t[3];
  if (TWSMGetEdgeTangentAwayFromVertex(edge, vertex, t) != 0) return false;
  *out = Unit(TWVectorFrom(t));
  return true;
}

// The outward unit normal of the face: the plane's, else at the centre of its parameter box.
bool FaceNormal(int face, TWVector3 *out) {
  if (TWVYIsPlanar(face)) return TWGetFaceUnitNormal(face, out);
  double c[3];
  return TWSMGetFaceUVBoxCentrePoint(face, c) && TWGetFaceUnitNormal(face, TWPointFrom(c), out);
}

}  // namespace

int TWSMGetVertexEdgeDirections(int edge, int vertex, int thicknessFace, int layerFace, double distance,
                                TWVector3 *alongLayer, TWVector3 *alongOther) {
  double x[3];
  if (const int err = TWGetVertexPoint(vertex, x); err != 0) return err;
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> senses;
  if (QZ_VERTEX_ask_oriented_edges(vertex, &n, edges.out(), senses.out()) != QZ_ERROR_no_errors) return kQueryFailed;
  int onLayer = 0, other = 0;
  // The loop stops at the first straight edge on the layer face, so `other` is the last straight
  // edge met before it. With the order side 1, side 2, layer edge, it is side 2; with the layer
  // edge first it stays 0 and the layer face's normal stands in below. Curved edges count for
  // neither.
  for (int i = 0; i < n && !onLayer; ++i) {
    const int e = edges[i];
    if (e == edge || !TWVYIsLinearEdge(e)) continue;
    if (TWSMEdgeHasFace(e, layerFace)) onLayer = e;
    else other = e;
  }
  if (alongOther) {
    if (other) {
      if (!AwayFrom(other, vertex, alongOther)) return kQueryFailed;
    } else {
      double n3[3];
      if (!TWGetFaceNormalAtPoint(layerFace, nullptr, n3)) return kQueryFailed;
      // For a positive distance only the direction survives: normal (0, 0, 1) and distance 0.002
      // give the step (0, 0, -0.002) and the result (0, 0, -1).
      const TWVector3 step = -distance * TWVectorFrom(n3);
      *alongOther = Unit(step);
    }
  }
  if (alongLayer) {
    if (onLayer) {
      if (!AwayFrom(onLayer, vertex, alongLayer)) return kQueryFailed;
    } else {
      double n3[3];
      if (!TWGetFaceNormalAtPoint(thicknessFace, nullptr, n3)) return kQueryFailed;
      *alongLayer = Unit(-TWVectorFrom(n3));
    }
  }
  return TW_OK;
}

int TWSMFindSegmentEndsOnAdjacentEdges(TWSMSegmentEndsRequest r) {
  if (!r.a || !r.b || !r.onPrevious || !r.onNext) return TW_E_INVALIDARG;
  if (!TWSMEdgeHasFace(r.connectEdge, r.layerFace)) {
    // The old edge gives up its attribute before the other layer's edge is marked. A and B are
    // then changed through their pointers, so the caller sees them moved even when a later step
    // fails.
    if (const int st = KrMSMRemoveAttribute(r.connectEdge); st < 0) return st;
    int other = 0;
    if (TWSMGetOtherLayerEdge(&r.connectEdge, &other) < 0 || !other) return TW_E_FAIL;
    if (const int st = KrMSMPutAttribute(other, kTWSMBaseEdgeMarker); st != 0) return st;
    r.connectEdge = other;
    TWVector3 n{};
    if (!FaceNormal(r.layerFace, &n)) return TW_E_FAIL;
    std::swap(*r.a, *r.b);
    *r.a = *r.a + r.offset * Unit(n);
    *r.b = *r.b + r.offset * Unit(n);
  }
  const int side = TWSMGetOtherFaceOfEdge(r.connectEdge, r.layerFace);
  TWVector3 nG{};
  if (!side || !FaceNormal(side, &nG)) return TW_E_FAIL;
  nG = Unit(nG);
  // The side face's outward normal gives the direction across the bend. A width of 0.004 moves
  // both ends by 0.002.
  const TWPoint3 p1 = *r.a + 0.5 * r.width * nG, p2 = *r.b + 0.5 * r.width * nG;
  int previous = 0, next = 0;
  // The neighbours must be read after any exchange of the connect edge, because the loop searched
  // is that of the layer face and the edge has to lie in it.
  if (TWGetAdjacentEdgesInFaceLoop(r.connectEdge, r.layerFace, &previous, &next) != 0) return TW_E_FAIL;
  double x[3], y[3];
  int segmentClass = 0, edgeClass = 0;
  if (!TWSMIntersectSegmentWithEdge(p1, p2, previous, x, &segmentClass, &edgeClass, r.intersectionMode, 1) ||
      !TWSMIntersectSegmentWithEdge(p1, p2, next, y, &segmentClass, &edgeClass, r.intersectionMode, 0))
    return TW_E_FAIL;
  TWPoint3 first = TWPointFrom(x), second = TWPointFrom(y);
  // The results follow the direction from A to B, not the loop. If p1 to p2 is (10, 0, 0) and the
  // cuts lie at x = 10 and x = 0, the product is -100 and they change places; *onPrevious then
  // holds the cut on the next edge.
  if (TWDot(second - first, p2 - p1) < 0) std::swap(first, second);
  *r.onPrevious = first;
  *r.onNext = second;
  return TW_OK;
}

int TWSMCheckMoldEdgeAtEnd(int edge, TWPoint3 point, int *flag, TWVector3 *direction) {
  QZ_tag_t vertices[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, vertices) != QZ_ERROR_no_errors) return 0;
  // Only the first vertex that coincides with the point is examined. When neither does, or no mold
  // edge meets it there, the result is still 1 and *flag and *direction keep the caller's values,
  // so both must be set before the call.
  for (QZ_tag_t v : vertices) {
    double p[3];
    if (!v) continue;
    if (TWGetVertexPoint(v, p) != 0) return 0;
    if (!TWMathPointsEqual(TWPointFrom(p), point)) continue;
    TWVector3 tangent{};
    if (!AwayFrom(edge, v, &tangent)) return 0;
    int n = 0;
    TWKernelArray<QZ_tag_t> edges;
    TWKernelArray<QZ_logical_t> senses;
    if (QZ_VERTEX_ask_oriented_edges(v, &n, edges.out(), senses.out()) != QZ_ERROR_no_errors) return 0;
    for (int i = 0; i < n; ++i) {
      if (edges[i] == edge || !TWSMIsMoldEdge(edges[i])) continue;
      TWVector3 away{};
      if (!AwayFrom(edges[i], v, &away)) return 0;
      *direction = -away;
      // With the edge leaving along (1, 0, 0), a mold edge leaving along (-1, 0, 0) gives the
      // direction (1, 0, 0) and product 1, so the flag stays. One leaving along (1, 0, 0) as well
      // gives -1 and clears it. A right angle gives 0, which the tolerance leaves alone.
      if (TWDot(*direction, tangent) < -tw::kLinearTolerance) *flag = 0;
      return 1;
    }
    return 1;
  }
  return 1;
}

namespace {

// The edge's curve offset by d inside the plane of the normal, to the side where the offset moves
// along `towards`; 0 with the curve held, else a status.
int OffsetTowards(int edge, const TWVector3 &normal, const TWPoint3 &at, const TWVector3 &towards, double d,
                  CTWScratchEntity *out) {
  QZ_tag_t curve = 0;
  if (QZ_EDGE_ask_curve(edge, &curve) != QZ_ERROR_no_errors || !curve) return TW_E_FAIL;
  TWVector3 tangent{};
  if (TWSMCurveTangentAtPoint(curve, at, &tangent) != 0) return TW_E_FAIL;
  const double n[3] = {normal.x, normal.y, normal.z};
  // Tangent x normal is the side that sense 1 stands for. Tangent (1, 0, 0) and normal (0, 0, 1)
  // give (0, -1, 0); with `towards` (0, 1, 0) the product is -1, so the sense is 0.
  const int sense = TWDot(TWCross(tangent, normal), towards) > 0 ? 1 : 0;
  QZ_tag_t made = 0;
  if (TWSMOffsetPlanarCurve(curve, n, sense, d, &made) != 0) return TW_E_FAIL;
  out->Reset(made);
  return TW_OK;
}

}  // namespace

int TWSMGetOffsetCornerPoint(int edge, int vertex, double d, TWPoint3 *point, double *alpha) {
  double x3[3];
  if (TWGetVertexPoint(vertex, x3) != 0) return TW_E_FAIL;
  const TWPoint3 x = TWPointFrom(x3);
  const int layer = TWSMGetLayerFaceOfEdge(edge);
  const int side = layer ? TWSMGetOtherFaceOfEdge(edge, layer) : 0;
  double n3[3], g3[3];
  if (!layer || !side || !TWGetFaceNormalAtPoint(layer, x3, n3) || !TWGetFaceNormalAtPoint(side, x3, g3))
    return TW_E_FAIL;
  const TWVector3 nF = Unit(TWVectorFrom(n3)), nG = Unit(TWVectorFrom(g3));

  // The neighbour: the first other edge at the vertex between two faces of which exactly one is a
  // layer face.
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> senses;
  if (QZ_VERTEX_ask_oriented_edges(vertex, &n, edges.out(), senses.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  int neighbour = 0, neighbourLayer = 0;
  for (int i = 0; i < n && !neighbour; ++i) {
    if (edges[i] == edge) continue;
    TWKernelArray<QZ_tag_t> faces;
    int nf = 0;
    if (QZ_EDGE_ask_faces(edges[i], &nf, faces.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    if (nf != 2 || faces[0] == faces[1]) continue;
    const bool a = TWSMHasSMLayerFaceAttribute(faces[0], nullptr) != 0;
    const bool b = TWSMHasSMLayerFaceAttribute(faces[1], nullptr) != 0;
    // Equal flags mean the edge lies between two layer faces or between two other faces, so it
    // does not bound a layer and cannot be the neighbour.
    if (a == b) continue;
    neighbour = edges[i];
    neighbourLayer = a ? faces[0] : faces[1];
  }
  TWVector3 tE{}, t2{};
  if (!AwayFrom(edge, vertex, &tE) || (neighbour && !AwayFrom(neighbour, vertex, &t2))) return TW_E_FAIL;
  // The absolute value of the product treats a neighbour running straight on (-1) and one doubling
  // back (1) alike, as their offsets have no single meeting point. A missing neighbour counts as
  // parallel too, which keeps the zero t2 out of the product.
  const bool parallel = !neighbour || std::fabs(1 - std::fabs(TWDot(tE, t2))) < tw::kLinearTolerance;
  if (neighbour && neighbourLayer == layer && !parallel) {
    CTWScratchEntity a, b;
    // Each edge is offset towards the other, so both move into the corner. For edges along +x and
    // +y from the origin and d = 0.001, the offsets are y = 0.001 and x = 0.001; they meet at
    // (0.001, 0.001) with alpha pi/2.
    if (OffsetTowards(edge, nF, x, t2, d, &a) != 0 || OffsetTowards(neighbour, nF, x, tE, d, &b) != 0)
      return TW_E_FAIL;
    QZ_INTERVAL_t ia{}, ib{};
    if (QZ_CURVE_ask_interval(a.Get(), &ia) != QZ_ERROR_no_errors ||
        QZ_CURVE_ask_interval(b.Get(), &ib) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
    const QZ_intersect_o_t options{1, 0.0};
    int count = 0;
    TWKernelArray<QZ_VECTOR_t> points;
    TWKernelArray<double> pa, pb;
    TWKernelArray<int> types;
    if (QZ_CURVE_intersect_curve(a.Get(), &ia, b.Get(), &ib, &options, &count, points.out(), pa.out(), pb.out(),
                                 types.out()) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
    // Curved offsets can meet more than once, and the point nearest the vertex belongs to this
    // corner: of meetings 0.0014 and 0.3 away, the first is taken.
    double best = kFarAway;
    int chosen = -1;
    for (int i = 0; i < count; ++i) {
      const double dist = TWDistance(TWPointFrom(points[i]), x);
      if (dist < best) best = dist, chosen = i;
    }
    // No meeting point near enough is a failure: the corner has no offset point to give.
    if (chosen < 0) return TW_E_FAIL;
    TWVector3 ta{}, tb{};
    if (TWSMCurveTangentAtPoint(a.Get(), TWPointFrom(points[chosen]), &ta) != 0 ||
        TWSMCurveTangentAtPoint(b.Get(), TWPointFrom(points[chosen]), &tb) != 0)
      return TW_E_FAIL;
    // A curve's own tangent may run towards the vertex. Both are turned to lead away like the
    // edges, or alpha would be the supplement: (-1, 0, 0) against (0.5, 0.866, 0) gives 120
    // degrees, turned it gives 60.
    if (TWDot(ta, tE) < 0) ta = -ta;
    if (TWDot(tb, t2) < 0) tb = -tb;
    *point = TWPointFrom(points[chosen]);
    *alpha = TWSafeAcos(TWDot(Unit(ta), Unit(tb)));
    return TW_OK;
  }
  *point = x - d * nG;
  *alpha = tw::kPi;
  // Not parallel implies that a neighbour exists, so its tag can be used here. The point is
  // already set; only alpha is replaced.
  if (!parallel && !TWVYIsLinearEdge(neighbour)) return TWSMGetEdgeBendAngle(neighbour, alpha);
  return TW_OK;
}

namespace {

constexpr double kNoVertexYet = 100000.0;

bool CurveClassOf(int edge, QZ_class_t *klass) {
  QZ_tag_t curve = 0;
  return QZ_EDGE_ask_curve(edge, &curve) == QZ_ERROR_no_errors && curve &&
         QZ_ENTITY_ask_class(curve, klass) == QZ_ERROR_no_errors;
}

bool HasVertex(int edge, int vertex) {
  QZ_tag_t ends[2] = {0, 0};
  return QZ_EDGE_ask_vertices(edge, ends) == QZ_ERROR_no_errors &&
         (ends[0] == static_cast<QZ_tag_t>(vertex) || ends[1] == static_cast<QZ_tag_t>(vertex));
}

}  // namespace

int TWSMReplaceWebSideFaceByPlane(int body, TWPoint3 point) {
  int n = 0;
  TWKernelArray<QZ_tag_t> vertices;
  if (QZ_BODY_ask_vertices(body, &n, vertices.out()) != QZ_ERROR_no_errors) return 0;
  int vertex = 0;
  // This start value is also a limit: a vertex 100000 or more away is never chosen, and the
  // function then returns 0 without touching the body.
  double best = kNoVertexYet;
  TWPoint3 at{};
  for (int i = 0; i < n; ++i) {
    double p[3];
    if (TWGetVertexPoint(vertices[i], p) != 0) continue;
    const double d = TWLength(TWPointFrom(p) - point);
    if (d < best) best = d, vertex = vertices[i], at = TWPointFrom(p);
  }
  if (!vertex) return 0;
  TWKernelArray<QZ_tag_t> faces;
  int nFaces = 0;
  if (QZ_VERTEX_ask_faces(vertex, &nFaces, faces.out()) != QZ_ERROR_no_errors) return 0;
  int web = 0;
  for (int i = 0; i < nFaces && !web; ++i)
    if (TWSMHasSMDeformWebAttribute(faces[i], nullptr)) web = faces[i];
  if (!web) return 0;
  int circle = 0;
  std::vector<int> straight;
  TWKernelArray<QZ_tag_t> edges;
  int nEdges = 0;
  if (QZ_FACE_ask_edges(web, &nEdges, edges.out()) != QZ_ERROR_no_errors) return 0;
  for (int i = 0; i < nEdges; ++i) {
    QZ_class_t klass = 0;
    if (!CurveClassOf(edges[i], &klass)) continue;
    const bool through = HasVertex(edges[i], vertex);
    // The circle must miss the vertex while the straight edges must pass through it; the first
    // such circle is kept, but all such lines are collected for the choice below.
    if (klass == QZ_CLASS_circle && !through && !circle) circle = edges[i];
    if (klass == QZ_CLASS_line && through) straight.push_back(edges[i]);
  }
  if (!circle || straight.empty()) return 0;
  double mid[3];
  // Past the next check the status is 0, so each later `return status` gives 0 whether the face
  // was replaced or a step found nothing to use. The caller cannot tell these apart.
  const int status = TWSMGetEdgeMidPoint(circle, mid);
  if (status != 0) return status;
  TWVector3 tangent{}, normal{};
  if (TWSMGetEdgeTangentAtPoint(circle, TWPointFrom(mid), &tangent) != 0 ||
      !TWGetFaceUnitNormal(web, TWPointFrom(mid), &normal))
    return status;
  // The cross product is perpendicular to both vectors, so the plane contains the tangent and the
  // web's normal. Tangent (1, 0, 0) and normal (0, 0, 1) give (0, -1, 0), a plane of constant y.
  const TWVector3 planeNormal = Unit(TWCross(tangent, normal));
  if (TWLength(planeNormal) < tw::kLinearTolerance) return status;
  // The side face stands on the straight edge that the plane holds.
  int edge = 0;
  // The product of two unit vectors is at most 1 in size, so 2.0 lets the first readable edge in.
  // Values 0.98 and 0.02 choose the second edge, which lies almost in the plane.
  double flattest = 2.0;
  for (int e : straight) {
    TWVector3 along{};
    if (!AwayFrom(e, vertex, &along)) continue;
    const double off = std::fabs(TWDot(along, planeNormal));
    if (off < flattest) flattest = off, edge = e;
  }
  const int side = edge ? TWSMGetOtherFaceOfEdge(edge, web) : 0;
  TWVector3 outward{};
  if (!side || !TWGetFaceUnitNormal(side, at, &outward)) return status;
  // The axis is turned to the old face's outward side because the replacement below passes a true
  // sense for the new surface.
  const TWVector3 facing = TWDot(planeNormal, outward) < 0 ? -planeNormal : planeNormal;
  const TWVector3 x = Unit(TWCross(facing, normal));
  QZ_PLANE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{at.x, at.y, at.z}};
  sf.basis_set.axis = QZ_VECTOR_t{{facing.x, facing.y, facing.z}};
  sf.basis_set.ref_direction = QZ_VECTOR_t{{x.x, x.y, x.z}};
  CTWScratchEntity plane;
  if (QZ_PLANE_create(&sf, plane.Out()) != QZ_ERROR_no_errors) return status;
  const QZ_tag_t replaced[1] = {static_cast<QZ_tag_t>(side)}, surfs[1] = {plane.Get()};
  const QZ_logical_t senses[1] = {QZ_LOGICAL_true};
  QZ_FACE_replace_surfs_o_t options{};
  options.o_t_version = 6;
  if (QZ_FACE_replace_surfs_2(1, replaced, surfs, senses, tw::kLinearTolerance, &options, nullptr) !=
      QZ_ERROR_no_errors)
    return TW_E_FAIL;
  return status;
}
