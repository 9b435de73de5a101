// A two-bend closed corner recognised again from the model for the close-corner driver and the
// exports: its corner edge from some of its faces, and the face sets of its history-free record.
// Nothing here changes the model.
#include "closecorner/closed_corner_recognition.h"

#include <qz/qz.h>

#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "closecorner/services.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "moniker/sync_data.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/feature_codes.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sm_queries.h"

namespace {
// Both entry points work from face adjacency and share no state beyond the small helpers. One
// sorts the given faces by whether they meet a bend or a sheet metal face across a corner edge,
// then reads the corner edge off a face that touches both bends' sides, or else asks the finder
// that takes the two bends. The other starts from the two bends, gets one seed face per bend from
// the corner edge or from a circular relief, and grows a face set outward from each seed into the
// caller's record.
constexpr int kOuterLayerBit = 0x4;
}  // namespace

namespace {

bool IsLayer(int f) { return TWSMHasSMLayerFaceAttribute(f, nullptr) != 0; }
bool IsSMFace(int f) { return TWSMHasSMFaceAttribute(f, nullptr) != 0; }
bool IsBend(int f) { return TWSMHasSMBendAttribute(f, nullptr) != 0; }
bool Adjacent(int a, int b) { return TWSMIsFaceOfEntity(a, b) != 0; }

// Reports a failed query to the caller and leaves the output untouched then, unlike FacesOr, which
// turns failure into an empty list.
bool Faces(int entity, std::vector<int> *out) {
  TAG_LIST list;
  if (!query_topology(entity, TWFaceClass, &list)) return false;
  *out = list.to_vector();
  return true;
}

std::vector<int> FacesOr(int entity) {
  // A failed query reads as no faces: nothing adjacent.
  bool ok = false;
  std::vector<int> faces = TWTopologyOf(entity, TWFaceClass, &ok);
  return ok ? faces : std::vector<int>{};
}

// A face that is no bend gives false with status 0; only a negative status from the property query
// counts as an error.
int OuterBend(int f, bool *outer) {
  *outer = false;
  if (!IsBend(f)) return 0;
  int props = 0;
  if (const int status = TWSMGetSMProps(f, &props); status < 0) return status;
  *outer = (props & kOuterLayerBit) != 0;
  return 0;
}

bool Contains(const std::vector<int> &v, int x) {
  for (int y : v)
    if (y == x) return true;
  return false;
}

}  // namespace

