/*
 * Answers questions about the faces, edges and vertices round a corner by walking kernel topology
 * and testing attributes, and at the end moves one face of a tool body. No state is kept between
 * calls: ids go in, and results come back through pointers, arrays or a tag list. Most functions
 * return a status, but two return 1 or 0 as the answer itself, and the gap test puts its answer in
 * a struct, so a return value has to be read by its own function's rule. The list collectors may
 * already have added faces when a later step fails.
 */
#include "closecorner/corner_toolbox.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "closecorner/corner_control_2.h"
#include "closecorner/corner_topology.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/model_checks.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/sm_queries.h"

using namespace twcc;

namespace {

constexpr double kVertexAtPoint = 6e-7;
constexpr double kFacesAlong = 1e-6;
constexpr double kGapLow = 1e-7;
// A gap made exactly 1e-5 measures a few ulps either side of it at part coordinates of some 100.
constexpr double kGapHighSlack = 1e-12;

bool EndPoints(int edge, TWPoint3 *start, TWPoint3 *end) {
  double s[3], e[3];
  if (!TW_EDGE_ask_end_points(edge, s, e)) return false;
  *start = Pt(s), *end = Pt(e);
  return true;
}

}  // namespace

int TWSMGetCornerEdgeDirections(int face, TWPoint3 p, TWDirection3 directions[2]) {
  TWKernelArray<QZ_tag_t> vertices;
  if (QZ_FACE_ask_vertices(face, vertices.count_out(), vertices.out())) return TW_E_FAIL;
  int corner = 0;
  for (QZ_tag_t v : vertices) {
    TWPoint3 q{};
    if (VertexPoint(v, &q) && TWMathLength(TWMathPointDifference(q, p)) < kVertexAtPoint) {
      corner = v;
      break;
    }
  }
  if (!corner) return TW_E_FAIL;
  int edges[2] = {0, 0}, n = 0;
  TAG_LIST all = Related(corner, TWEdgeClass);
  // The search stops at the first two edges that belong to the face; fewer than two leave no
  // corner to describe, and the call fails.
  for (int i = 0; i < all.count() && n < 2; ++i)
    if (all[i] && TWSMIsFaceOfEdge(all[i], face)) edges[n++] = all[i];
  if (n < 2) return TW_E_FAIL;
  for (int i = 0; i < 2; ++i) {
    TWPoint3 s{}, e{};
    if (!EndPoints(edges[i], &s, &e)) return TW_E_FAIL;
    // The end that is not p is the far one, so d points from it into the corner. With p = s = (0,
    // 0, 0) and e = (2, 0, 0), far is e and d is (-2, 0, 0).
    const TWPoint3 far = TWMathPointsEqual(s, p) ? e : s;
    const TWVector3 d = TWMathPointDifference(p, far);
    TWSMGetSnappedUnitVector(&directions[i], &d);
  }
  return 0;
}

int TWSMFindCornerVertexOfFaces(int f, int a, int b, int *vertex) {
  TWKernelArray<QZ_tag_t> withA, withB;
  if (QZ_FACE_find_edges_common(f, a, withA.count_out(), withA.out()) || withA.count() == 0 ||
      QZ_FACE_find_edges_common(f, b, withB.count_out(), withB.out()) || withB.count() == 0)
    return TW_E_FAIL;
  TWPoint3 p0{}, q0{}, p1{}, q1{};
  if (!TWSMGetEdgeVertexPoints(withA[0], &p0, &q0) || !TWSMGetEdgeVertexPoints(withB[0], &p1, &q1)) return TW_E_FAIL;
  double x[3] = {0, 0, 0};
  // Starts as failed, so x counts as a point only once the intersection has cleared the flag.
  int failed = 1;
  TWSMIntersectLines2D({.p0 = p0, .q0 = q0, .p1 = p1, .q1 = q1, .out = x, .failed = &failed});
  if (failed) return TW_E_FAIL;
  TWKernelArray<QZ_tag_t> vertices;
  if (QZ_FACE_ask_vertices(f, vertices.count_out(), vertices.out())) return TW_E_FAIL;
  *vertex = 0;
  // The lines may also cross away from the face's corners; a crossing that matches no vertex of f
  // is a failure, not a new point.
  for (QZ_tag_t v : vertices) {
    TWPoint3 q{};
    if (VertexPoint(v, &q) && TWMathPointsEqual(q, Pt(x))) {
      *vertex = v;
      break;
    }
  }
  if (!*vertex) return TW_E_FAIL;
  const auto holdsOneOf = [](const TAG_LIST &chain, const TWKernelArray<QZ_tag_t> &edges) {
    for (QZ_tag_t e : edges)
      if (chain.find(e) >= 0) return true;
    return false;
  };
  bool passed = false;
  TAG_LIST edges = Related(*vertex, TWEdgeClass);
  for (int i = 0; i < edges.count(); ++i) {
    const int e = edges[i];
    if (!e || !TWSMIsFaceOfEdge(e, f)) continue;
    TAG_LIST chain;
    chain.add(e);
    if (const int status = TWSMCollectConnectedLinearEdges(e, &chain); status < 0) return status;
    // Once one chain has matched, later edges can no longer fail the check; an unmatched chain
    // before that ends the call.
    if (holdsOneOf(chain, withA) || (!passed && holdsOneOf(chain, withB))) passed = true;
    else if (!passed) return TW_E_FAIL;
  }
  return 0;
}

