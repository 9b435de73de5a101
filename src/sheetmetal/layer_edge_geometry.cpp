/*
 * Answers questions about edges, faces and vertices of a sheet body by asking the kernel afresh on
 * each call, with no state kept in between. A face counts as a layer face when it carries the
 * layer attribute, and an edge between two faces without it runs through the thickness. The slicer
 * search builds on that: it collects the thickness edges at both ends of an edge and looks for a
 * way to join their far vertices. The functions towards the end deal with frames, unrolled angles
 * and edge classes.
 */
#include "sheetmetal/layer_edge_geometry.h"

#include <qz/qz.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "sheetmetal/edge_curve_queries.h"
#include "base/common.h"
#include "kernelaccess/face_normals.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/sm_queries.h"

namespace {

// A slice walk keeps to edges this close to its plane (100 times the linear tolerance).
constexpr double kInPlaneTolerance = 100 * tw::kLinearTolerance;
// Bounds a walk that might otherwise circle without arriving. The test comes before an edge is
// added, so a loop can reach 100 edges, or 101 with the closing thickness edge.
constexpr int kMaxSlicerLoopEdges = 99;
// For small angles 1 - cos(a) is about a * a / 2, so this limit corresponds to roughly 1.4e-6
// radians.
constexpr double kAngleSnapTolerance = 1e-12;  // applies to 1 - cos(angle), which is quadratic in the angle

bool VertexPoint(int vertex, TWPoint3 *p) {
  double c[3];
  if (TWGetVertexPoint(vertex, c) != 0) return false;
  *p = TWPointFrom(c);
  return true;
}

// The vertex's edges; ok false when they cannot be asked.
std::vector<int> VertexEdges(int vertex, bool *ok) {
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> orients;
  *ok = QZ_VERTEX_ask_oriented_edges(vertex, edges.count_out(), edges.out(), orients.out()) == QZ_ERROR_no_errors;
  // A failed query and a vertex without edges both give an empty list, so callers have to read ok
  // to tell them apart.
  return *ok ? edges.take() : std::vector<int>();
}

std::vector<int> EdgeFaces(int edge, bool *ok) { return TWAskKernelList(QZ_EDGE_ask_faces, edge, ok); }

// The edge's other vertex than v (0 for an edge that is closed or has no vertices).
int OtherVertex(int edge, int v) {
  // v is taken to be one of the ends; for a vertex that is not on the edge the answer is simply
  // the first end.
  QZ_tag_t ends[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, ends)) return 0;
  return ends[0] == v ? ends[1] : ends[0];
}

bool OnLayer(int face) { return TWSMHasSMLayerFaceAttribute(face, nullptr) != 0; }

// Step 4 of the slicer search: the candidate vertex nearest to either end of the edge moved
// across the sheet decides the fourth edge.
int PickFourthEdge(int edge, const TWPoint3 &pa, const TWPoint3 &pb, const std::vector<int> &candidates, int *fourthEdge,
                   TWSMSlicerPoints *points) {
  const int layerFace = TWSMGetLayerFaceOfEdge(edge);
  QZ_tag_t body = 0;
  double thickness = 0.0;
  if (!layerFace || QZ_FACE_ask_body(layerFace, &body) || TWSMGetPartThickness(body, &thickness) != 0)
    return TW_E_FAIL;
  const TWPoint3 ends[2] = {pa, pb};
  TWPoint3 moved[2]{};
  for (int k = 0; k < 2; ++k) {
    const double at[3] = {ends[k].x, ends[k].y, ends[k].z};
    double n[3];
    if (!TWGetFaceNormalAtPoint(layerFace, at, n)) return TW_E_FAIL;
    // The outward normal of a layer face points away from the sheet; the other layer lies behind.
    moved[k] = ends[k] - TWUnitOrUnchanged(TWVectorFrom(n)) * thickness;
  }
  // Both vertices of a candidate are measured against both moved ends, and the strict comparison
  // keeps the earlier one on a tie. The points then pair the unmoved end with the vertex found.
  // With a thickness of 2 and a layer normal of +z, an end at z = 0 is looked for at z = -2.
  double best = DBL_MAX;
  for (int candidate : candidates) {
    QZ_tag_t vertices[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(candidate, vertices)) return TW_E_FAIL;
    for (int v : vertices) {
      TWPoint3 p{};
      if (!v || !VertexPoint(v, &p)) continue;
      for (int k = 0; k < 2; ++k) {
        const double d = TWDistance(p, moved[k]);
        if (d < best) {
          best = d;
          *fourthEdge = candidate;
          points->first = ends[k];
          points->second = p;
        }
      }
    }
  }
  return TW_OK;
}

}  // namespace

