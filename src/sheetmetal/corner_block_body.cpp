/*
 * Builds the solid that fills a corner where three faces meet. The bend entry point works out the
 * third face and the side from a bend and its neighbours, then calls the offset builder, which
 * makes either a patch body or a block on the other layer and offsets some of its faces. The block
 * builder computes eight points from the face normals, the thickness and a distance, corrects them
 * for slanted corners and turns them into a body. The builders return nonzero on success and 0 on
 * failure, and a finished body passes to the caller through the output argument.
 */
#include "sheetmetal/corner_block_body.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/close_corner_roles.h"
#include "sheetmetal/corner_patch_body.h"
#include "sheetmetal/corner_solids.h"
#include "sheetmetal/edge_comparisons.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/other_layer_pick.h"
#include "sheetmetal/patch_face_split.h"
#include "sheetmetal/points_lines_arcs.h"

namespace {

constexpr double kThicknessMatch = tw::kPointTolerance;
// Side angles below this get the right-angle corrections.
constexpr double kNearRightAngle = 0.5 * tw::kPi - tw::kAngleTolerance;

int BodyOf(int face) {
  int body = 0;
  return QZ_FACE_ask_body(face, &body) ? 0 : body;
}

// The unit vector of v, reversed when its dot product with `with` is negative (or, with
// reverseWhenPositive, positive); PositiveTowards keeps it only when that product is positive.
TWVector3 Oriented(const TWVector3 &v, const TWVector3 &with, bool reverseWhenPositive = false) {
  const TWVector3 u = TWUnitVector(v);
  const double dot = TWDot(u, with);
  return (reverseWhenPositive ? dot > 0.0 : dot < 0.0) ? -u : u;
}
TWVector3 PositiveTowards(const TWVector3 &v, const TWVector3 &with) {
  const TWVector3 u = TWUnitVector(v);
  return TWDot(u, with) > 0.0 ? u : -u;
}

// Where the line through p along u meets the line through q along v; false when they do not.
bool Meet(const TWPoint3 &p, const TWVector3 &u, const TWPoint3 &q, const TWVector3 &v, TWPoint3 *out) {
  double xyz[3];
  int failed = 1;
  TWSMIntersectLines2D({.p0 = p, .q0 = p + u, .p1 = q, .q1 = q + v, .out = xyz, .failed = &failed});
  if (failed) return false;
  *out = TWPointFrom(xyz);
  return true;
}

// Perpendicular foot of p on the line. The direction is made a unit vector here, so callers may
// pass one of any length.
TWPoint3 Foot(const TWPoint3 &p, const TWPoint3 &origin, const TWVector3 &direction) {
  double xyz[3];
  TWProjectPointOntoLine(p, origin, TWUnitVector(direction), xyz);
  return TWPointFrom(xyz);
}

// Moves p along the direction onto the plane; false when the direction runs along the plane.
bool ProjectAlong(TWPoint3 *p, const TWVector3 &direction, const TWSMPlaneRecord &plane) {
  // For a plane at height 5 with normal (0, 0, 1), p at height 2 and direction (0, 0.6, 0.8), the
  // step is 3 / 0.8 = 3.75, which moves p by 2.25 sideways and 3 up. The plane's normal may point
  // either way, since its sign cancels in the quotient.
  const double along = TWDot(plane.normal, direction);
  if (std::fabs(along) < tw::kDotTolerance) return false;
  *p = *p + (TWDot(plane.normal, plane.origin - *p) / along) * direction;
  return TWIsFinite(*p);
}

TWSMPlaneRecord PlaneAt(const TWPoint3 &origin, const TWSMPlaneRecord &normalOf) { return {origin, normalOf.normal}; }

TWSMPlaneRecord Plane(const TWPoint3 &a, const TWPoint3 &b, const TWPoint3 &c) {
  TWSMPlaneRecord p{};
  (void)TWSMMakePlaneThroughPoints(a, b, c, &p);  // always 1
  return p;
}

}  // namespace

int TWSMMakePlaneThroughPoints(const TWPoint3 &pA, const TWPoint3 &pB, const TWPoint3 &pC, TWSMPlaneRecord *out) {
  out->origin = pA;
  // The order of the points sets the side the normal points to: A = (1, 0, 0), B = (0, 1, 0), C =
  // (0, 0, 0) gives (0, 0, 1), and swapping A and B reverses it.
  out->normal = TWUnitVector(TWCross(pA - pC, pB - pC));
  return 1;
}

