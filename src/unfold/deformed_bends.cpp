/*
 * Takes deformed sheet-metal bends from folded to developed state and back inside a part, and
 * separately develops deformed bends against an already flattened body. Faces are linked by ids
 * held in their attributes, and following those links gives the groups and chains to rebuild. A
 * chain is copied as a sheet, offset to its neutral layer, mapped onto new surfaces and sewn, then
 * thickened; the update path also unites the result with the part. Temporary indexes tie copied
 * faces and edges to their sources, so they must be written before a sheet is copied, and copies
 * must be matched by position before they are offset. Scratch holders keep intermediate bodies,
 * curves and surfaces until they are released to the caller.
 */
#include "unfold/deformed_bends.h"
#include "kernelaccess/face_coincidence.h"
#include "math/tolerances.h"

#include <qz/qz.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "unfold/deformed_face_curves.h"
#include "unfold/deformed_face_mapping.h"
#include "unfold/deformed_face_transfer.h"
#include "unfold/deformed_geometry.h"
#include "sheetmetal/region_bodies.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/deformed_bend_rebuild.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/layer_edge_geometry.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/matched_face_unite.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sm_id_array.h"
#include "sheetmetal/sm_distances.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal/temp_index_attribute.h"

using namespace twdeform;

namespace {

constexpr int kFail = static_cast<int>(0x80004005);
constexpr int kBadArgument = static_cast<int>(0x80070057);
// Ten linear tolerances: the allowance for two ring edges to count as one place, and for a new
// body to count as lying at the old face.
constexpr double kNear = 10 * tw::kLinearTolerance;
// From this compute version on, the flat edge of a deformed bend is first looked for by index.
constexpr unsigned kSlicerVersion = 4;

bool SameId(const TWSMID &a, const TWSMID &b) { return TWSMIsSameSMID(&a, &b) != 0; }
bool NullId(const TWSMID &a) { return a.word0 == 0 && a.word1 == 0; }
// Orders ids by the first word and then by the second, so (1,9) comes before (2,0). The sets of
// ids already met, which stop the link walks from circling, rely on it.
struct IdLess {
  bool operator()(const TWSMID &a, const TWSMID &b) const {
    return a.word0 != b.word0 ? a.word0 < b.word0 : a.word1 < b.word1;
  }
};

// The bend attribute is tried before the web attribute. A zero answer means the face carries
// neither, which is how IsDeformed and ReadLink tell deformed faces from the rest.
int DeformAttribute(int face) {
  int a = 0;
  if (TWSMHasSMDeformBendAttribute(face, &a) || TWSMHasSMDeformWebAttribute(face, &a)) return a;
  return 0;
}
bool IsDeformBend(int face) { return TWSMHasSMDeformBendAttribute(face, nullptr) != 0; }
bool IsDeformed(int face) { return DeformAttribute(face) != 0; }

bool ReadId(int face, TWSMID *id) { return TWSMGetSMID(face, id) == 0; }
// Shared reader behind the three link accessors below. It fails for a face without a deform
// attribute as well as for an accessor that answers nonzero, so a false result does not mean that
// the link is null.
bool ReadLink(int face, int (*read)(int *, TWSMID *), TWSMID *id) {
  int a = DeformAttribute(face);
  return a && read(&a, id) == 0;
}
bool Face1Id(int face, TWSMID *id) { return ReadLink(face, TWSMFABAttrGetFace1Id, id); }
bool Face2Id(int face, TWSMID *id) { return ReadLink(face, TWSMFABAttrGetFace2Id, id); }
bool GroupId(int face, TWSMID *id) { return ReadLink(face, TWSMFABAttrGetGroupId, id); }

// A null id gives an empty list at once, because a null link marks the end of a chain and must not
// be looked up. One id can name several faces, and callers treat them as pieces of the same bend
// or web.
std::vector<int> FacesWithId(int body, const TWSMID &id) {
  TAG_LIST list;
  std::vector<int> faces;
  if (NullId(id) || !TWSMConvertIDtoFace(body, id, &list)) return faces;
  for (int f : list.to_vector())
    if (ClassOf(f) == QZ_CLASS_face) faces.push_back(f);
  return faces;
}
// Keeps deformed bends and drops the webs that share the group id. The chain walk further down
// reads groups without this filter because webs have to travel with the chain.
std::vector<int> GroupBendFaces(int body, const TWSMID &group) {
  TAG_LIST list;
  std::vector<int> faces;
  if (!TWSMConvertGroupIDToFace(body, group, &list)) return faces;
  for (int f : list.to_vector())
    if (ClassOf(f) == QZ_CLASS_face && IsDeformBend(f)) faces.push_back(f);
  return faces;
}
// A failed query looks the same as an entity without faces. EndEdgeOf and the chain walker pass a
// face here and search the result for its neighbours.
std::vector<int> Faces(int entity) {
  TAG_LIST l;
  return query_topology(entity, TWFaceClass, &l) ? l.to_vector() : std::vector<int>{};
}
std::vector<int> Edges(int entity) {
  TAG_LIST l;
  return query_topology(entity, TWEdgeClass, &l) ? l.to_vector() : std::vector<int>{};
}
int CommonEdge(int a, int b) {
  int e = 0;
  return TWSMFindCommonEdgeOfFaces(a, b, &e) == 0 ? e : 0;
}
// A copy of the edge, at the same place: ring edges (closed, without vertices) have no ends to
// compare, so they match by their deviation alone.
bool IsRingEdge(int edge) {
  QZ_tag_t v[2] = {0, 0};
  return QZ_EDGE_ask_vertices(edge, v) == QZ_ERROR_no_errors && !v[0] && !v[1];
}
bool SameEdgePlace(int edge, int copy) {
  // The ring comparison needs both edges to be rings. A ring paired with an edge that has vertices
  // goes to the ordinary coincidence test.
  if (!IsRingEdge(edge) || !IsRingEdge(copy)) return TWSMAreEdgesNearlyCoincident(edge, copy);
  const QZ_EDGE_find_deviation_o_t options{1};
  int n = 0;
  TWKernelArray<double> deviations;
  // The count is checked before the first deviation is read, so an empty answer is a mismatch and
  // not a read past the array.
  return QZ_EDGE_find_deviation(edge, copy, &options, &n, deviations.out(), nullptr, nullptr) == QZ_ERROR_no_errors &&
         n > 0 && deviations[0] <= kNear;
}
int BodyOf(int face) {
  QZ_tag_t body = 0;
  return QZ_FACE_ask_body(face, &body) == QZ_ERROR_no_errors ? body : 0;
}
int LastFace(int body) {
  int f = 0;
  return TWSMGetLastFaceOfBody(body, &f) == 0 ? f : 0;
}
// Reads the property word, changes the unfolded bit alone and writes the word back, so the inner,
// outer and other bits survive. It fails for a face without the attribute.
bool SetUnfoldedBit(int face, bool developed) {
  int a = 0;
  if (!TWSMGetFABAttributeTag(face, &a)) return false;
  int props = 0;
  if (TWSMFABAttrGetProps(&a, &props) != 0) return false;
  props = developed ? (props | TWSMFABPropUnfolded) : (props & ~TWSMFABPropUnfolded);
  return TWSMFABAttrSetProps(&a, props, 1) == 0;
}
// The kernel makes sheet copies of faces without their attributes: each copy is given the
// face-and-bend attribute of the face it lies on and that face's temporary index (or the face).
int TagSheetCopies(int sheet, const std::vector<int> &sources) {
  QZ_FACE_is_coincident_o_t options{};
  options.o_t_version = 2;
  // Copies are matched to sources by position, so this has to run while the sheet still lies on
  // the source faces, before any offset or transform. The first source reported as the same face
  // wins.
  for (int copy : TWTopologyOf(sheet, TWFaceClass)) {  // an unreadable sheet tags nothing and fails below
    int source = 0;
    for (int s : sources) {
      int result = 0;
      if (TWFaceCoincidence(copy, s, tw::kLinearTolerance, &options, &result) == QZ_ERROR_no_errors &&
          result == QZ_FACE_coi_same_c) {
        source = s;
        break;
      }
    }
    // A copy with no source fails the whole sheet: left untagged, it could not be found again by
    // id or index in the later steps.
    if (!source) return static_cast<int>(0x80004005);
    if (TWSMGetFABAttributeTag(source, nullptr) && !TWSMGetFABAttributeTag(copy, nullptr) &&
        TWSMCopyFABAttribute(source, copy) != 0)
      return static_cast<int>(0x80004005);
    // A source face with index 77 passes on 77; a source face with tag 512 and no index passes on
    // 512. A copy that already has an index keeps it.
    int index = 0;
    if (!TWSMGetSMTempIndex(source, &index)) index = source;
    if (!TWSMGetSMTempIndex(copy, nullptr) && TWSMPutTemporarySMIndexAttribute(copy, index) != 0)
      return static_cast<int>(0x80004005);
  }
  // Edges take the index their source edge carries.
  std::vector<int> sourceEdges;
  for (int s : sources)
    for (int e : TWTopologyOf(s, TWEdgeClass))  // a face without edges has none to pass on
      sourceEdges.push_back(e);
  TAG_LIST copies;
  if (!query_topology(sheet, TWEdgeClass, &copies)) return static_cast<int>(0x80004005);
  // Unlike faces, an edge copy without a match is accepted. The index is looked up first, so the
  // geometric comparison runs just for source edges that have something to pass on.
  for (int copy : copies.to_vector()) {
    for (int e : sourceEdges) {
      int index = 0;
      if (!TWSMGetSMTempIndex(e, &index) || !SameEdgePlace(e, copy)) continue;
      if (!TWSMGetSMTempIndex(copy, nullptr) && TWSMPutTemporarySMIndexAttribute(copy, index) != 0)
        return static_cast<int>(0x80004005);
      break;
    }
  }
  return 0;
}

// One sheet of copies of the faces, tagged after them; 0 or 0x80004005.
int TaggedSheetOfFaces(const std::vector<int> &faces, CTWScratchBody *sheet) {
  QZ_FACE_make_sheet_bodies_o_t options{};
  options.o_t_version = 1;
  int n = 0;
  TWKernelArray<QZ_tag_t> bodies;
  if (QZ_FACE_make_sheet_bodies(static_cast<int>(faces.size()), faces.data(), &options, &n, bodies.out()) !=
      QZ_ERROR_no_errors)
    return static_cast<int>(0x80004005);
  // Faces that do not join into a single sheet cannot be offset and sewn as one layer, so every
  // body made is deleted and the call fails.
  if (n != 1) {
    TWDeleteScratch(n, bodies.get());  // not one sheet: no answer
    return static_cast<int>(0x80004005);
  }
  // The holder takes the body before the tagging, so a failure there leaves it to the caller's
  // holder and leaks nothing.
  sheet->Reset(bodies[0]);
  return TagSheetCopies(sheet->Get(), faces);
}

// The edge the bend shares with the first deformed face that starts from it; 0 when none does.
int EndEdgeOf(int bend) {
  TWSMID id{};
  if (!ReadId(bend, &id)) return 0;
  // A neighbour qualifies when its Face1 link names this bend. If no common edge is found with it,
  // the search goes on to the next neighbour.
  for (int n : Faces(bend)) {
    TWSMID f1{};
    if (!IsDeformed(n) || !Face1Id(n, &f1) || !SameId(f1, id)) continue;
    if (const int e = CommonEdge(n, bend)) return e;
  }
  return 0;
}

void AddAll(TAG_LIST *list, const std::vector<int> &tags) {
  for (int t : tags) list->add(t);
}

}  // namespace

