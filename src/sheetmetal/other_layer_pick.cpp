/*
 * Finds the face on the far side of the sheet, and the thickness between the two, by geometric
 * tests. The pick fixes a base point inside the face, looks for an opposed face if the face is
 * planar, then sends a ray through the material, and may end with a walk over the side faces when
 * these give no usable answer. The rip edge search runs the pick for both faces of an edge and
 * takes an edge their twins share. Read the outputs only after a return of 1, since a failing call
 * may have written to them already.
 */
#include "sheetmetal/other_layer_pick.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/sm_queries.h"

// While this is non-zero the pick skips its last resort, the walk over the side faces.
int TWConvertToSMModeFlag = 0;

namespace {

constexpr double kNoHit = 4294967295.0;
// Faces whose surfaces stand this far apart or farther are not taken as a pair by the side-face
// walk.
constexpr double kAcrossDistance = 10000.0;
// Distance from the edge to the assumed far point when a probe ray meets no opposite edge; the
// base point then lies half of it, 0.001, inside.
constexpr double kProbeStart = tw::kMinLengthFactor * tw::kPointTolerance;  // 0.002
constexpr double kCurvedProbeTolerance = 2e-4;  // a probe on a curved face misses by more than on a plane
// A ray across the sheet meets the far face within this, coarser than a point.
constexpr double kThicknessRayTolerance = 2e-5;
constexpr int kProbeEdges = 100;
constexpr int kThicknessFaces = 10;

double Distance(const double a[3], const double b[3]) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return TWVectorLength(d);
}

// Deletes a temporary body when the scope ends.
struct TemporaryBody {
  QZ_tag_t body = 0;
  ~TemporaryBody() {
    if (body) TWDeleteScratch(body);
  }
};

struct Hit {
  QZ_tag_t entity;
  double point[3];
};

// One ray of the kernel's body pick: up to maxFaces faces (only of the surface class when it is
// not 0) and maxEdges edges that the ray from the origin along the direction meets.
bool Pick(int body, const double origin[3], const double direction[3], int maxFaces, int maxEdges, double tolerance,
          int surfaceClass, std::vector<Hit> *hits) {
  QZ_AXIS1_sf_t ray{};
  for (int i = 0; i < 3; ++i) {
    ray.location.coord[i] = origin[i];
    ray.axis.coord[i] = direction[i];
  }
  QZ_BODY_pick_topols_o_t options{};
  options.o_t_version = 1;
  options.max_faces = maxFaces;
  options.max_edges = maxEdges;
  options.distance_tolerance = tolerance;
  options.n_surf_classes = surfaceClass ? 1 : 0;
  options.surf_classes = surfaceClass ? &surfaceClass : nullptr;
  CTWResultRecord<QZ_BODY_pick_topols_r_t, QZ_BODY_pick_topols_r_f> results;
  const QZ_tag_t bodies[1] = {body};
  // A ray that meets nothing still succeeds with no hits. Hits are appended, faces before edges,
  // so a caller that reuses its vector clears it first.
  if (QZ_BODY_pick_topols(1, bodies, nullptr, &ray, &options, results.Out())) return false;
  auto add = [hits](int n, const QZ_pick_t *picks) {
    for (int i = 0; i < n; ++i)
      hits->push_back(Hit{picks[i].topol, {picks[i].position.coord[0], picks[i].position.coord[1],
                                           picks[i].position.coord[2]}});
  };
  add(results->n_faces, results->faces);
  add(results->n_edges, results->edges);
  return true;
}

// Snapped unit(to - from) . direction.
double SnappedDot(const double to[3], const double from[3], const double direction[3]) {
  double u[3];
  TWSMSnappedDirectionBetween(u, to, from);
  return TWDotProductXYZ(u, direction);
}

// When the loops cannot be listed *hasOuter is left as it came, so callers start it at false. A
// loop the kernel calls likely outer is accepted as outer.
int OuterOrFirstLoop(int face, bool *hasOuter) {
  TWKernelArray<int> list;
  if (QZ_FACE_ask_loops(face, list.count_out(), list.out())) return 0;
  const std::vector<QZ_tag_t> loops = list.take();
  *hasOuter = false;
  for (QZ_tag_t l : loops) {
    int type = 0;
    if (QZ_LOOP_ask_type(l, &type) == 0 && (type == QZ_LOOP_type_outer_c || type == QZ_LOOP_type_likely_outer_c)) {
      *hasOuter = true;
      return l;
    }
  }
  return loops.empty() ? 0 : loops[0];
}