// Adds up the angles under which P sees the four sides. From the centre of a square they are four
// right angles, 2 pi in all; from a point outside, the sum is smaller. The corners must be passed
// in order around the quad.
int TWSMIsPointInsideQuad(const TWPoint3 &P, const TWPoint3 &D, const TWPoint3 &G, const TWPoint3 &M,
                          const TWPoint3 &U) {
  const TWVector3 d[4] = {TWUnitVector(D - P), TWUnitVector(G - P), TWUnitVector(M - P), TWUnitVector(U - P)};
  double sum = 0.0;
  for (int i = 0; i < 4; ++i) sum += TWSafeAcos(TWDot(d[i], d[(i + 1) % 4]));
  return std::fabs(sum - 2.0 * tw::kPi) < tw::kAngleTolerance ? 1 : 0;
}

int TWSMBuildCornerBlockBody(int faceA, int faceB, int faceC, double d, int *body) {
  if (!body || !std::isfinite(d)) return 0;
  int A = faceA, B = faceB, C = faceC;
  // May exchange the three faces, so everything below uses A, B and C and not the arguments.
  if (TWSMOrientCornerFaceTriple(&A, &B, &C)) return 0;
  TWVector3 nA, nB, nC;
  const int part = BodyOf(A);
  int oA = 0, oB = 0, oC = 0;
  double tA = 0, tB = 0, tC = 0;
  if (!TWGetFaceUnitNormal(A, &nA) || !TWGetFaceUnitNormal(B, &nB) || !TWGetFaceUnitNormal(C, &nC) || !part ||
      !TWSMPickOtherLayerFaceNew(part, A, &oA, &tA) || !TWSMPickOtherLayerFaceNew(part, B, &oB, &tB) ||
      !TWSMPickOtherLayerFaceNew(part, C, &oC, &tC))
    return 0;
  // The block is built with a single thickness, tA, so the three sheets have to agree.
  if (std::fabs(tA - tB) > kThicknessMatch || std::fabs(tB - tC) > kThicknessMatch) return 0;
  TWPoint3 P0;
  if (!TWSMFindInnerCornerPoint(oA, oB, oC, &P0)) return 0;

  // Directions of the three lines where the faces meet: e1 for A and B, e2 for B and C, e3 for C
  // and A. Their signs are fixed against the third normal, because the order of a cross product
  // alone would leave them open.
  const TWVector3 e1 = Oriented(TWCross(nA, nB), nC);
  const TWVector3 e2 = Oriented(TWCross(nB, nC), nA, true);
  const TWVector3 e3 = Oriented(TWCross(nC, nA), nB, true);
  const double aAB = tw::kPi - TWSafeAcos(TWDot(nA, nB)), aBC = tw::kPi - TWSafeAcos(TWDot(nB, nC)),
               aCA = tw::kPi - TWSafeAcos(TWDot(nC, nA));
  // Setbacks from the three lines. With right angles, thickness 2 and d = 3, the half-angle
  // tangents are 1, so a = 3 and D = b = c = 5. Opposed normals make an angle 0 and a division by
  // zero, which the finite check below turns away.
  const double a = d / std::tan(aAB / 2), D = tA + d, b = D / std::tan(aBC / 2), c = D / std::tan(aCA / 2);
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) return 0;

  // Offset lines in A and B.
  const TWVector3 g1 = PositiveTowards(TWCross(e1, nA), e3), h1 = PositiveTowards(TWCross(e3, nA), e1);
  const TWPoint3 U1 = P0 + a * g1, V1 = P0 + c * h1;
  const TWVector3 g2 = PositiveTowards(TWCross(e1, nB), e2), h2 = PositiveTowards(TWCross(e2, nB), e1);
  const TWPoint3 U2 = P0 + a * g2, V2 = P0 + b * h2;
  TWPoint3 W1, W2;
  if (!Meet(U1, e1, V1, e3, &W1) || !Meet(V2, e2, U2, e1, &W2)) return 0;
  // With unequal angles the setbacks b and c differ, so W1 and W2 would sit at different heights
  // along e1. The point at the smaller angle is kept and the other is moved level with it: for 120
  // degrees at BC and 90 at CA with D = 5, b is about 2.89 and c is 5, so W1 stays.
  if (std::fabs(aBC - aCA) > tw::kAngleTolerance) {
    if (aBC > aCA)
      W2 = Foot(W1, U2, e1);
    else
      W1 = Foot(W2, U1, e1);
  }
  const TWPoint3 T1 = Foot(W1, P0, e3), T2 = Foot(W2, P0, e2);

  // In C and out to the outer layer.
  const TWVector3 g3 = Oriented(TWCross(e3, nC), e2, true), h3 = Oriented(TWCross(e2, nC), e3, true);
  TWPoint3 Y3 = T1 + c * g3, Z3 = T2 + b * h3, p1, p2, p3, p4, p5;
  // Y3, p1, Z3 and p2 are the lower quad of the block, in order around it.
  if (!Meet(Z3, e2, Y3, e3, &p1) || !Meet(Z3, h3, Y3, g3, &p2)) return 0;
  const TWVector3 uA = TWUnitVector(nA), uB = TWUnitVector(nB), uC = TWUnitVector(nC);
  // The height D is set on one upright only, the one at the smaller angle. The other top points
  // follow by running along the normals of A and B, so the top may be tilted against C.
  if (aBC > aCA) {
    p3 = Y3 + D * uC;
    if (!Meet(p2, uC, p3, uA, &p4) || !Meet(Z3, uC, p4, uB, &p5)) return 0;
  } else {
    p5 = Z3 + D * uC;
    if (!Meet(p2, uC, p5, uB, &p4) || !Meet(Y3, uC, p4, uA, &p3)) return 0;
  }

  const TWSMPlaneRecord top = Plane(p3, p5, p4);
  TWPoint3 q1 = p1, q0 = P0;
  if (!ProjectAlong(&q1, uC, top) || !ProjectAlong(&q0, e1, top)) return 0;
  // The block has to reach the line through P0 along e1. If that line meets the top outside the
  // quad, one side of the block is moved.
  if (!TWSMIsPointInsideQuad(q0, p3, p4, p5, q1)) {
    if (aBC > aCA) {
      // The new plane is parallel to the side and passes through q0. It is fixed before any point
      // moves, and each of the side's four corners slides along its own block edge, so the
      // neighbouring sides keep their planes.
      const TWSMPlaneRecord at = PlaneAt(q0, Plane(Z3, p2, p5));
      if (!ProjectAlong(&Z3, TWUnitVector(Z3 - p1), at) || !ProjectAlong(&p2, TWUnitVector(p2 - Y3), at) ||
          !ProjectAlong(&p4, TWUnitVector(p4 - p3), at) || !ProjectAlong(&p5, TWUnitVector(p5 - q1), at))
        return 0;
    } else {
      const TWSMPlaneRecord at = PlaneAt(q0, Plane(p2, p3, Y3));
      if (!ProjectAlong(&Y3, TWUnitVector(Y3 - p1), at) || !ProjectAlong(&p2, TWUnitVector(p2 - Z3), at) ||
          !ProjectAlong(&p4, TWUnitVector(p4 - p5), at) || !ProjectAlong(&p3, TWUnitVector(p3 - q1), at))
        return 0;
    }
  }

  const bool acute = aBC < kNearRightAngle && aCA < kNearRightAngle;
  if (acute) {
    // The order matters: the lower plane is taken with the old p2, and the planes that place Y3
    // and Z3 then use the new one.
    TWPoint3 q = p4, y = p1, z = p1;
    if (!ProjectAlong(&q, e1, Plane(p1, Z3, p2))) return 0;
    p2 = q;
    if (!ProjectAlong(&y, TWUnitVector(Y3 - p1), Plane(p3, p4, p2))) return 0;
    Y3 = y;
    if (!ProjectAlong(&z, TWUnitVector(Z3 - p1), Plane(p5, p4, p2))) return 0;
    Z3 = z;
  } else if (aBC < kNearRightAngle && TWDot(TWUnitVector(Y3 - P0), e3) < 0.0) {
    // Applies when Y3 has passed P0 against e3. Y3 is set below p3 along e1 first, because the
    // plane that then limits p2 runs through the new Y3.
    TWPoint3 y = p3;
    if (!ProjectAlong(&y, e1, Plane(p1, Z3, p2))) return 0;
    Y3 = y;
    TWPoint3 q = Z3;
    if (!ProjectAlong(&q, TWUnitVector(p2 - Z3), Plane(Y3, p3, p4))) return 0;
    p2 = q;
  } else if (aCA < kNearRightAngle && TWDot(TWUnitVector(Z3 - P0), e2) < 0.0) {
    TWPoint3 z = p5;
    if (!ProjectAlong(&z, e1, Plane(p1, Z3, p2))) return 0;
    Z3 = z;
    TWPoint3 q = Y3;
    if (!ProjectAlong(&q, TWUnitVector(p2 - Y3), Plane(Z3, p5, p4))) return 0;
    p2 = q;
  }

  // Lower quad first, then the top in the same order, so point i stands under point i + 4: Y3
  // under p3, p1 under q1, Z3 under p5, p2 under p4.
  const TWPoint3 eight[8] = {Y3, p1, Z3, p2, p3, q1, p5, p4};
  CTWScratchBody block;
  if (TWSMBuildBlockFromEightPoints(eight, block.Out())) return 0;
  TAG_LIST faces;
  if (!query_topology(block.Get(), TWFaceClass, &faces)) return 0;
  double corner[3];
  TWWrite(P0, corner);
  for (int i = 0; i < faces.count(); ++i)
    if (TWSMPutCloseCornerRole14(faces[i], corner)) return 0;
  int result = 1;
  if (acute) {
    result = TWSMSplitAndRotatePatchFace(TWSMFaceBesideTopOfBlock(block.Get(), eight), eight);
    if (!result) return 0;
  }
  *body = block.Release();
  return result;
}

