/*
 * Keeps names, markers and old-to-new face records consistent while bends are made, relieved and
 * rebuilt. Neighbour queries sort the faces around a bend; the map functions then file new faces
 * under old ones and pass names and markers from face to face until the side faces are covered.
 * Index markers, the values below the negative marker base, are what the tracking relies on: they
 * are saved before a rebend and put back afterwards through the tracking map. Another group of
 * functions marks edges against merging, for good or for a while, and removes edges that nothing
 * needs. Most failures print the name of the function and return a nonzero status.
 */
#include "bendedit/bend_bookkeeping.h"

#include <qz/qz.h>

#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "kernelaccess/kernel_wrappers.h"
#include "bendedit/bend_zone_imprint.h"
#include "moniker/bend_naming_services.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_id_array.h"
#include "diagnostics/services.h"

namespace {

// The range includes both ends: a marker of 10110 counts as an end cap, 10111 does not.
constexpr int kEndCapFirst = 10101, kEndCapLast = 10110;

// Strictly below the negative base, so a marker equal to it, like zero or any positive marker, is
// not an index.
bool IsIndexMarker(int value) { return value < -kTWSMIndexMarkerBase; }

bool HasLayerFaceAttribute(int face) {
  int attribute = 0;
  return TWSMHasSMLayerFaceAttribute(face, &attribute) != 0;
}

// Prints the place and hands the status back, so a caller can report and return in one statement.
// Without a status it returns TW_E_FAIL.
int Fail(const char *where, int status = TW_E_FAIL) {
  TWPrintMessage("Failed in %s\n", where);
  return status;
}

// h takes t's names and marker, and is filed under t.
int InheritFrom(int t, int h, OldEntityToNewEntitiesMap *map, const char *where) {
  // A null map skips the filing, for a face that the caller has already filed elsewhere.
  if (map && AddToOldEntityToNewEntitiesMap(map, t, 1, &h) != 0) return TW_E_FAIL;
  if (KrMMNKRCopyMonikerAttribsFromEntityToEntity(t, h, 0) < 0) {
    TWPrintMessage("Failed in %s => KrMMNKRCopyMonikerAttribsFromEntityToEntity\n", where);
    return TW_E_FAIL;
  }
  // An old marker is taken off before the new one is put on. When t has no marker, h ends up
  // without one too rather than keeping its own.
  if (TWSMBendZoneMarker(h) != 0 && KrMSMRemoveAttribute(h) != 0) {
    TWPrintMessage("Failed in %s => KrMSMRemoveAttribute\n", where);
    return TW_E_FAIL;
  }
  const int value = TWSMBendZoneMarker(t);
  if (value != 0 && KrMSMPutAttribute(h, value) != 0) {
    TWPrintMessage("Failed in %s => KrMSMPutAttribute\n", where);
    return TW_E_FAIL;
  }
  return 0;
}

}  // namespace

// Collects the faces across the edges of a face, leaving out the face itself. The output is
// emptied first, so after a failure it may hold just some of the neighbours.
int GetAdjacentFaces(int face, TAG_LIST *out) {
  if (!out) return TW_E_INVALIDARG;
  out->purge();
  TAG_LIST edges;
  if (!query_topology(face, TWEdgeClass, &edges)) return TW_E_FAIL;
  for (int edge : edges.to_vector()) {
    TAG_LIST faces;
    if (!query_topology(edge, TWFaceClass, &faces)) return TW_E_FAIL;
    for (int f : faces.to_vector())
      if (f != face) out->add(f);
  }
  return 0;
}

int GetAdjacentFaces(int face, TAG_LIST *layerFaces, TAG_LIST *sideFaces) {
  if (!layerFaces || !sideFaces) return TW_E_INVALIDARG;
  layerFaces->purge();
  sideFaces->purge();
  TAG_LIST adjacent;
  const int status = GetAdjacentFaces(face, &adjacent);
  if (status != 0) return status;
  for (int f : adjacent.to_vector()) {
    int attribute = 0;
    // Faces with a face or bend attribute go to the layer list, and faces without even the
    // layer-face attribute to the side list. A neighbour that carries the layer-face attribute
    // alone ends up in neither.
    if (TWSMHasSMFaceAttribute(f, &attribute) || TWSMHasSMBendAttribute(f, &attribute)) layerFaces->add(f);
    else if (!TWSMHasSMLayerFaceAttribute(f, &attribute)) sideFaces->add(f);
  }
  return 0;
}

