/*
 * Flattens a sheet-metal body into a flat solid and then runs the finishing passes on it. The
 * entry point picks a stationary entity, unfolds by the reference edge when there is one and by
 * the stationary entity otherwise, and hands the resulting body on for finishing. There, faces are
 * tied to the feature first, the optional corner and simplification steps each run under their own
 * partition mark, and naming is completed before the attributes are removed. A failed optional
 * step is reported through the caller's error cells while the flattening goes on; a negative
 * return means a required step failed.
 */
#include "flatpattern/flatten_solid.h"

#include <qz/qz.h>

#include <array>

#include "base/common.h"
#include "diagnostics/test_input_file.h"
#include "flatpattern/deform_web_faces.h"
#include "flatpattern/flat_corners.h"
#include "flatpattern/flat_simplify.h"
#include "flatpattern/panel_corners.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/panel_markers.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_face_bend.h"

namespace {

// A null cell is skipped, so callers may leave out error outputs they don't need.
void Store(int *cell, int code) {
  if (cell) *cell = code;
}

// Runs one optional step under a mark of the body's partition: what the step made stays when
// `step` answers true and is rolled back otherwise. TW_E_FAIL when the mark cannot be made or
// dropped.
template <class Step>
int UnderMark(QZ_tag_t partition, Step step) {
  CTWPartitionMark mark = CTWPartitionMark::OnPartition(partition);
  if (!mark.Valid()) return TW_E_FAIL;
  // A declined step still gives 0: its failure has gone to the error cells, and leaving without a
  // commit undoes its work. Callers therefore see a negative value only when the mark itself
  // failed.
  if (!step()) return 0;
  return mark.Commit() == QZ_ERROR_no_errors ? 0 : TW_E_FAIL;
}

bool BothNone(const TWSMFlattenAsSolidArgs &a) {
  return a.outer_corner_treatment_type == kTWSMOptionNone && a.inner_corner_treatment_type == kTWSMOptionNone;
}

}  // namespace

