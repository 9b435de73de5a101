#include "flatpattern/panel_corners.h"

#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_range.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "flatpattern/edge_face_predicates.h"
#include "flatpattern/face_delete_heal.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "moniker/monikers.h"
#include "sheetmetal/face_edge_relations.h"
#include "flange/flange_topology_queries.h"
#include "flatpattern/pending.h"
#include "moniker/fab_accessors.h"
#include "moniker/panel_markers.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_queries.h"
#include "unfold/edge_linearity.h"

namespace {

constexpr int kCloseCornerMergeRole = 1;
constexpr int kMergeMapCurveKind = 7;
constexpr int kNoRipReliefFaces = 901;
constexpr int kBlockReferenceRefused = 5027;  // the block's reference direction is not square to its axis

std::vector<int> Neighbours(int face, bool *ok) {
  TAG_LIST list;
  *ok = TWSMGetAdjacentFaces(face, &list) != 0;
  return list.to_vector();
}

bool Adjacent(int a, int b) {
  bool ok = false;
  const std::vector<int> n = Neighbours(a, &ok);
  return ok && std::find(n.begin(), n.end(), b) != n.end();
}

// The marked face followed by its coplanar neighbours.
TAG_LIST CornerFaces(int face) {
  TAG_LIST faces;
  faces.add(face);
  bool ok = false;
  for (int n : Neighbours(face, &ok))
    if (TWSMArePlanarFacesCoplanar(face, n)) faces.add(n);
  return faces;
}

// The first layer-1 bend next to the face, 0 when there is none.
int FirstLayerOneBend(int face) {
  bool ok = false;
  for (int n : Neighbours(face, &ok)) {
    int layer = 0;
    if (TWSMHasSMBendAttribute(n, nullptr) && TWSMGetSMLayer(n, &layer) == 0 && layer == 1) return n;
  }
  return 0;
}

// The first layer-1 bends beside the two faces carry the same value (angle or radius) within 1e-5.
bool EqualBendValues(int faceA, int faceB, int (*get)(int *, double *)) {
  int a = 0, b = 0;
  double valueA = 0, valueB = 0;
  const int bendA = FirstLayerOneBend(faceA), bendB = FirstLayerOneBend(faceB);
  return bendA && bendB && TWSMHasSMBendAttribute(bendA, &a) && TWSMHasSMBendAttribute(bendB, &b) &&
         get(&a, &valueA) == 0 && get(&b, &valueB) == 0 && std::fabs(valueA - valueB) < 1e-5;
}

bool EqualBendAngles(int faceA, int faceB) { return EqualBendValues(faceA, faceB, TWSMFABAttrGetBendAngle); }

std::vector<int> MarkedFaces(int body, int (*marked)(int), bool *ok) {
  std::vector<int> out;
  for (int f : TWAskKernelList(QZ_BODY_ask_faces, body, ok))
    if (marked(f)) out.push_back(f);
  return out;
}

}  // namespace

namespace {

double Dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The edge of the fin after (or before) the edge's fin on the face; 0 when there is none.
int NeighbourInLoop(int edge, int face, bool after) {
  int fin = 0;
  QZ_tag_t next = 0, next_edge = 0;
  if (TWSMGetFinOfEdgeOnFace(edge, face, &fin) != 0 ||
      (after ? QZ_FIN_ask_next_in_loop(fin, &next) : QZ_FIN_ask_previous_in_loop(fin, &next)) ||
      QZ_FIN_ask_edge(next, &next_edge))
    return 0;
  return next_edge;
}

bool SamePoint(const double a[3], const double b[3]) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]) <= 1e-8;
}

int SharedVertexOf(int a, int b) {
  int v = 0;
  return TWFindVertexSharedByEdges(a, b, &v) ? v : 0;
}

