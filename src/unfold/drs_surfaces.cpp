/*
 * Keeps a part's marked construction surfaces in step with the bends that name them. A bend holds
 * two references to its surface, a kernel identifier in NeutDRSGeomId and a tag in its DRS data.
 * Moving replaces each surface by a transformed copy, which changes both, so
 * TWSMMoveDRSConstructionSurfaces collects (old, new) identifier pairs and
 * TWSMRemapNeutralDRSGeomIds has to run on them afterwards. Clean-up sets the marked surfaces
 * against the referenced ones and deletes the difference. Changes made before a failure are not
 * rolled back.
 */
#include "unfold/drs_surfaces.h"

#include <qz/qz.h>

#include "base/kernel_array.h"
#include "base/common.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_transforms.h"
#include "sheetmetal/kernel_error_report.h"
#include "sheetmetal/ref_thickness.h"
#include "kernelaccess/scoped_kernel_state.h"

namespace {

// The part's construction surfaces; false (reported) when the kernel cannot list them.
bool ConstructionSurfaces(int part, int *n, TWKernelArray<QZ_tag_t> *surfaces) {
  const QZ_error_t err = QZ_PART_ask_construction_surfs(part, n, surfaces->out());
  if (err == QZ_ERROR_no_errors) return true;
  TWReportVYError(err, __FILE__, __LINE__);
  return false;
}

}  // namespace

// The caller's list is purged first, so what it held is lost; after a failure it may hold part of
// the answer.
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

// Adds to the caller's list without purging it. Bends without the general property, or with
// identifier 0, name no surface and are passed over.
int TWSMGetReferencedDRSSurfaces(int part, TAG_LIST *surfaces) {
  TAG_LIST faceAttributes, bendAttributes;
  if (!TWSMFindFaceAndBendAttribLists(part, 1, &faceAttributes, &bendAttributes)) return 0;
  for (int attribute : bendAttributes.to_vector()) {
    int props = 0, id = 0;
    if (TWSMFABAttrGetProps(&attribute, &props) != 0) return 0;
    if (!(props & TWSMFABPropGeneral)) continue;
    if (TWSMFABAttrGetNeutDRSGeomId(&attribute, &id) != 0) return 0;
    if (!id) continue;
    int surface = 0;
    // An identifier that resolves to no surface fails the call instead of being skipped.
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

// Appends to moved without clearing it; with no construction surfaces at all it succeeds and
// leaves moved alone.
int TWSMMoveDRSConstructionSurfaces(int body, TWTmat fold, TWSMMovedSurfaceIds *moved) {
  int n = 0;
  TWKernelArray<QZ_tag_t> all;
  if (!ConstructionSurfaces(body, &n, &all)) return 0;
  if (n == 0) return 1;
  // The surfaces stay with the model while the body moves: they take the inverse move.
  TWTmat back;
  QZ_TRANSF_sf_t sf;
  int transform = 0;
  if (TWMathTmatInverse(fold, &back) != 0 || TWToCorvexTransf(&back, &sf) != 0 ||
      QZ_TRANSF_create(&sf, &transform) != QZ_ERROR_no_errors)
    return 0;
  TAG_LIST drs;
  bool ok = TWSMGetDRSConstructionSurfaces(body, &drs) != 0;
  for (int surface : drs.to_vector()) {
    if (!ok) break;
    int has = 0, value = 0, copy = 0, oldId = 0, newId = 0;
    // The order matters: the copy is made while the original exists, and the old identifier is
    // read before the original is deleted. The copy joins the body last, and its new identifier is
    // asked for only after that.
    ok = TWSMGetDRSGeomAttribute(surface, &has, &value) &&
         QZ_GEOM_transform(surface, transform, tw::kLinearTolerance, &copy) == QZ_ERROR_no_errors &&
         QZ_ENTITY_ask_identifier(surface, &oldId) == QZ_ERROR_no_errors &&
         QZ_PART_remove_geoms(body, 1, &surface) == QZ_ERROR_no_errors &&
         QZ_ENTITY_delete(1, &surface) == QZ_ERROR_no_errors && QZ_PART_add_geoms(body, 1, &copy) == QZ_ERROR_no_errors;
    // The mark is written only when the copy does not already carry it. Without it
    // TWSMGetDRSConstructionSurfaces would no longer list the surface.
    int kept = 0, keptValue = 0;
    if (ok && TWSMGetDRSGeomAttribute(copy, &kept, &keptValue) && !kept) ok = TWSMPutDRSGeomAttribute(copy, value) == 0;
    ok = ok && QZ_ENTITY_ask_identifier(copy, &newId) == QZ_ERROR_no_errors;
    if (ok && moved) moved->emplace_back(oldId, newId);
  }
  // The loop leaves by break, not return, so the transform is deleted after a failure too.
  TWDeleteScratch(transform);
  return ok ? 1 : 0;
}

int TWSMRemapNeutralDRSGeomIds(int body, const TWSMMovedSurfaceIds *moved) {
  if (!moved || moved->empty()) return 1;
  TAG_LIST faceAttributes, bendAttributes;
  TAG_LIST construction;
  if (!TWSMFindFaceAndBendAttribLists(body, 1, &faceAttributes, &bendAttributes) ||
      !TWSMGetDRSConstructionSurfaces(body, &construction))
    return 0;
  for (int attribute : bendAttributes.to_vector()) {
    int props = 0, id = 0;
    if (TWSMFABAttrGetProps(&attribute, &props) != 0 || !(props & TWSMFABPropGeneral)) continue;
    if (TWSMFABAttrGetNeutDRSGeomId(&attribute, &id) != 0 || !id) continue;
    int renewed = 0;
    // With the pair (12, 40), a bend naming 12 is rewritten to name 40; the first matching pair
    // wins.
    for (const auto &[from, to] : *moved)
      if (from == id) {
        renewed = to;
        break;
      }
    // A general bend whose identifier is in none of the pairs fails the call, so the pairs must
    // cover each surface such bends name.
    if (!renewed || TWSMFABAttrSetNeutDRSGeomId(&attribute, renewed, 1) != 0) return 0;
    // The bend's data names the same surface by its tag, which died with the move: it follows
    // the identifier, or the next refold reads a deleted surface.
    TWSMDRSData data{};
    int surface = 0;
    if (TWSMFABAttrGetDRSData(&attribute, &data) != 0 ||
        QZ_PART_find_entity_by_ident(body, QZ_CLASS_surf, renewed, &surface) != QZ_ERROR_no_errors || !surface)
      return 0;
    // A live tag that is no construction surface is the bend's own working surface; a live one
    // among them may be a deleted surface's tag given again.
    QZ_logical_t alive = QZ_LOGICAL_false;
    // The stored tag is thus replaced when it is 0, dead, or the tag of a different marked
    // construction surface.
    if (data.surface == surface ||
        (data.surface && QZ_ENTITY_is(data.surface, &alive) == QZ_ERROR_no_errors && alive &&
         construction.find(data.surface) < 0))
      continue;
    data.surface = surface;
    if (TWSMFABAttrSetDRSData(&attribute, &data, 1) != 0) return 0;
  }
  return 1;
}