// Each non-layer face is filed at most once, under the first neighbour it meets across a corner
// edge. Finding no corner is not an error by itself: the result can be 0 with no edge set, so
// callers must test the edge as well as the status.
int TWSMFindCornerEdgeFromFaces(TAG_LIST *faces, int *cornerEdge) {
  if (!faces || !cornerEdge) return TW_E_INVALIDARG;
  // Bend-side faces with the bend each lies on: a relief can leave more than one face on a bend,
  // and a face-side face beside one of each bend's is what places the corner.
  std::vector<int> bends, faceSide;
  std::vector<std::pair<int, int>> bendSide;
  for (int f : faces->to_vector()) {
    if (IsLayer(f)) continue;
    std::vector<int> around;
    if (!Faces(f, &around)) return TW_E_FAIL;
    for (int g : around) {
      if (IsBend(g)) {
        bool outer = false;
        if (const int status = OuterBend(g, &outer); status < 0) return status;
        if (!outer) continue;
        // A third distinct outer bend means this is not a two-bend corner, so the search ends with
        // edge 0 and success.
        if (bends.size() == 2 && !Contains(bends, g)) {
          *cornerEdge = 0;
          return 0;
        }
        if (!Contains(bends, g)) bends.push_back(g);
        int edge = 0;
        if (TWSMFindCommonEdgeOfFaces(g, f, &edge)) return TW_E_FAIL;
        if (TWSMIsCornerEdge(edge)) {
          bendSide.emplace_back(g, f);
          break;
        }
      } else if (IsSMFace(g)) {
        int edge = 0;
        if (TWSMFindCommonEdgeOfFaces(g, f, &edge)) return TW_E_FAIL;
        // Storing up to three lets the later test tell exactly two face-side faces from more than
        // two.
        if (TWSMIsCornerEdge(edge) && faceSide.size() < 3) {
          faceSide.push_back(f);
          break;
        }
      }
    }
  }
  // A relief round the corner vertex that stays clear of the flanges leaves one face-side face
  // (the base's); beside both bends' faces it still places the corner.
  std::vector<int> sideBends;
  // Reduces the pairs to distinct bends: pairs (10,21), (10,22), (11,23) give bends 10 and 11, so
  // two faces on one bend do not pass for two bends.
  for (const auto &[b, f] : bendSide)
    if (!Contains(sideBends, b)) sideBends.push_back(b);
  const auto besideBend = [&](int face, int bend) {
    for (const auto &[b, f] : bendSide)
      if (b == bend && Adjacent(face, f)) return true;
    return false;
  };
  const bool byFaces = sideBends.size() == 2 && !faceSide.empty();
  if (byFaces) {
    for (int f : faceSide) {
      if (!besideBend(f, sideBends[0]) || !besideBend(f, sideBends[1])) continue;
      TAG_LIST edges;
      if (!query_topology(f, TWEdgeClass, &edges)) return TW_E_FAIL;
      for (int e : edges.to_vector())
        if (TWSMIsCornerEdge(e)) {
          *cornerEdge = e;
          break;
        }
      // Only the first face lying beside both bends is examined, even when none of its edges is a
      // corner edge.
      break;
    }
  }
  // With both bends' sides found, the finder is asked only for exactly two face-side faces; one or
  // three leave the edge at 0. A nonzero value already in *cornerEdge also skips this step, so
  // callers must pass it in as 0.
  if (!*cornerEdge && bends.size() == 2 && (!byFaces || faceSide.size() == 2)) {
    int found = 0;
    const int status = TWSMFindCornerEdgeOf2BendCorner(bends[0], bends[1], &found, nullptr);
    if (!found) return status;
    *cornerEdge = found;
  }
  return 0;
}