// The attribute definition must already exist; it is looked up here and not created. The work
// stops at the first edge that fails, and the edges before it keep their attribute.
int SetNonMergeAttributeOnEdges(TAG_LIST *edges) {
  QZ_tag_t definition = 0;
  if (QZ_ATTDEF_find(tw::kNoMergeAttributeName, &definition) != QZ_ERROR_no_errors || !definition)
    return Fail("SetNonMergeAttributeOnEdges");
  for (int edge : edges->to_vector()) {
    QZ_tag_t attribute = 0;
    if (QZ_ATTRIB_create_empty(edge, definition, &attribute) != QZ_ERROR_no_errors)
      return Fail("SetNonMergeAttributeOnEdges");
  }
  return 0;
}

int SetNonMergeAttributeOnBendEdges(TAG_LIST *bendBodies, TAG_LIST *firstFaces, TAG_LIST *secondFaces, TAG_LIST *out) {
  out->purge();
  TAG_LIST keep;
  // Gathers the edges of the first and second faces, which must stay free to merge. The loop below
  // lists the remaining edges of the bend bodies in out, and those get the attribute.
  for (TAG_LIST *faces : {firstFaces, secondFaces})
    for (int face : faces->to_vector()) {
      TAG_LIST edges;
      if (!query_topology(face, TWEdgeClass, &edges)) return Fail("SetNonMergeAttributeOnBendEdges");
      keep.add(edges);
    }
  for (int body : bendBodies->to_vector()) {
    TAG_LIST edges;
    if (!query_topology(body, TWEdgeClass, &edges)) return Fail("SetNonMergeAttributeOnBendEdges");
    for (int edge : edges.to_vector())
      if (keep.find(edge) < 0) out->add(edge);
  }
  const int status = SetNonMergeAttributeOnEdges(out);
  return status == 0 ? 0 : Fail("SetNonMergeAttributeOnBendEdges", status);
}

// Goes through the edges of the unnamed faces and removes those that are not needed. The helper
// decides for each edge: if it has just added a no-merge attribute, or reports the edge as kept,
// the edge stays; otherwise it is tidied away.
int DeleteRedundantForBendJog(int body) {
  TAG_LIST named, unnamed;
  const int status = KrMMNKRDoMonikerAttributesExist(body, TWFaceClass, &named, &unnamed);
  if (status < 0) return Fail("DeleteRedundantForBendJog => KrMMNKRDoMonikerAttributesExist", status);
  // Removing an edge merges its faces and may merge the edges around it: a face or edge gone by
  // the time it comes up was merged away and has nothing left to look at.
  const auto alive = [](int entity) {
    QZ_logical_t is = QZ_LOGICAL_false;
    return QZ_ENTITY_is(entity, &is) == QZ_ERROR_no_errors && is;
  };
  for (int face : unnamed.to_vector()) {
    if (!alive(face)) continue;
    TAG_LIST edges;
    if (!query_topology(face, TWEdgeClass, &edges)) return TW_E_FAIL;
    for (int edge : edges.to_vector()) {
      if (!alive(edge)) continue;
      int added = 0, kept = 0;
      if (TWAddNoMergeAtttribForEdgeThatSplitsThicknessFaceAtBend(edge, &added, &kept) < 0) return TW_E_FAIL;
      if (!added && !kept) TWTidyRedundantTopology(edge);  // an edge that is needed stays
    }
  }
  return 0;
}

