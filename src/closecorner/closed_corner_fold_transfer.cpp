// Closed corners carried through the unfold and refold of one bend: the corner markings follow
// the caller's old-to-new edge map, corners of the newer compute versions are handed to their own
// re-creation and the older ones are cut again with their own sheets (older_corner_transfer).
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/query_topology.h"
#include "closecorner/corner_geometry.h"
#include "closecorner/corner_tolerances.h"
#include "closecorner/corner_topology.h"
#include "closecorner/older_corner_transfer.h"
#include "closecorner/pending.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/geometric_predicates.h"
#include "unfold/pair_arrays.h"

using namespace twcc;

namespace {

constexpr int kNewestHandledVersion = 6;

// What the first pass over the map found.
struct FirstPass {
  std::vector<int> cornerEdges;  // the new edges of role-1 old edges, in map order
  bool ownEdgeSeen = false;      // a role-3 old edge
  bool newerCorner = false;      // an attributed old edge of a newer compute version
};

// Walks the map once: role-4 markings are copied to the new edges as they are met (without a
// pass, that is all it does).
int WalkMap(TWTagPairArray *map, FirstPass *pass) {
  for (int i = 0; i < map->GetSize(); ++i) {
    const TWIntPair &pair = *map->ElementAt(i);
    int role = 0;
    if (!pair.first || !TWSMHasCloseCornerAttribute(pair.first, &role)) continue;
    if (role == TWSMCornerRoleRebuiltEdge && !TWSMCopyCloseCornerAttribute(pair.first, pair.second)) return TW_E_FAIL;
    if (!pass) continue;
    if (role == TWSMCornerRoleFirstSideEdge) pass->cornerEdges.push_back(pair.second);
    if (role == TWSMCornerRoleCornerEdge) pass->ownEdgeSeen = true;
    int version = 0;
    if (TWSMGetCloseCornerVersion(pair.first, &version) && version > kNewestHandledVersion) pass->newerCorner = true;
  }
  return 0;
}

// The new edge of the last pair whose old edge passes the test; 0 when none.
template <class Test>
int LastNewEdge(const TWTagPairArray &map, Test &&test) {
  int found = 0;
  for (int i = 0; i < map.GetSize(); ++i)
    if (test(map.ElementAt(i)->first)) found = map.ElementAt(i)->second;
  return found;
}

bool Parallel(int a, int b) {
  TWPoint3 s1{}, e1{}, s2{}, e2{};
  if (!TWSMGetEdgeVertexPoints(a, &s1, &e1) || !TWSMGetEdgeVertexPoints(b, &s2, &e2)) return false;
  const TWVector3 u = Unit(TWMathPointDifference(e1, s1)), v = Unit(TWMathPointDifference(e2, s2));
  return std::fabs(1 - std::fabs(TWDot(u, v))) < tw::kPointTolerance;
}

bool ShareVertex(int a, int b) {
  int va[2] = {0, 0}, vb[2] = {0, 0};
  return EdgeVertices(a, va) && EdgeVertices(b, vb) &&
         (va[0] == vb[0] || va[0] == vb[1] || va[1] == vb[0] || va[1] == vb[1]);
}

// The offset of the face with the kernel's default tokens of the corner moves.
int OffsetFace(int face, double distance) {
  QZ_FACE_offset_o_t options{};
  options.o_t_version = 10;
  options.offset_step = 22150;
  options.self_int = 22310;
  options.update = 24140;
  options.allow_disjoint = 22640;
  options.tracking_style = 24120;
  options.blend_style = 24280;
  options.report = 24320;
  options.version_token = 24330;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  const QZ_tag_t faces[1] = {face};
  const double offsets[1] = {distance};
  if (TW_QZ_FACE_offset_2(1, faces, offsets, kTWCornerFaceChangeTolerance, &options, nullptr, results.Out()))
    return TW_E_FAIL;
  return results->status == QZ_local_status_ok_c || results->status == QZ_local_status_nocheck_c ? 0 : TW_E_FAIL;
}

}  // namespace

int TWSMCentreCornerFaceAfterUnfold(int bendFace, TWTagPairArray *map) {
  TAG_LIST sides;
  if (TWSMGetSMNeighbourEdgesOfFace(bendFace, &sides) < 0 || sides.valid_count() != 2 || !map || map->GetSize() == 0)
    return 0;
  const int b0 = sides.to_vector()[0], b1 = sides.to_vector()[1];
  const int r3n = LastNewEdge(*map, [](int old) {
    int role = 0;
    return old && TWSMHasCloseCornerAttribute(old, &role) && role == TWSMCornerRoleCornerEdge;
  });
  const int ea = LastNewEdge(*map, [&](int old) { return old == b0; });
  const int eb = LastNewEdge(*map, [&](int old) { return old == b1; });
  if (!r3n || !ea || !eb) return 0;
  for (int i = 0; i < map->GetSize(); ++i) {
    const int d = map->ElementAt(i)->second;
    if (!d || d == r3n || d == ea || d == eb || !ShareVertex(d, r3n) || !Parallel(d, ea)) continue;
    int faces[2] = {0, 0};
    if (!TwoFaces(d, faces)) return TW_E_FAIL;
    const int face = TWSMHasSMBendAttribute(faces[0], nullptr) ? faces[1] : faces[0];
    const double shift = -std::fabs(TWSMGetTopolDistance(ea, eb) / 2 - TWSMGetTopolDistance(d, ea));
    return OffsetFace(face, shift);
  }
  return 0;
}

int TWSMCarryReopenedCornerMarks(TWTagPairArray *map) { return map ? WalkMap(map, nullptr) : TW_E_INVALIDARG; }

int TWSMRecreateCloseCornersAfterUnfold(int face, int *faceA, int *faceB, TWTagPairArray *map, int featureType,
                                        unsigned computeVersion) {
  if (!map || !faceA || !faceB) return TW_E_INVALIDARG;
  FirstPass pass;
  if (const int status = WalkMap(map, &pass)) return status;
  if (pass.newerCorner) {
    // The re-creation reports per corner; the bend's transfer is done either way.
    (void)TWSMRecreateClosedCornersOfFace(face, faceA, faceB, map, 0, featureType, computeVersion);
    return 0;
  }
  if (pass.cornerEdges.empty()) {
    if (pass.ownEdgeSeen) (void)TWSMCentreCornerFaceAfterUnfold(face, map);  // an uncentred face is still flat
    return 0;
  }
  return TWSMRebuildOlderCornersAfterUnfold(face, faceA, faceB, map, pass.cornerEdges, featureType, computeVersion);
}

int TWSMRecreateCloseCornersAfterRefold(int face, double thickness, int featureType, unsigned computeVersion, int *faceA,
                                        int *faceB, TWTagPairArray *map) {
  if (!map || !faceA || !faceB) return TW_E_INVALIDARG;
  if (!BodyOf(*faceA)) return TW_E_FAIL;
  FirstPass pass;
  if (const int status = WalkMap(map, &pass)) return status;
  if (pass.newerCorner) {
    // A corner that could not be cut again fails the refold: nothing later would cut it.
    const int made = TWSMRecreateClosedCornersOfFace(face, faceA, faceB, map, 1, featureType, computeVersion);
    return made < 0 ? made : 0;
  }
  if (pass.cornerEdges.empty()) return 0;
  return TWSMRebuildOlderCornersAfterRefold(face, thickness, featureType, computeVersion, faceA, faceB, map,
                                            pass.cornerEdges);
}
