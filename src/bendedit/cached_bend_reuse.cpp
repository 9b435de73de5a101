// The fast way back for a removed bend whose surroundings did not change: the cached sheet closed
// into a solid, moved onto the flanges' far edges and united with the part.
#include <qz/qz.h>

#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "bendedit/bend_rebuild.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/kernel_wrappers_repair.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tw_math.h"
#include "moniker/fab_accessors.h"
#include "sheetmetal/bend_geometry_helpers.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/sm_queries.h"
#include "sheetmetal/temp_index_attribute.h"
#include "unfold/twin_distance.h"

namespace {

// Every return of this value comes before the unite, so the part is still as it was handed in.
constexpr int kNotApplicable = 1;
// What the twin distance answers when it cannot measure.
constexpr double kUnmeasured = 1e5;
// The solid maker's healing of the cached faces.
constexpr int kHealCached = 18081;

bool Point(int vertex, TWPoint3 *p) {
  double v[3];
  if (!vertex || TWGetVertexPoint(vertex, v)) return false;
  *p = TWPointFrom(v);
  return true;
}

bool Ends(int edge, std::array<QZ_tag_t, 2> *v, TWPoint3 p[2]) {
  return QZ_EDGE_ask_vertices(edge, v->data()) == QZ_ERROR_no_errors && Point((*v)[0], &p[0]) &&
         Point((*v)[1], &p[1]);
}

int BodyOfFace(int face) {
  QZ_tag_t body = 0;
  return QZ_FACE_ask_body(face, &body) ? 0 : body;
}

}  // namespace