int TWSMGetLayerFaceOfEdgeOrVertex(int entity, int *face, int *layer) {
  *face = 0;
  *layer = 0;
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(entity, &klass)) return TW_E_FAIL;
  if (klass == QZ_CLASS_edge || klass == QZ_CLASS_vertex) {
    std::vector<int> faces;
    // Edges and vertices differ only in which kernel enquiry lists their faces, so the rest of the
    // search is shared.
    const TWKernelListEnquiry ask = klass == QZ_CLASS_edge ? QZ_EDGE_ask_faces : QZ_VERTEX_ask_faces;
    if (TWAskKernelList(ask, entity, &faces)) return TW_E_FAIL;
    for (int f : faces)
      if (!*face && OnLayer(f)) *face = f;
  }
  return TWSMGetSMLayer(*face, layer);
}

int TWSMGetNonLayerFaceOfEdge(int edge, int *face, int *layer) {
  bool ok = true;
  const std::vector<int> faces = EdgeFaces(edge, &ok);
  if (!ok || faces.size() != 2) return TW_E_FAIL;
  const bool layer0 = OnLayer(faces[0]), layer1 = OnLayer(faces[1]);
  if (layer0 == layer1) return TW_OK;
  *face = layer0 ? faces[1] : faces[0];
  return TWSMGetSMLayer(layer0 ? faces[0] : faces[1], layer);
}

int TWSMFindEdgeJoiningVertices(int v, int w, int *edge) {
  *edge = 0;
  bool ok = true;
  const std::vector<int> edges = VertexEdges(v, &ok);
  if (!ok) return TW_E_FAIL;
  for (int e : edges) {
    QZ_tag_t ends[2] = {0, 0};
    // An edge whose ends cannot be asked is passed over rather than reported.
    if (QZ_EDGE_ask_vertices(e, ends) == QZ_ERROR_no_errors && (ends[0] == w || ends[1] == w)) *edge = e;
  }
  return TW_OK;
}

int TWSMFindEdgesJoiningVertexLists(TAG_LIST A, TAG_LIST B, TAG_LIST *edges) {
  edges->purge();
  int status = TW_OK;
  for (int a : A.to_vector()) {
    for (int b : B.to_vector()) {
      int joining = 0;
      status = TWSMFindEdgeJoiningVertices(a, b, &joining);
      if (joining) edges->add(joining);
    }
  }
  return status;
}

int TWSMGetThicknessEdgesAtVertex(int vertex, TAG_LIST *edges, TAG_LIST *farVertices) {
  bool ok = true;
  const std::vector<int> around = VertexEdges(vertex, &ok);
  if (!ok) return TW_E_FAIL;
  for (int e : around) {
    const std::vector<int> faces = EdgeFaces(e, &ok);
    // An edge whose faces cannot be asked is skipped like one that borders a layer; ok is set
    // again for the next edge. The two lists must grow together, because the slicer search pairs
    // them by index. An edge without another vertex puts a 0 in the second list.
    if (!ok || faces.size() != 2 || OnLayer(faces[0]) || OnLayer(faces[1])) continue;
    edges->add_no_check(e);
    farVertices->add_no_check(OtherVertex(e, vertex));
  }
  return TW_OK;
}

