#include "sheetmetal/corner_solids.h"

#include <qz/qz.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/model_checks.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/other_layer_pick.h"
#include "sheetmetal/planar_sheets.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/sm_queries.h"

namespace {

constexpr int kConvex = 2;
constexpr int kConcave = 3;

// The sphere the ten-point solid is cut from, whatever the corner's size.
constexpr double kSphereRadius = 1.0;
// The face replacement of the side faces: faces checked, the replacement token.
constexpr int kReplaceCheck = 18341;
constexpr int kReplaceToken = 23350;

// Faces that continue a planar face in its plane and facing its way (a seam splits a flat into them),
// the face itself first.
std::vector<int> FlatAcrossSeams(int face) {
  std::vector<int> flat{face};
  TWVector3 n;
  if (!TWVYIsPlanar(face) || !TWGetFaceUnitNormal(face, &n)) return flat;
  for (size_t i = 0; i < flat.size(); ++i) {
    TAG_LIST around;
    if (!query_topology(flat[i], TWFaceClass, &around)) continue;
    for (int k = 0; k < around.count(); ++k) {
      const int f = around[k];
      TWVector3 m;
      if (std::find(flat.begin(), flat.end(), f) != flat.end() || !TWVYIsPlanar(f) || !TWGetFaceUnitNormal(f, &m) ||
          TWDot(m, n) <= 0.0 || !TWSMArePlanarFacesCoplanar(face, f))
        continue;
      flat.push_back(f);
    }
  }
  return flat;
}

// The common edge of two faces of a corner. Where a seam splits one of them, so that the corner's
// faces touch only through the piece across the seam, that piece's common edge with the other face
// stands for it: the corner is the same.
int CornerEdgeOfFaces(int faceA, int faceB, int *edge) {
  const int status = TWSMFindCommonEdgeOfFaces(faceA, faceB, edge);
  if (status == TW_OK) return status;
  for (const auto &[from, to] : {std::pair{faceA, faceB}, std::pair{faceB, faceA}}) {
    const std::vector<int> flat = FlatAcrossSeams(from);
    for (size_t i = 1; i < flat.size(); ++i)
      if (TWSMFindCommonEdgeOfFaces(flat[i], to, edge) == TW_OK) return TW_OK;
  }
  return status;
}

int EdgeOfFin(int fin) {
  int edge = 0;
  return QZ_FIN_ask_edge(fin, &edge) ? 0 : edge;
}

// The plane of a face's four corners, facing away from the solid's centre; false when the
// corners do not lie in one plane.
bool PlaneOfCorners(const TWPoint3 (&c)[4], const TWPoint3 &centre, int *plane) {
  // Newell's normal: the quadrilateral's area vector, sound for any corner order.
  TWVector3 area{0, 0, 0};
  for (int i = 0; i < 4; ++i) area += TWCross(TWVectorFrom(c[i]), TWVectorFrom(c[(i + 1) % 4]));
  TWDirection3 normal = TWUnit(area);
  if (TWIsZeroDirection(normal)) return false;
  for (const TWPoint3 &p : c)
    if (std::fabs(TWDot(normal, p - c[0])) > tw::kCoincidenceTolerance) return false;
  if (TWDot(normal, c[0] - centre) < 0.0) normal = {-normal.x, -normal.y, -normal.z};
  const TWVector3 along = c[1] - c[0];
  const TWDirection3 reference = TWUnit(along - TWDot(along, normal) * normal);
  const QZ_PLANE_sf_t sf{{TWToKernel(c[0]), TWToKernel(normal), TWToKernel(reference)}};
  return QZ_PLANE_create(&sf, plane) == QZ_ERROR_no_errors;
}

// Moves the detached block onto the eight points; 0, 19 or 51. The walk finds which face lies
// under which corners; each face then takes the plane of its corners, all in one call, and its
// edges and vertices follow. The kernel cannot yet take the points, straight edges and fitted
// faces one by one (an attach there moves vertices already set), so a hexahedron whose faces are
// not planar is refused (51).
int ShapeBlock(int f0, int f1, const TWPoint3 P[8]) {
  TAG_LIST baseVertices;
  if (!query_topology(f0, TWVertexClass, &baseVertices) || baseVertices.count() != 4) return TWSM_BLOCK_MISSING_TOPOL;
  int fin0 = 0;
  if (TWSMFindFinEndingAtVertex(baseVertices[0], f0, &fin0) || !fin0) return TWSM_BLOCK_MISSING_TOPOL;

  // Faces and their corners: bottom, top, then the side across each base edge, starting with the
  // edge that ends at P0 (from P3).
  int faces[6] = {f0, f1};
  int corners[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}};
  int fin = fin0;
  for (int i = 0; i < 4; ++i) {
    int side = 0;
    if (!TWSMFindOtherFaceAcrossEdge(f0, EdgeOfFin(fin), &side)) return TWSM_BLOCK_MISSING_TOPOL;
    const int from = (i + 3) % 4, to = i;
    faces[2 + i] = side;
    int *c = corners[2 + i];
    c[0] = from, c[1] = to, c[2] = 4 + to, c[3] = 4 + from;
    if (QZ_FIN_ask_next_in_loop(fin, &fin)) return TWSM_BLOCK_MISSING_TOPOL;
  }