int TWSMBuildCornerBodyWithOffset(int faceA, int faceB, int faceC, double x, double y, int onOtherLayer,
                                  int offsetFaces, int featureType, unsigned computeVersion, int *body) {
  if (!body || !std::isfinite(x) || !std::isfinite(y)) return 0;
  TWVector3 nA, nB, nC;
  if (!BodyOf(faceA) || !TWGetFaceUnitNormal(faceA, &nA) || !TWGetFaceUnitNormal(faceB, &nB) ||
      !TWGetFaceUnitNormal(faceC, &nC))
    return 0;
  const TWVector3 eAB = TWUnitVector(TWCross(nA, nB));
  CTWScratchBody piece;
  // The larger of the two distances shapes the corner; y alone then enters the face offset below.
  double m = std::max(x, y);
  if (!onOtherLayer) {
    int patch = 0, extra = 0;
    if (!TWSMBuildCornerPatchBody(faceA, faceB, faceC, m, featureType, computeVersion, &patch, &extra)) return 0;
    piece.Reset(patch);
    TWDeleteScratch(extra);  // the plate is not used here
    if (!offsetFaces) {
      *body = piece.Release();
      return 1;
    }
  } else {
    const int part = BodyOf(faceA);
    int oA = 0, oB = 0, oC = 0;
    double tA = 0, t = 0;
    if (!TWSMPickOtherLayerFaceNew(part, faceA, &oA, &tA) || !TWSMPickOtherLayerFaceNew(part, faceB, &oB, &t) ||
        !TWSMPickOtherLayerFaceNew(part, faceC, &oC, &t))
      return 0;
    // The distance is measured from the given faces, while the block starts from their other
    // layer, so one thickness comes off.
    m -= tA;
    int block = 0;
    if (!TWSMBuildCornerBlockBody(oA, oB, oC, m, &block)) return 0;
    piece.Reset(block);
  }
  const double th = TWSafeAcos(TWDot(nA, nB));
  // Opposed normals would put the half angle at 90 degrees, where the tangent grows without bound
  // and the cosine goes to 0.
  if (std::fabs(tw::kPi - th) < tw::kAngleTolerance) return 0;
  // For normals at 90 degrees, y = 4 gives 4 / cos 45 = 5.66 on the near layer. On the other
  // layer, x = 3, y = 5 and thickness 2 give m = 3 and (5 - 3) * tan 45 = 2; a larger x can make
  // it negative.
  const double distance = onOtherLayer ? (y - m) * std::tan(th / 2) : y / std::cos(th / 2);
  TAG_LIST faces;
  if (!query_topology(piece.Get(), TWFaceClass, &faces)) return 0;
  auto parallel = [](const TWVector3 &a, const TWVector3 &b) {
    return std::fabs(1.0 - std::fabs(TWDot(a, b))) < tw::kDotTolerance;
  };
  auto opposed = [](const TWVector3 &a, const TWVector3 &b) { return std::fabs(TWDot(a, b) + 1.0) < tw::kDotTolerance; };
  for (int i = 0; i < faces.count(); ++i) {
    TWVector3 n;
    if (!TWGetFaceUnitNormal(faces[i], &n)) return 0;
    // Faces that stay put: those parallel to C, those across the line of A and B, and those facing
    // against A or B. The first two tests accept either direction, the last two just the opposite
    // one.
    if (parallel(n, nC) || parallel(n, eAB) || opposed(n, TWUnitVector(nA)) || opposed(n, TWUnitVector(nB))) continue;
    const QZ_tag_t face = faces[i];
    if (QZ_FACE_offset(1, &face, &distance, tw::kExactOperationTolerance, QZ_LOGICAL_false)) return 0;
  }
  *body = piece.Release();
  return 1;
}