// Works in two attempts. The first looks for one edge that joins a far vertex at va to a far
// vertex at vb, which closes a loop of four. Otherwise it walks from each thickness edge at va,
// within the plane that edge spans with the given one, until it meets a far vertex at vb. The
// first walk to arrive is kept. Candidates for the fourth edge gather over the walks tried,
// including those that did not arrive.
int TWSMFindSlicerEdgeLoop(int edge, TAG_LIST *loop, int *fourthEdge, TWSMSlicerPoints *points) {
  loop->purge();
  *fourthEdge = 0;
  QZ_tag_t ends[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, ends)) return TW_E_FAIL;
  const int va = ends[0], vb = ends[1];
  TAG_LIST eList, mList, fList, tList;
  if (TWSMGetThicknessEdgesAtVertex(va, &eList, &mList) != 0 || TWSMGetThicknessEdgesAtVertex(vb, &fList, &tList) != 0)
    return TW_E_FAIL;
  const std::vector<int> e = eList.to_vector(), m = mList.to_vector(), f = fList.to_vector(), t = tList.to_vector();
  TWPoint3 pa{}, pb{};
  if (!VertexPoint(va, &pa) || !VertexPoint(vb, &pb)) return TW_E_FAIL;
  // The direct case keeps this start; PickFourthEdge can replace it with the other end.
  points->first = pa;

  for (std::size_t i = 0; i < m.size(); ++i) {
    for (std::size_t j = 0; j < t.size(); ++j) {
      int joining = 0;
      if (TWSMFindEdgeJoiningVertices(m[i], t[j], &joining) != 0 || !joining) continue;
      // Here both thickness edges precede the joining edge, whereas a walk adds its edges in the
      // order it meets them, with the far thickness edge last. Callers that depend on the order
      // have to allow for both.
      for (int x : {edge, e[i], f[j], joining}) loop->add_no_check(x);
      *fourthEdge = joining;
      TWPoint3 pm{};
      if (VertexPoint(m[i], &pm)) points->second = pm;
      return TW_OK;
    }
  }

  std::vector<int> candidates;
  const TWVector3 along = pb - pa;
  for (std::size_t i = 0; i < m.size(); ++i) {
    TWPoint3 pm{};
    if (!VertexPoint(m[i], &pm)) continue;
    // The normal of the walking plane. With pa at the origin, pm at (0, 0, -1) and pb at (1, 0, 0)
    // it is (0, -1, 0).
    const TWVector3 rawNormal = TWCross(pm - pa, along);
    // A thickness edge parallel to the edge, or an edge of zero length, spans no plane to walk in.
    if (TWLength(rawNormal) < tw::kLinearTolerance) continue;
    const TWVector3 n = TWUnitOrUnchanged(rawNormal);
    // An earlier walk that did not arrive has left its edges in the loop.
    loop->purge();
    loop->add_no_check(edge);
    loop->add_no_check(e[i]);
    // previous and walked keep the walk from turning back; from and at give its present heading.
    int previous = va, current = m[i], walked = e[i];
    TWPoint3 from = pa, at = pm;
    bool reached = false;
    // Besides the length bound, the walk ends when it comes to vb by another route, or when the
    // last step is too short to give a direction.
    while (loop->valid_count() <= kMaxSlicerLoopEdges && current != vb &&
           TWDistance(at, from) >= tw::kLinearTolerance) {
      const TWVector3 d = TWUnitOrUnchanged(at - from);
      bool ok = true;
      int taken = 0, takenFar = 0;
      // The value t.size() means that no far vertex at vb has been met yet.
      std::size_t reachedAt = t.size();
      double bestAngle = -DBL_MAX;
      for (int next : VertexEdges(current, &ok)) {
        if (next == walked) continue;
        const int far = OtherVertex(next, current);
        if (!far || far == previous) continue;
        for (std::size_t j = 0; j < t.size() && reachedAt == t.size(); ++j)
          if (far == t[j]) reachedAt = j;
        // Arrival outranks the angle: the first edge that ends at a far vertex is taken without
        // the plane test.
        if (reachedAt != t.size()) {
          taken = next;
          takenFar = far;
          break;
        }
        TWPoint3 pf{};
        if (!VertexPoint(far, &pf)) continue;
        const TWVector3 u = TWUnitOrUnchanged(pf - at);
        // Both vectors are unit length, so this is the sine of the edge's angle to the plane and
        // not a distance.
        if (std::fabs(TWDot(u, n)) > kInPlaneTolerance) continue;
        // The signed turn from the heading d to the edge u about n, where the largest wins. With
        // va at the origin, vb along +x and a thickness edge along -z, an edge along +x scores
        // pi/2, one straight on 0 and one along -x -pi/2, so the walk bends round towards vb.
        const double angle = std::atan2(TWDot(n, TWCross(d, u)), TWDot(d, u));
        if (angle > bestAngle) {
          bestAngle = angle;
          taken = next;
          takenFar = far;
        }
      }
      if (!taken) break;
      loop->add_no_check(taken);
      bool facesOk = true;
      const std::vector<int> faces = EdgeFaces(taken, &facesOk);
      // Only an edge between two sheet-metal faces can become the fourth edge; the others walked
      // belong to the loop alone.
      if (facesOk && faces.size() == 2 && TWSMIsSheetMetalFace(faces[0]) && TWSMIsSheetMetalFace(faces[1]))
        candidates.push_back(taken);
      if (reachedAt != t.size()) {
        // t and f were filled in step, so the index of the far vertex reached also names the
        // thickness edge that leads from it to vb.
        loop->add_no_check(f[reachedAt]);
        reached = true;
        break;
      }
      // The order matters: previous and from must take the old vertex and position before current
      // and at are overwritten.
      previous = current;
      current = takenFar;
      walked = taken;
      from = at;
      if (!VertexPoint(current, &at)) break;
    }
    if (reached) break;
  }
  // Without a candidate the answer is still TW_OK, with *fourthEdge left at 0.
  if (candidates.empty()) return TW_OK;
  return PickFourthEdge(edge, pa, pb, candidates, fourthEdge, points);
}

