// Names of lofted and swept faces. A new face has no history of its own, so it is named after
// the entities it was made from: the host's token on an entity (the moniker-table attribute) or
// the segment ids of profile wires. The names of a face's origins are packed into bind data
// under "KrMLoftAndSweepBindFunc"; the faces that close a body at its first and last section are
// marked as top and bottom caps.
//
// Results: 0 success, 1 not found or not named (no error), 0x80004005 failure, unless a function
// says otherwise.
#pragma once

#include "base/int_list.h"
#include "taglist/tag_list.h"

struct KrMLoftSweepTrackRecord;

// A list of ids: the library's one pooled integer list.
using KrMIdList = TWIntList;

inline constexpr int KrMIdListNodesPerChunk = 10;
inline constexpr const char *KrMLoftAndSweepBindFunc = "KrMLoftAndSweepBindFunc";

// Kinds of a name key: a segment id or a host token. Keys of different kinds never match.
inline constexpr char KrMNameKeySegment = 1;
inline constexpr char KrMNameKeyToken = 2;

// Cap types of KrMNameCapFaceIfMatching.
inline constexpr int KrMTopCap = 1;
inline constexpr int KrMBottomCap = 2;

// The first segment id: 0 with it, 1 when the entity has none, 0x80004005 (with a message) when
// the naming cannot say.
[[nodiscard]] int KrMGetSegmentIdOfEntity(int entity, int *id);
// The entity's name key: the token (kind 2) when it carries a moniker-table attribute, else its
// first segment id (kind 1); 1 when it has neither.
[[nodiscard]] int KrMGetEntityNameKey(int entity, char *kind, int *value);
// 1 when the entity is null or has neither a segment id nor a token, else 0.
[[nodiscard]] int KrMIsEntityUnnamed(int entity);
// Copies every moniker-table attribute of the source onto the target: 0 when some were copied,
// 1 when the source had none; attributes copied before a failure stay.
[[nodiscard]] int KrMCopyMonikerTableAttributes(int source, int target);

// Delete the moniker-table and mark attributes of the body's edges, faces or vertices (kernel
// results of the deletions are not read); 0, or 0x80004005 when a definition is missing.
[[nodiscard]] int KrMDeleteMonikerTableAttribsOfEdges(int body);
[[nodiscard]] int KrMDeleteMonikerTableAttribsOfFaces(int body);
[[nodiscard]] int KrMDeleteMonikerTableAttribsOfVertices(int body);
// The edge pass, then the face pass when the edge pass did not fail.
void KrMDeleteMonikerTableAttribsOfEdgesAndFaces(int body);
// Every moniker-table attribute of the part, then every mark attribute; enquiries that fail are
// skipped.
[[nodiscard]] int KrMDeleteMonikerTableAttribsOfPart(int *part);

// Packs {1; 2, token...; 1, segment id...} and registers it on the face: the naming's
// non-negative result, or 0x80004005 when both lists are empty or registration fails.
[[nodiscard]] int KrMPostLoftAndSweepBindData(int owner, int face, int reference, int context, const KrMIdList &tokens,
                                              const KrMIdList &segments);
// Names the face after its origins (null entries skipped): every segment id of each, then its
// token.
[[nodiscard]] int KrMBindFaceToOrigins(int owner, int face, int count, const int *origins, int reference, int context);
// 0 when the candidates' keys use up exactly the distinct keys of the references, else 1.
[[nodiscard]] int KrMCompareNameKeys(const TAG_LIST *candidates, const TAG_LIST *references);
// Mode 0, 2, 4: 1. Mode 1: marks the face a cap when the cap entities' keys match its origins'.
// Mode 3: marks it. 0 when marked.
[[nodiscard]] int KrMNameCapFaceIfMatching(int count, int mode, int owner, int face, const int *origins, int reference,
                                           int context, const TAG_LIST *caps, int capType);

// The sweep along a wire: every face not in a cap list named after all origins of every entry of
// that face; in mode 3 the cap lists' faces marked as caps.
[[nodiscard]] int KrMMonikerTableAttributeSecondarySolidSweepOld(int owner, int reference,
                                                                 const KrMLoftSweepTrackRecord *record, int topMode,
                                                                 const TAG_LIST *topCaps, int bottomMode,
                                                                 const TAG_LIST *bottomCaps, int context);
// Variant 0: each entry's face named after its own origins. A face none of whose origins is
// named is left for the feature's own naming; the last registration's result (0 when none).
[[nodiscard]] int KrMMonikerTableAttributeSecondarySolidByOrigins(int owner, const KrMLoftSweepTrackRecord *record,
                                                                  int topMode, const TAG_LIST *topCaps, int bottomMode,
                                                                  const TAG_LIST *bottomCaps, int context);
// Variant 1: the first entries whose origins match the cap lists become the caps; other faces
// are named only when they themselves carry a name.
[[nodiscard]] int KrMMonikerTableAttributeSecondarySolidByCapMatch(int owner, const KrMLoftSweepTrackRecord *record,
                                                                   int topMode, const TAG_LIST *topCaps, int bottomMode,
                                                                   const TAG_LIST *bottomCaps, int context);
// Runs the variant (0 or 1; other variants fail), then always clears the moniker-table and mark
// attributes of the lofted sheet's edges.
[[nodiscard]] int KrMMonikerTableAttributeSecondarySolid(int owner, int sheet, const KrMLoftSweepTrackRecord *record,
                                                         int variant, int topMode, const TAG_LIST *topCaps,
                                                         int bottomMode, const TAG_LIST *bottomCaps, int context);