// Collects the unnamed faces as relief faces, lets the imprint step work out the indexed ones, and
// then marks the bends next to any relief for re-examination. reliefFaces is added to and not
// emptied, so faces the caller put in beforehand are handled as well.
int ProcessBendReliefAndCornerReliefFaces(int body, std::set<int> *reliefFaces, std::set<int> *indexedFaces) {
  TAG_LIST named, unnamed;
  if (KrMMNKRDoMonikerAttributesExist(body, TWFaceClass, &named, &unnamed) < 0)
    return Fail("ProcessBendReliefAndCornerReliefFaces => KrMMNKRDoMonikerAttributesExist");
  for (int face : unnamed.to_vector()) {
    const int value = TWSMBendZoneMarker(face);
    // An end cap marker is dropped here, before the imprint step below looks at the relief faces.
    // Markers outside the range are left for that step to see.
    if (value >= kEndCapFirst && value <= kEndCapLast && KrMSMRemoveAttribute(face) != 0)
      return Fail("ProcessBendReliefAndCornerReliefFaces => KrMSMRemoveAttribute");
    reliefFaces->insert(face);
  }
  if (ProcessCandidatesForTWGRLSMTempAttributesAfterImprint(*reliefFaces, indexedFaces) != 0)
    return Fail("ProcessBendReliefAndCornerReliefFaces => ProcessCandidatesForTWGRLSMTempAttributesAfterImprint");
  for (int relief : *reliefFaces) {
    TAG_LIST adjacent;
    if (GetAdjacentFaces(relief, &adjacent) != 0) return Fail("ProcessBendReliefAndCornerReliefFaces => GetAdjacentFaces");
    for (int face : adjacent.to_vector()) {
      int bend = 0;
      if (!TWSMHasSMBendAttribute(face, &bend)) continue;
      TWSMID id{};
      if (TWSMGetSMID(face, &id) != 0) return Fail("ProcessBendReliefAndCornerReliefFaces => TWSMGetSMID");
      TAG_LIST same;
      // A bend can consist of several faces with the same id, so the id is turned back into all of
      // its faces and the whole bend is marked, not just the face that touches the relief.
      if (!TWSMConvertIDtoFace(body, id, &same))
        return Fail("ProcessBendReliefAndCornerReliefFaces => TWSMConvertIDtoFace");
      for (int f : same.to_vector())
        if (TWSMBendZoneMarker(f) != kTWSMReexamineBendMarker &&
            ((TWSMBendZoneMarker(f) != 0 && KrMSMRemoveAttribute(f) != 0) || KrMSMPutAttribute(f, kTWSMReexamineBendMarker) != 0))
          return Fail("ProcessBendReliefAndCornerReliefFaces => KrMSMPutAttribute");
    }
  }
  return 0;
}

// Finds the faces that carry the index of each old face and records the old face only if something
// changed. For face 50, carriers {50, 71} give the entry 50 to {50, 71}, while {50} alone gives
// none. An entry that is already there is left as it is, because emplace does not overwrite.
int UpdateOldFaceToNewFacesMap(int body, const std::set<int> &indexedFaces, OldEntityToNewEntitiesMap *map) {
  for (int a : indexedFaces) {
    TAG_LIST carriers;
    const int status = KrMSMFindAttributeWithThisId(body, TWSMTempIndexOfTag(a), &carriers);
    if (status != 0) return Fail("UpdateOldFaceToNewFacesMap => KrMSMFindAttributeWithThisId", status);
    std::set<int> derived;
    bool split = false;
    for (int f : carriers.to_vector()) {
      derived.insert(f);
      split = split || f != a;
    }
    if (split) map->emplace(a, std::set<std::int32_t>(derived.begin(), derived.end()));
  }
  return 0;
}