// Starts at the edge's first vertex and at each vertex takes the edge that runs least along w,
// which leads it round the sheet in the plane of the chord and the face normal. Edges met on the
// other layer are compared by the distance of their ends. The walk ends on returning to the start
// edge, at a dead end, or after as many steps as the body has edges.
int TWSMFindCorrespondingEdgeOnOtherLayerByDistance(int edge, int *otherEdge) {
  *otherEdge = 0;
  QZ_tag_t ends[2] = {0, 0};
  TWPoint3 p0{}, p1{};
  if (QZ_EDGE_ask_vertices(edge, ends) || !VertexPoint(ends[0], &p0) || !VertexPoint(ends[1], &p1)) return TW_E_FAIL;
  int layerFace = 0, layer = 0;
  (void)TWSMGetLayerFaceOfEdgeOrVertex(edge, &layerFace, &layer);  // no layer face: no normal below
  double at[3], n[3];
  TWWrite(p0, at);
  if (!TWGetFaceNormalAtPoint(layerFace, at, n)) return TW_E_FAIL;
  const TWVector3 chord = p1 - p0;
  // The direction in the face square to the edge. With a normal of (0, 0, 1) and a chord of (5, 0,
  // 0) it is (0, 1, 0), so a thickness edge along z scores 0 below and an edge running into the
  // face along y scores 1.
  const TWVector3 w = TWUnitOrUnchanged(TWCross(TWVectorFrom(n), chord));
  QZ_tag_t body = 0;
  std::vector<int> bodyEdges;
  if (QZ_EDGE_ask_body(edge, &body) || TWAskKernelList(QZ_BODY_ask_edges, body, &bodyEdges)) return TW_E_FAIL;
  const int nEdges = static_cast<int>(bodyEdges.size());

  double best = DBL_MAX;
  int current = edge, vertex = ends[0];
  for (int step = 0; step < nEdges; ++step) {
    bool ok = true;
    const std::vector<int> around = VertexEdges(vertex, &ok);
    if (!ok) return TW_E_FAIL;
    int next = 0;
    double leastAcross = DBL_MAX;
    for (int e : around) {
      if (e == current) continue;
      TWPoint3 s{}, t{};
      QZ_tag_t ev[2] = {0, 0};
      if (QZ_EDGE_ask_vertices(e, ev) || !VertexPoint(ev[0], &s) || !VertexPoint(ev[1], &t)) return TW_E_FAIL;
      const double across = std::fabs(TWDot(TWUnitOrUnchanged(t - s), w));
      if (across < leastAcross) {
        leastAcross = across;
        next = e;
      }
    }
    if (!next || next == edge) break;
    int nextFace = 0, nextLayer = 0;
    (void)TWSMGetLayerFaceOfEdgeOrVertex(next, &nextFace, &nextLayer);  // off the layers: walk on
    if (nextFace && nextLayer != layer) {
      QZ_tag_t ev[2] = {0, 0};
      TWPoint3 s{}, t{};
      if (QZ_EDGE_ask_vertices(next, ev) || !VertexPoint(ev[0], &s) || !VertexPoint(ev[1], &t)) return TW_E_FAIL;
      // An edge of the other layer may run the opposite way; swapping its ends makes s face p0 and
      // t face p1.
      if (TWDot(t - s, chord) < 0) std::swap(s, t);
      const double d0 = TWDistance(s, p0), d1 = TWDistance(t, p1);
      // An end that practically touches the matching end of the edge settles the search at once.
      if (d1 < tw::kPointTolerance || d0 < tw::kPointTolerance) {
        *otherEdge = next;
        break;
      }
      // One end closer than best is enough to win. With best at 3, d0 at 5 and d1 at 2, the edge
      // is taken and best becomes 2.
      if (d0 < best || d1 < best) {
        best = d0 < best ? d0 : d1;
        *otherEdge = next;
      }
    }
    current = next;
    vertex = OtherVertex(next, vertex);
    if (!vertex) break;
  }
  return TW_OK;
}