// ---- grouping -------------------------------------------------------------------------------

int TWSMCollectDeformedBendGroup(int body, TWSMID groupId, TAG_LIST *chainFaces, TAG_LIST *groupFaces, int *anchorFace,
                                 int *anchoredGroupFace) {
  // First finds the anchor, the face the group hangs on, through the Face1 link of the group's
  // first bend; then collects the chain. The two anchor outputs are written just when a group face
  // borders a face with that id, so callers preset them to 0 and test them afterwards. The lists
  // are added to, not cleared.
  const std::vector<int> group = GroupBendFaces(body, groupId);
  if (group.empty()) return kFail;
  AddAll(groupFaces, group);
  TWSMID face1{};
  if (!Face1Id(group.front(), &face1)) return kFail;
  const std::vector<int> anchors = FacesWithId(body, face1);
  bool anchored = false;
  for (int b : group) {
    for (int c : anchors)
      if (TWSMIsFaceOfEntity(b, c)) {
        *anchorFace = c;
        *anchoredGroupFace = b;
        anchored = true;
        break;
      }
    if (anchored) break;
  }
  // The chain: this group, then each group the last face read links on to by Face2Id. A group
  // already met ends it, so a model whose links run in a circle cannot hold the walk.
  std::set<TWSMID, IdLess> seenGroups{groupId}, seenIds;
  std::vector<int> current = group;
  while (!current.empty()) {
    AddAll(chainFaces, current);
    for (int f : current) {
      TWSMID id{};
      // Recording the ids before the links are read lets links inside the group be skipped. With
      // bends 1 to 2, 2 to 3 and 3 to web 4, the links to 2 and 3 are already known and 4 is taken
      // as the way out.
      if (ReadId(f, &id)) seenIds.insert(id);
    }
    // The link out of the group: a group of chained bends links its own faces too, so the first
    // Face2Id that names a face not collected yet leads on.
    TWSMID next{};
    for (int f : current) {
      TWSMID link{};
      // An unreadable link is an error, while a null link or one to a known face merely means that
      // this face does not lead on.
      if (!Face2Id(f, &link)) return kFail;
      if (!NullId(link) && !seenIds.count(link)) {
        next = link;
        break;
      }
    }
    if (NullId(next)) break;
    const std::vector<int> linked = FacesWithId(body, next);
    // A link that names no face of the body ends the chain quietly, and what was collected so far
    // is the answer.
    if (linked.empty()) break;
    TWSMID g{};
    if (!GroupId(linked.front(), &g)) return kFail;
    // The linked faces go on even when their group was met before; the group is then just not read
    // a second time. Their id was unknown until now and is recorded on the next turn, so the
    // number of ids bounds the walk.
    std::vector<int> following = linked;
    if (!seenGroups.count(g)) {
      seenGroups.insert(g);
      TAG_LIST all;
      // Webs of the group are taken here as well as bends. Faces already in the list are skipped,
      // so that no face enters the chain twice from one group.
      if (TWSMConvertGroupIDToFace(body, g, &all))
        for (int f : all.to_vector())
          if (ClassOf(f) == QZ_CLASS_face && IsDeformed(f) && std::find(following.begin(), following.end(), f) == following.end())
            following.push_back(f);
    }
    current = following;
  }
  return 0;
}

// The given faces may lie anywhere along a chain. The walk goes back over Face1 links to the
// chain's start, forward over Face2 links to the first given face, and then collects from that
// face's group. Into sameIdFaces go the body's faces that share an id with a given face on the
// chain, each once.
int TWSMCollectDeformedBendChainFromFaces(TAG_LIST *faces, TAG_LIST *chain, TAG_LIST *sameIdFaces, int *anchorFace,
                                          int *firstGroupFace) {
  if (!faces || !chain || !sameIdFaces || faces->valid_count() == 0) return kBadArgument;
  const std::vector<int> given = faces->to_vector();
  const auto isGiven = [&](int f) { return std::find(given.begin(), given.end(), f) != given.end(); };
  int start = given.front();
  if (!IsDeformed(start)) return kFail;
  const int body = BodyOf(start);
  // Back to the chain's first deformed face: the walk stops before the sheet-metal face or bend
  // it hangs on; a link to anything else is no chain of this kind.
  std::set<TWSMID, IdLess> seen;
  for (;;) {
    TWSMID id{}, f1{};
    if (!ReadId(start, &id) || !Face1Id(start, &f1)) return kFail;
    // Ids already walked are kept so that links running in a ring stop the walk at the current
    // face, which then serves as the start.
    seen.insert(id);
    const std::vector<int> previous = FacesWithId(body, f1);
    if (previous.empty() || seen.count(f1)) break;
    if (!IsDeformed(previous.front())) {
      if (!TWSMHasSMFaceAttribute(previous.front(), nullptr) && !TWSMHasSMBendAttribute(previous.front(), nullptr))
        return kFail;
      break;
    }
    start = previous.front();
  }
  // Forward to the first given face.
  int first = 0;
  // The set is emptied and used again for the forward walk. A second visit to an id there means a
  // ring that holds no given face, and the call then fails below.
  seen.clear();
  for (std::vector<int> current{start}; !current.empty() && !first;) {
    for (int f : current)
      if (isGiven(f)) {
        first = f;
        break;
      }
    // The order of the tests matters: a found face ends the loop before any link is read.
    // Otherwise an unreadable or null link, or an id met before, ends it with first still 0.
    TWSMID id{}, next{};
    if (first || !ReadId(current.front(), &id) || !Face2Id(current.front(), &next) || NullId(next) ||
        !seen.insert(id).second)
      break;
    current = FacesWithId(body, next);
  }
  if (!first) return kFail;
  TWSMID f1{}, group{};
  if (!Face1Id(first, &f1) || !GroupId(first, &group)) return kFail;
  const std::vector<int> anchors = FacesWithId(body, f1);
  // A face that borders the first given face is preferred; failing that, the first face with the
  // id is used. With no such face the anchor stays 0 and the call can still succeed, so callers
  // have to test it.
  int anchor = anchors.empty() ? 0 : anchors.front();
  for (int c : anchors)
    if (TWSMIsFaceOfEntity(first, c)) anchor = c;
  TAG_LIST groupFaces;
  int groupAnchor = 0, anchored = 0;
  if (const int s = TWSMCollectDeformedBendGroup(body, group, chain, &groupFaces, &groupAnchor, &anchored); s != 0)
    return s;
  for (int f : chain->to_vector()) {
    TWSMID id{};
    if (!isGiven(f) || !ReadId(f, &id)) continue;
    for (int same : FacesWithId(body, id))
      if (sameIdFaces->find(same) < 0) sameIdFaces->add(same);
  }
  *anchorFace = anchor;
  *firstGroupFace = first;
  return 0;
}