// The face of the body with the outward normal through the point, 0 when none.
int FaceAtPlace(int body, const double normal[3], const double point[3]) {
  for (int f : TWAskKernelList(QZ_BODY_ask_faces, body)) {
    double n[3];
    if (!TWGetFaceNormalAtPoint(f, nullptr, n) || std::fabs(1 - Dot3(n, normal)) > 1e-8) continue;
    QZ_VECTOR_t at{{point[0], point[1], point[2]}};
    QZ_range_r_t r{};
    if (QZ_TOPOL_range_vector(f, &at, nullptr, &r) == 0 && r.distance < 1e-8) return f;
  }
  return 0;
}

bool FinIsPositive(int edge, int face) {
  int fin = 0;
  QZ_logical_t positive = QZ_LOGICAL_false;
  return TWSMGetFinOfEdgeOnFace(edge, face, &fin) == 0 && QZ_FIN_is_positive(fin, &positive) == 0 &&
         positive == QZ_LOGICAL_true;
}

// Joins the block face into the layer face across their common edges. A corner edge too short
// to matter is closed up at the corner vertex; any other goes with the block face. The block
// face is the layer face's neighbour in its plane: every change of the body renames faces.
int StitchLayer(int body, const std::array<double, 6> &place) {
  const int layer = FaceAtPlace(body, place.data(), place.data() + 3);
  if (!layer) return 0;
  int blockFace = 0;
  bool ok = false;
  for (int f : Neighbours(layer, &ok))
    if (!blockFace && TWSMArePlanarFacesCoplanar(layer, f)) blockFace = f;
  if (!blockFace) return 0;
  TWKernelArray<QZ_tag_t> common;
  if (QZ_FACE_find_edges_common(layer, blockFace, common.count_out(), common.out())) return TW_E_FAIL;
  std::vector<int> e(common.get(), common.get() + common.count());
  if (e.size() == 3 && !SharedVertexOf(e[0], e[1])) std::swap(e[1], e[2]);
  if (e.size() != 2 && e.size() != 3) return 0;
  // The edge deleted with the face is the one between the corner edges.
  const int middle = e[1];
  for (size_t i = 0; i < e.size(); ++i) {
    if (e[i] == middle) continue;
    double length = 0;
    if (TWSMGetEdgeLength(e[i], &length) != 0) return TW_E_FAIL;
    if (length > 2e-5) continue;
    const int v = SharedVertexOf(e[i], middle);
    if (!v || QZ_EDGE_euler_merge_vertices(e[i], v)) return TW_E_FAIL;
  }
  const QZ_logical_t deletePositive = FinIsPositive(middle, layer) ? QZ_LOGICAL_false : QZ_LOGICAL_true;
  if (QZ_EDGE_euler_delete_with_face(middle, deletePositive)) return TW_E_FAIL;
  // What is left of the corner's edges now runs inside the joined face.
  return QZ_TOPOL_delete_redundant(layer) ? TW_E_FAIL : 0;
}

}  // namespace

