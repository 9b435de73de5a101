/*
 * Swaps a planar profile sheet for a larger circular one when a line test says the wanted material
 * lies beyond the profile curves. The line test comes first and also yields the second point that,
 * with the start point, fixes the circle's centre. The circle is then sized, imprinted with the
 * profile, given the profile's edge data and stripped of its one-loop faces. The old profile is
 * deleted after all of that has succeeded, because its edges are the source of the names and
 * marks.
 */
#include "featurecore/profile_extension.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <qz/qz.h>
#include <qz/qz_boolean.h>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/vector_values.h"
#include "featurecore/curve_surface_geometry.h"
#include "featurecore/sweep_output.h"
#include "featurecore/whole_body_operations.h"
#include "featurecore/working_attributes.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/working_attribute_defs.h"

namespace {

// The profile and the circle are one-face sheets: their first face is the face.
int TWFirstFaceOfBody(QZ_tag_t body, QZ_tag_t *face) {
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  const int err = QZ_BODY_ask_faces(body, &n, faces.out());
  if (err) return err;
  if (n < 1) return TW_E_FAIL;
  *face = faces[0];
  return 0;
}


// The circle's reference direction: toward the first point, within the plane. Two points at the
// centre leave it free, and any direction in the plane serves.
void ReferenceDirection(const double centre[3], const double point[3], const double axis[3], double ref[3]) {
  // The axis must have unit length, since its component is removed by one dot product. The
  // fallback crosses it with x while its x part is below 0.5, otherwise with y, so the two are at
  // least 30 degrees apart and the product cannot vanish. An axis of (0, 0, 1) is crossed with x
  // and gives a direction along y.
  double v[3];
  for (int k = 0; k < 3; ++k) v[k] = point[k] - centre[k];
  const double along = TWDotProductXYZ(v, axis);
  for (int k = 0; k < 3; ++k) v[k] -= along * axis[k];
  if (TWVectorLength(v) <= tw::kLinearTolerance) {
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    TWCrossProductXYZ(v, axis, std::fabs(axis[0]) < 0.5 ? x : y);
  }
  TWNormaliseVector(ref, v);
}

// Names and marks of the profile edges go to the circle edges that lie on them.
int CarryEdgeData(const QZ_imprint_r_t &imprint) {
  const int mark = TW_get_mark_attribute_definition();
  if (!mark) return TW_WORKING_ATTDEF_MISSING;
  // The two edge lists are read as pairs: entry i of one belongs to entry i of the other. The
  // shorter length bounds the loop, and a pair with a zero tag is skipped.
  const int n = std::min(imprint.n_target_edges, imprint.n_tool_edges);
  for (int i = 0; i < n; ++i) {
    const int circleEdge = imprint.target_edges[i], profileEdge = imprint.tool_edges[i];
    if (!circleEdge || !profileEdge) continue;
    if (KrMHasMoniker(profileEdge) && KrMMNKRCopyMonikerAttribsFromEntityToEntity(profileEdge, circleEdge, 0) != 0)
      return TW_E_FAIL;
    // The mark carries no value, so its presence is all there is to copy: a new empty attribute on
    // the circle edge is enough.
    int found = 0;
    int err = TWDoEntitiesHaveAttribute(&profileEdge, 1, mark, &found);
    if (!err && found) {
      int a = 0;
      err = QZ_ATTRIB_create_empty(circleEdge, mark, &a);
    }
    if (err) return err;
  }
  return 0;
}

// The faces inside the imprinted profile have one loop; the face around them keeps the circle's
// boundary too.
int KeepOutsideFaces(int circle, int monikerContext, int id) {
  int n = 0;
  TWKernelArray<QZ_tag_t> faces;
  int err = QZ_BODY_ask_faces(circle, &n, faces.out());
  for (int i = 0; i < n && !err; ++i) {
    int loops = 0;
    // Just the loop count is wanted, hence the null in place of the loop array.
    err = QZ_FACE_ask_loops(faces[i], &loops, nullptr);
    if (err) break;
    err = loops == 1 ? QZ_FACE_delete_from_sheet_body(faces[i])
                     : TWCreateEdgeMonikersOfFace(faces[i], monikerContext, id);
  }
  return err;
}

}  // namespace

