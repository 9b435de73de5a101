// Closed corners edited without history: a closed corner is a toolkit feature of the part. Its
// gap is kept by two distance relations; removing it keeps a sheet copy of its faces and, for a
// circular relief, cuts the closure away at its bends; re-creating it runs the close-corner
// driver again in history-free mode with the values the feature information stored.
#include "bendedit/history_free_corners.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/common.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "bendedit/bend_removal.h"
#include "bendedit/closed_corner_removal.h"
#include "bendedit/connector_geometry.h"
#include "closecorner/closed_corner_recognition.h"
#include "closecorner/corner_geometry.h"
#include "closecorner/corner_small_queries.h"
#include "closecorner/corner_toolbox.h"
#include "closecorner/corner_topology.h"
#include "closecorner/services.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "moniker/sync_data.h"
#include "relations/grl_features.h"
#include "relations/grl_frame.h"
#include "relations/grl_plates.h"
#include "relations/grl_relations.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/closed_corner_faces.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/feature_codes.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/three_bend_corner_faces.h"
#include "unfold/twin_distance.h"

namespace {

// Tested against the sheet-metal properties in IsOuterBend, to tell a bend's outer face from its
// inner one.
constexpr int kOuterLayerBit = 0x4;
// The toolkit's distance relation between a plane and a line.
constexpr int kDistanceRelation = 0;
// What the thickness query answers for a face it could not measure.
constexpr double kUnmeasured = 1e5;

// Hands the code back so that a caller can trace and return in one comma expression; where the
// code comes from the kernel, the caller returns TW_E_FAIL in its place.
int Trace(int code, int line, const char *function) {
  TWTraceError(0, 0, code, nullptr, __FILE__, line, function);
  return code;
}

// Reports the toolkit's own result and folds it into TW_E_FAIL, so that callers testing for a
// negative status see toolkit failures as well.
int GrlFailure(int result, int line, const char *function) {
  TWGRLReport(result, __FILE__, line, function);
  return TW_E_FAIL;
}

bool IsLayer(int f) { return TWSMHasSMLayerFaceAttribute(f, nullptr) != 0; }
bool IsSMFace(int f) { return TWSMHasSMFaceAttribute(f, nullptr) != 0; }
bool Adjacent(int a, int b) { return TWSMIsFaceOfEntity(a, b) != 0; }
// A cut can delete faces whose tags are still held in a list. Such a tag no longer answers the
// class query, so this is asked before a stored face is used again; 0 counts as dead.
bool Alive(int tag) {
  QZ_class_t k = 0;
  return tag && QZ_ENTITY_ask_class(tag, &k) == QZ_ERROR_no_errors;
}

// A bend has a face on both layers, and asking for the outer bit makes it count once. A face whose
// properties cannot be read is not taken as a bend.
bool IsOuterBend(int f) {
  int props = 0;
  return TWSMHasSMBendAttribute(f, nullptr) && TWSMGetSMProps(f, &props) == 0 && (props & kOuterLayerBit);
}

// The feature type of older records read as the current one.
int CurrentFeatureType(int type) {
  // Example: a stored type of kThreeBendCornerFeature + kOlderCornerFeatureOffset comes back as
  // kThreeBendCornerFeature, while a type that matches neither shifted value passes through
  // unchanged. Callers can then compare with the current constants alone.
  return type == kTwoBendCornerFeature + kOlderCornerFeatureOffset ||
                 type == kThreeBendCornerFeature + kOlderCornerFeatureOffset
             ? type - kOlderCornerFeatureOffset
             : type;
}

// The first edge of the faces (in order) that holds feature information.
bool FindFeatureInfo(const std::vector<int> &faces, TWSMCornerFeatureInfo *info) {
  // The first hit ends the search, so the order of the faces decides which record is used when
  // several edges hold one. On false the info must not be read.
  for (int f : faces)
    for (int e : TWTopologyOf(f, TWEdgeClass))
      if (TWSMSyncGetFeatureInfoFromCloseCornerAttributes(e, info)) {
        info->featureType = CurrentFeatureType(info->featureType);
        return true;
      }
  return false;
}

// The faces of the toolkit feature: its topologies, its unders and its variational topologies.
struct FeatureFaces {
  // The bend candidates are unfiltered unders; RemoveCorner keeps the outer bends among them that
  // touch a feature face.
  std::vector<int> features, bendCandidates, others;
};

// The three lists are overwritten in the order the toolkit gives. They are filled after the query
// has succeeded, so a failure leaves *out as it was.
int ReadFeatureFaces(int feature, int interaction, FeatureFaces *out) {
  TWGRLTagSet topologies, unders, variational;
  int identifier = 0;
  if (const int grl = TW_GRL_feature_get_data(feature, interaction, &identifier, &topologies, &unders, &variational,
                                              nullptr, nullptr))
    return GrlFailure(grl, __LINE__, __func__);
  out->features.assign(topologies.begin(), topologies.end());
  out->bendCandidates.assign(unders.begin(), unders.end());
  out->others.assign(variational.begin(), variational.end());
  return 0;
}

// Gives 0 for a failed query, for a distance within the linear tolerance and for one of 1e5 or
// more. Callers therefore need just one test, t <= 0, before they scale with the result.
double Thickness(int face) {
  double t = 0;
  return TWSMGetDistanceToOtherLayerFace(face, &t) && t > tw::kLinearTolerance && t < kUnmeasured ? t : 0.0;
}

}  // namespace

