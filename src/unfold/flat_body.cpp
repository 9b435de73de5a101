/*
 * Builds a flat solid next to the part and can write it to a file. FlatBody resets the refold
 * transforms, runs the propagation, has the bend regions detached as pieces, turns layer-1 faces
 * into slabs and unites both. TWSMMakeFlatBody wraps it: it resets the transforms again whatever
 * the result and deletes the intermediate bodies on failure. The part's refold transforms are the
 * shared state, so reset, propagation and use must keep this order.
 */
#include "unfold/flat_body.h"

#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "base/vector_values.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/kernel_call_names.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_transforms.h"
#include "sheetmetal/body_unions.h"
#include "sheetmetal/sm_face_bend.h"
#include "unfold/detach_bend_regions.h"
#include "unfold/kernel_transform.h"
#include "unfold/transform_walk.h"
#include "unfold/unbend_propagation.h"

namespace {

int DeleteBody(int body) { return body ? QZ_ENTITY_delete(1, &body) : 0; }

// The sheet moved by the transform as the kernel takes it; the kernel transform is deleted.
bool MoveBody(int body, const TWTmat &tmat) { return TWTransformBodyByTmat(body, tmat) == 0; }

int FlatBody(int body, int stationaryFace, double thickness, int featureId, int featureVersion, TAG_LIST *slabs,
             TAG_LIST *pieces, int *flat) {
  TW_BODY_save_to_file(body, "inbody");
  int layer = 0;
  if (TWSMGetSMLayer(stationaryFace, &layer) < 0) return TW_E_FAIL;
  // The attributes gathered below are those of layer 1, so the stationary face has to be on that
  // layer as well.
  if (layer != 1) {
    TAG_LIST twins;
    if (!TWSMGetOtherLayerFaces(stationaryFace, &twins).Success() || twins.valid_count() == 0) return TW_E_FAIL;
    stationaryFace = twins.to_vector().front();
  }
  TAG_LIST faceAttributes, bendAttributes;
  if (!TWSMFindFaceAndBendAttribLists(body, 1, &faceAttributes, &bendAttributes)) return TW_E_FAIL;
  TAG_LIST bendFaces;
  for (int a : bendAttributes.to_vector()) {
    TWSMID id{};
    TAG_LIST carriers;
    if (TWSMFABAttrGetId(&a, &id) != 0 || !TWSMConvertIDtoFace(body, id, &carriers) || carriers.valid_count() == 0)
      return TW_E_FAIL;
    // One carrier stands for a bend, even when several faces share its id.
    bendFaces.add(carriers.to_vector().front());
  }
  if (!TWSMResetRefoldMatrices(body).Success()) return TW_E_FAIL;
  // The propagation gets a copy to work on, as bendFaces is needed again for the detaching.
  TAG_LIST toUnfold = bendFaces;
  if (!TWSMPropagateBendTransform(nullptr, body, TWSMPropagationArgs{stationaryFace, thickness, &toUnfold, 0})
           .Success())
    return TW_E_FAIL;
  // A part without bends has no region to detach.
  if (bendFaces.valid_count() > 0 &&
      !TWSMDetachBendRegions(&bendFaces, thickness, pieces, -1, featureId, body, 0, 0, 0, 0, 0).Success())
    return TW_E_FAIL;
  double normal[3];
  if (!stationaryFace || !TWGetFaceNormalAtPoint(stationaryFace, nullptr, normal)) return TW_E_FAIL;
  // The sweep goes against the face normal, into the sheet: a normal of (0, 0, 1) and a thickness
  // of 2 give the path (0, 0, -2).
  const double direction[3] = {-normal[0], -normal[1], -normal[2]};
  // One direction serves for the whole part, because a face is swept after its refold transform
  // has laid it into the flat.
  for (int a : faceAttributes.to_vector())
    if (!TWSMMakeFaceSlabs(nullptr, a, body, thickness, direction, slabs).Success()) return TW_E_FAIL;
  // A featureVersion of -1, as TWSMTransmitFlatBody passes, arrives here as the largest unsigned
  // value.
  if (!TWSMUniteBodyLists(slabs, pieces, 0, featureId, static_cast<unsigned>(featureVersion), flat).Success())
    return TW_E_FAIL;
  TW_BODY_save_to_file(*flat, "flatbody");
  return TW_OK;
}

}  // namespace