int TWSMFillCornerWithBlock(int a, int b, int featureType, unsigned version) {
  int e = 0;
  const int found = TWSMFindCommonEdgeOfFaces(a, b, &e);
  if (found != 0) return found;
  double na[3], nb[3];
  if (!TWGetFaceNormalAtPoint(a, nullptr, na) || !TWGetFaceNormalAtPoint(b, nullptr, nb)) return TW_E_FAIL;
  if (std::fabs(Dot3(na, nb)) > 1e-8) return 0;
  const int ea = NeighbourInLoop(e, a, true), eb = NeighbourInLoop(e, b, false);
  double la = 0, lb = 0, le = 0;
  if (!ea || !eb || TWSMGetEdgeLength(ea, &la) || TWSMGetEdgeLength(eb, &lb) || TWSMGetEdgeLength(e, &le))
    return TW_E_FAIL;
  if (!TWSMFaceHasPanelRectReliefAttribute(a) && !TWSMFaceHasPanelRectReliefAttribute(b) && la > 2e-5 &&
      lb > 2e-5 && le > 2e-5)
    return 0;
  double a0[3], a1[3], b0[3], b1[3], v[3];
  if (!TW_EDGE_ask_end_points(ea, a0, a1) || !TW_EDGE_ask_end_points(eb, b0, b1)) return TW_E_FAIL;
  if (SamePoint(b0, a0) || SamePoint(b0, a1)) std::copy(b0, b0 + 3, v);
  else if (SamePoint(b1, a0) || SamePoint(b1, a1)) std::copy(b1, b1 + 3, v);
  else return TW_E_FAIL;
  double c[3] = {na[1] * nb[2] - na[2] * nb[1], na[2] * nb[0] - na[0] * nb[2], na[0] * nb[1] - na[1] * nb[0]};
  const double lc = std::hypot(c[0], c[1], c[2]);
  if (lc <= 0) return TW_E_FAIL;
  QZ_AXIS2_sf_t basis{};
  for (int k = 0; k < 3; ++k) {
    basis.location.coord[k] = v[k] + la / 2 * nb[k] + le / 2 * c[k] / lc;
    basis.axis.coord[k] = na[k];
    basis.ref_direction.coord[k] = nb[k];
  }
  QZ_tag_t block = 0;
  int made = QZ_BODY_create_solid_block(la, le, lb, &basis, &block);
  if (made == kBlockReferenceRefused) {
    if (QZ_VECTOR_perpendicular(&basis.axis, &basis.ref_direction, &basis.ref_direction)) return TW_E_FAIL;
    made = QZ_BODY_create_solid_block(la, le, lb, &basis, &block);
  }
  if (made) return TW_E_FAIL;
  struct ToolGuard {
    QZ_tag_t body;
    ~ToolGuard() {
      if (body) (void)QZ_ENTITY_delete(1, &body);  // a block the unite did not take
    }
  } guard{block};
  // The block's faces facing as the relief faces do carry their names on.
  for (int f : TWAskKernelList(QZ_BODY_ask_faces, block)) {
    double nf[3];
    if (!TWGetFaceNormalAtPoint(f, nullptr, nf)) return TW_E_FAIL;
    const int source = std::fabs(1 - Dot3(na, nf)) < 1e-8 ? a : std::fabs(1 - Dot3(nb, nf)) < 1e-8 ? b : 0;
    if (source && KrMMNKRCopyMonikerAttribsFromEntityToEntity(source, f, 1) != 0) return TW_E_FAIL;
  }
  // The sheet around the corner: the layer faces beside A and the block faces on their planes.
  int l1 = 0, l2 = 0, k1 = 0;
  bool ok = false;
  for (int u : Neighbours(a, &ok)) {
    int layer = 0;
    if (!TWSMHasSMFaceAttribute(u, nullptr)) continue;
    if (TWSMGetSMLayer(u, &layer) != 0) return TW_E_FAIL;
    (layer == 1 ? l1 : l2) = u;
  }
  QZ_tag_t body = 0;
  if (QZ_FACE_ask_body(a, &body)) return TW_E_FAIL;
  // The layer faces by their places: the unite and each join rename faces.
  std::array<double, 6> p1{}, p2{};
  for (auto [face, place] : {std::pair<int, std::array<double, 6> *>{l1, &p1}, {l2, &p2}})
    if (face && (!TWGetFaceNormalAtPoint(face, nullptr, place->data()) ||
                 !TWSMGetFaceUVBoxCentrePoint(face, place->data() + 3)))
      return TW_E_FAIL;
  QZ_BODY_boolean_o_t options{};
  options.o_t_version = 14;
  options.function = QZ_boolean_unite_c;
  options.merge_imprinted = QZ_LOGICAL_false;
  options.fence = QZ_boolean_fence_none_c;
  options.allow_disjoint = QZ_LOGICAL_false;
  options.default_tol = 1e-5;
  const int booleanVersion = TWGetBooleanVersionForFeature(&featureType, &version, 0);
  TWKernelArray<int> bodies;
  const int tools[1] = {static_cast<int>(block)};
  if (TW_QZ_BODY_boolean_by_version(body, 1, tools, &options, booleanVersion, bodies.count_out(), bodies.out()))
    return TW_E_FAIL;
  guard.body = 0;
  // The block's face beside its first layer face that lies on a side plane of the part, found
  // by its place: the unite renames the block's faces.
  int x = 0;
  double xNormal[3] = {0, 0, 0}, xPoint[3] = {0, 0, 0};
  l1 = FaceAtPlace(static_cast<int>(body), p1.data(), p1.data() + 3);
  for (int f : l1 ? Neighbours(l1, &ok) : std::vector<int>{})
    if (!k1 && TWSMArePlanarFacesCoplanar(l1, f)) k1 = f;
  for (int f : k1 ? Neighbours(k1, &ok) : std::vector<int>{})
    if (!x && !TWSMHasSMBendAttribute(f, nullptr) && !TWSMHasSMLayerFaceAttribute(f, nullptr)) x = f;
  if (x && (!TWGetFaceNormalAtPoint(x, nullptr, xNormal) || !TWSMGetFaceUVBoxCentrePoint(x, xPoint)))
    return TW_E_FAIL;
  if (StitchLayer(static_cast<int>(body), p1) != 0 || StitchLayer(static_cast<int>(body), p2) != 0)
    return TW_E_FAIL;
  if (!x) return 0;
  x = FaceAtPlace(static_cast<int>(body), xNormal, xPoint);
  if (!x) return 0;
  for (int f : Neighbours(x, &ok)) {
    if (!TWSMArePlanarFaceNormalsParallel(x, f)) continue;
    TAG_LIST gone;
    gone.add(x);
    return TWSMDeleteFacesAndHeal(static_cast<int>(body), gone) == 0 ? 0 : TW_E_FAIL;
  }
  return 0;
}

