/*
 * Groups the layer-1 bends and flat sheet faces of a body into regions lying on the same two mold
 * lines and makes the sheet-metal ids within a region agree. The body-wide pass takes a face,
 * gathers look-alikes by mold lines, keeps those that share a face loop with it, widens the set to
 * layer-1 faces with the same ids, and unifies that set and the faces beside it. Ids stored on the
 * faces are shared state, so a later round reads what an earlier one wrote. The two searches at
 * the end work on adjacency and tell whether a target is reachable from both sides of a face.
 */
#include "sheetmetal/common_bend_regions.h"

#include <qz/qz.h>

#include <cmath>
#include <set>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/material_services.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/edge_linearity.h"
#include "sheetmetal/fab_id_setters.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/recognition_marks.h"
#include "sheetmetal/sm_queries.h"

namespace {

constexpr double kSameRadius = tw::kLinearTolerance;
constexpr double kParallelAxes = 100 * tw::kParallelTolerance;
constexpr double kSameAngle = tw::kPointTolerance;

bool IsBend(int face) { return TWSMHasSMBendAttribute(face, nullptr) != 0; }
bool IsSMFace(int face) { return TWSMHasSMFaceAttribute(face, nullptr) != 0; }
bool IsAttributed(int face) {
  int attribute = 0;
  return TWSMGetFABAttributeTag(face, &attribute) && attribute;
}

bool SameId(const TWSMID &a, const TWSMID &b) { return a.word0 == b.word0 && a.word1 == b.word1; }

// The first two mold edges of the face that do not lie on one line; false on a failed query.
bool TwoMoldLines(int face, int *m1, int *m2) {
  *m1 = *m2 = 0;
  bool ok = true;
  for (int e : TWAskKernelList(QZ_FACE_ask_edges, face, &ok)) {
    // Edges on the line of m1 are passed over: with mold edges a and b on one line and c on
    // another, m1 is a and m2 is c. If they all lie on one line, m2 stays 0 and the result is
    // still true, so callers must test m2 themselves.
    if (!TWSMIsMoldEdge(e)) continue;
    if (!*m1)
      *m1 = e;
    else if (!*m2 && !TWSMAreLinearEdgesCollinear(*m1, e))
      *m2 = e;
  }
  return ok;
}

bool CylinderOf(int face, QZ_CYL_sf_t *cyl) {
  int surface = 0;
  QZ_class_t klass = 0;
  return QZ_FACE_ask_surf(face, &surface) == QZ_ERROR_no_errors && surface &&
         QZ_ENTITY_ask_class(surface, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_cyl &&
         QZ_CYL_ask(surface, cyl) == QZ_ERROR_no_errors;
}

using Alike = int (*)(int, int);

int NormalsCoincide(int a, int b) {
  int coincide = 0;
  return TWSMFaceNormalsCoincide(a, b, &coincide) && coincide;
}

// Bends and flat faces share this search and differ only in the alike test. It leaves the
// candidates untouched, because the body-wide pass still has to apply its loop test before it
// strikes a face off. A face without a second mold line succeeds with nothing added.
int CollectRegion(int face, TAG_LIST *candidates, TAG_LIST *group, Alike alike) {
  if (!candidates || !group) return 0;
  int m1 = 0, m2 = 0;
  if (!TwoMoldLines(face, &m1, &m2)) return 0;
  if (!m2) return 1;
  for (int h : candidates->to_vector()) {
    if (!alike(face, h)) continue;
    bool ok = true;
    int along = 0;
    for (int e : TWAskKernelList(QZ_FACE_ask_edges, h, &ok))
      if (TWSMIsMoldEdge(e) && (TWSMAreNearlyLinearEdgesCollinear(e, m1) || TWSMAreNearlyLinearEdgesCollinear(e, m2)))
        ++along;
    if (!ok) return 0;
    if (along >= 2) group->add(h);
  }
  return 1;
}

// The faces across the face's mold edges that lie on the two mold lines.
bool AddSides(int face, int m1, int m2, TAG_LIST *side1, TAG_LIST *side2) {
  bool ok = true;
  for (int e : TWAskKernelList(QZ_FACE_ask_edges, face, &ok)) {
    if (!TWSMIsMoldEdge(e)) continue;
    // An edge that matches both lines goes to side1 alone, since on1 is asked first. A matching
    // edge with no face across it fails the whole collection.
    const bool on1 = TWSMAreLinearEdgesCollinear(m1, e), on2 = TWSMAreLinearEdgesCollinear(m2, e);
    if (!on1 && !on2) continue;
    int across = 0;
    if (!TWSMFindOtherFaceAcrossEdge(face, e, &across) || !across) return false;
    (on1 ? side1 : side2)->add(across);
  }
  return ok;
}

// Compares the faces with the first one only, as coplanar planes or as bends alike. A list of no
// or one face passes, so the caller has to rule out empty sides beforehand.
bool IsOneRegion(const TAG_LIST &side) {
  const std::vector<int> faces = side.to_vector();
  for (std::size_t i = 1; i < faces.size(); ++i)
    if (!TWSMArePlanarFacesCoplanar(faces[0], faces[i]) && !TWSMAreCoaxialBendFacesAlike(faces[0], faces[i]))
      return false;
  return true;
}

}  // namespace

int TWSMIsSheetMetalOrThicknessFace(int face) {
  return IsBend(face) || IsSMFace(face) || TWSMHasSMDeformFaceAttribute(face, nullptr) ||
                 TWSMIsThicknessFaceMarked(face)
             ? 1
             : 0;
}

int TWSMAreCoaxialBendFacesAlike(int faceA, int faceB) {
  QZ_CYL_sf_t a{}, b{};
  if (!CylinderOf(faceA, &a) || !CylinderOf(faceB, &b)) return 0;
  if (std::fabs(a.radius - b.radius) > kSameRadius) return 0;
  // The absolute value of the cosine lets axes that point opposite ways match. Where the axes lie
  // is not compared here; for region candidates the mold-edge test in CollectRegion ties the bends
  // to the same lines.
  const double cosine = TWDot(TWUnit(TWVectorFrom(a.basis_set.axis)), TWUnit(TWVectorFrom(b.basis_set.axis)));
  if (std::fabs(1.0 - std::fabs(cosine)) > kParallelAxes) return 0;
  double angleA = 0, angleB = 0;
  if (!TWSMMeasureBendFaceAngle(faceA, &angleA) || !TWSMMeasureBendFaceAngle(faceB, &angleB)) return 0;
  return std::fabs(angleA - angleB) <= kSameAngle ? 1 : 0;
}

int TWSMCollectBendRegionOfBend(int bend, TAG_LIST *candidates, TAG_LIST *group) {
  return CollectRegion(bend, candidates, group, TWSMAreCoaxialBendFacesAlike);
}

int TWSMCollectBendRegionOfFace(int face, TAG_LIST *candidates, TAG_LIST *group) {
  return CollectRegion(face, candidates, group, NormalsCoincide);
}

int TWSMFindSheetMetalFaceLoop(int start, int current, TAG_LIST *path) {
  if (!path) return 0;
  // Depth first from an explicit stack; a face entered once is not entered again, so the search
  // visits each face at most once however the faces interconnect.
  struct Frame {
    int face;
    std::vector<int> next;
    std::size_t at = 0;
  };
  // Faces already on the path count as visited, so the search cannot run through them. The start
  // is still recognised, because the test for it comes before the visited test.
  std::set<int> visited{start};
  for (int f : path->to_vector()) visited.insert(f);
  std::vector<Frame> stack;
  const auto enter = [&](int face) {
    TAG_LIST near;
    if (!TWSMGetAdjacentFaces(face, &near)) return false;
    Frame frame{face, {}};
    for (int n : near.to_vector())
      if (IsAttributed(n)) frame.next.push_back(n);
    stack.push_back(std::move(frame));
    visited.insert(face);
    return true;
  };
  if (!enter(current)) return 0;
  // With path {start}, base is 1. While the stack holds just `current`, 1 + 1 - 1 = 1 and stepping
  // straight back to the start is refused; with one more face entered the sum is 2 and the loop
  // closes, so a loop has at least three faces.
  const std::size_t base = static_cast<std::size_t>(path->valid_count());
  while (!stack.empty()) {
    Frame &top = stack.back();
    if (top.at == top.next.size()) {
      stack.pop_back();
      continue;
    }
    const int n = top.next[top.at++];
    // The path before the top face holds the start and the faces entered above it.
    if (n == start && base + stack.size() - 1 > 1) {
      // The stack from bottom to top is the route from `current` to the last face before the
      // start; dead ends have been popped, so they do not reach the path.
      for (const Frame &f : stack) path->add(f.face);
      return 1;
    }
    // Entering a face pushes onto the stack and may move its frames, so `top` must not be used
    // after this call.
    if (!visited.count(n) && !enter(n)) return 0;
  }
  return 1;
}

int TWSMShareFaceLoops(int faceA, int faceB) {
  TAG_LIST paths[2];
  const int faces[2] = {faceA, faceB};
  for (int i = 0; i < 2; ++i) {
    TAG_LIST near;
    if (!TWSMGetAdjacentFaces(faces[i], &near)) return 0;
    int first = 0;
    // Only the first sheet-metal neighbour is followed, so the loop compared is one loop through
    // the face, not all of them.
    for (int n : near.to_vector())
      if (!first && (IsBend(n) || IsSMFace(n))) first = n;
    if (!first) return 0;
    paths[i].add(faces[i]);
    if (!TWSMFindSheetMetalFaceLoop(faces[i], first, &paths[i])) return 0;
  }
  int shared = 0;
  for (int f : paths[1].to_vector()) shared += paths[0].find(f) >= 0 ? 1 : 0;
  // A face without a loop contributes just itself, which can give at most one common face. Two or
  // more therefore need a real loop on both sides.
  return shared > 1 ? 1 : 0;
}

int TWSMUnifyLayerIdsOfFaces(TAG_LIST *faces) {
  if (!faces) return 0;
  const std::vector<int> list = faces->to_vector();
  std::vector<int> twins(list.size(), 0);
  // All other-layer faces are looked up before anything is written, so a face without one leaves
  // every id unchanged.
  for (std::size_t i = 0; i < list.size(); ++i)
    if (TWSMFindCorrespondingFaceOnOtherLayer(list[i], &twins[i]) < 0 || !twins[i]) return 0;
  if (list.empty()) return 1;
  TWSMID id{}, otherId{};
  if (TWSMGetSMID(list[0], &id) < 0 || TWSMGetSMID(twins[0], &otherId) < 0) return 0;
  // Starts at the second face: the first pair supplies both ids and is not rewritten.
  for (std::size_t i = 1; i < list.size(); ++i)
    if (TWSMSetFABIdOnEntity(list[i], id) != TW_OK || TWSMSetFABIdOnEntity(twins[i], otherId) != TW_OK ||
        TWSMSetFABOtherIdOnEntity(list[i], otherId) != TW_OK || TWSMSetFABOtherIdOnEntity(twins[i], id) != TW_OK)
      return 0;
  return 1;
}

int TWSMRecognizeBendRegionSides(TAG_LIST *regionFaces) {
  if (!regionFaces) return 0;
  const std::vector<int> faces = regionFaces->to_vector();
  if (faces.size() < 2) return 1;
  int m1 = 0, m2 = 0;
  if (!TwoMoldLines(faces[0], &m1, &m2)) return 0;
  if (!m2) return 1;
  TAG_LIST side1, side2;
  for (int f : faces)
    if (!AddSides(f, m1, m2, &side1, &side2)) return 0;
  // A side that is empty or not one region is no failure: the result is 1 and no id changes.
  if (side1.valid_count() == 0 || side2.valid_count() == 0) return 1;
  if (!IsOneRegion(side1) || !IsOneRegion(side2)) return 1;
  return TWSMUnifyLayerIdsOfFaces(regionFaces) && TWSMUnifyLayerIdsOfFaces(&side1) && TWSMUnifyLayerIdsOfFaces(&side2);
}

int TWSMGlobalRecognizeCommonBendRegions(int body) {
  TAG_LIST layer1;
  if (KrMGetFacesOnLayer(body, 1, &layer1) < 0) return 0;
  // The region search walks the body's own layer-1 faces: a layer-1 face meets the other layer
  // only across side faces, which carry no attribute, so its attributed neighbours are those a
  // sheet of the layer would give it.
  std::vector<int> faces;
  for (int f : layer1.to_vector())
    if (IsBend(f) || IsSMFace(f)) faces.push_back(f);
  TAG_LIST remaining;
  for (int f : faces) remaining.add(f);
  int result = 1;
  // Faces already taken into an earlier group are skipped. Taking f out of `remaining` first keeps
  // it from being its own candidate.
  for (int f : faces) {
    if (remaining.find(f) < 0) continue;
    remaining.remove(f);
    TAG_LIST group;
    group.add(f);
    const int collected = IsBend(f) ? TWSMCollectBendRegionOfBend(f, &remaining, &group)
                                    : TWSMCollectBendRegionOfFace(f, &remaining, &group);
    if (!collected) return 0;
    // A candidate that fails the loop test leaves the group but stays in `remaining`, so it can
    // still start or join another region. The loop runs over a copy of the group, which allows the
    // removal.
    for (int g : group.to_vector()) {
      if (g == f) continue;
      if (TWSMShareFaceLoops(f, g))
        remaining.remove(g);
      else
        group.remove(g);
    }
    std::vector<TWSMID> ids;
    for (int g : group.to_vector()) {
      TWSMID id{};
      if (TWSMGetSMID(g, &id) < 0) return 0;
      ids.push_back(id);
    }
    TAG_LIST region;
    // Widens the group to layer-1 faces that already carry one of its ids, so parts unified in an
    // earlier round move together with the group. A face whose id cannot be read is left out.
    for (int h : layer1.to_vector()) {
      TWSMID id{};
      if (TWSMGetSMID(h, &id) < 0) continue;
      for (const TWSMID &g : ids)
        if (SameId(g, id)) region.add(h);
    }
    result = TWSMRecognizeBendRegionSides(&region);
    if (!result) return 0;
  }
  return result;
}

// `visited` acts as the barrier: faces put there beforehand are neither found nor crossed. The
// starting face is not added here, so a caller that does not want it reported must put it in
// `visited` first.
int TWSMCollectConnectedFaces(int face, TAG_LIST *visited, int sameLayerOnly, TAG_LIST *found) {
  if (!visited || !found) return 0;
  std::vector<int> todo{face};
  while (!todo.empty()) {
    const int f = todo.back();
    todo.pop_back();
    int layer = 0;
    if (sameLayerOnly && TWSMGetSMLayer(f, &layer) < 0) layer = 0;
    TAG_LIST near;
    if (!TWSMGetAdjacentFaces(f, &near)) return 0;
    for (int n : near.to_vector()) {
      if (sameLayerOnly) {
        int other = 0;
        if (!(IsBend(n) || IsSMFace(n)) || TWSMGetSMLayer(n, &other) < 0 || other != layer) continue;
      }
      if (visited->find(n) >= 0 || found->find(n) >= 0) continue;
      visited->add(n);
      found->add(n);
      todo.push_back(n);
    }
  }
  return 1;
}

int TWSMIsFaceReachableFromBothSides(int face, int target, int sameLayerOnly) {
  int twin = 0;
  if (TWSMFindCorrespondingFaceOnOtherLayer(face, &twin) < 0 || !twin) return 0;
  TAG_LIST blocked;
  blocked.add(face);
  for (int f : {face, twin}) {
    TAG_LIST near;
    if (!TWSMGetAdjacentFaces(f, &near)) return 0;
    for (int n : near.to_vector())
      if (!(IsBend(n) || IsSMFace(n))) blocked.add(n);
  }
  int m1 = 0, m2 = 0;
  if (!TwoMoldLines(face, &m1, &m2) || !m2) return 0;
  for (int m : {m1, m2}) {
    int start = 0;
    if (!TWSMFindOtherFaceAcrossEdge(face, m, &start) || !start) return 0;
    TAG_LIST visited(blocked), found;
    // A target directly across the mold line counts as reached from that side. Each side gets its
    // own copy of the blocked faces, so the first fill does not close the way for the second.
    if (start == target) continue;
    visited.add(start);
    if (!TWSMCollectConnectedFaces(start, &visited, sameLayerOnly, &found) || found.find(target) < 0) return 0;
  }
  return 1;
}