// First files the bend faces, then spreads names and markers to the side faces around them. It
// depends on the index markers being in place beforehand, since these are where the spreading
// starts. The map and the faces are changed along the way, so a failure leaves part of the work
// done.
int UpdateOldFaceToNewFacesMap(TAG_LIST *bendFaces, TAG_LIST *otherFaces, OldEntityToNewEntitiesMap *map,
                               const std::set<int> &reliefFaces) {
  constexpr const char *kWhere = "UpdateOldFaceToNewFacesMap";
  // Gives the first neighbour that is in otherFaces. Having none is not an error: *found is then
  // zero, which is why the calls test both the status and the face.
  const auto firstIn = [&](int face, int *found) {
    TAG_LIST adjacent;
    if (GetAdjacentFaces(face, &adjacent) != 0) return TW_E_FAIL;
    *found = 0;
    for (int f : adjacent.to_vector())
      if (otherFaces->find(f) >= 0) {
        *found = f;
        break;
      }
    return 0;
  };
  // Steps 1 and 2: each bend face under the face it borders; a jog's tab face takes the names of
  // the fixed or moving face beyond its bend.
  for (int g : bendFaces->to_vector()) {
    int c = 0;
    if (firstIn(g, &c) != 0 || !c) return Fail("UpdateOldFaceToNewFacesMap => error in mapping given entity");
    if (AddToOldEntityToNewEntitiesMap(map, c, 1, &g) != 0) return TW_E_FAIL;
    int attribute = 0;
    if (HasLayerFaceAttribute(g) && !TWSMHasSMBendAttribute(g, &attribute)) {
      // Two steps outward from the tab face: b is its neighbour in otherFaces, and a is the
      // neighbour of b in the same list. The names come from a.
      int b = 0, a = 0;
      if (firstIn(g, &b) != 0 || !b)
        return Fail("UpdateOldFaceToNewFacesMap => error in getting adjacent bend face for jog tab face");
      if (firstIn(b, &a) != 0 || !a)
        return Fail("UpdateOldFaceToNewFacesMap => error in getting adjacent fixed/moving face for jog tab face");
      // No map is passed because g was filed under c a few lines above; filing it again would list
      // it under a second old face.
      const int status = InheritFrom(a, g, nullptr, kWhere);
      if (status != 0) return status;
    }
  }
  // Step 3: the side faces of the new bends and their side-face neighbours.
  std::set<int> mapped, unmapped;
  std::map<int, std::set<int>> neighbours;
  for (int g : bendFaces->to_vector()) {
    TAG_LIST adjacent;
    if (GetAdjacentFaces(g, &adjacent) != 0) return Fail("UpdateOldFaceToNewFacesMap => GetAdjacentFaces");
    for (int h : adjacent.to_vector()) {
      if (HasLayerFaceAttribute(h)) continue;
      if (IsIndexMarker(TWSMBendZoneMarker(h))) {
        mapped.insert(h);
        continue;
      }
      unmapped.insert(h);
      TAG_LIST around;
      if (GetAdjacentFaces(h, &around) != 0) return Fail("UpdateOldFaceToNewFacesMap => GetAdjacentFaces");
      for (int l : around.to_vector()) {
        if (HasLayerFaceAttribute(l)) continue;
        neighbours[h].insert(l);
        // A marked face one step beyond the bend's own side faces is a valid source too, so it
        // joins mapped although it does not touch a bend face.
        if (IsIndexMarker(TWSMBendZoneMarker(l))) mapped.insert(l);
      }
    }
  }
  // Step 4: propagation from mapped neighbours, in tag order.
  while (!unmapped.empty()) {
    bool progress = false;
    // A face served in this pass can serve the next one at once. Take 10 mapped, 21 next to 10 and
    // 22 next to 21: 21 inherits from 10, joins mapped, and 22 inherits from 21 in the same pass.
    // Had the face next to 10 the higher tag, a second pass would be needed.
    for (auto it = unmapped.begin(); it != unmapped.end();) {
      const int h = *it;
      const auto found = neighbours.find(h);
      if (found == neighbours.end() || found->second.empty())
        return Fail("UpdateOldFaceToNewFacesMap => cannot determine adjacent non-layer face for mapping");
      int t = 0;
      // The sets are ordered, so when several neighbours are mapped the one with the lowest tag is
      // used, and the choice does not depend on the order of discovery.
      for (int l : found->second)
        if (mapped.count(l)) {
          t = l;
          break;
        }
      if (!t) {
        ++it;
        continue;
      }
      const int status = InheritFrom(t, h, map, kWhere);
      if (status != 0) return status;
      mapped.insert(h);
      // erase returns the following element, which keeps the iterator valid while the set shrinks.
      it = unmapped.erase(it);
      progress = true;
    }
    if (progress) continue;
    // Step 5: nothing moved. Faces that come from a relief the operation made have no older face
    // to inherit from and stay as they are; any other face is a cycle the map cannot resolve.
    const int first = *unmapped.begin();
    // Looks backwards through the map for the old face whose set contains this one. A face that is
    // in no set counts as its own source.
    int source = first;
    for (const auto &[key, faces] : *map)
      if (faces.count(first)) {
        source = key;
        break;
      }
    if (!reliefFaces.count(source))
      return Fail("UpdateOldFaceToNewFacesMap => cannot process the unmapped faces in acyclic fashion");
    break;
  }
  return 0;
}