// Appends one face and one edge to *pair and reports the distance measured between them, not the
// target. For TWSMCornerGap the smallest distance wins; for other codes the distance closest to
// the target wins. Example: with target 0.5 and distances 0.2 and 0.9 the misses are 0.3 and 0.4,
// so the first edge is taken with distance 0.2.
int TWSMPickFaceEdgePairForRelation(int closureCode, double target, int referenceFace, const std::vector<int> &faces,
                                    const std::vector<int> &edges, std::vector<int> *pair, double *distance) {
  if (faces.size() != 2 || edges.size() != 2 || !pair || !distance) return TW_E_INVALIDARG;
  int bestFace = 0, bestEdge = 0;
  double bestDistance = 0.0;
  if (closureCode == TWSMCornerGap) {
    double best = std::numeric_limits<double>::infinity();
    for (int p : faces)
      for (int e : edges) {
        double d = 0;
        // The negated comparison keeps the earlier pair on a tie and also turns away a distance
        // that is not a number.
        if (!TWSMGetPlaneToLineDistance(p, e, &d) || !(d < best)) continue;
        best = d, bestFace = p, bestEdge = e, bestDistance = d;
      }
  } else {
    double best = std::numeric_limits<double>::infinity();
    for (int p : faces) {
      double d0 = 0, d1 = 0;
      const bool has0 = TWSMGetPlaneToLineDistance(p, edges[0], &d0) != 0;
      const bool has1 = TWSMGetPlaneToLineDistance(p, edges[1], &d1) != 0;
      // An edge that could not be measured gets an infinite miss, which can never be less than
      // best, so it is never chosen.
      const double a = has0 ? std::fabs(target - d0) : std::numeric_limits<double>::infinity();
      const double b = has1 ? std::fabs(target - d1) : std::numeric_limits<double>::infinity();
      // Two edges at 0.4 and 0.6 both miss a target of 0.5 by 0.1. Rounding would then pick one at
      // random, so the reference face breaks the tie instead.
      if (has0 && has1 && std::fabs(a - b) < tw::kLinearTolerance) {
        if (a < best) {
          // Both edges suit equally: the one nearer the reference face's plane.
          double r0 = 0, r1 = 0;
          const bool first = TWSMGetPlaneToLineDistance(referenceFace, edges[0], &r0) &&
                             TWSMGetPlaneToLineDistance(referenceFace, edges[1], &r1) && r0 < r1;
          best = a, bestFace = p, bestEdge = first ? edges[0] : edges[1], bestDistance = first ? d0 : d1;
        }
        // The plain comparisons below must not run for a tie, or they could replace the edge the
        // reference face selected.
        continue;
      }
      if (a < best) best = a, bestFace = p, bestEdge = edges[0], bestDistance = d0;
      // Compared after best may have taken a, so the second edge has to beat the first edge of the
      // same face as well as the faces before it.
      if (b < best) best = b, bestFace = p, bestEdge = edges[1], bestDistance = d1;
    }
  }
  // Still 0 when no face and edge could be measured together; *pair and *distance are then
  // untouched.
  if (!bestFace) return TW_E_FAIL;
  pair->push_back(bestFace);
  pair->push_back(bestEdge);
  *distance = bestDistance;
  return 0;
}

// Appends the face and the nearer of the two edges to *pair. With distances 2 and 3 the first edge
// is taken and 2 reported; with equal distances the second is taken.
int TWSMPickNearerEdgeToFacePlane(int face, const std::vector<int> &edges, std::vector<int> *pair, double *distance) {
  if (!face || edges.size() != 2 || !pair || !distance) return TW_E_INVALIDARG;
  pair->push_back(face);
  double d0 = 0, d1 = 0;
  const bool has0 = TWSMGetPlaneToLineDistance(face, edges[0], &d0) != 0;
  const bool has1 = TWSMGetPlaneToLineDistance(face, edges[1], &d1) != 0;
  // An edge that could be measured wins over one that could not, whatever value was left in the
  // other's distance.
  const bool first = has0 && (!has1 || d0 < d1);
  pair->push_back(first ? edges[0] : edges[1]);
  *distance = first ? d0 : d1;
  return 0;
}