int LoopCount(int face) {
  int n = 0;
  return QZ_FACE_ask_loops(face, &n, nullptr) == 0 ? n : 0;
}

bool SurfaceClass(int face, QZ_class_t *klass) {
  QZ_tag_t surf = 0;
  return QZ_FACE_ask_surf(face, &surf) == 0 && QZ_ENTITY_ask_class(surf, klass) == 0;
}

struct ProbeResult {
  bool found = false;
  double base[3] = {0, 0, 0};
  double normal[3] = {0, 0, 0};
  bool arcFallback = false;
};

// The edge probe: the point halfway across the face from the edge of its outer loop that leaves
// the most room. False when a query that ends the pick fails.
bool ProbeBasePoint(int face, bool planar, ProbeResult *result) {
  // The copy holds this face alone, so the ray cannot be stopped by edges of the rest of the body.
  TemporaryBody copy;
  if (QZ_FACE_make_sheet_body(1, &face, &copy.body)) return false;
  QZ_tag_t copyFace = 0;
  if (QZ_BODY_ask_first_face(copy.body, &copyFace)) return false;
  bool hasOuter = false;
  const int loop = OuterOrFirstLoop(face, &hasOuter);
  TWKernelArray<int> list;
  if (!loop || QZ_LOOP_ask_fins(loop, list.count_out(), list.out())) return false;
  const std::vector<QZ_tag_t> fins = list.take();
  if (fins.empty()) return false;
  double best = 0;
  for (size_t k = 0; k < fins.size(); ++k) {
    QZ_tag_t edge = 0;
    if (QZ_FIN_ask_edge(fins[k], &edge)) return false;
    const bool straight = TWVYIsLinearEdge(edge) != 0;
    double a[3], d[3], n3[3];
    if (!planar) {
      if (straight || !TWSMGetInwardDirectionOnCurvedFace(face, edge, a, d, n3)) continue;
    } else if (straight) {
      double start[3];
      if (!TWSMGetLinearEdgeFrameOnFace(face, edge, start, d, n3)) continue;
      if (TWSMGetEdgeMidPoint(edge, a)) return false;
    } else {
      // A curved edge of a planar face is probed when it is the last fin and no straight edge has
      // given a usable point, as on a disc.
      if (k + 1 != fins.size() || best >= tw::kLinearTolerance) continue;
      if (!TWSMGetInwardDirectionAtArcEdge(face, edge, a, d, n3)) continue;
      result->arcFallback = true;
    }
    TWNormaliseVector(d, d);
    std::vector<Hit> hits;
    if (!Pick(copy.body, a, d, 0, kProbeEdges, planar ? tw::kMeasuredPointTolerance : kCurvedProbeTolerance, 0, &hits))
      continue;
    double far[3] = {a[0] + kProbeStart * d[0], a[1] + kProbeStart * d[1], a[2] + kProbeStart * d[2]};
    double nearest = kNoHit;
    for (const Hit &h : hits) {
      // Edges of the copy are never the face's own: its copy of E counts, and is dropped at the
      // start point by the distance test.
      if (!TWSMIsFaceOfEdge(h.entity, copyFace)) continue;
      if (!planar && TWVYIsLinearEdge(h.entity)) continue;
      const double dist = Distance(h.point, a);
      if (dist < tw::kLinearTolerance || SnappedDot(h.point, a, d) < 0 || dist >= nearest) continue;
      TWAssignXYZ(far, h.point);
      nearest = dist;
    }
    double m[3];
    // A ray that crosses 20 to the opposite edge puts m 10 in, with a clearance of 10. The
    // clearance to the outer loop replaces that value where it can be had, because another part of
    // the boundary may be closer to m than either end of the ray.
    for (int i = 0; i < 3; ++i) m[i] = (a[i] + far[i]) / 2;
    double clearance = Distance(far, m);
    double loopClearance = 0;
    if (TWSMGetPointClearanceToOuterLoop(face, m, &loopClearance)) clearance = loopClearance;
    if (clearance > best) {
      best = clearance;
      TWAssignXYZ(result->base, m);
      if (!TWGetFaceNormalAtPoint(face, m, result->normal)) return false;
      result->found = true;
    }
  }
  return true;
}