int TWSMCanMergeQuadrilateralFaces(int a, int b) {
  int e0 = 0;
  if (TWSMFindCommonEdgeOfFaces(a, b, &e0) != 0 || !e0) return 0;
  QZ_tag_t f = 0, g = 0;
  if (QZ_EDGE_ask_first_fin(e0, &f) || !f) return 0;
  TWKernelArray<QZ_tag_t> fins;
  if (QZ_EDGE_ask_fins(e0, fins.count_out(), fins.out()) || fins.count() != 2) return 0;
  g = fins[0] == f ? fins[1] : fins[0];
  // q: two fins on from the other fin; r: two fins back from the first (the edges opposite e0).
  QZ_tag_t x = 0, y = 0, q = 0, r = 0;
  if (QZ_FIN_ask_next_in_loop(g, &x) || QZ_FIN_ask_next_in_loop(x, &y) || QZ_FIN_ask_edge(y, &q) ||
      QZ_FIN_ask_previous_in_loop(f, &x) || QZ_FIN_ask_previous_in_loop(x, &y) || QZ_FIN_ask_edge(y, &r))
    return 0;
  double lq = 0, lr = 0;
  if (TWSMGetEdgeLength(q, &lq) || TWSMGetEdgeLength(r, &lr) || std::fabs(lq - lr) > 1e-5) return 0;
  double mq[3], mr[3];
  if (TWSMGetEdgeMidPoint(q, mq) != 0 || TWSMGetEdgeMidPoint(r, mr) != 0) return 0;
  const bool qOnA = TWSMIsFaceOfEdge(q, a) != 0;
  const double *onA = qOnA ? mq : mr, *onB = qOnA ? mr : mq;
  QZ_range_r_t p1{}, p2{};
  const QZ_VECTOR_t va{{onA[0], onA[1], onA[2]}}, vb{{onB[0], onB[1], onB[2]}};
  QZ_tag_t sa = 0, sb = 0;
  if (QZ_FACE_ask_surf(a, &sa) || QZ_FACE_ask_surf(b, &sb) || QZ_GEOM_range_vector(sb, &va, nullptr, &p1) ||
      QZ_GEOM_range_vector(sa, &vb, nullptr, &p2))
    return 0;
  double na[3], nb[3];
  if (!TWGetFaceNormalAtPoint(a, onA, na) || !TWGetFaceNormalAtPoint(b, onB, nb)) return 0;
  if (std::fabs(Dot3(na, nb) + 1) > 0.5) return 0;
  double v1[3], v2[3];
  for (int k = 0; k < 3; ++k) {
    v1[k] = p1.end[0].vector.coord[k] - mq[k];
    v2[k] = p2.end[0].vector.coord[k] - mr[k];
  }
  const double l1 = std::hypot(v1[0], v1[1], v1[2]), l2 = std::hypot(v2[0], v2[1], v2[2]);
  for (int k = 0; k < 3; ++k) {
    v1[k] = l1 > 0 ? v1[k] / l1 : 0;
    v2[k] = l2 > 0 ? v2[k] / l2 : 0;
  }
  if (qOnA ? (Dot3(v1, na) < 0 || Dot3(v2, nb) < 0) : (Dot3(v1, na) > 0 || Dot3(v2, nb) > 0)) return 1;
  QZ_range_r_t qr{};
  return QZ_TOPOL_range(q, r, nullptr, &qr) == 0 && qr.distance <= lq / 5 ? 1 : 0;
}