// Prefers the first entry that lies on layer 1, and otherwise takes the first nonzero entry. With
// {0, 7, 9}, where 7 is on layer 2 and 9 on layer 1, the result is 9; if neither were on layer 1
// it would be 7. Gives 0 for a null list or one without nonzero entries. *layerStatus keeps the
// result of the last layer query made.
int TWSMChooseFlatStationaryEntity(TAG_LIST *entities, int *layerStatus) {
  *layerStatus = 0;
  if (!entities) return 0;
  for (int i = 0; i < entities->count(); ++i) {
    const int entry = (*entities)[i];
    if (!entry) continue;
    int face = entry;
    QZ_class_t klass = 0;
    // If the class query fails, the entry is treated as a face.
    if (QZ_ENTITY_ask_class(entry, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_edge) {
      face = 0;
      (void)TWSMGetSMFaceOrBendOfEdge(entry, &face);  // an edge without such a face gives 0
    }
    if (!face) continue;
    int layer = 0;
    *layerStatus = TWSMGetSMLayer(face, &layer);
    // The entry itself is returned, so a chosen edge stays an edge and isn't replaced by the face
    // used to test its layer.
    if (*layerStatus == 0 && layer == 1) return entry;
  }
  for (int i = 0; i < entities->count(); ++i)
    if ((*entities)[i]) return (*entities)[i];
  return 0;
}

int TWSMFinishFlatSolid(const TWSMFlattenAsSolidArgs &a, int body) {
  QZ_tag_t face = 0;
  if (QZ_BODY_ask_first_face(body, &face) != QZ_ERROR_no_errors) return TW_E_FAIL;
  while (face) {
    const int associated = KrMAssociateFaceWithFeature(face, a.naming_id);
    if (associated < 0) return associated;
    if (QZ_FACE_ask_next_in_body(face, &face) != QZ_ERROR_no_errors) return TW_E_FAIL;
  }
  QZ_tag_t partition = 0;
  if (QZ_ENTITY_ask_partition(body, &partition) != QZ_ERROR_no_errors) return TW_E_FAIL;

  // A failure here is recorded and rolled back, and the later steps still run. The general cell
  // can be overwritten by a later failure, while the step's own cell keeps this one.
  if (a.remove_rip_relief == kTWSMOptionAll) {
    const int marked = UnderMark(partition, [&] {
      if (TWSMTreatPanelCornersOnFlat(body, kTWSMFlattenFeatureType, a.version) >= 0) return true;
      Store(a.panel_corner_error, kTWSMPanelCornerError);
      Store(a.error, kTWSMPanelCornerError);
      return false;
    });
    if (marked < 0) return marked;
  }
  if (!BothNone(a)) {
    const int marked = UnderMark(partition, [&] {
      const int status = TWSMTreatFlatCorners(a.naming_owner, body, a.outer_corner_treatment_type,
                                              a.outer_corner_treatment_value, a.inner_corner_treatment_type,
                                              a.inner_corner_treatment_value, kTWSMFlattenFeatureType, a.naming_id,
                                              a.version, a.error);
      if (status >= 0) return true;
      // Blends that stayed are kept with the corners made so far; any other failure goes back.
      const bool blendsKept = a.error && *a.error == kTWSMBlendsIncomplete;
      // The general cell must be read before the stores below, because they overwrite the code
      // that tells kept blends from other failures. Without that cell the two can't be told apart,
      // so the whole step is rolled back.
      const int code = blendsKept ? kTWSMCornerBlendsKeptError : kTWSMCornerError;
      Store(a.corner_error, code);
      Store(a.error, code);
      return blendsKept;
    });
    if (marked < 0) return marked;
  }
  // The hole and side-face passes are best effort: the flat stays as they leave it.
  if (a.keep_deform_web_holes) (void)TWSMMaintainHoleForFlatPattern(body, 0);
  if (a.simplify_bsplines == kTWSMOptionAll) {
    const int marked = UnderMark(partition, [&] {
      if (TWSMSimplifyFlatGeometry(body, a.min_arc_length, a.dev_tol, a.naming_owner, a.naming_id, a.version) >= 0)
        return true;
      Store(a.simplify_error, kTWSMSimplifyError);
      Store(a.error, kTWSMSimplifyError);
      return false;
    });
    if (marked < 0) return marked;
  }
  (void)TWSMFlattenDeformWebSideFaces(body);  // best effort, as the hole pass

  if (KrMCompleteFeatureMonikers(a.naming_owner, body, a.naming_id, 1, 1, 0) < 0) {
    Store(a.error, kTWSMNamingError);
    return TW_E_FAIL;
  }
  const int removed = KrMSMRemoveAllAttributes(body);
  // Positive results are reduced to 0, so success has a single value.
  return removed < 0 ? removed : 0;
}

int TWSMFlattenAsSolid(TWSMFlattenAsSolidArgs a) {
  int layerStatus = 0;
  const int stationary = TWSMChooseFlatStationaryEntity(a.entities, &layerStatus);
  int body = a.base_body;
  int status = 0;
  if (a.ref_edge) {
    // A debug file that cannot be written must not skip the flattening it describes.
    const std::array<double, 9> frame = TWSMFlatPlacementFrame(a.placement);
    (void)TWSMWriteFlatTestInputFile({.body = body,
                                      .identifierEntity = 0,
                                      .frame = frame.data(),
                                      .referenceEdge = a.ref_edge,
                                      .referenceVertex = a.ref_vertex,
                                      .outerType = a.outer_corner_treatment_type,
                                      .outerValue = a.outer_corner_treatment_value,
                                      .innerType = a.inner_corner_treatment_type,
                                      .innerValue = a.inner_corner_treatment_value,
                                      .removeRipRelief = a.remove_rip_relief,
                                      .simplify = a.simplify_bsplines,
                                      .minArcLength = a.min_arc_length,
                                      .deviationTolerance = a.dev_tol});
    // The body is passed by address, and finishing works on whatever tag the unfold leaves there.
    status = TWSMCreateFlatPatternByReferenceEdge(&body, a.ref_edge, a.ref_vertex, a.placement, a.naming_id,
                                                  kTWSMFlattenFeatureType, a.naming_switch, 0, 1, a.unfold_error,
                                                  a.version, a.place_flat);
  } else {
    status = TWSMCreateFlatPatternByStationaryEntity(&body, stationary, a.placement, a.naming_id,
                                                     kTWSMFlattenFeatureType, a.version, a.naming_switch, 0, 1,
                                                     a.unfold_error);
  }
  if (status < 0) {
    (void)GetMappedUnfoldPartError(status, a.error);  // only fails for a null cell
    // The original status is returned unchanged, the mapped code goes to the error cell, and
    // finishing is not attempted.
    return status;
  }
  return TWSMFinishFlatSolid(a, body);
}
