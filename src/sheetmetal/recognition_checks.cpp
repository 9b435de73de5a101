/*
 * Tests whether faces and edges of a thin solid form a bend, and corrects edge geometry or layer
 * attributes that stand in the way. The checks start on one layer, cross the thickness to an
 * opposite edge or an other-layer face, and compare the neighbours found there. In the bend region
 * check a nonzero return with *ok 0 is a plain no, while a return of 0 is a failed query. The
 * state shared between steps is the body itself: thickness marks set early in that check steer its
 * later neighbour searches, and its edge repairs run last, once the region has passed.
 */
#include "sheetmetal/recognition_checks.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/face_normals.h"
#include "diagnostics/services.h"
#include "kernelaccess/model_checks.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/other_layer_pick.h"
#include "sheetmetal/recognition_marks.h"
#include "sheetmetal/recognition_pairing.h"
#include "sheetmetal/sm_distances.h"

namespace {

// A line direction against an edge's chord, and the precision under which an edge counts as
// lying on its line.
constexpr double kChordAlong = 100 * tw::kParallelTolerance;
constexpr double kTightPrecision = tw::kLinearTolerance;
// Opposed plane normals, and a topological against a surface distance.
constexpr double kOpposed = tw::kLinearTolerance;
constexpr double kDistancesAgree = tw::kPointTolerance;
// Tolerance asked of both range queries, a tenth of kDistancesAgree, so that their own error stays
// small against the 1e-5 by which the two distances are compared.
constexpr double kRangeTolerance = 0.1 * tw::kPointTolerance;
// Starting value of the nearest distance; a face at this distance or beyond is not found.
constexpr double kFarAway = 1e6;

bool IsSMFaceOrBend(int face) {
  return TWSMHasSMFaceAttribute(face, nullptr) || TWSMHasSMBendAttribute(face, nullptr);
}

// Also false when the neighbours of a cannot be listed, so callers treat a failed query as not
// touching.
bool Adjacent(int a, int b) {
  TAG_LIST near;
  return TWSMGetAdjacentFaces(a, &near) && near.find(b) >= 0;
}

bool PointOf(int vertex, TWPoint3 *p) {
  int point = 0;
  QZ_POINT_sf_t sf{};
  if (QZ_VERTEX_ask_point(vertex, &point) || !point || QZ_POINT_ask(point, &sf)) return false;
  *p = TWPointFrom(sf.position);
  return true;
}

// Old geometry of an edge and its two vertices, attached again when a repair fails half way.
struct EdgeGeometry {
  int edge = 0;
  int vertices[2] = {0, 0};
  int curve = 0;
  int points[2] = {0, 0};
  // Puts the points back before the curve, the order the repair uses too. The old tags are still
  // there to attach because the repair detaches the old geometry without deleting it.
  void Restore() const {
    const QZ_tag_t e[1] = {edge}, c[1] = {curve};
    const QZ_tag_t v[2] = {vertices[0], vertices[1]}, p[2] = {points[0], points[1]};
    if (QZ_VERTEX_attach_points(2, v, p) || QZ_EDGE_attach_curves(1, e, c))
      TWPrintMessage("TWSMRepairLinearEdgeGeometry: the edge's old geometry could not be put back\n");
  }
};

// Each edge with an opposite edge found, and that edge, put onto their faces' lines; an edge
// whose repair cannot be made keeps its geometry and the recognition goes on.
void RepairEdges(const TAG_LIST &edges) {
  for (int e : edges.to_vector()) {
    int opposite = 0;
    // An edge without an opposite is passed over. The two repairs are independent: one edge may
    // move while the other keeps its geometry.
    if (TWSMFindOppositeLinearEdgeByPicking(e, &opposite) && opposite) {
      (void)TWSMRepairLinearEdgeGeometry(e);
      (void)TWSMRepairLinearEdgeGeometry(opposite);
    }
  }
}

}  // namespace

int TWSMFindCommonEdgesBetweenEntities(int entityA, int entityB, TAG_LIST *edges) {
  TAG_LIST a, b;
  a.add(entityA);
  b.add(entityB);
  return TWSMFindCommonEdgesBetweenTagLists(a, b, edges);
}