namespace {

// Both faces four-sided, after redundant topology is gone; -1 when a query fails.
int BothFourSided(int a, int b) {
  if (QZ_TOPOL_delete_redundant(a) || QZ_TOPOL_delete_redundant(b)) return -1;
  bool okA = false, okB = false;
  const std::vector<int> ea = TWAskKernelList(QZ_FACE_ask_edges, a, &okA);
  const std::vector<int> eb = TWAskKernelList(QZ_FACE_ask_edges, b, &okB);
  if (!okA || !okB) return -1;
  return ea.size() == 4 && eb.size() == 4;
}

}  // namespace

int TWSMMergeQuadrilateralFaces(int a, int b, int) {
  const int four = BothFourSided(a, b);
  if (four < 0) return TW_E_FAIL;
  if (!four || !TWSMCanMergeQuadrilateralFaces(a, b)) return 0;
  // Joining the pair and cutting its corner triangles into their neighbours is not built yet.
  return TW_E_FAIL;
}

int TWSMCanMergeQuadrilateralFacesAtDogleg(int a, int b) { return TWSMCanMergeQuadrilateralFaces(a, b); }

int TWSMMergeQuadrilateralFacesAtDogleg(int a, int b, int, int, int) {
  QZ_tag_t body = 0, v[2] = {0, 0};
  int e0 = 0;
  if (QZ_FACE_ask_body(a, &body) || TWSMFindCommonEdgeOfFaces(a, b, &e0) != 0 || !e0 || QZ_EDGE_ask_vertices(e0, v))
    return TW_E_FAIL;
  const int four = BothFourSided(a, b);
  if (four < 0) return TW_E_FAIL;
  if (!four || !TWSMCanMergeQuadrilateralFacesAtDogleg(a, b)) return 0;
  // The join (shared with the plain merge) is not built yet.
  return TW_E_FAIL;
}

