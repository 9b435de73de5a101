/*
 * Renames sheet-metal ids in two passes over the same list: the first draws a fresh id for each
 * distinct non-null id, the second rewrites own and other-layer ids through the finished map, so
 * the order of the faces does not matter.
 */
#include "moniker/sm_id_copies.h"

#include <map>
#include <vector>

#include "moniker/fab_accessors.h"
#include "taglist/tag_list.h"

int TWSMChangeTWSMIdAttribute(int body, const TAG_LIST &faces) {
  struct Less {
    bool operator()(const TWSMID &a, const TWSMID &b) const {
      return a.word0 != b.word0 ? a.word0 < b.word0 : a.word1 < b.word1;
    }
  };
  std::map<TWSMID, TWSMID, Less> renamed;
  const std::vector<int> tags = faces.to_vector();
  for (int face : tags) {
    int a = 0;
    if (!TWSMGetFABAttributeTag(face, &a)) a = 0;
    TWSMID id{};
    // Faces with ids (5,1), (5,1) and (6,1) draw two fresh ids, not three.
    if (!a || TWSMFABAttrGetId(&a, &id) || TWSMIsSMIDNull(id) || renamed.count(id)) continue;
    TWSMID fresh{};
    if (!TWGetNewSMIDForBody(body, &fresh)) return -1;
    renamed[id] = fresh;
  }
  for (int face : tags) {
    int a = 0;
    if (!TWSMGetFABAttributeTag(face, &a)) a = 0;
    if (!a) continue;
    TWSMID id{}, other{};
    if (TWSMFABAttrGetId(&a, &id) || TWSMFABAttrGetOtherId(&a, &other)) return -1;
    auto i = renamed.find(id), o = renamed.find(other);
    if (i != renamed.end() && TWSMFABAttrSetId(&a, &i->second, 1)) return -1;
    if (o != renamed.end() && TWSMFABAttrSetOtherId(&a, &o->second, 1)) return -1;
  }
  return 0;
}