int TWSMIsEdgeAtBendEdge(int body, int edge) {
  int vertices[2] = {0, 0};
  // A closed edge has no vertices, hence no ends to test, and the answer is 0.
  if (QZ_EDGE_ask_vertices(edge, vertices) || !vertices[0]) return 0;
  for (int v : vertices) {
    bool ok = true;
    int attributed = 0;
    for (int f : TWAskKernelList(QZ_VERTEX_ask_faces, v, &ok)) attributed += IsSMFaceOrBend(f) ? 1 : 0;
    // Exactly two is required at both ends, so a vertex with one attributed face or with three
    // rules the edge out.
    if (!ok || attributed != 2) return 0;
  }
  bool ok = true;
  // The search runs over the whole body, so the bend edge on the same line need not touch the edge
  // asked about.
  for (int e : TWAskKernelList(QZ_BODY_ask_edges, body, &ok))
    if (TWSMHasSMBendAttribute(e, nullptr) && TWSMAreLinearEdgesCollinear(e, edge)) return 1;
  return 0;
}

int TWSMRepairLinearEdgeGeometry(int edge) {
  EdgeGeometry old{.edge = edge};
  QZ_class_t curveClass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  double precision = 0;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &old.curve, &curveClass, ends, &interval, &sense) ||
      QZ_EDGE_ask_precision(edge, &precision))
    return 0;
  bool ok = true;
  const std::vector<int> faces = TWAskKernelList(QZ_EDGE_ask_faces, edge, &ok);
  // An edge with one face, or with more than two, gives no single pair of surfaces to intersect.
  if (!ok || faces.size() != 2) return 0;
  int surfaces[2] = {0, 0};
  if (QZ_FACE_ask_surf(faces[0], &surfaces[0]) || QZ_FACE_ask_surf(faces[1], &surfaces[1])) return 0;
  TWKernelArray<int> curves, types;
  TWKernelArray<QZ_INTERVAL_t> intervals;
  // The line is taken from the unbounded surfaces, so it does not depend on where the edge lies
  // now. A failed intersection is reported as left alone, not as a failure.
  if (QZ_SURF_intersect_surf(surfaces[0], surfaces[1], nullptr, curves.count_out(), curves.out(), intervals.out(),
                             types.out()))
    return 1;
  // Deletes the intersection curves on every way out, apart from the one in kept. While kept is 0
  // all of them go, which covers the early returns. It is declared after curves and so is
  // destroyed first, while the array can still be read.
  struct DropOthers {
    TWKernelArray<int> &c;
    int kept = 0;
    ~DropOthers() {
      for (int i = 0; i < c.count(); ++i)
        if (c[i] != kept) TWDeleteScratch(c[i]);
    }
  } drop{curves};
  QZ_class_t lineClass = 0;
  // A plane cutting a cylinder parallel to its axis gives two lines, for example; nothing here
  // chooses between them, so such an edge stays as it is.
  if (curves.count() != 1 || QZ_ENTITY_ask_class(curves[0], &lineClass) || lineClass != QZ_CLASS_line) return 1;
  QZ_LINE_sf_t line{};
  TWPoint3 a{}, b{};
  if (QZ_LINE_ask(curves[0], &line) || QZ_EDGE_ask_vertices(edge, old.vertices) || !old.vertices[0] ||
      QZ_VERTEX_ask_point(old.vertices[0], &old.points[0]) || QZ_VERTEX_ask_point(old.vertices[1], &old.points[1]) ||
      !PointOf(old.vertices[0], &a) || !PointOf(old.vertices[1], &b))
    return 0;
  const TWDirection3 d = TWUnit(TWVectorFrom(line.basis_set.axis)), u = TWUnit(b - a);
  // The absolute value makes the line's direction irrelevant. For unit vectors 1 - cos(x) is about
  // x * x / 2, so the limit of 1e-9 lets through a tilt of about 4.5e-5 radians. This compares
  // directions alone, not the distance between chord and line.
  if (std::fabs(1.0 - std::fabs(TWDot(d, u))) <= kChordAlong &&
      (precision <= kTightPrecision || curveClass == QZ_CLASS_line))
    return 1;
  double nearest[2][3];
  // Both target positions are worked out before anything is detached, so a failure here leaves the
  // edge untouched.
  for (int i = 0; i < 2; ++i) {
    const TWPoint3 p = i == 0 ? a : b;
    if (TWGetClosestPointOnGeom(curves[0], p.x, p.y, p.z, nearest[i]) != TW_OK) return 0;
  }
  const QZ_tag_t topols[3] = {old.vertices[0], old.vertices[1], edge};
  // From here on the edge and its vertices are without geometry, so a later failure has to go
  // through Restore before returning.
  if (QZ_TOPOL_detach_geom(3, topols)) return 0;
  int points[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    QZ_POINT_sf_t sf{};
    sf.position = TWToKernel(nearest[i]);
    if (QZ_POINT_create(&sf, &points[i])) {
      old.Restore();
      return 0;
    }
  }
  const QZ_tag_t v[2] = {old.vertices[0], old.vertices[1]}, p[2] = {points[0], points[1]};
  const QZ_tag_t e[1] = {edge}, c[1] = {curves[0]};
  if (QZ_VERTEX_attach_points(2, v, p) || QZ_EDGE_attach_curves(1, e, c)) {
    old.Restore();
    return 0;
  }
  // The line now belongs to the edge; without this the guard would delete it on return.
  drop.kept = curves[0];
  return 1;
}

