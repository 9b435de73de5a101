/*
 * Pair arrays {old, new} tie the edges of an existing face to the edges of new geometry built from
 * it. The caller supplies the pairs with their old members filled in; making the sheet fills in
 * the new members, and laying the sheet flat may drop pairs. The finished map is then read to
 * carry marks from old edges to new ones and to move bodies back onto an old edge. Mind the return
 * values: the mark carrier answers a status that is 0 on success, while the sheet, plane and
 * alignment functions answer 0 on failure.
 */
#include "unfold/pair_arrays.h"

#include <qz/qz.h>

#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/vector_values.h"
#include "diagnostics/debug_body_save.h"
#include "sheetmetal/edge_comparisons.h"
#include "kernelaccess/entity_class.h"
#include "kernelaccess/face_normals.h"
#include "moniker/fab_accessors.h"
#include "moniker/flat_pattern_marker.h"
#include "moniker/sm_attribute_defs.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/frames.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/sm_face_bend.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal/edge_linearity.h"
#include "unfold/kernel_transform.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/sheet_face_repair.h"

namespace {

// A null array ends the loop at once and answers -1, like an empty one. With duplicates the lowest
// index wins: in {5,9}, {5,12} the key 5 gives 0 when sought as first member.
int FindBy(const TWTwoWordArray<TWIntPair> *pairs, int key, bool first) {
  for (std::int32_t i = 0; pairs && i < pairs->GetSize(); ++i) {
    const TWIntPair &p = *pairs->ElementAt(i);
    if ((first ? p.first : p.second) == key) return i;
  }
  return -1;
}

TWVector3 Unit(const double from[3], const double to[3]) {
  const double d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  double u[3];
  TWNormaliseVector(u, d);
  return TWVector3{u[0], u[1], u[2]};
}

}  // namespace

int TWPairArrayFindByFirst(const TWTwoWordArray<TWIntPair> *pairs, int key) { return FindBy(pairs, key, true); }
int TWPairArrayFindBySecond(const TWTwoWordArray<TWIntPair> *pairs, int key) { return FindBy(pairs, key, false); }

int TWSMMakeSheetFromFaceWithEdgeMap(int face, int *sheet, TWTagPairArray *pairs) {
  if (!sheet || !pairs) return 0;
  QZ_tag_t first = 0;
  // From here on *sheet may hold a body even when 0 is returned, and the caller has to dispose of
  // it.
  if (QZ_FACE_make_sheet_body(1, &face, sheet) || QZ_BODY_ask_first_face(*sheet, &first)) return 0;
  std::vector<int> edges;
  // Equal counts are required before any matching, so a face whose edges the map does not cover
  // fails here.
  if (TWAskKernelList(QZ_FACE_ask_edges, first, &edges) || static_cast<int>(edges.size()) != pairs->GetSize()) return 0;
  for (int e : edges) {
    int i = -1;
    // The pairs are all tried for an identical edge before the looser coincidence test runs,
    // otherwise a merely coincident pair at a lower index could take the edge from its exact
    // match.
    for (std::int32_t k = 0; k < pairs->GetSize() && i < 0; ++k)
      if (TWSMAreEdgesIdentical(pairs->ElementAt(k)->first, e)) i = k;
    for (std::int32_t k = 0; k < pairs->GetSize() && i < 0; ++k)
      if (TWSMAreEdgesCoincident(pairs->ElementAt(k)->first, e)) i = k;
    if (i < 0) return 0;
    pairs->ElementAt(i)->second = e;
  }
  return 1;
}

int TWSMPlaceFlatBoundaryOnXYPlane(int sheet, TWTagPairArray *pairs) {
  std::vector<int> faces;
  if (TWAskKernelList(QZ_BODY_ask_faces, sheet, &faces) || faces.size() != 1) return 0;
  const QZ_tag_t face = faces.front();
  // Origin at zero, normal along +z and reference direction along +x.
  const QZ_PLANE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  QZ_tag_t plane = 0;
  const QZ_logical_t positive = QZ_LOGICAL_true;
  if (QZ_PLANE_create(&sf, &plane) || QZ_FACE_attach_surfs(1, &face, &plane, &positive)) return 0;
  TW_BODY_save_to_file(sheet, "ubdryafterattachsurf");
  TWSheetFaceFaults faults;
  if (TWSMCheckSheetFace(face, &faults)) return 0;
  // Wrong loop direction alone needs no mending: the same plane attached with the opposite sense
  // turns the face over. The old attachment must come off first, and the edges stay, so the map
  // remains valid.
  if (faults.Only(QZ_check_state_bad_orient_c)) {
    const QZ_logical_t negative = QZ_LOGICAL_false;
    return QZ_TOPOL_detach_geom(1, &face) == QZ_ERROR_no_errors &&
                   QZ_FACE_attach_surfs(1, &face, &plane, &negative) == QZ_ERROR_no_errors
               ? 1
               : 0;
  }
  if (TWSMMendSheetBody(sheet)) return 0;
  // Mending can delete edges, and a pair left with a dead new edge would hand later steps a tag
  // that no longer exists.
  if (pairs) pairs->RemoveIf([](const auto &pair) { return !TWEntityExists(pair.second); });
  return 1;
}

