/*
 * Writes region ids through the face-and-bend attribute an entity already has: both setters hand
 * their accessor to SetField, and the join function uses them to spread one pair of ids.
 */
#include "sheetmetal/fab_id_setters.h"

#include "base/common.h"
#include "moniker/fab_accessors.h"

namespace {

int SetField(int entity, const TWSMID &id, int (*set)(int *, const TWSMID *, int)) {
  if (!entity) return TW_E_INVALIDARG;
  int attribute = 0;
  if (!TWSMGetFABAttributeTag(entity, &attribute)) return TW_E_FAIL;
  return set(&attribute, &id, 1) == 0 ? TW_OK : TW_E_FAIL;
}

}  // namespace

int TWSMSetFABIdOnEntity(int entity, TWSMID id) { return SetField(entity, id, TWSMFABAttrSetId); }

int TWSMSetFABOtherIdOnEntity(int entity, TWSMID id) { return SetField(entity, id, TWSMFABAttrSetOtherId); }

int TWSMJoinRegionAcrossBend(int face, int opposite, bool *known, TWSMID *id, TWSMID *otherId) {
  if (!*known) {
    int s = TWSMGetSMID(face, id);
    if (s >= 0) s = TWSMGetSMID(opposite, otherId);
    if (s < 0) return s;
    *known = true;
    return 0;
  }
  // All four writes run before the loop looks at the first status, so a failed write does not hold
  // back the later ones.
  for (int s : {TWSMSetFABIdOnEntity(face, *id), TWSMSetFABOtherIdOnEntity(face, *otherId),
                TWSMSetFABIdOnEntity(opposite, *otherId), TWSMSetFABOtherIdOnEntity(opposite, *id)})
    if (s != TW_OK) return s;
  return 0;
}
