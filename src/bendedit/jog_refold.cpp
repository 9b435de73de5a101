/*
 * Turns the flat jog body back into a folded one. The jog displacement is computed first, in model
 * space and in the reference frame; later each bend is refolded into separate pieces, leftover
 * bend faces are cut out, and the moving side, strip and second bend are put in place. Markers on
 * the faces decide how a piece is treated, so they must survive until the move. The functions keep
 * no state between calls: pieces pass through the caller's lists.
 */
#include "bendedit/jog_refold.h"

#include <qz/qz.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "bendedit/bend_zone_imprint.h"
#include "bendedit/jog_develop.h"
#include "bendedit/jog_wires.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sm_transforms.h"
#include "sheetmetal/face_record.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_face_bend.h"
#include "unfold/bend_cut.h"
#include "unfold/kernel_transform.h"
#include "unfold/rebend_driver.h"
#include "unfold/unfold_pass.h"

namespace {

constexpr int kFirstBendName = 309, kSecondBendName = 308, kAgainstDirectionName = 311;

// For use on failures only: a negative status is kept, and anything else, zero included, becomes
// TW_E_FAIL.
int Status(int status) { return status < 0 ? status : TW_E_FAIL; }

int Translation(const TWVector3 &by, int *out) {
  const QZ_VECTOR_t v = TWToKernel(by);
  QZ_tag_t t = 0;
  if (QZ_TRANSF_create_translation(&v, &t) != QZ_ERROR_no_errors) return TW_E_FAIL;
  *out = t;
  return 0;
}

bool TmatOf(int transform, TWTmat *out) {
  QZ_TRANSF_sf_t sf{};
  return QZ_TRANSF_ask(transform, &sf) == QZ_ERROR_no_errors && TWToMerrowTransf(&sf, out) == 0;
}

// Finding no marked face is a success with an empty list, so callers test the count as well as the
// status.
int MarkedIn(int piece, int value, TAG_LIST *faces) {
  const int status = KrMSMFindAttributeWithThisId(piece, value, faces);
  return status == 0 ? 0 : Status(status);
}

}  // namespace

int TWSMComputeJogTranslation(int directionCode, int offsetCode, double offset, double thickness,
                              int risesAlongNormal, const TWTmat &reference, const TWVector3 &direction,
                              int *modelTranslation, int *referenceTranslation) {
  // Both translations have the same length, as the direction is made unit again after the change
  // of frame. With d = 5 and q = (0, 0, 1), the model translation is (0, 0, 5); if the inverse
  // turns q into (0, 1, 0), the other is (0, 5, 0).
  const TWVector3 q = TWUnitVector(directionCode == 8 ? -direction : direction);
  const double d = TWSMJogTranslationDistance(offsetCode, offset, thickness, risesAlongNormal);
  TWTmat inverse;
  if (TWMathTmatInverse(reference, &inverse) != 0) return TW_E_FAIL;
  // The holders keep both transforms until the second one exists. On failure the outputs stay
  // unwritten; on success Release passes ownership to the caller.
  CTWScratchEntity model, inFrame;
  if (Translation(d * q, model.Out()) != 0 ||
      Translation(d * TWUnitVector(TWMathTransformVector(inverse, q)), inFrame.Out()) != 0)
    return TW_E_FAIL;
  *modelTranslation = model.Release();
  *referenceTranslation = inFrame.Release();
  return 0;
}

// Refolds each bend once, then names and relates the two marked faces of every piece made. The
// naming loop walks the whole refolded list, so that list should be empty on entry.
PartOutcome TWSMRefoldJogBend(PartOutcome *outcome, TAG_LIST *bendFaces, const TWSMJogRefoldRequest &r,
                              TAG_LIST *refolded, TAG_LIST *firstFaces, TAG_LIST *secondFaces) {
  PartOutcome local;
  PartOutcome &result = outcome ? *outcome : local;
  std::vector<int> once;
  // A bend may show up as several faces with the same id. Two faces with one id in body A and a
  // third in body B give two refolds, one for each body.
  std::set<std::pair<std::pair<int, int>, int>> seen;
  for (int face : bendFaces->to_vector()) {
    TWSMID id{};
    const int status = TWSMGetSMID(face, &id);
    if (status != 0) return KrMSetOutcome(&result, Status(status));
    QZ_tag_t body = 0;
    if (QZ_FACE_ask_body(face, &body) != QZ_ERROR_no_errors) return KrMSetOutcome(&result, TW_E_FAIL);
    if (!seen.insert({{id.word0, id.word1}, body}).second) continue;
    once.push_back(face);
  }
  for (int face : once) {
    QZ_tag_t body = 0;
    if (QZ_FACE_ask_body(face, &body) != QZ_ERROR_no_errors) return KrMSetOutcome(&result, TW_E_FAIL);
    // The refold builds the bend from copies and leaves the flat body's faces, and so their
    // markers, as they were: there is nothing to gather and restore around it.
    TAG_LIST made;
    const PartOutcome step =
        TWSMRefoldBend(nullptr, face, body, r.thickness, r.pass, r.featureType, 0, &made, 0, r.version, 0, 0);
    if (!step.Success()) return KrMSetOutcome(&result, step.GetStatus() ? step.GetStatus() : TW_E_FAIL);
    refolded->add(made);
  }
  for (int piece : refolded->to_vector()) {
    TAG_LIST first, second;
    int status = MarkedIn(piece, kTWSMFillLayerMarker1, &first);
    if (status == 0) status = MarkedIn(piece, kTWSMFillLayerMarker2, &second);
    if (status != 0) return KrMSetOutcome(&result, status);
    // Each piece must have exactly one face per marker; none or several would leave the naming
    // below ambiguous.
    if (first.valid_count() != 1 || second.valid_count() != 1) return KrMSetOutcome(&result, TW_E_FAIL);
    const int a = first.to_vector().front(), b = second.to_vector().front();
    firstFaces->add(a);
    secondFaces->add(b);
    // The old monikers go before the new name is registered, on both faces.
    if (KrMRemoveMoniker(a, 1) != 0 || KrMRemoveMoniker(b, 1) != 0) return KrMSetOutcome(&result, TW_E_FAIL);
    const int named = r.faceChoice ? a : b, other = named == a ? b : a;
    status = KrMRegisterFlangeBindData(named, r.pass, r.body, 3, 5, r.bendIndex == 0 ? kFirstBendName : kSecondBendName,
                                       0, 0, 0);
    if (status < 0) return KrMSetOutcome(&result, status);
    if (TWSMRelateJogFaces(0, named, other, r.pass, r.body) != 0) return KrMSetOutcome(&result, TW_E_FAIL);
  }
  return result;
}

