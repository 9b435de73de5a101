#include "contourflange/mitred_end.h"

#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/axis_snapping.h"

namespace {

// A thousandth of the reach more keeps the tilted plane clear of the square end's own edges.
constexpr double kOverrunMargin = 1e-3;

TWVector3 Along(const TWSMMitreEnd &end) {
  return end.endCode == kTWSMMitreFarEnd ? TWMathPointDifference(end.runStart, end.runEnd)
                                         : TWMathPointDifference(end.runEnd, end.runStart);
}

}  // namespace

int TWSMGetMitrePlane(const TWSMMitreEnd &end, TWPoint3 *location, TWDirection3 *normal) {
  if (!std::isfinite(end.value) || std::fabs(end.value) > M_PI / 2 - kTWSMMitreTiltLimit) return TW_E_INVALIDARG;
  const TWVector3 along = Along(end);
  if (TWMathIsZeroVector(along) || TWMathIsZeroVector(end.axis)) return TW_E_INVALIDARG;
  TWDirection3 d{};
  TWSMGetSnappedUnitVector(&d, &along);
  const TWVector3 dv{d.x, d.y, d.z};
  const TWVector3 axis = TWUnitOrUnchanged(end.axis);
  // The axis lies in the square end plane; tilting about it keeps the plane
  // through the pivot.
  const TWTmat turn = TWMathRotationTmat(end.pivot, axis, end.value);
  const TWVector3 n = TWUnitOrUnchanged(TWMathTransformVector(turn, dv));
  if (TWMathIsZeroVector(n)) return TW_E_FAIL;
  *location = end.pivot;
  *normal = TWDirection3{n.x, n.y, n.z};
  return TW_OK;
}

double TWSMMitreEndOverrun(const TWSMMitreEnd &end, double reach) {
  if (end.value == 0.0) return 0.0;
  return std::fabs(std::tan(end.value)) * reach + reach * kOverrunMargin;
}

int TWSMSectionByPlane(int body, const TWPoint3 &at, const TWDirection3 &n, TAG_LIST *cutFaces) {
  const TWVector3 nv{n.x, n.y, n.z};
  // Any direction across the normal serves as the plane's reference.
  const TWVector3 seed = std::fabs(n.x) < 0.9 ? TWVector3{1, 0, 0} : TWVector3{0, 1, 0};
  const TWVector3 ref = TWUnitOrUnchanged(TWMathCross(nv, seed));
  QZ_PLANE_sf_t sf{};
  sf.basis_set.location = QZ_VECTOR_t{{at.x, at.y, at.z}};
  sf.basis_set.axis = QZ_VECTOR_t{{n.x, n.y, n.z}};
  sf.basis_set.ref_direction = QZ_VECTOR_t{{ref.x, ref.y, ref.z}};
  CTWScratchEntity plane, sheet;
  if (QZ_PLANE_create(&sf, plane.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  QZ_BOX_t box{};
  if (QZ_TOPOL_find_box(body, &box) != QZ_ERROR_no_errors) return TW_E_FAIL;
  const double size =
      std::hypot(box.coord[3] - box.coord[0], box.coord[4] - box.coord[1], box.coord[5] - box.coord[2]) +
      TWDistance(at, TWPoint3{box.coord[0], box.coord[1], box.coord[2]}) + 1.0;
  const QZ_UVBOX_t uv{{-size, -size, size, size}};
  if (QZ_SURF_make_sheet_body(plane.Get(), &uv, sheet.Out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  const QZ_BODY_section_o_t options{.o_t_version = 4,
                                    .fence = QZ_section_keep_front_c,
                                    .prune_front = QZ_LOGICAL_false,
                                    .prune_back = QZ_LOGICAL_false,
                                    .merge_imprinted = QZ_LOGICAL_false,
                                    .check_fa = 0,
                                    .tolerance = tw::kPointTolerance,
                                    .max_tol = 0.0,
                                    .tracking = QZ_LOGICAL_false,
                                    .reserved = QZ_LOGICAL_false};
  CTWResultRecord<QZ_section_r_t, QZ_section_r_f> r;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  const int err = QZ_BODY_section_with_sheet_2(body, sheet.Get(), &options, tracking.Out(), r.Out());
  if (err != QZ_ERROR_no_errors || r->status == QZ_section_result_failed_c) return TW_E_FAIL;
  if (r->n_front != 1 || r->front[0] != body) return TW_E_FAIL;
  if (cutFaces)
    for (int i = 0; i < r->n_section_faces; ++i) cutFaces->add(r->section_faces[i]);
  return TW_OK;
}

int TWSMMakeMitredBody(int body, const TWSMMitreEnd &end, TAG_LIST *cutFaces) {
  TWPoint3 at{};
  TWDirection3 n{};
  if (const int st = TWSMGetMitrePlane(end, &at, &n); st != TW_OK) return st;
  return TWSMSectionByPlane(body, at, n, cutFaces);
}
