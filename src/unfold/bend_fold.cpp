/*
 * Moves what lies on either side of a bend between its folded and flat positions by composing
 * transforms held on the bend and face records. Unfold decides which neighbour stays, gets an
 * unbend transform for the moving side and for the branching bends, and sends it outward through
 * WalkFrom, which reads the neighbour's record and starts the walk on it. Refold visits the
 * neighbours again with inverses of the stored transforms, so it depends on the side ids Unfold
 * wrote. Records are written as the work proceeds, so a failure part-way leaves the earlier
 * changes in place.
 */
#include "unfold/bend_fold.h"

#include <qz/qz.h>

#include <type_traits>
#include <utility>
#include <vector>

#include "base/common.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sm_id_array.h"
#include "sheetmetal/sm_queries.h"
#include "unfold/cone_development.h"
#include "unfold/drs_data.h"
#include "unfold/transform_walk.h"
#include "unfold/unbend_propagation.h"

namespace {

TWTmat Identity() { return TWMathIdentityTmat(); }

// A failure clears ok and a success leaves it alone, so a caller starts it at true, makes several
// inversions and tests it once.
TWTmat Inverse(const TWTmat &t, bool *ok) {
  TWTmat out = Identity();
  if (TWMathTmatInverse(t, &out) != 0) *ok = false;
  return out;
}

// A sharp bend is owned by an edge; every other bend by its face.
int BodyOfOwner(int owner, int *klass) {
  // Zero is the answer for every failure. The class is handed back so that the caller can tell an
  // edge owner from a face; any class other than edge goes to the face query.
  int body = 0;
  *klass = 0;
  if (QZ_ENTITY_ask_class(owner, klass) != QZ_ERROR_no_errors) return 0;
  const int err = *klass == QZ_CLASS_edge ? QZ_EDGE_ask_body(owner, &body) : QZ_FACE_ask_body(owner, &body);
  return err == QZ_ERROR_no_errors ? body : 0;
}

// An empty list gives 0, so callers must be ready for a null tag.
int FirstOf(const TAG_LIST &list) {
  const std::vector<int> v = list.to_vector();
  return v.empty() ? 0 : v.front();
}

// The frame in which the model's geometry gives the fold transforms: the identity for new
// parts whose refold transform was never set.
bool UsesRefoldFrame(const TWSMBendRecord &b) { return !(b.Version != 0 && TWMathTmatIsIdentity(b.RefoldMat)); }

// Props bit 0x80 set (and 0x400 when refolding, with 0x80 cleared) on the twin bend of the
// other layer.
bool MarkTwin(const TWSMBendRecord &b, int body, bool unfolded) {
  // A missing twin counts as a failure, so a bend can be marked only where the other layer carries
  // OtherId. Unfolding just adds its bit, while refolding clears it and sets the other: props
  // 0x403 become 0x483 on unfold and 0x403 again on refold.
  TAG_LIST twins;
  if (!TWSMGetBendAttributeWithId(b.OtherId, body, &twins) || twins.valid_count() == 0) return false;
  int twin = FirstOf(twins);
  int props = 0;
  if (TWSMFABAttrGetProps(&twin, &props) != 0) return false;
  props = unfolded ? (props | TWSMFABPropUnfolded) : ((props & ~TWSMFABPropUnfolded) | TWSMFABPropRefolded);
  return TWSMFABAttrSetProps(&twin, props, 1) == 0;
}

// Runs the walk on the record of the first attribute carrying the id (a face or a bend), with
// this bend's Version; kinds other than face and bend stay. 0, or 0x80004005.
template <class Walk>
int WalkFrom(int attribute, int kind, int version, Walk walk) {
  // The walk is a generic callable, instantiated for the face record and for the bend record, so
  // its body must compile for both. The version is put on the freshly read record first, so that
  // the neighbour is handled under the same version as the bend that moves it.
  if (kind == TWSMFABFace) {
    TWSMFaceRecord face;
    if (!TWSMGetSMFaceRecordFromFace(0, attribute, &face)) return TW_E_FAIL;
    face.Version = version;
    return walk(&face).Success() ? TW_OK : TW_E_FAIL;
  }
  if (kind == TWSMFABBend) {
    TWSMBendRecord bend;
    if (!TWSMGetSMBendRecordFromBend(0, attribute, &bend)) return TW_E_FAIL;
    bend.SetVersion(version);
    return walk(&bend).Success() ? TW_OK : TW_E_FAIL;
  }
  return TW_E_FAIL;
}

// The neighbouring bends whose common edge with the bend lies on its outer boundary; false
// when a query fails (the unfold then ends without change).
bool FindAdjacentBends(int owner, int body, const TWSMIDArray &bendIds, TWSMIDArray *adjacent) {
  // A bend met on an inner loop is left out of adjacent without being an error. It stays in
  // bendIds, where Unfold treats it as a branch unless it is one of the two sides.
  for (int i = 0; i < bendIds.size; ++i) {
    TAG_LIST carriers;
    if (!TWSMConvertIDtoFace(body, bendIds.data[i], &carriers)) return false;
    int edge = 0;
    if (TWSMFindCommonEdgeOfFaces(owner, FirstOf(carriers), &edge) != TW_OK || !edge) return false;
    if (!TWSMIsEdgeOnInnerLoopOfFace(edge, owner)) adjacent->Add(bendIds.data[i]);
  }
  return true;
}

}  // namespace