// The record is reset first and filled as the work proceeds, so after an error it may be partly
// filled and must not be used.
int TWSMCollect2BendCornerMapFaces(int bendA, int bendB, int flangeA, int flangeB, int sideFaceA, int sideFaceB,
                                   int treatmentFace, int tag, int treatmentCode, TWSMGRLFaceSets *record) {
  if (!record) return TW_E_INVALIDARG;
  *record = TWSMGRLFaceSets{};
  record->CornerCode = tag;
  record->Kind = 2;
  int otherA = 0, otherB = 0;
  if (const int status = TWSMFindCorrespondingFaceOnOtherLayer(bendA, &otherA); status < 0) return status;
  if (const int status = TWSMFindCorrespondingFaceOnOtherLayer(bendB, &otherB); status < 0) return status;
  record->FaceSet6 = {bendA, otherA};
  record->FaceSet7 = {bendB, otherB};
  record->FaceSet3.insert(sideFaceA);
  record->FaceSet4.insert(sideFaceB);
  int corner[2] = {0, 0}, treatmentNeighbour = 0, cornerEdge = 0;
  if (TWSMFindCornerEdgeOf2BendCorner(bendA, bendB, &cornerEdge, nullptr) == 0 && cornerEdge) {
    TWKernelArray<QZ_tag_t> faces;
    int n = 0;
    if (QZ_EDGE_ask_faces(cornerEdge, &n, faces.out()) || n != 2) return TW_E_FAIL;
    // Each slot is filled once, and bend A is tried first: a face touching both bends goes to A
    // while that slot is free, otherwise to B.
    for (int k = 0; k < 2; ++k) {
      const int f = faces[static_cast<std::size_t>(k)];
      if (Adjacent(f, bendA) && !corner[0]) corner[0] = f;
      else if (Adjacent(f, bendB) && !corner[1]) corner[1] = f;
    }
  } else if (treatmentCode == TWSMCornerCircularRelief) {
    TAG_LIST edges;
    if (!query_topology(treatmentFace, TWEdgeClass, &edges)) return TW_E_FAIL;
    for (int e : edges.to_vector()) {
      if (!TWSMIsCornerEdge(e)) continue;
      QZ_tag_t vs[2] = {0, 0};
      if (QZ_EDGE_ask_vertices(e, vs) || !vs[0] || !vs[1]) return TW_E_FAIL;
      const int v0 = vs[0], v1 = vs[1];
      // The edge sought runs from one bend to the other; its vertices may come in either order, so
      // both pairings are tested.
      const bool touches = (TWSMEntityHasFace(v0, bendA) && TWSMEntityHasFace(v1, bendB)) ||
                           (TWSMEntityHasFace(v0, bendB) && TWSMEntityHasFace(v1, bendA));
      if (!touches) continue;
      if (!TWSMFindOtherFaceAcrossEdge(treatmentFace, e, &treatmentNeighbour)) return TW_E_FAIL;
      record->FaceSet0.insert(treatmentNeighbour);
      // The face across that edge stands in for the corner edge: its own neighbours supply the
      // seeds, one beside each bend.
      for (int g : FacesOr(treatmentNeighbour)) {
        if (IsLayer(g)) continue;
        if (!corner[0] && Adjacent(g, bendA)) corner[0] = g;
        else if (!corner[1] && Adjacent(g, bendB)) corner[1] = g;
      }
      break;
    }
  }
  const std::vector<int> anchors = {bendA, bendB, otherA, otherB, flangeA, flangeB};
  std::vector<int> collected;
  const int sides[2] = {sideFaceA, sideFaceB};
  for (int i = 0; i < 2; ++i) {
    // Both growths need a seed. Without a corner edge, any treatment other than the circular
    // relief arrives here with none and fails.
    if (!corner[i]) return TW_E_FAIL;
    std::vector<int> mine, stack = {corner[i]};
    // Keeps a growth off the side faces, the other bend's seed, the relief's neighbour and
    // whatever an earlier step collected. The list of collected faces spans both passes, so bend
    // A's growth has first claim.
    const auto excluded = [&](int f) {
      return Contains(collected, f) || f == sideFaceA || f == sideFaceB || f == corner[1 - i] ||
             (treatmentNeighbour && f == treatmentNeighbour);
    };
    while (!stack.empty()) {
      const int f = stack.back();
      stack.pop_back();
      // The seed is exempt from the exclusions, so each growth takes at least that face.
      if (Contains(mine, f) || (f != corner[i] && excluded(f))) continue;
      mine.push_back(f);
      collected.push_back(f);
      for (int g : FacesOr(f)) {
        if (IsLayer(g) || Contains(mine, g) || excluded(g)) continue;
        bool near = false;
        // Growth continues only into faces touching a bend, its other-layer face or a flange,
        // which stops it from running along the rest of the body. Zero entries are skipped.
        for (int a : anchors) near = near || (a && Adjacent(g, a));
        if (near) stack.push_back(g);
      }
    }
    // A side face of 0 adds nothing. Otherwise its neighbours join when they touch a face already
    // in this set; the exclusions above are not applied here, only the layer and collected tests.
    if (sides[i])
      for (int g : FacesOr(sides[i])) {
        if (IsLayer(g) || Contains(collected, g)) continue;
        // The set grows inside the loop, so a copy is walked. The copy is taken anew for each
        // neighbour, so one added earlier can bring in the next.
        for (int m : std::vector<int>(mine))
          if (Adjacent(g, m)) {
            mine.push_back(g);
            collected.push_back(g);
            break;
          }
      }
    for (int f : mine) (i == 0 ? record->FaceSet0 : record->FaceSet1).insert(f);
  }
  return 0;
}
