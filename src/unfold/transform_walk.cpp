/*
 * Carries a transform across the face-and-bend graph by recursion. Step gates a record, writes its
 * transforms, moves its developed-surface data and passes it to the Onward overload for its type,
 * which calls Step again on what lies beyond. A Walk value holds the operation and its arguments;
 * it is copied for the next step so that callerId and op can change, while the visited list is
 * shared by pointer and grows through the whole recursion. A record is marked as visited before it
 * is written or left, and that is what ends a cycle.
 */
#include "unfold/transform_walk.h"

#include <qz/qz.h>

#include "base/common.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/record_setter.h"
#include "sheetmetal/sm_id_array.h"
#include "unfold/drs_data.h"

namespace {

enum WalkOp { kApply, kApplyWithSubTmat, kChangeFrame };

// The pointers are borrowed from the caller for the length of the walk. U is null except in a
// frame change.
struct Walk {
  WalkOp op;
  TWSMID callerId;
  const TWTmat *T;
  const TWTmat *U;
  TAG_LIST *visited;
  int alsoRefold;
  int preMultiply;
};

// The apply operations answer a status, the frame change a truth value; each stop of the walk
// says what it gives each of them.
int Answer(const Walk &w, int applyStatus, int frameValue) { return w.op == kChangeFrame ? frameValue : applyStatus; }
int Done(const Walk &w) { return Answer(w, TW_OK, 1); }

// Declared ahead because Step and the Onward overloads call each other.
template <class R>
int Step(R *record, const Walk &w);

// The first steps of every operation: nothing to do, already reached, or mark as reached.
// True when the step goes on; otherwise *answer holds its result.
template <class R>
bool GateAndVisit(const R &r, const Walk &w, int *answer) {
  // A record with the caller's own id, or an identity T, ends this branch as a success and marks
  // nothing.
  if (TWSMIsSameSMID(&w.callerId, &r.Id) || TWMathTmatIsIdentity(*w.T)) {
    *answer = Done(w);
    return false;
  }
  if (w.visited->find(r.Owner) >= 0) {
    *answer = Answer(w, TW_E_FAIL, 1);
    return false;
  }
  // Another piece carrying the same id counts as this face reached again.
  for (int e : w.visited->to_vector()) {
    TWSMID id{};
    const int status = TWSMGetSMID(e, &id);
    // An entry whose id cannot be read stops an apply walk with that very status, so faces put in
    // the list beforehand need readable ids too.
    if (status < 0) {
      *answer = Answer(w, status, 1);
      return false;
    }
    if (TWSMIsSameSMID(&id, &r.Id)) {
      *answer = Answer(w, TW_E_FAIL, 1);
      return false;
    }
  }
  TAG_LIST same;
  if (!r.GetFacesWithSameSMID(&same)) {
    *answer = Answer(w, TW_E_FAIL, 0);
    return false;
  }
  // Marks the pieces that share the id together, since ComposeOwnTransforms writes them together
  // in the apply operations.
  w.visited->add(same);
  return true;
}

// Writes the record's new transforms; false when a write (or the frame's inverse) fails.
template <class R>
bool ComposeOwnTransforms(R *r, const Walk &w) {
  const TWTmat &T = *w.T;
  TWTmat tmat;
  if (w.op == kChangeFrame) {
    TWTmat inverse;
    if (TWMathTmatInverse(*w.U, &inverse) != 0) return false;
    // With pure moves along x, a Tmat of 10, a T of 5 and a U of 2 give 10 + 5 - 2 = 13.
    tmat = TWMathTmatProduct(inverse, TWMathTmatProduct(r->Tmat, T));
  } else {
    // The order matters once a rotation is involved. With Tmat a quarter turn about z and T a move
    // of 5 along x, the origin ends at (0,5,0) when T goes first and at (5,0,0) when it goes last.
    tmat = w.preMultiply ? TWMathTmatProduct(T, r->Tmat) : TWMathTmatProduct(r->Tmat, T);
  }
  if (!r->SetTmat(&tmat)) return false;
  if (w.op == kApplyWithSubTmat) {
    TWTmat sub = w.preMultiply ? TWMathTmatProduct(T, r->ParentSubTmat) : TWMathTmatProduct(r->ParentSubTmat, T);
    if (!r->SetParentSubTmat(&sub)) return false;
  }
  if (w.op != kChangeFrame && w.alsoRefold) {
    TWTmat refold = TWMathTmatProduct(r->RefoldMat, T);
    if (!r->SetRefoldMat(&refold)) return false;
  }
  // The other pieces of the face (a face split, or pieces that took its id) are one sheet-metal
  // face with it and move with it: each carries its own attribute, and a pass may move its piece
  // by any of them. A frame change re-expresses the walked record alone.
  if (w.op == kChangeFrame) return true;
  TAG_LIST same;
  if (!r->GetFacesWithSameSMID(&same)) return false;
  for (int piece : same.to_vector()) {
    int a = 0;
    TWSMID id{};
    // The walked record has been written above.
    if (piece == r->Owner) continue;
    if (!TWSMHasSMFaceAttribute(piece, &a) && !TWSMHasSMBendAttribute(piece, &a)) continue;
    if (!a || TWSMFABAttrGetId(&a, &id) || !TWSMIsSameSMID(&id, &r->Id)) continue;
    // The pieces receive the record's matrices as they stand, not their own composed with T, so
    // whatever they held before is replaced. RefoldMat is copied even when alsoRefold is zero.
    if (TWSMFABAttrSetTmat(&a, &r->Tmat, 1) || TWSMFABAttrSetRefoldMat(&a, &r->RefoldMat, 1)) return false;
    TWTmat sub = r->ParentSubTmat;
    // Zero means failure here, whereas the attribute setters above report failure as non-zero.
    if (w.op == kApplyWithSubTmat && TWSMRecordSetParentSubTmat(piece, &r->ParentSubTmat, &sub) == 0) return false;
  }
  return true;
}

// A general bend carries developed-surface data in the folded frame of its old versions; it
// moves with the bend.
bool MoveDevelopedSurfaceData(const TWSMBendRecord &r, const Walk &w) {
  if (w.op == kChangeFrame) return true;
  if (TWSMBendSurfaceKindOrNone(r.Owner) != TWSMBendDeveloped || r.Version >= 4) return true;
  return TWSMTransformBendDRSData(r.Owner, *w.T) != 0;
}
bool MoveDevelopedSurfaceData(const TWSMFaceRecord &, const Walk &) { return true; }

// The nested step's answer as this step's.
int Nested(const Walk &w, int answer) {
  // Reduces the answer to exactly Done or a failure, so callers can compare it with Done. An
  // id-read status from deeper in the walk becomes TW_E_FAIL here; only the starting record's own
  // gate can pass one out unchanged.
  if (w.op == kChangeFrame) return answer ? 1 : 0;
  return answer == TW_OK ? TW_OK : TW_E_FAIL;
}

int Onward(TWSMFaceRecord *r, const Walk &w) {
  int body = 0;
  if (QZ_FACE_ask_body(r->Owner, &body) != QZ_ERROR_no_errors || !body) return Answer(w, TW_E_FAIL, 1);
  TAG_LIST bends;
  if (!TWSMGetAdjacentBendsOfFace(&r->Id, r->Owner, &bends).Success()) return Answer(w, TW_E_FAIL, 1);
  Walk next = w;
  next.callerId = r->Id;
  for (int entity : bends.to_vector()) {
    int attribute = 0;
    if (!TWSMHasSMBendAttribute(entity, &attribute) || !attribute) return Answer(w, TW_E_FAIL, 0);
    TWSMID id{};
    if (TWSMGetSMID(entity, &id) < 0) return Answer(w, TW_E_FAIL, 1);
    // The branch must not go back through the bend it came from: that bend is already marked, and
    // reaching it again would fail an apply walk.
    if (TWSMIsSameSMID(&id, &w.callerId)) continue;
    TWSMBendRecord bend;
    if (!TWSMGetSMBendRecordFromBend(0, attribute, &bend)) return Answer(w, TW_E_FAIL, 0);
    // The starting record's version travels with the walk, because MoveDevelopedSurfaceData
    // decides by it.
    bend.SetVersion(r->Version);
    const int answer = Nested(w, Step(&bend, next));
    // The first failure ends the loop; bends already walked keep their changes.
    if (answer != Done(w)) return answer;
  }
  return Done(w);
}

int Onward(TWSMBendRecord *r, const Walk &w) {
  int klass = 0;
  if (QZ_ENTITY_ask_class(r->Owner, &klass) != QZ_ERROR_no_errors) return Answer(w, TW_E_FAIL, 1);
  int body = 0;
  // A bend's owner may be an edge as well as a face, and each needs its own body query.
  const int err =
      klass == QZ_CLASS_edge ? QZ_EDGE_ask_body(r->Owner, &body) : QZ_FACE_ask_body(r->Owner, &body);
  // A bend without a body or without neighbours is a normal end for the apply operations but a
  // failure for the frame change.
  if (err != QZ_ERROR_no_errors || !body) return Answer(w, TW_OK, 0);
  TWSMIDArray faceIds, bendIds;
  if (TWSMGetNeighbourFaceAndBendIDs(body, r->Id, &faceIds, &bendIds) < 0 || (faceIds.size == 0 && bendIds.size == 0))
    return Answer(w, TW_OK, 0);
  TWSMID first = TWSMNullSMID(), second = TWSMNullSMID();
  TWSMBendSides(faceIds, bendIds, &first, &second);
  TWSMID beyond;
  // Crosses to the side the walk did not come from: with sides A and B and caller A, beyond is B.
  // A caller on neither side fails an apply walk and quietly ends a frame change.
  if (TWSMIsSameSMID(&w.callerId, &first)) beyond = second;
  else if (TWSMIsSameSMID(&w.callerId, &second)) beyond = first;
  else return Answer(w, TW_E_FAIL, 1);

  int attribute = 0, kind = 0;
  TAG_LIST attributes;
  if (!TWSMGetFABAttributeWithId(beyond, body, &attributes)) return Answer(w, TW_E_FAIL, 0);
  if (attributes.valid_count() == 0) return Done(w);
  // One attribute is enough to continue, as the other pieces with this id are handled along with
  // its record.
  attribute = attributes.to_vector().front();
  if (TWSMFABAttrGetAttribType(&attribute, &kind) != 0) return Answer(w, TW_E_FAIL, 1);

  // Beyond a bend the walk carries the plain transform: the parent sub-transform belongs to
  // the branch where the walk started.
  Walk next = w;
  next.callerId = r->Id;
  if (next.op == kApplyWithSubTmat) next.op = kApply;
  if (kind == TWSMFABFace) {
    TWSMFaceRecord face;
    if (!TWSMGetSMFaceRecordFromFace(0, attribute, &face)) return Answer(w, TW_E_FAIL, 0);
    face.Version = r->Version;
    return Nested(w, Step(&face, next));
  }
  if (kind == TWSMFABBend) {
    TWSMBendRecord bend;
    if (!TWSMGetSMBendRecordFromBend(0, attribute, &bend)) return Answer(w, TW_E_FAIL, 0);
    bend.SetVersion(r->Version);
    return Nested(w, Step(&bend, next));
  }
  // Deformed faces, bends and webs end the walk.
  return Done(w);
}

template <class R>
int Step(R *record, const Walk &w) {
  int answer = 0;
  if (!GateAndVisit(*record, w, &answer)) return answer;
  if (!ComposeOwnTransforms(record, w)) return Answer(w, TW_E_FAIL, 0);
  // Needs no Answer, because a frame change leaves this data alone and cannot fail here.
  if (!MoveDevelopedSurfaceData(*record, w)) return TW_E_FAIL;
  return Onward(record, w);
}

// U is not checked, since the apply operations neither set nor read it.
template <class R>
PartOutcome Run(R *record, PartOutcome *result, Walk w) {
  if (!record || !w.T || !w.visited) return TWSMFinishOutcome(result, TW_E_INVALIDARG);
  return TWSMFinishOutcome(result, Step(record, w));
}

// Missing arguments give 0, the frame change's failure value; U is required because its inverse is
// taken for each record written.
template <class R>
int RunFrame(R *record, const Walk &w) {
  if (!record || !w.T || !w.U || !w.visited) return 0;
  return Step(record, w);
}

}  // namespace