int ConstructSegmentMultimapForProfileConsumption(int profile, int directionCode, TAG_LIST *firstFaces,
                                                  TAG_LIST *secondFaces, TAG_LIST *, TWSMSegmentFaceMultimap *multimap) {
  // Code 7 selects the first faces and 8 the second; any other code, or a null list for the chosen
  // side, is a failure.
  TAG_LIST *selected = directionCode == 7 ? firstFaces : directionCode == 8 ? secondFaces : nullptr;
  if (!selected) return Fail("ConstructSegmentMultimapForProfileConsumption => Failed to get bend faces");
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  if (QZ_BODY_ask_edges(profile, &n, edges.out()) != QZ_ERROR_no_errors)
    return Fail("ConstructSegmentMultimapForProfileConsumption => QZ_BODY_ask_edges");
  for (int i = 0; i < n; ++i) {
    int identifier = 0;
    const int status = KrMGetFirstMonikerSIDAttribute(edges[i], &identifier);
    if (status < 0) return Fail("ConstructSegmentMultimapForProfileConsumption => KrMGetFirstMonikerSIDAttribute", status);
    if (!identifier) continue;
    const int segment = KrMSegmentNumberOfSID(identifier);
    // Edges without an identifier or with segment -1 add nothing. With a null multimap the
    // identifiers are still read, so a read error is reported even then.
    if (segment == -1 || !multimap) continue;
    // Every selected face is paired with the edge's segment: edges of segments 1 and 2 with faces
    // 40 and 41 give four pairs.
    for (int face : selected->to_vector()) multimap->emplace(segment, face);
  }
  return 0;
}

// Must run before the rebend, while the old faces still exist. The result is keyed by old face,
// the same key the tracking map uses when RestoreSMTempAttributesAfterRebend looks the markers up.
int GetSMTempAttributesBeforeRebend(int body, TWSMFaceMarkerMap *markers) {
  TAG_LIST faces;
  if (!query_topology(body, TWFaceClass, &faces)) return Fail("GetSMTempAttributesBeforeRebend => query_topology");
  for (int face : faces.to_vector()) {
    const int value = TWSMBendZoneMarker(face);
    if (IsIndexMarker(value)) (*markers)[face] = value;
  }
  return 0;
}

// Follows each old face to its new faces and gives all of them its saved marker, so a face split
// in two passes the same value to both. Old faces without a saved marker are skipped, and so are
// new faces with the layer-face attribute.
int RestoreSMTempAttributesAfterRebend(const OldEntityToNewEntitiesMap &tracking, const TWSMFaceMarkerMap &markers) {
  for (const auto &[old, faces] : tracking) {
    const auto found = markers.find(old);
    if (found == markers.end()) continue;
    for (int face : faces) {
      if (HasLayerFaceAttribute(face)) continue;
      if (TWSMBendZoneMarker(face) != 0) {
        const int status = KrMSMRemoveAttribute(face);
        // A positive status becomes TW_E_FAIL, so a caller that tests for negative results also
        // notices the failure.
        if (status != 0) return status < 0 ? status : TW_E_FAIL;
      }
      const int status = KrMSMPutAttribute(face, found->second);
      if (status != 0) return status < 0 ? status : TW_E_FAIL;
    }
  }
  return 0;
}

int ReplaceRebendEntitiesInOldToNewMap(const OldEntityToNewEntitiesMap &tracking, OldEntityToNewEntitiesMap *map) {
  // All new faces of one old face in one call: the old face leaves its set on the first.
  for (const auto &[old, faces] : tracking) {
    const std::vector<int> made(faces.begin(), faces.end());
    // An old face with no new faces is passed over, so its place in the map stays as it was.
    if (made.empty()) continue;
    const int status =
        ReplaceInOldEntityToNewEntitiesMapForRebend(map, old, static_cast<int>(made.size()), made.data());
    if (status != 0) return status;
  }
  return 0;
}

namespace {

// Finds the mark's definition or creates it on first use. A lookup without an error but with a
// null result means it does not exist yet; zero is returned when the lookup or the creation fails.
QZ_tag_t HeldMarkDefinition() {
  QZ_tag_t definition = 0;
  if (QZ_ATTDEF_find(kTWSMHeldFromMergeMarkName, &definition) != QZ_ERROR_no_errors) return 0;
  if (definition) return definition;
  // Edges are the only owners allowed, matching the one use of the mark in TWSMHoldEdgesFromMerge.
  const QZ_class_t owners[] = {QZ_CLASS_edge};
  QZ_ATTDEF_sf_t sf{};
  sf.name = kTWSMHeldFromMergeMarkName;
  sf.attdef_class = QZ_ATTDEF_class_01_c;  // as the no-merge marker's: copied to pieces, kept through merges
  sf.n_owner_types = 1;
  sf.owner_types = owners;
  return QZ_ATTDEF_create(&sf, &definition) == QZ_ERROR_no_errors ? definition : 0;
}

}  // namespace