// Finds the edge of the old bend where the next deformed face starts, takes the old surface's iso
// curve along it, and finds the edge's copy on the new bodies by temporary index. Both curves pass
// to the caller; the new surface is handed out as read from the face, with no copy made here. The
// outputs are written just on success.
int TWSMGetDeformedBendEndCurves(int oldFace, TAG_LIST *newBodies, int *oldEndCurve, int *newSurface,
                                 int *newEndCurve) {
  TWSMID id{};
  if (!newBodies || !ReadId(oldFace, &id)) return kFail;
  int endEdge = 0;
  for (int f : FacesWithId(BodyOf(oldFace), id))
    if (!endEdge) endEdge = EndEdgeOf(f);
  int oldCurve = 0, isV = 0;
  if (!endEdge || TWSMGetIsoCurveAlongEdge(static_cast<int>(SurfaceOf(oldFace)), endEdge, &oldCurve, &isV) != 0)
    return kFail;
  CTWScratchEntity oldHeld(oldCurve);
  int value = endEdge;
  (void)TWSMGetSMTempIndex(endEdge, &value);  // an edge without an index stands for itself
  int newEdge = 0, newFace = 0;
  for (int candidate : newBodies->to_vector()) {
    // The first new body within reach of the old face is the one searched. The break after it ends
    // the search even when it holds no edge with the index, and the call then fails.
    if (TWGetMinimumDistance(candidate, oldFace) > kNear) continue;
    for (int f : Faces(candidate))
      for (int e : Edges(f))
        if (!newEdge && TWSMHasTemporarySMIndexAttributeValue(e, value)) newEdge = e, newFace = f;
    break;
  }
  if (!newEdge) return kFail;
  const QZ_tag_t surface = SurfaceOf(newFace);
  int curve = 0;
  // The parameter lines of a plane need not run along the edge, so on a plane the edge's own curve
  // is taken. It is copied so that the caller's curve does not depend on the edge.
  if (ClassOf(surface) == QZ_CLASS_plane) {
    QZ_tag_t own = 0, copy = 0;
    if (QZ_EDGE_ask_curve(newEdge, &own) != QZ_ERROR_no_errors || QZ_ENTITY_copy(own, &copy) != QZ_ERROR_no_errors)
      return kFail;
    curve = static_cast<int>(copy);
  } else if (TWSMGetIsoCurveAlongEdge(static_cast<int>(surface), newEdge, &curve, &isV) != 0) {
    return kFail;
  }
  *oldEndCurve = oldHeld.Release();
  *newSurface = static_cast<int>(surface);
  *newEndCurve = curve;
  return 0;
}

// ---- the neutral-layer sheet ------------------------------------------------------------------

int TWSMMakeNeutralSheetOfDeformedFaces(int anchor, TAG_LIST *faces, double offset, int *sheet, int *firstBendFace,
                                        int *startEdge, int *endEdge, int *anchorSurface) {
  // firstBendFace, startEdge and endEdge are read as well as written. Nonzero values from the
  // caller serve as starting points, and on return they name the copies on the new sheet instead
  // of the original faces and edges.
  const std::vector<int> sources = faces->to_vector();
  TWSMID anchorId{};
  if (!ReadId(anchor, &anchorId)) return kFail;
  std::vector<int> edges;
  for (int f : sources) {
    int index = 0;
    // A face without an index gets its own tag as one, so that its copy leads back to it. An
    // existing index is kept, since it may already point to an earlier source.
    if (!TWSMGetSMTempIndex(f, &index) && TWSMPutTemporarySMIndexAttribute(f, f) != 0) return kFail;
    if (IsDeformBend(f)) {
      TWSMID f1{};
      if (Face1Id(f, &f1) && SameId(f1, anchorId)) {
        if (!*firstBendFace) *firstBendFace = f;
        // A bend that shares an edge with the anchor replaces one merely linked to it by id,
        // because the sweep needs the start edge. The linked one stays as the fallback.
        if (!*startEdge) {
          if (const int e = CommonEdge(f, anchor)) {
            *firstBendFace = f;
            *startEdge = e;
          }
        }
      }
    }
    // Shared edges are listed once, as on a sewn sheet: two four-sided faces with one common edge
    // give 7 edges, not 8. The count check below relies on this.
    for (int e : Edges(f))
      if (std::find(edges.begin(), edges.end(), e) == edges.end()) edges.push_back(e);
  }
  if (!*firstBendFace) return kFail;
  if (const int e = EndEdgeOf(*firstBendFace)) *endEdge = e;
  CTWScratchBody made;
  if (TaggedSheetOfFaces(sources, &made) != 0) return kFail;
  const std::vector<int> newEdges = Edges(made.Get());
  // A different edge count means the sheet was split or joined differently from the sources, and
  // the pairing by position could then leave edges without a partner.
  if (newEdges.size() != edges.size()) return kFail;
  for (int e : edges) {
    for (int copy : newEdges) {
      if (!SameEdgePlace(e, copy)) continue;
      int old = 0;
      // TagSheetCopies may have passed on an index here. One that does not name an edge is removed
      // first; then the copy is indexed by the tag of its source edge, which is what later lookups
      // search for.
      if (TWSMGetSMTempIndex(copy, &old) && ClassOf(old) != QZ_CLASS_edge && !TWSMRemoveSMTempIndex(copy)) return kFail;
      if (TWSMPutTemporarySMIndexAttribute(copy, e) != 0) return kFail;
      // From here on the start and end edge are those of the sheet. The source edges remain the
      // loop's reference, so an edge already exchanged is not matched again.
      if (e == *startEdge) *startEdge = copy;
      else if (e == *endEdge) *endEdge = copy;
      if (TWSMIsClosedCircleEdgeOfDeformWeb(e) && TWSMPutMapCurveAttribute(copy, 3) != 0) return kFail;
      if (TWSMFindDeformWebEdgeCornerVertex(e) && TWSMPutMapCurveAttribute(copy, 1) != 0) return kFail;
      break;
    }
  }
  // The first bend is exchanged for its copy in the same way. It has to happen before the offset
  // below, after which the copies no longer coincide with their sources.
  for (int f : Faces(made.Get())) {
    QZ_FACE_is_coincident_o_t co{};
    co.o_t_version = 2;
    int result = 0;
    if (TWFaceCoincidence(f, *firstBendFace, tw::kLinearTolerance, &co, &result) == QZ_ERROR_no_errors &&
        result == QZ_FACE_coi_same_c) {
      *firstBendFace = f;
      break;
    }
  }
  if (QZ_BODY_offset(made.Get(), offset, tw::kLinearTolerance, QZ_LOGICAL_false) != QZ_ERROR_no_errors) return kFail;
  // The anchor is not part of the sheet, so it is copied and offset by the same distance on its
  // own. Its surface is copied out because the one read belongs to this temporary sheet. The
  // neutral sheet goes to the caller after that, so every failure up to here leaves *sheet
  // untouched.
  CTWScratchBody anchorSheet;
  const QZ_tag_t anchorFaces[1] = {anchor};
  QZ_tag_t anchorCopy = 0;
  if (QZ_FACE_make_sheet_body(1, anchorFaces, anchorSheet.Out()) != QZ_ERROR_no_errors ||
      QZ_BODY_offset(anchorSheet.Get(), offset, tw::kLinearTolerance, QZ_LOGICAL_false) != QZ_ERROR_no_errors ||
      QZ_BODY_ask_first_face(anchorSheet.Get(), &anchorCopy) != QZ_ERROR_no_errors ||
      QZ_ENTITY_copy(SurfaceOf(anchorCopy), anchorSurface) != QZ_ERROR_no_errors)
    return kFail;
  *sheet = made.Release();
  return 0;
}

namespace {

// The offset from a bend face to its neutral layer along the face's normal (outwards from the
// material, so into it: negative).
double NeutralOffset(int props, double nf, double thickness) {
  // With thickness 2 and nf 0.4 an inner face moves by -0.8 and an outer face by -1.2. The two
  // distances add up to the thickness, so both sides of a bend arrive at the same layer.
  return (props & TWSMFABPropInner) ? -thickness * nf : thickness * (nf - 1);
}

// The new surface of a bend in the wanted state and its boundary curves: the start and end
// curves on the old surface, the far curve on the new one; radius is the folded radius of the
// layer the bend face lies on, length its developed length.
struct BendSweep {
  // Plain tags that own nothing. The caller puts them into holders even after a failed sweep,
  // because the boundary curves may exist by then.
  int startCurve = 0, endCurve = 0, isV = 0, side = 0, newSurface = 0, farCurve = 0;
};
int SweepBend(int bend, int anchorSurface, int startEdge, int endEdge, int developed, double radius, double length,
              double angle, bool outer, BendSweep *out) {
  // The boundary curves come first because both sweeps start from the start curve. The developed
  // sweep uses the length and the folded one the radius and angle; side is passed in and may be
  // changed by the sweep.
  if (TWSMGetDeformedFaceBoundaryCurves(bend, anchorSurface, startEdge, endEdge, &out->startCurve, &out->endCurve,
                                        &out->isV, &out->side) != 0)
    return kFail;
  return developed ? TWSMSweepDevelopedBendSurface(SurfaceOf(bend), anchorSurface, out->startCurve, length, &out->side,
                                                   &out->newSurface, &out->farCurve)
                   : TWSMSweepFoldedBendSurface(bend, anchorSurface, out->startCurve, radius, angle, outer, &out->side,
                                                &out->newSurface, &out->farCurve);
}

// A bend can be cut into several faces that share its id, and all of them have to be mapped with
// the same surfaces.
std::vector<int> PiecesOf(int sheet, const TWSMID &id) {
  std::vector<int> pieces;
  for (int f : Faces(sheet)) {
    TWSMID fid{};
    if (IsDeformBend(f) && ReadId(f, &fid) && SameId(fid, id)) pieces.push_back(f);
  }
  return pieces;
}

// The faces of the sheet that hang on the bend (their Face1Id is its id), carried after the new
// anchor onto the bend's new surface and end curves; the status.
int CarryFollowingFaces(int workSheet, const TWSMID &bendId, int newAnchor, const BendSweep &onLayer, int featureType,
                        unsigned computeVersion, TAG_LIST *followingSheets) {
  std::vector<int> following;
  for (int f : Faces(workSheet)) {
    TWSMID f1{};
    if (IsDeformed(f) && Face1Id(f, &f1) && SameId(f1, bendId)) following.push_back(f);
  }
  // A bend at the end of its chain has nothing hanging on it, which counts as success with no
  // sheets added.
  if (following.empty()) return 0;
  TAG_LIST follow;
  AddAll(&follow, following);
  // The old end curve and the new far curve are the same boundary before and after the rebuild,
  // and the walk carries the faces from one to the other. Mode 0 leaves the scale at 1 throughout.
  const TWSMFaceChainWalk walk{.mode = 0,
                               .scale = 1.0,
                               .anchorFace = newAnchor,
                               .anchorSurface = onLayer.newSurface,
                               .oldCurve = onLayer.endCurve,
                               .newCurve = onLayer.farCurve,
                               .referenceEdge = 0,
                               .featureType = featureType,
                               .computeVersion = computeVersion,
                               .out = followingSheets};
  return TWSMDevelopDeformedFaceChain(&follow, walk);
}

// The next bend of the segment on the region built so far: from the last rebuilt face *D along
// the Face2Id links to a bend still to rebuild, found again on the region through its id, with
// the edge it starts from. False when the links reach none.
bool NextBendOfSegment(const TAG_LIST &remaining, int workSheet, int *D, int *C, int *startEdge) {
  *C = 0;
  TWSMID next{};
  // Webs between bends are stepped over. With bend 1, web 2 and bend 3, D first moves from 1 to 2;
  // the link of 2 then names a bend still to rebuild, so C becomes 3 and D stays on 2.
  while (*D && IsDeformed(*D) && Face2Id(*D, &next) && !NullId(next)) {
    for (int f : remaining.to_vector()) {
      TWSMID fid{};
      if (ReadId(f, &fid) && SameId(fid, next)) {
        *C = f;
        break;
      }
    }
    if (*C) break;
    const std::vector<int> inSheet = FacesWithId(workSheet, next);
    // A link that leads to no face of the sheet, or back to D itself, ends the search, since going
    // on could not make progress.
    if (inSheet.empty() || inSheet.front() == *D) break;
    *D = inSheet.front();
  }
  if (!*C) return false;
  TWSMID id{};
  (void)ReadId(*C, &id);  // a failed read gives a null id, which names no piece
  // C was found as a face of the part. It is exchanged for its piece on the region, because the
  // carried copy has moved and the part's face has not.
  const std::vector<int> onSheet = PiecesOf(workSheet, id);
  if (onSheet.empty()) return false;
  *C = onSheet.front();
  *startEdge = CommonEdge(*C, *D);
  return true;
}

}  // namespace

