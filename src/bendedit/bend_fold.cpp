/*
 * Turns flat bend strips into bent or unfolded bend bodies and joins them with the flat pieces
 * around them into one body. The fold is worked out in the frame of a reference transform, as a
 * kernel transform and as a matrix record. The rebuild fills lists of bend bodies and cut pieces,
 * and the final step consumes such lists: it places the marked pieces, gives them ids of their own
 * and unites everything, so it has to run last. Bend mode 73 takes a separate path through both
 * the rebuild and the move, in which the pieces stay where they are and only their records change.
 */
#include "bendedit/bend_fold.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "bendedit/bend_bookkeeping.h"
#include "bendedit/bend_zone_imprint.h"
#include "diagnostics/debug_body_save.h"
#include "flange/tool_vectors.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_coincidence.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "moniker/monikers.h"
#include "moniker/sm_transforms.h"
#include "sheetmetal/bend_allowance.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/face_record.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sm_id_array.h"
#include "unfold/bend_cut.h"
#include "unfold/kernel_transform.h"
#include "unfold/rebend_driver.h"
#include "unfold/unfold_pass.h"

namespace {

// The bend mode in which bends are left flat; other values take the refold path.
constexpr int kUnfoldMode = 73;

using flangetools::Snap;

bool SameId(const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; }

// A failed search and a search without hits both come back empty, so callers cannot tell them
// apart.
std::vector<int> Marked(int body, int value) {
  TAG_LIST faces;
  if (KrMSMFindAttributeWithThisId(body, value, &faces) != 0) return {};
  return faces.to_vector();
}

// Combines two transforms into a new one that applies the first and then the second; the order
// matters, since a shift and a turn do not commute.
int Transformed(int first, int second, CTWScratchEntity *out) {
  return QZ_TRANSF_transform(first, second, out->Out()) == QZ_ERROR_no_errors ? 0 : TW_E_FAIL;
}

}  // namespace

// The angle is in radians, and the direction vectors need not be unit length, as they are
// normalised here. With a setback of 3 and an arc length of 3.927 the shift is 6 - 3.927 = 2.073.
// The finished transform is released to the caller, while the intermediate ones stay with their
// scratch holders; on failure *transform is not written.
int MakeFoldRotation(const TWPoint3 &axisPoint, const TWVector3 &axis, const TWVector3 &shift, double bendAngle,
                     double arcLength, double setback, double radiusPlusThickness, int *transform) {
  // The flat material beyond the second line is first drawn in to where the developed strip
  // meets the bend's far tangent (2 setback - A along the shift), then turned about the bend's
  // axis; a half turn lays it back over the stationary side, 2 (R + T) across.
  const QZ_VECTOR_t by = TWToKernel((2.0 * setback - arcLength) * TWUnitVector(shift));
  const QZ_VECTOR_t at = TWToKernel(axisPoint), along = TWToKernel(TWUnitVector(axis));
  CTWScratchEntity translation, rotation, turned;
  if (QZ_TRANSF_create_translation(&by, translation.Out()) != QZ_ERROR_no_errors ||
      QZ_TRANSF_create_rotation(&at, &along, bendAngle, rotation.Out()) != QZ_ERROR_no_errors ||
      Transformed(translation.Get(), rotation.Get(), &turned) != 0)
    return TW_E_FAIL;
  // Radians: a bend angle this near a half turn folds the flange flat onto the sheet, which needs a
  // move across the bend besides the turn; the linear tolerance taken as an angle.
  if (std::fabs(M_PI - bendAngle) < tw::kLinearTolerance) {
    // The move goes along axis x shift, square to both. With the axis along z, the shift along x
    // and R + T = 3, it is 6 along +y.
    const QZ_VECTOR_t over = TWToKernel(
        2.0 * radiusPlusThickness * TWUnitVector(TWCross(TWUnitVector(axis), TWUnitVector(shift))));
    CTWScratchEntity across, whole;
    if (QZ_TRANSF_create_translation(&over, across.Out()) != QZ_ERROR_no_errors ||
        Transformed(turned.Get(), across.Get(), &whole) != 0)
      return TW_E_FAIL;
    *transform = whole.Release();
    return 0;
  }
  *transform = turned.Release();
  return 0;
}

