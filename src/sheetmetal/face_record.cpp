/*
 * Fills a face record from arguments or from another record, and hands the parent transform and
 * the face lookup to shared record helpers by Owner.
 */
#include "sheetmetal/face_record.h"

TWSMFaceRecord::TWSMFaceRecord(int owner, const TWSMID *id, const TWSMID *otherId, int props, int layer,
                               const TWTmat *tmat, const TWTmat *refoldMat, const TWTmat *parentSubTmat)
    : ParentSubTmat(TWSMTmatOrIdentity(parentSubTmat)) {
  InitFields(owner, id, otherId, props, layer, tmat, refoldMat);
}

TWSMFaceRecord::TWSMFaceRecord(const TWSMFaceRecord *source)
    : TWSMFaceRecord(0, nullptr, nullptr, 0, 1, nullptr, nullptr, nullptr) {
  if (!source) return;
  CopyFields(*source);
  // Copied on its own because it is declared in this class, outside the shared fields.
  ParentSubTmat = source->ParentSubTmat;
}

int TWSMFaceRecord::SetParentSubTmat(TWTmat *tmat) { return TWSMRecordSetParentSubTmat(Owner, tmat, &ParentSubTmat); }
bool TWSMFaceRecord::GetFacesWithSameSMID(TAG_LIST *faces) const { return TWSMRecordFacesWithId(Owner, Id, faces); }