PartOutcome TWSMFinishOutcome(PartOutcome *outcome, int status) {
  if (outcome) KrMSetOutcome(outcome, status);
  return KrMSetOutcome(status);
}

void TWSMBendSides(const TWSMIDArray &faceIds, const TWSMIDArray &bendIds, TWSMID *first, TWSMID *second) {
  *first = *second = TWSMNullSMID();
  // Faces F1, F2 give F1 and F2, whatever bends are listed. Face F1 with bends B1, B2 gives F1 and
  // B1; the two bends alone give B1 and B2; F1 alone leaves second null.
  if (faceIds.size > 0) *first = faceIds.data[0];
  else if (bendIds.size > 0) *first = bendIds.data[0];
  if (faceIds.size >= 2) *second = faceIds.data[1];
  else if (faceIds.size == 1 && bendIds.size > 0) *second = bendIds.data[0];
  else if (faceIds.size == 0 && bendIds.size > 1) *second = bendIds.data[1];
}

namespace {

Walk ApplyWalk(WalkOp op, TWSMID callerId, const TWTmat *T, TAG_LIST *visited, int alsoRefold, int preMultiply) {
  return Walk{.op = op,
              .callerId = callerId,
              .T = T,
              .U = nullptr,
              .visited = visited,
              .alsoRefold = alsoRefold,
              .preMultiply = preMultiply};
}

// The zero flags have no effect, as ComposeOwnTransforms does not read them in its frame-change
// branch.
Walk FrameWalk(TWSMID callerId, const TWTmat *T, const TWTmat *U, TAG_LIST *visited) {
  return Walk{
      .op = kChangeFrame, .callerId = callerId, .T = T, .U = U, .visited = visited, .alsoRefold = 0, .preMultiply = 0};
}

}  // namespace