// Places the fold's axis from the first bend line, the setback and the side codes, then hands it
// to MakeFoldRotation in the reference frame. Neither the points nor the resulting record are in
// part coordinates: MoveBaseSideAndUnite wraps the record between the inverse reference and the
// reference to get the motion in the part.
int ComputeBendFoldTransform(const TWSMFoldRequest &r, int *transform, TWTmat *tmat) {
  TWTmat X;
  if (TWMathTmatInverse(r.reference, &X) != 0) return TW_E_FAIL;
  QZ_tag_t curve = 0;
  QZ_class_t kind = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t range{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_geometry(r.wireOneEdge, QZ_LOGICAL_true, &curve, &kind, ends, &range, &sense) != QZ_ERROR_no_errors)
    return TW_E_FAIL;
  const TWPoint3 S = TWPointFrom(ends[0]);
  // A reversed edge flips only the direction. S stays the first end point, which is enough because
  // the axis may pass through any point of its line.
  const TWVector3 lineDirection = sense ? TWPointFrom(ends[1]) - S : S - TWPointFrom(ends[1]);
  // This uses the direction as given, before code 8 reverses it, so the side depends on the side
  // code alone and not on the direction code.
  const TWVector3 perpendicular = Snap(TWCross(lineDirection, r.direction));
  const TWVector3 b = TWUnitVector(r.directionCode == 8 ? -r.direction : r.direction);
  const TWVector3 side = r.sideCode == 2 ? perpendicular : -perpendicular;
  double setback = 0, arcLength = 0;
  // The allowance is asked for with the supplement of the turn: a bend angle of 2.0 goes in as
  // 1.1416.
  if (!TWSMComputeBendAllowanceAndSetback({.radius = r.radius, .thickness = r.thickness, .neutralFactor = r.neutralFactor, .angle = M_PI - r.bendAngle}, &setback, &arcLength))
    return TW_E_FAIL;
  const TWVector3 n = TWUnitVector(r.normal);
  // True only when the bend direction runs with the face normal; a direction against it gives a
  // product of -1 and a difference of 2.
  const bool rises = std::fabs(1.0 - TWDot(n, b)) < tw::kParallelTolerance;
  // The axis lies a setback in from the first bend line, on the inner side of the bend: below
  // the face when the bend rises along its normal (the face is the inner layer there).
  TWPoint3 P = S - setback * side;
  if (rises) P = P - r.thickness * n;
  const TWVector3 axis = Snap(TWCross(b, side));
  // The axis point is moved as a point and the two directions as vectors, so that the reference's
  // translation affects the point alone.
  const TWPoint3 Px = TWMathTransformPoint(X, P);
  const TWVector3 axisX = TWMathTransformVector(X, axis), sideX = TWMathTransformVector(X, side);
  int made = 0;
  // The shift runs from the first line towards the axis, hence the minus. Measured that way with a
  // setback of 3 and an arc length of 3.927, the axis is at 3 and the strip's far end moves from
  // 3.927 to 6. Both ends are then 3 from the axis, so the turn puts the far end at the bend's
  // other tangent.
  if (MakeFoldRotation(Px, axisX, -sideX, r.bendAngle, arcLength, setback, r.radius + r.thickness, &made) != 0)
    return TW_E_FAIL;
  // Holds the transform so that a failed conversion to the record does not leak it; it is released
  // to the caller once both results exist.
  CTWScratchEntity held(made);
  QZ_TRANSF_sf_t sf{};
  if (QZ_TRANSF_ask(made, &sf) != QZ_ERROR_no_errors || TWToMerrowTransf(&sf, tmat) != 0) return TW_E_FAIL;
  *transform = held.Release();
  return 0;
}