int TWSMFindCornerSideFaces(int cornerEdge, int faces[2]) {
  CCloseCornerControl_2 control;
  control.CornerEdge = cornerEdge;
  // CornerEdge has to be set first, since the setup starts from it and the side faces are read
  // afterwards. The qualified name calls this class's own version, without virtual dispatch.
  if (control.CCloseCornerControl_2::SetupDataMemberThroughCornerEdge() < 0) return TW_E_FAIL;
  faces[0] = control.SideFaceA;
  faces[1] = control.SideFaceB;
  return 0;
}

int TWSMCollectBendEndFaces(int cornerEdge, int baseFace, int bend, TAG_LIST *out) {
  int bendLine = 0;
  if (TWSMFindCommonEdgeOfFaces(baseFace, bend, &bendLine)) return TW_E_FAIL;
  TWPoint3 s{}, e{};
  if (!EndPoints(bendLine, &s, &e)) return TW_E_FAIL;
  const TWVector3 along = Unit(TWMathPointDifference(e, s));
  int faces[2] = {0, 0};
  if (!TwoFaces(cornerEdge, faces)) return TW_E_FAIL;
  int start = 0, previous = 0;
  // A face of the corner edge that passes the bend test is preferred as the start. Failing that,
  // the next loop takes one whose common edge with the base face is collinear with the bend line.
  // The edge's other face becomes previous, so the walk leaves the corner instead of crossing it.
  for (int i = 0; i < 2 && !start; ++i)
    if (TWSMIsFaceOfEntity(bend, faces[i])) start = faces[i], previous = faces[1 - i];
  for (int i = 0; i < 2 && !start; ++i) {
    int common = 0;
    if (TWSMFindCommonEdgeOfFaces(faces[i], baseFace, &common) == 0 && TWSMAreLinearEdgesCollinear(common, bendLine))
      start = faces[i], previous = faces[1 - i];
  }
  if (!start) return TW_E_FAIL;
  for (int current = start;;) {
    // A start found through the collinear edge may fail this test; it is then passed over, and the
    // walk still goes on to its neighbour.
    if (TWSMIsFaceOfEntity(bend, current)) {
      TWVector3 n{};
      // Walls that run along the bend line are left out: their normal is square to it and the
      // product is 0, while a face square to the line gives 1 and is added. A face whose normal
      // cannot be read is added too.
      if (!TWGetFaceUnitNormal(current, &n) || std::fabs(TWDot(Unit(n), along)) >= tw::kLinearTolerance)
        out->add(current);
    }
    TAG_LIST neighbours;
    if (!Related(current, TWFaceClass, &neighbours)) return TW_E_FAIL;
    int next = 0;
    for (int i = 0; i < neighbours.count() && !next; ++i) {
      const int g = neighbours[i];
      // Faces already in out are not entered again, so whatever the caller left in the list also
      // steers the walk.
      if (g && IsNonSMFace(g) && g != previous && out->find(g) < 0) next = g;
    }
    if (!next || next == start || !TWSMIsFaceOfEntity(bend, next)) break;
    previous = current;
    current = next;
  }
  return 0;
}

