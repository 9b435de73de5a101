#include "unfold/drs_frame_sequence.h"

#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <cmath>

#include "base/common.h"
#include "base/vector_values.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/ref_thickness.h"
#include "sheetmetal/sm_face_bend.h"
#include "unfold/bend_frames.h"
#include "unfold/developed_bend_transform.h"
#include "unfold/drs_data.h"
#include "unfold/drs_surfaces.h"
#include "unfold/frame_sequence.h"
#include "unfold/kernel_transform.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/developed_point_map.h"
#include "base/tw_vectors.h"
#include "kernelaccess/scoped_kernel_state.h"

namespace {


TWSMBendSides Carried(const TWSMBendSides &s, const TWTmat &W) {
  TWSMBendSides c = s;
  c.Q1 = TWMathTransformPoint(W, s.Q1);
  c.Q2 = TWMathTransformPoint(W, s.Q2);
  c.Q3 = TWMathTransformPoint(W, s.Q3);
  c.Q4 = TWMathTransformPoint(W, s.Q4);
  c.dir1 = TWMathTransformVector(W, s.dir1);
  c.dir2 = TWMathTransformVector(W, s.dir2);
  return c;
}

// The rotation about the line through p along the axis by the angle.
TWTmat Rotation(const TWPoint3 &p, const TWVector3 &axis, double angle) { return TWMathRotationTmat(p, axis, angle); }

TWTmat Translation(const TWVector3 &v) { return TWTranslationTmat(v); }

// Where the lines a0-a1 and b0-b1 cross in their plane; false when they do not (or the 2-D
// intersection gives no answer, which counts the same).
bool Crossing(TWPoint3 a0, TWPoint3 a1, TWPoint3 b0, TWPoint3 b1, TWPoint3 *out) {
  double x[3];
  int failed = -1;
  TWSMIntersectLines2D(TWSMLines2DArgs{a0, a1, b0, b1, x, &failed});
  if (failed != 0) return false;
  *out = TWPointFrom(x);
  return true;
}

// The kernel gives an unbounded direction of a surface its size box (1e6) as parameter range.
constexpr double kUnboundedParameter = 1e6;

// Whether the surface is an offset surface bounded both ways: the offset of a B-surface (a lofted
// bend's patch), on which the kernel checks a face at great cost (minutes on the ring's cone
// patches), so that the refold works on a B-surface fitted to it. The offset of a swept bend
// surface, unbounded along its sweep, is checked at once and stays exact: a fit there tilts the
// bend's side walls by about 1e-12, past the angle within which the union merges them with the
// flanges' sides, and each stays a face of its own.
bool BoundedOffset(int surface) {
  QZ_class_t klass = 0;
  QZ_UVBOX_t box;
  if (QZ_ENTITY_ask_class(surface, &klass) != QZ_ERROR_no_errors || klass != QZ_CLASS_offset ||
      QZ_SURF_ask_uvbox(surface, &box) != QZ_ERROR_no_errors)
    return false;
  for (const double p : box.param)
    if (std::fabs(p) >= kUnboundedParameter) return false;
  return true;
}

}  // namespace

