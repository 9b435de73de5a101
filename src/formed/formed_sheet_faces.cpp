/*
 * Answers which sheet faces a profile or a tool meets, and writes or reads the attributes that tie
 * formed faces to their layer. The searches start from kernel ranges and then filter faces by
 * their sheet-metal attributes; the tool searches share one template and differ in the filter and
 * the distance they pass. Twins across the thickness come from the other-layer finders, so the
 * pairing functions depend on layers and ids already being on the faces. Outputs are kernel tags,
 * and 0 stands for no face throughout.
 */
#include "formed/formed_sheet_faces.h"

#include <qz/qz.h>

#include <algorithm>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "diagnostics/debug_body_save.h"
#include "formed/gusset_faces.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "moniker/sm_finders.h"
#include "moniker/sync_attributes.h"
#include "sheetmetal/fab_attribute.h"
#include "sheetmetal/kernel_error_report.h"
#include "sheetmetal/sm_distances.h"
#include "sheetmetal/sm_face_bend.h"

namespace {

// The result is tested before the distance, because a range that found nothing has no distance to
// trust.
bool Touches(const QZ_range_r_t &range) {
  return range.result == QZ_range_result_found_c && range.distance <= tw::kLinearTolerance;
}

QZ_range_o_t ProfileRangeOptions() { return TWSMMinimumRangeOptions(QZ_range_bound_none_c, 0.0); }

// A kernel failure of the profile-face search, reported with the routine's name.
int Reported(int err) {
  if (err) TW_REPORT_VY_ERROR(err);
  return err;
}

// The nearest candidate to the edge when it touches one; 0 in *face otherwise.
int NearestTouchingCandidate(const std::vector<int> &candidates, int edge, int *face) {
  *face = 0;
  const QZ_range_o_t options = ProfileRangeOptions();
  double best = 0.0;
  for (int c : candidates) {
    QZ_range_r_t range{};
    if (int err = QZ_TOPOL_range(c, edge, &options, &range)) return err;
    // The strict comparison keeps the earlier candidate on a tie, so two faces both at distance 0
    // resolve to the one listed first.
    if (Touches(range) && (!*face || range.distance < best)) *face = c, best = range.distance;
  }
  return 0;
}

bool IsSheetFace(int face) {
  return !TWSMHasSMBendAttribute(face, nullptr) &&
         (TWSMHasSMFaceAttribute(face, nullptr) || TWSMHasSMDeformFaceAttribute(face, nullptr));
}

bool HasBend(int face) {
  return TWSMHasSMBendAttribute(face, nullptr) || TWSMHasSMDeformBendAttribute(face, nullptr);
}

// The part faces the tool touches, in the order of the ranges: a face itself, or each face of a
// touched edge; accept decides which are taken.
template <typename Accept>
int TouchedPartFaces(int part, int tool, Accept accept, std::vector<int> *faces, double within = tw::kLinearTolerance) {
  // The loop below stops at the first range beyond the limit, so it relies on the nearest ranges
  // coming first; a nearer one after that point would be missed.
  QZ_range_o_t options = TWSMMinimumRangeOptions(QZ_range_bound_none_c, 0.0);
  options.o_t_version = 2;
  TWKernelArray<QZ_range_r_t> ranges;
  if (int err = QZ_TOPOL_range_local(part, tool, &options, ranges.count_out(), ranges.out())) return err;
  const int n = ranges.count();
  for (int i = 0; i < n && ranges[i].distance <= within; ++i) {
    // End 0 lies on the part because the part is the first argument of the range call; end 1 would
    // be on the tool.
    const int entity = ranges[i].end[0].entity;
    QZ_class_t klass = 0;
    // An entity whose class cannot be asked is passed over rather than failing the search. A class
    // other than face or edge leaves the list of faces empty, so a touched vertex adds nothing.
    if (!entity || QZ_ENTITY_ask_class(entity, &klass)) continue;
    std::vector<int> around;
    if (klass == QZ_CLASS_face) {
      around.push_back(entity);
    } else if (klass == QZ_CLASS_edge) {
      TAG_LIST edgeFaces;
      if (!query_topology(entity, QZ_CLASS_face, &edgeFaces)) continue;
      around = edgeFaces.to_vector();
    }
    // Two ranges may lead to the same face, for instance through two of its edges; the search in
    // the result keeps it once, at the place of its first touch.
    for (int f : around)
      if (accept(f) && std::find(faces->begin(), faces->end(), f) == faces->end()) faces->push_back(f);
  }
  return 0;
}

}  // namespace