// The thickness ray from the base point behind the face; 1 with the nearest other face.
int ThicknessRay(int body, int face, QZ_class_t klass, const double base[3], const double normal[3],
                 int *otherFace, double *thickness) {
  // The face normal points out of the material, so the ray goes against it.
  double back[3];
  TWNegateXYZ(back, normal);
  TWNormaliseVector(back, back);
  const double tolerance = kThicknessRayTolerance;
  std::vector<Hit> hits;
  // The first ray asks for faces of the face's own surface class, which keeps others from using up
  // the limit of 10. When it meets nothing but the face itself, a second ray takes any class.
  if (!Pick(body, base, back, kThicknessFaces, 0, tolerance, klass, &hits)) return 0;
  const bool onlySelf = std::all_of(hits.begin(), hits.end(), [&](const Hit &h) { return h.entity == face; });
  if (hits.empty() || onlySelf) {
    hits.clear();
    if (!Pick(body, base, back, kThicknessFaces, 0, tolerance, 0, &hits) || hits.empty()) return 0;
  }
  double nearest = kNoHit;
  int other = 0;
  for (const Hit &h : hits) {
    if (h.entity == face) continue;
    const double dist = Distance(h.point, base);
    if (dist < tw::kLinearTolerance || SnappedDot(h.point, base, normal) > 0 || dist >= nearest) continue;
    nearest = dist;
    other = h.entity;
  }
  *otherFace = other;
  if (!other) return 0;
  *thickness = nearest;
  return 1;
}

}  // namespace

// A probe that fails does not end the pick: proceed turns false and the side-face walk can still
// get its turn. A failed surface, centre or normal query before it returns 0 at once.
int TWSMPickOtherLayerFaceNew(int body, int face, int *otherFace, double *thickness) {
  if (!otherFace || !thickness) return 0;
  const bool planar = TWVYIsPlanar(face) != 0;
  QZ_class_t klass = 0;
  if (!SurfaceClass(face, &klass)) return 0;
  const bool cylindrical = klass == QZ_CLASS_cyl;

  int result = 0;
  ProbeResult probe;
  bool haveBase = false;
  if (!planar) {
    double centre[3];
    if (!TWSMGetFaceUVBoxCentrePoint(face, centre)) return 0;
    const QZ_VECTOR_t v = {{centre[0], centre[1], centre[2]}};
    const QZ_FACE_contains_vectors_o_t options{2, 0.0};
    TWKernelArray<QZ_tag_t> topols;
    if (QZ_FACE_contains_vectors(face, &options, 1, &v, topols.out()) == 0) {
      // The kernel names the entity that holds the point. An answer other than the face itself,
      // such as one of its edges, or nothing when the point falls in a hole, sends the pick to the
      // edge probe.
      const bool inside = topols && topols[0] == face;
      if (inside) {
        TWAssignXYZ(probe.base, centre);
        if (!TWGetFaceNormalAtPoint(face, centre, probe.normal)) return 0;
        haveBase = true;
      }
    }
  }
  bool proceed = true;
  if (!haveBase) {
    proceed = ProbeBasePoint(face, planar, &probe) && probe.found;
    if (proceed && planar) {
      if (TWSMFindOpposedPlanarLayerFace(body, face, probe.base, otherFace, thickness)) return 1;
      int edges = 0;
      // For a face with a single edge, such as a disc, the box centre replaces the point found
      // from the arc.
      if (probe.arcFallback && QZ_FACE_ask_edges(face, &edges, nullptr) == 0 && edges == 1) {
        double centre[3];
        if (TWSMGetFaceUVBoxCentrePoint(face, centre)) TWAssignXYZ(probe.base, centre);
      }
    }
  }
  if (proceed) {
    result = ThicknessRay(body, face, klass, probe.base, probe.normal, otherFace, thickness);
    if (result) {
      // The ray may hit a face that is not the other side: planes must be opposed and cylinders
      // coaxial. Other curved surfaces are accepted as hit.
      const bool match = planar ? TWSMArePlanarFacesOpposed(face, *otherFace) != 0
                                : !cylindrical || TWSMAreFacesCoaxialCylinders(face, *otherFace) != 0;
      if (!match) {
        *otherFace = 0;
        result = 0;
      }
    }
  }
  // The walk serves cylinders and planar faces with more than one loop. For a planar face its
  // answer must also pass the test for material between the two, or 0 is returned.
  if (!result && !TWConvertToSMModeFlag && (cylindrical || (planar && LoopCount(face) > 1))) {
    result = TWSMFindOtherLayerFaceAcrossThickness(face, otherFace, thickness);
    if (result && planar) result = TWSMIsLayerPairAcrossMaterial(face, *otherFace);
  }
  return result ? 1 : 0;
}

