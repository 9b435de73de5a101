#include "flange/flange_offset.h"

#include <qz/qz.h>

#include <cmath>
#include <utility>

#include "base/common.h"
#include "base/kernel_array.h"
#include "diagnostics/debug_body_save.h"
#include "featurecore/whole_body_operations.h"
#include "flange/bulge_profiles.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/flange_topology_queries.h"
#include "flange/tool_vectors.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"

using flangetools::V3;

namespace {

constexpr int kKernelRefusedBoolean = 547;
constexpr int kOffsetRefusedStatus = static_cast<int>(0x807B0015u);
constexpr double kOffsetFaceTolerance = 1e-8;
// The slab end pull-out: 200 linear tolerances.
constexpr double kEndPull = 200 * tw::kLinearTolerance;

bool Normal(int face, V3 *out) {
  double n[3];
  if (!TWGetFaceNormalAtPoint(face, nullptr, n)) return false;
  *out = V3(n);
  return true;
}

// W' snapped onto the edge end E when it lies the pull-out from it; with code 1, pulled beyond
// the flange's extent when it lies strictly inside the edge.
int AdjustSlabEnd(const V3 &endPoint, int baseEdge, int offsetCode, const V3 &pull, V3 *w) {
  if (std::fabs(Distance(*w, endPoint) - kEndPull) < tw::kLinearTolerance) {
    *w = endPoint;
    return TW_OK;
  }
  if (offsetCode != kTWSMFlangeOffsetPullsEnds) return TW_OK;
  const QZ_VECTOR_t p = w->Kernel();
  QZ_tag_t topol = 0;
  if (QZ_EDGE_contains_vector(baseEdge, &p, &topol) != QZ_ERROR_no_errors) return TW_E_FAIL;
  if (topol == baseEdge) *w = *w + pull;
  return TW_OK;
}

}  // namespace