// The first profile edge proposes the nearest touching face and the remaining edges must confirm
// it. Both outputs stay unwritten until the holder and a planar face across from it are known.
int KrMGetSmetalTopAndBottomFaces(int part, int profile, double, int *face, int *otherFace) {
  if (!face || !otherFace) return TW_E_INVALIDARG;
  TWKernelArray<int> faces, edges;
  if (int err = Reported(QZ_BODY_ask_faces(part, faces.count_out(), faces.out()))) return err;
  if (int err = Reported(QZ_BODY_ask_edges(profile, edges.count_out(), edges.out()))) return err;
  std::vector<int> candidates;
  for (int f : faces)
    if (TWSMIsValidPlanarSMFace(f, nullptr) == 1) candidates.push_back(f);
  if (candidates.empty() || edges.count() == 0) return kKrMFormedFaceNotFound;

  const QZ_range_o_t options = ProfileRangeOptions();
  int holder = 0;
  // Each pass either settles on a holder or removes one candidate, so the loop ends. Once no
  // candidate is left, the nearest search answers 0 and the function returns 914.
  while (!holder) {
    int nearest = 0;
    if (int err = Reported(NearestTouchingCandidate(candidates, edges[0], &nearest))) return err;
    if (!nearest) return kKrMFormedFaceNotFound;
    holder = nearest;
    for (int i = 1; i < edges.count() && holder; ++i) {
      QZ_range_r_t range{};
      if (int err = Reported(QZ_TOPOL_range(nearest, edges[i], &options, &range))) return err;
      if (!Touches(range)) holder = 0;
    }
    // One edge off the face: the face is no holder, the search goes on with the others.
    if (!holder) candidates.erase(std::find(candidates.begin(), candidates.end(), nearest));
  }
  int other = 0;
  // Any nonzero answer of the finder, positive ones included, is handed straight to the caller.
  if (int status = TWSMFindOtherLayerFace(holder, part, &other)) return status;
  if (!TWVYIsPlanar(other)) return kKrMFormedFaceNotFound;
  *face = holder;
  *otherFace = other;
  return 0;
}

// The lists are emptied only after a sheet face was found touched, so on 914 they keep their old
// contents. A return of 0 can still leave them empty, when no touched face has a planar partner.
int KrMFindTouchedSheetFacePairs(int part, int tool, double, TAG_LIST *faces, TAG_LIST *otherFaces) {
  if (!faces || !otherFaces) return TW_E_INVALIDARG;
  std::vector<int> touched;
  if (int err = TouchedPartFaces(part, tool, IsSheetFace, &touched)) return err;
  if (touched.empty()) return kKrMFormedFaceNotFound;
  faces->purge();
  otherFaces->purge();
  for (int f : touched) {
    int other = 0;
    if (TWSMFindOtherLayerFace(f, part, &other) != 0) continue;
    // Both lists grow together, so entry i of one is always the partner of entry i of the other.
    if (TWVYIsPlanar(f) && TWVYIsPlanar(other)) faces->add_no_check(f), otherFaces->add_no_check(other);
  }
  return 0;
}

// The clearance takes the place of the touching tolerance, and the limit itself counts as too
// close: with a clearance of 0.002, a bend at 0.002 gives 914 and one at 0.0021 gives 0.
int KrMCheckToolClearOfBends(int tool, int part, double clearance) {
  std::vector<int> bends;
  if (int err = TouchedPartFaces(part, tool, HasBend, &bends, clearance)) return err;
  return bends.empty() ? 0 : kKrMFormedFaceNotFound;
}

int KrMFindCommonEdgesOfFaceLists(const TAG_LIST *facesA, const TAG_LIST *facesB, TAG_LIST *edges) {
  if (!facesA || !facesB || !edges) return TW_E_INVALIDARG;
  edges->purge();
  return FindCommonEdges(*facesA, *facesB, edges);
}

// Rounds are handled one by one and nothing is undone: when one fails, those before it keep their
// new attributes. An empty list gives 0.
int TWSMPlaceSMAttrOnDeformRounds(const TAG_LIST *roundFaces, unsigned char acceptBends) {
  if (!roundFaces) return TW_E_INVALIDARG;
  int status = 0;
  for (int round : roundFaces->to_vector()) {
    TAG_LIST around;
    if (!query_topology(round, QZ_CLASS_face, &around)) return TW_E_FAIL;
    int neighbour = 0;
    for (int f : around.to_vector()) {
      const bool sheet = TWSMHasSMDeformFaceAttribute(f, nullptr) || TWSMHasSMFaceAttribute(f, nullptr);
      if (sheet || (acceptBends && HasBend(f))) {
        neighbour = f;
        break;
      }
    }
    int body = 0;
    // The save comes before the neighbour test, so it is also attempted for a round that then
    // fails for want of a neighbour.
    if (QZ_FACE_ask_body(round, &body) == 0) TW_BODY_save_to_file(body, "dimprndattr");
    if (!neighbour) return TW_E_FAIL;
    int layer = 0;
    status = TWSMGetSMLayer(neighbour, &layer);
    if (status < 0) return status;
    int a = 0;
    const PartOutcome placed = TWSMPlaceSMDeformFaceAttribute(round, &a);
    if (!placed.Success()) return placed.GetStatus();
    const TWSMID none = TWSMNullSMID();
    if (TWSMFABAttrSetId(&a, &none, 1) || TWSMFABAttrSetOtherId(&a, &none, 1) || TWSMFABAttrSetLayer(&a, layer, 0))
      return TW_E_FAIL;
  }
  return status;
}

