/*
 * Reads faces, edges, fins and loops from the kernel and turns them into small answers: whether
 * normals agree, how long an edge is, which edge lies across the sheet, which edges bound a bend.
 * Two return conventions stand side by side: TWSMGetEdgeLength, TWSMIsBendBoundaryEdge and
 * TWSMCollectBendBoundaryEdges return 0 for success, the others 1 for success or yes. Several
 * functions leave their out parameter untouched when they have no answer, so callers should preset
 * it.
 */
#include "sheetmetal/edge_face_predicates.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "featurecore/curve_surface_geometry.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/sm_queries.h"

namespace {

constexpr double kTangentTolerance = 5e-6;  // applies to 1 - (a . b) of unit tangents, which has no length unit
// Candidates this close to the ray's origin are the edge's own neighbourhood, not the far side.
constexpr double kPickNearLimit = 0.5 * tw::kPointTolerance;
constexpr double kNoDistanceYet = 4294967295.0;
constexpr int kPickMaxEdges = 100;
constexpr int kNoFaceAcross = 10;


// The unit plane normal of a planar face; false for a curved face or a failed query.
bool UnitPlaneNormal(int face, double n[3]) {
  if (!TWGetFaceNormalAtPoint(face, nullptr, n)) return false;
  TWNormaliseVector(n, n);
  return true;
}

bool IsSMFace(int face) { return TWSMHasSMFaceAttribute(face, nullptr) != 0; }
bool IsBend(int face) { return TWSMHasSMBendAttribute(face, nullptr) != 0; }

}  // namespace

// A 0 covers both normals that are not parallel and a face without a plane normal;
// TWSMFaceNormalsCoincide reports the second case separately.
int TWSMArePlanarFaceNormalsParallel(int faceA, int faceB) {
  double a[3], b[3];
  if (!UnitPlaneNormal(faceA, a) || !UnitPlaneNormal(faceB, b)) return 0;
  return TWSMAreVectorsParallel(a, b);
}

int TWSMFaceNormalsCoincide(int faceA, int faceB, int *coincide) {
  // Decided before a normal is asked for, so even a curved face coincides with itself.
  if (faceA == faceB) {
    *coincide = 1;
    return 1;
  }
  double a[3], b[3];
  // Position plays no part: parallel planes at different heights coincide. Opposite normals have a
  // dot product of -1, and |1 - (-1)| = 2 fails the test.
  if (!UnitPlaneNormal(faceA, a) || !UnitPlaneNormal(faceB, b)) return 0;
  *coincide = std::fabs(1.0 - TWDotProductXYZ(a, b)) < tw::kParallelTolerance ? 1 : 0;
  return 1;
}

int TWSMAreFacesTangentAlongEdge(int faceA, int faceB, int edge, int *tangent) {
  double start[3], end[3], a[3], b[3];
  if (!TW_EDGE_ask_end_points(edge, start, end)) return 0;
  // One normal is read at each end of the edge, so a normal that turns along the edge also counts
  // as a difference.
  if (!TWGetFaceNormalAtPoint(faceA, start, a) || !TWGetFaceNormalAtPoint(faceB, end, b)) return 0;
  TWNormaliseVector(a, a);
  TWNormaliseVector(b, b);
  *tangent = std::fabs(1.0 - TWDotProductXYZ(a, b)) < kTangentTolerance ? 1 : 0;
  return 1;
}

int TWSMGetEdgeLength(int edge, double *length) {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval;
  QZ_logical_t sense = QZ_LOGICAL_true;
  const int err = QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense);
  if (err) return err;
  return QZ_CURVE_find_length(curve, &interval, length);
}

int TWSMGetOuterLinearEdgesOfFace(int face, TAG_LIST *out) {
  TAG_LIST edges;
  if (!query_topology(face, TWEdgeClass, &edges)) return 0;
  for (int edge : edges.to_vector()) {
    if (!TWVYIsLinearEdge(edge)) continue;
    bool ok = true;
    const std::vector<int> fins = TWAskKernelList(QZ_EDGE_ask_fins, edge, &ok);
    if (!ok) return 0;
    int loop = 0;
    // A fin may belong to the neighbouring face's loop, so the search runs until a loop of this
    // face turns up; finding none is a failure.
    for (int fin : fins) {
      int finLoop = 0, loopFace = 0;
      if (QZ_FIN_ask_loop(fin, &finLoop) || QZ_LOOP_ask_face(finLoop, &loopFace)) return 0;
      if (loopFace == face) {
        loop = finLoop;
        break;
      }
    }
    if (!loop) return 0;
    int type = 0;
    if (QZ_LOOP_ask_type(loop, &type)) return 0;
    // Inner loops are excluded instead of outer ones being asked for, so a loop of another type
    // also passes.
    if (type != QZ_LOOP_type_inner_c) out->add(edge);
  }
  return 1;
}