int TWSMComputeDRSPlacementCorrection(int face, const TWSMBendSides &r, double k, double t, unsigned version,
                                      TWTmat *M) {
  int attribute = 0, props = 0;
  if (!TWSMHasSMBendAttribute(face, &attribute) || TWSMFABAttrGetProps(&attribute, &props) != 0) return 0;
  TAG_LIST L1, L2, LB;
  if (!TWSMGetBendAdjacentFaceLists(face, &L1, &L2).Success()) return 0;
  LB.add(face);
  struct Spans {
    TWSMLinearEdgeSpan *s1 = nullptr, *s2 = nullptr;
    ~Spans() {
      TWSMDeleteLinearEdgeSpan(&s1);
      TWSMDeleteLinearEdgeSpan(&s2);
    }
  } spans;
  double d1[3], d2[3], N1[3], N2[3], angle = 0;
  int working = props;
  if (TWSMGetBendSideBoundaries(&L1, &L2, &LB, &working, &spans.s1, &spans.s2, d1, d2, N1, N2, &angle) < 0) return 0;
  const double o = (props & TWSMFABPropInner) ? k * t : t - k * t;
  const double sign = (props & TWSMFABPropInner) ? 1.0 : -1.0;
  const TWVector3 n1 = TWVectorFrom(N1), n2 = TWVectorFrom(N2);
  const TWPoint3 P1s = TWPointFrom(spans.s1->start) + (sign * o) * n1, P1e = TWPointFrom(spans.s1->end) + (sign * o) * n1;
  const TWPoint3 P2s = TWPointFrom(spans.s2->start) + (sign * o) * n2, P2e = TWPointFrom(spans.s2->end) + (sign * o) * n2;

  const TWVector3 uOld = TWUnitVector(r.Q2 - r.Q1), uNew = TWUnitVector(P1e - P1s);
  const TWTmat T1 = Translation(P1s - r.Q1);
  const TWVector3 a1 = std::fabs(1 - std::fabs(TWDot(uOld, uNew))) < tw::kParallelTolerance ? n1 : TWUnitVector(TWCross(uOld, uNew));
  const double alpha1 = TWMathAngle(uOld, uNew);
  const TWTmat R1 = Rotation(P1s, a1, alpha1);
  const TWVector3 v = TWMathTransformVector(Rotation(TWPoint3{0, 0, 0}, a1, alpha1), r.dir1);
  const TWVector3 D1 = TWVectorFrom(d1);
  const TWVector3 a2 = std::fabs(1 - std::fabs(TWDot(v, D1))) < tw::kParallelTolerance ? n1 : TWUnitVector(TWCross(v, D1));
  const TWTmat R2 = Rotation(P1s, a2, TWMathAngle(v, D1));
  const TWTmat C = TWMathTmatProduct(TWMathTmatProduct(T1, R1), R2);
  *M = C;
  if (std::fabs(TWDistance(r.Q2, r.Q1) - TWDistance(P1e, P1s)) <= tw::kParallelTolerance) return 1;

  TWFrameSequence sequence;
  if (!TWSMBuildDRSFrameSequenceByVersion(r, version, &sequence)) return 0;
  const int count = sequence.GetFrameCount();
  TWTmat L;
  if (count <= 0 || !sequence.GetFrame(count - 1, &L)) return 0;
  // The ruling of the last piece: in the hinged layout at rail index 2 (n - 1), in the triangle
  // strip the last rung, the one that lies in the last triangle.
  const int rail = sequence.mode == TWFrameModeTriangles ? sequence.n - 1 : 2 * (count - 1);
  if (rail < 0 || rail >= sequence.n) return 0;
  const TWPoint3 R1p = TWMathTransformPoint(L, sequence.first.data[rail]);
  const TWPoint3 R2p = TWMathTransformPoint(L, sequence.second.data[rail]);
  TWPoint3 X1, X2;
  if (!Crossing(R1p, R2p, r.Q1, r.Q2, &X1)) return 1;
  const TWPoint3 X1m = TWMathTransformPoint(*M, X1);
  if (!Crossing(P2s, P2e, P1s, P1e, &X2)) return 1;
  *M = TWMathTmatProduct(C, Translation(X2 - X1m));
  return 1;
}