PartOutcome TWSMBendRecord::Unfold(PartOutcome *result, TWSMID callerId, double thickness) {
  if (Props & TWSMFABPropUnfolded) return TWSMFinishOutcome(result, TW_OK);
  int klass = 0;
  const int body = BodyOfOwner(Owner, &klass);
  if (!body) return TWSMFinishOutcome(result, TW_E_FAIL);
  // A sharp bend has no face to classify, so it gets kind 0 and takes neither the developed nor
  // the conical steps.
  const int surfaceKind = klass != QZ_CLASS_edge ? TWSMBendSurfaceKindOrNone(Owner) : 0;

  TWSMIDArray faceIds, bendIds, adjacent;
  if (TWSMGetNeighbourFaceAndBendIDs(body, Id, &faceIds, &bendIds) < 0) return TWSMFinishOutcome(result, TW_OK);
  if (!FindAdjacentBends(Owner, body, bendIds, &adjacent)) return TWSMFinishOutcome(result, TW_OK);

  TWSMID stationary, moving;
  TWSMBendSides(faceIds, adjacent, &stationary, &moving);
  // A given caller must be one of the two sides. Without one, the side reported as stationary
  // becomes the moving side when there are adjacent bends or no second side, and nothing is held
  // still; a lone moving side is kept as it is.
  if (!TWSMIsSMIDNull(callerId)) {
    if (!TWSMIsSameSMID(&callerId, &stationary) && !TWSMIsSameSMID(&callerId, &moving))
      return TWSMFinishOutcome(result, TW_E_FAIL);
  } else if (adjacent.size > 0 || TWSMIsSMIDNull(moving)) {
    moving = stationary;
    stationary = TWSMNullSMID();
  } else if (!TWSMIsSMIDNull(stationary)) {
    // Two faces and nothing saying which one stays.
    return TWSMFinishOutcome(result, TW_E_FAIL);
  }
  // The side the unfold is seen from has to stay. With sides P and Q in that order and caller Q,
  // stationary ends as Q and moving as P.
  if (TWSMIsSameSMID(&moving, &callerId)) std::swap(stationary, moving);

  Props &= ~0x1;
  // Refold and MoveFace2Side find the sides through these stored ids. A null id is stored too and
  // makes them skip that side.
  if (!SetFace1Id(&stationary) || !SetFace2Id(&moving)) return TWSMFinishOutcome(result, TW_E_FAIL);

  TAG_LIST stationaryFaces, movingFaces, bendFaces;
  if (!TWSMConvertIDtoFace(body, stationary, &stationaryFaces) || !TWSMConvertIDtoFace(body, moving, &movingFaces) ||
      !TWSMConvertIDtoFace(body, Id, &bendFaces))
    return TWSMFinishOutcome(result, TW_E_FAIL);

  bool ok = true;
  TWTmat U = Identity();
  if (surfaceKind == TWSMBendDeveloped) {
    // For any other version the development data are made with U still the identity.
    if (Version == 0) U = TWMathTmatProduct(RefoldMat, Inverse(Tmat, &ok));
    if (!ok || !TWSMCreateBendDRSData(Owner, thickness, NF, &U, Version))
      return TWSMFinishOutcome(result, TW_E_FAIL);
  }

  // The angle the unfold knows; a bend with nothing to develop keeps its stored one.
  double angle = BendAngle;
  // One visited list serves the moving side and the branches of this unfold, so what one walk
  // leaves in it reaches the next.
  TAG_LIST visited;
  TWTmat M = Identity();
  if (movingFaces.valid_count() > 0) {
    // With Tmat still the identity, U is simply RefoldMat. Version 0 goes this way even when
    // RefoldMat is the identity, any other version only when it is not.
    if (UsesRefoldFrame(*this)) U = TWMathTmatProduct(RefoldMat, Inverse(Tmat, &ok));
    if (!ok || !TWSMComputeUnbendTransform(nullptr, &stationaryFaces, &movingFaces, &bendFaces, &U, thickness, NF,
                                           Version, &angle, &M)
                    .Success())
      return TWSMFinishOutcome(result, TW_E_FAIL);
    // M was worked out in the frame given by U, so it is conjugated with Tmat before it is applied
    // to the neighbour. When Tmat is the identity, M comes through unchanged.
    if (UsesRefoldFrame(*this)) M = TWMathTmatProduct(TWMathTmatProduct(Inverse(Tmat, &ok), M), Tmat);
    int attribute = 0, kind = 0;
    if (!ok || TWSMGetFirstFABAttributeKindWithId(moving, body, &attribute, &kind) != TW_OK || !attribute)
      return TWSMFinishOutcome(result, TW_E_FAIL);
    const TWSMID from = Id;
    auto apply = [&](auto *record) {
      return record->ApplyTransform(nullptr, from, &M, &visited, 1, 0);
    };
    if (WalkFrom(attribute, kind, Version, apply) != TW_OK) return TWSMFinishOutcome(result, TW_E_FAIL);
  }

  // Bends branching off this one move with their own unbend transform, expressed in the frame
  // of this bend's parent sub-transform.
  for (int i = 0; i < bendIds.size; ++i) {
    const TWSMID branch = bendIds.data[i];
    // The stationary side must not move and the moving side has its own step above, so neither may
    // get a transform here.
    if (TWSMIsSameSMID(&branch, &stationary) || TWSMIsSameSMID(&branch, &moving)) continue;
    TAG_LIST branchFaces;
    if (!TWSMConvertIDtoFace(body, branch, &branchFaces)) return TWSMFinishOutcome(result, TW_E_FAIL);
    const int first = FirstOf(branchFaces);
    int parentAttribute = 0;
    if (!TWSMGetParentSubTmatAttrTag(first, &parentAttribute)) return TWSMFinishOutcome(result, TW_E_FAIL);
    const TWTmat identity = Identity();
    // A branch without a parent sub-transform starts from the identity, so the attribute exists
    // before the walk runs and has no effect of its own.
    if (!parentAttribute && TWSMPlaceParentSubTmatAttribute(first, &identity, &parentAttribute) != 0)
      return TWSMFinishOutcome(result, TW_E_FAIL);
    TWTmat M2 = Identity();
    if (first) {
      if (UsesRefoldFrame(*this)) U = TWMathTmatProduct(RefoldMat, Inverse(Tmat, &ok));
      if (!ok || !TWSMComputeUnbendTransform(nullptr, &stationaryFaces, &branchFaces, &bendFaces, &U, thickness,
                                             NF, Version, &angle, &M2)
                      .Success())
        return TWSMFinishOutcome(result, TW_E_FAIL);
      // This is the conjugation used for the moving side, with this bend's ParentSubTmat in place
      // of Tmat to match the sub-transform walk below.
      if (UsesRefoldFrame(*this))
        M2 = TWMathTmatProduct(TWMathTmatProduct(Inverse(ParentSubTmat, &ok), M2), ParentSubTmat);
      if (!ok) return TWSMFinishOutcome(result, TW_E_FAIL);
    }
    int attribute = 0, kind = 0;
    if (TWSMGetFirstFABAttributeKindWithId(branch, body, &attribute, &kind) != TW_OK || !attribute)
      return TWSMFinishOutcome(result, TW_E_FAIL);
    const TWSMID from = Id;
    auto apply = [&](auto *record) {
      return record->ApplyTransformWithSubTmat(nullptr, from, &M2, &visited, 1, 0);
    };
    if (WalkFrom(attribute, kind, Version, apply) != TW_OK) return TWSMFinishOutcome(result, TW_E_FAIL);
  }

  if (!SetBendAngle(angle)) return TWSMFinishOutcome(result, TW_E_FAIL);
  // Tmat is composed only now because the branches above needed the inverse of the value it had
  // before the unfold. From the identity it becomes M itself; without moving faces M is the
  // identity and Tmat keeps its value.
  TWTmat tmat = TWMathTmatProduct(Tmat, M);
  if (!SetTmat(&tmat)) return TWSMFinishOutcome(result, TW_E_FAIL);
  // The mark comes after the moves, so a bend whose moves failed is not taken for unfolded, and
  // Refold will refuse it.
  if (!SetProps(Props | TWSMFABPropUnfolded) || !MarkTwin(*this, body, true))
    return TWSMFinishOutcome(result, TW_E_FAIL);

  if (surfaceKind == TWSMBendConical) {
    int attribute = 0;
    if (!TWSMHasSMBendAttribute(Owner, &attribute) || !attribute) return TWSMFinishOutcome(result, TW_E_FAIL);
    const TWTmat X = TWMathTmatProduct(M, Inverse(Tmat, &ok));
    if (!ok || !TWSMSetBendConeData(Owner, attribute, Props, thickness, NF, &X))
      return TWSMFinishOutcome(result, TW_E_FAIL);
  }
  return TWSMFinishOutcome(result, TW_OK);
}

