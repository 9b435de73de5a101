// Removal of three-bend closed corners, recognised from their faces: a corner closed with a fill
// face is opened again through the fill face; otherwise each bend is cut back with a cap and two
// walls, the four corner faces go, and each new bend-end face takes the surface of a corner patch.
// The new faces are marked with close-corner role 10.
#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "bendedit/closed_corner_removal.h"
#include "closecorner/corner_geometry.h"
#include "closecorner/corner_topology.h"
#include "closecorner/pending.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_delete_heal.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/planar_sheets.h"
#include "sheetmetal/sm_queries.h"
#include "unfold/twin_distance.h"

using namespace twcc;

namespace {

// Tested in the property word of a bend face: 0x5 has the bit and counts as outer, 0x3 does not.
constexpr int kOuterLayerBit = 0x4;
// The cut plane lies this far past the bend-end edge's middle, towards the corner.
constexpr double kCutOffset = tw::kPointTolerance;

bool IsLayer(int f) { return TWSMHasSMLayerFaceAttribute(f, nullptr) != 0; }
bool IsSMFace(int f) { return TWSMHasSMFaceAttribute(f, nullptr) != 0; }
bool IsBend(int f) { return TWSMHasSMBendAttribute(f, nullptr) != 0; }
bool Adjacent(int a, int b) { return TWSMIsFaceOfEntity(a, b) != 0; }

int Props(int f, int *props) {
  *props = 0;
  return TWSMGetSMProps(f, props);
}

// A failed property read answers false, so the face is passed over and no error is raised.
bool IsOuterBend(int f) {
  int props = 0;
  return IsBend(f) && Props(f, &props) == 0 && (props & kOuterLayerBit);
}

int BodyOfFace(int f) { return BodyOf(f); }

// The direction is normalised here, so callers may pass one of any nonzero length; the origin can
// be any point of the line.
TWPoint3 Foot(const TWPoint3 &p, const TWPoint3 &origin, const TWVector3 &direction) {
  double out[3];
  (void)TWProjectPointOntoLine(p, origin, TWUnitVector(direction), out);  // the foot is written in every case
  return TWPointFrom(out);
}

// The sheet's first face stands for the whole sheet: when its normal points against the direction,
// the body is reversed. A normal square to the direction gives a dot product of 0 and leaves the
// sheet as it is.
int OrientSheet(int sheet, const TWVector3 &direction) {
  QZ_tag_t face = 0;
  double n[3];
  if (QZ_BODY_ask_first_face(sheet, &face) || !face || TWGetFaceNormalAtPoint(face, nullptr, n) != 1) return TW_E_FAIL;
  if (TWDot(TWVectorFrom(n), direction) < 0 && QZ_BODY_reverse_orientation(sheet)) return TW_E_FAIL;
  return 0;
}

// The cut of one bend: the cap at the end edge's middle and the walls at its two ends.
int CutBendBack(int body, int faceAtBend, double *thickness, int *value) {
  int bend = 0;
  for (int f : TWTopologyOf(faceAtBend, TWFaceClass))
    if (!bend && IsOuterBend(f)) bend = f;
  if (!bend) return TW_E_FAIL;
  int e = 0;
  // Any nonzero code ends the cut here, positive ones included, because the end edge fixes both
  // the cut position and the wall corners.
  if (const int status = TWSMFindCommonEdgeOfFaces(bend, faceAtBend, &e)) return status;
  TWPoint3 s, t;
  double mid[3];
  if (!TWSMGetEdgeVertexPoints(e, &s, &t) || TWSMGetEdgeMidPoint(e, mid)) return TW_E_FAIL;
  // The two flanges are the first two sheet-metal faces beside the bend that are not bends
  // themselves; their order decides which bend edge becomes g0 and which g1.
  std::vector<int> flanges;
  for (int f : TWTopologyOf(bend, TWFaceClass))
    if (flanges.size() < 2 && IsSMFace(f) && !IsBend(f)) flanges.push_back(f);
  if (flanges.size() < 2) return TW_E_FAIL;
  int g0 = 0, g1 = 0;
  if (TWSMFindCommonEdgeOfFaces(bend, flanges[0], &g0) || TWSMFindCommonEdgeOfFaces(bend, flanges[1], &g1))
    return TW_E_FAIL;
  TWPoint3 a0, b0;
  if (!TWSMGetEdgeVertexPoints(g0, &a0, &b0)) return TW_E_FAIL;
  // After this, s is the end of e that lies on g0, beside flanges[0], and t is the end beside
  // flanges[1]. The wall loop relies on that pairing when it takes p and flanges[j] by the same
  // index.
  if (TWDistance(t, a0) < tw::kPointTolerance || TWDistance(t, b0) < tw::kPointTolerance) std::swap(s, t);
  // d runs along the bend and out through the end at s. With a0 at x = 0, b0 at x = 10 and s at
  // b0, d is +x.
  const TWVector3 d = TWDistance(a0, s) < tw::kPointTolerance ? TWUnitVector(a0 - b0) : TWUnitVector(b0 - a0);
  // The cut level comes from the middle of the end edge, moved slightly along d and dropped onto
  // the line of g0. If the edge's ends lie at x = 10 and its middle at x = 8, q lies at x = 8 +
  // kCutOffset.
  const TWPoint3 q = Foot(TWPointFrom(mid) + kCutOffset * d, a0, d);
  int capTag = 0;
  if (const int status = TWSMCreateBendEndCapSheet(bend, g0, g1, q, &capTag)) return status;
  CTWScratchBody cap(capTag);
  if (OrientSheet(capTag, d)) return TW_E_FAIL;
  for (int j = 0; j < 2; ++j) {
    const TWPoint3 p = j == 0 ? s : t;
    // w is p slid along d to the level of q, so the wall reaches from the end vertex to the cap
    // and through the sheet against the flange normal. With p = (10, 0, 0), q at x = 8, d = +x,
    // normal +z and tj = 1, the corners are (10, 0, 0), (8, 0, 0), (8, 0, -1) and (10, 0, -1).
    const TWPoint3 w = Foot(q, p, d);
    double n[3];
    double tj = 0;
    if (TWGetFaceNormalAtPoint(flanges[j], nullptr, n) != 1 || !TWSMGetDistanceToOtherLayerFace(flanges[j], &tj))
      return TW_E_FAIL;
    *thickness = tj;
    const TWVector3 nj = TWUnitVector(TWVectorFrom(n));
    const TWPoint3 corners[4] = {p, w, w - tj * nj, p - tj * nj};
    int wallTag = 0;
    if (TWCreatePlanarSheetFromPoints(4, corners, &wallTag)) return TW_E_FAIL;
    CTWScratchBody wall(wallTag);
    // The two walls are turned to face each other: the one at s looks towards t and the one at t
    // towards s.
    if (OrientSheet(wallTag, j == 0 ? t - s : s - t)) return TW_E_FAIL;
    // The wall gives up its body before the unite, so a failed unite has to delete the tool by
    // hand. The cap stays the target and gathers both walls into one cutting sheet.
    int tool = static_cast<int>(wall.Release()), target = static_cast<int>(cap.Get());
    bool result = false;
    if (TW_BODY_boolean(&tool, &target, QZ_boolean_unite_c, nullptr, 1, &result)) {
      TWDeleteScratch(tool);
      return TW_E_FAIL;
    }
  }
  std::vector<int> edges;
  if (TWSMCutCornerWithSheets(body, {static_cast<int>(cap.Get())}, &edges)) return TW_E_FAIL;
  (void)cap.Release();  // consumed by the boolean
  // A cut edge that lies on the bend has the new bend-end face on its other side. When no cut edge
  // touches the bend, *value keeps what it held on entry.
  for (int edge : edges)
    if (TWSMEntityHasFace(edge, bend) && !TWSMFindOtherFaceAcrossEdge(bend, edge, value)) return TW_E_FAIL;
  return 0;
}

// The new bend-end face takes the surface of the corner patch between its neighbours.
int GivePatchSurface(int v, double thickness, CTWScratchBody *patch) {
  std::vector<int> near;
  int bend = 0;
  // Sorts the faces around v: the outer bend face it closes, and the first two neighbours that are
  // not bends. Inner bend faces are skipped.
  for (int f : TWTopologyOf(v, TWFaceClass)) {
    if (IsBend(f)) {
      if (IsOuterBend(f)) bend = f;
      continue;
    }
    if (near.size() < 2) near.push_back(f);
  }
  if (near.size() < 2 || !bend) return TW_E_FAIL;
  int k[2] = {0, 0};
  // Pairs each neighbour of v with the sheet-metal face that touches both it and the bend, so that
  // k[j] and near[j] share an edge starting at v.
  for (int f : TWTopologyOf(bend, TWFaceClass)) {
    if (!IsSMFace(f)) continue;
    if (Adjacent(f, near[0])) k[0] = f;
    else if (Adjacent(f, near[1])) k[1] = f;
  }
  TWPoint3 touching[2], other[2];
  for (int j = 0; j < 2; ++j) {
    int e = 0, ends[2] = {0, 0};
    if (!k[j] || TWSMFindCommonEdgeOfFaces(k[j], near[j], &e) || !EdgeVertices(e, ends)) return TW_E_FAIL;
    // The end of the shared edge that lies on v goes to touching, the far end to other.
    const bool first = TWSMEntityHasFace(ends[0], v) != 0;
    if (!VertexPoint(first ? ends[0] : ends[1], &touching[j]) || !VertexPoint(first ? ends[1] : ends[0], &other[j]))
      return TW_E_FAIL;
  }
  // The order walks round the patch outline, along v and back along the far ends; exchanging the
  // last two would make the outline cross itself.
  const TWPoint3 points[4] = {touching[0], touching[1], other[1], other[0]};
  QZ_tag_t surface = 0;
  if (QZ_FACE_ask_surf(bend, &surface)) return TW_E_FAIL;
  patch->Reset();
  int made = 0;
  if (const int status = TWSMBuildCornerPatchSheet(static_cast<int>(surface), points, thickness, 0, 0, &made, nullptr))
    return status;
  patch->Reset(made);
  QZ_tag_t oriented = 0;
  // Looks for a patch face that is not a cylinder and has an edge with the patch-edge role. The
  // handle is cleared after a rejected face, so a nonzero value after the loop means a match.
  for (int f : TWTopologyOf(made, TWFaceClass)) {
    if (SurfaceClass(f) == QZ_CLASS_cyl) continue;
    bool marked = false;
    for (int e : TWTopologyOf(f, TWEdgeClass)) {
      int role = 0;
      marked = marked || (TWSMHasCloseCornerAttribute(e, &role) && role == TWSMCornerRolePatchEdge);
    }
    QZ_logical_t orientation = QZ_LOGICAL_true;
    if (marked && QZ_FACE_ask_oriented_surf(f, &oriented, &orientation) == QZ_ERROR_no_errors && oriented) break;
    oriented = 0;
  }
  if (!oriented) return TW_E_FAIL;
  // The patch sheet keeps its own surface and v is given a copy, which is deleted here if the
  // replacement fails.
  QZ_tag_t copy = 0;
  if (QZ_ENTITY_copy(oriented, &copy)) return TW_E_FAIL;
  const QZ_tag_t faces[1] = {v};
  const QZ_logical_t senses[1] = {QZ_LOGICAL_true};
  QZ_FACE_replace_surfs_o_t options{};
  options.o_t_version = 6;
  options.check_fa_fa = QZ_check_fa_fa_yes_c;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  QZ_local_r_t results{};
  if (QZ_FACE_replace_surfs_3(1, faces, &copy, senses, tw::kLinearTolerance, &options, tracking.Out(), &results) ||
      (results.status != QZ_local_status_ok_c && results.status != QZ_local_status_nocheck_c)) {
    TWDeleteScratch(static_cast<int>(copy));
    return TW_E_FAIL;
  }
  return 0;
}

}  // namespace