int TWSMCollectSectionFacesOfSheet(int entity, int count, const int *faces, TAG_LIST *out) {
  TAG_LIST mine;
  if (!Related(entity, TWFaceClass, &mine)) return TW_E_FAIL;
  for (int k = 0; k < mine.count(); ++k) {
    const int g = mine[k];
    TWVector3 ng{};
    // An unreadable normal on the entity's own face skips that face, whereas one on a given face
    // fails the whole call.
    if (!g || !TWGetFaceUnitNormal(g, &ng)) continue;
    for (int i = 0; i < count; ++i) {
      TWVector3 ni{};
      if (!TWGetFaceUnitNormal(faces[i], &ni)) return TW_E_FAIL;
      // The sign matters: equal normals give 1 - 1 = 0 and pass, opposite ones give 1 + 1 = 2 and
      // are refused.
      if (std::fabs(1 - TWDot(Unit(ng), Unit(ni))) >= tw::kLinearTolerance) continue;
      TWKernelArray<QZ_tag_t> vertices;
      if (QZ_FACE_ask_vertices(g, vertices.count_out(), vertices.out())) return TW_E_FAIL;
      if (vertices.count() == 0) continue;
      TWPoint3 p{};
      if (!VertexPoint(vertices[0], &p)) return TW_E_FAIL;
      // One vertex stands for the whole face, so a face that only starts inside faces[i] is taken
      // as well. Leaving the loop at the first match keeps g from being added once per matching
      // face.
      if (TWSMFaceContainsPoint(p.x, p.y, p.z, faces[i])) {
        out->add(g);
        break;
      }
    }
  }
  return 0;
}

int TWSMCollectFacesAlongCornerEdge(int face, int edge, TAG_LIST *out) {
  int fin = 0;
  if (TWSMGetFinOfEdgeOnFace(edge, face, &fin) || !fin) return TW_E_FAIL;
  const auto edgeOf = [](int f) {
    QZ_tag_t e = 0;
    return QZ_FIN_ask_edge(f, &e) ? 0 : e;
  };
  QZ_tag_t next = 0, previous = 0;
  if (QZ_FIN_ask_next_in_loop(fin, &next) || QZ_FIN_ask_previous_in_loop(fin, &previous)) return TW_E_FAIL;
  bool backwards = false;
  // The curved run lies on the side away from the straight neighbour. A straight next edge sends
  // the walk backwards; otherwise the previous edge must be linear and the walk goes forwards. An
  // edge with neither has no end to start from and fails.
  if (const int e = edgeOf(next); e && TWSMIsEdgeStraight(e)) backwards = true;
  else if (const int p = edgeOf(previous); !p || !TWVYIsLinearEdge(p)) return TW_E_FAIL;
  // A straight start edge has no curved run, so nothing is added and the call still succeeds.
  if (TWSMIsEdgeStraight(edge)) return 0;
  for (int current = edge, f = fin;;) {
    int across = 0;
    if (!TWSMFindOtherFaceAcrossEdge(face, current, &across) || !across) return TW_E_FAIL;
    out->add(across);
    QZ_tag_t step = 0;
    if ((backwards ? QZ_FIN_ask_previous_in_loop(f, &step) : QZ_FIN_ask_next_in_loop(f, &step)) || !step) return TW_E_FAIL;
    f = step;
    current = edgeOf(f);
    if (!current) return TW_E_FAIL;
    // The run ends before the next straight edge, whose face is not added; meeting the start edge
    // again ends a loop that has come full circle.
    if (TWSMIsEdgeStraight(current) || current == edge) return 0;
  }
}

