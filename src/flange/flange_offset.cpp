/*
 * Shifts the line a flange is built on by adding a slab to the part, or cutting one away, along
 * the base edge. The slab's rectangle is drawn on the side face, swept by the offset, named, and
 * then used as the boolean's tool. Naming comes before the boolean because the boolean consumes
 * the slab. The base edge and its two faces are then looked up afresh on the changed body, from
 * end points computed in advance.
 */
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
#include "base/tw_vectors.h"
#include "flange/tool_vectors.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"

using flangetools::Foot;
using flangetools::Snap;

namespace {

// This kernel error gets a status of its own, so that a caller can tell a refused boolean from the
// other failures.
constexpr int kKernelRefusedBoolean = 547;
constexpr int kOffsetRefusedStatus = static_cast<int>(0x807B0015u);
// The slab end pull-out: 200 linear tolerances.
constexpr double kEndPull = 200 * tw::kLinearTolerance;

// W' snapped onto the edge end E when it lies the pull-out from it; with code 1, pulled beyond
// the flange's extent when it lies strictly inside the edge.
int AdjustSlabEnd(const TWPoint3 &endPoint, int baseEdge, int offsetCode, const TWVector3 &pull, TWPoint3 *w) {
  // Only a point 200 linear tolerances from the edge end, give or take one, is snapped. At 200.5
  // tolerances it moves onto the end; at 150 it does not.
  if (std::fabs(TWDistance(*w, endPoint) - kEndPull) < tw::kLinearTolerance) {
    *w = endPoint;
    return TW_OK;
  }
  if (offsetCode != kTWSMFlangeOffsetPullsEnds) return TW_OK;
  const QZ_VECTOR_t p = TWToKernel(*w);
  QZ_tag_t topol = 0;
  if (QZ_EDGE_contains_vector(baseEdge, &p, &topol) != QZ_ERROR_no_errors) return TW_E_FAIL;
  // The kernel returns the edge itself only for a point in its interior. At a vertex or off the
  // edge the point stays where it is.
  if (topol == baseEdge) *w = *w + pull;
  return TW_OK;
}

}  // namespace