namespace {

// A thickness face next to a bend: it touches a bend face and lies on neither layer.
bool IsSideFaceAtBend(int face) {
  int layer = 0;
  (void)TWSMGetSMLayer(face, &layer);  // a face without attribute keeps 0
  if (layer == 1 || layer == 2) return false;
  bool ok = false;
  for (int n : Neighbours(face, &ok))
    if (TWSMHasSMBendAttribute(n, nullptr)) return true;
  return false;
}

// The side faces at bends reachable from the face, outside the corner's faces, at most two.
std::vector<int> CollectSideFaces(int start, const TAG_LIST &corner) {
  std::vector<int> found, frontier{start};
  while (!frontier.empty() && found.size() < 2) {
    const int f = frontier.back();
    frontier.pop_back();
    bool ok = false;
    for (int n : Neighbours(f, &ok)) {
      if (found.size() >= 2) break;
      if (corner.find(n) >= 0 || std::find(found.begin(), found.end(), n) != found.end() || !IsSideFaceAtBend(n))
        continue;
      found.push_back(n);
      frontier.push_back(n);
    }
  }
  return found;
}

// The layer of the bend across the edge from the face, 0 when it is no bend.
int BendLayerAcross(int edge, int face) {
  int other = 0, layer = 0;
  if (!TWSMFindOtherFaceAcrossEdge(face, edge, &other) || !TWSMHasSMBendAttribute(other, nullptr)) return 0;
  return TWSMGetSMLayer(other, &layer) == 0 ? layer : 0;
}

// Adds the bend edges of the two collected faces to the chain.
bool AddBendEdges(const std::vector<int> &p, int layer, TAG_LIST *chain) {
  if (p.size() < 2) return true;
  int c = 0;
  if (TWSMFindCommonEdgeOfFaces(p[0], p[1], &c) != 0) return false;
  const int y = NeighbourInLoop(c, p[0], true);
  if (!y) return false;
  if (BendLayerAcross(y, p[0]) == layer) {
    chain->add_no_check(y);
    chain->add_no_check(NeighbourInLoop(c, p[1], false));
  } else {
    chain->add_no_check(NeighbourInLoop(c, p[0], false));
    chain->add_no_check(NeighbourInLoop(c, p[1], true));
  }
  return true;
}

bool IsLinear(int edge) {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  return QZ_EDGE_ask_curve(edge, &curve) == 0 && curve && QZ_ENTITY_ask_class(curve, &klass) == 0 &&
         klass == QZ_CLASS_line;
}

bool ChainEdgesParallel(int a, int b) {
  double ea[6], eb[6];
  if (!IsLinear(a) || !IsLinear(b) || !TWSMGetEdgeEndPoints(a, ea) || !TWSMGetEdgeEndPoints(b, eb)) return false;
  const TWVector3 va{ea[3] - ea[0], ea[4] - ea[1], ea[5] - ea[2]}, vb{eb[3] - eb[0], eb[4] - eb[1], eb[5] - eb[2]};
  TWDirection3 da{}, db{};
  TWSMGetSnappedUnitVector(&da, &va);
  TWSMGetSnappedUnitVector(&db, &vb);
  return 1 - std::fabs(da.x * db.x + da.y * db.y + da.z * db.z) < 1e-9;
}

double Deviation(int a, int b) {
  int n = 0;
  TWKernelArray<double> d;
  return QZ_EDGE_find_deviation(a, b, nullptr, &n, d.out(), nullptr, nullptr) == 0 && n > 0 ? d[0] : -1;
}

double LengthOf(int edge) {
  double length = -1;
  return TWSMGetEdgeLength(edge, &length) == 0 ? length : -1;
}

}  // namespace

int TWSMGetPanelCornerEdgeChains(TAG_LIST *faces, TAG_LIST *chainA, TAG_LIST *chainB) {
  if (!faces || faces->valid_count() < 2) return TW_E_FAIL;
  const int f0 = (*faces)[0], f1 = (*faces)[1];
  const int s = IsSideFaceAtBend(f0) ? f0 : f1, t = s == f0 ? f1 : f0;
  int e0 = 0;
  if (TWSMFindCommonEdgeOfFaces(t, s, &e0) != 0) return TW_E_FAIL;
  const int x = NeighbourInLoop(e0, s, true);
  if (!x) return TW_E_FAIL;
  chainA->add_no_check(x);
  const int layer = BendLayerAcross(x, s);
  if (!layer) return 0;
  if (!AddBendEdges(CollectSideFaces(s, *faces), layer, chainA)) return TW_E_FAIL;
  const int before = NeighbourInLoop(e0, t, false);
  if (!before) return TW_E_FAIL;
  chainB->add_no_check(before);
  return AddBendEdges(CollectSideFaces(t, *faces), layer, chainB) ? 0 : TW_E_FAIL;
}