// `bendFace` is both input and output: it comes in as the bend and, on success, goes out as the
// planar face P used as the third face. On failure it keeps the bend.
int TWSMBuildBendCornerBlock(int faceA, int faceB, int *bendFace, double d, int featureType, unsigned computeVersion,
                             int *body) {
  if (!bendFace || !body) return 0;
  *body = 0;
  const int bend = *bendFace;
  int E = 0, vertices[2] = {0, 0};
  double ends[6];
  if (TWSMFindCommonEdgeOfFaces(faceA, faceB, &E) || QZ_EDGE_ask_vertices(E, vertices) || !TWSMGetEdgeEndPoints(E, ends))
    return 0;
  const TWPoint3 p0{ends[0], ends[1], ends[2]}, p1{ends[3], ends[4], ends[5]};
  // Points along the common edge of A and B away from the bend, whichever end touches it. Its sign
  // against P's normal later chooses the layer.
  const TWVector3 u = TWSMEntityHasFace(vertices[0], bend) ? TWUnitVector(p1 - p0) : TWUnitVector(p0 - p1);
  int surf = 0;
  QZ_CYL_sf_t cyl{};
  if (QZ_FACE_ask_surf(bend, &surf) || QZ_CYL_ask(surf, &cyl)) return 0;
  const double R = cyl.radius;

  int E1 = 0;
  // E1 is the bend's edge with A, or with B when A gives no linear one. P must share an edge
  // parallel to it with the bend, so without E1 no P is found and the result is 0.
  if (TWSMIsFaceOfEntity(faceA, bend) && TWSMFindCommonEdgeOfFaces(bend, faceA, &E1)) return 0;
  if ((!E1 || !TWVYIsLinearEdge(E1)) && TWSMIsFaceOfEntity(faceB, bend) && TWSMFindCommonEdgeOfFaces(bend, faceB, &E1))
    return 0;
  TAG_LIST around;
  if (!query_topology(bend, TWFaceClass, &around)) return 0;
  int N = 0, P = 0;
  for (int i = 0; i < around.count() && !N; ++i) {
    const int f = around[i];
    if (f == faceA || f == faceB || TWVYIsPlanar(f)) continue;
    int s = 0;
    QZ_CYL_sf_t c{};
    // N is another cylindrical face beside the bend that also touches A or B. Whether it reaches P
    // decides if the faces of a near-layer corner are offset.
    if ((TWSMIsFaceOfEntity(f, faceA) || TWSMIsFaceOfEntity(f, faceB)) && !QZ_FACE_ask_surf(f, &s) && !QZ_CYL_ask(s, &c))
      N = f;
  }
  if (!N) return 0;
  const int part = BodyOf(bend);
  for (int i = 0; i < around.count() && !P; ++i) {
    const int f = around[i];
    if (f == faceA || f == faceB || !TWVYIsPlanar(f)) continue;
    int common = 0, other = 0;
    double t = 0;
    if (TWSMFindCommonEdgeOfFaces(f, bend, &common)) return 0;
    if (TWVYIsLinearEdge(common) && E1 && TWSMAreLinearEdgesParallel(common, E1) &&
        TWSMPickOtherLayerFaceNew(part, f, &other, &t))
      P = f;
  }
  if (!P) return 0;
  TWVector3 nP;
  if (!TWGetFaceUnitNormal(P, &nP)) return 0;
  const int result = TWSMBuildCornerBodyWithOffset(faceA, faceB, P, R, d, TWDot(nP, u) < 0.0 ? 1 : 0,
                                                   TWSMIsFaceOfEntity(N, P) ? 0 : 1, featureType, computeVersion, body);
  if (result) *bendFace = P;
  return result;
}