int TWSMBuildBendDRSFrameSequence(int face, TWTmat *placement, TWFrameSequence *sequence, double point1[3],
                                  double point2[3], double k, double t, int flag, int *surface, unsigned version) {
  int attribute = 0, layer = 0;
  if (!placement || !sequence || !TWSMHasSMBendAttribute(face, &attribute) ||
      TWSMFABAttrGetLayer(&attribute, &layer) != 0)
    return 0;
  int B = face;
  if (layer == 2 && (TWSMFindCorrespondingFaceOnOtherLayer(face, &B) < 0 || !TWSMHasSMBendAttribute(B, &attribute)))
    return 0;
  int body = 0;
  TWSMBendSides s;
  if (QZ_FACE_ask_body(face, &body) || !TWSMReadBendSides(B, &s)) return 0;
  int face1 = 0;
  TWTmat W = *placement;
  if (!TWSMGetBendFace1(B, &face1).Success() || !face1) {
    double a[3], b[3], c[3], d[3], d1[3], d2[3];
    if (!TWSMSetupBendDRSData(face, &s.surface, c, d, a, b, d2, d1, placement)) return 0;
    s.Q1 = TWPointFrom(a);
    s.Q2 = TWPointFrom(b);
    s.Q3 = TWPointFrom(c);
    s.Q4 = TWPointFrom(d);
    s.dir1 = TWVectorFrom(d1);
    s.dir2 = TWVectorFrom(d2);
    W = *placement;
  } else {
    int refThk = 0;
    if (!TWSMHasRefThkFaceAttribute(face1, &refThk)) return 0;
    TWTmat fold, tmat, M = TWMathIdentityTmat();
    if (version == 0) {
      if (!refThk) {
        const int G = flag && TWSMHasSMBendAttribute(B, nullptr) ? B : face1;
        TWTmat tmatInverse, composed;
        if (TWSMGetSMFoldMat(G, &fold) < 0 || TWSMGetSMTmat(face1, &tmat) != 0 ||
            TWMathTmatInverse(tmat, &tmatInverse) != 0 ||
            TWMathTmatInverse(TWMathTmatProduct(fold, tmatInverse), &composed) != 0)
          return 0;
        M = composed;
      }
      W = TWMathTmatProduct(M, *placement);
    } else if (!refThk && !flag) {
      if (TWSMGetSMFoldMat(face1, &fold) != 0 || TWSMGetSMTmat(face1, &tmat) != 0) return 0;
      if (!TWMathTmatIsIdentity(fold) || !TWMathTmatIsIdentity(tmat)) {
        if (!TWSMComputeDRSPlacementCorrection(face, s, k, t, version, &M)) return 0;
        W = TWMathTmatProduct(M, *placement);
      }
    }
  }
  TWSMBendSides carried = Carried(s, W);
  TWKernelTransform transform;
  int moved = 0;
  if (transform.Make(W) || QZ_GEOM_transform(s.surface, transform.tag(), tw::kLinearTolerance, &moved)) return 0;
  CTWScratchEntity held(moved);
  carried.surface = moved;
  if (!TWSMBuildDRSFrameSequenceByVersion(carried, version, sequence)) return 0;
  TAG_LIST listed;
  const int result = TWSMGetDRSConstructionSurfaces(body, &listed);
  if (surface) *surface = held.Release();
  TWWrite(carried.Q1, point1);
  TWWrite(carried.Q2, point2);
  return result;
}

int TWSMSetupDevelopedBendRefold(TWFrameSequence **formed, int face, int edge, double thickness, double K,
                                 TWFrameSequence **flat, int *surface, double point[3], double direction[3],
                                 TWTmat *placement, unsigned computeVersion) {
  if (!formed || !flat || !placement) return 0;
  double P[3], end[3], N[3];
  if (TW_EDGE_ask_end_points(edge, P, end) != 1 || !TWGetFaceNormalAtPoint(face, P, N)) return 0;
  const TWTmat M = Translation((-thickness * (1 - K)) * TWVectorFrom(N));
  TWTmat frame;
  if (TWMathTmatInverse(M, &frame) != 0) return 0;
  *formed = new TWFrameSequence;
  *flat = new TWFrameSequence;
  double local1[3], local2[3];
  if (!TWSMBuildBendDRSFrameSequence(face, &frame, *formed, local1, local2, K, thickness, 0, surface, computeVersion) ||
      !TWSMLayTriangleStripOnTangentPlane(*formed, *surface) || !TWSMBuildFlatStripFromFrameSequence(*formed, *flat))
    return 0;
  if (BoundedOffset(*surface)) {
    QZ_UVBOX_t box;
    QZ_tag_t fitted = 0;
    if (QZ_SURF_ask_uvbox(*surface, &box) ||
        (QZ_SURF_make_bsurf(*surface, &box, tw::kLinearTolerance, &fitted) &&
         QZ_SURF_make_bsurf(*surface, &box, 10 * tw::kLinearTolerance, &fitted)))
      return 0;
    TWDeleteScratch(*surface);
    *surface = fitted;
  }
  *placement = M;
  TWAssignXYZ(point, P);
  TWAssignXYZ(direction, N);
  return 1;
}