PartOutcome TWSMMakeFaceSlabs(PartOutcome *outcome, int faceAttribute, int body, double thickness,
                              const double direction[3], TAG_LIST *slabs) {
  if (!slabs || !direction) return TWSMFinishOutcome(outcome, TW_E_FAIL);
  int a = faceAttribute;
  TWSMID id{};
  TWTmat refold;
  if (TWSMFABAttrGetId(&a, &id) != 0 || TWSMFABAttrGetRefoldMat(&a, &refold) != 0)
    return TWSMFinishOutcome(outcome, TW_E_FAIL);
  TAG_LIST faces;
  if (!TWSMConvertIDtoFace(body, id, &faces)) return TWSMFinishOutcome(outcome, TW_E_FAIL);
  double unit[3];
  TWNormaliseVector(unit, direction);
  const QZ_VECTOR_t path{{unit[0] * thickness, unit[1] * thickness, unit[2] * thickness}};
  for (int face : faces.to_vector()) {
    QZ_tag_t sheet = 0;
    if (QZ_FACE_make_sheet_body(1, &face, &sheet) != QZ_ERROR_no_errors || !sheet)
      return TWSMFinishOutcome(outcome, TW_E_FAIL);
    TW_BODY_save_to_file(sheet, "fbdry");
    // The move comes before the sweep, since the direction belongs to the flat position.
    bool ok = MoveBody(sheet, refold);
    if (ok) TW_BODY_save_to_file(sheet, "tfbdry");
    int check = 0;
    ok = ok && QZ_BODY_sweep(sheet, &path, QZ_LOGICAL_false, nullptr, nullptr, nullptr, &check) == QZ_ERROR_no_errors;
    if (!ok) {
      // Until it is added to slabs the sheet belongs to this function, so it is deleted here.
      DeleteBody(sheet);
      return TWSMFinishOutcome(outcome, TW_E_FAIL);
    }
    slabs->add(sheet);
  }
  return TWSMFinishOutcome(outcome, TW_OK);
}

PartOutcome TWSMMakeFlatBody(PartOutcome *outcome, int body, int stationaryFace, double thickness, int featureId,
                             int featureVersion, int *flatBody) {
  if (!body) return TWSMFinishOutcome(outcome, TW_OK);
  if (!flatBody) return TWSMFinishOutcome(outcome, TW_E_INVALIDARG);
  TAG_LIST slabs, pieces;
  int flat = 0;
  int status = FlatBody(body, stationaryFace, thickness, featureId, featureVersion, &slabs, &pieces, &flat);
  // The refold transforms only served this computation.
  const bool reset = TWSMResetRefoldMatrices(body).Success();
  // A failed reset turns success into failure but leaves an earlier failure as it is.
  if (status == TW_OK && !reset) status = TW_E_FAIL;
  if (status != TW_OK) {
    // Whatever was built on the way is not handed out: leave the session as it was.
    for (TAG_LIST *list : {&slabs, &pieces})
      for (int b : list->to_vector()) DeleteBody(b);
    // flat may be one of the bodies just deleted through the lists, and must not be deleted twice.
    if (flat && slabs.find(flat) < 0 && pieces.find(flat) < 0) DeleteBody(flat);
    return TWSMFinishOutcome(outcome, TW_E_FAIL);
  }
  *flatBody = flat;
  return TWSMFinishOutcome(outcome, TW_OK);
}

PartOutcome TWSMTransmitFlatBody(PartOutcome *outcome, int body, int stationaryFace, double thickness) {
  int flat = 0;
  // flat stays 0 when there was no body, which counts as success in the call but leaves nothing to
  // write.
  if (!TWSMMakeFlatBody(nullptr, body, stationaryFace, thickness, 0, -1, &flat).Success() || !flat)
    return TWSMFinishOutcome(outcome, TW_E_FAIL);
  char path[4096];
  QZ_PART_transmit_o_t options{};
  options.o_t_version = 3;
  options.format = QZ_transmit_format_text_c;
  options.transmit_user_fields = QZ_LOGICAL_true;
  const bool ok = TWBuildTempPath("flatbody.brep", path, sizeof path) &&
                  QZ_PART_transmit(1, &flat, path, &options) == QZ_ERROR_no_errors;
  // The body was only made to be written.
  DeleteBody(flat);
  return TWSMFinishOutcome(outcome, ok ? TW_OK : TW_E_FAIL);
}