// The order matters: the three bends are cut while the corner faces still exist to locate the
// cuts, then the corner faces are deleted and healed, and last the new end faces get their
// surfaces. values[i] belongs to facesAtBends[i]. The array should hold zeros on entry, since a
// slot is written only when a new face is found and 0 means there is none.
int TWSMRemove3BendClosedCorner(const int facesAtBends[3], const int facesAtFaces[4], int values[3]) {
  QZ_tag_t noMerge = 0;
  if (QZ_ATTDEF_find(tw::kNoMergeAttributeName, &noMerge) || !noMerge) return TW_E_FAIL;
  for (int i = 0; i < 3; ++i)
    for (int e : TWTopologyOf(facesAtBends[i], TWEdgeClass)) {
      int deleted = 0;
      (void)QZ_ENTITY_delete_attribs(e, noMerge, &deleted);  // an edge without the marker has none to lose
    }
  const int body = BodyOfFace(facesAtBends[0]);
  if (!body) return TW_E_FAIL;
  double thickness = 0;
  for (int i = 0; i < 3; ++i)
    if (const int status = CutBendBack(body, facesAtBends[i], &thickness, &values[i])) return status;
  TAG_LIST corner;
  for (int i = 0; i < 4; ++i)
    if (facesAtFaces[i]) corner.add(facesAtFaces[i]);
  if (TWSMDeleteFacesAndHeal(body, corner)) return TW_E_FAIL;
  CTWScratchBody patch;
  for (int i = 0; i < 3; ++i)
    if (values[i])
      if (const int status = GivePatchSurface(values[i], thickness, &patch)) return status;
  return 0;
}

