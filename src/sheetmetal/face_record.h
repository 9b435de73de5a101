// TWSMFaceRecord: the in-memory picture of one sheet-metal face, read from its face
// attribute; the twin of the bend record, with the same setter rules. Owner, Id, Version,
// Props, Layer, Tmat, OtherId and RefoldMat are the fields it shares with the bend record
// (TWSMRecordFields). The walk members are built with the fold engine in src/unfold.
#pragma once

#include "math/tw_math.h"
#include "moniker/fab_accessors.h"
#include "base/part_outcome.h"
#include "moniker/sm_id.h"
#include "sheetmetal/record_setter.h"

class TAG_LIST;

class TWSMFaceRecord : public TWSMRecordFields<TWGetSMFaceAttributeTag> {
 public:
  // Every member from its argument; a null transform gives the identity; Version 100.
  TWSMFaceRecord(int owner, const TWSMID *id, const TWSMID *otherId, int props, int layer, const TWTmat *tmat,
                 const TWTmat *refoldMat, const TWTmat *parentSubTmat);
  // Without a source: Version 100, Layer 1, Props 0, null ids, identity transforms, no owner.
  // With one: its values except Owner (0) and RefoldMat (identity).
  explicit TWSMFaceRecord(const TWSMFaceRecord *source = nullptr);

  [[nodiscard]] int GetOwner() const { return Owner; }
  TWSMID GetId() const { return Id; }
  TWSMID GetOtherId() const { return OtherId; }

  // Each answers the attribute's tag, or 0 (member unchanged). SetTmat and SetRefoldMat clean
  // the caller's transform up in place first, also when the write fails.
  [[nodiscard]] int SetLayer(int layer) { return WriteLayer(layer); }
  [[nodiscard]] int SetId(const TWSMID *id) { return WriteId(id); }
  [[nodiscard]] int SetOtherId(TWSMID id) { return WriteOtherId(id); }
  [[nodiscard]] int SetTmat(TWTmat *tmat) { return WriteTmat(tmat); }
  [[nodiscard]] int SetRefoldMat(TWTmat *tmat) { return WriteRefoldMat(tmat); }
  [[nodiscard]] int SetParentSubTmat(TWTmat *tmat);
  // Empties the list and fills it with the faces of the owner's body that carry the id.
  [[nodiscard]] bool GetFacesWithSameSMID(TAG_LIST *faces) const;

  // The transform walk from this record to everything connected beyond it (unfold/transform_walk.h
  // describes its arguments and rules).
  [[nodiscard]] PartOutcome ApplyTransform(PartOutcome *result, TWSMID callerId, const TWTmat *T, TAG_LIST *visited,
                             int alsoRefold, int preMultiply);
  [[nodiscard]] PartOutcome ApplyTransformWithSubTmat(PartOutcome *result, TWSMID callerId, const TWTmat *T, TAG_LIST *visited,
                                        int alsoRefold, int preMultiply);
  [[nodiscard]] int ChangeTransformFrame(TWSMID callerId, const TWTmat *T, const TWTmat *U, TAG_LIST *visited);

  TWTmat ParentSubTmat;
};