int TWSMFindLongestEdgeOfKind(int *out, TAG_LIST edges, int wantLinear) {
  double best = 0.0;
  for (int edge : edges.to_vector()) {
    // The comparison is with exactly 0 or 1; a wantLinear of 2 would match no edge.
    if ((TWVYIsLinearEdge(edge) ? 1 : 0) != wantLinear) continue;
    double length = 0.0;
    // An edge that cannot be measured counts as length 0 and, with best starting at 0 and a strict
    // comparison, is not chosen.
    if (TWSMGetEdgeLength(edge, &length) != 0) length = 0.0;
    if (length > best) {
      best = length;
      *out = edge;
    }
  }
  return 1;
}

int TWSMFindOppositeLinearEdgeByPicking(int edge, int *out) {
  bool ok = true;
  const std::vector<int> faces = TWAskKernelList(QZ_EDGE_ask_faces, edge, &ok);
  if (!ok || faces.empty()) return 0;
  double mid[3], normal[3];
  if (TWSMGetEdgeMidPoint(edge, mid) != 0 || !TWGetFaceNormalAtPoint(faces[0], mid, normal)) return 0;
  QZ_AXIS1_sf_t ray;
  // Reversing the normal sends the ray from the face through the sheet towards the other layer.
  double along[3] = {-normal[0], -normal[1], -normal[2]};
  TWNormaliseVector(along, along);
  for (int i = 0; i < 3; ++i) {
    ray.location.coord[i] = mid[i];
    ray.axis.coord[i] = along[i];
  }
  QZ_tag_t body = 0;
  if (QZ_EDGE_ask_body(edge, &body)) return 0;
  QZ_BODY_pick_topols_o_t options{};
  options.o_t_version = 1;
  options.max_edges = kPickMaxEdges;
  options.distance_tolerance = tw::kPointTolerance;
  CTWResultRecord<QZ_BODY_pick_topols_r_t, QZ_BODY_pick_topols_r_f> pickRecord;
  const int err = QZ_BODY_pick_topols(1, &body, nullptr, &ray, &options, pickRecord.Out());
  if (err) return 0;
  // Refers into pickRecord, which must stay alive while the picks are read.
  const QZ_BODY_pick_topols_r_t &picks = *pickRecord;

  double best = kNoDistanceYet;
  int chosen = 0;
  for (int i = 0; i < picks.n_edges; ++i) {
    const int candidate = picks.edges[i].topol;
    // The ray starts on the edge itself, so that edge can be among the picks and has to be
    // skipped.
    if (candidate == edge || !TWVYIsLinearEdge(candidate)) continue;
    bool onOwnFace = false;
    for (int f : faces) onOwnFace = onOwnFace || TWSMIsFaceOfEdge(candidate, f);
    if (onOwnFace) continue;
    double s[3], e[3], foot[3];
    if (!TW_EDGE_ask_end_points(candidate, s, e)) return 0;
    const TWVector3 d = TWMathDirectionComponents(TWMathMakeDirection(e[0] - s[0], e[1] - s[1], e[2] - s[2]));
    // The distance is to the candidate's infinite line, not to the piece between its ends. For an
    // edge directly across a sheet 2 thick it is 2.
    const double distance = TWProjectPointOntoLine({mid[0], mid[1], mid[2]}, {s[0], s[1], s[2]}, d, foot);
    if (distance < kPickNearLimit) continue;
    const TWVector3 toFoot{foot[0] - mid[0], foot[1] - mid[1], foot[2] - mid[2]};
    TWDirection3 snapped;
    TWSMGetSnappedUnitVector(&snapped, &toFoot);
    // Rejects edges behind the face. With along = (0, 0, -1), a foot 2 below the mid point snaps
    // to (0, 0, -1) and gives 1, which passes; a foot 2 above gives -1 and is dropped.
    if (snapped.x * along[0] + snapped.y * along[1] + snapped.z * along[2] < 0.0) continue;
    if (distance < best) {
      best = distance;
      chosen = candidate;
    }
  }
  if (chosen) *out = chosen;
  return 1;
}