// Sorts the given faces by their neighbours, then picks one of two removals. Returns 1, with the
// body untouched, when the list is empty or the faces do not form a known corner; null arguments
// give TW_E_INVALIDARG. The values should be zero on entry, because unfilled slots are read as
// they are when the roles are set.
int TWSMRemoveClosedCornerFromFaces(TAG_LIST *faces, int values[3]) {
  if (!faces || !values) return TW_E_INVALIDARG;
  const std::vector<int> list = faces->to_vector();
  if (list.empty()) return 1;
  std::vector<int> bends, atBends, atFaces;
  int outerFill = 0, innerFill = 0;
  for (int g : list) {
    if (!g || IsLayer(g)) continue;
    bool outer = false;
    int counted = 0;
    for (int h : TWTopologyOf(g, TWFaceClass)) {
      if (IsBend(h)) {
        ++counted;
        int props = 0;
        if (const int status = Props(h, &props); status < 0) return status;
        outer = (props & kOuterLayerBit) != 0;
        if (outer && bends.size() < 3) bends.push_back(h);
        int common = 0;
        if (TWSMFindCommonEdgeOfFaces(h, g, &common)) return TW_E_FAIL;
        // One corner edge settles what g is, so its remaining neighbours are not looked at and
        // counted stops there.
        if (TWSMIsCornerEdge(common) && atBends.size() < 3) {
          atBends.push_back(g);
          break;
        }
      } else if (IsSMFace(h)) {
        int common = 0;
        if (TWSMFindCommonEdgeOfFaces(h, g, &common) == 0 && TWSMIsCornerEdge(common) && atFaces.size() < 4) {
          atFaces.push_back(g);
          break;
        }
      }
    }
    // A face bordering three bends is a fill face; the layer of the last bend examined tells
    // whether it is the outer or the inner one.
    if (counted == 3) (outer ? outerFill : innerFill) = g;
  }
  if (outerFill && innerFill) {
    int c = 0;
    // c is the first listed face that touches both fill faces, so it joins them through the sheet.
    for (int f : list)
      if (!c && Adjacent(f, outerFill) && Adjacent(f, innerFill)) c = f;
    if (c) {
      if (const int status = TWSMRemoveCornerFillFaceAndRestoreEdge(outerFill, innerFill, &c); status < 0)
        return status;
      values[0] = c;
      int next = 1;
      // The other results are found from the outer bends: beside each, the first non-layer face
      // that touches c without being c. A bend with no such face takes up no slot.
      for (int b : bends) {
        if (next > 2) break;
        for (int f : TWTopologyOf(b, TWFaceClass))
          if (!IsLayer(f) && f != c && Adjacent(f, c)) {
            values[next++] = f;
            break;
          }
      }
    }
  } else {
    // Both counts must be exact, because the removal reads three and four entries from these
    // arrays.
    if (atBends.size() != 3 || atFaces.size() != 4) return 1;
    if (const int status = TWSMRemove3BendClosedCorner(atBends.data(), atFaces.data(), values)) return status;
  }
  for (int i = 0; i < 3; ++i)
    if (values[i] && TWSMSetCloseCornerRoleAndValue(values[i], TWSMCornerRoleOpenedFace, 0)) return TW_E_FAIL;
  return 0;
}
