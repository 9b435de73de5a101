// The completion of rounds and chamfers recorded on edges: the kernel makes the blend faces, and
// each new face is named after the edge it replaced.
#pragma once

#include <qz/qz.h>

#include <vector>

#include "taglist/tag_list.h"

// Makes the blend faces of the recorded blends of the body and names them (bind data under
// "KrMRoundPatchBindFunction" and the name of the edge each replaced). The kernel's options
// follow the feature type and version; the flag asks the completed form of the blend where the
// type and version know one; the entities of fixedEntities (null or empty: none) are handed to
// the kernel as fixed (cliff) entities. *namingStatus gets 0 or the first naming failure.
// 0 on success; non-zero when the kernel could not make the blends (the body is then as before
// the call: the kernel's code, or its fault token) or a face could not be named.
[[nodiscard]] int KrMFixBlendsAndNameRoundFaces(int namingOwner, TAG_LIST *edges, int body, int namingId,
                                                int *namingStatus, int, int, int, int, unsigned version,
                                                int featureType, int flag, int, int, int,
                                                TAG_LIST *fixedEntities);

// The kernel token that marks an entity handed to the fix-blend as fixed.
inline constexpr int kKrMFixedEntityToken = 23501;

// The fix-blend option record the completion uses for the feature type and version, without
// fixed entities (the caller points n_fixed, fixed_entities and fixed_tokens at its own arrays).
[[nodiscard]] QZ_BODY_fix_blends_o_t KrMRoundFixBlendsOptions(unsigned version, int featureType, int flag);

// Test support: while a sink is set, every option record the completion hands the kernel is
// appended to it with the fixed entities it names (null stops the recording); the record's own
// array pointers are not valid after the call.
struct KrMFixBlendsCall {
  QZ_BODY_fix_blends_o_t options;
  std::vector<int> fixedEntities;
};
void KrMTestRecordFixBlendsCalls(std::vector<KrMFixBlendsCall> *sink);