// Follows a chain of neighbours: from a to its first bend, to the first sheet-metal face beyond
// it, to the other bends of that face, and to their end faces, one of which must border b. Just
// the first match is followed in the first two steps, so the order of the neighbour lists can
// decide the answer.
int TWSMIsFaceNextToSecondBendEnd(int a, int b) {
  const auto firstWhere = [](int face, auto &&pred) {
    TAG_LIST n = Related(face, TWFaceClass);
    for (int i = 0; i < n.count(); ++i)
      if (n[i] && pred(n[i])) return n[i];
    return 0;
  };
  const int c1 = firstWhere(a, [](int f) { return TWSMHasSMBendAttribute(f, nullptr) != 0; });
  if (!c1) return 0;
  const int d = firstWhere(c1, [&](int f) { return f != a && TWSMHasSMFaceAttribute(f, nullptr); });
  if (!d) return 0;
  TAG_LIST nextToB = Related(b, TWFaceClass), bends = Related(d, TWFaceClass);
  for (int i = 0; i < bends.count(); ++i) {
    const int c2 = bends[i];
    if (!c2 || c2 == c1 || !TWSMHasSMBendAttribute(c2, nullptr)) continue;
    TAG_LIST ends = Related(c2, TWFaceClass);
    for (int k = 0; k < ends.count(); ++k)
      if (ends[k] && IsNonSMFace(ends[k]) && nextToB.find(ends[k]) >= 0) return 1;
  }
  return 0;
}

int TWSMGetPlaneToLineDistance(int face, int edge, double *distance) {
  QZ_tag_t surf = 0, curve = 0;
  TWVector3 n{};
  TWPoint3 s{}, e{};
  if (SurfaceClass(face) != QZ_CLASS_plane || QZ_FACE_ask_surf(face, &surf) || !TWGetFaceUnitNormal(face, &n) ||
      QZ_EDGE_ask_curve(edge, &curve) || !curve || !TWSMIsCurveEffectivelyLinear(curve) ||
      !TWSMGetEdgeVertexPoints(edge, &s, &e))
    return 0;
  // The product is the sine of the line's tilt against the plane: 0 when parallel, 0.5 at 30
  // degrees, which returns 0.
  if (std::fabs(TWDot(Unit(n), Unit(TWMathPointDifference(e, s)))) > tw::kLinearTolerance) return 0;
  QZ_range_r_t range{};
  // The range is taken between the surface and the curve, not the face and the edge, so their
  // trimmed extents do not limit the distance.
  if (QZ_GEOM_range(surf, curve, nullptr, &range) || range.result != QZ_range_result_found_c) return 0;
  *distance = range.distance;
  return 1;
}

