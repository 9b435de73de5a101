/*
 * Small helpers that keep no state between calls: they fill option sets, build a sheet on a plane,
 * move or delete bodies and adapt a build record to the treatment and naming calls. Most failures
 * come back as a status for the caller to test, while the yes-or-no and first-face queries fold
 * failure or absence into false or 0.
 */
#include "material/fromto_common.h"

#include <cmath>
#include <cstdio>

#include "base/common.h"
#include "featurecore/crown_arc.h"
#include "featurecore/whole_body_operations.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "material/kernel_lists.h"
#include "math/tw_math.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "diagnostics/services.h"

QZ_BODY_boolean_o_t KrMFromToBooleanOptions(int function) {
  return KrMBooleanOptions(function);  // no fence, faces checked, no maximum tolerance
}

QZ_BODY_boolean_o_t KrMFromToFrontCutOptions() {
  QZ_BODY_boolean_o_t options = TWBooleanOptions(QZ_boolean_subtract_c, false, true, tw::kPointTolerance);
  // Set after the common options are built. The fence refers to the sheet's normal, so a sheet
  // facing the other way would keep the opposite part of the tool.
  options.fence = QZ_boolean_fence_front_c;
  return options;
}

QZ_FACE_boolean_o_t KrMFromToFaceBooleanOptions(int function, const QZ_boolean_select_region_t *select,
                                                const QZ_boolean_matched_region_t *matched) {
  // Value-initialised, so fields not set below are zero. The select and matched pointers are
  // stored as given, so the caller's regions must outlive the use of the options.
  QZ_FACE_boolean_o_t options{};
  options.o_t_version = 16;
  options.function = function;
  options.select_region = select;
  options.matched_region = matched;
  options.fence = QZ_boolean_fence_none_c;
  options.allow_disjoint = QZ_LOGICAL_true;
  options.check_fa = QZ_boolean_check_fa_yes_c;
  options.default_tol = tw::kPointTolerance;
  options.imprint_complete_targ = options.imprint_complete_tool = 22780;
  options.blend_repair_targ = options.blend_repair_tool = 22832;
  options.nm_edge_repair = 22922;
  options.repair_mode = 23540;
  return options;
}

int KrMPlaneSheetCoveringBox(const KrMProfilePlane &plane, const double box[6], int *sheet) {
  TWPlaneFrame frame{};
  const TWDirection3 n = TWMathMakeDirection(plane.normal[0], plane.normal[1], plane.normal[2]);
  const double xLength = std::sqrt(plane.xDirection[0] * plane.xDirection[0] +
                                   plane.xDirection[1] * plane.xDirection[1] +
                                   plane.xDirection[2] * plane.xDirection[2]);
  // Dividing by the length makes this a test of angle, not size. For normal (0, 0, 1), x axis (2,
  // 0, 0) gives 0 and is kept; (1, 0, 1) gives about 0.707 and is replaced by a perpendicular. A
  // zero axis is given 1.0, which avoids the division and forces the replacement too.
  const double xDotN =
      xLength > 0 ? (plane.xDirection[0] * n.x + plane.xDirection[1] * n.y + plane.xDirection[2] * n.z) / xLength : 1.0;
  const TWDirection3 x = std::fabs(xDotN) < tw::kLinearTolerance
                             ? TWMathMakeDirection(plane.xDirection[0], plane.xDirection[1], plane.xDirection[2])
                             : TWMathPerpendicularDirection(n);
  for (int k = 0; k < 3; ++k) frame.origin[k] = plane.origin[k];
  frame.normal[0] = n.x, frame.normal[1] = n.y, frame.normal[2] = n.z;
  frame.xdir[0] = x.x, frame.xdir[1] = x.y, frame.xdir[2] = x.z;
  return TWMakePlanarSheetCoveringBox(frame, box, 2.0, sheet);
}

int KrMMoveBody(int body, const double vector[3]) {
  const QZ_VECTOR_t v{{vector[0], vector[1], vector[2]}};
  CTWScratchEntity translation;
  int status = QZ_TRANSF_create_translation(&v, translation.Out());
  // Faces lacking a surface get one before the transform; if that fails the body is not moved.
  if (!status) status = TWAttachMissingFaceSurfaces(body);
  if (!status) status = TW_QZ_BODY_transform(body, translation.Get(), tw::kLinearTolerance);
  return status;
}

std::vector<int> KrMFacesOf(int body, int *status) { return KrMAskTags(QZ_BODY_ask_faces, body, status); }

bool KrMIsSheetMetalTarget(int target) {
  int flag = 0;
  // This query reports success with a non-zero return, unlike the kernel calls, where 0 is
  // success. A zero target is never queried.
  return target && TWSMIsSheetMetalPart(target, &flag) && flag;
}

// Zero entries are skipped, so a list of 0, 0, 41 gives 41.
int KrMFirstOf(const TAG_LIST *faces) {
  if (!faces) return 0;
  for (int f : faces->to_vector())
    if (f) return f;
  return 0;
}

// Parts the record does not point to keep their zero-initialised values; the side is fixed,
// whatever the record holds.
KrMTreatmentContext KrMFromToTreatmentContext(const KrMBuildRecord &r) {
  KrMTreatmentContext context{};
  if (r.plane) context.plane = *r.plane;
  if (r.start) context.start = *r.start;
  context.side = KrMSideAlong;
  if (r.startTreatment) context.startTreatment = *r.startTreatment;
  if (r.endTreatment) context.endTreatment = *r.endTreatment;
  return context;
}

int KrMFromToTreatmentCallback(void *context, int tool, int count, const int *faces) {
  // The untyped pointer must be a KrMTreatmentContext that is still alive when the tool builder
  // calls back.
  return TWAddTreatmentCallback(static_cast<const KrMTreatmentContext *>(context), tool, count, faces);
}

void KrMDeleteCell(int *cell) {
  if (!cell || !*cell) return;
  QZ_class_t cls = 0;
  // The class enquiry serves as the test for a live tag: when it fails, nothing is deleted. The
  // cell is cleared either way, so a second call does nothing.
  if (QZ_ENTITY_ask_class(*cell, &cls) == 0) TWDeleteScratch(*cell);
  *cell = 0;
}

int KrMFromToNameCap(bool top, const KrMBuildRecord &r, int face) {
  const int target = r.target ? *r.target : 0;
  const int status = top ? KrMSetTopCapAttribute(r.namingId, face, r.oid, target)
                         : KrMSetBottomCapAttribute(r.namingId, face, r.oid, target);
  // Naming results are signed: zero and positive values both count as success and become 0, while
  // negative ones become TW_E_FAIL.
  if (status >= 0) return 0;
  TWPrintMessage(top ? "Error in KrMSetTopCapAttribute : extride_from_to\n"
                  : "Error in KrMSetBottomCapAttribute : extride_from_to\n");
  return TW_E_FAIL;
}
