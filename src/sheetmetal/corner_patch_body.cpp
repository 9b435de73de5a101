/*
 * Builds solids for the corner where three faces of one sheet layer meet. PatchCornerGeometry
 * reduces the corner to points and three signed edge distances; their signs then choose between a
 * six-sided block and a cut sphere, and decide whether a plate is grown beside it.
 * TWSMBuildTagToolBody runs this for two corners that share faces and joins the results with
 * booleans, in an order that matters. Read each test with its own convention: some helpers return
 * 1 for success, while others, like the kernel calls, return 0.
 */
#include "sheetmetal/corner_patch_body.h"

#include <qz/qz.h>

#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/sweep_output.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/model_checks.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/close_corner_roles.h"
#include "sheetmetal/corner_solids.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_delete_heal.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/other_layer_pick.h"
#include "sheetmetal/planar_sheets.h"

namespace {

constexpr int kConcave = 3;
// Two layers whose thicknesses differ by more than this are not one sheet at the corner.
constexpr double kThicknessMatch = tw::kPointTolerance;

int BodyOf(int face) {
  int body = 0;
  return QZ_FACE_ask_body(face, &body) ? 0 : body;
}

bool Same(const TWPoint3 &a, const TWPoint3 &b) {
  return std::fabs(a.x - b.x) < tw::kCoincidenceTolerance && std::fabs(a.y - b.y) < tw::kCoincidenceTolerance &&
         std::fabs(a.z - b.z) < tw::kCoincidenceTolerance;
}

// Unit vector of v, reversed when it makes a negative dot product with `with`.
TWVector3 Towards(const TWVector3 &v, const TWVector3 &with) {
  const TWVector3 u = TWUnitVector(v);
  return TWDot(u, with) < 0.0 ? -u : u;
}

// Stops at the first face that refuses the role and leaves the earlier faces marked, so on 0 the
// body is only half marked.
int MarkRole12(int body) {
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return 0;
  for (int i = 0; i < faces.count(); ++i)
    if (TWSMPutCloseCornerRole12(faces[i])) return 0;
  return 1;
}

// The corner's geometry, named as its construction names it.
struct PatchCorner {
  // e1, e2 and e3 run along the edges A-B, B-C and C-A, and s1, s2 and s3 are the signed distances
  // along them from P0 to Q1, Q2 and Q3. R1, R2 and R3 are the feet of X on the other layers of A,
  // B and C.
  TWPoint3 P0, Q1, Q2, Q3, R1, R2, R3, X;
  TWVector3 e1, e2, e3;
  double s1 = 0, s2 = 0, s3 = 0, tB = 0;
};

// Finds X, the point D away from all three other-layer faces, and the points that lead to it from
// P0. For three mutually square faces with d = 1 and thickness 2, D is 3, a, b and c are 3, each s
// is 3, and X lies 3 along every edge from P0.
int PatchCornerGeometry(int A, int B, int C, double d, PatchCorner *k) {
  const int body = BodyOf(A);
  int oA = 0, oB = 0, oC = 0;
  double tA = 0, tB = 0, tC = 0;
  if (!body || !TWSMPickOtherLayerFaceNew(body, A, &oA, &tA) || !TWSMPickOtherLayerFaceNew(body, B, &oB, &tB) ||
      !TWSMPickOtherLayerFaceNew(body, C, &oC, &tC))
    return 0;
  if (std::fabs(tA - tB) > kThicknessMatch || std::fabs(tB - tC) > kThicknessMatch) return 0;
  // D takes tA for all three faces, which holds only because unequal thicknesses were refused just
  // above.
  const double D = d + tA;
  TWVector3 nA, nB, nC;
  if (!TWGetFaceUnitNormal(A, &nA) || !TWGetFaceUnitNormal(B, &nB) || !TWGetFaceUnitNormal(C, &nC)) return 0;
  if (!TWSMFindInnerCornerPoint(oA, oB, oC, &k->P0)) return 0;

  k->e1 = Towards(TWCross(nA, nB), nC);
  k->e2 = Towards(TWCross(nB, nC), nA);
  k->e3 = Towards(TWCross(nC, nA), nB);
  const double aAB = tw::kPi - TWSafeAcos(TWDot(nA, nB)), aBC = tw::kPi - TWSafeAcos(TWDot(nB, nC)),
               aCA = tw::kPi - TWSafeAcos(TWDot(nC, nA));
  const double b12 = TWSafeAcos(TWDot(k->e1, k->e2)), b13 = TWSafeAcos(TWDot(k->e1, k->e3)),
               b23 = TWSafeAcos(TWDot(k->e2, k->e3));
  // The in-face distance from an edge of the foot of a point D from both faces of that edge.
  const double a = D / std::tan(aAB / 2), b = D / std::tan(aBC / 2), c = D / std::tan(aCA / 2);
  // In the plane shared by e1 and e3, this is how far along e1 a point sits that is a away from e1
  // and c away from e3. A right angle gives s1 = c. An obtuse one can turn it negative: 120
  // degrees with a = 2 and c = 0.5 gives (-1 + 0.5) / 0.866, about -0.58.
  k->s1 = (a * std::cos(b13) + c) / std::sin(b13);
  k->s2 = (b * std::cos(b12) + a) / std::sin(b12);
  k->s3 = (c * std::cos(b23) + b) / std::sin(b23);
  // Edges that coincide give a zero sine, and the division then yields an infinity or NaN that
  // must not reach the points.
  if (!std::isfinite(k->s1) || !std::isfinite(k->s2) || !std::isfinite(k->s3)) return 0;
  k->Q1 = k->P0 + k->s1 * k->e1;
  k->Q2 = k->P0 + k->s2 * k->e2;
  k->Q3 = k->P0 + k->s3 * k->e3;
  const TWVector3 f1 = Towards(TWCross(k->e1, nA), k->e3), f2 = Towards(TWCross(k->e2, nB), k->e1),
                  f3 = Towards(TWCross(k->e3, nC), k->e2);
  k->R1 = k->Q1 + a * f1;
  k->R2 = k->Q2 + b * f2;
  k->R3 = k->Q3 + c * f3;
  // Three independent routes to X, one through each face; if they disagree the corner does not fit
  // this construction.
  const TWPoint3 S1 = k->R1 + D * TWUnitVector(nA), S2 = k->R2 + D * TWUnitVector(nB),
                 S3 = k->R3 + D * TWUnitVector(nC);
  if (!Same(S1, S2) || !Same(S2, S3)) return 0;
  k->X = S1;
  k->tB = tB;
  return 1;
}

// The plate beside a corner that opens past a right angle along w, t thick.
int BuildExtraPlate(const TWPoint3 (&p)[10], const TWVector3 &w, double t, double tB, int featureType,
                    unsigned computeVersion, int *extraBody) {
  // Reads only the first four points and outlines an L-shaped strip tB wide along two sides of
  // their quadrilateral. With p0 = (0,0), p1 = (0,5), p5 = (5,0), p3old = (5,5) and tB = 2, p2 is
  // (2,5), p4 is (5,2), k is 2 * 7.07 / 5 = 2.83 and p3 is (2,2).
  const TWPoint3 p0 = p[0], p1 = p[1], p5 = p[2], p3old = p[3];
  const TWPoint3 p2 = p1 + tB * TWUnitVector(p3old - p1);
  const TWPoint3 p4 = p5 + tB * TWUnitVector(p3old - p5);
  const double k = tB * TWDistance(p3old, p0) / TWDistance(p3old, p1);
  const TWPoint3 p3 = p0 + k * TWUnitVector(p3old - p0);
  const TWPoint3 six[6] = {p0, p1, p2, p3, p4, p5};
  CTWScratchBody plate;
  if (TWCreatePlanarSheetFromPoints(6, six, plate.Out())) return 0;
  TAG_LIST faces;
  TWVector3 n;
  if (!query_topology(plate.Get(), TWFaceClass, &faces) || faces.count() < 1 || !TWGetFaceUnitNormal(faces[0], &n))
    return 0;
  // The sheet's normal has to point against w before thickening, since the thickness goes to one
  // side only and the normal decides which.
  if (TWDot(n, w) > 0.0 && QZ_BODY_reverse_orientation(plate.Get())) return 0;
  const int version = TWGetThickenVersionForFeature(&featureType, &computeVersion, 0);
  if (TW_QZ_BODY_thicken_simple_by_version(plate.Get(), t, 0.0, tw::kExactOperationTolerance, 0, version)) return 0;
  TAG_LIST solidFaces;
  if (!query_topology(plate.Get(), TWFaceClass, &solidFaces)) return 0;
  // Unlike the patch, the plate gets the role only on faces whose normal is opposite to w, where
  // the dot product is -1. A face without a normal is passed over, but a failed marking refuses
  // the plate.
  for (int i = 0; i < solidFaces.count(); ++i) {
    TWVector3 m;
    if (TWGetFaceUnitNormal(solidFaces[i], &m) && std::fabs(TWDot(m, w) + 1.0) < tw::kDotTolerance &&
        TWSMPutCloseCornerRole12(solidFaces[i]))
      return 0;
  }
  *extraBody = plate.Release();
  return 1;
}

}  // namespace

