/*
 * Recognises edges where a flat side face of a part is split in two, and merges the faces across
 * such edges. TWSMSideFacesInOnePlaneAt is the test to run on an edge before it goes into the list
 * for TWSMMergeSideFacesAt, which does not repeat that test.
 */
#include "sheetmetal/side_face_seams.h"

#include <qz/qz.h>
#include <qz/qz_ext.h>

#include <cmath>

#include "base/common.h"
#include "base/kernel_array.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/geometric_predicates.h"

namespace {

// Two planes that are one: parallel axes and each origin on the other plane.
bool SamePlane(const QZ_PLANE_sf_t &a, const QZ_PLANE_sf_t &b) {
  const double *na = a.basis_set.axis.coord, *nb = b.basis_set.axis.coord;
  const double *oa = a.basis_set.location.coord, *ob = b.basis_set.location.coord;
  const double cross[3] = {na[1] * nb[2] - na[2] * nb[1], na[2] * nb[0] - na[0] * nb[2], na[0] * nb[1] - na[1] * nb[0]};
  const double apart = (ob[0] - oa[0]) * na[0] + (ob[1] - oa[1]) * na[1] + (ob[2] - oa[2]) * na[2];
  // The cross product's length is the sine of the angle between the normals, so opposite normals
  // count as parallel too. Measuring b's origin from plane a is enough, because parallel planes
  // are equally far apart either way.
  return std::hypot(cross[0], cross[1], cross[2]) < tw::kLinearTolerance && std::fabs(apart) < tw::kLinearTolerance;
}

}  // namespace

bool TWSMIsPlainSideFace(int face) {
  int role = 0;
  return face && !TWSMIsSMFaceOrBend(face) && !TWSMHasSMDeformBendAttribute(face, nullptr) &&
         !TWSMHasSMDeformWebAttribute(face, nullptr) && !TWSMHasCloseCornerAttribute(face, &role);
}

bool TWSMSideFacesInOnePlaneAt(int edge, int *a, int *b) {
  const TWEdgeFaces faces(edge);
  QZ_PLANE_sf_t pa{}, pb{};
  // An edge with the same face on both sides separates nothing and is refused.
  if (!faces.ok() || faces.count() != 2 || faces[0] == faces[1] || !TWSMIsPlainSideFace(faces[0]) ||
      !TWSMIsPlainSideFace(faces[1]) || !TWGetFacePlane(faces[0], &pa) || !TWGetFacePlane(faces[1], &pb) ||
      !SamePlane(pa, pb))
    return false;
  if (a) *a = faces[0];
  if (b) *b = faces[1];
  return true;
}

int TWSMMergeSideFacesAt(const std::vector<int> &edges) {
  // No edges means nothing to merge, which counts as success without calling the kernel.
  if (edges.empty()) return TW_OK;
  return QZ_TOPOL_delete_redundant_2(static_cast<int>(edges.size()), edges.data()) == QZ_ERROR_no_errors ? TW_OK
                                                                                                          : TW_E_FAIL;
}
