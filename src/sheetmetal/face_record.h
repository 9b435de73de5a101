// TWSMFaceRecord: the in-memory picture of one sheet-metal face, read from its face
// attribute; the twin of the bend record, with the same setter rules. Owner, Id, Version,
// Props, Layer, Tmat, OtherId and RefoldMat and their setters come from TWSMRecordFields.
#pragma once

#include "math/tw_math.h"
#include "moniker/fab_accessors.h"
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

  int GetOwner() const { return Owner; }
  TWSMID GetId() const { return Id; }
  TWSMID GetOtherId() const { return OtherId; }

  int SetParentSubTmat(TWTmat *tmat);
  // Empties the list and fills it with the faces of the owner's body that carry the id.
  bool GetFacesWithSameSMID(TAG_LIST *faces) const;

  TWTmat ParentSubTmat;
};
