// The history-free bend-relief attribute: the faces of a relief that history-free editing moves
// as geometry, with the relief's kind, width and depth and the bends it serves. Every face of
// the relief carries one copy per record made for it.
#pragma once

#include <set>

#include "moniker/sync_data.h"
#include "taglist/tag_list.h"

// Records the record's faces for the bends of the list (its valid tags): each face of the record
// gets the attribute. 0, -1 for a missing record or list, else a negative kernel failure.
[[nodiscard]] int KrMCreateSTSMBendReliefAttribute(TAG_LIST *bends, const TWSMFaceSetRecord *record);
// Deletes the attribute from the faces; 0, -1 when a deletion fails.
[[nodiscard]] int KrMDeleteSTSMBendReliefAttribute(int count, const int *faces);
// Deletes, over the bend's body, every copy that records the bend; 0, or -1 on a failure.
[[nodiscard]] int KrMDeleteSTSMBendReliefAttributeForSpecificBend(int bendFace);
// Adds the records the face carries to the set (faces, kind, width, depth) and the bends they
// serve to the list (once each). 0, or -1 for a missing output or a failed read.
[[nodiscard]] int KrMGetSTSMBendReliefAttributeInfo(int face, std::set<TWSMFaceSetRecord> *records, TAG_LIST *bends,
                                                    int flag);
// True when the face carries the attribute.
[[nodiscard]] bool TWSMIsSTSMBendReliefEntity(int face, int flag);