// The answer has two parts: the status, and *done, which is written only after a successful unite.
// TW_OK with *done untouched means the cached thickness or edge ends do not fit, so the caller
// must set *done beforehand. newFaces is appended to, not cleared.
int TWSTSMReuseCachedBendBody(int body, const int adj[2], const int farEdges[2], int bendFace, int *done,
                              TAG_LIST *newFaces) {
  int S[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    S[k] = TWSMGetOtherFaceOfEdge(farEdges[k], adj[k]);
    if (!S[k] || !TWSMHasSMFaceAttribute(S[k], nullptr)) return kNotApplicable;
  }
  double T0 = 0;
  const bool measured = TWSMGetDistanceToOtherLayerFace(S[0], &T0) == 1 && T0 < kUnmeasured;
  std::vector<int> faces;
  if (TWAskKernelList(QZ_BODY_ask_faces, BodyOfFace(bendFace), &faces)) return TW_E_FAIL;
  if (faces.size() < 4) return kNotApplicable;
  std::vector<CTWScratchBody> made;
  {
    TWKernelArray<QZ_tag_t> bodies;
    TWKernelArray<int> checks;
    const int err = TW_QZ_FACE_make_solid_bodies(static_cast<int>(faces.size()), faces.data(), kHealCached,
                                                 QZ_LOGICAL_true, bodies.count_out(), bodies.out(), checks.out());
    // Ownership is taken before err is tested, so bodies from a failed or split result are held by
    // made on the early return.
    for (int i = 0; i < bodies.count(); ++i) made.emplace_back(bodies[i]);
    if (err || made.size() != 1) return TW_E_FAIL;
  }
  const int solid = made[0].Get();
  std::vector<int> solidFaces;
  if (TWAskKernelList(QZ_BODY_ask_faces, solid, &solidFaces)) return TW_E_FAIL;
  // The bend face with property bit 4 on the new solid is the reference for edge matching and
  // alignment. The first one found is enough, and bendFace stands in when there is none.
  int B = 0;
  for (int f : solidFaces) {
    int props = 0;
    if (TWSMHasSMBendAttribute(f, nullptr) && TWSMGetSMProps(f, &props) >= 0 && (props & 4)) {
      B = f;
      break;
    }
  }
  if (!B) B = bendFace;
  double TB = 0;
  // With both thicknesses measured, say 2.0 on the part and 2.5 in the cache, the shape cannot fit
  // and the function leaves with *done unset. If either is unmeasured, the comparison is skipped.
  if (measured && TWSMGetDistanceToOtherLayerFace(B, &TB) == 1 && TB < kUnmeasured &&
      std::fabs(TB - T0) > tw::kPointTolerance)
    return TW_OK;
  int cached[2] = {0, 0};
  for (int k = 0; k < 2; ++k)
    if (FindCorrespondingEdgeOnCachedSheetBody(farEdges[k], B, &cached[k]) != TW_OK || !cached[k]) return TW_E_FAIL;

  std::array<QZ_tag_t, 2> fv{}, cv{};
  TWPoint3 p[2], q[2];
  if (!Ends(farEdges[0], &fv, p) || !Ends(cached[0], &cv, q)) return TW_E_FAIL;
  int fi[2] = {0, 0}, ci[2] = {0, 0};
  for (int k = 0; k < 2; ++k)
    if (!TWSMGetSMTempIndex(fv[k], &fi[k]) || !TWSMGetSMTempIndex(cv[k], &ci[k])) return kNotApplicable;
  // The solid has not been moved yet, so ends are paired by temporary index and not by position.
  // Far-edge indices 7, 9 against cached 9, 7 swap q, which makes dQ run the same way along the
  // edge as dP.
  if (fi[0] == ci[1] && fi[1] == ci[0]) std::swap(q[0], q[1]);

  const TWVector3 dP = TWUnitVector(p[1] - p[0]), dQ = TWUnitVector(q[1] - q[0]);
  double nS[3], nB[3], at[3];
  // A bend's normal changes around its cylinder, so it is taken at q[0], on the edge where the
  // bend meets the flange; there it can be matched with the normal of S[0].
  TWWrite(q[0], at);
  if (TWGetFaceNormalAtPoint(S[0], nullptr, nS) != 1 || TWGetFaceNormalAtPoint(B, at, nB) != 1) return TW_E_FAIL;
  int transform = 0;
  if (TWSMCreateFrameAlignmentTransform(q[0], dQ, TWVectorFrom(nB), p[0], dP, TWVectorFrom(nS), &transform) != 1 ||
      !transform)
    return TW_E_FAIL;
  CTWScratchEntity transformOwner(transform);
  if (QZ_BODY_transform(solid, transform, tw::kLinearTolerance)) return TW_E_FAIL;

  std::array<QZ_tag_t, 2> cv2{}, fv1{}, cv1{};
  TWPoint3 q2[2], f1[2], c1[2];
  // The move made q out of date, so the cached ends are read again. The first edge only confirms
  // the alignment; the second took no part in it and so shows whether angle and size still fit.
  if (!Ends(cached[0], &cv2, q2) || !Ends(farEdges[1], &fv1, f1) || !Ends(cached[1], &cv1, c1)) return TW_E_FAIL;
  const bool ends0 = (TWMathPointsEqual(q2[0], p[0]) && TWMathPointsEqual(q2[1], p[1])) ||
                     (TWMathPointsEqual(q2[0], p[1]) && TWMathPointsEqual(q2[1], p[0]));
  bool ends1 = true;
  for (const TWPoint3 &f : f1) ends1 = ends1 && (TWMathPointsEqual(f, c1[0]) || TWMathPointsEqual(f, c1[1]));
  if (!ends0 || !ends1) return TW_OK;

  std::vector<int> partFaces;
  if (TWAskKernelList(QZ_BODY_ask_faces, body, &partFaces)) return TW_E_FAIL;
  for (int k = 0; k < 2; ++k) {
    // Pieces are other part faces in the plane of S[k] that carry its tag as temporary index. Each
    // must meet a same-layer neighbour along an edge that coincides with a moved cached edge, or
    // the reuse is declined.
    std::vector<int> pieces;
    for (int f : partFaces)
      if (f != S[k] && TWSMArePlanarFacesCoplanar(f, S[k]) == 1 && TWSMHasTemporarySMIndexAttributeValue(f, S[k]))
        pieces.push_back(f);
    if (pieces.empty()) continue;
    int layer = 0;
    if (const int r = TWSMGetSMLayer(S[k], &layer); r < 0) return r;
    for (int f : pieces) {
      int neighbour = 0;
      for (int n : TWTopologyOf(f, TWFaceClass)) {
        int l = 0;
        if (!TWSMHasSMFaceAttribute(n, nullptr)) continue;
        if (const int r = TWSMGetSMLayer(n, &l); r < 0) return r;
        if (l == layer) {
          neighbour = n;
          break;
        }
      }
      int common = 0, match = 0;
      if (!neighbour || TWSMFindCommonEdgeOfFaces(f, neighbour, &common) < 0 || !common) return kNotApplicable;
      if (FindCorrespondingEdgeOnCachedSheetBody(common, B, &match) != TW_OK || !match) return kNotApplicable;
      if (TWSMAreEdgesCoincident(common, match) != 1) return kNotApplicable;
    }
  }

  // The removal left the far side's flange a body of its own; it joins in the unite.
  std::set<int> tools{solid};
  // The set keeps one entry when both flanges lie in the same body, and the part itself is never
  // its own tool.
  for (int k = 0; k < 2; ++k)
    if (const int b = BodyOfFace(adj[k]); b && b != body) tools.insert(b);
  std::vector<QZ_tag_t> toolList(tools.begin(), tools.end());
  QZ_BODY_boolean_o_t options = TWDefaultBooleanOptions();
  options.function = QZ_boolean_unite_c;
  options.merge_imprinted = QZ_LOGICAL_false;
  options.allow_disjoint = QZ_LOGICAL_true;
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> results;
  if (TW_QZ_BODY_boolean_2(body, static_cast<int>(toolList.size()), toolList.data(), &options, nullptr,
                           results.Out()) ||
      results.Get().n_bodies != 1)
    return TW_E_FAIL;
  made[0].Release();  // consumed by the unite
  *done = 1;
  // These tags were listed before the unite, which may have removed some of them, so each is asked
  // for its class before it is reported.
  for (int f : solidFaces) {
    QZ_class_t k = 0;
    if (QZ_ENTITY_ask_class(f, &k) == QZ_ERROR_no_errors && k == QZ_CLASS_face) newFaces->add(f);
  }
  return TW_OK;
}
