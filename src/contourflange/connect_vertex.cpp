/*
 * Compares the direction of a profile's end edge with the normal of the thickness face and sorts
 * it into flags. A separate function shifts a profile that folds back, giving room for the
 * smallest bend radius.
 */
#include "contourflange/connect_vertex.h"

#include <qz/qz.h>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/kernel_array.h"
#include "contourflange/contour_geometry.h"
#include "kernelaccess/face_normals.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/bend_allowance.h"

namespace {

// Compute version from which any departure of the profile is accepted.
constexpr unsigned kAnyDepartureVersion = 8;

TWVector3 Snapped(const TWVector3 &v) {
  TWDirection3 d{};
  TWSMGetSnappedUnitVector(&d, &v);
  return TWVector3{d.x, d.y, d.z};
}

}  // namespace

int TWSMClassifyConnectVertex(int connectVertex, int thicknessFace, unsigned computeVersion,
                              TWSMConnectVertexClass *out) {
  double position[3];
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> starts;
  // The returns of 1 before the reset of *out leave it as the caller passed it, so it should
  // arrive freshly constructed.
  if (TWGetVertexPointChecked(connectVertex, position) != 0 ||
      QZ_VERTEX_ask_oriented_edges(connectVertex, &n, edges.out(), starts.out()) != QZ_ERROR_no_errors || n != 1)
    return 1;
  TWVector3 t{};
  if (TWSMGetEdgeDirectionAtVertex(edges[0], connectVertex, &t) != 0) return 0;
  double normal[3];
  // A plane has one normal everywhere; a curved face must be asked at the vertex.
  if (TWGetFaceNormalAtPoint(thicknessFace, TWVYIsPlanar(thicknessFace) ? nullptr : position, normal) != 1) return 0;
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  if (QZ_EDGE_ask_curve(edges[0], &curve) != QZ_ERROR_no_errors || !curve ||
      QZ_ENTITY_ask_class(curve, &klass) != QZ_ERROR_no_errors)
    return 1;
  const bool straightOrLater = klass == QZ_CLASS_line || computeVersion >= kAnyDepartureVersion;
  *out = TWSMConnectVertexClass{};
  const double e = TWDot(Snapped(t), Snapped(TWVector3{normal[0], normal[1], normal[2]}));
  // e is the cosine between the two directions: 1 runs along the normal, -1 folds back, and 0 is a
  // right angle that falls to the last branch. Only the first case is valid whatever the curve and
  // version.
  if (1 - e < tw::kParallelTolerance) {
    out->noBend = 1;
    out->valid = 1;
  } else if (1 + e < tw::kParallelTolerance) {
    out->foldBack = straightOrLater ? 1 : 0;
    out->valid = straightOrLater ? 1 : 0;
  } else {
    out->valid = straightOrLater ? 1 : 0;
  }
  return 1;
}

int TWSMOffsetFoldBackProfile(const TWVector3 &direction, int profile, double *radius) {
  // Clamping 0 yields the minimum itself: with 2e-6 and a unit direction the profile moves 4e-6.
  // The radius is written even if the move fails.
  const double m = TWSMClampToMinimumLength(0);
  *radius = m;
  return TWSMTranslateBody(profile, TWVector3{2 * m * direction.x, 2 * m * direction.y, 2 * m * direction.z})
             ? TW_OK
             : TW_E_FAIL;
}
