#include "flatpattern/panel_corners.h"

#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_range.h>
#include <qz/qz_repair.h>
#include <qz/qz_sweep.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "flatpattern/centre_line_info.h"
#include "flatpattern/pending.h"
#include "kernelaccess/body_boolean_version.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/panel_markers.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/close_corner_attribute.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/edge_linearity.h"
#include "sheetmetal/face_delete_heal.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/marker_attributes.h"
#include "sheetmetal/sm_queries.h"
#include "unfold/edge_curve_unfold.h"

namespace {

// The unite the corner fills join the part with: no fence, not disjoint, the kernel's checks
// left at their zero settings.
QZ_BODY_boolean_o_t UniteOptions(QZ_logical_t mergeImprinted) {
  QZ_BODY_boolean_o_t options{};
  options.o_t_version = 14;
  options.function = QZ_boolean_unite_c;
  options.merge_imprinted = mergeImprinted;
  options.fence = QZ_boolean_fence_none_c;
  options.allow_disjoint = QZ_LOGICAL_false;
  options.default_tol = tw::kPointTolerance;
  return options;
}

constexpr int kMergeMapCurveKind = 7;
constexpr int kNoRipReliefFaces = 901;
constexpr int kBlockReferenceRefused = 5027;  // the block's reference direction is not square to its axis
// An edge or a gap no longer than two point tolerances is a sliver the corner closes over.
constexpr double kSliverLength = 2 * tw::kPointTolerance;
// Lengths and deviations of the two corner chains this close are equal: both come from one cut.
constexpr double kSameChainLength = 1e-10;
// Snapped unit directions this close to parallel run along one chain.
constexpr double kChainParallel = 1e-9;
// A polygon normal shorter than this comes from points on one line.
constexpr double kDegenerateNormal = 1e-12;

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
         get(&a, &valueA) == 0 && get(&b, &valueB) == 0 && std::fabs(valueA - valueB) < tw::kPointTolerance;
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


bool Alive(int entity) {
  QZ_logical_t is = QZ_LOGICAL_false;
  return entity && QZ_ENTITY_is(entity, &is) == 0 && is == QZ_LOGICAL_true;
}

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
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]) <= tw::kLinearTolerance;
}

int SharedVertexOf(int a, int b) {
  int v = 0;
  return TWFindVertexSharedByEdges(a, b, &v) ? v : 0;
}

// The face of the body with the outward normal through the point, 0 when none.
int FaceAtPlace(int body, const double normal[3], const double point[3]) {
  for (int f : TWAskKernelList(QZ_BODY_ask_faces, body)) {
    double n[3];
    if (!TWGetFaceNormalAtPoint(f, nullptr, n) || std::fabs(1 - TWDotProductXYZ(n, normal)) > tw::kLinearTolerance) continue;
    QZ_VECTOR_t at{{point[0], point[1], point[2]}};
    QZ_range_r_t r{};
    if (QZ_TOPOL_range_vector(f, &at, nullptr, &r) == 0 && r.distance < tw::kLinearTolerance) return f;
  }
  return 0;
}

bool FinIsPositive(int edge, int face) {
  int fin = 0;
  QZ_logical_t positive = QZ_LOGICAL_false;
  return TWSMGetFinOfEdgeOnFace(edge, face, &fin) == 0 && QZ_FIN_is_positive(fin, &positive) == 0 &&
         positive == QZ_LOGICAL_true;
}

using FacePlace = std::array<double, 6>;  // outward normal, then a point of the face

bool PlaceOf(int face, FacePlace *place) {
  return TWGetFaceNormalAtPoint(face, nullptr, place->data()) && TWSMGetFaceUVBoxCentrePoint(face, place->data() + 3);
}

// Deletes those of the edges that are spurs (both fins in one face) with their free vertex.
int DeleteSpurs(const std::vector<int> &edges) {
  for (int e : edges) {
    bool ok = false;
    const std::vector<int> faces = TWAskKernelList(QZ_EDGE_ask_faces, e, &ok);
    if (!ok) return TW_E_FAIL;
    if (faces.size() != 1) continue;
    const std::vector<int> rim = TWAskKernelList(QZ_FACE_ask_edges, faces[0], &ok);
    QZ_tag_t v[2] = {0, 0};
    if (!ok || QZ_EDGE_ask_vertices(e, v)) return TW_E_FAIL;
    for (QZ_tag_t end : v) {
      const bool free = std::none_of(rim.begin(), rim.end(), [&](int other) {
        QZ_tag_t w[2] = {0, 0};
        return other != e && QZ_EDGE_ask_vertices(other, w) == 0 && (w[0] == end || w[1] == end);
      });
      if (!free) continue;
      if (QZ_VERTEX_euler_delete(end)) return TW_E_FAIL;
      break;
    }
  }
  return 0;
}

// The block face met by the layer along a single edge runs on along the layer's bend: it goes
// into that bend (or into the next bend along the block, when the first one only continues
// the layer's edge), and the bend keeps its centre-line data.
int StitchIntoBend(int body, int layer, int blockFace, int e0, const FacePlace *bendPlace, bool layerOne) {
  int g = bendPlace ? FaceAtPlace(body, bendPlace->data(), bendPlace->data() + 3) : 0;
  if (!g) return 0;
  int along = 0;
  if (TWSMFindCommonEdgeOfFaces(g, layerOne ? layer : blockFace, &along) == 0 && along &&
      TWSMAreLinearEdgesCollinear(along, e0)) {
    bool ok = false;
    for (int n : Neighbours(blockFace, &ok))
      if (n != g && TWSMHasSMBendAttribute(n, nullptr)) {
        g = n;
        break;
      }
  }
  TWKernelArray<QZ_tag_t> common;
  if (QZ_FACE_find_edges_common(g, blockFace, common.count_out(), common.out()) || common.count() < 1)
    return TW_E_FAIL;
  int version = 0, flag = 0;
  double radius = 0, angle = 0, flatAngle = 0, points[6] = {0, 0, 0, 0, 0, 0};
  const bool saved = TWSMHasBendCenterLineInfo(&g) &&
                     TWSMGetBendCenterLineInfo(g, &version, &radius, &angle, &flatAngle, points, &flag) == 0;
  const int edge = common[0];
  QZ_tag_t first = 0;
  int fin = 0;
  if (QZ_EDGE_ask_first_fin(edge, &first) || TWSMGetFinOfEdgeOnFace(edge, blockFace, &fin) != 0 ||
      QZ_EDGE_euler_delete_with_face(edge, fin == static_cast<int>(first) ? QZ_LOGICAL_true : QZ_LOGICAL_false))
    return TW_E_FAIL;
  if (saved && Alive(g) && TWSMHasSMBendAttribute(g, nullptr) && !TWSMHasBendCenterLineInfo(&g) &&
      TWSMPutBendCenterLineInfo(radius, angle, flatAngle, points, flag, 1, &g) != 0)
    return TW_E_FAIL;
  return 0;
}