int TWSMNameFlangeOffsetFaces(int slab, const double nS[3], const double f[3], int secondNamingTag, int body,
                              int firstNamingTag, int segmentId1, int segmentId2) {
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_faces(slab, &n, faces.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  const V3 side(nS), along(f);
  int status = TW_OK;
  for (int i = 0; i < n; ++i) {
    V3 normal;
    if (!Normal(faces[i], &normal)) return TW_E_FAIL;
    const double s = Dot(normal, side), a = Dot(normal, along);
    int code = 0, value = 0;
    if (s > kOffsetFaceTolerance) code = kTWSMOffsetFaceOutward;
    else if (s < -kOffsetFaceTolerance) code = kTWSMOffsetFaceInward;
    else if (a > kOffsetFaceTolerance) code = kTWSMOffsetFaceEnd2, value = segmentId2;
    else if (a < -kOffsetFaceTolerance) code = kTWSMOffsetFaceEnd1, value = segmentId1;
    else continue;
    status = KrMRegisterFlangeOffsetBindData(faces[i], secondNamingTag, body, 1, 6, code, firstNamingTag, value);
    if (status < 0) return status;
  }
  return status;
}

int TWSMOffsetFlangeBase(int *body, int profile, int baseEdge, int sideFace, const double A[3], const double B[3],
                         double thickness, int offsetCode, double offset, int *newBaseEdge, int *newSideFace,
                         int *newBaseFace, int secondNamingTag, int featureType, unsigned computeVersion,
                         int firstNamingTag, int segmentId1, int segmentId2) {
  if (!body || !A || !B || !newBaseEdge || !newSideFace || !newBaseFace) return TW_E_INVALIDARG;
  if (!flangetools::Finite(A) || !flangetools::Finite(B)) return TW_E_INVALIDARG;
  if (!std::isfinite(thickness) || !std::isfinite(offset) || thickness <= tw::kLinearTolerance) return TW_E_INVALIDARG;
  int open = 0, end1 = 0, end2 = 0;
  if (TWisOpenWire(profile, &open, &end1, &end2) != 0 || !open || !end1 || !end2) return TW_E_FAIL;
  double w1a[3], w2a[3];
  if (TWGetVertexPoint(end1, w1a) || TWGetVertexPoint(end2, w2a)) return TW_E_FAIL;
  V3 W1(w1a), W2(w2a);

  const V3 f = flangetools::Snap(V3(B) - V3(A));
  if (Dot(flangetools::Snap(W2 - W1), f) < 0) std::swap(W1, W2), std::swap(segmentId1, segmentId2);

  double ends[6];
  if (!TWSMGetEdgeEndPoints(baseEdge, ends)) return TW_E_FAIL;
  V3 E0(ends), E1(ends + 3);
  if (Dot(flangetools::Snap(E1 - E0), f) < 0) std::swap(E0, E1);
  const V3 e = flangetools::Snap(E1 - E0);

  const int F = TWSMFindSheetMetalFace(baseEdge);
  const int S = sideFace ? sideFace : (F ? TWSMGetOtherFaceOfEdge(baseEdge, F) : 0);
  if (!F || !S) return TW_E_FAIL;
  V3 nS, nF;
  if (!Normal(S, &nS) || !Normal(F, &nF)) return TW_E_FAIL;
  if (offsetCode == kTWSMFlangeNoOffset) return TW_OK;

  V3 W1p = flangetools::Foot(W1, E0, e), W2p = flangetools::Foot(W2, E0, e);
  if (AdjustSlabEnd(E0, baseEdge, offsetCode, -kEndPull * f, &W1p) != TW_OK) return TW_E_FAIL;
  if (AdjustSlabEnd(E1, baseEdge, offsetCode, kEndPull * f, &W2p) != TW_OK) return TW_E_FAIL;

  const TWPoint3 Q[5] = {W1p.Point(), W2p.Point(), (W2p - thickness * nF).Point(), (W1p - thickness * nF).Point(),
                         W1p.Point()};
  const double bulges[5] = {0, 0, 0, 0, 0};
  const double facing[3] = {nS.x, nS.y, nS.z};
  int slab = 0;
  if (TWImprintBulgePolylineOnBody(nS.Vector(), 5, Q, bulges, facing, &slab, nullptr, F) != 0) {
    if (slab) (void)QZ_ENTITY_delete(1, &slab);  // clean-up of a half-built profile
    return TW_E_FAIL;
  }
  const QZ_VECTOR_t path = (offset * nS).Kernel();
  if (QZ_BODY_sweep(slab, &path, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr) != QZ_ERROR_no_errors) {
    (void)QZ_ENTITY_delete(1, &slab);  // clean-up: the slab never reached the part
    return TW_E_FAIL;
  }
  TW_BODY_save_to_file(slab, "floffset");

  double nSa[3], fa[3];
  nS.Write(nSa), f.Write(fa);
  int status = TWSMNameFlangeOffsetFaces(slab, nSa, fa, secondNamingTag, *body, firstNamingTag, segmentId1, segmentId2);
  if (status < 0) {
    (void)QZ_ENTITY_delete(1, &slab);  // clean-up: the slab never reached the part
    return status;
  }

  const int version = TWGetBooleanVersionForFeature(&featureType, &computeVersion, 0);
  const int function = offsetCode == kTWSMFlangeOffsetAddsMaterial ? QZ_boolean_unite_c : QZ_boolean_subtract_c;
  int tool = slab;
  const int err = TW_BODY_boolean(&tool, body, function, nullptr, version, nullptr);
  if (err != 0) {
    if (tool) (void)QZ_ENTITY_delete(1, &tool);  // clean-up: the refused slab never reached the part
    return err == kKernelRefusedBoolean ? kOffsetRefusedStatus : TW_E_FAIL;
  }

  const TWPoint3 a = (W1p + offset * nS).Point(), b = (W2p + offset * nS).Point();
  int edge = 0;
  if ((status = TWFindEdgeByEndPoints(*body, &a, &b, &edge)) < 0) return status;
  if (!edge) return TW_E_FAIL;
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_EDGE_ask_faces(edge, &n, faces.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  int baseFace = 0, index = -1;
  for (int i = 0; i < n && !baseFace; ++i) {
    V3 normal;
    if (!Normal(faces[i], &normal)) return TW_E_FAIL;
    if (Dot(normal, nF) > 0) baseFace = faces[i], index = i;
  }
  // Without a face along nF there is no base to build the flange on: reporting success here
  // would hand the builder a null face.
  if (!baseFace || n < 2) return TW_E_FAIL;
  *newBaseEdge = edge;
  *newBaseFace = baseFace;
  *newSideFace = index == 0 ? faces[1] : faces[0];
  return status;
}