int TWSMNameFlangeOffsetFaces(int slab, const double nS[3], const double f[3], int secondNamingTag, int body,
                              int firstNamingTag, int segmentId1, int segmentId2) {
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_BODY_ask_faces(slab, &n, faces.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  const TWVector3 side = TWVectorFrom(nS), along = TWVectorFrom(f);
  int status = TW_OK;
  for (int i = 0; i < n; ++i) {
    TWVector3 normal;
    if (!TWGetFaceUnitNormal(faces[i], &normal)) return TW_E_FAIL;
    // The side direction is tested before the run direction, so a normal with a part along both
    // gets a side code. With side (0,1,0) and run (1,0,0), the normal (-1,0,0) gives s = 0 and a =
    // -1: the first end, with segmentId1. Faces square to both directions, such as those in the
    // sheet's own planes, get no bind data.
    const double s = TWDot(normal, side), a = TWDot(normal, along);
    int code = 0, value = 0;
    if (s > tw::kLinearTolerance) code = kTWSMOffsetFaceOutward;
    else if (s < -tw::kLinearTolerance) code = kTWSMOffsetFaceInward;
    else if (a > tw::kLinearTolerance) code = kTWSMOffsetFaceEnd2, value = segmentId2;
    else if (a < -tw::kLinearTolerance) code = kTWSMOffsetFaceEnd1, value = segmentId1;
    else continue;
    status = KrMRegisterFlangeOffsetBindData(faces[i], secondNamingTag, body, 1, 6, code, firstNamingTag, value);
    if (status < 0) return status;
  }
  // This is the non-negative status of the last registration, or TW_OK when no face took a code.
  return status;
}

int TWSMOffsetFlangeBase(int *body, int profile, int baseEdge, int sideFace, const double A[3], const double B[3],
                         double thickness, int offsetCode, double offset, int *newBaseEdge, int *newSideFace,
                         int *newBaseFace, int secondNamingTag, int featureType, unsigned computeVersion,
                         int firstNamingTag, int segmentId1, int segmentId2) {
  if (!body || !A || !B || !newBaseEdge || !newSideFace || !newBaseFace) return TW_E_INVALIDARG;
  if (!flangetools::Finite(A) || !flangetools::Finite(B)) return TW_E_INVALIDARG;
  // A thickness within the linear tolerance would make the slab's rectangle collapse to a line.
  if (!std::isfinite(thickness) || !std::isfinite(offset) || thickness <= tw::kLinearTolerance) return TW_E_INVALIDARG;
  int open = 0, end1 = 0, end2 = 0;
  if (TWisOpenWire(profile, &open, &end1, &end2) != 0 || !open || !end1 || !end2) return TW_E_FAIL;
  double w1a[3], w2a[3];
  if (TWGetVertexPoint(end1, w1a) || TWGetVertexPoint(end2, w2a)) return TW_E_FAIL;
  TWPoint3 W1 = TWPointFrom(w1a), W2 = TWPointFrom(w2a);

  const TWVector3 f = Snap(TWPointFrom(B) - TWPointFrom(A));
  // The segment ids are swapped with the wire ends, so that each id stays with its own end. With A
  // at 0, B at 10, W1 at 8 and W2 at 2, W1 becomes the point at 2 and segmentId1 the id that came
  // with it.
  if (TWDot(Snap(W2 - W1), f) < 0) std::swap(W1, W2), std::swap(segmentId1, segmentId2);

  double ends[6];
  if (!TWSMGetEdgeEndPoints(baseEdge, ends)) return TW_E_FAIL;
  TWPoint3 E0 = TWPointFrom(ends), E1 = TWPointFrom(ends + 3);
  // The edge is turned the same way, so E0 pairs with W1 and E1 with W2 when the slab ends are
  // adjusted.
  if (TWDot(Snap(E1 - E0), f) < 0) std::swap(E0, E1);
  const TWVector3 e = Snap(E1 - E0);

  const int F = TWSMFindSheetMetalFace(baseEdge);
  // A side face of 0 is replaced by the face across the base edge from the sheet face.
  const int S = sideFace ? sideFace : (F ? TWSMGetOtherFaceOfEdge(baseEdge, F) : 0);
  if (!F || !S) return TW_E_FAIL;
  TWVector3 nS, nF;
  if (!TWGetFaceUnitNormal(S, &nS) || !TWGetFaceUnitNormal(F, &nF)) return TW_E_FAIL;
  // Without an offset the three outputs are not written, so the caller must already hold the edge
  // and faces it goes on with. The checks above still apply.
  if (offsetCode == kTWSMOptionNone) return TW_OK;

  TWPoint3 W1p = Foot(W1, E0, e), W2p = Foot(W2, E0, e);
  // The pulls have opposite signs, so each end moves away from the middle of the slab.
  if (AdjustSlabEnd(E0, baseEdge, offsetCode, -kEndPull * f, &W1p) != TW_OK) return TW_E_FAIL;
  if (AdjustSlabEnd(E1, baseEdge, offsetCode, kEndPull * f, &W2p) != TW_OK) return TW_E_FAIL;

  // The rectangle runs along the edge line and down through the sheet against nF, with the first
  // corner repeated to close it. With thickness 2, nF (0,0,1) and the edge at height 2, it spans
  // heights 2 to 0.
  const TWPoint3 Q[5] = {W1p, W2p, W2p - thickness * nF, W1p - thickness * nF, W1p};
  const double bulges[5] = {0, 0, 0, 0, 0};
  const double facing[3] = {nS.x, nS.y, nS.z};
  // The slab is ours until the boolean consumes it (a refused tool is left in place).
  CTWScratchBody slab;
  if (TWImprintBulgePolylineOnBody(nS, 5, Q, bulges, facing, slab.Out(), nullptr, F) != 0) return TW_E_FAIL;
  // The offset keeps its sign: a positive one sweeps out of the side face, a negative one into the
  // part.
  const QZ_VECTOR_t path = TWToKernel(offset * nS);
  if (QZ_BODY_sweep(slab.Get(), &path, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  TW_BODY_save_to_file(slab.Get(), "floffset");

  double nSa[3], fa[3];
  TWWrite(nS, nSa), TWWrite(f, fa);
  int status =
      TWSMNameFlangeOffsetFaces(slab.Get(), nSa, fa, secondNamingTag, *body, firstNamingTag, segmentId1, segmentId2);
  if (status < 0) return status;

  const int version = TWGetBooleanVersionForFeature(&featureType, &computeVersion, 0);
  const int function = offsetCode == kTWSMFlangeOffsetAddsMaterial ? QZ_boolean_unite_c : QZ_boolean_subtract_c;
  // The slab is the tool and *body the target, which is updated through its pointer.
  const int err = TW_BODY_boolean(slab.InPlace(), body, function, nullptr, version, nullptr);
  if (err != 0) return err == kKernelRefusedBoolean ? kOffsetRefusedStatus : TW_E_FAIL;

  // The old edge tag may not survive the boolean, so the new edge is sought by position. With W1p
  // at (0,0,0), nS (0,1,0) and offset -3, it must start at (0,-3,0).
  const TWPoint3 a = W1p + offset * nS, b = W2p + offset * nS;
  int edge = 0;
  if ((status = TWFindEdgeByEndPoints(*body, &a, &b, &edge)) < 0) return status;
  if (!edge) return TW_E_FAIL;
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  if (QZ_EDGE_ask_faces(edge, &n, faces.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  int baseFace = 0, index = -1;
  for (int i = 0; i < n && !baseFace; ++i) {
    TWVector3 normal;
    if (!TWGetFaceUnitNormal(faces[i], &normal)) return TW_E_FAIL;
    // The base face is the first one whose normal has a part along nF. A side wall square to the
    // sheet gives 0 and does not match.
    if (TWDot(normal, nF) > 0) baseFace = faces[i], index = i;
  }
  // Without a face along nF there is no base to build the flange on: reporting success here
  // would hand the builder a null face.
  if (!baseFace || n < 2) return TW_E_FAIL;
  *newBaseEdge = edge;
  *newBaseFace = baseFace;
  *newSideFace = index == 0 ? faces[1] : faces[0];
  return status;
}