// Adds to the four lists without clearing them, so entries the caller put in beforehand take part
// in the tests below. Thickness marks set on the way stay even when *ok ends up 0 or the call
// fails.
int TWSMCollectBendRegionSides(int face, int bend, int *ok, TAG_LIST *side1, TAG_LIST *side2, TAG_LIST *extraCurved,
                               TAG_LIST *tangent, int mode) {
  if (!ok || !side1 || !side2 || !extraCurved || !tangent) return 0;
  *ok = 1;
  side1->add(face);
  int e0 = 0;
  if (TWSMFindCommonEdgeOfFaces(face, bend, &e0) != TW_OK || !e0) return 0;
  TAG_LIST outer;
  int kind = 0;
  // The surface kind is not used further; asking for it makes the call fail for a face whose kind
  // cannot be had.
  if (!TWSMGetOuterLinearEdgesOfFace(bend, &outer) || !TWSMGetBendSurfaceKind(bend, &kind)) return 0;
  const bool facePlanar = TWVYIsPlanar(face);
  for (int e : outer.to_vector()) {
    const int n = TWSMGetOtherFaceOfEdge(e, bend);
    if (!n) return 0;
    int isTangent = 0;
    if (!TWSMAreFacesTangentAlongEdge(n, bend, e, &isTangent)) return 0;
    // A planar neighbour at an angle to the bend is the cut side of the sheet. Marking it now
    // keeps it out of the unmarked-neighbour searches that mode makes further down.
    if (TWVYIsPlanar(n) && facePlanar && !isTangent) {
      if (!TWSMMarkThicknessFace(n)) return 0;
    } else if (isTangent && mode && TWVYIsPlanar(n) && facePlanar) {
      // The old recognition keeps only the tangent flanges that face another way than the face.
      int coincide = 0;
      if (!TWSMFaceNormalsCoincide(n, face, &coincide)) return 0;
      if (!coincide) tangent->add(n);
    } else if (isTangent && n != face) {
      tangent->add(n);
    }
  }
  side2->add(bend);
  if (mode) {
    // Looks two steps out from a tangent face: a curved face u next to it joins side 2 when one of
    // u's own unmarked neighbours is in side 1. The bend itself is skipped, being in side 2
    // already.
    for (int t : tangent->to_vector()) {
      TAG_LIST around;
      if (!TWSMGetUnmarkedNeighbourFaces(t, &around)) return 0;
      for (int u : around.to_vector()) {
        if (u == bend || TWVYIsPlanar(u)) continue;
        TAG_LIST second;
        if (!TWSMGetUnmarkedNeighbourFaces(u, &second)) return 0;
        for (int w : second.to_vector())
          if (side1->find(w) >= 0) side2->add(u);
      }
    }
  }
  // This function adds one face to side 1, so the shortcut applies when the caller had already put
  // another there. It returns before the checks across the thickness and before the edge repairs.
  if (side1->valid_count() >= 2 && side2->valid_count() >= 2) return 1;
  TAG_LIST common;
  if (TWSMFindCommonEdgesBetweenTagLists(*side1, *side2, &common) < 0) return 0;
  for (int e : common.to_vector()) {
    int opposite = 0;
    if (!TWSMFindOppositeLinearEdgeByPicking(e, &opposite)) return 0;
    // A bend needs a matching edge on the other layer; without one the question is answered with
    // no, which is not a failure.
    if (!opposite) {
      *ok = 0;
      return 1;
    }
    bool listed = true;
    int bare = 0;
    // Of the faces at the opposite edge, the one that carries no face or bend attribute is of
    // interest; if there are several, the last listed is used.
    for (int f : TWAskKernelList(QZ_EDGE_ask_faces, opposite, &listed))
      if (!IsSMFaceOrBend(f)) bare = f;
    if (!listed) return 0;
    if (bare && !TWVYIsPlanar(bare)) extraCurved->add(bare);
  }
  int body = 0, otherBend = 0;
  double t = 0;
  if (QZ_FACE_ask_body(bend, &body) || !TWSMPickOtherLayerFaceNew(body, bend, &otherBend, &t) || !otherBend) {
    *ok = 0;
    return 1;
  }
  TAG_LIST aroundBend, aroundOther;
  if (!TWSMGetAdjacentFaces(bend, &aroundBend) || !TWSMGetAdjacentFaces(otherBend, &aroundOther)) return 0;
  // Neighbours of the bend, apart from unattributed planes and faces already sorted into side 1 or
  // tangent, must reach the other layer: x has to touch the other bend face, be one of its
  // neighbours, or touch one of them. A single face that does not ends the search with *ok 0.
  for (int x : aroundBend.to_vector()) {
    if ((TWVYIsPlanar(x) && !TWSMHasSMFaceAttribute(x, nullptr)) || side1->find(x) >= 0 || tangent->find(x) >= 0)
      continue;
    bool touches = Adjacent(x, otherBend);
    for (int y : aroundOther.to_vector()) touches = touches || x == y || Adjacent(x, y);
    if (!touches) {
      *ok = 0;
      return 1;
    }
  }
  // Edges are moved after the last check, so an answer of no leaves the geometry as it was.
  RepairEdges(common);
  if (tangent->valid_count() > 0) {
    TAG_LIST far;
    if (TWSMFindCommonEdgesBetweenTagLists(*tangent, *side2, &far) < 0) return 0;
    RepairEdges(far);
  }
  return 1;
}