PartOutcome TWSMBendRecord::Refold(PartOutcome *result) {
  if (!(Props & TWSMFABPropUnfolded)) return TWSMFinishOutcome(result, TW_E_FAIL);
  // The Face2 side may need the inverse of the transform the unfold composed, so it is kept before
  // the bend's own Tmat is reset.
  const TWTmat old = Tmat;
  TWTmat identity = Identity();
  (void)SetTmat(&identity);  // the design does not examine this answer
  int klass = 0;
  const int body = BodyOfOwner(Owner, &klass);
  if (!body) return TWSMFinishOutcome(result, TW_E_FAIL);
  const TWSMID self = Id;
  bool ok = true;

  // Each side goes back by the inverse of its own transform.
  if (!TWSMIsSMIDNull(Face1Id)) {
    TAG_LIST visited;
    int attribute = 0, kind = 0;
    if (TWSMGetFirstFABAttributeKindWithId(Face1Id, body, &attribute, &kind) != TW_OK || !kind)
      return TWSMFinishOutcome(result, TW_E_FAIL);
    // A bend unfolded from this one stays where it is.
    auto back = [&](auto *record) {
      // The compile-time condition keeps the Face1Id test out of the face record's instantiation.
      // Both returns must have the same type, as the lambda's return type is deduced.
      if constexpr (std::is_same_v<std::remove_pointer_t<decltype(record)>, TWSMBendRecord>)
        if (TWSMIsSameSMID(&record->Face1Id, &self)) return KrMSetOutcome(TW_OK);
      const TWTmat inverse = Inverse(record->Tmat, &ok);
      return record->ApplyTransform(nullptr, self, &inverse, &visited, 1, 0);
    };
    // WalkFrom reports a failure for other kinds, so the kind is tested first and such a neighbour
    // simply does not move.
    const int status = kind == TWSMFABFace || kind == TWSMFABBend ? WalkFrom(attribute, kind, Version, back) : TW_OK;
    if (status != TW_OK || !ok) return TWSMFinishOutcome(result, TW_E_FAIL);
  }
  if (!TWSMIsSMIDNull(Face2Id)) {
    TAG_LIST visited;
    int attribute = 0, kind = 0;
    if (TWSMGetFirstFABAttributeKindWithId(Face2Id, body, &attribute, &kind) != TW_OK)
      return TWSMFinishOutcome(result, TW_E_FAIL);
    // Unlike on the Face1 side, an id that resolves to no attribute is accepted here and moves
    // nothing.
    if (attribute && !kind) return TWSMFinishOutcome(result, TW_E_FAIL);
    // A face goes back by its own transform; a bend beyond (and everything past it) by the one
    // this bend gave it.
    const bool beyondBend = kind == TWSMFABBend;
    const TWTmat oldBack = Inverse(old, &ok);
    auto back = [&](auto *record) {
      const TWTmat inverse = beyondBend ? oldBack : Inverse(record->Tmat, &ok);
      return record->ApplyTransform(nullptr, self, &inverse, &visited, 1, 0);
    };
    int status = attribute && (kind == TWSMFABFace || beyondBend) ? WalkFrom(attribute, kind, Version, back) : TW_OK;
    if (status == TW_OK && attribute && beyondBend) {
      // The way back is gathered in RefoldMat, from which the next unfold builds its frame. If
      // RefoldMat was the identity it becomes the inverse of the old Tmat, and UsesRefoldFrame
      // then holds for nonzero versions too, unless that inverse is also the identity.
      TWTmat refold = TWMathTmatProduct(RefoldMat, oldBack);
      if (!SetRefoldMat(&refold)) status = TW_E_FAIL;
    }
    if (status != TW_OK || !ok) return TWSMFinishOutcome(result, TW_E_FAIL);
  }

  // Without its neighbour ids the bend cannot be marked consistently: fail so that the caller
  // rolls back the sides already moved.
  TWSMIDArray faceIds, bendIds;
  if (TWSMGetNeighbourFaceAndBendIDs(body, self, &faceIds, &bendIds) < 0) return TWSMFinishOutcome(result, TW_E_FAIL);
  if (faceIds.size == 0 && bendIds.size == 0) return TWSMFinishOutcome(result, TW_OK);

  TAG_LIST visited;
  for (int i = 0; i < bendIds.size; ++i) {
    const TWSMID branch = bendIds.data[i];
    if (TWSMIsSameSMID(&branch, &Face1Id) || TWSMIsSameSMID(&branch, &Face2Id)) continue;
    int attribute = 0, kind = 0;
    if (TWSMGetFirstFABAttributeKindWithId(branch, body, &attribute, &kind) != TW_OK)
      return TWSMFinishOutcome(result, TW_E_FAIL);
    if (!attribute) continue;
    if (!kind) return TWSMFinishOutcome(result, TW_E_FAIL);
    if (kind != TWSMFABBend) continue;
    TWTmat back = Identity();
    const int status = WalkFrom(attribute, kind, Version, [&](auto *record) {
      // The branch's record exists only inside the walk, so its inverse is saved in back for the
      // RefoldMat product that follows.
      back = Inverse(record->ParentSubTmat, &ok);
      return record->ApplyTransformWithSubTmat(nullptr, self, &back, &visited, 1, 0);
    });
    TWTmat refold = TWMathTmatProduct(RefoldMat, back);
    // The tests run left to right, so RefoldMat is not written after a failed walk or inversion.
    if (status != TW_OK || !ok || !SetRefoldMat(&refold)) return TWSMFinishOutcome(result, TW_E_FAIL);
  }

  if (!SetProps((Props & ~TWSMFABPropUnfolded) | TWSMFABPropRefolded) || !MarkTwin(*this, body, false))
    return TWSMFinishOutcome(result, TW_E_FAIL);
  return TWSMFinishOutcome(result, TW_OK);
}