int TWSMNearestLineCurveIntersection(const TWPoint3 *point, const TWVector3 *direction, int edge, TWPoint3 *out) {
  const double p[3] = {point->x, point->y, point->z};
  const double d[3] = {direction->x, direction->y, direction->z};
  int line = 0;
  QZ_INTERVAL_t lineInterval;
  if (TW_LINE_create(p, d, &line, &lineInterval)) return 0;
  // Owns the construction line from here on, so the early returns below need no clean-up of their
  // own.
  const CTWScratchEntity lineOwner(line);
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval;
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense)) return 0;
  int n = 0;
  TWKernelArray<QZ_VECTOR_t> points;
  TWKernelArray<double> params1, params2;
  TWKernelArray<int> types;
  if (QZ_CURVE_intersect_curve(line, &lineInterval, curve, &interval, nullptr, &n, points.out(), params1.out(),
                               params2.out(), types.out()))
    return 0;
  double best = kNoDistanceYet;
  for (int i = 0; i < n; ++i) {
    const double *c = points[i].coord;
    // The distance has no sign, so the direction's sense does not favour one intersection over
    // another.
    const double distance = TWDistanceBetweenPoints(p[0], p[1], p[2], c[0], c[1], c[2]);
    if (distance < best) {
      best = distance;
      *out = TWMathMakePoint(c[0], c[1], c[2]);
    }
  }
  return n > 0 ? 1 : 0;
}

int TWSMEdgeJoinsBendsAtSMFace(int edge, int *joins) {
  *joins = 0;
  bool ok = true;
  const std::vector<int> faces = TWAskKernelList(QZ_EDGE_ask_faces, edge, &ok);
  if (!ok || faces.size() != 2 || !IsBend(faces[0]) || !IsBend(faces[1])) return 0;
  QZ_tag_t vertices[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, vertices)) return 0;
  for (int vertex : vertices) {
    // A closed edge can lack vertices, which leaves null entries here.
    if (!vertex) continue;
    TAG_LIST around;
    if (!query_topology(vertex, TWFaceClass, &around)) return 0;
    for (int f : around.to_vector()) {
      if (IsSMFace(f) && TWSMIsFaceOfEntity(faces[0], f) && TWSMIsFaceOfEntity(faces[1], f)) {
        *joins = 1;
        break;
      }
    }
  }
  return 1;
}

int TWSMIsBendBoundaryEdge(int edge, int *bounds) {
  *bounds = 0;
  std::vector<int> faces;
  if (const int err = TWAskKernelList(QZ_EDGE_ask_faces, edge, &faces)) return err;
  if (faces.size() != 2) return kNoFaceAcross;
  const bool bend0 = IsBend(faces[0]), bend1 = IsBend(faces[1]);
  // A bend counts as sheet too, so an edge between two bends passes here without the joining SM
  // face that TWSMCollectBendBoundaryEdges asks for.
  const bool sheet0 = bend0 || IsSMFace(faces[0]), sheet1 = bend1 || IsSMFace(faces[1]);
  if (((bend0 && sheet1) || (bend1 && sheet0)) && !TWSMIsMoldEdge(edge)) *bounds = 1;
  return 0;
}

int TWSMCollectBendBoundaryEdges(int body, int *count, int **edges) {
  *count = 0;
  *edges = nullptr;
  std::vector<int> faces;
  if (const int err = TWAskKernelList(QZ_BODY_ask_faces, body, &faces)) return err;
  TAG_LIST found;
  for (int face : faces) {
    if (!IsBend(face)) continue;
    std::vector<int> faceEdges;
    if (const int err = TWAskKernelList(QZ_FACE_ask_edges, face, &faceEdges)) return err;
    for (int edge : faceEdges) {
      int across = 0;
      if (!TWSMFindOtherFaceAcrossEdge(face, edge, &across)) return kNoFaceAcross;
      bool take = false;
      // Bends are tested first, so a face carrying both attributes follows the bend rule and its
      // edge is not checked for being a mold edge.
      if (IsBend(across)) {
        int joins = 0;
        // A 0 return leaves the edge out and the walk goes on, unlike the kernel errors above,
        // which end it.
        take = TWSMEdgeJoinsBendsAtSMFace(edge, &joins) && joins;
      } else if (IsSMFace(across)) {
        take = !TWSMIsMoldEdge(edge);
      }
      if (take) found.add(edge);
    }
  }
  const std::vector<int> all = found.to_vector();
  if (all.empty()) return 0;
  void *memory = nullptr;
  // The list dies with this function, so the result is copied into kernel memory that passes to
  // the caller. Until then the outputs stay 0 and null, which is what an early return leaves
  // behind.
  const int err = QZ_MEMORY_alloc(sizeof(int) * all.size(), &memory);
  if (err) return err;
  int *array = static_cast<int *>(memory);
  for (std::size_t i = 0; i < all.size(); ++i) array[i] = all[i];
  *edges = array;
  *count = static_cast<int>(all.size());
  return 0;
}