  TWVector3 sum{0, 0, 0};
  for (int i = 0; i < 8; ++i) sum += TWVectorFrom(P[i]);
  const TWPoint3 centre = TWPoint3{0, 0, 0} + sum / 8.0;
  int planes[6] = {};
  for (int i = 0; i < 6; ++i) {
    const TWPoint3 c[4] = {P[corners[i][0]], P[corners[i][1]], P[corners[i][2]], P[corners[i][3]]};
    if (!PlaneOfCorners(c, centre, &planes[i])) {
      TWDeleteScratch(i, planes);
      return TWSM_BLOCK_CANT_SHAPE;
    }
  }
  const QZ_logical_t senses[6] = {QZ_LOGICAL_true, QZ_LOGICAL_true, QZ_LOGICAL_true,
                                  QZ_LOGICAL_true, QZ_LOGICAL_true, QZ_LOGICAL_true};
  const bool ok = QZ_FACE_attach_surfs(6, faces, planes, senses) == QZ_ERROR_no_errors;
  // The faces moved onto copies of the planes.
  TWDeleteScratch(6, planes);
  return ok ? TW_OK : TWSM_BLOCK_CANT_SHAPE;
}

// True when the body's box lies wholly behind the plane (against its normal).
bool LiesBehindPlane(int body, int plane) {
  QZ_BOX_t box{};
  QZ_PLANE_sf_t sf{};
  if (QZ_TOPOL_find_box(body, &box) || QZ_PLANE_ask(plane, &sf)) return false;
  const TWPoint3 origin = TWPointFrom(sf.basis_set.location);
  const TWVector3 normal = TWVectorFrom(sf.basis_set.axis);
  for (int corner = 0; corner < 8; ++corner) {
    const TWPoint3 p{box.coord[(corner & 1) ? 3 : 0], box.coord[(corner & 2) ? 4 : 1], box.coord[(corner & 4) ? 5 : 2]};
    if (TWDot(normal, p - origin) > 0.0) return false;
  }
  return true;
}

bool IsFinite(const TWPoint3 *points, int n) {
  for (int i = 0; i < n; ++i)
    if (!TWIsFinite(points[i])) return false;
  return true;
}

}  // namespace

int TWSMSectionWithSurface(int body, int surf, int fence, QZ_section_r_t *results) {
  const QZ_BODY_section_o_t options{.o_t_version = 4,
                                    .fence = fence,
                                    .prune_front = QZ_LOGICAL_false,
                                    .prune_back = QZ_LOGICAL_false,
                                    .merge_imprinted = QZ_LOGICAL_false,
                                    .check_fa = TWSM_SECTION_CHECK_TOKEN,
                                    .tolerance = tw::kOperationTolerance,
                                    .max_tol = 0.0,
                                    .tracking = QZ_LOGICAL_false,
                                    .reserved = QZ_LOGICAL_false};
  return TW_QZ_BODY_section_with_surf(body, surf, &options, results);
}