namespace {

// Tells the two faces of an unfolded bend apart by the inner and outer flags. Only one of them is
// read, the other being its opposite by elimination, so the body must hold exactly two bend faces.
// The inner one is the first.
int FirstAndSecondOfUnfolded(int bendBody, int *first, int *second) {
  TAG_LIST listed;
  if (TWSMGetAllBendEntities(bendBody, &listed) != 0) return TW_E_FAIL;
  const std::vector<int> bends = listed.to_vector();
  if (bends.size() != 2) return TW_E_FAIL;
  int attribute = 0, props = 0;
  if (!TWSMHasSMBendAttribute(bends[0], &attribute) || TWSMFABAttrGetProps(&attribute, &props) != 0) return TW_E_FAIL;
  if (props & TWSMFABPropInner) {
    *first = bends[0];
    *second = bends[1];
  } else if (props & TWSMFABPropOuter) {
    *first = bends[1];
    *second = bends[0];
  } else {
    return TW_E_FAIL;
  }
  return 0;
}

// A refolded bend is told apart by the two fill layer markers instead, and each must sit on
// exactly one face. A positive status is turned into a failure, since the caller treats nonzero as
// an error.
int FirstAndSecondOfRefolded(int bendBody, int *first, int *second) {
  TAG_LIST a, b;
  int status = KrMSMFindAttributeWithThisId(bendBody, kTWSMFillLayerMarker1, &a);
  if (status == 0) status = KrMSMFindAttributeWithThisId(bendBody, kTWSMFillLayerMarker2, &b);
  if (status != 0) return status < 0 ? status : TW_E_FAIL;
  if (a.valid_count() != 1 || b.valid_count() != 1) return TW_E_FAIL;
  *first = a.to_vector().front();
  *second = b.to_vector().front();
  return 0;
}

}  // namespace

// Works in two passes: the first builds a bend body and cuts the flat pieces for each distinct id,
// the second finds and names the two faces of each bend body. The first and second faces are added
// in step with the bend bodies. An early return leaves the lists filled as far as the work got.
PartOutcome RebuildInsertedBends(PartOutcome *outcome, const TWSMRebuildRequest &r, TAG_LIST *layerOneBendFaces,
                                 TAG_LIST *bendBodies, TAG_LIST *firstFaces, TAG_LIST *secondFaces, TAG_LIST *pieces) {
  PartOutcome local;
  PartOutcome &result = outcome ? *outcome : local;
  TWSMIDArray seen;
  std::vector<int> bends;
  for (int face : layerOneBendFaces->to_vector()) {
    TWSMID id{};
    if (TWSMGetSMID(face, &id) != 0) return KrMSetOutcome(&result, TW_E_FAIL);
    // Several faces can carry one bend's id, for instance where the bend is in parts; only the
    // first stands for it, or the bend would be built again.
    if (TWSMIDArrayHasElem(&seen, &id)) continue;
    seen.Add(id.word0, id.word1);
    bends.push_back(face);
  }
  OldEntityToNewEntitiesMap *map = r.historyFree ? r.map : nullptr;
  for (int face : bends) {
    QZ_tag_t body = 0;
    if (QZ_FACE_ask_body(face, &body) != QZ_ERROR_no_errors) return KrMSetOutcome(&result, TW_E_FAIL);
    TAG_LIST made, cut;
    PartOutcome step;
    if (r.bendMode == kUnfoldMode) {
      step = TWSMUnbendOneBendByFaceIds(nullptr, face, r.thickness, 1, r.featureType, r.version, &cut, &made, nullptr,
                                        map);
    } else {
      // The refold builds the bend from copies and leaves the part's faces, and so their index
      // markers, as they were: there is nothing to record and restore around it.
      step = TWSMRefoldBend(nullptr, face, body, r.thickness, r.pass, r.featureType, 0, &made, 0, r.version, 0, 0);
      // The refold has to come first, because it reads the flat bend that this call then cuts out.
      // The bent body goes to the bend bodies and the cut pieces to the pieces, as in the unfold
      // branch.
      if (step.Success()) step = TWSMUnbendOneBend(nullptr, face, r.thickness, r.featureType, r.version, &cut, nullptr, map);
    }
    // A step that failed without giving a status is still reported as a failure, not as 0.
    if (!step.Success()) return KrMSetOutcome(&result, step.GetStatus() ? step.GetStatus() : TW_E_FAIL);
    bendBodies->add(made);
    pieces->add(cut);
  }
  for (int bendBody : bendBodies->to_vector()) {
    int first = 0, second = 0;
    int status = r.bendMode == kUnfoldMode ? FirstAndSecondOfUnfolded(bendBody, &first, &second)
                                           : FirstAndSecondOfRefolded(bendBody, &first, &second);
    if (status != 0) return KrMSetOutcome(&result, status);
    firstFaces->add(first);
    secondFaces->add(second);
    // An unfolded bend that cannot be named would be left nameless under a success.
    if (r.bendMode == kUnfoldMode && TWSMCopyMonikerAttribsOnBodyFaces(bendBody, r.pass, r.body, 0) != 0)
      return KrMSetOutcome(&result, TW_E_FAIL);
    // The face named from the profile edge is the first when the bend rises along the normal,
    // otherwise the second. The other one gets its name by relation to it, so the naming has to
    // precede the relating.
    const int named = r.risesAlongNormal ? first : second, other = named == first ? second : first;
    // Old monikers are removed from both faces before new ones are given. Relating fails only on a
    // negative status, while the other calls fail on anything but 0.
    if (KrMRemoveMoniker(first, 1) != 0 || KrMRemoveMoniker(second, 1) != 0 ||
        KrMMNKRNameSideFaceFromEdge(0, named, r.profileEdge, r.pass) != 0 ||
        KrMRelateFaceMonikers(0, other, named, r.pass, 0, r.body) < 0)
      return KrMSetOutcome(&result, TW_E_FAIL);
  }
  return result;
}