PartOutcome TWSMFaceRecord::ApplyTransform(PartOutcome *result, TWSMID callerId, const TWTmat *T, TAG_LIST *visited,
                             int alsoRefold, int preMultiply) {
  return Run(this, result, ApplyWalk(kApply, callerId, T, visited, alsoRefold, preMultiply));
}
PartOutcome TWSMFaceRecord::ApplyTransformWithSubTmat(PartOutcome *result, TWSMID callerId, const TWTmat *T,
                                        TAG_LIST *visited, int alsoRefold, int preMultiply) {
  return Run(this, result, ApplyWalk(kApplyWithSubTmat, callerId, T, visited, alsoRefold, preMultiply));
}
int TWSMFaceRecord::ChangeTransformFrame(TWSMID callerId, const TWTmat *T, const TWTmat *U, TAG_LIST *visited) {
  return RunFrame(this, FrameWalk(callerId, T, U, visited));
}
PartOutcome TWSMBendRecord::ApplyTransform(PartOutcome *result, TWSMID callerId, const TWTmat *T, TAG_LIST *visited,
                             int alsoRefold, int preMultiply) {
  return Run(this, result, ApplyWalk(kApply, callerId, T, visited, alsoRefold, preMultiply));
}
PartOutcome TWSMBendRecord::ApplyTransformWithSubTmat(PartOutcome *result, TWSMID callerId, const TWTmat *T,
                                        TAG_LIST *visited, int alsoRefold, int preMultiply) {
  return Run(this, result, ApplyWalk(kApplyWithSubTmat, callerId, T, visited, alsoRefold, preMultiply));
}
int TWSMBendRecord::ChangeTransformFrame(TWSMID callerId, const TWTmat *T, const TWTmat *U, TAG_LIST *visited) {
  return RunFrame(this, FrameWalk(callerId, T, U, visited));
}

int TWSMGetFirstFABAttributeKindWithId(TWSMID id, int body, int *attribute, int *kind) {
  *attribute = 0;
  *kind = 0;
  TAG_LIST attributes;
  if (!TWSMGetFABAttributeWithId(id, body, &attributes)) return TW_E_FAIL;
  // Finding no attribute is a success with both outputs 0, so callers must test *attribute as well
  // as the status.
  if (attributes.valid_count() == 0) return TW_OK;
  int a = attributes.to_vector().front();
  // *attribute is set only after this query succeeds, so it stays 0 on failure.
  if (TWSMFABAttrGetAttribType(&a, kind) != 0) return TW_E_FAIL;
  *attribute = a;
  return TW_OK;
}