int TWSMRepairLayerPairAtBend(int body, int faceP, int faceQ, int bendSide, TAG_LIST *edges1, TAG_LIST *edges2,
                              int *ok, int *repaired) {
  if (!edges1 || !edges2 || !ok || !repaired) return TW_E_FAIL;
  *ok = 1;
  *repaired = 0;
  int status = TWSMFindCommonEdgesBetweenEntities(faceP, bendSide, edges1);
  // Without a common edge there is nothing to examine, and *ok stays 1.
  if (status < 0 || edges1->valid_count() == 0) return status;
  int otherSide = 0;
  double t = 0;
  if (!TWSMPickOtherLayerFaceNew(body, bendSide, &otherSide, &t)) return status;
  if (!otherSide) {
    *ok = 0;
    return status;
  }
  status = TWSMFindCommonEdgesOfLayerGroups(faceP, bendSide, faceQ, otherSide, edges2);
  if (status < 0) return status;
  if (edges2->valid_count() == 0) {
    *ok = 0;
    return status;
  }
  const int first = edges1->to_vector().front();
  int firstKind = 0;
  if (TWFindEdgeConvexity(first, &firstKind) != TW_OK) return TW_E_FAIL;
  // Across the thickness a bend is convex on one layer and concave on the other. An edge with the
  // convexity of the first edge of edges1 therefore cannot be its counterpart and is dropped.
  for (int e : edges2->to_vector()) {
    int kind = 0;
    if (TWFindEdgeConvexity(e, &kind) != TW_OK) return TW_E_FAIL;
    if (kind == firstKind) edges2->remove(e);
  }
  int fin = 0;
  // Looks at the edges before and after the first sharp edge in P's loop. A straight one is
  // accepted without a test; at a curved one the face across must also touch Q, that is, span the
  // thickness.
  if (TWSMGetFinOfEdgeOnFace(first, faceP, &fin) == TW_OK && fin) {
    int previous = 0, next = 0;
    if (QZ_FIN_ask_previous_in_loop(fin, &previous) || QZ_FIN_ask_next_in_loop(fin, &next)) return TW_E_FAIL;
    for (int f : {previous, next}) {
      int e = 0;
      if (QZ_FIN_ask_edge(f, &e)) return TW_E_FAIL;
      if (TWVYIsLinearEdge(e)) continue;
      const int across = TWSMGetOtherFaceOfEdge(e, faceP);
      if (!across || !Adjacent(across, faceQ)) {
        *ok = 0;
        return status;
      }
    }
  }
  // Searches both faces for a bend edge without the outer flag that is related to a different edge
  // of either list. One hit is enough to have the pair rebuilt.
  for (int face : {faceP, faceQ}) {
    bool listed = true;
    for (int x : TWAskKernelList(QZ_FACE_ask_edges, face, &listed)) {
      if (!TWSMHasSMBendAttribute(x, nullptr)) continue;
      int props = 0;
      if (TWSMGetSMProps(x, &props) < 0) return TW_E_FAIL;
      if (props & TWSMFABPropOuter) continue;
      for (const TAG_LIST *list : {static_cast<const TAG_LIST *>(edges1), static_cast<const TAG_LIST *>(edges2)})
        for (int y : list->to_vector())
          if (y != x && TWSMIsEdgeAmongEntityEdges(x, y)) *repaired = 1;
    }
    if (!listed) return TW_E_FAIL;
  }
  if (!*repaired) return status;
  *ok = 0;
  // Old attributes must go before the new pair is placed: TWSMPlaceLayerPairAttributes returns
  // early when its second face still has one, and the two faces would then not be linked by ids. P
  // becomes layer 1 and Q layer 2.
  for (int face : {faceP, faceQ}) {
    bool listed = true;
    for (int x : TWAskKernelList(QZ_FACE_ask_edges, face, &listed))
      if (TWSMHasSMBendAttribute(x, nullptr) && !TWSMDeleteSMFABAttribute(x)) return TW_E_FAIL;
    if (!listed) return TW_E_FAIL;
  }
  if (!TWSMDeleteSMFABAttribute(faceP) || !TWSMDeleteSMFABAttribute(faceQ)) return TW_E_FAIL;
  return TWSMPlaceLayerPairAttributes(faceP, faceQ) ? TW_OK : TW_E_FAIL;
}

