/*
 * Turns a track record of new faces and their origins into face names. The two variants and the
 * wire sweep walk the record entry by entry, collect tokens and segment ids from the origins, and
 * register them on the face as one array of words, while cap faces get a cap attribute instead.
 * Results run through three bands: negative is failure and stops the walk, 0 is done, and positive
 * mostly means nothing to name. Nothing is rolled back, so faces named before a failure stay
 * named. Origins must still carry their attributes when a face is bound, so the clean-up functions
 * belong after the naming.
 */
#include "loft/naming_tables.h"

#include <qz/qz.h>

#include <cstdint>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "diagnostics/services.h"
#include "loft/track_record.h"
#include "moniker/material_services.h"
#include "moniker/moniker_table.h"
#include "moniker/monikers.h"
#include "moniker/sm_attribute_defs.h"

namespace {

// First word of every bind data array, ahead of the kind and value pairs.
constexpr int kVersionWord = 1;
constexpr unsigned char kZeroIdentifier[16] = {};

// Every segment id of the entity, in the order the naming gives them.
int SegmentIds(int entity, std::vector<int> *ids) { return KrMMNKRGetSegmentIds(entity, ids) < 0 ? TW_E_FAIL : TW_OK; }

// Deletes both attributes from every entity of the class related to the body.
int DeleteTableAndMarkAttribs(int body, int wanted) {
  // Both definitions are fetched before anything is deleted, so a missing one fails the call with
  // every attribute still in place.
  const int table = KrMMonikerTableGetAttribDef();
  const int mark = TW_get_mark_attribute_definition();
  if (!table || !mark) return TW_E_FAIL;
  TAG_LIST entities;
  // A query that returns false counts as nothing to delete, not as a failure.
  if (!query_topology(body, wanted, &entities)) return TW_OK;
  for (int i = 0; i < entities.count(); ++i) {
    if (!entities[i]) continue;
    int n = 0;
    // Deleting what is not there is no failure of the clean-up.
    (void)QZ_ENTITY_delete_attribs(entities[i], table, &n);
    (void)QZ_ENTITY_delete_attribs(entities[i], mark, &n);
  }
  return TW_OK;
}

void AppendWord(std::vector<std::int32_t> *words, std::int32_t value) { words->push_back(value); }

// A null list holds nothing, so callers can pass an absent cap list straight in.
bool InList(const TAG_LIST *list, int tag) { return list && list->find(tag) >= 0; }

// Whether any origin carries a token or a segment id; a failing query is a failure.
int AnyOriginNamed(int count, const int *origins, bool *named) {
  *named = false;
  for (int i = 0; i < count; ++i) {
    if (!origins[i]) continue;
    std::vector<int> ids;
    if (SegmentIds(origins[i], &ids)) return TW_E_FAIL;
    int token = 0;
    const int found = KrMGetMonikerTableAttribute(origins[i], &token, nullptr);
    // Only TW_E_FAIL stops the search; another nonzero result means this origin has no token, and
    // the next origin is tried.
    if (found == TW_E_FAIL) return TW_E_FAIL;
    if (!ids.empty() || found == 0) {
      *named = true;
      return TW_OK;
    }
  }
  return TW_OK;
}

// Every type other than KrMTopCap is marked as a bottom cap, so the type must be checked before it
// gets here. Any nonzero result of the attribute call, positive ones included, becomes a failure.
int MarkCap(int capType, int owner, int face, int reference, int context) {
  const int r = capType == KrMTopCap ? KrMSetTopCapAttribute(owner, face, reference, context)
                                     : KrMSetBottomCapAttribute(owner, face, reference, context);
  return r ? TW_E_FAIL : TW_OK;
}

// Marks every face of the list as a cap of the type.
int MarkCaps(const TAG_LIST *caps, int capType, int owner, int reference, int context) {
  // Null entries are passed over. The first face that can't be marked ends the loop, and the faces
  // before it keep their marks.
  for (int i = 0; i < caps->count(); ++i)
    if ((*caps)[i] && MarkCap(capType, owner, (*caps)[i], reference, context)) return TW_E_FAIL;
  return TW_OK;
}

// Names the caps of lists given in mode 3.
int MarkCapsInMode3(int topMode, const TAG_LIST *topCaps, int bottomMode, const TAG_LIST *bottomCaps, int owner,
                    int reference, int context) {
  // The same value as kMark in KrMNameCapFaceIfMatching; the two must change together. Here a null
  // list is simply skipped, while that function fails on one.
  constexpr int kMarkAll = 3;
  if (topCaps && topMode == kMarkAll && MarkCaps(topCaps, KrMTopCap, owner, reference, context)) return TW_E_FAIL;
  if (bottomCaps && bottomMode == kMarkAll && MarkCaps(bottomCaps, KrMBottomCap, owner, reference, context))
    return TW_E_FAIL;
  return TW_OK;
}

// Passed by both variants in place of an owner and a reference; the owner argument they receive is
// unnamed and ignored.
constexpr int kNoOwner = 0;
constexpr int kNoReference = -1;

}  // namespace