void TWSMCopyFlatPatternMarkers(const TWTagPairArray *pairs) {
  for (std::int32_t i = 0; pairs && i < pairs->GetSize(); ++i) {
    const TWIntPair &p = *pairs->ElementAt(i);
    int value = 0;
    // A marker that cannot be copied costs the flat pattern its reference edge, not the unfold.
    if (TWSMHasFlatPatternAttribute(p.first, &value) && value > 1) (void)TWSMPutFlatPatternAttribute(p.second, value);
  }
}

int TWSMCarryEdgeMarksToNewEdges(int face, const TWTagPairArray *pairs) {
  if (!pairs) return TW_E_FAIL;
  TWSMCopyFlatPatternMarkers(pairs);
  const int def = TWGetTemporarySMIndexAttributeDef();
  for (std::int32_t i = 0; i < pairs->GetSize(); ++i) {
    const TWIntPair p = *pairs->ElementAt(i);
    TAG_LIST chain;
    if (TWSMCollectCollinearEdgeChain(face, p.first, &chain) < 0) return TW_E_FAIL;
    for (int a : chain.to_vector()) {
      std::vector<int> faces;
      if (TWAskKernelList(QZ_EDGE_ask_faces, a, &faces) || faces.size() != 2) return TW_E_FAIL;
      // A collinear chain may run on past this face; only its edges that border the face have a
      // face across to look at.
      if (faces[0] != face && faces[1] != face) continue;
      const int across = faces[0] == face ? faces[1] : faces[0];
      if (!TWSMIsSMFaceOrBend(across)) continue;
      // A bend across a closed corner's edge stays apart from this piece.
      if (TWSMHasSMBendAttribute(across, nullptr) && TWSMIsClosedCornerEdge(a)) continue;
      TAG_LIST acrossChain;
      if (TWSMCollectCollinearEdgeChain(across, a, &acrossChain) < 0) return TW_E_FAIL;
      const std::vector<int> tags = acrossChain.to_vector();
      if (tags.empty()) continue;
      // The list of tags is known to be non-empty here, so the mark holds at least one integer. A
      // missing attribute definition counts as a failure only now, when there is something to
      // write.
      QZ_tag_t attribute = 0;
      if (!def || QZ_ATTRIB_create_empty(p.second, def, &attribute) ||
          QZ_ATTRIB_set_ints(attribute, 0, static_cast<int>(tags.size()), tags.data()))
        return TW_E_FAIL;
    }
  }
  return TW_OK;
}

int TWSMAlignBodiesByEdgePair(int oldEdge, const TWTagPairArray *pairs, const TAG_LIST &bodies) {
  if (!pairs) return 0;
  const int i = TWPairArrayFindByFirst(pairs, oldEdge);
  if (i < 0) return 0;
  int newEdge = pairs->ElementAt(i)->second;
  int oldFace = 0, newFace = 0, oldLayer = 0, newLayer = 0;
  if (!TWSMGetSheetFaceOfEdge(oldEdge, &oldFace) || !TWSMGetSheetFaceOfEdge(newEdge, &newFace) ||
      TWSMGetSMLayer(oldFace, &oldLayer) < 0 || TWSMGetSMLayer(newFace, &newLayer) < 0)
    return 0;
  // The normals can be lined up only if both faces lie on the same layer, so face and edge are
  // exchanged together for their counterparts.
  if (oldLayer != newLayer) {
    int twin = 0, counterpart = 0;
    if (TWSMFindCorrespondingFaceOnOtherLayer(newFace, &twin) || !twin ||
        TWSMFindCorrespondingEdgeOnOtherLayer(newEdge, &counterpart) < 0 || !counterpart)
      return 0;
    newFace = twin;
    newEdge = counterpart;
  }
  // Each array holds two points: the first end in 0 to 2, the second in 3 to 5, hence p + 3 and q
  // + 3 below.
  double p[6], q[6], nOld[3], nNew[3];
  if (!TWSMGetEdgeEndPoints(oldEdge, p) || !TWSMGetEdgeEndPoints(newEdge, q) ||
      !TWGetFaceNormalAtPoint(oldFace, p, nOld) || !TWGetFaceNormalAtPoint(newFace, q, nNew))
    return 0;
  TWTmat t;
  // The frame at the new edge goes onto the frame at the old one: start onto start, direction onto
  // direction, normal onto normal.
  const int made = TWSMCreateFrameToFrameTransform(TWPoint3{q[0], q[1], q[2]}, Unit(q, q + 3),
                                                   TWVector3{nNew[0], nNew[1], nNew[2]}, TWPoint3{p[0], p[1], p[2]},
                                                   Unit(p, p + 3), TWVector3{nOld[0], nOld[1], nOld[2]}, &t);
  if (!made) return 0;
  for (int body : bodies.to_vector())
    if (TWTransformBodyByTmat(body, t)) return 0;
  return made;
}