int TWSMFindNearestOpposedFace(int face, int *otherFace, double *distance) {
  if (!otherFace || !distance) return 0;
  int body = 0, surface = 0;
  if (QZ_FACE_ask_body(face, &body) || QZ_FACE_ask_surf(face, &surface)) return 0;
  const bool planar = TWVYIsPlanar(face);
  double n[3];
  if (planar && !TWGetFaceNormalAtPoint(face, nullptr, n)) return 0;
  // Planes and cylinders are handled; other surfaces end with 0.
  if (!planar && !TWSMFaceIsCylinder(face)) return 0;
  bool ok = true;
  double best = kFarAway;
  int found = 0;
  for (int f : TWAskKernelList(QZ_BODY_ask_faces, body, &ok)) {
    if (f == face) continue;
    int s = 0;
    if (QZ_FACE_ask_surf(f, &s)) return 0;
    if (planar) {
      double m[3];
      if (!TWVYIsPlanar(f) || !TWGetFaceNormalAtPoint(f, nullptr, m)) continue;
      // Unit normals pointing exactly at or away from each other have the dot product -1, so the
      // sum is 0 for opposed faces and 2 for faces looking the same way.
      if (std::fabs(TWDot(TWVectorFrom(n), TWVectorFrom(m)) + 1.0) >= kOpposed) continue;
    } else if (!TWSMFaceIsCylinder(f) || !TWSMAreCylindersCoaxial(surface, s)) {
      continue;
    }
    QZ_range_o_t options{};
    options.o_t_version = 2;
    options.tolerance = kRangeTolerance;
    options.have_tolerance = QZ_LOGICAL_true;
    QZ_range_r_t topological{}, geometric{};
    if (QZ_TOPOL_range(face, f, &options, &topological) || QZ_GEOM_range(surface, s, &options, &geometric)) return 0;
    if (topological.result != QZ_range_result_found_c || geometric.result != QZ_range_result_found_c) continue;
    // The distances agree when the faces really lie over each other. Two parallel planes 2 apart
    // whose faces are also shifted 3 sideways past each other have a surface distance of 2 but a
    // face distance of about 3.61, and are rejected. Of equally near faces the first listed wins.
    if (std::fabs(topological.distance - geometric.distance) < kDistancesAgree && topological.distance < best) {
      best = topological.distance;
      found = f;
    }
  }
  // An incomplete face list gives 0 even if a candidate was found, since a nearer face might not
  // have been listed.
  if (!ok || !found) return 0;
  *otherFace = found;
  *distance = best;
  return 1;
}