// Joins the block face into the layer face across their common edges. A corner edge too short
// to matter is closed up at the corner vertex; any other goes with the block face. The block
// face is the layer face's neighbour in its plane: every change of the body renames faces.
int StitchLayer(int body, const FacePlace &place, const FacePlace *bendPlace, bool layerOne) {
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
  if (e.size() == 1) return StitchIntoBend(body, layer, blockFace, e[0], bendPlace, layerOne);
  if (e.size() == 3 && !SharedVertexOf(e[0], e[1])) std::swap(e[1], e[2]);
  if (e.size() != 2 && e.size() != 3) return 0;
  // The edge deleted with the face is the one between the corner edges.
  const int middle = e[1];
  for (size_t i = 0; i < e.size(); ++i) {
    if (e[i] == middle) continue;
    double length = 0;
    if (TWSMGetEdgeLength(e[i], &length) != 0) return TW_E_FAIL;
    if (length > kSliverLength) continue;
    const int v = SharedVertexOf(e[i], middle);
    if (!v || QZ_EDGE_euler_merge_vertices(e[i], v)) return TW_E_FAIL;
  }
  const QZ_logical_t deletePositive = FinIsPositive(middle, layer) ? QZ_LOGICAL_false : QZ_LOGICAL_true;
  if (QZ_EDGE_euler_delete_with_face(middle, deletePositive)) return TW_E_FAIL;
  // What is left of the corner's edges now runs into the joined face from its rim. Only these
  // go: a body-wide clean-up would also join the bend strips lying in the layer's plane.
  e.erase(std::find(e.begin(), e.end(), middle));
  return DeleteSpurs(e);
}

}  // namespace