// A failed clash query reads as no clash, which steers the callers towards the general union.
bool BodiesClash(int a, int b) {
  QZ_TOPOL_clash_o_t options{};
  options.o_t_version = 2;
  int n = 0;
  TWKernelArray<QZ_clash_t> clashes;
  const QZ_tag_t first = a, second = b;
  return TW_QZ_TOPOL_clash(1, &first, 1, &second, &options, &n, clashes.out()) == 0 && n > 0;
}

// Joins the bend to the piece first and then the result to the body, so the second call takes
// bendBody as holding both. Contact is tested on both sides before anything is united, so the
// no-contact answer leaves the bodies unchanged and the caller may try another way.
int JoinAtCoincidentFaces(int body, int bendBody, int piece) {
  // Gives 1 at the first touching pair of faces, 0 when there is none and -1 when a query fails.
  const auto touches = [&](int other) -> int {
    TAG_LIST mine, theirs;
    if (!query_topology(bendBody, TWFaceClass, &mine) || !query_topology(other, TWFaceClass, &theirs)) return -1;
    QZ_FACE_is_coincident_o_t options{};
    options.o_t_version = 2;
    for (int a : mine.to_vector())
      for (int b : theirs.to_vector()) {
        int answer = 0;
        if (TWFaceCoincidence(a, b, tw::kLinearTolerance, &options, &answer) != QZ_ERROR_no_errors) return -1;
        if (answer == QZ_FACE_coi_opposed_c || TWSMAreFacesOpposedAndTouching(a, b)) return 1;
      }
    return 0;
  };
  const int withBody = touches(body), withPiece = touches(piece);
  if (withBody < 0 || withPiece < 0) return TW_E_FAIL;
  if (!withBody || !withPiece) return TW_E_INVALIDARG;
  const int status = TWSMUniteBodiesAtCoincidentCurvedFaces(bendBody, piece);
  return status != 0 ? status : TWSMUniteBodiesAtCoincidentCurvedFaces(body, bendBody);
}