int TWSMUnbendRemainingJogBendFaces(TAG_LIST *firstBendFaces, TAG_LIST *secondBendFaces, double thickness,
                                    int featureType, unsigned version, TAG_LIST *pieces) {
  for (TAG_LIST *faces : {firstBendFaces, secondBendFaces}) {
    for (int face : faces->to_vector()) {
      QZ_tag_t body = 0;
      // A face that no longer has a body is passed over, not treated as an error.
      if (QZ_FACE_ask_body(face, &body) != QZ_ERROR_no_errors || !body) continue;
      TAG_LIST cut;
      const PartOutcome step = TWSMUnbendOneBend(nullptr, face, thickness, featureType, version, &cut, nullptr, nullptr);
      if (!step.Success()) return step.GetStatus() ? step.GetStatus() : TW_E_FAIL;
      pieces->add(cut);
    }
  }
  return 0;
}

// Moves pieces by marker: the moved side by the refold translation, the strip by the conjugated
// fold, and unmarked pieces not at all. A piece with both markers counts as moved side.
int TWSMMoveJogMovingSide(TAG_LIST *secondBendPieces, TAG_LIST *movingPieces, const TWSMJogMove &m) {
  TWTmat F, G, inverse;
  if (!TmatOf(m.fold, &F) || !TmatOf(m.referenceTranslation, &G) || TWMathTmatInverse(m.reference, &inverse) != 0)
    return TW_E_FAIL;
  // Both transforms are conjugated by the reference transform. If that is the identity, K equals F
  // and H equals G.
  const TWTmat K = TWMathTmatProduct(TWMathTmatProduct(inverse, F), m.reference);
  const TWTmat H = TWMathTmatProduct(TWMathTmatProduct(inverse, G), m.reference);
  TWKernelTransform conjugated;
  if (conjugated.Make(K) != 0) return TW_E_FAIL;
  for (int piece : movingPieces->to_vector()) {
    TAG_LIST far;
    int status = MarkedIn(piece, kTWSMMovedSideMarker, &far);
    if (status != 0) return status;
    if (far.valid_count()) {
      if (QZ_BODY_transform(piece, m.refold, tw::kLinearTolerance) != QZ_ERROR_no_errors) return TW_E_FAIL;
      int baseFace = 0;
      for (int face : far.to_vector()) {
        int layer = 0;
        status = TWSMGetSMLayer(face, &layer);
        if (status != 0) return Status(status);
        // The face record is updated from a layer 1 face, so a moved piece without one fails.
        if (layer == 1) {
          baseFace = face;
          break;
        }
      }
      if (!baseFace) return TW_E_FAIL;
      TWSMFaceRecord record;
      TAG_LIST visited;
      if (!TWSMGetSMFaceRecordFromFace(baseFace, 0, &record) ||
          !record.ChangeTransformFrame(TWSMID{}, &H, &G, &visited))
        return TW_E_FAIL;
      status = TWSMCopyMonikerAttribsOnBodyFaces(piece, m.pass, m.body, 0);
      if (status != 0) return Status(status);
      continue;
    }
    TAG_LIST strip;
    status = MarkedIn(piece, kTWSMJogStripMarker, &strip);
    if (status != 0) return status;
    if (strip.valid_count() && QZ_BODY_transform(piece, conjugated.tag(), tw::kLinearTolerance) != QZ_ERROR_no_errors)
      return TW_E_FAIL;
  }
  // The second bend adjoins the strip, so its pieces take the same K whatever their markers; a
  // different transform would separate them.
  for (int piece : secondBendPieces->to_vector())
    if (QZ_BODY_transform(piece, conjugated.tag(), tw::kLinearTolerance) != QZ_ERROR_no_errors) return TW_E_FAIL;
  return 0;
}

int TWSMNameJogFacesAlongDirection(TAG_LIST *pieces, const TWVector3 &direction, int pass, int body) {
  const TWVector3 u = TWUnitVector(direction);
  for (int piece : pieces->to_vector()) {
    TAG_LIST faces;
    if (!query_topology(piece, TWFaceClass, &faces)) return TW_E_FAIL;
    for (int face : faces.to_vector()) {
      double n[3];
      if (!TWGetFaceNormalAtPoint(face, nullptr, n)) continue;
      // Accepts only normals in the same sense as the direction. A dot product of 1 gives 0 and
      // passes, while an opposite normal gives |1 - (-1)| = 2 and is skipped.
      if (std::fabs(1.0 - TWDot(u, TWUnitVector(TWVectorFrom(n)))) >= tw::kParallelTolerance) continue;
      const int status = KrMRegisterFlangeBindData(face, pass, body, 3, 5, kAgainstDirectionName, 0, 0, 0);
      if (status < 0) return status;
    }
  }
  return 0;
}