int TWSMBendRecord::MoveFace2Side(TWTmat *T) {
  if (!T) return 0;
  int klass = 0;
  const int body = BodyOfOwner(Owner, &klass);
  if (!body) return 0;
  // With a null Face2Id, or a neighbour that is neither face nor bend, nothing is walked but Tmat
  // is still composed with T. The Face1 side is left alone.
  if (!TWSMIsSMIDNull(Face2Id)) {
    int attribute = 0, kind = 0;
    if (TWSMGetFirstFABAttributeKindWithId(Face2Id, body, &attribute, &kind) != TW_OK || !kind) return 0;
    if (kind == TWSMFABFace || kind == TWSMFABBend) {
      TAG_LIST visited;
      const TWSMID self = Id;
      auto apply = [&](auto *record) { return record->ApplyTransform(nullptr, self, T, &visited, 1, 0); };
      if (WalkFrom(attribute, kind, Version, apply) != TW_OK) return 0;
    }
  }
  // T goes on the right, in the same order as M in Unfold.
  TWTmat tmat = TWMathTmatProduct(Tmat, *T);
  return SetTmat(&tmat);
}

PartOutcome TWSMRefoldUnfoldedBends(PartOutcome *result, int body, TAG_LIST *bends, double) {
  if (!body || !bends) return TWSMFinishOutcome(result, TW_E_FAIL);
  for (int bend : bends->to_vector()) {
    int unfolded = 0;
    if (TWSMIsBendUnfolded(bend, &unfolded) < 0) return TWSMFinishOutcome(result, TW_E_FAIL);
    if (!unfolded) continue;
    // Each record is read when its turn comes, not for the whole list beforehand, because
    // refolding one bend can change the records of its neighbours.
    TWSMBendRecord record;
    if (!TWSMGetSMBendRecordFromBend(bend, 0, &record) || !record.Refold(nullptr).Success())
      return TWSMFinishOutcome(result, TW_E_FAIL);
  }
  return TWSMFinishOutcome(result, TW_OK);
}