// The first bend is searched before any sheet is made, because its side and nf decide the offset.
// It must share an edge with the anchor. firstBend has to come in as 0, since that value is tested
// to tell whether a bend was found.
int TWSMOffsetDeformedBendToNeutralLayer(int anchor, TAG_LIST *faces, double thickness, int *sheet, int *firstBend,
                                         int *startEdge, int *endEdge, int *anchorSurface) {
  TWSMID anchorId{};
  if (!ReadId(anchor, &anchorId)) return kFail;
  for (int f : faces->to_vector()) {
    TWSMID f1{};
    if (!IsDeformBend(f) || !Face1Id(f, &f1) || !SameId(f1, anchorId)) continue;
    if (const int e = CommonEdge(f, anchor)) {
      *firstBend = f;
      *startEdge = e;
      break;
    }
  }
  if (!*firstBend) return kFail;
  double radius = 0, nf = 0, angle = 0;
  int props = 0, kind = 0;
  if (!TWSMGetBendParams(*firstBend, &radius, &nf, &angle, &props, &kind)) return kFail;
  return TWSMMakeNeutralSheetOfDeformedFaces(anchor, faces, NeutralOffset(props, nf, thickness), sheet, firstBend,
                                             startEdge, endEdge, anchorSurface);
}

// Rebuilds one segment bend by bend: sweep the new surface, map the bend's pieces onto it, carry
// the following faces along, sew the result and merge it into the region. Bends further along are
// first carried in their old shape and are rebuilt on a later turn, starting from that carried
// copy.
int TWSMRebuildDeformedBendGroupBody(int anchor, int developed, double thickness, TAG_LIST *segmentGroup,
                                     TAG_LIST *segmentChain, int featureType, unsigned computeVersion,
                                     int *regionBody) {
  int sheetTag = 0, C = 0, startEdge = 0, endEdge = 0, anchorSurfaceTag = 0;
  if (const int s = TWSMOffsetDeformedBendToNeutralLayer(anchor, segmentChain, thickness, &sheetTag, &C, &startEdge,
                                                         &endEdge, &anchorSurfaceTag);
      s != 0)
    return s;
  CTWScratchBody working(sheetTag);
  int workSheet = working.Get();  // the neutral sheet, later the region built so far
  CTWScratchEntity anchorSurface(anchorSurfaceTag);
  int D = anchor;
  TAG_LIST remaining(*segmentGroup);
  CTWScratchBody region;
  // The segment's neutral layer is that of its first bend.
  double referenceRadius = 0, referenceNF = 0, referenceAngle = 0;
  int referenceProps = 0, referenceKind = 0;
  if (!TWSMGetBendParams(C, &referenceRadius, &referenceNF, &referenceAngle, &referenceProps, &referenceKind))
    return kFail;
  // Read once before the loop, since C changes with every turn while the sheet and the region stay
  // on the first bend's layer.
  const double referenceOffset = NeutralOffset(referenceProps, referenceNF, thickness);
  while (remaining.valid_count() > 0 && C && D) {
    TWSMID cId{};
    if (!ReadId(C, &cId)) return kFail;
    const std::vector<int> pieces = PiecesOf(workSheet, cId);
    if (pieces.empty()) break;
    // The end edge from the neutral sheet serves the first turn. It is cleared after each bend, so
    // later turns look it up on the region here.
    if (!endEdge) endEdge = EndEdgeOf(C);
    double R = 0, nf = 0, angle = 0;
    int props = 0, kind = 0;
    if (!TWSMGetBendParams(C, &R, &nf, &angle, &props, &kind)) return kFail;
    const bool outer = (props & TWSMFABPropOuter) != 0;
    // Empty from the second bend on. D then lies on the region, which is already at the neutral
    // layer, so its surface is copied without an offset.
    if (!anchorSurface) {
      QZ_tag_t copy = 0;
      if (QZ_ENTITY_copy(SurfaceOf(D), &copy) != QZ_ERROR_no_errors) return kFail;
      anchorSurface.Reset(copy);
    }
    // With thickness 2 and nf 0.4, an outer radius of 5 gives 5 - 1.2 = 3.8 and the inner radius
    // of 3 gives 3 + 0.8 = 3.8. The length is measured on that layer: a quarter turn gives about
    // 5.97.
    const double Rn = outer ? R - thickness * (1 - nf) : R + thickness * nf;
    const double L = Rn * angle;
    // A later bend on another neutral layer (another NF, or the other side) is rebuilt from a copy
    // of its pieces on its own layer, and the result is carried back onto the segment's layer.
    // The shift is the difference of the two layers' offsets from the face.
    const double shift = NeutralOffset(props, nf, thickness) - referenceOffset;
    const bool shifted = std::fabs(shift) > tw::kLinearTolerance;
    CTWScratchBody shiftedSheet;
    CTWScratchEntity shiftedAnchor;
    // In the plain case these stay the region's own face and edges. When shifted, the call below
    // takes them as input and returns their counterparts on the offset copy.
    int bend = C, bendStart = startEdge, bendEnd = endEdge;
    std::vector<int> bendPieces = pieces;
    if (shifted) {
      TAG_LIST list;
      AddAll(&list, pieces);
      int sheet = 0, surface = 0;
      if (TWSMMakeNeutralSheetOfDeformedFaces(D, &list, shift, &sheet, &bend, &bendStart, &bendEnd, &surface) != 0)
        return kFail;
      shiftedSheet.Reset(sheet);
      shiftedAnchor.Reset(surface);
      bendPieces = PiecesOf(sheet, cId);
    }
    BendSweep sweep;
    const int swept = SweepBend(bend, shifted ? shiftedAnchor.Get() : anchorSurface.Get(), bendStart, bendEnd,
                                developed, Rn, L, angle, outer, &sweep);
    // The holders take the results before the status is tested, so a sweep that failed halfway
    // still has its curves and surface freed.
    CTWScratchEntity startCurve(sweep.startCurve), endCurve(sweep.endCurve), newSurface(sweep.newSurface),
        farCurve(sweep.farCurve);
    if (swept != 0) return swept;
    const TWSMBendMapping m{static_cast<int>(SurfaceOf(bend)), sweep.newSurface, sweep.isV, sweep.startCurve,
                            sweep.farCurve, Rn, developed, sweep.side};
    TAG_LIST newSheets;
    for (int piece : bendPieces) {
      int sheet = 0;
      // When shifted, each mapped sheet is moved back by the opposite distance to meet the
      // region's layer. If one piece fails, the sheets made so far are deleted, as they are held
      // just in this list.
      if (TWSMMapDeformedFaceAcrossBend(m, piece, D, &sheet) != 0 ||
          (shifted && QZ_BODY_offset(sheet, -shift, tw::kLinearTolerance, QZ_LOGICAL_false) != QZ_ERROR_no_errors)) {
        if (sheet) newSheets.add(sheet);
        TWDeleteScratch(newSheets.count(), newSheets.to_vector().data());
        return kFail;
      }
      newSheets.add(sheet);
    }
    // The faces that follow hang on the segment's layer: so does the curve they are carried onto.
    BendSweep onLayer;
    CTWScratchEntity layerStart, layerEnd, layerSurface, layerFar;
    if (shifted) {
      // Back to the radius of the segment's layer: with inner radius 3, thickness 2 and nf 0.5 the
      // bend's own layer is at 4, and a shift of -0.2 gives 3.8, which is 3 + 2 * 0.4. The length
      // L stays that of the bend's own layer.
      const double layerRadius = outer ? Rn - shift : Rn + shift;
      const int s = SweepBend(C, anchorSurface.Get(), startEdge, endEdge, developed, layerRadius, L, angle, outer,
                              &onLayer);
      layerStart.Reset(onLayer.startCurve);
      layerEnd.Reset(onLayer.endCurve);
      layerSurface.Reset(onLayer.newSurface);
      layerFar.Reset(onLayer.farCurve);
      if (s != 0) {
        TWDeleteScratch(newSheets.count(), newSheets.to_vector().data());
        return s;
      }
    } else {
      // Same tags as the first sweep, which its holders already own. The layer holders stay empty
      // here, so nothing is freed twice.
      onLayer = sweep;
    }
    TAG_LIST followingSheets;
    if (const int s = CarryFollowingFaces(workSheet, cId, LastFace(newSheets[newSheets.count() - 1]), onLayer,
                                          featureType, computeVersion, &followingSheets);
        s != 0) {
      for (TAG_LIST *made : {&newSheets, &followingSheets})
        TWDeleteScratch(made->count(), made->to_vector().data());  // the segment gives no body
      return s;
    }
    const int lastAnchor = LastFace(newSheets[newSheets.count() - 1]);
    int piece = 0;
    if (TWSMUniteAndSewBodies(newSheets, followingSheets, &piece) != 0) return kFail;
    // The first piece starts the region. Later pieces hold rebuilt versions of faces that the
    // region already carries in their old shape, so they go through the replacing unite.
    if (!region) {
      region.Reset(piece);
    } else if (TWSMReplaceFacesBySMIDAndUnite(region.Get(), piece) != 0) {
      return kFail;
    }
    // Removes every face with this bend's id at once, since all its pieces were mapped together.
    // Each completed turn therefore shortens the list, and the loop ends.
    for (int f : remaining.to_vector()) {
      TWSMID fid{};
      if (ReadId(f, &fid) && SameId(fid, cId)) remaining.remove(f);
    }
    if (remaining.valid_count() == 0) break;
    // Several bends in the segment: go on from the region built so far.
    working.Reset();
    // The region takes over as the working sheet by tag alone; its holder keeps it. The old start
    // and end edge and the anchor surface belong to the previous layout and are cleared so that
    // they are found afresh.
    workSheet = region.Get();
    anchorSurface.Reset();
    startEdge = endEdge = 0;
    D = lastAnchor;
    // When the links reach no further bend, the region built so far is returned with success.
    // TWSMUpdateDeformedBends checks afterwards that each id of the chain is present in it.
    if (!NextBendOfSegment(remaining, workSheet, &D, &C, &startEdge)) break;
  }
  *regionBody = region.Release();
  return *regionBody ? 0 : kFail;
}