// Asks for at most one id through a one-element buffer, so an entity with several segment ids
// answers with its first. The output is written only when the result is 0.
int KrMGetSegmentIdOfEntity(int entity, int *id) {
  int ids[1] = {0};
  int found = 0;
  if (KrMGetEdgeSegmentId(entity, ids, 1, &found) < 0) {
    TWPrintMessage("ERROR: wire not attributed in %s: %d\n", __FILE__, __LINE__);
    return TW_E_FAIL;
  }
  if (!found) return 1;
  *id = ids[0];
  return TW_OK;
}

// The token is tried first and wins over a segment id: an entity with token 12 and segment id 4
// yields kind 2, value 12. A failing token query ends the call rather than falling back to the
// segment id, and the outputs are written only on success.
int KrMGetEntityNameKey(int entity, char *kind, int *value) {
  int token = 0;
  const int table = KrMGetMonikerTableAttribute(entity, &token, nullptr);
  if (table == TW_E_FAIL) return TW_E_FAIL;
  if (table == 0) {
    *kind = KrMNameKeyToken;
    *value = token;
    return TW_OK;
  }
  int id = 0;
  const int segment = KrMGetSegmentIdOfEntity(entity, &id);
  if (segment) return segment;
  *kind = KrMNameKeySegment;
  *value = id;
  return TW_OK;
}

int KrMIsEntityUnnamed(int entity) {
  if (!entity) return 1;
  int id = 0, token = 0;
  // Any nonzero result counts as no name, so an enquiry that fails is treated like one that finds
  // nothing.
  return KrMGetSegmentIdOfEntity(entity, &id) != 0 && KrMGetMonikerTableAttribute(entity, &token, nullptr) != 0;
}

int KrMCopyMonikerTableAttributes(int source, int target) {
  const int def = KrMMonikerTableGetAttribDef();
  if (!def) return TW_E_FAIL;
  TWKernelArray<QZ_tag_t> attribs;
  if (QZ_ENTITY_ask_attribs(source, def, attribs.count_out(), attribs.out())) return TW_E_FAIL;
  const std::vector<QZ_tag_t> held = attribs.take();
  for (QZ_tag_t attrib : held) {
    int first = 0, second = 0;
    // Each attribute is read as two integers at indexes 0 and 1 of field 0, and written back below
    // in the same order.
    if (QZ_ATTRIB_ask_nth_int(attrib, 0, 0, &first) || QZ_ATTRIB_ask_nth_int(attrib, 0, 1, &second))
      return TW_E_FAIL;
    QZ_tag_t copy = 0;
    if (QZ_ATTRIB_create_empty(target, def, &copy)) return TW_E_FAIL;
    const int values[2] = {first, second};
    if (QZ_ATTRIB_set_ints(copy, 0, 2, values)) {
      (void)QZ_ENTITY_delete(1, &copy);  // an empty attribute would read as a token of 0
      return TW_E_FAIL;
    }
  }
  // With no attribute on the source the loop never ran, and 1 lets the caller tell that from a
  // real copy.
  return held.empty() ? 1 : TW_OK;
}

int KrMDeleteMonikerTableAttribsOfEdges(int body) { return DeleteTableAndMarkAttribs(body, TWEdgeClass); }
int KrMDeleteMonikerTableAttribsOfFaces(int body) { return DeleteTableAndMarkAttribs(body, TWFaceClass); }
int KrMDeleteMonikerTableAttribsOfVertices(int body) { return DeleteTableAndMarkAttribs(body, TWVertexClass); }