int TWSMClassifyPanelCorner(TAG_LIST *faces) {
  if (!faces || faces->valid_count() < 2) return 2;
  TAG_LIST a, b;
  if (TWSMGetPanelCornerEdgeChains(faces, &a, &b) != 0 || !a.valid_count() || !b.valid_count()) return 0;
  if (std::fabs(LengthOf(a[0]) - LengthOf(b[0])) > 1e-10) return 2;
  if (a.count() < 2 || b.count() < 2) return 0;
  if (!ChainEdgesParallel(a[1], b[1])) return 2;
  if (a.count() < 3 || b.count() < 3) return 0;
  const double d1 = Deviation(a[1], b[1]), d2 = Deviation(a[2], b[2]);
  if (!ChainEdgesParallel(a[2], b[2]) || !(d1 > 1e-10 && d2 > 1e-10 && std::fabs(d1 - d2) <= 1e-10)) return 0;
  const bool ca = TWSMAreNearlyLinearEdgesCollinear(a[1], a[2]) != 0;
  const bool cb = TWSMAreNearlyLinearEdgesCollinear(b[1], b[2]) != 0;
  return ca && cb ? 0 : ca || cb ? 2 : 1;
}

int TWSMFillRipReliefCorners(int body, int featureType, unsigned version) {
  TAG_LIST rips;
  const int listed = TWSMGetRipReliefFaces(&body, &rips);
  if (listed == kNoRipReliefFaces) return 0;
  if (listed != 0) return TW_E_FAIL;
  std::vector<int> left;
  for (int i = 0; i < rips.count(); ++i)
    if (rips[i]) left.push_back(rips[i]);
  const std::vector<int> all = left;
  int status = 0;
  for (int c : all) {
    auto self = std::find(left.begin(), left.end(), c);
    if (self == left.end()) continue;
    for (auto d = left.begin(); d != left.end(); ++d) {
      if (*d == c || !Adjacent(c, *d)) continue;
      const int partner = *d;
      left.erase(std::find(left.begin(), left.end(), partner));
      left.erase(std::find(left.begin(), left.end(), c));
      status = TWSMFillCornerWithBlock(partner, c, featureType, version);
      if (status < 0) return TW_E_FAIL;
      break;
    }
  }
  // A rip relief without a partner relief is filled against a neighbour: not built yet.
  return left.empty() ? status : TW_E_FAIL;
}

int TWSMMergeFacesAtMarkedCornerEdges(int body) {
  bool ok = false;
  const std::vector<int> edges = TWAskKernelList(QZ_BODY_ask_edges, body, &ok);
  if (!ok) return TW_E_FAIL;
  std::vector<int> s;
  for (int e : edges) {
    int role = 0, attribute = 0, kind = 0;
    bool marked = TWSMHasCloseCornerAttribute(e, &role) && role == kCloseCornerMergeRole;
    if (!marked && TWSMGetMapCurveAttribute(e, &attribute)) {
      if (TWSMAskMapCurveAttributeKind(attribute, &kind) != 0) return TW_E_FAIL;
      marked = kind == kMergeMapCurveKind;
    }
    if (!marked) continue;
    for (int f : TWAskKernelList(QZ_EDGE_ask_faces, e))
      if (!TWSMIsSheetMetalFace(f) && std::find(s.begin(), s.end(), f) == s.end()) s.push_back(f);
  }
  std::vector<int> w = s;
  for (int c : s) {
    for (int d : w) {
      if (d == c || !Adjacent(c, d)) continue;
      w.erase(std::find(w.begin(), w.end(), c));
      if (TWSMMergeQuadrilateralFaces(c, d, EqualBendAngles(c, d) ? 1 : 0) < 0) return TW_E_FAIL;
      break;
    }
  }
  return 0;
}