// A return of TW_OK says only that the call ran; the offset itself may still have been refused, so
// callers must also look at localStatus. It is left unwritten when the call fails and may be null.
int TWSMOffsetFace(int face, double distance, double tolerance, int *localStatus) {
  QZ_FACE_offset_o_t options{};
  options.o_t_version = 10;
  options.check_fa_fa = QZ_check_fa_fa_yes_c;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  const QZ_tag_t faces[1] = {face};
  const double offsets[1] = {distance};
  if (const int err = TW_QZ_FACE_offset_2(1, faces, offsets, tolerance, &options, nullptr, results.Out())) return err;
  if (localStatus) *localStatus = results->status;
  return TW_OK;
}

// Works on the unbounded surfaces, so the point may lie outside the faces themselves.
int TWSMFindInnerCornerPoint(int faceA, int faceB, int faceC, TWPoint3 *point) {
  int sA = 0, sB = 0, sC = 0;
  if (QZ_FACE_ask_surf(faceA, &sA) || QZ_FACE_ask_surf(faceB, &sB) || QZ_FACE_ask_surf(faceC, &sC)) return 0;
  TWKernelArray<int> curves, types;
  TWKernelArray<QZ_INTERVAL_t> intervals;
  if (QZ_SURF_intersect_surf(sA, sB, nullptr, curves.count_out(), curves.out(), intervals.out(), types.out())) return 0;
  // The intersection curves are new free geometry.
  struct DeleteCurves {
    // Declared after the array it refers to, so it runs first on every later return and deletes
    // the curves while their tags are still readable.
    TWKernelArray<int> &c;
    ~DeleteCurves() { TWDeleteScratch(c.count(), c.get()); }
  } drop{curves};
  if (curves.count() != 1) return 0;
  TWKernelArray<QZ_VECTOR_t> points;
  int n = 0;
  if (QZ_SURF_intersect_curve(sC, curves[0], &intervals[0], nullptr, &n, points.out(), nullptr, nullptr, nullptr) ||
      n != 1)
    return 0;
  *point = TWPointFrom(points[0]);
  return 1;
}