// Builds two distance relations for the corner. The first ties a flat layer face beside one outer
// face to an edge of the other outer face, and the second ties the plane of the first outer face
// to its nearer edge. Both are set to the distance measured now, so creating them does not ask the
// corner to move.
int TWSMSetCornerRelationValues(int cornerEdge, int closureCode, double gap, double overlapRatio, int interaction,
                                GRL::Array<int> *relations) {
  (void)gap;  // the gap is what the relations keep; their values are measured on the corner as it stands
  int kind = 0, base = 0, bends[2] = {}, flanges[2] = {}, sides[2] = {}, outer[2] = {}, corner[3] = {};
  TAG_LIST chains[2];
  if (const int status =
          TWSMFindCloseCornerFaces(cornerEdge, &kind, &base, bends, flanges, chains, sides, outer, corner))
    return status;
  // The thickness scales the overlap target below, so a bend that cannot be measured ends the call
  // before a relation exists.
  const double t = Thickness(bends[0]);
  if (t <= 0) return TW_E_FAIL;
  // The face named f1 supplies the planes and f2 the edges. TWSMCornerOverlapB exchanges the two
  // roles, because there the other side of the corner does the overlapping.
  const int f1 = closureCode == TWSMCornerOverlapB ? outer[1] : outer[0];
  const int f2 = closureCode == TWSMCornerOverlapB ? outer[0] : outer[1];
  if (!f1 || !f2) return TW_E_FAIL;
  // The edges of each face along the sheet's flat layers, with the layer faces they run along.
  // Closed bends run the faces on round the bend ends, where their edges follow the bends'
  // cylinders: a distance to a plane is measured from straight edges only.
  std::vector<int> layers1, edges2;
  // This list holds layer faces, not edges: for each edge of f1 that borders a planar layer face,
  // that layer face is stored. They serve as the planes of the first relation.
  for (int e : TWTopologyOf(f1, TWEdgeClass))
    if (const int layer = TWSMGetLayerFaceOfTwoFaceEdge(e); layer && TWVYIsPlanar(layer)) layers1.push_back(layer);
  for (int e : TWTopologyOf(f2, TWEdgeClass))
    if (TWVYIsLinearEdge(e) && TWSMGetLayerFaceOfTwoFaceEdge(e)) edges2.push_back(e);
  // The pickers insist on exactly two entries, so fewer is a failure and extra ones are dropped,
  // keeping the first two in topology order.
  if (layers1.size() < 2 || edges2.size() < 2) return TW_E_FAIL;
  layers1.resize(2);
  edges2.resize(2);
  std::vector<int> pairA, pairB;
  double dA = 0, dB = 0;
  // Example: a sheet 2 thick with an overlap ratio of 0.25 gives a target of 1.5. For
  // TWSMCornerGap the target is ignored and the nearest pair is taken.
  if (TWSMPickFaceEdgePairForRelation(closureCode, (1 - overlapRatio) * t, f1, layers1, edges2, &pairA, &dA) ||
      pairA.size() != 2)
    return TW_E_FAIL;
  if (const int status = TWSMPickNearerEdgeToFacePlane(f1, edges2, &pairB, &dB)) return status;
  const struct {
    const std::vector<int> &pair;
    double value;
  } made[2] = {{pairA, dA}, {pairB, dB}};
  for (const auto &m : made) {
    int relation = 0;
    if (const int grl = TW_GRL_create_relation(2, m.pair.data(), interaction, kDistanceRelation, nullptr, &relation))
      return GrlFailure(grl, __LINE__, __func__);
    // The relation is created without a value, so the measured one is set straight after and its
    // result checked before the tag goes to the caller.
    GRL::ResultType result = GRL::kResultOk;
    GRL::RelationSetValue(interaction, relation, m.value, &result);
    if (result) return GrlFailure(result, __LINE__, __func__);
    relations->Add(relation);
  }
  return 0;
}

// Reads the feature's faces, finds the stored corner values on their edges and makes the relations
// from them. A feature without such values, or one that is not a two-bend corner, is no error: it
// gives 0 and adds no relation.
int TWSTSMCloseCornerCPFConstruction(const TWSTSMCornerFeatureRequest *request, GRL::Array<int> *relations) {
  if (!request || !relations || !request->feature || !request->interaction) return TW_E_INVALIDARG;
  FeatureFaces faces;
  if (const int status = ReadFeatureFaces(request->feature, request->interaction, &faces)) return status;
  TWSMCornerFeatureInfo info;
  // Three-bend corners keep their gaps through their bends' own relations.
  if (!FindFeatureInfo(faces.features, &info) || info.featureType != kTwoBendCornerFeature) return 0;
  TAG_LIST list;
  for (int f : faces.features) list.add(f);
  int edge = 0;
  if (const int status = TWSMFindCornerEdgeFromFaces(&list, &edge)) return status;
  // Faces that no longer share a corner edge have no gap to keep, so this too is success without
  // relations.
  if (!edge) return 0;
  // Collected apart from the caller's array, so that a failure on the second relation does not
  // leave the first one listed there.
  GRL::Array<int> made;
  if (const int status = TWSMSetCornerRelationValues(edge, info.closureCode, info.gap, info.overlapRatio,
                                                     request->interaction, &made))
    return status;
  for (int i = 0; i < made.GetSize(); ++i) relations->Add(made[i]);
  return 0;
}

// For each bend, finds the sheet-metal face next to it that also touches the new end face, gets
// the junction plane between the two, and maps that plane to the bend. bends[k] and newFaces[k]
// must belong together. A side where a bend, a new face, a face beside or a plane is lacking is
// skipped.
int TWSMAddCornerBendMappingEntries(int interaction, int mappingData, const int bends[2], const int newFaces[2]) {
  for (int k = 0; k < 2; ++k) {
    if (!bends[k] || !newFaces[k]) continue;
    int beside = 0;
    // The test on beside keeps the first match; later neighbours are passed over.
    for (int f : TWTopologyOf(bends[k], TWFaceClass))
      if (!beside && IsSMFace(f) && Adjacent(f, newFaces[k])) beside = f;
    if (!beside) continue;
    int plane = 0;
    if (const int status = TWSMGetOrPlaceConnectorPlaneAtBend(bends[k], beside, &plane); status < 0) return status;
    if (!plane) continue;
    GRL::ResultType result = GRL::kResultOk;
    GRL::MappingDataAddEntry(interaction, mappingData, plane, bends[k], &result);
    if (result) return GrlFailure(result, __LINE__, __func__);
  }
  return 0;
}

namespace {

// Makes the partition of the body current until the scope ends.
class CurrentPartitionScope {
 public:
  // Ok() stays false when a query fails, when the body has no partition or when the switch is
  // refused, so the user of the scope must test it before changing the body.
  explicit CurrentPartitionScope(int body) {
    QZ_tag_t wanted = 0;
    // The current partition is read first, so the destructor can put it back even when a later
    // step here fails.
    if (QZ_SESSION_ask_curr_partition(&saved_) || QZ_ENTITY_ask_partition(body, &wanted) || !wanted) return;
    ok_ = QZ_PARTITION_set_current(wanted) == QZ_ERROR_no_errors;
  }
  ~CurrentPartitionScope() {
    if (saved_) (void)QZ_PARTITION_set_current(saved_);  // the saved partition was current a moment ago
  }
  // A copy would restore the saved partition a second time, at the end of its own scope.
  CurrentPartitionScope(const CurrentPartitionScope &) = delete;
  CurrentPartitionScope &operator=(const CurrentPartitionScope &) = delete;
  bool Ok() const { return ok_; }