namespace {

// A failed layer query reads as layer 0, which is neither 1 nor 2, so the map builder leaves such
// a face out.
int LayerOf(int face) {
  int layer = 0;
  return TWSMGetSMLayer(face, &layer) < 0 ? 0 : layer;
}

// The faces beside the face that are neither in the list nor across the thickness.
TWSMFaceSet NeighbourKey(int face, const std::vector<int> &list) {
  TWSMFaceSet key;
  TAG_LIST around;
  if (!query_topology(face, QZ_CLASS_face, &around)) return key;
  for (int f : around.to_vector())
    if (std::find(list.begin(), list.end(), f) == list.end() && !TWSMIsThicknessFace(f)) key.insert(f);
  return key;
}

}  // namespace

// Pairs in two passes: first faces with exactly one direct twin, then the remaining ones by
// comparing neighbourhoods. The map is not cleared, so entries already in it stay unless the same
// key is written again.
int KrMBuildDeformLayerFaceMap(int part, int featureId, std::map<TWSMFaceSet, TWSMFaceSet> *map) {
  if (!map) return TW_E_INVALIDARG;
  TAG_LIST featureFaces;
  int status = KrMMNKRGetAllFacesOfFeatureWithOid(part, featureId, &featureFaces);
  if (status < 0) return status;
  std::vector<int> l1, l2;
  for (int f : featureFaces.to_vector()) {
    const int layer = LayerOf(f);
    if (layer == 1) l1.push_back(f);
    if (layer == 2) l2.push_back(f);
  }
  // Direct twins first.
  for (size_t i = 0; i < l1.size();) {
    TAG_LIST twins;
    status = TWSMGetOtherLayerFaces(l1[i], &twins).GetStatus();
    if (status < 0) return status;
    const std::vector<int> g = twins.to_vector();
    if (g.size() == 1) {
      (*map)[{l1[i]}] = {g.front()};
      l1.erase(l1.begin() + static_cast<long>(i));
      l2.erase(std::remove(l2.begin(), l2.end(), g.front()), l2.end());
    } else {
      ++i;
    }
  }
  // The rest by their neighbours: a layer-1 face whose neighbours' twins are exactly the
  // neighbours of a layer-2 face is paired with it.
  std::map<int, TWSMFaceSet> keys1, keys2;
  // The keys are built after the direct pairs left the lists, so paired faces count as neighbours
  // while unpaired ones do not. Example: unpaired 11 borders 10, whose twin is 20; the set across
  // is {20}, and an unpaired layer-2 face 21 with the key {20} becomes its partner.
  for (int f : l1) keys1[f] = NeighbourKey(f, l1);
  for (int f : l2) keys2[f] = NeighbourKey(f, l2);
  for (const auto &[f1, neighbours] : keys1) {
    TWSMFaceSet across;
    for (int n : neighbours) {
      TAG_LIST twins;
      status = TWSMGetOtherLayerFaces(n, &twins).GetStatus();
      // A neighbour without exactly one valid twin is left out of the set. A negative status does
      // not stop the loop here, but the last one received becomes the return value.
      if (status == 0 && twins.valid_count() == 1) across.insert(twins.to_vector().front());
    }
    auto match = std::find_if(keys2.begin(), keys2.end(), [&](const auto &entry) { return entry.second == across; });
    if (match != keys2.end()) {
      (*map)[{f1}] = {match->first};
      // Removing the matched key keeps a layer-2 face from being paired twice and leaves only the
      // unmatched ones for the {0} entry.
      keys2.erase(match);
    } else {
      (*map)[{f1}] = {0};
    }
  }
  TWSMFaceSet left;
  for (const auto &entry : keys2) left.insert(entry.first);
  if (!left.empty()) (*map)[{0}] = left;
  return status;
}

int KrMPairDeformFaces(int body, int faceA, int layerA, int faceB, int layerB) {
  int a = 0, b = 0;
  const PartOutcome placedB = TWSMPlaceSMDeformFaceAttribute(faceB, &b);
  if (!placedB.Success()) return placedB.GetStatus();
  const PartOutcome placedA = TWSMPlaceSMDeformFaceAttribute(faceA, &a);
  if (!placedA.Success()) return placedA.GetStatus();
  // A fresh attribute carries the null id, which would pair with nothing.
  TWSMID idA{}, idB{};
  // The id maker answers true on success while the setters answer nonzero on failure, hence the
  // mixed negations. The ids are crossed, so each face names the other; a failure midway leaves
  // the earlier writes in place.
  if (!TWGetNewSMIDForBody(body, &idA) || !TWGetNewSMIDForBody(body, &idB) || TWSMFABAttrSetId(&a, &idA, 1) ||
      TWSMFABAttrSetId(&b, &idB, 1) || TWSMFABAttrSetOtherId(&a, &idB, 1) || TWSMFABAttrSetOtherId(&b, &idA, 1) ||
      TWSMFABAttrSetLayer(&a, layerA, 0) || TWSMFABAttrSetLayer(&b, layerB, 0))
    return TW_E_FAIL;
  return 0;
}
