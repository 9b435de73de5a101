/*
 * Builds and copies the in-memory bend record and routes its setters to the attribute on the
 * owner. The setters here for face ids, numbers and props hand TWSMRecordSet the owner, the
 * attribute lookup, a write step and a step that updates the member, so model and member change
 * together. The parent sub-transform has its own pair of helpers. Owner must therefore be set
 * before a setter can reach the model.
 */
#include "sheetmetal/bend_record.h"

TWSMBendRecord::TWSMBendRecord(int owner, const TWSMID *id, const TWSMID *otherId, const TWSMID *face1Id,
                               const TWSMID *face2Id, int props, int layer, double nf, double radius,
                               double bendAngle, const TWTmat *tmat, const TWTmat *refoldMat,
                               const TWTmat *parentSubTmat)
    : Face1Id(face1Id ? *face1Id : TWSMNullSMID()),
      Face2Id(face2Id ? *face2Id : TWSMNullSMID()),
      NF(nf),
      BendAngle(bendAngle),
      Radius(radius),
      ParentSubTmat(TWSMTmatOrIdentity(parentSubTmat)) {
  // The shared fields belong to the base class, so they cannot stand in the initializer list above
  // and are filled here.
  InitFields(owner, id, otherId, props, layer, tmat, refoldMat);
}

TWSMBendRecord::TWSMBendRecord(const TWSMBendRecord *source)
    : TWSMBendRecord(0, nullptr, nullptr, nullptr, nullptr, 0, 1, 0.0, 0.0, 0.0, nullptr, nullptr, nullptr) {
  // The delegated constructor has already set the defaults, so a null source leaves a complete
  // record with Layer 1 and no owner.
  if (!source) return;
  CopyFields(*source);
  Face1Id = source->Face1Id;
  Face2Id = source->Face2Id;
  NF = source->NF;
  BendAngle = source->BendAngle;
  Radius = source->Radius;
  ParentSubTmat = source->ParentSubTmat;
}

// Nothing is read from the new owner: radius, angle and transforms keep their earlier values,
// while later setters write to this owner's attribute.
void TWSMBendRecord::InitWithOwner(int owner) {
  Owner = owner;
  Id = OtherId = Face1Id = Face2Id = TWSMNullSMID();
}

int TWSMBendRecord::SetFace1Id(const TWSMID *id) {
  return TWSMRecordSet(Owner, TWGetSMBendAttributeTag, [&](int *a) { return TWSMFABAttrSetFace1Id(a, id, 1); },
                       [&] { Face1Id = *id; });
}
int TWSMBendRecord::SetFace2Id(const TWSMID *id) {
  return TWSMRecordSet(Owner, TWGetSMBendAttributeTag, [&](int *a) { return TWSMFABAttrSetFace2Id(a, id, 1); },
                       [&] { Face2Id = *id; });
}
// Changes the radius alone; NF and BendAngle are not recomputed from it.
int TWSMBendRecord::SetRadius(double radius) {
  return TWSMRecordSet(Owner, TWGetSMBendAttributeTag, [&](int *a) { return TWSMFABAttrSetRadius(a, radius, 1); },
                       [&] { Radius = radius; });
}
int TWSMBendRecord::SetNF(double nf) {
  return TWSMRecordSet(Owner, TWGetSMBendAttributeTag, [&](int *a) { return TWSMFABAttrSetNF(a, nf, 1); },
                       [&] { NF = nf; });
}
int TWSMBendRecord::SetBendAngle(double angle) {
  return TWSMRecordSet(Owner, TWGetSMBendAttributeTag, [&](int *a) { return TWSMFABAttrSetBendAngle(a, angle, 1); },
                       [&] { BendAngle = angle; });
}
// Replaces the whole member, so to change one flag pass the current Props with that bit altered.
// IsUnfolded tests the member set here.
int TWSMBendRecord::SetProps(int props) {
  return TWSMRecordSet(Owner, TWGetSMBendAttributeTag, [&](int *a) { return TWSMFABAttrSetProps(a, props, 1); },
                       [&] { Props = props; });
}
int TWSMBendRecord::SetParentSubTmat(TWTmat *tmat) { return TWSMRecordSetParentSubTmat(Owner, tmat, &ParentSubTmat); }
// Goes by Owner and not by the member, so a value assigned directly to ParentSubTmat does not show
// up here.
TWTmat *TWSMBendRecord::GetParentSubTmat(TWTmat *out) const { return TWSMRecordGetParentSubTmat(Owner, out); }
bool TWSMBendRecord::GetFacesWithSameSMID(TAG_LIST *faces) const { return TWSMRecordFacesWithId(Owner, Id, faces); }