int TWSMBuildBlockFromEightPoints(const TWPoint3 points[8], int *body) {
  if (!points || !body) return TW_E_INVALIDARG;
  if (!IsFinite(points, 8)) return TWSM_BLOCK_CANT_SHAPE;
  // The kernel's loops run counter-clockwise about the outward normal, so the bottom P0..P3 must
  // turn clockwise seen from the top; a point set of the other hand is walked the other way round
  // (P1 with P3, P5 with P7), which names the same hexahedron.
  TWPoint3 P[8];
  std::copy(points, points + 8, P);
  if (TWDot(TWCross(P[1] - P[0], P[3] - P[0]), P[4] - P[0]) > 0.0) {
    std::swap(P[1], P[3]);
    std::swap(P[5], P[7]);
  }
  // The block starts in the frame of the bottom at P0, its first face (the one facing against
  // the reference direction) under P0..P3, so that each face moves onto its plane without
  // turning over.
  const TWVector3 along = P[1] - P[0];
  const TWDirection3 up = TWUnit(TWCross(P[3] - P[0], along));
  const TWDirection3 axis = TWUnit(along);
  const TWDirection3 across = TWUnit(TWCross(axis, up));
  const double sx = TWDot(P[4] - P[0], up), sy = TWDot(P[3] - P[0], across), sz = TWDot(along, axis);
  if (TWIsZeroDirection(up) || TWIsZeroDirection(axis) || !(sx > tw::kLengthTolerance) ||
      !(sy > tw::kLengthTolerance) || !(sz > tw::kLengthTolerance))
    return TWSM_BLOCK_CANT_SHAPE;
  const QZ_AXIS2_sf_t frame{TWToKernel(P[0] + 0.5 * sx * up + 0.5 * sy * across), TWToKernel(axis), TWToKernel(up)};

  CTWScratchBody block;
  if (const int err = QZ_BODY_create_solid_block(sx, sy, sz, &frame, block.Out())) return err;
  TWKernelArray<int> faces, edges;
  if (const int err = QZ_BODY_ask_faces(block.Get(), faces.count_out(), faces.out())) return err;
  if (const int err = QZ_BODY_ask_edges(block.Get(), edges.count_out(), edges.out())) return err;
  if (faces.count() != 6 || edges.count() != 12) return TWSM_BLOCK_NOT_A_BOX;
  if (const int err = QZ_TOPOL_detach_geom(faces.count(), faces.get())) return err;
  if (const int err = QZ_TOPOL_detach_geom(edges.count(), edges.get())) return err;

  const int f0 = faces[0];
  int f1 = 0;
  for (int i = 1; i < 6 && !f1; ++i)
    if (!TWSMIsFaceOfEntity(f0, faces[i])) f1 = faces[i];
  if (!f1) return TWSM_BLOCK_MISSING_TOPOL;
  if (const int status = ShapeBlock(f0, f1, P)) return status;
  *body = block.Release();
  return TW_OK;
}

int TWSMMakePlaneThroughThreePoints(TWSMPlaneThroughThreePointsArgs args) {
  if (!args.plane) return TW_E_INVALIDARG;
  const TWVector3 u = TWUnitVector(args.p1 - args.p0);
  TWVector3 normal = TWUnitVector(TWCross(u, TWUnitVector(args.p2 - args.p0)));
  if (TWDot(TWUnitVector(args.p3 - args.p0), normal) >= 0.0) normal = -normal;
  const QZ_PLANE_sf_t sf{{TWToKernel(args.p0), TWToKernel(normal), TWToKernel(u)}};
  return QZ_PLANE_create(&sf, args.plane);
}