void KrMDeleteMonikerTableAttribsOfEdgesAndFaces(int body) {
  // The clean-up has no outcome its callers act on: a missing definition left nothing to delete.
  if (KrMDeleteMonikerTableAttribsOfEdges(body) == TW_OK) (void)KrMDeleteMonikerTableAttribsOfFaces(body);
}

// Finds the attributes by definition across the whole part instead of walking a body's topology.
// Both definitions must exist before either kind is deleted.
int KrMDeleteMonikerTableAttribsOfPart(int *part) {
  const int table = KrMMonikerTableGetAttribDef();
  const int mark = TW_get_mark_attribute_definition();
  if (!table || !mark || !part) return TW_E_FAIL;
  for (int def : {table, mark}) {
    TWKernelArray<QZ_tag_t> attribs;
    // A failed enquiry for one definition must not keep the other from being cleared.
    if (QZ_PART_ask_all_attribs(*part, def, attribs.count_out(), attribs.out())) continue;
    if (attribs.count() > 0) (void)QZ_ENTITY_delete(attribs.count(), attribs.get());  // a failed deletion is skipped
  }
  return TW_OK;
}

// Builds a flat array in which each value is preceded by its kind, all tokens ahead of all segment
// ids. Tokens 7 and 9 with segment ids 3 and 4 give 1, 2, 7, 2, 9, 1, 3, 1, 4: nine words, so a
// length of 36. A reader has to step in pairs after the version word, since 1 appears both as the
// version and as the segment kind.
int KrMPostLoftAndSweepBindData(int owner, int face, int reference, int context, const KrMIdList &tokens,
                                const KrMIdList &segments) {
  // Without this check, a face with no names would be registered with the version word alone.
  if ((tokens.GetCount() == 0) && (segments.GetCount() == 0)) return TW_E_FAIL;
  std::vector<std::int32_t> words;
  AppendWord(&words, kVersionWord);
  for (KrMIdList::Position p = tokens.GetHeadPosition(); p;) {
    AppendWord(&words, KrMNameKeyToken);
    AppendWord(&words, p->value);
    p = p->next;
  }
  for (KrMIdList::Position p = segments.GetHeadPosition(); p;) {
    AppendWord(&words, KrMNameKeySegment);
    AppendWord(&words, p->value);
    p = p->next;
  }
  // The length is in bytes, not words.
  const int length = static_cast<int>(words.size() * sizeof(std::int32_t));
  const int r = KrMRegisterBindData(owner, face, KrMLoftAndSweepBindFunc, kZeroIdentifier, reference, length,
                                    words.data(), 1, context);
  return r < 0 ? TW_E_FAIL : r;
}

// Collects names into two lists, keeping origin order within each and keeping duplicates. When no
// origin has a name both lists stay empty and the packing step fails, so callers that tolerate
// unnamed origins must test for them first, as KrMMonikerTableAttributeSecondarySolidByOrigins
// does.
int KrMBindFaceToOrigins(int owner, int face, int count, const int *origins, int reference, int context) {
  KrMIdList tokens(KrMIdListNodesPerChunk), segments(KrMIdListNodesPerChunk);
  for (int i = 0; i < count; ++i) {
    if (!origins[i]) continue;
    std::vector<int> ids;
    if (SegmentIds(origins[i], &ids)) return TW_E_FAIL;
    for (int id : ids) segments.AddTail(id);
    int token = 0;
    if (KrMGetMonikerTableAttribute(origins[i], &token, nullptr) == 0) tokens.AddTail(token);
  }
  const int r = KrMPostLoftAndSweepBindData(owner, face, reference, context, tokens, segments);
  return r < 0 ? TW_E_FAIL : r;
}

