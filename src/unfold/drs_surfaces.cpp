#include "unfold/drs_surfaces.h"

#include <qz/qz.h>

#include "base/kernel_array.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/kernel_error_report.h"
#include "sheetmetal/ref_thickness.h"

namespace {

constexpr int kDRSBendProp = 0x200;

// The part's construction surfaces; false (reported) when the kernel cannot list them.
bool ConstructionSurfaces(int part, int *n, TWKernelArray<QZ_tag_t> *surfaces) {
  const QZ_error_t err = QZ_PART_ask_construction_surfs(part, n, surfaces->out());
  if (err == QZ_ERROR_no_errors) return true;
  TWReportVYError(err, __FILE__, __LINE__);
  return false;
}

}  // namespace

int TWSMGetDRSConstructionSurfaces(int part, TAG_LIST *surfaces) {
  surfaces->purge();
  int n = 0;
  TWKernelArray<QZ_tag_t> all;
  if (!ConstructionSurfaces(part, &n, &all)) return 0;
  for (int i = 0; i < n; ++i) {
    int has = 0, value = 0;
    if (!TWSMGetDRSGeomAttribute(all[i], &has, &value)) return 0;
    if (has) surfaces->add(all[i]);
  }
  surfaces->reset();
  return 1;
}

int TWSMGetReferencedDRSSurfaces(int part, TAG_LIST *surfaces) {
  TAG_LIST faceAttributes, bendAttributes;
  if (!TWSMFindFaceAndBendAttribLists(part, 1, &faceAttributes, &bendAttributes)) return 0;
  for (int attribute : bendAttributes.to_vector()) {
    int props = 0, id = 0;
    if (TWSMFABAttrGetProps(&attribute, &props) != 0) return 0;
    if (!(props & kDRSBendProp)) continue;
    if (TWSMFABAttrGetNeutDRSGeomId(&attribute, &id) != 0) return 0;
    if (!id) continue;
    int surface = 0;
    if (QZ_PART_find_entity_by_ident(part, QZ_CLASS_surf, id, &surface) != QZ_ERROR_no_errors || !surface) return 0;
    surfaces->add(surface);
  }
  return 1;
}

int TWSMDeleteUnusedDRSSurfaces(int part) {
  int n = 0;
  TWKernelArray<QZ_tag_t> all;
  if (!ConstructionSurfaces(part, &n, &all)) return 0;
  if (n == 0) return 1;
  TAG_LIST drs, referenced;
  if (!TWSMGetDRSConstructionSurfaces(part, &drs)) return 0;
  const int result = TWSMGetReferencedDRSSurfaces(part, &referenced);
  for (int surface : drs.to_vector()) {
    if (referenced.find(surface) >= 0) continue;
    int s = surface;
    if (QZ_ENTITY_delete(1, &s) != QZ_ERROR_no_errors) return 0;
  }
  return result;
}

int TWSMMoveDRSConstructionSurfaces(int body, TWTmat, TWSMMovedSurfaceIds *) {
  TAG_LIST drs;
  if (!TWSMGetDRSConstructionSurfaces(body, &drs)) return 0;
  // Moving a construction surface means taking it off the part and adding its moved copy,
  // which the kernel cannot do yet; a part that has such surfaces cannot be unfolded.
  return drs.valid_count() == 0 ? 1 : 0;
}

int TWSMRemapNeutralDRSGeomIds(int body, const TWSMMovedSurfaceIds *moved) {
  if (!moved || moved->empty()) return 1;
  TAG_LIST faceAttributes, bendAttributes;
  if (!TWSMFindFaceAndBendAttribLists(body, 1, &faceAttributes, &bendAttributes)) return 0;
  for (int attribute : bendAttributes.to_vector()) {
    int props = 0, id = 0;
    if (TWSMFABAttrGetProps(&attribute, &props) != 0 || !(props & kDRSBendProp)) continue;
    if (TWSMFABAttrGetNeutDRSGeomId(&attribute, &id) != 0 || !id) continue;
    int renewed = 0;
    for (const auto &[from, to] : *moved)
      if (from == id) {
        renewed = to;
        break;
      }
    if (!renewed || TWSMFABAttrSetNeutDRSGeomId(&attribute, renewed, 1) != 0) return 0;
  }
  return 1;
}