int TWSMBuildSectionedSphereFromTenPoints(const TWPoint3 p[10], int *body) {
  if (!p || !body || !IsFinite(p, 10)) return 0;
  // Each plane through three corner points with the point that stays behind it.
  static constexpr std::array<std::array<int, 4>, 8> kPlanes{{{0, 1, 2, 9},
                                                             {0, 1, 4, 6},
                                                             {1, 3, 5, 6},
                                                             {2, 3, 7, 4},
                                                             {0, 2, 6, 4},
                                                             {0, 4, 6, 9},
                                                             {4, 5, 8, 0},
                                                             {6, 7, 8, 0}}};
  const QZ_SPHERE_sf_t sf{{TWToKernel(p[9]), QZ_VECTOR_t{{1.0, 0.0, 0.0}}, QZ_VECTOR_t{{0.0, 1.0, 0.0}}},
                          kSphereRadius};
  CTWScratchEntity sphere;
  CTWScratchBody solid;
  if (QZ_SPHERE_create(&sf, sphere.Out()) || TWSMMakeSolidSphere(sphere.Get(), solid.Out())) return 0;
  for (const auto &k : kPlanes) {
    CTWScratchEntity plane;
    if (TWSMMakePlaneThroughThreePoints({.p0 = p[k[0]], .p1 = p[k[1]], .p2 = p[k[2]], .p3 = p[k[3]], .plane = plane.Out()}))
      return 0;
    CTWResultRecord<QZ_section_r_t, QZ_section_r_f> cut;
    const int err = TWSMSectionWithSurface(solid.Get(), plane.Get(), QZ_section_keep_back_c, cut.Out());
    if (err == QZ_ERROR_sheet_not_through) {
      // The kernel refuses a plane that misses the body instead of keeping or dropping it whole.
      if (LiesBehindPlane(solid.Get(), plane.Get())) continue;
      return 0;
    }
    if (err || cut->status == QZ_section_result_failed_c || cut->n_back < 1) return 0;
    // The target keeps its tag on the first kept piece; a plane through a convex solid leaves one.
    if (cut->back[0] != solid.Get()) solid.Reset(cut->back[0]);
  }
  *body = solid.Release();
  return 1;
}

int TWSMOrientCornerFaceTriple(int *faceA, int *faceB, int *faceC) {
  if (!faceA || !faceB || !faceC) return TW_E_INVALIDARG;
  int ac = 0, cb = 0, ba = 0;
  if (const int s = CornerEdgeOfFaces(*faceA, *faceC, &ac)) return s;
  if (const int s = CornerEdgeOfFaces(*faceC, *faceB, &cb)) return s;
  if (const int s = CornerEdgeOfFaces(*faceB, *faceA, &ba)) return s;
  int kindCB = 0, kindBA = 0;
  if (TWFindEdgeConvexity(cb, &kindCB)) kindCB = 0;
  if (TWFindEdgeConvexity(ba, &kindBA)) kindBA = 0;
  if (kindCB == kConvex && kindBA == kConcave) {
    std::swap(*faceA, *faceB);
  } else if (kindBA == kConvex && kindCB == kConcave) {
    std::swap(*faceC, *faceB);
  } else if (kindCB == kConvex && kindBA == kConvex) {
    int body = 0;
    if (QZ_FACE_ask_body(*faceA, &body)) return TW_OK;
    for (int *face : {faceA, faceC, faceB}) {
      int other = 0;
      double thickness = 0.0;
      if (!TWSMPickOtherLayerFaceNew(body, *face, &other, &thickness) || !other) break;
      *face = other;
    }
  }
  return TW_OK;
}