 private:
  QZ_tag_t saved_ = 0;
  bool ok_ = false;
};

// Cuts the closure of a circular-relief corner (or a three-bend corner's closed bend corners)
// away at its bends; newFaces gets the end faces the cut leaves on the stored bends.
int CutCornerAway(int body, bool threeBend, const std::vector<int> &featureFaces, const std::vector<int> &bends,
                  int newFaces[2]) {
  CurrentPartitionScope current(body);
  if (!current.Ok()) return TW_E_FAIL;
  TAG_LIST list;
  for (int f : featureFaces) list.add(f);
  if (threeBend) {
    int values[3] = {0, 0, 0};
    // Here just a negative status is a failure, whereas the two-bend calls below treat every
    // nonzero status as one.
    const int status = TWSMRemoveClosedCornerFromFaces(&list, values);
    if (status < 0) return status;
    // Of the three values the first two go on, matching the two bends that RemoveCorner maps.
    newFaces[0] = values[0], newFaces[1] = values[1];
    return 0;
  }
  int edge = 0;
  if (const int status = TWSMFindCornerEdgeFromFaces(&list, &edge)) return status;
  if (!edge) return TW_E_FAIL;
  int flangeSide[2] = {0, 0};
  if (const int status = TWSMRemoveClosedCornerAtBends(edge, newFaces, flangeSide)) return status;
  // The removal reports its faces in its own order, while the mapping pairs them with the stored
  // bends by index. They are exchanged when the second face touches the first bend and the first
  // face does not; if both touch it, the order stands.
  if (bends.size() >= 2 && newFaces[0] && newFaces[1] && !Adjacent(newFaces[0], bends[0]) &&
      Adjacent(newFaces[1], bends[0]))
    std::swap(newFaces[0], newFaces[1]);
  return 0;
}

// The outer faces of a corner closed without a relief get plain geometry where the closure left
// them curved.
int SimplifyCornerFaces(const std::vector<int> &featureFaces) {
  TAG_LIST list;
  for (int f : featureFaces) list.add(f);
  int edge = 0;
  if (const int status = TWSMFindCornerEdgeFromFaces(&list, &edge)) return status;
  // Without a corner edge there are no outer faces to look up, so nothing is left to simplify.
  if (!edge) return 0;
  int kind = 0, base = 0, bends[2] = {}, flanges[2] = {}, sides[2] = {}, outer[2] = {}, corner[3] = {};
  TAG_LIST chains[2];
  if (const int status = TWSMFindCloseCornerFaces(edge, &kind, &base, bends, flanges, chains, sides, outer, corner))
    return status;
  const QZ_FACE_simplify_geom_o_t options{1, QZ_LOGICAL_false};
  for (int f : outer) {
    // A missing outer face and one that is already planar are skipped, so the kernel is asked just
    // for curved ones.
    if (!f || TWVYIsPlanar(f)) continue;
    int n = 0;
    TWKernelArray<QZ_tag_t> simplified;
    const QZ_tag_t faces[1] = {f};
    if (const int err = QZ_FACE_simplify_geom(1, faces, &options, &n, simplified.out()))
      return Trace(err, __LINE__, __func__), TW_E_FAIL;
  }
  return 0;
}

// The order matters: the faces and bends are read and copied to a sheet while the corner is whole,
// then the corner is cut or simplified, then the new faces are mapped, and last the corner
// attributes are deleted. Cutting earlier would lose the faces that the copy has to keep.
int RemoveCorner(TWSTSMCornerRemoveRequest *request) {
  const TWSTSMCornerFeatureRequest &corner = request->corner;
  FeatureFaces faces;
  if (const int status = ReadFeatureFaces(corner.feature, corner.interaction, &faces)) return status;
  TWSMCornerFeatureInfo info;
  // With no stored corner values there is nothing to remove: the call succeeds, the part is
  // unchanged and no sheet body is set.
  if (!FindFeatureInfo(faces.features, &info)) return 0;
  const bool threeBend = info.featureType == kThreeBendCornerFeature;
  std::vector<int> bends;
  for (int f : faces.bendCandidates) {
    if (bends.size() == 3) break;
    if (!IsOuterBend(f)) continue;
    for (int g : faces.features)
      if (Adjacent(f, g)) {
        // Leaving the inner loop at once keeps a bend that touches several feature faces from
        // being listed more than once.
        bends.push_back(f);
        break;
      }
  }
  // A three-bend corner with just two outer bends found fails here, before the part has been
  // changed.
  if (bends.size() < (threeBend ? 3u : 2u)) return TW_E_FAIL;
  // A two-bend corner may have gathered a third candidate; the first two found are kept.
  bends.resize(threeBend ? 3 : 2);
  std::vector<int> copied = faces.features;
  for (int b : bends) {
    int other = 0;
    // The bend's face on the other layer is copied too, so that the sheet holds both layers of
    // each bend.
    if (const int status = twcc::OtherLayer(b, &other)) return status;
    copied.push_back(b);
    copied.push_back(other);
  }
  // The loop below appends to copied, which can move its storage, so it walks this snapshot
  // instead. It also limits the growth to one ring of neighbours.
  const std::vector<int> around = copied;
  for (int f : around)
    for (int g : TWTopologyOf(f, TWFaceClass))
      if (IsSMFace(g)) copied.push_back(g);
  // Faces beside several bends or feature faces come up more than once; sorting brings the repeats
  // together so that each face is copied once.
  std::sort(copied.begin(), copied.end());
  copied.erase(std::unique(copied.begin(), copied.end()), copied.end());
  CTWScratchBody sheet;
  if (TWSMMakeOneSheetOfFaces(copied, "TWSTSMRemoveCloseCorner", &sheet)) return TW_E_FAIL;
  if (const int err = QZ_BODY_change_partition(sheet.Get(), request->partition))
    return Trace(err, __LINE__, "TWSTSMRemoveCloseCorner"), TW_E_FAIL;

  int newFaces[2] = {0, 0};
  // A corner closed with corner patches (no treatment) is cut away at its bends as a relief corner
  // is: keeping it left the corner closed with its stored values gone, and answered success.
  const bool cutAway = info.treatmentCode == TWSMCornerCircularRelief ||
                       info.treatmentCode == (threeBend ? TWSMCornerClosedBends : TWSMCornerNoTreatment);
  // Example: a two-bend corner with circular relief is cut away, and one with some other treatment
  // besides none has its outer faces simplified. A three-bend corner with neither circular relief
  // nor closed bends takes no branch and keeps its geometry.
  if (!threeBend && !cutAway) {
    if (const int status = SimplifyCornerFaces(faces.features); status < 0) return status;
  } else if (cutAway) {
    if (const int status = CutCornerAway(corner.body, threeBend, faces.features, bends, newFaces)) return status;
  }
  // Entries are made just when the requester passed mapping data and the cut left at least one end
  // face; simplified corners leave both faces 0.
  if (request->mappingData && (newFaces[0] || newFaces[1])) {
    const int stored[2] = {bends[0], bends[1]};
    if (const int status = TWSMAddCornerBendMappingEntries(corner.interaction, request->mappingData, stored, newFaces))
      return status;
  }
  for (int f : faces.features) {
    // The cut may have consumed some of the feature faces; those have no attributes left to
    // delete.
    if (!Alive(f)) continue;
    if (TWSMSyncDeleteAllCloseCornerAttributes(f)) return TW_E_FAIL;
    // The stored values can sit on edges as well as on faces, as FindFeatureInfo shows, so both
    // are cleared. Otherwise a later search would still find a corner here.
    for (int e : TWTopologyOf(f, TWEdgeClass))
      if (TWSMSyncDeleteAllCloseCornerAttributes(e)) return TW_E_FAIL;
  }
  // Handed over as the last step, so that a failure before this point gives the requester no sheet
  // body.
  request->sheetBody = sheet.Release();
  return 0;
}

}  // namespace