int TWSMBendListHasNonElementarySurface(TAG_LIST faces, int *found) {
  *found = 0;
  for (int entity : faces.to_vector()) {
    QZ_class_t klass = 0;
    if (QZ_ENTITY_ask_class(entity, &klass)) return TW_E_FAIL;
    if (klass != QZ_CLASS_face) continue;
    // Deformed bends and webs are exempt, whatever surface they lie on.
    if (TWSMHasSMDeformBendAttribute(entity, nullptr) || TWSMHasSMDeformWebAttribute(entity, nullptr)) continue;
    QZ_tag_t surf = 0;
    QZ_class_t surfClass = 0;
    if (QZ_FACE_ask_surf(entity, &surf) || QZ_ENTITY_ask_class(surf, &surfClass)) return TW_E_FAIL;
    // The range test relies on the class codes of plane, cylinder and cone following one another.
    if (surfClass >= QZ_CLASS_plane && surfClass <= QZ_CLASS_cone) continue;
    *found = 1;
    break;
  }
  return TW_OK;
}

int TWSMComputeFrameToFrameTransform(const TWPoint3 *P, const TWVector3 frameA[3], const TWPoint3 *Q,
                                     const TWVector3 frameB[3], TWTmat *out) {
  // Both frames are built without translation, so the product below is a pure turn.
  const TWVector3 zero{0, 0, 0};
  const TWTmat a = TWMathMakeTmat(TWMathMakeMatrix3(frameA[0], frameA[1], frameA[2], 1), zero, 1.0, 1, 0, 0);
  const TWTmat b = TWMathMakeTmat(TWMathMakeMatrix3(frameB[0], frameB[1], frameB[2], 1), zero, 1.0, 1, 0, 0);
  TWTmat aInverse = TWMathIdentityTmat();
  (void)TWMathTmatInverse(a, &aInverse);  // a degenerate frame leaves the identity in its place
  TWTmat r = TWMathTmatProduct(aInverse, b);
  const TWPoint3 moved = TWMathTransformPoint(r, *P);
  // r has no translation so far, so moved is P after the turn alone, and the difference carries it
  // on to Q. If P turns to (0, 1, 0) and Q is (5, 5, 0), the translation is (5, 4, 0).
  r.translation[0] = Q->x - moved.x;
  r.translation[1] = Q->y - moved.y;
  r.translation[2] = Q->z - moved.z;
  *out = r;
  return 1;
}