int TWSMReplaceCornerSideFaces(int faceA, int faceB, int faceC, int faceD, double gap) {
  if (!std::isfinite(gap)) return 0;
  int body = 0, dOther = 0, bOther = 0, cOther = 0;
  double t = 0.0;
  if (QZ_FACE_ask_body(faceB, &body) || !TWSMPickOtherLayerFaceNew(body, faceD, &dOther, &t) ||
      !TWSMPickOtherLayerFaceNew(body, faceB, &bOther, &t) || !TWSMPickOtherLayerFaceNew(body, faceC, &cOther, &t))
    return 0;
  int e1 = 0, e2 = 0;
  TWVector3 nB, nC, nD;
  if (TWSMFindCommonEdgeOfFaces(bOther, faceD, &e1) || TWSMFindCommonEdgeOfFaces(cOther, faceD, &e2) ||
      !TWGetFaceUnitNormal(faceB, &nB) || !TWGetFaceUnitNormal(faceC, &nC) || !TWGetFaceUnitNormal(dOther, &nD))
    return 0;
  TAG_LIST around;
  if (!query_topology(faceA, TWFaceClass, &around)) return 0;
  auto opposedTo = [&](const TWVector3 &n) {
    for (int i = 0; i < around.count(); ++i) {
      TWVector3 m;
      if (TWGetFaceUnitNormal(around[i], &m) && std::fabs(TWDot(m, n) + 1.0) < tw::kDotTolerance) return around[i];
    }
    return 0;
  };
  TWPoint3 s1, t1, s2, t2;
  if (!TWSMGetEdgeVertexPoints(e1, &s1, &t1) || !TWSMGetEdgeVertexPoints(e2, &s2, &t2)) return 0;
  double corner[3];
  int failed = 1;
  TWSMIntersectLines2D({.p0 = s1, .q0 = t1, .p1 = s2, .q1 = t2, .out = corner, .failed = &failed});
  if (failed) return 0;
  const TWPoint3 I = TWPointFrom(corner);

  struct Side {
    TWPoint3 s, e;
    TWVector3 normal;
    int face;
  };
  for (const Side &side : {Side{s1, t1, nB, opposedTo(nB)}, Side{s2, t2, nC, opposedTo(nC)}}) {
    if (!side.face) return 0;
    TWPoint3 P = TWSMArePointsCoincident(side.s, I) ? side.e : side.s;
    const TWVector3 u = TWUnitVector(P - I);
    TWPoint3 Q = I - (t + gap) * u;
    double r1[3], r2[3];
    if (TWSMIntersectLineWithFaceSurface({{Q.x, Q.y, Q.z}, {nD.x, nD.y, nD.z}, dOther, r1}) ||
        TWSMIntersectLineWithFaceSurface({{P.x, P.y, P.z}, {nD.x, nD.y, nD.z}, dOther, r2}))
      return 0;
    TWPoint3 R1 = TWPointFrom(r1), R2 = TWPointFrom(r2);
    // The quadrilateral spans the thickness with room to spare: nD points out of D', away from D,
    // so P and Q (on D) go t + gap past D and R1, R2 (on D') gap past D'.
    P = P - (t + gap) * nD;
    Q = Q - (t + gap) * nD;
    R1 = R1 + gap * nD;
    R2 = R2 + gap * nD;
    TWVector3 w = TWUnitVector(TWCross(u, nD));
    if (TWDot(w, side.normal) < 0.0) w = -w;
    const TWPoint3 quad[4] = {P + gap * w, Q + gap * w, R1 + gap * w, R2 + gap * w};
    CTWScratchBody sheet;
    if (TWCreatePlanarSheetFromPoints(4, quad, sheet.Out())) return 0;
    const QZ_FACE_replace_with_sheet_o_t options{.o_t_version = 2,
                                                 .tolerance = tw::kKernelFitTolerance,
                                                 .check_fa_fa = kReplaceCheck,
                                                 .token = kReplaceToken};
    CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
    CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
    if (TW_QZ_FACE_replace_with_sheet(1, &side.face, sheet.Get(), &options, tracking.Out(), results.Out()) ||
        results->status != QZ_local_status_ok_c)
      return 0;
  }
  return 1;
}

int TWSMMakeSolidSphere(int sphere, int *body) {
  if (!body) return TW_E_INVALIDARG;
  // The whole sphere: once round the axis, pole to pole.
  const QZ_UVBOX_t box{{0.0, -0.5 * tw::kPi, 2.0 * tw::kPi, 0.5 * tw::kPi}};
  CTWScratchBody sheet;
  if (const int err = QZ_SURF_make_sheet_body(sphere, &box, sheet.Out())) return err;
  TWKernelArray<int> faces, solids;
  if (const int err = QZ_BODY_ask_faces(sheet.Get(), faces.count_out(), faces.out())) return err;
  if (const int err = QZ_FACE_make_solid_bodies(faces.count(), faces.get(), QZ_FACE_heal_no_c, QZ_LOGICAL_false,
                                                solids.count_out(), solids.out(), nullptr))
    return err;
  if (solids.count() != 1) {
    TWDeleteScratch(solids.count(), solids.get());
    return QZ_ERROR_modelling_failure;
  }
  *body = solids[0];
  return TW_OK;
}