// Runs RemoveCorner between a toolkit mark and its deletion. The mark covers the toolkit's state,
// not the geometry of the part.
int TWSTSMRemoveCloseCorner(TWSTSMCornerRemoveRequest *request) {
  if (!request || !request->corner.body || !request->corner.feature || !request->corner.interaction)
    return TW_E_INVALIDARG;
  // A removal that fails part way leaves the toolkit as it found it (the export's partition mark
  // restores the part).
  GRL::ResultType grl = GRL::kResultOk;
  const int interaction = request->corner.interaction;
  const int mark = GRL::CreateMark(interaction, &grl);
  if (grl) return GrlFailure(grl, __LINE__, __func__);
  const int result = RemoveCorner(request);
  // A negative result alone rolls back; a positive one keeps the changes. The mark is deleted in
  // both cases.
  if (result < 0) GRL::RollToMark(interaction, mark, &grl);
  GRL::DeleteMark(interaction, mark, &grl);
  return result;
}

namespace {

// The faces of the body that carry the entity face's sheet-metal id.
std::vector<int> FacesWithIdOf(int body, int face) {
  TWSMID id{};
  TAG_LIST found;
  // A null id names no bend in particular, so it gives an empty set, as do an unreadable id and
  // one not found in the body.
  if (TWSMGetSMID(face, &id) < 0 || TWSMIsSMIDNull(id) || !TWSMConvertIDtoFace(body, id, &found)) return {};
  std::vector<int> out;
  for (int f : found.to_vector())
    if (f) out.push_back(f);
  return out;
}

// The corner edge between faces of the bends' sets; the faces that gave it in found.
int FindCornerEdgeBetween(const std::vector<int> &a, const std::vector<int> &b, bool curved, int found[2]) {
  // Several faces may carry one bend's id, so every pairing is tried until one gives an edge. A
  // pairing that fails is passed over without an error, and 0 means that none worked.
  for (int fa : a)
    for (int fb : b) {
      int edge = 0;
      const int status = curved ? TWSMFindCornerEdgeOf3BendCorner(fa, fb, &edge, nullptr)
                                : TWSMFindCornerEdgeOf2BendCorner(fa, fb, &edge, nullptr);
      if (status == 0 && edge) {
        found[0] = fa, found[1] = fb;
        return edge;
      }
    }
  return 0;
}

}  // namespace