int TWReplaceProfileByCircularSheet(int body, int *profile, const double point[3], const double secondPoint[3],
                                    const double axis[3], int monikerContext, int id) {
  if (!profile || !*profile || !point || !secondPoint || !axis) return TW_E_INVALIDARG;
  double normal[3], centre[3], ref[3];
  TWNormaliseVector(normal, axis);
  if (TWVectorLength(normal) <= tw::kLinearTolerance) return TW_E_INVALIDARG;
  // A start point at (0, 0, 0) and a second point at (10, 0, 0) put the centre at (5, 0, 0).
  for (int k = 0; k < 3; ++k) centre[k] = 0.5 * (point[k] + secondPoint[k]);
  ReferenceDirection(centre, point, normal, ref);

  double radius = 0.0;
  // Without a body the profile stands in for it and is simply measured twice.
  int err = TWGetPlanarRadiusOfTwoEntities(body ? body : *profile, *profile, centre, normal, &radius);
  if (err) return err;
  const QZ_AXIS2_sf_t basis{{{centre[0], centre[1], centre[2]}},
                            {{normal[0], normal[1], normal[2]}},
                            {{ref[0], ref[1], ref[2]}}};
  QZ_tag_t circle = 0;
  // The extra 5 percent keeps the profile's boundary clear of the circle's edge, so a ring remains
  // around it: a radius of 100 gives a circle of 105.
  err = QZ_BODY_create_sheet_circle(1.05 * radius, &basis, &circle);
  if (err) return err;

  CTWResultRecord<QZ_imprint_r_t, QZ_imprint_r_f> imprint;
  if (body) err = TWAttachMissingFaceSurfaces(body);
  if (!err) {
    // Only the circle is imprinted: the profile stays as it was until it is replaced.
    QZ_BODY_imprint_o_t options{3, QZ_LOGICAL_false, QZ_LOGICAL_false, nullptr, {22780, 22780, 22790, 22790}};
    QZ_tag_t circleFace = 0, profileFace = 0;
    err = TWFirstFaceOfBody(circle, &circleFace);
    if (!err) err = TWFirstFaceOfBody(*profile, &profileFace);
    if (!err) err = QZ_FACE_imprint_faces(1, &circleFace, 1, &profileFace, &options, imprint.Out());
  }
  if (!err) err = CarryEdgeData(*imprint);
  if (!err) err = KeepOutsideFaces(circle, monikerContext, id);
  // Every failure after the circle exists arrives here, so the circle is deleted in one place and
  // *profile still holds the caller's sheet.
  if (err) {
    TWDeleteScratch(circle);
    return err;
  }
  TWDeleteScratch(*profile);
  *profile = circle;
  return 0;
}

int TWExtendProfileSheetIfNeeded(int body, int *profile, int mode, const double start[6], const double direction[3],
                                 const double axis[3], int monikerContext, int id, int *replaced) {
  // Cleared before the arguments are checked, so a caller reads 0 on every path that does not
  // replace the profile.
  if (replaced) *replaced = 0;
  if (!profile || !start || !direction || !axis) return TW_E_INVALIDARG;
  TWPointAndVector pb;
  TWCopyXYZ(pb.p, start);
  TWCopyXYZ(pb.b, start + 3);
  int leaves = 0;
  double midPoint[3];
  int err = TWLineLeavesSheetFace(*profile, mode, &pb, axis, direction, &leaves, midPoint);
  // A line that stays on the wanted side is a success with nothing to do: err is 0 and the profile
  // is untouched.
  if (err || !leaves) return err;
  err = TWReplaceProfileByCircularSheet(body, profile, pb.p, midPoint, axis, monikerContext, id);
  if (!err && replaced) *replaced = 1;
  return err;
}