// Puts two attributes on each edge: the no-merge attribute that does the holding, and a mark of
// its own that tells these edges from ones held for good. TWSMReleaseHeldEdges later finds them by
// the list or by the mark.
int TWSMHoldEdgesFromMerge(const TAG_LIST &lines, TAG_LIST *edges) {
  QZ_tag_t definition = 0;
  if (QZ_ATTDEF_find(QZ_ATTDEF_no_merge_name, &definition) != QZ_ERROR_no_errors || !definition) return TW_E_FAIL;
  const QZ_tag_t heldMark = HeldMarkDefinition();
  if (!heldMark) return TW_E_FAIL;
  for (int edge : lines.to_vector()) {
    // An edge already in the list was held by an earlier call. Without this test it would simply
    // be taken for an edge that someone else has marked.
    if (edges->find(edge) >= 0) continue;
    int n = 0;
    QZ_tag_t *existing = nullptr;
    if (QZ_ENTITY_ask_attribs(edge, definition, &n, &existing) != QZ_ERROR_no_errors) return TW_E_FAIL;
    // The kernel allocated the array, so it is handed to an owner at once and freed on every way
    // out of this iteration.
    TWKernelArray<QZ_tag_t> held(existing);
    if (n > 0) continue;  // marked for good by someone else: not ours to take off
    QZ_tag_t attribute = 0, mark = 0;
    if (QZ_ATTRIB_create_empty(edge, definition, &attribute) != QZ_ERROR_no_errors) return TW_E_FAIL;
    // Listed as soon as it carries the marker: a release then takes it off whatever follows.
    edges->add(edge);
    if (QZ_ATTRIB_create_empty(edge, heldMark, &mark) != QZ_ERROR_no_errors) return TW_E_FAIL;
  }
  return 0;
}

// Takes both attributes off the listed edges and off any edge of the body that carries the mark.
// The second group matters because a held edge may have been split since, and its pieces carry the
// mark without being in the list. The list is emptied in every case.
void TWSMReleaseHeldEdges(int body, TAG_LIST *edges) {
  QZ_tag_t definition = 0, heldMark = 0;
  if (QZ_ATTDEF_find(QZ_ATTDEF_no_merge_name, &definition) != QZ_ERROR_no_errors || !definition ||
      QZ_ATTDEF_find(kTWSMHeldFromMergeMarkName, &heldMark) != QZ_ERROR_no_errors || !heldMark) {
    edges->purge();
    return;
  }
  std::vector<QZ_tag_t> marked;
  for (int edge : edges->to_vector()) {
    QZ_class_t kind = 0;
    // The operation in between may have removed an edge, so a tag is used only if it still names
    // an edge.
    if (QZ_ENTITY_ask_class(edge, &kind) == QZ_ERROR_no_errors && kind == QZ_CLASS_edge) marked.push_back(edge);
  }
  QZ_class_t kind = 0;
  // A zero body, or a tag that no longer names a body, skips the search, and just the listed edges
  // are released.
  if (body && QZ_ENTITY_ask_class(body, &kind) == QZ_ERROR_no_errors && kind == QZ_CLASS_body) {
    int n = 0;
    QZ_tag_t *owners = nullptr;
    if (QZ_PART_ask_attrib_owners(body, heldMark, 0, nullptr, &n, &owners) == QZ_ERROR_no_errors) {
      TWKernelArray<QZ_tag_t> held(owners);
      // An edge can be both listed and found by its mark, and then it comes up twice. The second
      // removal has nothing left to remove, and its result is ignored like the first.
      marked.insert(marked.end(), owners, owners + n);
    }
  }
  // A marker that cannot be taken off leaves an edge that later unites keep: the part is sound.
  for (QZ_tag_t edge : marked) {
    (void)QZ_ENTITY_delete_attribs(edge, definition, nullptr);
    (void)QZ_ENTITY_delete_attribs(edge, heldMark, nullptr);
  }
  edges->purge();
}