// Finds the corner again by id: the outer bends of the stored entity give ids, the ids give faces
// of the body, and two of those faces give the corner edge. The close-corner driver then runs on
// that edge, and the faces it records are sorted into the request's sets.
int TWSTSMRecreateCorner(TWSTSMCornerRecreateRequest *request) {
  if (!request || !request->body || !request->storedEntity) return TW_E_INVALIDARG;
  const int body = request->body;
  double thickness = 0;
  for (int f : TWTopologyOf(body, TWFaceClass))
    if (IsSMFace(f)) {
      // The first sheet-metal face decides, even when it cannot be measured; no second face is
      // tried.
      thickness = Thickness(f);
      break;
    }
  if (thickness <= 0) return TW_E_FAIL;
  const bool threeBend = request->threeBend != 0;
  std::vector<int> stored;
  for (int f : TWTopologyOf(request->storedEntity, TWFaceClass))
    if (IsOuterBend(f)) stored.push_back(f);
  // Fewer outer bends than the corner type needs is a failure; any beyond that number are dropped
  // before sorting.
  const std::size_t need = threeBend ? 3 : 2;
  if (stored.size() < need) return TW_E_FAIL;
  stored.resize(need);
  // Ordered by tag, so which bend comes first does not depend on the order of the topology query
  // among the bends kept.
  std::sort(stored.begin(), stored.end());
  std::vector<std::vector<int>> sets;
  // sets[i] belongs to stored[i]; it may be empty, and then no pairing with it gives an edge.
  for (int b : stored) sets.push_back(FacesWithIdOf(body, b));

  int edge = 0, found[2] = {0, 0};
  if (!threeBend) {
    edge = FindCornerEdgeBetween(sets[0], sets[1], false, found);
  } else {
    // Two of the three bends are enough to find the edge of a three-bend corner, so the pairs are
    // tried in turn and the rest are skipped after a hit.
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto &p : pairs)
      if (!edge) edge = FindCornerEdgeBetween(sets[p[0]], sets[p[1]], true, found);
  }
  if (!edge) return TW_E_FAIL;

  TWSMSyncCornerData records;
  int statusWord = 0;
  // The driver takes the diameter through a pointer, so this local has to live until the call
  // returns.
  const double diameter = request->diameter;
  TAG_LIST edges;
  edges.add(edge);
  const int result = TWSMCloseCorners(0, body, &edges,
                                      TWSMCloseCornerParams{.ClosureCode = request->closureCode,
                                                            .Thickness = thickness,
                                                            .TreatmentCode = request->treatmentCode,
                                                            .Diameter = &diameter,
                                                            .Gap = request->gap,
                                                            .OverlapRatio = request->overlapRatio,
                                                            .BindOwnerId = -1,
                                                            .Status = &statusWord,
                                                            .Version = request->version,
                                                            .SyncMode = 1,
                                                            .FaceSetsOut = &records,
                                                            .Option = !request->keepStepFaces,
                                                            .ReliefOnly = request->reliefOnly,
                                                            .ReliefOffset = request->reliefOffset,
                                                            .ReliefAtCornerVertex = request->reliefAtCornerVertex,
                                                            .SlotAngle1 = request->slotAngle1,
                                                            .SlotAngle2 = request->slotAngle2,
                                                            .RectangleSide1 = request->rectangleSide1,
                                                            .RectangleSide2 = request->rectangleSide2,
                                                            .UseCornerPatch = 0});
  // The driver reports through two channels, and either one can mean failure. The request's face
  // sets are not filled in that case.
  if (result < 0 || statusWord) return TW_E_FAIL;
  for (const TWSMGRLFaceSets &r : records.corners) {
    // Sets 3 to 5 go into both cornerFaces and sideFaces, so the side faces are a subset of what
    // is added to the corner faces. Sets 6 to 8 go to bendFaces alone.
    for (const TWSMFaceSet *s : {&r.FaceSet0, &r.FaceSet1, &r.FaceSet2, &r.FaceSet3, &r.FaceSet4, &r.FaceSet5})
      request->cornerFaces.insert(s->begin(), s->end());
    for (const TWSMFaceSet *s : {&r.FaceSet3, &r.FaceSet4, &r.FaceSet5})
      request->sideFaces.insert(s->begin(), s->end());
    for (const TWSMFaceSet *s : {&r.FaceSet6, &r.FaceSet7, &r.FaceSet8})
      request->bendFaces.insert(s->begin(), s->end());
  }
  return 0;
}

// Adds a thickness face to the plate of the layer face beside it. Gives 1 when the face already
// has a plate or its plate cannot be read, 0 when it was added or does not qualify, and a negative
// code on failure. Since 0 covers two outcomes, *added tells them apart; *plate is written just
// when the face was added.
int TWSMAddThicknessFaceToGRLPlate(int face, int *added, int *plate, int interaction) {
  if (added) *added = 0;
  if (!face || !interaction || IsLayer(face)) return TW_E_INVALIDARG;
  int current = 0;
  if (TW_GRL_face_get_plate_tag(face, &current, interaction) || current) return 1;
  // The first layer face beside this one decides. Each path inside the loop returns after it, so
  // another layer face is not tried.
  for (int g : TWTopologyOf(face, TWFaceClass)) {
    if (!IsLayer(g)) continue;
    TWVector3 n{}, m{};
    // Both faces must be planar and square to each other, that is, the dot product of their unit
    // normals must be close to 0. The lengths are tested first because a zero normal cannot be
    // made a unit vector.
    if (!TWVYIsPlanar(face) || !TWVYIsPlanar(g) || !TWGetFaceUnitNormal(face, &n) || !TWGetFaceUnitNormal(g, &m) ||
        TWLength(n) <= 0 || TWLength(m) <= 0 ||
        std::fabs(TWDot(TWUnitVector(n), TWUnitVector(m))) > tw::kDotTolerance)
      return 0;
    int target = 0;
    if (const int grl = TW_GRL_face_get_plate_tag(g, &target, interaction)) return GrlFailure(grl, __LINE__, __func__);
    // The layer face belongs to no plate itself, so there is nothing to join.
    if (!target) return 0;
    const int faces[1] = {face};
    if (const int grl = TW_GRL_plate_add_thickness_faces(target, 1, faces, interaction))
      return GrlFailure(grl, __LINE__, __func__);
    if (added) *added = 1;
    if (plate) *plate = target;
    return 0;
  }
  return 0;
}