int TWSMBuildCornerPatchBody(int faceA, int faceB, int faceC, double d, int featureType, unsigned computeVersion,
                             int *patchBody, int *extraBody) {
  if (!patchBody || !extraBody || !std::isfinite(d)) return 0;
  PatchCorner k;
  if (!PatchCornerGeometry(faceA, faceB, faceC, d, &k)) return 0;

  CTWScratchBody patch;
  TWPoint3 ten[10];
  if (k.s1 > 0 && k.s2 > 0 && k.s3 > 0) {
    // The first four points form one end and the last four the other, each above its partner. In
    // the square example with D = 3, X, R1, Q1 and R2 lie at height 3 along e1, and R3, Q3, P0 and
    // Q2 below them at 0.
    const TWPoint3 eight[8] = {k.X, k.R1, k.Q1, k.R2, k.R3, k.Q3, k.P0, k.Q2};
    if (TWSMBuildBlockFromEightPoints(eight, patch.Out())) return 0;
  } else if (k.s1 < 0 || k.s2 < 0 || k.s3 < 0) {
    // A prime marks a point moved back along the edge whose distance came out negative.
    auto moved = [](const TWPoint3 &p, double s, const TWVector3 &e) { return p - s * e; };
    // When several distances are negative the first in the order s1, s2, s3 decides. Subtracting s
    // * e cancels the step taken from P0 to the Q point, so the moved R1 is P0 + a * f1.
    if (k.s1 < 0) {
      const TWVector3 m = k.e1;
      const double s = k.s1;
      // The order is fixed by the plane table of TWSMBuildSectionedSphereFromTenPoints, which also
      // centres its sphere on the last point. The other two cases are this list with 1, 2 and 3
      // rotated.
      const TWPoint3 t[10] = {k.P0, moved(k.R1, s, m), moved(k.R2, s, m), moved(k.X, s, m), k.Q3, k.R1, k.Q2, k.R2, k.R3, k.X};
      std::copy(t, t + 10, ten);
    } else if (k.s2 < 0) {
      const TWVector3 m = k.e2;
      const double s = k.s2;
      const TWPoint3 t[10] = {k.P0, moved(k.R2, s, m), moved(k.R3, s, m), moved(k.X, s, m), k.Q1, k.R2, k.Q3, k.R3, k.R1, k.X};
      std::copy(t, t + 10, ten);
    } else {
      const TWVector3 m = k.e3;
      const double s = k.s3;
      const TWPoint3 t[10] = {k.P0, moved(k.R3, s, m), moved(k.R1, s, m), moved(k.X, s, m), k.Q2, k.R3, k.Q1, k.R1, k.R2, k.X};
      std::copy(t, t + 10, ten);
    }
    if (!TWSMBuildSectionedSphereFromTenPoints(ten, patch.Out())) return 0;
  } else {
    // An edge distance of exactly 0 gives no point set: neither solid applies.
    return 0;
  }
  if (!MarkRole12(patch.Get())) return 0;

  // A negative s1 alone gets no plate. The plate is as thick as the negative distance is long.
  if (k.s2 < 0 || k.s3 < 0) {
    const TWVector3 w = k.s2 < 0 ? k.e2 : k.e3;
    const double t = k.s2 < 0 ? -k.s2 : -k.s3;
    // The plate starts from the ten points of the case that built the patch.
    int extra = 0;
    if (!BuildExtraPlate(ten, w, t, k.tB, featureType, computeVersion, &extra)) return 0;
    *extraBody = extra;
  }
  *patchBody = patch.Release();
  return 1;
}