// Splits a group into segments that can each be rebuilt from one anchor, and unites their bodies
// at the end. It works on its own lists, which are emptied as faces are assigned to segments.
int TWSMRebuildDeformedBendGroup(int anchor, int developed, double thickness, TAG_LIST *groupFaces, TAG_LIST *chainFaces,
                                 int featureType, unsigned computeVersion, int *regionBody) {
  TAG_LIST remainingGroup(*groupFaces), remainingChain(*chainFaces);
  TWSMID anchorId{}, currentGroup{0, 0};
  if (!ReadId(anchor, &anchorId)) return kFail;
  int currentAnchor = anchor;
  TAG_LIST segments;
  while (remainingGroup.valid_count() > 0) {
    int m = 0;
    for (int f : remainingChain.to_vector()) {
      TWSMID f1{}, g{};
      if (!Face1Id(f, &f1) || !GroupId(f, &g)) return kFail;
      // A face that hangs on the given anchor starts a segment there and sets the current group.
      // Until that has happened currentGroup is null and the second rule cannot apply; afterwards
      // a face of the same group may start a segment from the face its own Face1 link names.
      if (SameId(f1, anchorId)) {
        currentGroup = g;
        currentAnchor = anchor;
        m = f;
        break;
      }
      if (!NullId(currentGroup) && SameId(g, currentGroup)) {
        const std::vector<int> candidates = FacesWithId(BodyOf(f), f1);
        // Several faces may carry the anchor's id. The one that borders this face is wanted, with
        // the first as the fallback.
        currentAnchor = candidates.empty() ? 0 : candidates.front();
        for (int c : candidates)
          if (TWSMIsFaceOfEntity(f, c)) {
            currentAnchor = c;
            break;
          }
        m = f;
        break;
      }
    }
    if (!m || !currentAnchor) return kFail;
    TAG_LIST segmentChain, segmentGroup;
    std::set<TWSMID, IdLess> seen;
    TWSMID id{};
    if (!ReadId(m, &id)) return kFail;
    // Follows the Face2 link of the first face of each id and takes every face with that id. The
    // set of ids stops a ring of links.
    while (!NullId(id) && !seen.count(id)) {
      seen.insert(id);
      const std::vector<int> faces = FacesWithId(BodyOf(m), id);
      if (faces.empty()) break;
      AddAll(&segmentChain, faces);
      if (!Face2Id(faces.front(), &id)) break;
    }
    for (int f : segmentChain.to_vector()) {
      // The segment's chain may run beyond the group: all of it is placed in the sheet, but just
      // the group's faces are rebuilt as bends. Taking the faces out of both lists keeps a later
      // segment from using them again.
      if (remainingGroup.find(f) >= 0) {
        segmentGroup.add(f);
        remainingGroup.remove(f);
      }
      remainingChain.remove(f);
    }
    int body = 0;
    if (const int s = TWSMRebuildDeformedBendGroupBody(currentAnchor, developed, thickness, &segmentGroup, &segmentChain,
                                                       featureType, computeVersion, &body);
        s != 0) {
      // The segments finished earlier are held just in this list, so they are deleted before the
      // failure is passed on.
      TWDeleteScratch(segments.count(), segments.to_vector().data());
      return s;
    }
    segments.add(body);
  }
  TAG_LIST none;
  return TWSMUniteAndSewBodies(segments, none, regionBody);
}

// ---- the update driver ----------------------------------------------------------------------

int TWSMUpdateDeformedBends(int *body, int developed, double thickness, TAG_LIST *bends, int thickenArgA,
                            int thickenArgB, int featureType, unsigned computeVersion) {
  // The thickness test is a negated comparison so that NaN is refused along with values that are
  // too small.
  if (!body || !bends || bends->valid_count() == 0 || !(thickness >= tw::kLinearTolerance)) return kBadArgument;
  std::vector<TWSMID> groups;
  for (int f : bends->to_vector()) {
    if (!IsDeformBend(f)) continue;
    int props = 0;
    if (TWSMGetSMProps(f, &props) != 0) return kFail;
    const bool isDeveloped = (props & TWSMFABPropUnfolded) != 0;
    // Bends already in the wanted state do not call for a rebuild. Each remaining group is noted
    // once, in the order met, so a request with nothing to change ends with success and an
    // untouched body.
    if (isDeveloped == (developed != 0)) continue;
    TWSMID g{};
    if (!GroupId(f, &g)) return kFail;
    bool known = false;
    for (const TWSMID &k : groups) known = known || SameId(k, g);
    if (!known) groups.push_back(g);
  }
  const int booleanVersion = TWGetBooleanVersionForFeature(&featureType, &computeVersion, 0);
  for (const TWSMID &g : groups) {
    TAG_LIST chain, group;
    int anchor = 0, anchored = 0;
    // The group is collected afresh from the current body on each turn, because uniting an earlier
    // group may have changed its faces. If a later group fails, the groups already united stay in
    // the body.
    if (const int s = TWSMCollectDeformedBendGroup(*body, g, &chain, &group, &anchor, &anchored); s != 0) return s;
    if (!anchor) return kFail;
    // A group rebuilt with an earlier one (the other layer of the same bend) is in its state now.
    bool done = true;
    for (int f : group.to_vector()) {
      int props = 0;
      if (TWSMGetSMProps(f, &props) != 0) return kFail;
      done = done && ((props & TWSMFABPropUnfolded) != 0) == (developed != 0);
    }
    if (done) continue;
    // The new state is written before the rebuild, so that the rebuilt faces carry it; a failed
    // rebuild puts the old state back.
    std::vector<int> marked;
    const auto restore = [&](int status) {
      for (int f : marked) (void)SetUnfoldedBit(f, !developed);  // best effort: the status already says it failed
      return status;
    };
    for (int f : group.to_vector()) {
      int twin = 0;
      if (!SetUnfoldedBit(f, developed)) return restore(kFail);
      marked.push_back(f);
      // A negative answer is a failure, while 0 in twin means that there is no face on the other
      // layer. A twin found is switched too, so that both sides of the bend carry the same state.
      if (TWSMFindCorrespondingFaceOnOtherLayer(f, &twin) < 0) return restore(kFail);
      if (twin) {
        if (!SetUnfoldedBit(twin, developed)) return restore(kFail);
        marked.push_back(twin);
      }
    }
    int regionTag = 0;
    if (const int s = TWSMRebuildDeformedBendGroup(anchor, developed, thickness, &group, &chain, featureType,
                                                   computeVersion, &regionTag);
        s != 0)
      return restore(s < 0 ? s : kFail);
    CTWScratchBody region(regionTag);
    // The region takes the place of every face of the chain in the part: a face it did not
    // rebuild would be lost from the part under a success.
    for (int f : chain.to_vector()) {
      TWSMID id{};
      if (!ReadId(f, &id) || FacesWithId(region.Get(), id).empty()) return restore(kFail);
    }
    if (const int s = TWSMThickenDeformBendSheet(region.Get(), *body, thickness, anchored, thickenArgA, thickenArgB); s != 0)
      return restore(s);
    if (const int s = TWSMRebuildDeformWebFaces(region.Get(), *body, thickness, featureType, static_cast<int>(computeVersion));
        s != 0)
      return restore(s);
    if (const int s = TWSMRebuildDeformBendBySweep(*body, thickness, &chain, featureType, static_cast<int>(computeVersion), 0);
        s < 0)
      return restore(s);
    // Joining at coincident faces is tried first. A bad-argument answer is taken to mean that this
    // way does not apply and leads to an ordinary boolean unite; any other negative answer ends
    // the update.
    const int united = TWSMUniteBodiesAtCoincidentFaces(*body, region.Get());
    if (united == kBadArgument) {
      QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
      options.function = QZ_boolean_unite_c;
      int n = 0;
      int *results = nullptr;
      const int tools[1] = {region.Get()};
      const int err = TW_QZ_BODY_boolean_by_version(*body, 1, tools, &options, booleanVersion, &n, &results);
      TWKernelArray<int> owned(results);
      if (err != 0 || (booleanVersion == 2 && n != 1)) return restore(kFail);
      // The older boolean can answer 0 having left nothing of the part: that is no unite.
      QZ_logical_t alive = QZ_LOGICAL_false;
      if (booleanVersion != 2 && (QZ_ENTITY_is(*body, &alive) != QZ_ERROR_no_errors || !alive)) return restore(kFail);
      // Boolean version 2 returns the united body in its result list, so the caller's tag is
      // replaced. With the other versions the part keeps its tag, which is why its existence is
      // checked instead.
      if (booleanVersion == 2) *body = owned[0];
    } else if (united < 0) {
      return restore(united);
    }
    region.Release();  // consumed by the unite
  }
  return 0;
}