// Deletes the toolkit feature, opens the corner in the part, then tidies the faces that survive:
// they are listed in *out, offered to the plates and stripped of their corner attributes. Unlike
// TWSTSMRemoveCloseCorner it keeps no sheet copy of the corner.
int TWSTSMDeleteCloseCornerFeature(int context, int featureType, TAG_LIST *faces, int feature, int interaction,
                                   TAG_LIST *out) {
  if (!context || !faces || !feature || !interaction || !out ||
      (featureType != kTwoBendCornerFeature && featureType != kThreeBendCornerFeature))
    return TW_E_INVALIDARG;
  if (const int grl = TW_GRL_FeatureDelete(feature, interaction)) return GrlFailure(grl, __LINE__, __func__);
  if (featureType == kTwoBendCornerFeature) {
    int edge = 0;
    if (const int status = TWSMFindCornerEdgeFromFaces(faces, &edge)) return status;
    int bendSide[2] = {0, 0}, flangeSide[2] = {0, 0};
    // With no corner edge the geometry is left alone, but the faces below are still listed and
    // tidied.
    if (edge)
      if (const int status = TWSMRemoveClosedCornerAtBends(edge, bendSide, flangeSide)) return status;
  } else {
    int values[3] = {0, 0, 0};
    if (const int status = TWSMRemoveClosedCornerFromFaces(faces, values); status < 0) return status;
  }
  for (int f : faces->to_vector()) {
    // Checked after the removal, because the list was filled before it and may name faces that are
    // gone.
    if (!Alive(f)) continue;
    out->add(f);
    int added = 0, plate = 0;
    // Both 0 and 1 are fine here: a face that is already in a plate or does not qualify for one
    // does not stop the tidying.
    if (TWSMAddThicknessFaceToGRLPlate(f, &added, &plate, interaction) < 0) return TW_E_FAIL;
    if (TWSMSyncDeleteAllCloseCornerAttributes(f)) return TW_E_FAIL;
    for (int e : TWTopologyOf(f, TWEdgeClass))
      if (TWSMSyncDeleteAllCloseCornerAttributes(e)) return TW_E_FAIL;
  }
  return 0;
}

// Adds the faces that make up the closed corner, then the faces adjacent to them, to the caller's
// list. The list is extended, not cleared.
int TWSMCollectCloseCornerFaceNeighbours(int cornerEdge, TAG_LIST *faces) {
  if (!faces) return TW_E_INVALIDARG;
  int kind = 0, base = 0, bends[2] = {0, 0}, flanges[2] = {0, 0}, sides[2] = {0, 0}, outer[2] = {0, 0};
  int corner[3] = {0, 0, 0};
  TAG_LIST chains[2];
  if (const int status =
          TWSMFindCloseCornerFaces(cornerEdge, &kind, &base, bends, flanges, chains, sides, outer, corner))
    return status;
  TAG_LIST found;
  found.add(base);
  found.add(bends, 2);
  found.add(flanges, 2);
  found.add(chains[0]);
  found.add(chains[1]);
  found.add(sides, 2);
  found.add(outer, 2);
  found.add(corner, 3);
  // Neighbours are gathered apart first, so a failed query leaves the caller's list untouched.
  TAG_LIST around;
  // Parts that this corner does not have are 0 and have no neighbours to ask for.
  for (int i = 0; i < found.count(); ++i)
    if (found[i] && !TWSMGetAdjacentFaces(found[i], &around)) return TW_E_FAIL;
  faces->add(found);
  faces->add(around);
  return 0;
}

// ---- names through the sheet copy -----------------------------------------------------------

namespace {

// In the arrays of two, index i stands for one side of the corner, so bends[i], flanges[i],
// chains[i], sides[i] and outer[i] belong together. The name copying relies on this when it pairs
// whole sides.
struct TwoBendCorner {
  int kind = 0, base = 0, bends[2] = {0, 0}, flanges[2] = {0, 0}, sides[2] = {0, 0}, outer[2] = {0, 0};
  int corner[3] = {0, 0, 0};
  int edge = 0;
  TAG_LIST chains[2];
};

// A missing corner edge is a failure here, since names cannot be paired without it.
int FindTwoBendCorner(TAG_LIST *faces, TwoBendCorner *c) {
  if (const int status = TWSMFindCornerEdgeFromFaces(faces, &c->edge)) return status;
  if (!c->edge) return TW_E_FAIL;
  return TWSMFindCloseCornerFaces(c->edge, &c->kind, &c->base, c->bends, c->flanges, c->chains, c->sides, c->outer,
                                  c->corner);
}

// Gives 0 for a 0 face, a failed query or a face without a twin. The result can go straight into
// CopyName, which ignores 0.
int TwinOf(int face) {
  int twin = 0;
  return face && TWSMFindCorrespondingFaceOnOtherLayer(face, &twin) >= 0 ? twin : 0;
}

// A name that cannot be copied is traced and the rest go on, so the callers still return 0. Either
// face may be 0, which skips the pair.
void CopyName(int from, int to) {
  if (!from || !to) return;
  if (const int status = KrMMNKRCopyMonikerAttribsFromEntityToEntity(from, to, 0); status < 0)
    Trace(status, __LINE__, "CopyMonikeAttributesUsingSheetBodyForCorner");
}

bool Touches(int face, int other) { return face && other && TWSMIsFaceOfEntity(face, other); }

// The chain faces of one side in the order they are paired: as listed when both chains are as
// long, else those on the corner edge, then those beside the flange or its twin, then the rest.
std::vector<int> PairingOrder(const TAG_LIST &chain, int cornerEdge, int flange, bool asListed) {
  std::vector<int> faces;
  for (int i = 0; i < chain.count(); ++i)
    if (chain[i]) faces.push_back(chain[i]);
  // With chains of equal length, position alone pairs the faces. Otherwise position means little,
  // and the faces are ranked by what they touch.
  if (asListed) return faces;
  const int twin = TwinOf(flange);
  std::vector<int> ordered;
  // Appends the faces that pass the test and are not yet taken, in listed order. Example: with
  // chain A, B, C, where C is on the corner edge and A beside the flange, the three passes give C,
  // A, B.
  const auto take = [&](auto wanted) {
    for (int f : faces)
      if (std::find(ordered.begin(), ordered.end(), f) == ordered.end() && wanted(f)) ordered.push_back(f);
  };
  take([&](int f) { return TWSMIsFaceOfEntity(cornerEdge, f) != 0; });
  take([&](int f) { return Touches(f, flange) || Touches(f, twin); });
  // Accepts whatever is left, so no face of the chain is lost from the order.
  take([](int) { return true; });
  return ordered;
}

}  // namespace