// Gives faces of a moved piece new ids when a piece that stayed behind has the same id, so that
// one id does not span both sides of the fold. If both hold id 7, the staying faces keep 7 and the
// moved ones are renumbered.
int SplitIdsAcrossPieces(TAG_LIST *moved, TAG_LIST *others, int markBends, TWSMOrigIdMapArray *shared) {
  for (int piece : moved->to_vector()) {
    TAG_LIST layerOne;
    if (KrMGetFacesOnLayer(piece, 1, &layerOne) != 0) return TW_E_FAIL;
    TWSMIDArray done;
    for (int face : layerOne.to_vector()) {
      TWSMID id{};
      if (TWSMGetSMID(face, &id) != 0 || (id.word0 == 0 && id.word1 == 0)) continue;
      if (TWSMIDArrayHasElem(&done, &id)) continue;
      for (int other : others->to_vector()) {
        TAG_LIST inOther, inMoved;
        if (!TWSMConvertIDtoFace(other, id, &inOther) || !TWSMConvertIDtoFace(piece, id, &inMoved))
          return TW_E_FAIL;
        // Marks the bend faces on both sides of the split, and does so before the renumbering,
        // while the shared id still finds them.
        if (markBends && inOther.valid_count() && inMoved.valid_count())
          for (TAG_LIST *faces : {&inOther, &inMoved})
            for (int f : faces->to_vector()) {
              int bend = 0;
              if (TWSMHasSMBendAttribute(f, &bend) && KrMSMPutAttribute(f, kTWSMReexamineBendMarker) != 0)
                return TW_E_FAIL;
            }
        if (!inOther.valid_count()) continue;
        TAG_LIST twins;
        // The matching faces on the other layer are renumbered together with these, otherwise the
        // two layers of one wall would end up with different ids.
        if (!TWSMGetOtherLayerFaces(face, &twins).Success()) return TW_E_FAIL;
        TAG_LIST renumber = inMoved;
        renumber.add(twins);
        TWSMOrigIdMapArray ids;
        TAG_LIST one, two;
        int status = AssignNewBendIds(renumber, &one, &two, &ids, shared);
        if (status == 0) status = UpdateIdsOfBaseSideFaces(one, two, &ids, 0);
        if (status != 0) return status;
        done.Add(id.word0, id.word1);
        // One staying piece with the id is enough: after the renumbering the moved piece no longer
        // shares it with the rest.
        break;
      }
    }
  }
  return 0;
}