int TWSMIsCommonEdgeAlongCylinderAxis(int faceF, int faceC) {
  // 1 is also the answer where the question does not apply or a query fails, so callers cannot
  // read it as proof that the edge follows the axis.
  if (TWVYIsPlanar(faceF) || TWSMHasSMBendAttribute(faceF, nullptr)) return 1;
  QZ_tag_t surf = 0;
  QZ_class_t klass = 0;
  if (QZ_FACE_ask_surf(faceC, &surf) || QZ_ENTITY_ask_class(surf, &klass) || klass != QZ_CLASS_cyl) return 1;
  int common = 0;
  if (TWSMFindCommonEdgeOfFaces(faceF, faceC, &common) != 0 || !TWVYIsLinearEdge(common)) return 1;
  QZ_tag_t ends[2] = {0, 0};
  TWPoint3 s{}, t{};
  QZ_CYL_sf_t cyl;
  if (QZ_EDGE_ask_vertices(common, ends) || !VertexPoint(ends[0], &s) || !VertexPoint(ends[1], &t) ||
      QZ_CYL_ask(surf, &cyl))
    return 1;
  const TWVector3 axis = TWUnitOrUnchanged(TWVectorFrom(cyl.basis_set.axis));
  // The inner absolute value accepts an edge running either way along the axis. As 1 - cos grows
  // with the square of the angle, a limit of 1e-5 allows about 0.0045 radians.
  return std::fabs(1.0 - std::fabs(TWDot(TWUnitOrUnchanged(t - s), axis))) > tw::kPointTolerance ? 0 : 1;
}

int TWSMUnrollAngleOnCylinder(double y, double height, double x, double offset, double radius, int keep,
                              double *previousAngle, TWPoint3 *out) {
  double angle = std::atan2(y, x + offset);
  // This must precede the wrap below: a tiny negative angle would otherwise become almost 2 pi and
  // unroll a whole turn away.
  if (std::fabs(angle) < tw::kLinearTolerance) angle = 0.0;
  if (angle < 0.0) angle += 2 * tw::kPi;
  // Keeps successive points of a curve together across the seam. With a previous angle of 6.2, an
  // angle of 0.1 becomes about 6.38. The previous angle is read only here, so a first call with
  // keep set can start the chain.
  if (!keep) {
    while (angle > *previousAngle + tw::kPi) angle -= 2 * tw::kPi;
    while (angle < *previousAngle - tw::kPi) angle += 2 * tw::kPi;
  }
  *out = {angle * radius, height, 0.0};
  *previousAngle = angle;
  return 1;
}