// ---- the face-chain walker ---------------------------------------------------------------------

namespace {

bool OutwardNormal(int face, const TWPoint3 &p, TWVector3 *n) {
  const double at[3] = {p.x, p.y, p.z};
  double v[3];
  if (!TWGetFaceNormalAtPoint(face, at, v)) return false;
  *n = {v[0], v[1], v[2]};
  return true;
}

}  // namespace

// Finds the face's edge that lies on the curve and tests on which side of the curve the middle of
// the face's parameter box falls. With tangent (1,0,0) and normal (0,0,1) their cross product is
// (0,-1,0), so a middle at y = 1 gives side 1. The return value is 1 for an answer and 0 for none,
// unlike the status functions here.
int TWSMGetFaceSideOfCurve(int face, int surface, int curve, int *side) {
  TWPoint3 at{}, into{};
  bool found = false;
  for (int e : Edges(face)) {
    EdgeRead g;
    double mid[3];
    if (!ReadEdge(e, &g) || TWSMGetEdgeMidPoint(e, mid) != 0) continue;
    const TWPoint3 m{mid[0], mid[1], mid[2]};
    // The distances start at 1, well outside the tolerance. The midpoint is tested besides both
    // ends because a chord and an arc can share their ends without lying on each other.
    double d0 = 1, d1 = 1, dm = 1;
    if (!ClosestOnGeom(curve, g.start, nullptr, &d0) || !ClosestOnGeom(curve, g.end, nullptr, &d1) ||
        !ClosestOnGeom(curve, m, nullptr, &dm) || d0 > tw::kLinearTolerance || d1 > tw::kLinearTolerance || dm > tw::kLinearTolerance)
      continue;
    // The face's inside from this edge: towards the middle of its parameter box.
    double c[3];
    if (!TWSMGetFaceUVBoxCentrePoint(face, c)) return false;
    at = m;
    into = {c[0], c[1], c[2]};
    found = true;
    break;
  }
  if (!found) return 0;
  double t = 0;
  TWVector3 T{}, N{};
  TWPoint3 on{};
  if (!ClosestOnGeom(curve, at, &on, nullptr, &t) || !CurvePoint(curve, t, nullptr, &T) || !SurfaceNormal(surface, at, &N))
    return 0;
  *side = TWDot(into - at, TWCross(T, N)) < 0 ? 1 : 0;
  return 1;
}

// For each face, the outward normal is compared with the normal of its surface at the middle of
// its first edge, and the two signs are then compared. Dots of -1 and -1 agree, 1 and -1 do not.
// Each face is measured against its own surface, so the two may lie far apart.
int TWSMDoFaceSensesAgree(int a, int b, int sa, int sb, int *agree) {
  double signs[2];
  int k = 0;
  for (auto [face, surface] : {std::pair{a, sa}, std::pair{b, sb}}) {
    const std::vector<int> edges = Edges(face);
    double mid[3];
    if (edges.empty() || TWSMGetEdgeMidPoint(edges.front(), mid) != 0) return 0;
    const TWPoint3 m{mid[0], mid[1], mid[2]};
    TWVector3 n{}, s{};
    if (!OutwardNormal(face, m, &n) || !SurfaceNormal(surface, m, &s)) return 0;
    signs[k++] = TWDot(n, s);
  }
  *agree = (signs[0] > 0) == (signs[1] > 0) ? 1 : 0;
  return 1;
}

// Compares the direction from the curves' crossing to the edge's middle with the tangent of curveA
// there. If curveA runs along +x and crosses at the origin, an edge with its middle at (3,1,0) is
// ahead and one at (-3,1,0) is not.
int TWSMIsEdgeAheadOnCurve(int edge, int curveA, int curveB, int *ahead) {
  double x[3], mid[3];
  if (TWSMIntersectCurves(curveA, curveB, x) != 0 || TWSMGetEdgeMidPoint(edge, mid) != 0) return 0;
  const TWPoint3 X{x[0], x[1], x[2]};
  double t = 0;
  TWVector3 T{};
  if (!ClosestOnGeom(curveA, X, nullptr, nullptr, &t) || !CurvePoint(curveA, t, nullptr, &T)) return 0;
  *ahead = TWDot(TWUnitOrUnchanged(TWPoint3{mid[0], mid[1], mid[2]} - X), T) > 0 ? 1 : 0;
  return 1;
}

// The edge's copy is found by temporary index on the last face of each sheet. An old length of 10
// and a new one of 12 give a scale of 1.2 for the next group. An old edge of almost no length
// leaves the scale as it was, and a missing copy is an error.
int TWSMUpdateDevelopScaleFromEndEdge(int *edge, const TAG_LIST &sheets, TWSMFaceChainWalk *walk) {
  double oldLength = 0;
  int value = *edge, index = 0;
  if (TWSMGetEdgeLength(*edge, &oldLength) != 0) return kFail;
  if (TWSMGetSMTempIndex(*edge, &index)) value = index;
  for (int sheet : sheets.to_vector()) {
    for (int e : Edges(LastFace(sheet))) {
      if (!TWSMHasTemporarySMIndexAttributeValue(e, value)) continue;
      double newLength = 0;
      if (TWSMGetEdgeLength(e, &newLength) != 0) return kFail;
      if (oldLength > tw::kLinearTolerance) walk->scale = newLength / oldLength;
      if (TWVYIsLinearEdge(e)) *edge = e;  // a curved copy is no reference: the source edge stays
      return 0;
    }
  }
  return kFail;
}