int TWSMMergeDoglegFace(int face) {
  bool ok = false;
  int n = 0, edge = 0;
  for (int c : Neighbours(face, &ok))
    if (!n && IsSideFaceAtBend(c) && !TWSMArePlanarFacesCoplanar(face, c)) n = c;
  if (!ok || !n || TWSMFindCommonEdgeOfFaces(face, n, &edge) != 0 || !edge) return TW_E_FAIL;
  QZ_tag_t first = 0, firstFace = 0, body = 0, partition = 0, mark = 0;
  if (QZ_EDGE_ask_first_fin(edge, &first) || QZ_FIN_ask_face(first, &firstFace) || QZ_FACE_ask_body(face, &body) ||
      QZ_ENTITY_ask_partition(body, &partition) || QZ_PARTITION_make_pmark(partition, &mark))
    return TW_E_FAIL;
  const int keepSense = firstFace != static_cast<QZ_tag_t>(face);
  const int healAfter = EqualBendValues(face, n, TWSMFABAttrGetRadius) ? 1 : 0;
  const int status = TWSMMergeQuadrilateralFacesAtDogleg(n, face, healAfter, keepSense, 1);
  // A half-made merge would leave the body open.
  if (status < 0) (void)QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  (void)QZ_PMARK_delete(mark);
  return status;
}

void TWSMOptimiseBodyEdgesAndVertices(int body) {
  // Tolerances that cannot be reduced stay as they are.
  for (int e : TWAskKernelList(QZ_BODY_ask_edges, body)) (void)QZ_EDGE_optimise(e);
  for (int v : TWAskKernelList(QZ_BODY_ask_vertices, body)) (void)QZ_VERTEX_optimise(v);
}

int TWSMTreatPanelCornerFaces(int body) {
  bool ok = false;
  const std::vector<int> marked = MarkedFaces(body, TWSMFaceHasPanelCornerAttribute, &ok);
  if (!ok) return TW_E_FAIL;
  for (int face : marked) {
    TAG_LIST faces = CornerFaces(face);
    // Each corner is best effort: one that cannot be closed stays open.
    if (TWSMClassifyPanelCorner(&faces) == 2) (void)TWSMMergeDoglegFace(face);
    else (void)TWSMCloseCornerGapByOffset(&faces);
  }
  if (!marked.empty()) TWSMOptimiseBodyEdgesAndVertices(body);
  return 0;
}

int TWSMTreatPanelCornerDoglegFaces(int body) {
  bool ok = false;
  const std::vector<int> marked = MarkedFaces(body, TWSMFaceHasPanelCornerDoglegAttribute, &ok);
  if (!ok) return TW_E_FAIL;
  QZ_tag_t partition = 0;
  int status = 0;
  for (int face : marked) {
    TAG_LIST faces = CornerFaces(face);
    const int kind = TWSMClassifyPanelCorner(&faces);
    if (kind == 2) {
      (void)TWSMMergeDoglegFace(face);  // best effort, as the other corners
    } else if (kind == 1) {
      QZ_tag_t mark = 0;
      if (QZ_ENTITY_ask_partition(body, &partition) != QZ_ERROR_no_errors ||
          QZ_PARTITION_make_pmark(partition, &mark) != QZ_ERROR_no_errors)
        return TW_E_FAIL;
      status = TWSMFillPanelCornerWithPrism(&faces);
      if (status < 0) {
        (void)QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        status = TWSMCloseCornerByOffset(&faces);
      }
      (void)QZ_PMARK_delete(mark);  // the corner is settled either way
    } else {
      (void)TWSMCloseCornerGapByOffset(&faces);
    }
  }
  if (!marked.empty()) TWSMOptimiseBodyEdgesAndVertices(body);
  return status;
}

int TWSMTreatPanelCornersOnFlat(int body, int featureType, unsigned version) {
  // The first three passes are best effort; the dogleg pass decides.
  (void)TWSMFillRipReliefCorners(body, featureType, version);
  (void)TWSMMergeFacesAtMarkedCornerEdges(body);
  (void)TWSMTreatPanelCornerFaces(body);
  return TWSMTreatPanelCornerDoglegFaces(body);
}