// Builds one set of distinct reference keys per kind, then strikes out one key per candidate.
// References with token 5, token 5 and segment 3 leave {5} and {3}; candidates 5 and 3 empty both
// sets and match, but candidates 5, 5 and 3 don't, because the second 5 is already gone. Entities
// without a key are skipped on both sides.
int KrMCompareNameKeys(const TAG_LIST *candidates, const TAG_LIST *references) {
  // No references means no match, so a face without origins can't become a cap in mode 1.
  if (!references || references->count() == 0) return 1;
  KrMIdList tokens(KrMIdListNodesPerChunk), segments(KrMIdListNodesPerChunk);
  for (int i = 0; i < references->count(); ++i) {
    char kind = 0;
    int value = 0;
    if (!(*references)[i] || KrMGetEntityNameKey((*references)[i], &kind, &value) != 0) continue;
    KrMIdList &set = kind == KrMNameKeyToken ? tokens : segments;
    if (!set.Find(value)) set.AddTail(value);
  }
  const int n = candidates ? candidates->count() : 0;
  for (int i = 0; i < n; ++i) {
    char kind = 0;
    int value = 0;
    if (!(*candidates)[i] || KrMGetEntityNameKey((*candidates)[i], &kind, &value) != 0) continue;
    KrMIdList &set = kind == KrMNameKeyToken ? tokens : segments;
    KrMIdList::Node *node = set.Find(value);
    // Removing the key makes a repeated candidate fail here, and leaves the sets holding just the
    // references no candidate has covered.
    if (!node || set.RemoveAt(node) != TW_OK) return 1;
  }
  // A key left over is a reference name that no candidate carried.
  return (tokens.GetCount() == 0) && (segments.GetCount() == 0) ? 0 : 1;
}

int KrMNameCapFaceIfMatching(int count, int mode, int owner, int face, const int *origins, int reference, int context,
                             const TAG_LIST *caps, int capType) {
  constexpr int kNever = 0, kMatch = 1, kSkip2 = 2, kMark = 3, kSkip4 = 4;
  // Tested ahead of the cap type, so mode 0 returns 1 even for an invalid type.
  if (mode == kNever) return 1;
  if (capType != KrMTopCap && capType != KrMBottomCap) return TW_E_FAIL;
  if (mode == kMatch) {
    if (!caps) return TW_E_FAIL;
    TAG_LIST references;
    // Null origins go in as 0 and are skipped by the comparison.
    for (int i = 0; i < count; ++i) references.add(origins[i]);
    // The cap entities are the candidates and the origins the references: repeated names among the
    // origins are harmless, repeated names among the caps prevent a match.
    if (KrMCompareNameKeys(caps, &references) != 0) return 1;
  } else if (mode == kMark) {
    if (!caps) return TW_E_FAIL;
  } else if (mode == kSkip2 || mode == kSkip4) {
    return 1;
  } else {
    return TW_E_FAIL;
  }
  return MarkCap(capType, owner, face, reference, context);
}

// Gathers origins across the whole record because one face may appear in several entries. With new
// faces 5, 6, 5, face 5 is bound with the origins of entries 0 and 2 together, and both of its
// turns register that same full list. A face outside the cap lists whose origins are all unnamed
// fails the call.
int KrMMonikerTableAttributeSecondarySolidSweepOld(int owner, int reference, const KrMLoftSweepTrackRecord *record,
                                                   int topMode, const TAG_LIST *topCaps, int bottomMode,
                                                   const TAG_LIST *bottomCaps, int context) {
  if (!record) return TW_E_FAIL;
  for (int i = 0; i < record->count; ++i) {
    const int face = record->newFaces[i];
    if (!face) continue;
    TAG_LIST gathered;
    for (int j = 0; j < record->count; ++j) {
      if (record->newFaces[j] != face) continue;
      for (int k = 0; k < record->originCounts[j]; ++k) gathered.add(record->origins[j][k]);
    }
    // Faces in a cap list get no bind data; they are marked after the loop, and only in mode 3.
    if (InList(topCaps, face) || InList(bottomCaps, face)) continue;
    const std::vector<int> origins = gathered.to_vector();
    if (KrMBindFaceToOrigins(owner, face, static_cast<int>(origins.size()), origins.data(), reference, context) < 0)
      return TW_E_FAIL;
  }
  return MarkCapsInMode3(topMode, topCaps, bottomMode, bottomCaps, owner, reference, context);
}

