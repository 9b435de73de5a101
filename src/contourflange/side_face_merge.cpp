#include "contourflange/side_face_merge.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/geometric_predicates.h"

namespace {

bool IsSideFace(int face) {
  int role = 0;
  return face && !TWSMIsSMFaceOrBend(face) && !TWSMHasSMDeformBendAttribute(face, nullptr) &&
         !TWSMHasSMDeformWebAttribute(face, nullptr) && !TWSMHasCloseCornerAttribute(face, &role);
}

// Two planes that are one: parallel axes and each origin on the other plane.
bool SamePlane(const QZ_PLANE_sf_t &a, const QZ_PLANE_sf_t &b) {
  const double *na = a.basis_set.axis.coord, *nb = b.basis_set.axis.coord;
  const double *oa = a.basis_set.location.coord, *ob = b.basis_set.location.coord;
  const double cross[3] = {na[1] * nb[2] - na[2] * nb[1], na[2] * nb[0] - na[0] * nb[2], na[0] * nb[1] - na[1] * nb[0]};
  const double apart = (ob[0] - oa[0]) * na[0] + (ob[1] - oa[1]) * na[1] + (ob[2] - oa[2]) * na[2];
  return std::hypot(cross[0], cross[1], cross[2]) < tw::kLinearTolerance && std::fabs(apart) < tw::kLinearTolerance;
}

// The temporary no-merge marks: deleted when the merge is over, whatever its outcome.
class CTempNoMergeMarks {
 public:
  ~CTempNoMergeMarks() {
    for (QZ_tag_t mark : marks_) {
      QZ_logical_t alive = QZ_LOGICAL_false;
      // A mark whose edge the merge took away went with it.
      if (QZ_ENTITY_is(mark, &alive) == QZ_ERROR_no_errors && alive) (void)QZ_ENTITY_delete(1, &mark);
    }
  }
  void Add(QZ_tag_t mark) { marks_.push_back(mark); }

 private:
  std::vector<QZ_tag_t> marks_;
};

}  // namespace

int TWSMMergeCoplanarSideFaces(int body, const TAG_LIST &before) {
  QZ_tag_t def = 0;
  if (QZ_ATTDEF_find(tw::kNoMergeAttributeName, &def) != QZ_ERROR_no_errors || !def) return TW_E_FAIL;
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(body, edges.count_out(), edges.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
  std::vector<QZ_tag_t> held;
  bool any = false;
  for (QZ_tag_t edge : edges.span()) {
    TWKernelArray<QZ_tag_t> faces;
    if (QZ_EDGE_ask_faces(edge, faces.count_out(), faces.out()) != QZ_ERROR_no_errors) return TW_E_FAIL;
    QZ_PLANE_sf_t a{}, b{};
    const bool merge = faces.count() == 2 && faces[0] != faces[1] &&
                       (before.find(faces[0]) < 0 || before.find(faces[1]) < 0) && IsSideFace(faces[0]) &&
                       IsSideFace(faces[1]) && TWGetFacePlane(faces[0], &a) && TWGetFacePlane(faces[1], &b) && SamePlane(a, b);
    if (merge) {
      any = true;
      continue;
    }
    QZ_tag_t existing = 0;
    if (QZ_ENTITY_ask_first_attrib(edge, def, &existing) != QZ_ERROR_no_errors) return TW_E_FAIL;
    if (!existing) held.push_back(edge);
  }
  if (!any) return TW_OK;
  CTempNoMergeMarks marks;
  for (QZ_tag_t edge : held) {
    QZ_tag_t mark = 0;
    if (QZ_ATTRIB_create_empty(edge, def, &mark) != QZ_ERROR_no_errors) return TW_E_FAIL;
    marks.Add(mark);
  }
  return QZ_TOPOL_delete_redundant(body) == QZ_ERROR_no_errors ? TW_OK : TW_E_FAIL;
}