// Carries a chain group by group: each group is placed against the current new curve, and its last
// face, surface and end curve then become the anchor of the next. The walk is taken by value, so
// the caller's copy stays as it was. Sheets made before a failure remain in its out list, and the
// callers here delete them.
int TWSMDevelopDeformedFaceChain(TAG_LIST *faces, TWSMFaceChainWalk w) {
  std::set<int> visited;
  std::vector<CTWScratchEntity> carriedOver;  // curves and surfaces one step hands to the next
  CTWScratchEntity previousPlacing;  // the turn that moved the last group, when it moved rigidly
  std::vector<int> group = faces->to_vector();
  while (!group.empty()) {
    QZ_INTERVAL_t iv{};
    TWPoint3 Pm{};
    TWVector3 N0{};
    // The anchor's outward normal at the middle of the new curve is the reference by which each
    // new sheet is turned to face the same way further down.
    if (QZ_CURVE_ask_interval(w.newCurve, &iv) != QZ_ERROR_no_errors ||
        !CurvePoint(w.newCurve, 0.5 * (iv.value[0] + iv.value[1]), &Pm) || !OutwardNormal(w.anchorFace, Pm, &N0))
      return kFail;
    int f = 0, startEdge = 0, endEdge = 0;
    for (int g : group) {
      TWSMID f1{}, f2{};
      if (!Face1Id(g, &f1) || !Face2Id(g, &f2)) return kFail;
      int start = 0, end = 0;
      for (int e : Edges(g)) {
        int o = 0;
        TWSMID oid{};
        if (!TWSMFindOtherFaceAcrossEdge(g, e, &o) || !ReadId(o, &oid)) continue;
        if (!start && SameId(oid, f1)) start = e;
        if (!end && !NullId(f2) && SameId(oid, f2)) end = e;
      }
      // One face with an edge to its Face1 neighbour stands for the whole group: its surface and
      // edges define the placement. The end edge may be 0, as on the last group of a chain.
      if (start) {
        f = g, startEdge = start, endEdge = end;
        break;
      }
    }
    if (!f) return kFail;
    const QZ_tag_t surface = SurfaceOf(f);
    int targetSide = 0;
    if (!TWSMGetFaceSideOfCurve(w.anchorFace, w.anchorSurface, w.newCurve, &targetSide)) targetSide = 0;
    int cs = 0, ce = 0, isV = 0, side = 0;
    if (TWSMGetDeformedFaceBoundaryCurves(f, 0, startEdge, endEdge, &cs, &ce, &isV, &side) != 0) return kFail;
    CTWScratchEntity startCurve(cs), endCurve(ce);
    int sense = 1;
    if (!TWSMDoFaceSensesAgree(f, w.anchorFace, static_cast<int>(surface), w.anchorSurface, &sense)) return kFail;
    int sideOnTarget = targetSide, ns = 0, newEnd = 0;
    CTWScratchEntity newSurface, newEndCurve, placing;
    // Between two straight curves a group can be moved as a rigid body, which keeps its geometry
    // exact. Otherwise each face has to be transferred onto the new surface.
    const bool rigid = IsStraight(w.oldCurve) && IsStraight(w.newCurve);
    if (rigid && previousPlacing) {
      // The group hangs on a group that moved rigidly: it moves by the same turn about the same
      // pivot. The old and new far edges cross at no point that turn keeps (and may not meet
      // within the new edge at all), so a turn found from them again would misplace the group.
      if (QZ_GEOM_transform(surface, previousPlacing.Get(), tw::kLinearTolerance, newSurface.Out()) != QZ_ERROR_no_errors ||
          QZ_GEOM_transform(ce, previousPlacing.Get(), tw::kLinearTolerance, newEndCurve.Out()) != QZ_ERROR_no_errors)
        return kFail;
      // The surface and end curve are turned by the same transform as the faces, so the next step
      // reads them in the new position. Moving the transform on lets a further straight group use
      // it again.
      ns = newSurface.Get(), newEnd = newEndCurve.Get();
      placing = std::move(previousPlacing);
    } else {
      const TWSMFaceSweepArgs args{static_cast<int>(surface), cs, ce, isV, side, w.mode, w.oldCurve, w.anchorSurface,
                                   w.newCurve};
      int transform = 0;
      if (TWSMSweepDevelopedFaceSurface(args, &sideOnTarget, &ns, &newEnd, &sense, &transform) != 0) return kFail;
      newSurface.Reset(ns), newEndCurve.Reset(newEnd), placing.Reset(transform);
    }
    int lastSheet = 0;
    TAG_LIST groupSheets;
    for (int g : group) {
      int sheet = 0;
      if (rigid) {
        // The rigid way needs a transform, either the previous one or one made by the sweep above;
        // without it there is nothing to move the copy by.
        if (!placing) return kFail;
        CTWScratchBody moved;
        const QZ_tag_t one[1] = {g};
        // The copy has to be tagged before it is transformed, because the tagging finds the source
        // by coincidence with the face still in place.
        if (QZ_FACE_make_sheet_body(1, one, moved.Out()) != QZ_ERROR_no_errors ||
            TagSheetCopies(moved.Get(), {g}) != 0)
          return kFail;
        for (int copy : Faces(moved.Get())) (void)KrMRemoveMoniker(copy, 1);  // a copy without a name is what is wanted
        if (QZ_BODY_transform(moved.Get(), placing.Get(), tw::kLinearTolerance) != QZ_ERROR_no_errors) return kFail;
        sheet = moved.Release();
      } else {
        const TWSMTransferTarget target{static_cast<int>(surface), cs,  isV,    side,         w.mode, 0, w.oldCurve,
                                        w.scale,                   ns,  w.newCurve, newEnd, sideOnTarget, sense};
        if (TWSMTransferFaceOntoTarget(g, target, w.featureType, w.computeVersion, &sheet) != 0) return kFail;
      }
      // Recorded at once, so that a failure on a later face still leaves this sheet in the
      // caller's list to be deleted.
      w.out->add(sheet);
      groupSheets.add(sheet);
      lastSheet = sheet;
      TWVector3 n{};
      const int last = LastFace(sheet);
      // A sheet that faces against the anchor is reversed. Otherwise the offset and thickening,
      // which follow the normal, would go to the other side at this face.
      if (last && OutwardNormal(last, Pm, &n) && TWDot(n, N0) < 0 && QZ_BODY_reverse_orientation(sheet) != QZ_ERROR_no_errors)
        return kFail;
    }
    // The whole group is marked before its neighbours are read, so pieces that border each other
    // are not taken for the next group.
    for (int g : group) visited.insert(g);
    // The group that follows: faces across the group's edges that name a face of it as Face1
    // and are named by it as Face2. A face met before ends the walk.
    std::vector<int> next;
    for (int g : group) {
      TWSMID gid{}, g2{};
      if (!ReadId(g, &gid) || !Face2Id(g, &g2) || NullId(g2)) continue;
      for (int n : Faces(g)) {
        TWSMID nid{}, n1{};
        if (visited.count(n) || !IsDeformed(n) || !ReadId(n, &nid) || !Face1Id(n, &n1)) continue;
        if (SameId(n1, gid) && SameId(nid, g2) && std::find(next.begin(), next.end(), n) == next.end()) next.push_back(n);
      }
    }
    if (next.empty()) break;
    int referenceEdge = endEdge;
    // Just the developing mode rescales, and just when another group follows. The scale and
    // reference edge then describe the edge on which that group starts.
    if (w.mode == 1 && endEdge && TWSMUpdateDevelopScaleFromEndEdge(&referenceEdge, groupSheets, &w) != 0)
      return kFail;
    w.anchorFace = LastFace(lastSheet);
    w.anchorSurface = ns;
    w.oldCurve = ce;
    w.newCurve = newEnd;
    w.referenceEdge = referenceEdge;
    // The walk holds plain tags. Moving the holders into this list keeps the curves and the
    // surface alive until the function returns; otherwise they would be freed at the end of this
    // turn while the next one uses them.
    carriedOver.push_back(std::move(endCurve));
    carriedOver.push_back(std::move(newSurface));
    carriedOver.push_back(std::move(newEndCurve));
    // After a group that was transferred instead of moved, the transform is cleared, so that a
    // later straight group finds its own turn.
    previousPlacing = rigid ? std::move(placing) : CTWScratchEntity{};
    group = next;
  }
  return 0;
}

// ---- development onto the flat ------------------------------------------------------------------

namespace {

// Bundles the arguments of one development for FindFlatEdge and the later steps. The lists are
// borrowed from the caller.
struct DevelopArgs {
  int body;
  double thickness;
  TAG_LIST *bends;
  TAG_LIST *unfolded;
  int thickenArgA, thickenArgB, featureType, useSlicer;
  unsigned computeVersion;
};

bool IsConeFace(int face) { return ClassOf(SurfaceOf(face)) == QZ_CLASS_cone; }

bool EdgeLayerIs(int edge, int layer) {
  const int face = TWSMGetLayerFaceOfEdge(edge);
  int l = 0;
  return face && TWSMGetSMLayer(face, &l) == 0 && l == layer;
}

// The flat edge of the unfolded bodies that stands for the anchor edge E.
int FindFlatEdge(const DevelopArgs &a, int A, int E, int g, const TWPoint3 &M, const TWVector3 &D, int layer,
                 int *flatFace) {
  // From kSlicerVersion on, with useSlicer set, the edge is looked up by the index of E and then
  // by that of the fourth edge of E's slicer loop. If neither gives an edge on the wanted layer,
  // geometry decides. The bodies are tried in order, and the first one that yields an edge ends
  // the search.
  TWSMID aId{};
  if (!ReadId(A, &aId)) return 0;
  for (int unfolded : a.unfolded->to_vector()) {
    if (a.computeVersion >= kSlicerVersion && a.useSlicer) {
      TAG_LIST indexed;
      if (TWSMFindEdgesWithSMTempIndex(unfolded, E, &indexed) == 0)
        for (int k : indexed.to_vector())
          if (EdgeLayerIs(k, layer)) {
            *flatFace = TWSMGetLayerFaceOfEdge(k);
            return k;
          }
      TAG_LIST loop;
      int fourth = 0;
      TWSMSlicerPoints points{};
      if (TWSMFindSlicerEdgeLoop(E, &loop, &fourth, &points) == 0 && fourth &&
          TWSMFindEdgesWithSMTempIndex(unfolded, fourth, &indexed) == 0)
        for (int k : indexed.to_vector())
          if (EdgeLayerIs(k, layer)) {
            *flatFace = TWSMGetLayerFaceOfEdge(k);
            return k;
          }
    }
    const bool cone = IsConeFace(A);
    // On a cone: an edge lying along the deformed face touches it with both ends, and each of its
    // neighbours in the loop with one, so the first edge touching with both ends is the flat edge;
    // one touching with one end only is taken when no edge of the body touches with both.
    int touching = 0, touchingFace = 0;
    for (int f : Faces(unfolded)) {
      TWSMID fid{};
      int l = 0;
      if (!TWSMHasSMBendAttribute(f, nullptr) || TWSMGetSMLayer(f, &l) != 0 || l != layer || !ReadId(f, &fid) ||
          !SameId(fid, aId))
        continue;
      for (int k : Edges(f)) {
        EdgeRead er;
        if (!ReadEdge(k, &er)) continue;
        TWPoint3 p[2] = {er.start, er.end};
        QZ_tag_t v[2] = {0, 0};
        double mid[3];
        // An edge without vertices has no ends to test, so its midpoint stands for both.
        if (QZ_EDGE_ask_vertices(k, v) != QZ_ERROR_no_errors || !v[0]) {
          if (TWSMGetEdgeMidPoint(k, mid) != 0) continue;
          p[0] = p[1] = {mid[0], mid[1], mid[2]};
        }
        bool hit = false;
        if (cone) {
          const bool first = TWSMGetDistanceFromPointToTopol(p[0], g) < tw::kLinearTolerance;
          const bool second = TWSMGetDistanceFromPointToTopol(p[1], g) < tw::kLinearTolerance;
          hit = first && second;
          if (!hit && (first || second) && !touching) touching = k, touchingFace = f;
        } else {
          double foot[3];
          // Both ends must project onto M on the line through M along D, which means the edge lies
          // in the plane through M square to D. With M at the origin and D along x, ends (0,0,5)
          // and (0,7,9) match, while (2,0,5) lands at (2,0,0) and does not.
          hit = true;
          for (const TWPoint3 &q : p) {
            TWSMProjectPointOnLine(q, M, D, foot);  // only the foot is wanted, not the distance
            hit = hit && TWDistance(TWPoint3{foot[0], foot[1], foot[2]}, M) < tw::kLinearTolerance;
          }
        }
        if (hit) {
          *flatFace = f;
          return k;
        }
      }
    }
    if (touching) {
      *flatFace = touchingFace;
      return touching;
    }
  }
  return 0;
}

// The old index is removed before the new one is written, so a lookup by the old value no longer
// finds the entity. Passing an entity's own tag makes its copies lead back to it.
int Reindex(int entity, int value) {
  if (!TWSMRemoveSMTempIndex(entity)) return kFail;
  return TWSMPutTemporarySMIndexAttribute(entity, value) == 0 ? 0 : kFail;
}

}  // namespace