// Works outwards from the concave edge: side faces, inner bends and end faces first, then flange
// and far faces, then the two distances. An early return of 0 can leave the struct partly filled,
// so its arrays mean something only when found is 1.
int TWSMDetectClosedCornerGap(int edge, TWSMClosedCornerGap *gap) {
  *gap = TWSMClosedCornerGap{};
  int convexity = 0, faces[2] = {0, 0};
  if (!TWVYIsLinearEdge(edge) || TWFindEdgeConvexity(edge, &convexity) || convexity != TWConvexityConcave || !TwoFaces(edge, faces) ||
      TWSMHasSMLayerFaceAttribute(faces[0], nullptr) || TWSMHasSMLayerFaceAttribute(faces[1], nullptr))
    return 0;
  for (int i = 0; i < 2; ++i) {
    const int side = faces[i];
    gap->sideFaces[i] = side;
    TAG_LIST n = Related(side, TWFaceClass);
    if (n.valid_count() != 4) return 0;
    TWVector3 sideNormal{};
    if (!TWGetFaceUnitNormal(side, &sideNormal)) return 0;
    bool outer = false;
    for (int k = 0; k < n.count(); ++k) {
      const int g = n[k];
      if (!g) continue;
      if (TWSMHasSMBendAttribute(g, nullptr)) {
        int props = 0;
        if (const int status = TWSMGetSMProps(g, &props); status < 0) return status;
        if (props & 0x2) gap->innerBends[i] = g;
        if (props & 0x4) outer = true;
      } else if (g != faces[1 - i] && TWVYIsPlanar(g)) {
        TWVector3 gn{};
        // The end face is the planar neighbour square to the side face; the opposite side face was
        // excluded above, as it meets this one at the concave edge.
        if (TWGetFaceUnitNormal(g, &gn) && std::fabs(TWDot(Unit(gn), Unit(sideNormal))) < tw::kPointTolerance)
          gap->endFaces[i] = g;
      }
    }
    if (!gap->innerBends[i] || !outer || !gap->endFaces[i]) return 0;
  }
  int layer0 = 0;
  if (const int status = TWSMGetSMLayer(gap->innerBends[0], &layer0); status < 0) return status;
  for (int i = 0; i < 2; ++i) {
    TAG_LIST n = Related(gap->endFaces[i], TWFaceClass);
    if (n.valid_count() != 4) return 0;
    for (int k = 0; k < n.count(); ++k) {
      const int g = n[k];
      if (!g) continue;
      if (TWSMHasSMFaceAttribute(g, nullptr) && Touches(gap->innerBends[i], g) && g != gap->innerBends[i]) {
        int layer = 0;
        if (const int status = TWSMGetSMLayer(g, &layer); status < 0) return status;
        // Both flanges are compared with the layer of the first inner bend, so a corner whose
        // flange faces lie on different layers is not recognised.
        if (layer == layer0) gap->flangeFaces[i] = g;
      } else if (!TWSMHasSMLayerFaceAttribute(g, nullptr) && g != gap->sideFaces[i]) {
        gap->farFaces[i] = g;
      }
    }
    if (!gap->flangeFaces[i] || !gap->farFaces[i]) return 0;
  }
  for (int j = 0; j < 2; ++j) {
    int common = 0;
    double d = 0;
    // The distances are measured crosswise, from one flange's outer edge to the far face of the
    // other side, and both must lie in the range. A value of 5e-6 passes, while 5e-8 counts as no
    // gap.
    if (TWSMFindCommonEdgeOfFaces(gap->flangeFaces[j], gap->farFaces[j], &common) ||
        !TWSMGetPlaneToLineDistance(gap->farFaces[1 - j], common, &d) || d < kGapLow || d > tw::kPointTolerance + kGapHighSlack)
      return 0;
  }
  TAG_LIST n = Related(gap->innerBends[0], TWFaceClass);
  for (int k = 0; k < n.count(); ++k)
    if (n[k] && TWSMHasSMFaceAttribute(n[k], nullptr) && Touches(gap->innerBends[1], n[k])) {
      gap->face = n[k];
      gap->found = 1;
      break;
    }
  return 0;
}

int TWSMTranslateCornerBodyFaces(int body, TWVector3 v) {
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_faces(body, faces.count_out(), faces.out())) return TW_E_FAIL;
  // A body with another number of faces is left as it is and reported as success.
  if (faces.count() != 6) return 0;
  int chosen = 0;
  for (QZ_tag_t f : faces) {
    const int k = SurfaceClass(f);
    if (k == QZ_CLASS_plane || k == QZ_CLASS_cyl) continue;
    TWKernelArray<QZ_tag_t> vertices;
    TWPoint3 p{};
    double n[3];
    // The normal of a curved face changes from point to point, so it is read at the first vertex,
    // and a face without vertices fails the call.
    if (QZ_FACE_ask_vertices(f, vertices.count_out(), vertices.out()) || vertices.count() == 0 ||
        !VertexPoint(vertices[0], &p))
      return TW_E_FAIL;
    const double at[3] = {p.x, p.y, p.z};
    if (TWGetFaceNormalAtPoint(f, at, n) != 1) return TW_E_FAIL;
    // A face running along V (the tool's wrapped faces, whatever surface class the thicken gave
    // them) does not face along it, however the rounding falls.
    if (TWDot(Unit(Vec(n)), Unit(v)) > kFacesAlong) {
      chosen = f;
      break;
    }
  }
  if (!chosen) return 0;
  CTWScratchEntity move;
  // The test above used just the direction of v, but the move uses its length too: v = (0, 0, 2)
  // looks for a face along (0, 0, 1) and shifts it by 2.
  const QZ_VECTOR_t t{{v.x, v.y, v.z}};
  if (QZ_TRANSF_create_translation(&t, move.Out())) return TW_E_FAIL;
  const QZ_tag_t transform = move.Get(), face = chosen;
  return QZ_FACE_transform(1, &face, &transform, tw::kLinearTolerance, QZ_LOGICAL_false) ? TW_E_FAIL : 0;
}
