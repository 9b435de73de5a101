// TWSMBendRecord: the in-memory picture of one sheet-metal bend, read from its face-and-bend
// attribute. Its setters write the attribute first and the member after; members changed
// directly are not written back. Owner, Id, Version, Props, Layer, Tmat, OtherId and RefoldMat
// are the fields it shares with the face record (TWSMRecordFields). The fold and walk members are
// built with the fold engine in src/unfold.
#pragma once

#include "math/tw_math.h"
#include "moniker/fab_accessors.h"
#include "base/part_outcome.h"
#include "moniker/sm_id.h"
#include "sheetmetal/record_setter.h"

class TAG_LIST;

class TWSMBendRecord : public TWSMRecordFields<TWGetSMBendAttributeTag> {
 public:
  // Every member from its argument; a null transform gives the identity; Version 100. Note
  // the order of the doubles: neutral factor, radius, angle.
  TWSMBendRecord(int owner, const TWSMID *id, const TWSMID *otherId, const TWSMID *face1Id, const TWSMID *face2Id,
                 int props, int layer, double nf, double radius, double bendAngle, const TWTmat *tmat,
                 const TWTmat *refoldMat, const TWTmat *parentSubTmat);
  // Without a source: Version 100, Layer 1, Props 0, null ids, zero doubles, identity
  // transforms, no owner. With one: its values except Owner (0) and RefoldMat (identity).
  explicit TWSMBendRecord(const TWSMBendRecord *source = nullptr);

  // Owner from the argument and the four ids null; the other members stay.
  void InitWithOwner(int owner);

  [[nodiscard]] int GetOwner() const { return Owner; }
  [[nodiscard]] int IsUnfolded() const { return Props & TWSMFABPropUnfolded; }
  TWSMID GetId() const { return Id; }
  TWSMID GetOtherId() const { return OtherId; }
  TWSMID GetFace1Id() const { return Face1Id; }
  TWSMID GetFace2Id() const { return Face2Id; }
  TWTmat *GetTmat(TWTmat *out) const {
    *out = Tmat;
    return out;
  }
  void SetVersion(int version) { Version = version; }

  // Each answers the attribute's tag, or 0 (member unchanged). SetTmat and SetRefoldMat clean
  // the caller's transform up in place first, also when the write fails.
  [[nodiscard]] int SetLayer(int layer) { return WriteLayer(layer); }
  [[nodiscard]] int SetId(const TWSMID *id) { return WriteId(id); }
  [[nodiscard]] int SetOtherId(TWSMID id) { return WriteOtherId(id); }
  [[nodiscard]] int SetTmat(TWTmat *tmat) { return WriteTmat(tmat); }
  [[nodiscard]] int SetRefoldMat(TWTmat *tmat) { return WriteRefoldMat(tmat); }
  [[nodiscard]] int SetFace1Id(const TWSMID *id);
  [[nodiscard]] int SetFace2Id(const TWSMID *id);
  [[nodiscard]] int SetRadius(double radius);
  [[nodiscard]] int SetNF(double nf);
  [[nodiscard]] int SetBendAngle(double angle);
  [[nodiscard]] int SetProps(int props);
  // Written to the owner's parent sub-transform attribute (which must exist).
  [[nodiscard]] int SetParentSubTmat(TWTmat *tmat);
  // The owner's parent sub-transform as the model holds it; the identity when it has none.
  TWTmat *GetParentSubTmat(TWTmat *out) const;

  // Empties the list and fills it with the faces of the body that carry the bend's id; an edge
  // bend gives none. False when the owner's class or body cannot be had.
  [[nodiscard]] bool GetFacesWithSameSMID(TAG_LIST *faces) const;

  // The fold state of the bend (unfold/bend_fold.h describes them).
  [[nodiscard]] PartOutcome Unfold(PartOutcome *result, TWSMID callerId, double thickness);
  [[nodiscard]] PartOutcome Refold(PartOutcome *result);
  [[nodiscard]] int MoveFace2Side(TWTmat *T);

  // The transform walk from this record to everything connected beyond it (unfold/transform_walk.h
  // describes its arguments and rules).
  [[nodiscard]] PartOutcome ApplyTransform(PartOutcome *result, TWSMID callerId, const TWTmat *T, TAG_LIST *visited,
                             int alsoRefold, int preMultiply);
  [[nodiscard]] PartOutcome ApplyTransformWithSubTmat(PartOutcome *result, TWSMID callerId, const TWTmat *T, TAG_LIST *visited,
                                        int alsoRefold, int preMultiply);
  [[nodiscard]] int ChangeTransformFrame(TWSMID callerId, const TWTmat *T, const TWTmat *U, TAG_LIST *visited);

  TWSMID Face1Id;
  TWSMID Face2Id;
  double NF;
  double BendAngle;
  double Radius;
  TWTmat ParentSubTmat;
};
