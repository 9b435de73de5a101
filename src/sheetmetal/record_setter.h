// The one shape every attribute setter of the face and bend records has: find the owner's
// attribute, write the value through the attribute services, and only then store it in the
// record, so a record never holds a value that the attribute refused.
#pragma once

#include "math/tw_math.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_id.h"

// The in-place clean-up that every transform stored in an attribute goes through: the flag
// bytes are set from the matrix (rotate when it is not the identity, reflect for a negative
// determinant, shear when it is not orthogonal). Returns t.
TWTmat *TWSMUpdateTmat(TWTmat *t);

// *t, or the identity for a null pointer.
TWTmat TWSMTmatOrIdentity(const TWTmat *t);

// The attribute tag, or 0 when the owner has no attribute (findTag fails) or the write fails.
// write(int *attribute) answers the accessor's status; store() runs only after it succeeded.
template <typename Write, typename Store>
[[nodiscard]] int TWSMRecordSet(int owner, int (*findTag)(int, int *), Write write, Store store) {
  int attribute = 0;
  if (!findTag(owner, &attribute) || !attribute) return 0;
  if (write(&attribute) != 0) return 0;
  store();
  return attribute;
}

class TAG_LIST;

// Parent sub-transform shared by both records: cleans m up, writes it to the owner's parent
// sub-transform attribute and stores it in *member; the attribute tag or 0.
[[nodiscard]] int TWSMRecordSetParentSubTmat(int owner, TWTmat *m, TWTmat *member);
// The owner's parent sub-transform attribute read into out (identity when there is none).
TWTmat *TWSMRecordGetParentSubTmat(int owner, TWTmat *out);
// Empties the list and fills it with the entities of the owner's body that carry the id. An
// edge owner (a sharp bend) contributes no faces: true with an empty list.
[[nodiscard]] bool TWSMRecordFacesWithId(int owner, const TWSMID &id, TAG_LIST *faces);

// The members that the face and bend records share, in their order, and the writes behind their
// setters. Each write answers the attribute's tag (found by FindTag on Owner), or 0 when the owner
// has no such attribute or the write failed (the member then keeps its value). The records name
// the setters themselves, as the design does.
template <int (*FindTag)(int, int *)>
class TWSMRecordFields {
 public:
  int Owner;
  TWSMID Id;
  int Version;
  int Props;
  int Layer;
  TWTmat Tmat;
  TWSMID OtherId;
  TWTmat RefoldMat;

 protected:
  [[nodiscard]] int WriteLayer(int layer) {
    return TWSMRecordSet(Owner, FindTag, [&](int *a) { return TWSMFABAttrSetLayer(a, layer, 1); },
                         [&] { Layer = layer; });
  }
  [[nodiscard]] int WriteId(const TWSMID *id) {
    return TWSMRecordSet(Owner, FindTag, [&](int *a) { return TWSMFABAttrSetId(a, id, 1); }, [&] { Id = *id; });
  }
  [[nodiscard]] int WriteOtherId(TWSMID id) {
    return TWSMRecordSet(Owner, FindTag, [&](int *a) { return TWSMFABAttrSetOtherId(a, &id, 1); },
                         [&] { OtherId = id; });
  }
  // The transform is cleaned up in place first (TWSMUpdateTmat), also when the write fails.
  [[nodiscard]] int WriteTmat(TWTmat *tmat) {
    TWSMUpdateTmat(tmat);
    return TWSMRecordSet(Owner, FindTag, [&](int *a) { return TWSMFABAttrSetTmat(a, tmat, 1); },
                         [&] { Tmat = *tmat; });
  }
  [[nodiscard]] int WriteRefoldMat(TWTmat *tmat) {
    TWSMUpdateTmat(tmat);
    return TWSMRecordSet(Owner, FindTag, [&](int *a) { return TWSMFABAttrSetRefoldMat(a, tmat, 1); },
                         [&] { RefoldMat = *tmat; });
  }
  // Version 100; a null transform gives the identity.
  void InitFields(int owner, const TWSMID *id, const TWSMID *otherId, int props, int layer, const TWTmat *tmat,
                  const TWTmat *refoldMat) {
    Owner = owner;
    Id = id ? *id : TWSMNullSMID();
    Version = 100;
    Props = props;
    Layer = layer;
    Tmat = TWSMTmatOrIdentity(tmat);
    OtherId = otherId ? *otherId : TWSMNullSMID();
    RefoldMat = TWSMTmatOrIdentity(refoldMat);
  }
  // What a partial copy takes from its source: not Owner, not RefoldMat.
  void CopyFields(const TWSMRecordFields &source) {
    Id = source.Id;
    Version = source.Version;
    Props = source.Props;
    Layer = source.Layer;
    Tmat = source.Tmat;
    OtherId = source.OtherId;
  }
};