int TWSMFillCornerWithBlock(int a, int b, int featureType, unsigned version) {
  int e = 0;
  const int found = TWSMFindCommonEdgeOfFaces(a, b, &e);
  if (found != 0) return found;
  double na[3], nb[3];
  if (!TWGetFaceNormalAtPoint(a, nullptr, na) || !TWGetFaceNormalAtPoint(b, nullptr, nb)) return TW_E_FAIL;
  if (std::fabs(TWDotProductXYZ(na, nb)) > tw::kLinearTolerance) return 0;
  const int ea = NeighbourInLoop(e, a, true), eb = NeighbourInLoop(e, b, false);
  double la = 0, lb = 0, le = 0;
  if (!ea || !eb || TWSMGetEdgeLength(ea, &la) || TWSMGetEdgeLength(eb, &lb) || TWSMGetEdgeLength(e, &le))
    return TW_E_FAIL;
  if (!TWSMFaceHasPanelRectReliefAttribute(a) && !TWSMFaceHasPanelRectReliefAttribute(b) && la > kSliverLength &&
      lb > kSliverLength && le > kSliverLength)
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
  CTWScratchBody tool;  // a block the unite did not take goes
  int made = QZ_BODY_create_solid_block(la, le, lb, &basis, tool.Out());
  if (made == kBlockReferenceRefused) {
    if (QZ_VECTOR_perpendicular(&basis.axis, &basis.ref_direction, &basis.ref_direction)) return TW_E_FAIL;
    made = QZ_BODY_create_solid_block(la, le, lb, &basis, tool.Out());
  }
  if (made) return TW_E_FAIL;
  const QZ_tag_t block = tool.Get();
  // The block's faces facing as the relief faces do carry their names on.
  for (int f : TWAskKernelList(QZ_BODY_ask_faces, block)) {
    double nf[3];
    if (!TWGetFaceNormalAtPoint(f, nullptr, nf)) return TW_E_FAIL;
    const int source = std::fabs(1 - TWDotProductXYZ(na, nf)) < tw::kLinearTolerance ? a : std::fabs(1 - TWDotProductXYZ(nb, nf)) < tw::kLinearTolerance ? b : 0;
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
  int g1 = 0, g2 = 0;
  for (int u : Neighbours(b, &ok)) {
    int layer = 0;
    if (!TWSMHasSMBendAttribute(u, nullptr)) continue;
    if (TWSMGetSMLayer(u, &layer) != 0) return TW_E_FAIL;
    (layer == 1 ? g1 : g2) = u;
  }
  QZ_tag_t body = 0;
  if (QZ_FACE_ask_body(a, &body)) return TW_E_FAIL;
  // The layer faces and bends by their places: the unite and each join rename faces.
  FacePlace p1{}, p2{}, q1{}, q2{};
  for (auto [face, place] : {std::pair<int, FacePlace *>{l1, &p1}, {l2, &p2}, {g1, &q1}, {g2, &q2}})
    if (face && !PlaceOf(face, place)) return TW_E_FAIL;
  QZ_BODY_boolean_o_t options = UniteOptions(QZ_LOGICAL_false);
  const int booleanVersion = TWGetBooleanVersionForFeature(&featureType, &version, 0);
  TWKernelArray<int> bodies;
  const int tools[1] = {static_cast<int>(block)};
  if (TW_QZ_BODY_boolean_by_version(body, 1, tools, &options, booleanVersion, bodies.count_out(), bodies.out()))
    return TW_E_FAIL;
  tool.Release();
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
  if (StitchLayer(static_cast<int>(body), p1, g1 ? &q1 : nullptr, true) != 0 ||
      StitchLayer(static_cast<int>(body), p2, g2 ? &q2 : nullptr, false) != 0)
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
  if (TWSMGetEdgeLength(q, &lq) || TWSMGetEdgeLength(r, &lr) || std::fabs(lq - lr) > tw::kPointTolerance) return 0;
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
  if (std::fabs(TWDotProductXYZ(na, nb) + 1) > 0.5) return 0;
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
  if (qOnA ? (TWDotProductXYZ(v1, na) < 0 || TWDotProductXYZ(v2, nb) < 0) : (TWDotProductXYZ(v1, na) > 0 || TWDotProductXYZ(v2, nb) > 0)) return 1;
  QZ_range_r_t qr{};
  return QZ_TOPOL_range(q, r, nullptr, &qr) == 0 && qr.distance <= lq / 5 ? 1 : 0;
}

namespace {

// The face's redundant vertices go: those splitting a straight edge of it into two collinear
// pieces, met by no other edge. Not the kernel's removal of redundant topology: that works on the
// whole body and would join a flat's bend strips with the layer faces in their plane. A vertex
// the kernel cannot merge stays (the face then has an edge more). -1 when a query fails.
int MergeRedundantVertices(int face) {
  bool ok = false;
  for (int v : TWAskKernelList(QZ_FACE_ask_vertices, face, &ok)) {
    TWKernelArray<QZ_tag_t> edges;
    TWKernelArray<QZ_logical_t> orients;
    if (QZ_VERTEX_ask_oriented_edges(v, edges.count_out(), edges.out(), orients.out())) return -1;
    if (edges.count() != 2 || edges[0] == edges[1] || !TWSMAreLinearEdgesCollinear(edges[0], edges[1])) continue;
    QZ_VERTEX_euler_merge_edges(v);  // a vertex the kernel will not merge keeps its two edges
  }
  return ok ? 0 : -1;
}

// Both faces four-sided, after redundant topology is gone; -1 when a query fails.
int BothFourSided(int a, int b) {
  if (MergeRedundantVertices(a) || MergeRedundantVertices(b)) return -1;
  bool okA = false, okB = false;
  const std::vector<int> ea = TWAskKernelList(QZ_FACE_ask_edges, a, &okA);
  const std::vector<int> eb = TWAskKernelList(QZ_FACE_ask_edges, b, &okB);
  if (!okA || !okB) return -1;
  return ea.size() == 4 && eb.size() == 4;
}

int FinEdge(int fin) {
  QZ_tag_t edge = 0;
  return QZ_FIN_ask_edge(fin, &edge) ? 0 : edge;
}

int NextFin(int fin, bool after) {
  QZ_tag_t next = 0;
  return (after ? QZ_FIN_ask_next_in_loop(fin, &next) : QZ_FIN_ask_previous_in_loop(fin, &next)) ? 0 : next;
}

bool FinPositive(int fin) {
  QZ_logical_t positive = QZ_LOGICAL_false;
  return QZ_FIN_is_positive(fin, &positive) == 0 && positive == QZ_LOGICAL_true;
}

// The fin of F's first loop ending at the vertex, 0 when none.
int FirstLoopFinEndingAt(int face, int vertex) {
  QZ_tag_t loop = 0, first = 0;
  if (QZ_FACE_ask_first_loop(face, &loop) || !loop || QZ_LOOP_ask_first_fin(loop, &first) || !first) return 0;
  int fin = first;
  do {
    QZ_tag_t ends[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(FinEdge(fin), ends)) return 0;
    if ((FinPositive(fin) ? ends[1] : ends[0]) == vertex) return fin;
    fin = NextFin(fin, true);
  } while (fin && fin != first);
  return 0;
}

// The triangle cut off at one end of the deleted common edge: its corner edges `at` (ending at
// the vertex) and `out` (leaving it), and the edge F keeps ahead of the new edge. Edges, not
// fins: an Euler operation makes the loops' fins anew.
struct Corner {
  int vertex = 0, at = 0, out = 0, before = 0, keep = 0, newEdge = 0, triangle = 0, sharedVertex = 0;
};

int CutCorner(int face, Corner *c) {
  QZ_tag_t loop = 0;
  const int fin = FirstLoopFinEndingAt(face, c->vertex);
  if (!fin || QZ_FACE_ask_first_loop(face, &loop)) return TW_E_FAIL;
  const int previous = NextFin(fin, false), next = NextFin(fin, true);
  c->at = FinEdge(fin);
  c->out = FinEdge(next);
  c->before = FinEdge(previous);
  QZ_tag_t edge = 0, triangle = 0;
  if (!previous || !next || !c->at || !c->out || !c->before ||
      QZ_LOOP_euler_make_edge_face(loop, previous, next, &edge, &triangle))
    return TW_E_FAIL;
  c->newEdge = edge;
  c->triangle = triangle;
  return 0;
}

// Deletes the edge with the face whose fin on it is given, that face's area joining the other.
int DeleteWithFace(int edge, int face) {
  int fin = 0;
  if (TWSMGetFinOfEdgeOnFace(edge, face, &fin) != 0 || !fin) return TW_E_FAIL;
  return QZ_EDGE_euler_delete_with_face(edge, FinPositive(fin) ? QZ_LOGICAL_true : QZ_LOGICAL_false) ? TW_E_FAIL : 0;
}

bool AttachStraightLine(int edge);

// The triangle joins the face across its merge edge (the corner edge `at` for the first
// triangle, `out` for the second), taking that face's centre-line data along. At a dogleg a
// triangle whose default neighbour is no bend goes into the face across its other corner edge
// instead, and the corner edge left over is closed up onto the common edge's vertex afterwards.
int MergeCorner(Corner *c, bool mergeAtFirst, bool dogleg) {
  int mergeEdge = mergeAtFirst ? c->at : c->out, keptEdge = mergeAtFirst ? c->out : c->at;
  int across = 0;
  auto carry = [&](int edge) {
    if (!TWSMFindOtherFaceAcrossEdge(c->triangle, edge, &across)) across = 0;
    if (across && TWSMHasBendCenterLineInfo(&across)) TWSMCopyBendCenterLineInfo(across, c->triangle);
  };
  carry(mergeEdge);
  if (dogleg) {
    if (!across || !TWSMHasSMBendAttribute(across, nullptr)) {
      std::swap(mergeEdge, keptEdge);
      carry(mergeEdge);
    }
    c->keep = keptEdge;
    if (!TWFindVertexSharedByEdges(c->newEdge, mergeEdge, &c->sharedVertex) || !c->sharedVertex) return TW_E_FAIL;
  }
  if (DeleteWithFace(mergeEdge, c->triangle) != 0) return TW_E_FAIL;
  // The vertex merge carries the new edge on its own curve, which the cut left on the old wall's
  // surface, aimed away from the common edge's vertex: it goes straight first.
  if (dogleg && (!AttachStraightLine(c->newEdge) || QZ_EDGE_euler_merge_vertices(c->keep, c->vertex)))
    return TW_E_FAIL;
  // When both corner edges bordered one face, the other is now a spur inside it.
  return dogleg ? 0 : DeleteSpurs({keptEdge});
}

double EdgeSpan(int edge) {
  QZ_tag_t v[2] = {0, 0};
  double a[3], b[3];
  if (QZ_EDGE_ask_vertices(edge, v) || TWGetVertexPoint(v[0], a) || TWGetVertexPoint(v[1], b)) return -1;
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// The edge runs straight between its vertices: a line whose ends are the vertex points.
bool IsStraightBetweenVertices(int edge, const double a[3], const double b[3]) {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  double s[3], e[3];
  if (QZ_EDGE_ask_curve(edge, &curve) || !curve || QZ_ENTITY_ask_class(curve, &klass) || klass != QZ_CLASS_line ||
      !TW_EDGE_ask_end_points(edge, s, e))
    return false;
  return (SamePoint(s, a) && SamePoint(e, b)) || (SamePoint(s, b) && SamePoint(e, a));
}

bool AttachStraightLine(int edge) {
  QZ_tag_t v[2] = {0, 0};
  double a[3], b[3], interval[2];
  int line = 0;
  if (QZ_EDGE_ask_vertices(edge, v) || TWGetVertexPoint(v[0], a) || TWGetVertexPoint(v[1], b)) return false;
  // The kernel's new edge is already the line between them; attaching it again changes nothing.
  if (IsStraightBetweenVertices(edge, a, b)) return true;
  if (!TWSMCreateLineBetweenPoints(a, b, &line, interval)) return false;
  const QZ_tag_t curve = line, e = edge;
  return QZ_EDGE_attach_curves(1, &e, &curve) == 0;
}

// The joined face goes onto the plane through its vertices when they have one: its new edges
// were cut on the old wall's surface and miss the far vertex, so a fit through its edges would
// follow them off the plane. Faces whose corners do not lie in one plane take the kernel's fit.
int FitJoinedFace(int face, int newEdge1, int newEdge2) {
  bool ok = false;
  const std::vector<int> vertices = TWAskKernelList(QZ_FACE_ask_vertices, face, &ok);
  double was[3];
  if (!ok || vertices.size() < 3 || !TWGetFaceNormalAtPoint(face, nullptr, was)) return TW_E_FAIL;
  std::vector<std::array<double, 3>> p(vertices.size());
  for (size_t k = 0; k < vertices.size(); ++k)
    if (TWGetVertexPoint(vertices[k], p[k].data())) return TW_E_FAIL;
  // The normal of the widest corner triangle: the kernel lists vertices in no loop order.
  double n[3] = {0, 0, 0}, c[3] = {0, 0, 0};
  for (const auto &q : p)
    for (int i = 0; i < 3; ++i) c[i] += q[i] / p.size();
  size_t far = 0;
  double best = 0;
  for (size_t k = 1; k < p.size(); ++k) {
    const double d = std::hypot(p[k][0] - p[0][0], p[k][1] - p[0][1], p[k][2] - p[0][2]);
    if (d > best) best = d, far = k;
  }
  best = 0;
  for (const auto &q : p) {
    const double u[3] = {p[far][0] - p[0][0], p[far][1] - p[0][1], p[far][2] - p[0][2]};
    const double w[3] = {q[0] - p[0][0], q[1] - p[0][1], q[2] - p[0][2]};
    const double x[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    const double area = std::hypot(x[0], x[1], x[2]);
    if (area > best) best = area, n[0] = x[0], n[1] = x[1], n[2] = x[2];
  }
  const double length = std::hypot(n[0], n[1], n[2]);
  bool planar = length > kDegenerateNormal;
  if (planar) {
    const double sign = TWDotProductXYZ(n, was) < 0 ? -1 : 1;
    for (double &x : n) x *= sign / length;
    for (const auto &q : p) {
      const double off[3] = {q[0] - c[0], q[1] - c[1], q[2] - c[2]};
      planar = planar && std::fabs(TWDotProductXYZ(off, n)) <= tw::kLinearTolerance;
    }
  }
  const QZ_tag_t f = face;
  if (QZ_TOPOL_detach_geom(1, &f)) return TW_E_FAIL;
  if (!planar) {
    // The fit spans the face's edges: the new ones, still on the old wall's surface, go straight
    // first, while the face has no surface to hold them to.
    int check = 0;
    return !AttachStraightLine(newEdge1) || !AttachStraightLine(newEdge2) ||
                   QZ_FACE_attach_surf_fitting(f, QZ_LOGICAL_false, &check)
               ? TW_E_FAIL
               : 0;
  }
  QZ_PLANE_sf_t sf{};
  std::copy(c, c + 3, sf.basis_set.location.coord);
  std::copy(n, n + 3, sf.basis_set.axis.coord);
  QZ_tag_t plane = 0;
  const QZ_logical_t sense = QZ_LOGICAL_true;
  return QZ_VECTOR_perpendicular(&sf.basis_set.axis, nullptr, &sf.basis_set.ref_direction) ||
                 QZ_PLANE_create(&sf, &plane) || QZ_FACE_attach_surfs(1, &f, &plane, &sense)
             ? TW_E_FAIL
             : 0;
}

// New edges that came out with no length: the edges F keeps beside them are closed up instead.
int CloseDegenerateCorners(int face, const Corner &c1, const Corner &c2, double span) {
  const int h = c1.before, l = c2.before;
  int hn1 = 0, hn2 = 0, ln1 = 0, ln2 = 0;
  if (!TWFindVertexSharedByEdges(h, c1.newEdge, &hn1) || !TWFindVertexSharedByEdges(h, c2.newEdge, &hn2) ||
      !TWFindVertexSharedByEdges(l, c1.newEdge, &ln1) || !TWFindVertexSharedByEdges(l, c2.newEdge, &ln2) || !hn1 ||
      !hn2 || !ln1 || !ln2)
    return TW_E_FAIL;
  double ph = 0, pl = 0;
  if (QZ_EDGE_ask_precision(h, &ph) || QZ_EDGE_ask_precision(l, &pl)) return TW_E_FAIL;
  if (span > ph && span > pl) {
    if (QZ_EDGE_set_precision(h, span, nullptr, nullptr) || QZ_EDGE_set_precision(l, span, nullptr, nullptr))
      return TW_E_FAIL;
    for (int v : {hn1, hn2, ln1, ln2})
      if (QZ_VERTEX_set_precision(v, span)) return TW_E_FAIL;
  }
  if (DeleteWithFace(h, face) != 0 || QZ_EDGE_euler_merge_vertices(c1.newEdge, hn1) ||
      QZ_EDGE_euler_merge_vertices(c2.newEdge, hn2))
    return TW_E_FAIL;
  return 0;
}

// The straight edges that ended at a vertex merged into this one still run on their old lines:
// they go straight to it.
int StraightenEdgesAt(int vertex) {
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<QZ_logical_t> orients;
  if (QZ_VERTEX_ask_oriented_edges(vertex, edges.count_out(), edges.out(), orients.out())) return TW_E_FAIL;
  for (int k = 0; k < edges.count(); ++k) {
    QZ_tag_t curve = 0;
    QZ_class_t klass = 0;
    if (QZ_EDGE_ask_curve(edges[k], &curve) || !curve || QZ_ENTITY_ask_class(curve, &klass)) return TW_E_FAIL;
    if (klass == QZ_CLASS_line && !AttachStraightLine(edges[k])) return TW_E_FAIL;
  }
  return 0;
}

int DropClosedUpFace(int face) {
  bool ok = false;
  const std::vector<int> edges = TWAskKernelList(QZ_FACE_ask_edges, face, &ok);
  if (!ok || edges.empty()) return TW_E_FAIL;
  return edges.size() > 2 ? 0 : DeleteWithFace(edges[0], face);
}

int JoinQuadrilateralsInPlace(int body, int a, int b, int e0, const QZ_tag_t v[2], int healAfter,
                              QZ_logical_t deletePositive, bool dogleg);

// The common join of the plain and the dogleg merge, after their preconditions held.
int JoinQuadrilaterals(int body, int a, int b, int e0, const QZ_tag_t v[2], int healAfter, QZ_logical_t deletePositive,
                       bool dogleg) {
  // A join that stops half way leaves faces on surfaces their loops do not lie on.
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(body);
  if (!mark.Valid()) return TW_E_FAIL;
  const int status = JoinQuadrilateralsInPlace(body, a, b, e0, v, healAfter, deletePositive, dogleg);
  if (status == 0) mark.Commit();
  return status;
}

int JoinQuadrilateralsInPlace(int body, int a, int b, int e0, const QZ_tag_t v[2], int healAfter,
                              QZ_logical_t deletePositive, bool dogleg) {
  if (QZ_EDGE_euler_delete_with_face(e0, deletePositive)) return TW_E_FAIL;
  const int f = Alive(a) ? a : b;
  Corner c1, c2;
  c1.vertex = v[0];
  c2.vertex = v[1];
  if (CutCorner(f, &c1) || CutCorner(f, &c2)) return TW_E_FAIL;
  if (MergeCorner(&c1, true, dogleg) || MergeCorner(&c2, false, dogleg)) return TW_E_FAIL;
  const double span = EdgeSpan(c1.newEdge);
  if (span < 0) return TW_E_FAIL;
  if (span <= tw::kLinearTolerance) return CloseDegenerateCorners(f, c1, c2, span);
  // F goes onto its surface before its new edges are made lines: on a plane through its corners
  // they come out straight already, and the kernel takes a line onto an edge only where it lies
  // on both faces' surfaces.
  if (span > kSliverLength && FitJoinedFace(f, c1.newEdge, c2.newEdge) != 0) return TW_E_FAIL;
  if (!AttachStraightLine(c1.newEdge) || !AttachStraightLine(c2.newEdge)) return TW_E_FAIL;
  if (dogleg && (QZ_EDGE_euler_merge_vertices(c1.newEdge, c1.sharedVertex) ||
                 QZ_EDGE_euler_merge_vertices(c2.newEdge, c2.sharedVertex)))
    return TW_E_FAIL;
  // At a dogleg both corners close up onto the mouth: a joined face left with two edges has no
  // area and goes into the face beside it.
  if (dogleg && (DropClosedUpFace(f) != 0 || StraightenEdgesAt(c1.sharedVertex) != 0 ||
                 StraightenEdgesAt(c2.sharedVertex) != 0))
    return TW_E_FAIL;
  if (span > kSliverLength && healAfter && Alive(f)) {
    TAG_LIST gone;
    gone.add(f);
    // A heal that fails leaves the joined face open: the merge fails with it.
    if (TWSMDeleteFacesAndHeal(body, gone) != 0) return TW_E_FAIL;
  }
  return 0;
}

}  // namespace

int TWSMMergeQuadrilateralFaces(int a, int b, int healAfter) {
  const int four = BothFourSided(a, b);
  if (four < 0) return TW_E_FAIL;
  if (!four || !TWSMCanMergeQuadrilateralFaces(a, b)) return 0;
  QZ_tag_t body = 0, v[2] = {0, 0};
  int e0 = 0;
  if (QZ_FACE_ask_body(a, &body) || TWSMFindCommonEdgeOfFaces(a, b, &e0) != 0 || !e0 || QZ_EDGE_ask_vertices(e0, v))
    return TW_E_FAIL;
  return JoinQuadrilaterals(body, a, b, e0, v, healAfter, QZ_LOGICAL_true, false);
}

int TWSMCanMergeQuadrilateralFacesAtDogleg(int a, int b) { return TWSMCanMergeQuadrilateralFaces(a, b); }

int TWSMMergeQuadrilateralFacesAtDogleg(int a, int b, int healAfter, int keepSense, int dogleg) {
  QZ_tag_t body = 0, v[2] = {0, 0};
  int e0 = 0;
  if (QZ_FACE_ask_body(a, &body) || TWSMFindCommonEdgeOfFaces(a, b, &e0) != 0 || !e0 || QZ_EDGE_ask_vertices(e0, v))
    return TW_E_FAIL;
  const int four = BothFourSided(a, b);
  if (four < 0) return TW_E_FAIL;
  if (!four || !TWSMCanMergeQuadrilateralFacesAtDogleg(a, b)) return 0;
  const QZ_logical_t deletePositive = !dogleg || keepSense ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  return JoinQuadrilaterals(body, a, b, e0, v, healAfter, deletePositive, dogleg != 0);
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
  return 1 - std::fabs(TWDot(da, db)) < kChainParallel;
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

// The chains' third edges parallel and at the same distance apart as their second edges: the
// corner steps back by one measure on both sides.
bool ThirdChainEdgesMatch(const TAG_LIST &a, const TAG_LIST &b) {
  if (a.count() < 3 || b.count() < 3 || !ChainEdgesParallel(a[2], b[2])) return false;
  const double d1 = Deviation(a[1], b[1]), d2 = Deviation(a[2], b[2]);
  return d1 > kSameChainLength && d2 > kSameChainLength && std::fabs(d1 - d2) <= kSameChainLength;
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

bool TWSMIsRegularPanelCorner(TAG_LIST *faces) {
  TAG_LIST a, b;
  if (!faces || TWSMGetPanelCornerEdgeChains(faces, &a, &b) != 0 || a.count() < 2 || b.count() < 2) return true;
  return ChainEdgesParallel(a[1], b[1]) && ThirdChainEdgesMatch(a, b);
}

int TWSMClassifyPanelCorner(TAG_LIST *faces) {
  if (!faces || faces->valid_count() < 2) return 2;
  TAG_LIST a, b;
  if (TWSMGetPanelCornerEdgeChains(faces, &a, &b) != 0 || !a.valid_count() || !b.valid_count()) return 0;
  if (std::fabs(LengthOf(a[0]) - LengthOf(b[0])) > kSameChainLength) return 2;
  if (a.count() < 2 || b.count() < 2) return 0;
  if (!ChainEdgesParallel(a[1], b[1])) return 2;
  if (!ThirdChainEdgesMatch(a, b)) return 0;
  const bool ca = TWSMAreNearlyLinearEdgesCollinear(a[1], a[2]) != 0;
  const bool cb = TWSMAreNearlyLinearEdgesCollinear(b[1], b[2]) != 0;
  return ca && cb ? 0 : ca || cb ? 2 : 1;
}

namespace {

constexpr int kPolygonTooSmall = 61;

int OtherVertex(int edge, int vertex) {
  QZ_tag_t v[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, v)) return 0;
  return v[0] == vertex ? v[1] : v[0];
}

bool HasBendNeighbour(int edge) {
  for (int f : TWAskKernelList(QZ_EDGE_ask_faces, edge))
    if (TWSMHasSMBendAttribute(f, nullptr)) return true;
  return false;
}

std::vector<int> VertexEdges(int vertex) {
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  std::vector<int> out;
  if (QZ_VERTEX_ask_oriented_edges(vertex, &n, edges.out(), nullptr) == 0) out.assign(edges.get(), edges.get() + n);
  return out;
}

// Length of the edge after the common edge on the first face plus that of the edge before it on
// the second: how far apart the corner's faces stand along their bends. -1 without a common edge.
double CornerMeasure(int first, int second) {
  int e = 0;
  if (TWSMFindCommonEdgeOfFaces(first, second, &e) != 0 || !e) return -1;
  const double a = LengthOf(NeighbourInLoop(e, first, true)), b = LengthOf(NeighbourInLoop(e, second, false));
  return a < 0 || b < 0 ? -1 : a + b;
}

// The faces move out along their normals by the distance, all in one step; an offset that does
// not come out clean is rolled back. 0, or 0x80004005 when the kernel call itself failed.
int OffsetFaces(const std::vector<int> &faces, double distance) {
  if (faces.empty()) return 0;
  double precision = 0;
  if (QZ_SESSION_ask_precision(&precision)) return TW_E_FAIL;
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(faces.front());
  if (!mark.Valid()) return TW_E_FAIL;
  const std::vector<QZ_tag_t> tags(faces.begin(), faces.end());
  const std::vector<double> offsets(faces.size(), distance);
  QZ_FACE_offset_o_t options{};
  options.o_t_version = 11;
  options.check_fa_fa = QZ_check_fa_fa_yes_c;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> results;
  const int err = QZ_FACE_offset_2(static_cast<int>(tags.size()), tags.data(), offsets.data(), precision, &options,
                                   nullptr, results.Out());
  if (err == 0 && results->status == QZ_local_status_ok_c) mark.Commit();
  return err ? TW_E_FAIL : 0;
}

}  // namespace

int TWSMBuildPanelCornerPrism(TAG_LIST *chainA, TAG_LIST *chainB, double depth, int *prism) {
  *prism = 0;
  std::vector<int> chain;
  for (TAG_LIST *c : {chainA, chainB})
    for (int i = 0; i < c->count(); ++i)
      if ((*c)[i]) chain.push_back((*c)[i]);
  auto inChain = [&](int e) { return std::find(chain.begin(), chain.end(), e) != chain.end(); };
  // End vertices: touched by one chain edge only; each with the first bend-side edge off the chain.
  std::vector<std::pair<int, int>> ends;
  std::vector<int> seen;
  for (int e : chain) {
    QZ_tag_t v[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(e, v)) return TW_E_FAIL;
    for (int vertex : v) {
      if (std::find(seen.begin(), seen.end(), vertex) != seen.end()) continue;
      seen.push_back(vertex);
      const std::vector<int> at = VertexEdges(vertex);
      if (std::count_if(at.begin(), at.end(), inChain) != 1) continue;
      for (int off : at)
        if (!inChain(off) && HasBendNeighbour(off)) {
          ends.emplace_back(vertex, off);
          break;
        }
    }
  }
  if (ends.size() != 2) return TW_E_FAIL;
  std::vector<CTWScratchBody> scratch;  // what the prism's construction leaves over
  QZ_tag_t lines[2] = {0, 0};
  double p[2][3];
  for (int i = 0; i < 2; ++i) {
    double t[3];
    const int far = OtherVertex(ends[i].second, ends[i].first);
    if (!far || TWGetVertexPoint(ends[i].first, p[i]) || TWSMGetEdgeTangentAwayFromVertex(ends[i].second, far, t))
      return TW_E_FAIL;
    const double lt = std::hypot(t[0], t[1], t[2]);
    if (lt <= 0) return TW_E_FAIL;
    QZ_LINE_sf_t sf{};
    for (int k = 0; k < 3; ++k) {
      sf.basis_set.location.coord[k] = p[i][k];
      sf.basis_set.axis.coord[k] = t[k] / lt;
    }
    if (QZ_LINE_create(&sf, &lines[i])) return TW_E_FAIL;
    scratch.emplace_back(lines[i]);
  }
  QZ_range_r_t meet{};
  if (QZ_GEOM_range(lines[0], lines[1], nullptr, &meet) || meet.result != QZ_range_result_found_c) return TW_E_FAIL;
  const double *apex = meet.end[0].vector.coord;
  // The reference normal: outward from the first bend along chain A.
  double reference[3] = {0, 0, 0};
  for (int i = 0, found = 0; i < chainA->count() && !found; ++i)
    for (int f : TWAskKernelList(QZ_EDGE_ask_faces, (*chainA)[i]))
      if (!found && TWSMHasSMBendAttribute(f, nullptr)) found = TWGetFaceNormalAtPoint(f, nullptr, reference) ? 1 : 0;
  // The chain's vertices from the first end to the second, then the apex.
  std::vector<std::array<double, 3>> polygon;
  std::vector<int> used;
  int vertex = ends[0].first;
  while (vertex) {
    std::array<double, 3> point{};
    if (TWGetVertexPoint(vertex, point.data())) return TW_E_FAIL;
    polygon.push_back(point);
    int next = 0;
    for (int e : VertexEdges(vertex))
      if (!next && inChain(e) && std::find(used.begin(), used.end(), e) == used.end()) {
        used.push_back(e);
        next = OtherVertex(e, vertex);
      }
    vertex = next;
  }
  const double span = std::hypot(p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]);
  if (std::hypot(apex[0] - p[0][0], apex[1] - p[0][1], apex[2] - p[0][2]) > span) return TW_E_FAIL;
  polygon.push_back({apex[0], apex[1], apex[2]});
  const auto &first = polygon.front(), &last = polygon.back();
  if (std::hypot(last[0] - first[0], last[1] - first[1], last[2] - first[2]) <= tw::kParallelTolerance) polygon.pop_back();
  if (polygon.size() < 3) return kPolygonTooSmall;
  const auto &p0 = polygon[0], &p1 = polygon[1], &pn = polygon.back();
  const double u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]}, w[3] = {pn[0] - p0[0], pn[1] - p0[1], pn[2] - p0[2]};
  double normal[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  const double ln = std::hypot(normal[0], normal[1], normal[2]);
  if (ln <= 0) return TW_E_FAIL;
  const double flip = TWDotProductXYZ(normal, reference) > 0 ? -1 : 1;
  QZ_BODY_sheet_planar_o_t options{};
  options.o_t_version = 1;
  std::vector<QZ_VECTOR_t> points;
  for (const auto &q : polygon) points.push_back({{q[0], q[1], q[2]}});
  for (int k = 0; k < 3; ++k) {
    normal[k] *= flip / ln;
    options.plane.location.coord[k] = p0[k];
    options.plane.axis.coord[k] = normal[k];
  }
  QZ_tag_t sheet = 0;
  if (QZ_BODY_create_sheet_planar(static_cast<int>(points.size()), points.data(), &options, &sheet)) return TW_E_FAIL;
  scratch.emplace_back(sheet);
  QZ_BODY_extrude_o_t extrude{};
  extrude.o_t_version = 1;
  extrude.start_bound = {QZ_bound_type_distance_c, QZ_LOGICAL_true, 0};
  extrude.end_bound = {QZ_bound_type_distance_c, QZ_LOGICAL_true, depth};
  const QZ_VECTOR_t path{{normal[0], normal[1], normal[2]}};
  QZ_tag_t made = 0;
  if (QZ_BODY_extrude(sheet, &path, &extrude, &made, nullptr, nullptr) || !made) return TW_E_FAIL;
  *prism = made;
  return 0;
}

int TWSMFillPanelCornerWithPrism(TAG_LIST *faces) {
  if (!faces || faces->valid_count() > 2) return 0;
  if (faces->valid_count() < 2) return TW_E_FAIL;
  int common = 0;
  if (TWSMFindCommonEdgeOfFaces((*faces)[0], (*faces)[1], &common) != 0) return TW_E_FAIL;
  if (!common) return 0;
  QZ_tag_t body = 0;
  TAG_LIST a, b;
  const double depth = LengthOf(common);
  if (QZ_EDGE_ask_body(common, &body) || TWSMGetPanelCornerEdgeChains(faces, &a, &b) != 0 || !a.valid_count() ||
      !b.valid_count() || depth <= 0)
    return TW_E_FAIL;
  int prism = 0;
  if (TWSMBuildPanelCornerPrism(&a, &b, depth, &prism) != 0 || !prism) {
    TWDeleteScratch(prism);
    return TW_E_FAIL;
  }
  QZ_BODY_boolean_o_t options = UniteOptions(QZ_LOGICAL_true);
  CTWResultRecord<QZ_boolean_r_t, QZ_boolean_r_f> result;
  const QZ_tag_t tool = prism;
  const int err = QZ_BODY_boolean_2(body, 1, &tool, &options, nullptr, result.Out());
  if (err != 0 || result->result != QZ_boolean_result_success_c) {
    // A prism the failed unite left standing goes; one it consumed is gone already.
    QZ_logical_t alive = QZ_LOGICAL_false;
    if (QZ_ENTITY_is(tool, &alive) == 0 && alive) TWDeleteScratch(tool);
    return TW_E_FAIL;
  }
  // Faces the prism brought in get names of their own.
  for (int f : TWAskKernelList(QZ_BODY_ask_faces, body)) {
    if (KrMHasMoniker(f)) continue;
    const int named = KrMRegisterFlangeBindData(f, 0, static_cast<int>(body), 7, 7, 708, 0, 0, 0);
    if (named < 0) return named;
  }
  return 0;
}

int TWSMCloseCornerByOffset(TAG_LIST *faces) {
  if (!faces || faces->valid_count() > 2) return 0;
  if (faces->valid_count() < 2) return TW_E_FAIL;
  const int f0 = (*faces)[0], f1 = (*faces)[1];
  const double m = CornerMeasure(f0, f1);
  if (m < 0) return TW_E_FAIL;
  const std::vector<int> p = CollectSideFaces(f0, *faces), q = CollectSideFaces(f1, *faces);
  if (p.empty() || q.empty()) return 0;
  if (p.size() < 2 || q.size() < 2) return TW_E_FAIL;
  const double mp = CornerMeasure(p[0], p[1]), mq = CornerMeasure(q[0], q[1]);
  if (mp < 0 || mq < 0) return TW_E_FAIL;
  const std::vector<int> &pair = mq < mp ? q : p;
  return OffsetFaces({pair[0], pair[1]}, m);
}

int TWSMCloseCornerGapByOffset(TAG_LIST *faces) {
  if (!faces || faces->valid_count() > 2) return 0;
  std::vector<int> n;
  for (int i = 0; i < faces->count(); ++i) {
    bool ok = false;
    const std::vector<int> around = (*faces)[i] ? Neighbours((*faces)[i], &ok) : std::vector<int>{};
    if ((*faces)[i] && !ok) return TW_E_FAIL;
    for (int c : around)
      if (faces->find(c) < 0 && IsSideFaceAtBend(c) && std::find(n.begin(), n.end(), c) == n.end()) n.push_back(c);
  }
  // The side faces to move: each neighbour, and the side faces along the same edge line of its
  // layer-1 bend.
  std::vector<int> moving;
  for (int c : n) {
    if (std::find(moving.begin(), moving.end(), c) == moving.end()) moving.push_back(c);
    const int g = FirstLayerOneBend(c);
    int along = 0;
    if (!g) continue;
    if (TWSMFindCommonEdgeOfFaces(g, c, &along) != 0) return TW_E_FAIL;
    bool ok = false;
    const std::vector<int> edges = TWAskKernelList(QZ_FACE_ask_edges, g, &ok);
    if (!ok) return TW_E_FAIL;
    for (int e : edges) {
      if (e == along || !TWSMAreNearlyLinearEdgesCollinear(e, along)) continue;
      for (int f : TWAskKernelList(QZ_EDGE_ask_faces, e))
        if (f != g && IsSideFaceAtBend(f) && std::find(moving.begin(), moving.end(), f) == moving.end())
          moving.push_back(f);
    }
  }
  TWPlane s0, s1;
  if (n.size() >= 2 && TWGetFacePlane(n[0], &s0) && TWGetFacePlane(n[1], &s1)) {
    if (OffsetFaces(moving, std::fabs(TWDot(s0.point - s1.point, s0.normal)) / 2) != 0) return TW_E_FAIL;
  }
  for (int i = 0; i < faces->count(); ++i)
    if (Alive((*faces)[i])) return 0;
  if (n.size() < 2 || !Adjacent(n[0], n[1])) return 0;
  return TWSMMergeQuadrilateralFaces(n[0], n[1], EqualBendValues(n[0], n[1], TWSMFABAttrGetRadius) ? 1 : 0);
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
  // A relief without a partner relief is filled against the smaller of its first two neighbours
  // off the sheet whose other neighbours run along a bend.
  for (int r : left) {
    double normal[3];
    bool ok = false;
    const std::vector<int> around = Neighbours(r, &ok);
    if (!ok || !TWGetFaceNormalAtPoint(r, nullptr, normal)) return TW_E_FAIL;
    std::vector<int> n;
    for (int f : around)
      if (n.size() < 2 && !TWSMIsSheetMetalFace(f)) n.push_back(f);
    if (n.size() < 2) continue;
    int bends[2] = {0, 0};
    for (int j = 0; j < 2; ++j)
      for (int f : Neighbours(n[j], &ok))
        if (!bends[j] && TWSMHasSMBendAttribute(f, nullptr)) bends[j] = f;
    if (!bends[0] && !bends[1]) continue;
    double area[2] = {0, 0};
    QZ_TOPOL_eval_mass_props_o_t options{};
    options.o_t_version = 2;
    options.mass = QZ_mass_no_c;
    options.c_of_g = QZ_c_of_g_no_c;
    options.inertia = QZ_inertia_no_c;
    options.periphery = QZ_periphery_no_c;
    for (int j = 0; j < 2; ++j) {
      const QZ_tag_t face = n[j];
      if (QZ_TOPOL_eval_mass_props(1, &face, 0, &options, &area[j], nullptr, nullptr, nullptr, nullptr))
        return TW_E_FAIL;
    }
    int partner = 0;
    double best = 1e6;
    for (int j = 0; j < 2; ++j)
      for (int e : Neighbours(n[j], &ok)) {
        if (e == r || TWSMIsSheetMetalFace(e) || !bends[j] || !Adjacent(e, bends[j])) continue;
        double en[3];
        if (!TWGetFaceNormalAtPoint(e, nullptr, en)) return TW_E_FAIL;
        if (area[j] < best) {
          partner = n[j];
          best = area[j];
        }
      }
    if (!partner) continue;
    status = TWSMFillCornerWithBlock(r, partner, featureType, version);
    if (status < 0) return TW_E_FAIL;
  }
  return status;
}

int TWSMMergeFacesAtMarkedCornerEdges(int body) {
  bool ok = false;
  const std::vector<int> edges = TWAskKernelList(QZ_BODY_ask_edges, body, &ok);
  if (!ok) return TW_E_FAIL;
  std::vector<int> s;
  for (int e : edges) {
    int role = 0, attribute = 0, kind = 0;
    bool marked = TWSMHasCloseCornerAttribute(e, &role) && role == TWSMCornerRoleFirstSideEdge;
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
  QZ_tag_t first = 0, firstFace = 0, body = 0;
  if (QZ_EDGE_ask_first_fin(edge, &first) || QZ_FIN_ask_face(first, &firstFace) || QZ_FACE_ask_body(face, &body))
    return TW_E_FAIL;
  // A half-made merge would leave the body open: a failed one goes back to the mark.
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(body);
  if (!mark.Valid()) return TW_E_FAIL;
  const int keepSense = firstFace != static_cast<QZ_tag_t>(face);
  const int healAfter = EqualBendValues(face, n, TWSMFABAttrGetRadius) ? 1 : 0;
  const int status = TWSMMergeQuadrilateralFacesAtDogleg(n, face, healAfter, keepSense, 1);
  if (status >= 0) mark.Commit();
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
  int status = 0;
  for (int face : marked) {
    TAG_LIST faces = CornerFaces(face);
    const int kind = TWSMClassifyPanelCorner(&faces);
    if (kind == 2) {
      (void)TWSMMergeDoglegFace(face);  // best effort, as the other corners
    } else if (kind == 1) {
      {
        // A prism that fails goes back to the mark before the offset closes the corner instead.
        CTWPartitionMark mark = CTWPartitionMark::OnEntity(body);
        if (!mark.Valid()) return TW_E_FAIL;
        status = TWSMFillPanelCornerWithPrism(&faces);
        if (status >= 0) mark.Commit();
      }
      if (status < 0) status = TWSMCloseCornerByOffset(&faces);
    } else {
      (void)TWSMCloseCornerGapByOffset(&faces);  // best effort, as the other corners
    }
  }
  if (!marked.empty()) TWSMOptimiseBodyEdgesAndVertices(body);
  return status;
}

int TWSMTreatPanelCornersOnFlat(int body, int featureType, unsigned version) {
  // The first three passes are best effort; the dogleg pass decides. A pass that fails leaves
  // no half-made Euler edits behind: each runs under its own mark.
  auto bestEffort = [body](auto pass) {
    CTWPartitionMark mark = CTWPartitionMark::OnEntity(body);
    if (pass() >= 0 && mark.Valid()) mark.Commit();
  };
  bestEffort([&] { return TWSMFillRipReliefCorners(body, featureType, version); });
  bestEffort([&] { return TWSMMergeFacesAtMarkedCornerEdges(body); });
  bestEffort([&] { return TWSMTreatPanelCornerFaces(body); });
  return TWSMTreatPanelCornerDoglegFaces(body);
}