// Keeps the thinnest accepted candidate: *thickness starts at kTWSMNoThickness and serves as the
// upper limit for the next one. Of equal distances the later face wins, as only a larger one is
// rejected.
int TWSMFindOpposedPlanarLayerFace(int body, int face, const double *base, int *otherFace, double *thickness) {
  if (!otherFace || !thickness) return 0;
  *otherFace = 0;
  *thickness = kTWSMNoThickness;
  double N[3], b[3];
  QZ_UVBOX_t box{};
  QZ_tag_t surf = 0;
  QZ_PLANE_sf_t plane;
  if (!TWGetFaceNormalAtPoint(face, nullptr, N) || QZ_FACE_find_uvbox(face, &box) || QZ_FACE_ask_surf(face, &surf) ||
      QZ_PLANE_ask(surf, &plane))
    return 0;
  if (base)
    TWAssignXYZ(b, base);
  else if (!TWSMGetFaceUVBoxCentrePoint(face, b))
    return 0;
  // param holds low u, low v, high u and high v, so this is the area of the parameter box and not
  // of the face; holes and cut corners count in full.
  const double area = std::fabs((box.param[3] - box.param[1]) * (box.param[2] - box.param[0]));
  const double *L = plane.basis_set.location.coord, *n = plane.basis_set.axis.coord;
  TWKernelArray<int> list;
  if (QZ_BODY_ask_faces(body, list.count_out(), list.out())) return 0;
  for (QZ_tag_t fi : list.take()) {
    if (fi == face || !TWVYIsPlanar(fi)) continue;
    double Ni[3];
    if (!TWGetFaceNormalAtPoint(fi, nullptr, Ni)) return 0;
    if (std::fabs(TWDotProductXYZ(Ni, N) + 1.0) > tw::kLinearTolerance) continue;
    QZ_tag_t surfI = 0;
    QZ_PLANE_sf_t planeI;
    QZ_UVBOX_t boxI{};
    if (QZ_FACE_ask_surf(fi, &surfI) || QZ_PLANE_ask(surfI, &planeI) || QZ_FACE_find_uvbox(fi, &boxI)) return 0;
    const double w[3] = {L[0] - planeI.basis_set.location.coord[0], L[1] - planeI.basis_set.location.coord[1],
                         L[2] - planeI.basis_set.location.coord[2]};
    // N is the face's normal and n its plane's axis, which may run the opposite way. The side test
    // uses N, so a candidate in front of the face is skipped; t is signed along n to move points
    // between the planes.
    if (TWDotProductXYZ(w, N) < 0) continue;
    const double t = TWDotProductXYZ(w, n);
    if (std::fabs(t) < tw::kPointTolerance || std::fabs(t) > *thickness) continue;
    double centreI[3];
    if (!TWSMGetFaceUVBoxCentrePoint(fi, centreI)) return 0;
    // With n along z, the face at z = 2 and the candidate at z = 0, t is 2: adding t lifts the
    // candidate's centre onto the face's plane, and subtracting it below drops the base point onto
    // the candidate's.
    const QZ_VECTOR_t moved = {{centreI[0] + t * n[0], centreI[1] + t * n[1], centreI[2] + t * n[2]}};
    QZ_UV_t uv{};
    if (QZ_SURF_parameterise_vector(surf, &moved, &uv)) continue;
    if (uv.param[0] < box.param[0] || uv.param[0] > box.param[2] || uv.param[1] < box.param[1] ||
        uv.param[1] > box.param[3])
      continue;
    const double areaI = std::fabs((boxI.param[3] - boxI.param[1]) * (boxI.param[2] - boxI.param[0]));
    if (areaI < 0.5 * area || areaI > 2.0 * area) continue;
    const double foot[3] = {b[0] - t * n[0], b[1] - t * n[1], b[2] - t * n[2]};
    // Holes of the candidate do not count: the test is made on its outer boundary alone. A foot
    // on the face itself is inside that boundary too, so the copy without holes is made only
    // for a foot the face does not hold.
    bool inside = TWSMFaceContainsPoint(foot[0], foot[1], foot[2], fi) != 0;
    if (!inside && LoopCount(fi) > 1) {
      TemporaryBody copy;
      QZ_tag_t copyFace = 0;
      if (QZ_FACE_make_sheet_body(1, &fi, &copy.body) || QZ_BODY_ask_first_face(copy.body, &copyFace)) return 0;
      TWKernelArray<int> loops;
      if (QZ_FACE_ask_loops(copyFace, loops.count_out(), loops.out())) return 0;
      for (QZ_tag_t l : loops.take()) {
        int type = 0;
        if (QZ_LOOP_ask_type(l, &type) == 0 && type != QZ_LOOP_type_outer_c && type != QZ_LOOP_type_likely_outer_c)
          QZ_LOOP_delete_from_sheet_body(l);  // on a scratch copy: a loop left only narrows the test
      }
      inside = TWSMFaceContainsPoint(foot[0], foot[1], foot[2], copyFace) != 0;
    }
    bool take = inside;
    // A candidate the foot misses is still taken when it is close enough and one of its neighbours
    // touches the face, as a side face joining the two does.
    if (!inside && TWSMGetTopolDistance(fi, face) < *thickness + tw::kPointTolerance) {
      TAG_LIST neighbours;
      if (!query_topology(fi, TWFaceClass, &neighbours)) return 0;
      neighbours.reset();
      for (int g = neighbours.next(); g && !take; g = neighbours.next()) take = TWSMIsFaceOfEntity(g, face) != 0;
    }
    if (take) {
      *otherFace = fi;
      *thickness = std::fabs(t);
    }
  }
  return *otherFace ? 1 : 0;
}