// Runs in a fixed order: records and bodies are moved, ids are split while the pieces are still
// separate bodies, then all is united. *r.body is replaced only after a successful boolean; the
// face joins work on the body it already names.
int MoveBaseSideAndUnite(const TWSMMoveRequest &r, TAG_LIST *pieces, TAG_LIST *bendBodies) {
  TWTmat invReference, invFold;
  if (TWMathTmatInverse(r.reference, &invReference) != 0 || TWMathTmatInverse(r.fold, &invFold) != 0)
    return TW_E_FAIL;
  const bool unfolded = r.bendMode == kUnfoldMode;
  // The fold is known in the reference frame, so it is wrapped to act in part coordinates: into
  // the frame, fold, and back out.
  const TWTmat D = TWMathTmatProduct(TWMathTmatProduct(invReference, r.fold), r.reference);
  const TWTmat recordD = unfolded ? TWMathTmatProduct(TWMathTmatProduct(invReference, invFold), r.reference) : D;
  TWKernelTransform move;
  if (!unfolded && move.Make(D) != 0) return TW_E_FAIL;

  std::vector<int> all = pieces->to_vector();
  bool severalSources = false;
  if (all.size() > 2) {
    TWSMID firstId{};
    bool have = false;
    for (int piece : all)
      for (int face : Marked(piece, kTWSMMovedSideMarker)) {
        int layer = 0;
        TWSMID id{};
        if (TWSMGetSMLayer(face, &layer) != 0 || layer != 1 || TWSMGetSMID(face, &id) != 0) continue;
        // Each id is compared with the one before it, not with the very first. That is enough,
        // since ids that are not all equal must differ between some neighbours: 5, 5, 9 is caught
        // at the last step.
        if (have && !SameId(id, firstId)) severalSources = true;
        firstId = id;
        have = true;
        break;
      }
  }
  TAG_LIST moved, others;
  for (int piece : all) {
    int baseFace = 0;
    for (int face : Marked(piece, kTWSMMovedSideMarker)) {
      int layer = 0;
      if (TWSMGetSMLayer(face, &layer) == 0 && layer == 1) {
        baseFace = face;
        break;
      }
    }
    // A piece without a marked layer-1 face is on the staying side and is not transformed.
    if (!baseFace) {
      others.add(piece);
      continue;
    }
    moved.add(piece);
    TWSMFaceRecord record;
    if (!TWSMGetSMFaceRecordFromFace(baseFace, 0, &record)) return TW_E_FAIL;
    TAG_LIST visited;
    if (!unfolded) {
      if (!record.ChangeTransformFrame(TWSMID{}, &D, &r.fold, &visited)) return TW_E_FAIL;
      if (QZ_BODY_transform(piece, move.tag(), tw::kLinearTolerance) != QZ_ERROR_no_errors) return TW_E_FAIL;
    } else {
      TWTmat T = invFold;
      // The inverse of recordD works out as inverse reference, fold, reference, which is the same
      // motion as D.
      if (severalSources && TWMathTmatInverse(recordD, &T) != 0) return TW_E_FAIL;
      const PartOutcome applied = record.ApplyTransform(nullptr, TWSMID{}, &T, &visited, 1, severalSources ? 0 : 1);
      if (!applied.Success()) return applied.GetStatus();
    }
    if (TWSMCopyMonikerAttribsOnBodyFaces(piece, r.pass, *r.body, 0) != 0) return TW_E_FAIL;
    TW_BODY_save_to_file(piece, "xformbody");
  }
  // The ids can only be compared piece by piece, so this must come before the union merges them.
  int status = SplitIdsAcrossPieces(&moved, &others, r.historyFree, r.baseIds);
  if (status != 0) return status;

  // The body is the target of the union and must not be among its own tools.
  pieces->remove(*r.body);
  std::vector<int> rest = pieces->to_vector(), bends = bendBodies->to_vector();
  const bool clashAll = [&] {
    for (int p : rest)
      if (!BodiesClash(*r.body, p)) return false;
    return !rest.empty();
  }();
  // The simple layouts are first tried by joining at coincident faces. Only the invalid-argument
  // answer falls through to the boolean below; other errors end the run.
  if (rest.size() == 1 && bends.size() == 1 && clashAll) {
    status = JoinAtCoincidentFaces(*r.body, bends[0], rest[0]);
    if (status == 0) return 0;
    if (status != TW_E_INVALIDARG) return status;
  } else if (rest.size() == 2 && bends.size() == 2 && clashAll) {
    // Finds which piece belongs to which bend: pair[i] is the index in rest of the piece for bend
    // i. If neither pairing clashes on both sides, pair stays at -1 and the boolean takes
    // everything.
    const auto clash = [](int a, int b) { return BodiesClash(a, b); };
    int pair[2] = {-1, -1};
    if (clash(bends[0], rest[0]) && clash(bends[1], rest[1])) {
      pair[0] = 0;
      pair[1] = 1;
    } else if (clash(bends[0], rest[1]) && clash(bends[1], rest[0])) {
      pair[0] = 1;
      pair[1] = 0;
    }
    if (pair[0] >= 0) {
      int joined[2];
      for (int i = 0; i < 2; ++i) {
        joined[i] = JoinAtCoincidentFaces(*r.body, bends[i], rest[pair[i]]);
        if (joined[i] != 0 && joined[i] != TW_E_INVALIDARG) return joined[i];
      }
      if (joined[0] == 0 && joined[1] == 0) return 0;
      // Where only one of the two joins worked, its bend and piece are already part of the body,
      // so they are zeroed and left out of the tools.
      for (int i = 0; i < 2; ++i)
        if (joined[i] == 0) {
          rest[pair[i]] = 0;
          bends[i] = 0;
        }
    }
  }
  std::vector<int> tools;
  for (int t : rest)
    if (t) tools.push_back(t);
  for (int t : bends)
    if (t) tools.push_back(t);
  if (tools.empty()) return 0;
  QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
  options.function = QZ_boolean_unite_c;
  options.merge_imprinted = unfolded ? QZ_LOGICAL_false : QZ_LOGICAL_true;
  options.fence = QZ_boolean_fence_none_c;
  const int version = TWGetBooleanVersionForFeature(&r.featureType, &r.version, 0);
  int n = 0;
  int *bodies = nullptr;
  status = TW_QZ_BODY_boolean_by_version(*r.body, static_cast<int>(tools.size()), tools.data(), &options, version, &n,
                                         &bodies);
  // Takes over the returned array before the test, so it is freed on the failing path too. Exactly
  // one body must result; pieces left apart count as a failure.
  TWKernelArray<int> held(bodies);
  if (status != 0 || n != 1) return TW_E_FAIL;
  *r.body = held[0];
  return 0;
}