// Both corners are looked up before the first name is copied, so a lookup failure leaves the names
// alone. Then the base is copied, each sheet side goes to its body side, and the three corner
// faces go by position.
int CopyMonikeAttributesUsingSheetBodyFor2BendCorner(TAG_LIST *sheetFaces, TAG_LIST *bodyFaces,
                                                     const TWSMCornerBendMap &bends) {
  if (!sheetFaces || !bodyFaces) return TW_E_INVALIDARG;
  TwoBendCorner from, to;
  if (const int status = FindTwoBendCorner(sheetFaces, &from)) return status;
  if (const int status = FindTwoBendCorner(bodyFaces, &to)) return status;
  CopyName(from.base, to.base);
  CopyName(TwinOf(from.base), TwinOf(to.base));
  for (int i = 0; i < 2; ++i) {
    // The body's side of this sheet bend: by the map, else the same position.
    int j = i;
    // The map may name either layer of the body's bend, so its twin is compared too. Example: if
    // sheet bend 0 maps to the twin of the body's bend 1, j becomes 1 and the names of side 0 go
    // to side 1. A mapped bend that does not match bend 1 counts as side 0.
    if (const auto it = bends.find(from.bends[i]); it != bends.end())
      j = it->second == to.bends[1] || TwinOf(it->second) == to.bends[1] ? 1 : 0;
    CopyName(from.bends[i], to.bends[j]);
    CopyName(TwinOf(from.bends[i]), TwinOf(to.bends[j]));
    CopyName(from.flanges[i], to.flanges[j]);
    CopyName(TwinOf(from.flanges[i]), TwinOf(to.flanges[j]));
    CopyName(from.sides[i], to.sides[j]);
    CopyName(from.outer[i], to.outer[j]);
    // Decided once and used for both chains, because the two orders must follow the same rule to
    // be paired by index.
    const bool asListed = from.chains[i].count() == to.chains[j].count();
    const std::vector<int> a = PairingOrder(from.chains[i], from.edge, from.flanges[i], asListed);
    const std::vector<int> b = PairingOrder(to.chains[j], to.edge, to.flanges[j], asListed);
    // When one chain is longer, its surplus faces at the end of the order are left out of the
    // copying.
    for (size_t k = 0; k < std::min(a.size(), b.size()); ++k) CopyName(a[k], b[k]);
  }
  for (int k = 0; k < 3; ++k) CopyName(from.corner[k], to.corner[k]);
  return 0;
}

// Collects the same set of faces from the sheet and from the body, then copies names between
// matching places. Just the faces at the bends follow the bend map; the others are paired by
// position.
int CopyMonikeAttributesUsingSheetBodyFor3BendCorner(TAG_LIST *sheetFaces, TAG_LIST *bodyFaces,
                                                     const TWSMCornerBendMap &bends) {
  if (!sheetFaces || !bodyFaces) return TW_E_INVALIDARG;
  struct Faces {
    // Entries that the collector does not fill stay 0, and CopyName skips them.
    int atBends[3] = {0, 0, 0}, bends[3] = {0, 0, 0}, atFaces[4] = {0, 0, 0, 0}, layers[4] = {0, 0, 0, 0};
    int outer = 0, inner = 0, planarJoin = 0, curvedJoin = 0, sides[2] = {0, 0};
  } from, to;
  const auto collect = [](TAG_LIST *faces, Faces *f) {
    return TWSMCollect3BendCornerFaces({.faces = faces,
                                        .facesAtBends = f->atBends,
                                        .bends = f->bends,
                                        .facesAtFaces = f->atFaces,
                                        .layerFaces = f->layers,
                                        .outerCornerFace = &f->outer,
                                        .innerCornerFace = &f->inner,
                                        .planarJoinFace = &f->planarJoin,
                                        .curvedJoinFace = &f->curvedJoin,
                                        .sideFaces = f->sides});
  };
  if (const int status = collect(sheetFaces, &from)) return status;
  if (const int status = collect(bodyFaces, &to)) return status;
  for (int i = 0; i < 3; ++i) {
    // Sheet bend i goes to the same index in the body unless the map leads to one of the body's
    // three bends, on either layer.
    int j = i;
    if (const auto it = bends.find(from.bends[i]); it != bends.end())
      for (int k = 0; k < 3; ++k)
        if (to.bends[k] && (to.bends[k] == it->second || TwinOf(it->second) == to.bends[k])) j = k;
    CopyName(from.atBends[i], to.atBends[j]);
  }
  for (int i = 0; i < 4; ++i) CopyName(from.atFaces[i], to.atFaces[i]);
  CopyName(from.outer, to.outer);
  CopyName(from.inner, to.inner);
  CopyName(from.planarJoin, to.planarJoin);
  CopyName(from.curvedJoin, to.curvedJoin);
  for (int i = 0; i < 2; ++i) CopyName(from.sides[i], to.sides[i]);
  return 0;
}

int CopyMonikeAttributesUsingSheetBodyForCorner(int threeBend, TAG_LIST *sheetFaces, TAG_LIST *bodyFaces,
                                                const TWSMCornerBendMap &bends) {
  return threeBend ? CopyMonikeAttributesUsingSheetBodyFor3BendCorner(sheetFaces, bodyFaces, bends)
                   : CopyMonikeAttributesUsingSheetBodyFor2BendCorner(sheetFaces, bodyFaces, bends);
}