// Walks from an outer edge of the face over a perpendicular side face to a further perpendicular
// face, and keeps the nearest. A failed query on the way returns 0, even after a pair was found.
int TWSMFindOtherLayerFaceAcrossThickness(int face, int *otherFace, double *thickness) {
  if (!otherFace || !thickness) return 0;
  QZ_class_t klass = 0;
  bool hasOuter = false;
  const int loop = OuterOrFirstLoop(face, &hasOuter);
  if (!SurfaceClass(face, &klass) || !loop || !hasOuter) return 0;
  const bool planar = klass == QZ_CLASS_plane, cylindrical = klass == QZ_CLASS_cyl;
  TWKernelArray<int> list;
  if (QZ_LOOP_ask_fins(loop, list.count_out(), list.out())) return 0;
  double best = kAcrossDistance;
  int bestFace = 0;
  for (QZ_tag_t fin : list.take()) {
    QZ_tag_t edge = 0;
    int side = 0;
    double mid[3], nFace[3], nSide[3];
    if (QZ_FIN_ask_edge(fin, &edge) || !TWSMFindOtherFaceAcrossEdge(face, edge, &side)) return 0;
    if (TWSMGetEdgeMidPoint(edge, mid) || !TWGetFaceNormalAtPoint(face, mid, nFace) ||
        !TWGetFaceNormalAtPoint(side, mid, nSide))
      return 0;
    if (std::fabs(TWDotProductXYZ(nFace, nSide)) >= tw::kMeasuredDirectionTolerance) continue;
    TWKernelArray<int> sideEdges;
    if (QZ_FACE_ask_edges(side, sideEdges.count_out(), sideEdges.out())) return 0;
    for (QZ_tag_t e2 : sideEdges.take()) {
      if (e2 == edge) continue;
      int f2 = 0;
      if (!TWSMFindOtherFaceAcrossEdge(side, e2, &f2)) return 0;
      if (f2 == face) continue;
      double mid2[3], n1[3], n2[3];
      if (TWSMGetEdgeMidPoint(e2, mid2) || !TWGetFaceNormalAtPoint(side, mid2, n1) ||
          !TWGetFaceNormalAtPoint(f2, mid2, n2))
        return 0;
      if (std::fabs(TWDotProductXYZ(n1, n2)) >= tw::kMeasuredDirectionTolerance) continue;
      if (planar && !TWSMArePlanarFacesOpposed(face, f2)) continue;
      if (cylindrical && !TWSMAreFacesCoaxialCylinders(face, f2)) continue;
      QZ_tag_t s1 = 0, s2 = 0;
      if (QZ_FACE_ask_surf(face, &s1) || QZ_FACE_ask_surf(f2, &s2)) return 0;
      // Measured between the surfaces, not the bounded faces, so a sideways offset does not count.
      const double d = TWSMGetGeomDistance(s1, s2);
      if (d < best) {
        best = d;
        bestFace = f2;
      }
    }
  }
  if (!bestFace) return 0;
  *otherFace = bestFace;
  *thickness = best;
  return 1;
}