int TWSMDevelopDeformedBend(int body, double thickness, TAG_LIST *bends, TAG_LIST *bendBodies, const TWSMID &id,
                            int thickenArgA, int featureType, int useSlicer, unsigned computeVersion, int thickenArgB,
                            TAG_LIST *out) {
  if (!bends || !bendBodies || !out) return kBadArgument;
  const DevelopArgs a{body, thickness, bends, bendBodies, thickenArgA, thickenArgB, featureType, useSlicer,
                      computeVersion};
  const std::vector<int> deformed = FacesWithId(a.body, id);
  // An id without faces in the body is not an error: nothing is added and the call succeeds.
  if (deformed.empty()) return 0;
  int A = 0, E = 0, g = 0;
  const auto search = [&](const std::vector<int> &candidates) {
    for (int f : candidates)
      for (int d : deformed)
        if (TWSMIsFaceOfEntity(d, f)) {
          A = f, g = d, E = CommonEdge(f, d);
          return;
        }
  };
  search(a.bends->to_vector());
  // The given bend may be just one of several faces with its id. When it gave no common edge, the
  // other faces with that id are searched too.
  if (!E && a.bends->valid_count() == 1) {
    TWSMID bendId{};
    if (ReadId(a.bends->to_vector().front(), &bendId)) search(FacesWithId(a.body, bendId));
  }
  if (!A || !E) return kFail;
  int layer = 0, props = 0;
  double nf = 0;
  if (TWSMGetSMLayer(A, &layer) != 0 || TWSMGetSMProps(A, &props) != 0 || !TWSMGetBendNF(A, &nf)) return kFail;
  // The distance is positive and is negated where the sheets are offset. Thickness 2 and nf 0.4
  // give 1.2 from an outer face and 0.8 from an inner one.
  const double dist = (props & TWSMFABPropOuter) ? a.thickness * (1 - nf) : a.thickness * nf;
  double mid[3], n[3], t[3];
  if (TWSMGetEdgeMidPoint(E, mid) != 0 || !TWGetFaceNormalAtPoint(A, mid, n)) return kFail;
  const TWPoint3 M{mid[0], mid[1], mid[2]};
  if (TWSMGetEdgeTangentAtPoint(E, M, t) != 0) return kFail;
  // Lies in the face at M and points across the edge. FindFlatEdge uses it to recognise the flat
  // edge at the same place along the face.
  const TWVector3 D = TWCross(TWVector3{n[0], n[1], n[2]}, TWVector3{t[0], t[1], t[2]});
  int flatFace = 0;
  const int K = FindFlatEdge(a, A, E, g, M, D, layer, &flatFace);
  if (!K || !flatFace) return kFail;
  // Written before the sheet is made, because the copy inherits it; Kp is found on the offset
  // sheet by this value.
  if (Reindex(K, K) != 0) return kFail;
  CTWScratchBody flat;
  const QZ_tag_t flatFaces[1] = {flatFace};
  if (QZ_FACE_make_sheet_body(1, flatFaces, flat.Out()) != QZ_ERROR_no_errors ||
      TagSheetCopies(flat.Get(), {flatFace}) != 0 ||
      QZ_BODY_offset(flat.Get(), -dist, tw::kLinearTolerance, QZ_LOGICAL_false) != QZ_ERROR_no_errors)
    return kFail;
  const int flatNeutral = LastFace(flat.Get());
  int Kp = 0;
  for (int e : Edges(flat.Get()))
    if (TWSMHasTemporarySMIndexAttributeValue(e, K)) Kp = e;
  if (!flatNeutral || !Kp) return kFail;

  // The chain of deformed faces, each id once.
  TAG_LIST chain;
  std::set<TWSMID, IdLess> seen{id};
  std::vector<int> current = deformed;
  while (!current.empty()) {
    AddAll(&chain, current);
    TWSMID next{};
    // An unreadable link ends the chain here in the same way as a null one or an id already met.
    if (!Face2Id(current.front(), &next) || NullId(next) || seen.count(next)) break;
    seen.insert(next);
    current = FacesWithId(a.body, next);
  }
  // The bend A goes first, so that the copied sheet includes the side from which the chain starts.
  // Every chain face and edge is then indexed by its own tag before the copy is made, which
  // replaces indexes left by earlier steps.
  std::vector<int> faces{A};
  for (int f : chain.to_vector()) {
    faces.push_back(f);
    if (Reindex(f, f) != 0) return kFail;
    for (int e : Edges(f)) {
      if (Reindex(e, e) != 0) return kFail;
      if (TWSMIsClosedCircleEdgeOfDeformWeb(e) && TWSMPutMapCurveAttribute(e, 3) != 0) return kFail;
      if (TWSMFindDeformWebEdgeCornerVertex(e) && TWSMPutMapCurveAttribute(e, 1) != 0) return kFail;
    }
  }
  if (Reindex(E, E) != 0) return kFail;
  CTWScratchBody neutral;
  if (TaggedSheetOfFaces(faces, &neutral) != 0) return kFail;
  if (QZ_BODY_offset(neutral.Get(), -dist, tw::kLinearTolerance, QZ_LOGICAL_false) != QZ_ERROR_no_errors) return kFail;
  TAG_LIST leading;
  int Ep = 0;
  for (int f : Faces(neutral.Get())) {
    TWSMID fid{};
    // The copy of A is part of this sheet as well. The id test leaves it out, so that the walk
    // starts with the deformed faces alone.
    if (!ReadId(f, &fid) || !SameId(fid, id)) continue;
    leading.add(f);
    for (int e : Edges(f))
      if (!Ep && TWSMHasTemporarySMIndexAttributeValue(e, E)) Ep = e;
  }
  QZ_tag_t curveE = 0, curveK = 0;
  if (!Ep || QZ_EDGE_ask_curve(Ep, &curveE) != QZ_ERROR_no_errors || QZ_EDGE_ask_curve(Kp, &curveK) != QZ_ERROR_no_errors)
    return kFail;
  TAG_LIST developed;
  // The walk carries the chain from the neutral copy of E to the neutral copy of the flat edge K.
  // Mode 1 lets the scale be updated from group to group. The flat edge is the reference when it
  // is straight, otherwise the copy of E is.
  const TWSMFaceChainWalk walk{1,         1.0,   flatNeutral,   static_cast<int>(SurfaceOf(flatNeutral)),
                               static_cast<int>(curveE), static_cast<int>(curveK), TWVYIsLinearEdge(Kp) ? Kp : Ep,
                               a.featureType, a.computeVersion, &developed};
  const int walked = TWSMDevelopDeformedFaceChain(&leading, walk);
  // Freed just after the walk, which reads its faces and the curve of Ep. The developed sheets are
  // bodies of their own.
  neutral.Reset();
  if (walked != 0) {
    TWDeleteScratch(developed.count(), developed.to_vector().data());
    return kFail;
  }
  TAG_LIST none;
  int pieceTag = 0;
  if (TWSMUniteAndSewBodies(none, developed, &pieceTag) != 0) return kFail;
  CTWScratchBody piece(pieceTag);
  std::vector<int> fromE;
  // These edges are collected before the thickening, while the index of E still marks the piece's
  // edges at the joint.
  for (int e : Edges(piece.Get()))
    if (TWSMHasTemporarySMIndexAttributeValue(e, E)) fromE.push_back(e);
  if (const int s = TWSMThickenDeformBendSheet(piece.Get(), a.body, a.thickness, A, a.thickenArgA, a.thickenArgB); s != 0)
    return s;
  if (const int s = TWSMRebuildDeformWebFaces(piece.Get(), a.body, a.thickness, a.featureType,
                                              static_cast<int>(a.computeVersion));
      s != 0)
    return s;
  if (const int s = TWSMRebuildDeformBendBySweep(a.body, a.thickness, &chain, a.featureType,
                                                 static_cast<int>(a.computeVersion), 0);
      s != 0)
    return s;
  // Thickening and rebuilding may have removed some of these edges, so each tag is checked first.
  // The remaining ones take the index K, the same as on the flat edge they stand for, so the joint
  // can be found by one value on both bodies.
  for (int e : fromE)
    if (ClassOf(e) == QZ_CLASS_edge && Reindex(e, K) != 0) return kFail;
  out->add(piece.Release());
  return 0;
}

// Develops the ids in order into a list that is emptied first. A negative status stops the run,
// and the pieces already made stay in the list for the caller.
int TWSMDevelopDeformedBends(int body, double thickness, TAG_LIST *bends, TAG_LIST *bendBodies, TWSMIDArray *ids,
                             int thickenArgA, int featureType, int useSlicer, unsigned computeVersion, int thickenArgB,
                             TAG_LIST *out) {
  if (!bends || !bendBodies || !ids || !out) return kBadArgument;
  out->purge();
  for (int i = 0; i < ids->GetSize(); ++i)
    if (const int s = TWSMDevelopDeformedBend(body, thickness, bends, bendBodies, *ids->ElementAt(i), thickenArgA,
                                              featureType, useSlicer, computeVersion, thickenArgB, out);
        s < 0)
      return s;
  return 0;
}