int TWSMBuildTagToolBody(int faceA, int faceB, int faceC, int faceD, double d, int featureType,
                         unsigned computeVersion, int *toolBody) {
  if (!toolBody) return 0;
  const int body = BodyOf(faceA);
  int oA = 0, oB = 0, oC = 0, oD = 0;
  double t = 0;
  if (!body || !TWSMPickOtherLayerFaceNew(body, faceA, &oA, &t) || !TWSMPickOtherLayerFaceNew(body, faceB, &oB, &t) ||
      !TWSMPickOtherLayerFaceNew(body, faceC, &oC, &t) || !TWSMPickOtherLayerFaceNew(body, faceD, &oD, &t))
    return 0;
  int p1 = 0, x1 = 0, p2 = 0, x2 = 0;
  if (!TWSMBuildCornerPatchBody(faceA, faceB, faceC, d, featureType, computeVersion, &p1, &x1)) return 0;
  CTWScratchBody patch1(p1), extra1(x1);
  // The second corner takes C, D and one of the first two faces: B when the other layers of A and
  // C are adjacent, otherwise A.
  const int K = TWSMIsFaceOfEntity(oA, oC) ? faceB : faceA;
  if (!TWSMBuildCornerPatchBody(faceC, faceD, K, d, featureType, computeVersion, &p2, &x2)) return 0;
  CTWScratchBody patch2(p2), extra2(x2);

  CTWScratchBody tool, other, plate;
  // tool becomes the patch that came with the plate, and other the remaining one. If both corners
  // gave a plate, the first is used.
  if (extra1) {
    plate = std::move(extra1), tool = std::move(patch1), other = std::move(patch2);
  } else if (extra2) {
    plate = std::move(extra2), tool = std::move(patch2), other = std::move(patch1);
  } else {
    tool = std::move(patch1), other = std::move(patch2);
  }
  const int version = TWGetBooleanVersionForFeature(&featureType, &computeVersion, 0);

  CTWScratchBody corner;
  if (plate) {
    TAG_LIST edges;
    if (!query_topology(plate.Get(), TWEdgeClass, &edges)) return 0;
    int concave = 0;
    // The re-entrant point of the L-shaped outline becomes a concave edge once the sheet is
    // thickened, and that edge is what is searched for here.
    for (int i = 0; i < edges.count() && !concave; ++i) {
      int kind = 0;
      if (TWFindEdgeConvexity(edges[i], &kind)) return 0;
      if (kind == kConcave) concave = edges[i];
    }
    double ends[6];
    if (!concave || !TWSMGetEdgeEndPoints(concave, ends)) return 0;
    // The direction must be taken now, because the edge disappears with the faces deleted next.
    const TWVector3 v = TWUnitVector(TWPoint3{ends[3], ends[4], ends[5]} - TWPoint3{ends[0], ends[1], ends[2]});
    TAG_LIST gone;
    // Removing the two faces at the concave edge lets their neighbours extend until they meet,
    // which fills the L out: the strip in the example above becomes the full 5 by 5 square.
    if (!query_topology(concave, TWFaceClass, &gone) || TWSMDeleteFacesAndHeal(plate.Get(), gone)) return 0;

    auto parallel = [](const TWVector3 &a, const TWVector3 &b) {
      return std::fabs(1.0 - std::fabs(TWDot(a, b))) < tw::kDotTolerance;
    };
    TAG_LIST otherFaces, plateFaces;
    if (!query_topology(other.Get(), TWFaceClass, &otherFaces) || !query_topology(plate.Get(), TWFaceClass, &plateFaces))
      return 0;
    int F1 = 0, F2 = 0;
    TWVector3 n1{};
    // Either sense of the normal counts as parallel, and the first match wins, here and in the
    // plate.
    for (int i = 0; i < otherFaces.count() && !F1; ++i) {
      TWVector3 n;
      if (!TWGetFaceUnitNormal(otherFaces[i], &n)) return 0;
      if (parallel(n, v)) F1 = otherFaces[i], n1 = n;
    }
    for (int i = 0; i < plateFaces.count() && F1 && !F2; ++i) {
      TWVector3 n;
      if (!TWGetFaceUnitNormal(plateFaces[i], &n)) return 0;
      if (parallel(n, n1)) F2 = plateFaces[i];
    }
    double distance = 0;
    if (!F2 || !TWSMGetSurfaceDistance(F1, F2, &distance)) return 0;
    int localStatus = 0;
    if (TWSMOffsetFace(F2, -distance, tw::kKernelFitTolerance, &localStatus)) return 0;
    TW_BODY_save_to_file(plate.Get(), "tagPatchBody");
    if (localStatus == QZ_local_status_ok_c) {
      // Copies are cut because both originals are still needed. This must come before the plate is
      // subtracted from the tool, as corner is what the plate has outside the uncut tool.
      CTWScratchBody plateCopy, toolCopy;
      if (QZ_ENTITY_copy(plate.Get(), plateCopy.Out()) || QZ_ENTITY_copy(tool.Get(), toolCopy.Out())) return 0;
      int cutter = toolCopy.Release(), target = plateCopy.Get();
      if (TW_BODY_boolean(&cutter, &target, QZ_boolean_subtract_c, nullptr, version, nullptr)) {
        // The cutter was released from its owner for the boolean, so on failure it has to be
        // deleted by hand.
        TWDeleteScratch(cutter);
        return 0;
      }
      corner = std::move(plateCopy);
      TW_BODY_save_to_file(corner.Get(), "tagCornerBody");
    }
    int cutter = plate.Release(), target = tool.Get();
    if (TW_BODY_boolean(&cutter, &target, QZ_boolean_subtract_c, nullptr, version, nullptr)) {
      TWDeleteScratch(cutter);
      return 0;
    }
  }
  // The unite comes before the last cut, since the other patch could otherwise fill the corner
  // region again. Without a successful offset there is no corner body and that cut is skipped.
  int unite = other.Release(), target = tool.Get();
  if (TW_BODY_boolean(&unite, &target, QZ_boolean_unite_c, nullptr, version, nullptr)) {
    TWDeleteScratch(unite);
    return 0;
  }
  if (corner) {
    int cutter = corner.Release();
    if (TW_BODY_boolean(&cutter, &target, QZ_boolean_subtract_c, nullptr, version, nullptr)) {
      TWDeleteScratch(cutter);
      return 0;
    }
  }
  TW_BODY_save_to_file(tool.Get(), "tagToolBody");
  *toolBody = tool.Release();
  return 1;
}