// Binds per entry, without merging entries that share a face. Caps are marked only after every
// other face has been bound, so a failed binding leaves them unmarked.
int KrMMonikerTableAttributeSecondarySolidByOrigins(int, const KrMLoftSweepTrackRecord *record, int topMode,
                                                    const TAG_LIST *topCaps, int bottomMode,
                                                    const TAG_LIST *bottomCaps, int context) {
  if (!record) return TW_E_FAIL;
  int result = TW_OK;
  for (int i = 0; i < record->count; ++i) {
    const int face = record->newFaces[i];
    if (!face || InList(topCaps, face) || InList(bottomCaps, face)) continue;
    // A face none of whose origins is named (the rounds of a lofted flange come from unnamed
    // arcs) is left for the feature's own naming instead of failing the whole body.
    bool named = false;
    if (AnyOriginNamed(record->originCounts[i], record->origins[i], &named)) return TW_E_FAIL;
    if (!named) continue;
    const int r = KrMBindFaceToOrigins(kNoOwner, face, record->originCounts[i], record->origins[i], kNoReference,
                                       context);
    if (r < 0) return TW_E_FAIL;
    result = r;
  }
  if (MarkCapsInMode3(topMode, topCaps, bottomMode, bottomCaps, kNoOwner, kNoReference, context)) return TW_E_FAIL;
  return result;
}

// Looks for one top and one bottom cap while walking the record, and each search stops once its
// cap is found. In mode 3 there is no comparison, so record order decides: with both modes 3 and
// faces 11, 12, 13, face 11 becomes the top cap, 12 the bottom cap, and 13 goes on to ordinary
// naming.
int KrMMonikerTableAttributeSecondarySolidByCapMatch(int, const KrMLoftSweepTrackRecord *record, int topMode,
                                                     const TAG_LIST *topCaps, int bottomMode,
                                                     const TAG_LIST *bottomCaps, int context) {
  if (!record) return TW_E_FAIL;
  bool topFound = false, bottomFound = false;
  for (int i = 0; i < record->count; ++i) {
    const int face = record->newFaces[i];
    if (!face) continue;
    const int n = record->originCounts[i];
    const int *origins = record->origins[i];
    // The top is tried before the bottom, so an entry that fits both becomes the top cap.
    if (!topFound && topMode) {
      const int r = KrMNameCapFaceIfMatching(n, topMode, kNoOwner, face, origins, kNoReference, context, topCaps,
                                             KrMTopCap);
      if (r < 0) return TW_E_FAIL;
      if (r == 0) {
        topFound = true;
        // A face marked as a cap skips both the bottom test and the binding below.
        continue;
      }
    }
    if (!bottomFound && bottomMode) {
      const int r = KrMNameCapFaceIfMatching(n, bottomMode, kNoOwner, face, origins, kNoReference, context,
                                             bottomCaps, KrMBottomCap);
      if (r < 0) return TW_E_FAIL;
      if (r == 0) {
        bottomFound = true;
        continue;
      }
    }
    // This tests the face itself, not its origins. A face that passes still needs a named origin,
    // or the binding fails and ends the call.
    if (KrMIsEntityUnnamed(face)) continue;
    if (KrMBindFaceToOrigins(kNoOwner, face, n, origins, kNoReference, context) < 0) return TW_E_FAIL;
  }
  return TW_OK;
}

int KrMMonikerTableAttributeSecondarySolid(int owner, int sheet, const KrMLoftSweepTrackRecord *record, int variant,
                                           int topMode, const TAG_LIST *topCaps, int bottomMode,
                                           const TAG_LIST *bottomCaps, int context) {
  // Starts as a failure so that a variant other than 0 or 1 reports one, while the clean-up below
  // still runs.
  int result = TW_E_FAIL;
  if (variant == 0)
    result = KrMMonikerTableAttributeSecondarySolidByOrigins(owner, record, topMode, topCaps, bottomMode, bottomCaps,
                                                             context);
  else if (variant == 1)
    result = KrMMonikerTableAttributeSecondarySolidByCapMatch(owner, record, topMode, topCaps, bottomMode,
                                                              bottomCaps, context);
  // The sheet's edges lose their tokens whatever the naming gave: they are the section copies.
  (void)KrMDeleteMonikerTableAttribsOfEdges(sheet);
  return result;
}