int TWSMIsLayerPairAcrossMaterial(int face, int otherFace) {
  double d = 0;
  if (!TWSMGetSurfaceDistance(face, otherFace, &d)) return 0;
  // Faces farther apart than their surfaces do not lie over each other: surfaces 2 apart with
  // faces shifted clear by 5 are about 5.4 apart.
  if (TWSMGetTopolDistance(face, otherFace) > d + tw::kPointTolerance) return 0;
  double p[3], f[3], nFace[3], nOther[3];
  if (!TWSMGetFaceUVBoxCentrePoint(face, p) || TWSMProjectPointOnPlanarFace(otherFace, p, f) < 0) return 0;
  const double pf[3] = {p[0] - f[0], p[1] - f[1], p[2] - f[2]};
  double u[3];
  TWNormaliseVector(u, pf);
  if (!TWGetFaceNormalAtPoint(face, p, nFace) || !TWGetFaceNormalAtPoint(otherFace, f, nOther)) return 0;
  // u runs from the other face to this one. A top at z = 2 facing up and a bottom at z = 0 facing
  // down give products of +1 and -1 and are a pair. Faces that look at each other across a gap
  // give -1 and +1 and are refused.
  const bool pointAtEachOther =
      std::fabs(TWDotProductXYZ(u, nFace) + 1.0) < tw::kLinearTolerance && std::fabs(TWDotProductXYZ(u, nOther) - 1.0) < tw::kLinearTolerance;
  return pointAtEachOther ? 0 : 1;
}

// The corresponding edge is one shared by the twins of the two faces at the rip. When several are
// shared, the first that overlaps the rip edge wins, and without an overlap the first of the list
// is taken.
int TWSMFindCorrespondingRipEdgeOnOtherLayer(int ripEdge, int *otherEdge) {
  if (!otherEdge) return 0;
  TWKernelArray<int> list;
  if (QZ_EDGE_ask_faces(ripEdge, list.count_out(), list.out())) return 0;
  const std::vector<QZ_tag_t> faces = list.take();
  if (faces.size() != 2) return 0;
  QZ_tag_t body = 0;
  double ends[6], n1[3], n2[3];
  if (QZ_FACE_ask_body(faces[0], &body) || !TWSMGetEdgeEndPoints(ripEdge, ends) ||
      !TWGetFaceNormalAtPoint(faces[0], ends, n1) || !TWGetFaceNormalAtPoint(faces[1], ends, n2))
    return 0;
  int o1 = 0, o2 = 0;
  double t1 = 0, t2 = 0;
  if (!TWSMPickOtherLayerFaceNew(body, faces[0], &o1, &t1) || !TWSMPickOtherLayerFaceNew(body, faces[1], &o2, &t2))
    return 0;
  if (std::fabs(t1 - t2) > tw::kLinearTolerance) return 0;
  TWKernelArray<int> common;
  if (QZ_FACE_find_edges_common(o1, o2, common.count_out(), common.out())) return 0;
  const std::vector<QZ_tag_t> candidates = common.take();
  if (candidates.empty()) return 0;
  if (candidates.size() == 1) {
    *otherEdge = candidates[0];
    return 1;
  }
  const TWPoint3 s{ends[0], ends[1], ends[2]}, t{ends[3], ends[4], ends[5]};
  const TWVector3 ripDirection = TWMathPointDifference(t, s);
  for (QZ_tag_t e : candidates) {
    double ce[6];
    if (!TWSMGetEdgeEndPoints(e, ce)) return 0;
    const TWPoint3 si{ce[0], ce[1], ce[2]}, ti{ce[3], ce[4], ce[5]};
    const TWVector3 candidateDirection = TWMathPointDifference(ti, si);
    auto onEdge = [](const TWPoint3 &p, const TWPoint3 &origin, const TWVector3 &direction, int edge) {
      const double length = TWMathLength(direction);
      if (length <= tw::kLinearTolerance) return false;
      const TWVector3 unit{direction.x / length, direction.y / length, direction.z / length};
      double foot[3];
      TWProjectPointOntoLine(p, origin, unit, foot);
      const int c = TWSMClassifyPointOnLinearEdge({TWPoint3{foot[0], foot[1], foot[2]}, edge});
      return c == 0 || c == 1;
    };
    // Tested both ways because the longer edge covers the shorter: for a rip from 0 to 10 and a
    // candidate from -5 to 15, the candidate's ends miss the rip but the rip's ends lie on the
    // candidate.
    if (onEdge(si, s, ripDirection, ripEdge) || onEdge(ti, s, ripDirection, ripEdge) ||
        onEdge(s, si, candidateDirection, e) || onEdge(t, si, candidateDirection, e)) {
      *otherEdge = e;
      return 1;
    }
  }
  *otherEdge = candidates[0];
  return 1;
}