int TWSMComputeAngleOfPointAboutAxis(double x, double y, double z, double d, double radius, TWPoint3 *out) {
  double foot[3];
  TWProjectPointOntoLine({x, y, z}, {0, 0, -d}, {0, 1, 0}, foot);
  const TWVector3 u = TWUnitOrUnchanged(TWPoint3{x, y, z} - TWPointFrom(foot));
  const TWVector3 up{0, 0, 1};
  const double c = TWDot(u, up);
  // Rounding can push the cosine of two unit vectors just past 1 or -1, where acos has no value.
  double theta = std::acos(c > 1 ? 1 : (c < -1 ? -1 : c));
  if (theta < tw::kLinearTolerance || std::fabs(1 - std::cos(theta)) <= kAngleSnapTolerance) {
    theta = 0.0;
  } else if (std::fabs(theta - tw::kPi) < tw::kLinearTolerance ||
             std::fabs(1 + std::cos(theta)) <= kAngleSnapTolerance) {
    theta = tw::kPi;
  } else if (TWUnitOrUnchanged(TWCross(up, u)).y < 0) {
    // acos covers only half a turn. The y component of up x u equals the x of u, so a negative one
    // means the second half: a point towards -x has pi/2 from acos and becomes 3 pi/2.
    theta = 2 * tw::kPi - theta;
  }
  *out = {theta * radius, y, 0.0};
  return 1;
}

PartOutcome TWSMClassifyEdgeForUnfold(int edge, const double direction[3], int *kind) {
  if (!edge) return KrMSetOutcome(TW_E_INVALIDARG);
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval;
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense))
    return KrMSetOutcome(TW_E_FAIL);
  *kind = 0;
  // Asked first, so a line is kind 1 whatever its angle to the direction.
  if (TWVYIsLinearEdge(edge)) {
    *kind = 1;
    return KrMSetOutcome(TW_OK);
  }
  const TWVector3 c = TWUnitOrUnchanged(TWPointFrom(ends[1]) - TWPointFrom(ends[0]));
  // The direction is not normalised here, so the limit is a cosine only when the caller passes a
  // unit vector.
  const bool squareToDirection = std::fabs(TWDot(c, TWVectorFrom(direction))) < tw::kParallelTolerance;
  if (klass == QZ_CLASS_circle) {
    *kind = squareToDirection ? 1 : 5;
  } else if (klass == QZ_CLASS_ellipse) {
    *kind = 5;
  } else if (klass >= QZ_CLASS_bcurve && klass <= QZ_CLASS_fcurve) {
    int straight = 0;
    *kind = TWSMIsSplineEdgeStraight(edge, &straight) && straight && squareToDirection ? 1 : 5;
  }
  return KrMSetOutcome(TW_OK);
}

int TWSMIsEdgeClosed(int edge, int *closed) {
  *closed = 0;
  QZ_tag_t ends[2] = {0, 0};
  // Non-zero means success here, unlike in the functions that answer with a status.
  if (QZ_EDGE_ask_vertices(edge, ends)) return 0;
  if (!ends[0] && !ends[1]) {
    *closed = 1;
    return 1;
  }
  int coincident = 0;
  if (!TW_VERTEX_compare(ends[0], ends[1], &coincident)) return 0;
  *closed = coincident ? 1 : 0;
  return 1;
}

int TWSMMakeFrameFromThreePoints(const TWPoint3 *a, const TWPoint3 *b, const TWPoint3 *c, TWVector3 frame[3]) {
  // For a at the origin, b at (2, 0, 0) and c at (1, 3, 0) the axes are (1, 0, 0), (0, 1, 0) and
  // (0, 0, 1). The points must not lie on one line, as the cross product then gives no normal; the
  // result is 1 even so.
  const TWVector3 x = TWUnitOrUnchanged(*b - *a);
  const TWVector3 z = TWUnitOrUnchanged(TWCross(x, *c - *a));
  frame[0] = x;
  // z and x are unit vectors at right angles, so this product needs no normalising.
  frame[1] = TWCross(z, x);
  frame[2] = z;
  return 1;
}
