#include "flatpattern/flat_simplify.h"

#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_local.h>
#include <qz/qz_range.h>
#include <qz/qz_sweep.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "base/vector_values.h"
#include "geomlib/geomlib_arcs.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tolerances.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "sheetmetal/edge_comparisons.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/edge_linearity.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_bind_data.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/other_layer_faces.h"
#include "sheetmetal/sm_queries.h"
#include "unfold/edge_curve_unfold.h"

namespace {

constexpr unsigned kSurfaceMethodVersion = 13;
// Wires, moved curves and swept sheets are made to this fitting tolerance; the module values
// compare, they do not fit.
constexpr double kFitTolerance = tw::kKernelFitTolerance;
// An end this close to the first layer's plane lies on it: the flat's curves are fitted, so their
// ends hold the plane to the fit.
constexpr double kOnLayer = kFitTolerance;
// An edge whose length is all along the normal, to rounding, runs straight across the thickness.
constexpr double kAcrossThickness = 1e-9;
// A sheet edge this close to a side face lies on it: a tenth of the simplification's tolerance.
constexpr double kNearFace = 0.1 * tw::kPointTolerance;

struct EdgeGeometry {
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_INTERVAL_t interval{};
};

bool AskGeometry(int edge, EdgeGeometry *g) {
  QZ_VECTOR_t ends[2];
  QZ_logical_t sense = QZ_LOGICAL_true;
  return QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &g->curve, &g->klass, ends, &g->interval, &sense) ==
         QZ_ERROR_no_errors;
}

double Length(const EdgeGeometry &g) {
  double length = -1;
  return QZ_CURVE_find_length(g.curve, &g.interval, &length) == QZ_ERROR_no_errors ? length : -1;
}

// A side face with three vertices and no counterpart edge on the other layer becomes planar.
int FlattenTriangle(int side) {
  const std::vector<int> vertices = TWAskKernelList(QZ_FACE_ask_vertices, side);
  if (vertices.size() != 3) return 0;
  double p[3][3];
  for (int i = 0; i < 3; ++i) {
    QZ_tag_t point = 0;
    QZ_POINT_sf_t sf{};
    if (QZ_VERTEX_ask_point(vertices[i], &point) || QZ_POINT_ask(point, &sf)) return TW_E_FAIL;
    for (int k = 0; k < 3; ++k) p[i][k] = sf.position.coord[k];
  }
  double u[3], w[3];
  for (int k = 0; k < 3; ++k) {
    u[k] = p[1][k] - p[0][k];
    w[k] = p[2][k] - p[0][k];
  }
  const double lu = std::hypot(u[0], u[1], u[2]);
  if (lu <= 0) return TW_E_FAIL;
  for (double &c : u) c /= lu;
  double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  const double ln = std::hypot(n[0], n[1], n[2]);
  if (ln <= 0) return TW_E_FAIL;
  QZ_PLANE_sf_t plane{};
  for (int k = 0; k < 3; ++k) {
    plane.basis_set.location.coord[k] = p[0][k];
    plane.basis_set.axis.coord[k] = n[k] / ln;
    plane.basis_set.ref_direction.coord[k] = u[k];
  }
  QZ_tag_t surface = 0;
  if (QZ_PLANE_create(&plane, &surface)) return TW_E_FAIL;
  const QZ_tag_t face = side;
  int check = 0;
  return QZ_FACE_replace_surfs(1, &face, &surface, tw::kPointTolerance, QZ_LOGICAL_false, &check) ? TW_E_FAIL : 0;
}

// Whether the layer-1 edge is to be simplified, with the side face across it.
int ShouldSimplify(int face, int edge, const EdgeGeometry &g, unsigned version, int *side, bool *simplify) {
  *simplify = false;
  if (version < kSurfaceMethodVersion) {
    if (g.klass != QZ_CLASS_bcurve && g.klass != QZ_CLASS_ellipse) return 0;
  } else if (g.klass == QZ_CLASS_line || g.klass == QZ_CLASS_circle) {
    return 0;
  }
  if (!TWSMFindOtherFaceAcrossEdge(face, edge, side) || !*side) return TW_E_FAIL;
  int twin = 0, twinEdge = 0;
  if (TWSMFindCorrespondingFaceOnOtherLayer(face, &twin) < 0 || !twin) return 0;
  if (TWSMFindCommonEdgeOfFaces(twin, *side, &twinEdge) != 0 || !twinEdge) {
    return version >= kSurfaceMethodVersion ? FlattenTriangle(*side) : 0;
  }
  EdgeGeometry h;
  if (!AskGeometry(twinEdge, &h)) return TW_E_FAIL;
  if (h.klass != g.klass) return 0;
  const double range = g.interval.value[1] - g.interval.value[0];
  const double twinRange = h.interval.value[1] - h.interval.value[0];
  if (version < kSurfaceMethodVersion) {
    *simplify = std::fabs(range - twinRange) < tw::kPointTolerance;
  } else {
    const double a = Length(g), b = Length(h);
    *simplify = (a >= 0 && b >= 0 && std::fabs(a - b) < tw::kPointTolerance) || std::fabs(range - twinRange) < 0.01 * range;
  }
  return 0;
}

// The edge under a partition mark; a failed edge keeps its geometry and does not fail the step.
int SimplifyOneEdge(int edge, int side, const EdgeGeometry &g, double minArcLength, double devTol, unsigned version,
                    int namingOwner, int namingId, int body) {
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(side);
  if (!mark.Valid()) return TW_E_FAIL;
  TAG_LIST faces;
  const double t0 = g.interval.value[0], t1 = g.interval.value[1];
  int status = TWSMSimplifyFlatEdge(edge, g.curve, minArcLength, devTol, t0, t1, &faces);
  if (status < 0 && version >= kSurfaceMethodVersion && mark.GoBack() == QZ_ERROR_no_errors) {
    faces = TAG_LIST();
    status = TWSMSimplifyFlatEdgeBySurfaces(edge, g.curve, minArcLength, devTol, t0, t1, &faces);
  }
  // A half-made edge is rolled back at every version: it would leave an open body.
  if (status < 0) return 0;
  mark.Commit();
  for (int i = 0; i < faces.count(); ++i) {
    const int f = faces[i];
    if (!f) continue;
    if (KrMNameNewFace(f, 1) < 0) return TW_E_FAIL;
    const int named = KrMRegisterFlangeBindData(f, namingId, body, 1, 1, 108, namingOwner, 0, 0);
    if (named < 0) return named;
  }
  return 0;
}

std::vector<int> FaultEdges(int body, bool *ok) {
  QZ_BODY_check_o_t options{};
  options.o_t_version = 2;
  TWKernelArray<QZ_check_fault_t> faults;
  std::vector<int> edges;
  *ok = QZ_BODY_check(body, &options, faults.count_out(), faults.out()) == QZ_ERROR_no_errors;
  for (int i = 0; *ok && i < faults.count(); ++i) {
    QZ_class_t a = 0, b = 0;
    if (faults[i].state == QZ_check_state_bad_edge_c && faults[i].entity_1 && faults[i].entity_2 &&
        QZ_ENTITY_ask_class(faults[i].entity_1, &a) == 0 && a == QZ_CLASS_face &&
        QZ_ENTITY_ask_class(faults[i].entity_2, &b) == 0 && b == QZ_CLASS_edge)
      edges.push_back(faults[i].entity_2);
  }
  return edges;
}


// The face across the edge from the face, 0 when there is none.
int Across(int edge, int face) {
  for (int f : TWAskKernelList(QZ_EDGE_ask_faces, edge))
    if (f != face) return f;
  return 0;
}

// The edges of a strip of the side: the two along the layers (a1 beside the layer-1 face, a2
// beside the other) and the others, across the thickness.
struct StripEdges {
  int a1 = 0, a2 = 0;
  std::vector<int> across;
};

StripEdges EdgesOfStrip(int face, int layer1, int layer2) {
  StripEdges s;
  for (int e : TWAskKernelList(QZ_FACE_ask_edges, face)) {
    const int other = Across(e, face);
    if (other == layer1) s.a1 = e;
    else if (other == layer2) s.a2 = e;
    else s.across.push_back(e);
  }
  return s;
}

int SharedVertex(int a, int b) {
  int v = 0;
  return TWFindVertexSharedByEdges(a, b, &v) ? v : 0;
}

bool TWSMCopyVertexPoint(int vertex, int sourceVertex) {
  double p[3];
  if (TWGetVertexPoint(sourceVertex, p) != 0) return false;
  QZ_POINT_sf_t sf{};
  for (int k = 0; k < 3; ++k) sf.position.coord[k] = p[k];
  QZ_tag_t point = 0;
  const QZ_tag_t v = vertex;
  return QZ_POINT_create(&sf, &point) == 0 && QZ_VERTEX_attach_points(1, &v, &point) == 0;
}

bool TWSMCopyEdgeCurve(int edge, int source) {
  QZ_tag_t curve = 0, copy = 0;
  const QZ_tag_t e = edge;
  return QZ_EDGE_ask_curve(source, &curve) == 0 && curve && QZ_ENTITY_copy(curve, &copy) == 0 &&
         QZ_EDGE_attach_curves(1, &e, &copy) == 0;
}

// The sheet's faces from the one at its end edge k onwards, each with the edge across the
// thickness it shares with the one before (k for the first).
bool OrderSheetFaces(int k, std::vector<int> *faces, std::vector<int> *entries) {
  int face = Across(k, 0), entry = k;
  while (face) {
    faces->push_back(face);
    entries->push_back(entry);
    int next = 0, nextEntry = 0;
    for (int e : TWAskKernelList(QZ_FACE_ask_edges, face)) {
      if (e == entry) continue;
      const int other = Across(e, face);
      if (other && std::find(faces->begin(), faces->end(), other) == faces->end()) {
        next = other;
        nextEntry = e;
      }
    }
    face = next;
    entry = nextEntry;
  }
  return !faces->empty();
}

// The sheet's edges on the layer-1 plane, across the thickness, and on the other layer.
struct SheetFaceEdges {
  int w1 = 0, w2 = 0;
  std::vector<int> across;
};

bool EdgesOfSheetFace(int face, const double normal[3], const double onLayer1[3], SheetFaceEdges *w) {
  for (int e : TWAskKernelList(QZ_FACE_ask_edges, face)) {
    double a[3], b[3];
    if (!TW_EDGE_ask_end_points(e, a, b)) return false;
    const double da[3] = {a[0] - onLayer1[0], a[1] - onLayer1[1], a[2] - onLayer1[2]};
    const double db[3] = {b[0] - onLayer1[0], b[1] - onLayer1[1], b[2] - onLayer1[2]};
    const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    if (std::fabs(std::fabs(TWDotProductXYZ(ab, normal)) - std::hypot(ab[0], ab[1], ab[2])) < kAcrossThickness) w->across.push_back(e);
    else if (std::fabs(TWDotProductXYZ(da, normal)) < kOnLayer && std::fabs(TWDotProductXYZ(db, normal)) < kOnLayer) w->w1 = e;
    else w->w2 = e;
  }
  return w->w1 && w->w2 && w->across.size() == 2;
}

// Detaches the side's geometry and that of its two edges along the layers, then splits it n - 1
// times, each time by a new edge across the thickness; the part on the near side of each new
// edge is the next strip. The strips come in order from the one at edge d.
bool TWSMSplitFaceIntoStrips(int side, int d, int n, int layer1, int layer2, std::vector<int> *strips) {
  {
    const StripEdges s = EdgesOfStrip(side, layer1, layer2);
    const QZ_tag_t detach[3] = {static_cast<QZ_tag_t>(side), static_cast<QZ_tag_t>(s.a1),
                                static_cast<QZ_tag_t>(s.a2)};
    if (QZ_TOPOL_detach_geom(3, detach)) return false;
  }
  int current = side, nearEdge = d;
  for (int i = 1; i < n; ++i) {
    const StripEdges s = EdgesOfStrip(current, layer1, layer2);
    QZ_tag_t e1 = 0, v1 = 0, e2 = 0, v2 = 0;
    if (!s.a1 || !s.a2 || QZ_EDGE_euler_split(s.a1, &e1, &v1) || QZ_EDGE_euler_split(s.a2, &e2, &v2))
      return false;
    int fin1 = 0, fin2 = 0;
    QZ_tag_t loop = 0, edge = 0, face = 0;
    if (TWSMFindFinEndingAtVertex(v1, current, &fin1) || TWSMFindFinEndingAtVertex(v2, current, &fin2) || !fin1 ||
        !fin2 || QZ_FIN_ask_loop(fin1, &loop) || QZ_LOOP_euler_make_edge_face(loop, fin1, fin2, &edge, &face))
      return false;
    const std::vector<int> kept = TWAskKernelList(QZ_FACE_ask_edges, current);
    const bool nearKept = std::find(kept.begin(), kept.end(), nearEdge) != kept.end();
    strips->push_back(nearKept ? current : face);
    current = nearKept ? face : current;
    nearEdge = edge;
  }
  strips->push_back(current);
  return true;
}

// A point beside a strip and the side's outward normal there.
using OutwardAt = std::pair<std::array<double, 3>, std::array<double, 3>>;

// Attaches a copy of the source face's surface to the target, turned so that it faces along the
// outward normal at the given point.
bool TWSMCopyFaceSurface(int target, int source, const OutwardAt &outward) {
  QZ_tag_t surface = 0, copy = 0;
  const QZ_tag_t face = target;
  if (QZ_FACE_ask_surf(source, &surface) || !surface || QZ_ENTITY_copy(surface, &copy)) return false;
  QZ_VECTOR_t at{{outward.first[0], outward.first[1], outward.first[2]}}, p{}, sn{};
  QZ_UV_t uv{};
  if (QZ_SURF_parameterise_vector(copy, &at, &uv) || QZ_SURF_eval_with_normal(copy, uv, 0, 0, QZ_LOGICAL_false, &p, &sn))
    return false;
  const QZ_logical_t sense = TWDotProductXYZ(sn.coord, outward.second.data()) >= 0 ? QZ_LOGICAL_true : QZ_LOGICAL_false;
  return QZ_FACE_attach_surfs(1, &face, &copy, &sense) == 0;
}

// Each strip takes the geometry of its sheet face: points, then curves, then the surface; the
// strips go to the out list as they are done.
bool TWSMCopyStripGeometry(const std::vector<int> &strips, const std::vector<int> &sheetFaces,
                           const std::vector<int> &entries, int d, int layer1, int layer2, const double normal[3],
                           const double onLayer1[3], const std::vector<OutwardAt> &outward, TAG_LIST *out) {
  if (sheetFaces.size() != strips.size()) return false;
  for (size_t i = 0; i < strips.size(); ++i) {
    const StripEdges s = EdgesOfStrip(strips[i], layer1, layer2);
    SheetFaceEdges w;
    if (s.across.size() != 2 || !EdgesOfSheetFace(sheetFaces[i], normal, onLayer1, &w)) return false;
    const int stripIn = i == 0 ? d : Across(s.across[0], strips[i]) == strips[i - 1] ? s.across[0] : s.across[1];
    const int stripOut = stripIn == s.across[0] ? s.across[1] : s.across[0];
    const int sheetIn = entries[i];
    const int sheetOut = w.across[0] == sheetIn ? w.across[1] : w.across[0];
    const std::pair<int, int> pairs[4] = {{SharedVertex(stripIn, s.a1), SharedVertex(sheetIn, w.w1)},
                                          {SharedVertex(stripIn, s.a2), SharedVertex(sheetIn, w.w2)},
                                          {SharedVertex(stripOut, s.a1), SharedVertex(sheetOut, w.w1)},
                                          {SharedVertex(stripOut, s.a2), SharedVertex(sheetOut, w.w2)}};
    for (const auto &[target, source] : pairs)
      if (!target || !source || !TWSMCopyVertexPoint(target, source)) return false;
    if (!TWSMCopyEdgeCurve(s.a1, w.w1) || !TWSMCopyEdgeCurve(s.a2, w.w2) || !TWSMCopyEdgeCurve(stripOut, sheetOut))
      return false;
    // The strip faces out of the part as the side did.
    if (!TWSMCopyFaceSurface(strips[i], sheetFaces[i], outward[i])) return false;
    if (out) out->add(strips[i]);
  }
  return true;
}

}  // namespace

int TWSMImprintNearbyEdge(int face, const std::vector<int> &edges, int *newEdge, int *source) {
  if (!newEdge || !source) return TW_E_INVALIDARG;
  *newEdge = *source = 0;
  int near = 0;
  for (int e : edges) {
    if (TWAskKernelList(QZ_EDGE_ask_faces, e).size() != 2) continue;
    QZ_range_r_t range{};
    if (QZ_TOPOL_range(e, face, nullptr, &range) == QZ_ERROR_no_errors && range.result == QZ_range_result_found_c &&
        range.distance <= kNearFace) {
      near = e;
      break;
    }
  }
  TWSMEdgeCurve g;
  if (!near || TWSMAskEdgeCurve(near, &g) != 0 || !g.curve) return TW_E_FAIL;
  TWKernelArray<QZ_tag_t> made, split;
  if (QZ_FACE_imprint_curve(face, g.curve, g.interval.value[0], g.interval.value[1], made.count_out(), made.out(),
                            split.count_out(), split.out()) != QZ_ERROR_no_errors ||
      made.count() != 1 || split.count() != 0)
    return TW_E_FAIL;
  *newEdge = made[0];
  *source = near;
  return 0;
}

int TWSMReplaceSideFaceBySweep(int side, int sheet, int n, TAG_LIST *out) {
  const CTWScratchBody lender(sheet);  // the sheet only lends its geometry
  // The side's neighbours on the layers, and its first edge across the thickness.
  int layer1 = 0, layer2 = 0, d = 0;
  for (int e : TWAskKernelList(QZ_FACE_ask_edges, side)) {
    const int other = Across(e, side);
    int layer = 0;
    if (other && TWSMIsSheetMetalFace(other) && TWSMGetSMLayer(other, &layer) == 0) {
      (layer == 1 ? layer1 : layer2) = other;
      continue;
    }
    int state = 0;
    if (QZ_EDGE_reset_precision(e, &state) || (state != QZ_reset_prec_ok_c && state != QZ_reset_prec_not_reset_c))
      return TW_E_FAIL;
    if (!d) d = e;
  }
  int k = 0;
  const std::vector<int> sheetEdges = TWAskKernelList(QZ_BODY_ask_edges, sheet);
  // A side bounded by its two layer edges alone has no edge across the thickness to start from:
  // the sheet's edge lying on it is imprinted to be that edge.
  if (!d && TWAskKernelList(QZ_FACE_ask_edges, side).size() == 2 && TWSMImprintNearbyEdge(side, sheetEdges, &d, &k) != 0)
    return TW_E_FAIL;
  if (!layer1 || !layer2 || !d) return TW_E_FAIL;
  for (int e : sheetEdges)
    if (!k && TWSMAreEdgesIdentical(e, d)) k = e;
  for (int e : sheetEdges)
    if (!k && TWSMAreNearlyLinearEdgesCollinear(e, d)) k = e;
  std::vector<int> sheetFaces, entries;
  if (!k || !OrderSheetFaces(k, &sheetFaces, &entries) || static_cast<int>(sheetFaces.size()) != n) return TW_E_FAIL;
  double normal[3], onLayer1[3];
  std::vector<OutwardAt> outward;
  {
    const StripEdges s = EdgesOfStrip(side, layer1, layer2);
    QZ_tag_t lv[2] = {0, 0};
    if (!s.a1 || !s.a2 || !TWGetFaceNormalAtPoint(layer1, nullptr, normal) || QZ_EDGE_ask_vertices(s.a1, lv) ||
        TWGetVertexPoint(lv[0], onLayer1) != 0)
      return TW_E_FAIL;
    // The side's outward normals beside each piece, to turn each strip's new surface the same way.
    for (int face : sheetFaces) {
      SheetFaceEdges w;
      std::array<double, 3> at{}, nn{};
      if (!EdgesOfSheetFace(face, normal, onLayer1, &w) || TWSMGetEdgeMidPoint(w.w1, at.data()) != 0 ||
          !TWGetFaceNormalAtPoint(side, at.data(), nn.data()))
        return TW_E_FAIL;
      outward.push_back({at, nn});
    }
  }
  std::vector<int> strips;
  if (!TWSMSplitFaceIntoStrips(side, d, n, layer1, layer2, &strips)) return TW_E_FAIL;

  if (!TWSMCopyStripGeometry(strips, sheetFaces, entries, d, layer1, layer2, normal, onLayer1, outward, out))
    return TW_E_FAIL;
  // The strips' edges take the precision their new geometry needs.
  for (int strip : strips) {
    for (int e : TWAskKernelList(QZ_FACE_ask_edges, strip)) {
      int state = 0;
      if (QZ_EDGE_reset_precision(e, &state) || (state != QZ_reset_prec_ok_c && state != QZ_reset_prec_not_reset_c))
        return TW_E_FAIL;
    }
  }
  return 0;
}

namespace {

// The two faces of an outline edge (the layer face F and the side S), F's body, the part
// thickness and F's normal.
struct OutlineEdge {
  int layerFace = 0, side = 0;
  QZ_tag_t body = 0;
  double thickness = 0, normal[3] = {0, 0, 0};
};

bool AskOutlineEdge(int edge, OutlineEdge *o) {
  const std::vector<int> both = TWAskKernelList(QZ_EDGE_ask_faces, edge);
  if (both.size() != 2) return false;
  o->layerFace = TWSMIsSheetMetalFace(both[0]) ? both[0] : TWSMIsSheetMetalFace(both[1]) ? both[1] : 0;
  if (!o->layerFace) return false;
  o->side = o->layerFace == both[0] ? both[1] : both[0];
  return QZ_FACE_ask_body(o->layerFace, &o->body) == 0 && TWSMGetPartThickness(o->body, &o->thickness) == 0 &&
         TWGetFaceNormalAtPoint(o->layerFace, nullptr, o->normal);
}

struct Pieces {
  std::vector<int> curves;
  std::vector<std::array<double, 2>> intervals;
};

// The curve over [t0, t1] as arcs and lines within devTol, shallow arcs made lines.
bool ApproximatePieces(int curve, double t0, double t1, double minArcLength, double devTol, Pieces *p) {
  int error = 0;
  const double range[2] = {t0, t1};
  TWSMApproximateCurveByArcsAndLines(curve, range, devTol, &p->curves, &p->intervals, &error);
  if (error) return false;
  for (size_t i = 0; i < p->curves.size(); ++i)
    if (TWSMStraightenShallowArc(&p->curves[i], p->intervals[i].data(), minArcLength) != 0) return false;
  return true;
}

// The sheet swept from the pieces' wire across the thickness (0 on failure).
QZ_tag_t SweepPieces(const Pieces &p, const OutlineEdge &o) {
  std::vector<QZ_INTERVAL_t> bounds;
  for (const auto &i : p.intervals) bounds.push_back(QZ_INTERVAL_t{{i[0], i[1]}});
  QZ_CURVE_make_wire_body_o_t options{};
  options.o_t_version = 1;
  options.tolerance = kFitTolerance;
  CTWScratchBody wire;
  TWKernelArray<QZ_tag_t> newEdges;
  TWKernelArray<int> index;
  int made = 0;
  if (QZ_CURVE_make_wire_body_2(static_cast<int>(p.curves.size()), p.curves.data(), bounds.data(), &options,
                                wire.Out(), &made, newEdges.out(), index.out()))
    return 0;
  const double t = o.thickness;
  const QZ_VECTOR_t path{{-t * o.normal[0], -t * o.normal[1], -t * o.normal[2]}};
  if (QZ_BODY_sweep(wire.Get(), &path, QZ_LOGICAL_false, nullptr, nullptr, nullptr, nullptr)) return 0;
  return wire.Release();
}

bool Eval(int curve, double t, double p[3]) {
  QZ_VECTOR_t v;
  if (QZ_CURVE_eval(curve, t, 0, &v)) return false;
  for (int k = 0; k < 3; ++k) p[k] = v.coord[k];
  return true;
}

// The parameter of the point's projection onto the curve.
bool Project(int curve, const double p[3], double *t) {
  const QZ_VECTOR_t v{{p[0], p[1], p[2]}};
  QZ_range_r_t r{};
  if (QZ_GEOM_range_vector(curve, &v, nullptr, &r) || r.result != QZ_range_result_found_c) return false;
  *t = r.end[0].parameters[0];
  return true;
}

// The first edge the face shares with the layer face.
int EdgeOnLayer(int face, int layerFace) {
  TAG_LIST common;
  return TWSMGetCommonEdgesOfFaces(face, layerFace, &common) && common.count() > 0 ? common[0] : 0;
}

// Whether the iso line of constant u (running in v) at uv crosses the surface more nearly along
// the direction than the line of constant v: the lines that cut a side face across the thickness.
bool ConstantUAlong(QZ_tag_t surf, const QZ_UV_t &uv, const double direction[3], bool *constantU) {
  QZ_VECTOR_t d[4];
  if (QZ_SURF_eval(surf, uv, 1, 1, QZ_LOGICAL_false, d)) return false;
  const double *du = d[1].coord, *dv = d[2].coord;
  const double lu = std::hypot(du[0], du[1], du[2]), lv = std::hypot(dv[0], dv[1], dv[2]);
  if (lu <= 0 || lv <= 0) return false;
  *constantU = std::fabs(TWDotProductXYZ(dv, direction)) / lv >= std::fabs(TWDotProductXYZ(du, direction)) / lu;
  return true;
}

bool LocalOk(const QZ_local_r_t &r) {
  return (r.status == QZ_local_status_ok_c || r.status == QZ_local_status_nocheck_c) && r.n_topols == 0;
}

}  // namespace

int TWSMSimplifyFlatEdge(int edge, int curve, double minArcLength, double devTol, double t0, double t1,
                         TAG_LIST *faces) {
  OutlineEdge o;
  Pieces p;
  if (!AskOutlineEdge(edge, &o) || !ApproximatePieces(curve, t0, t1, minArcLength, devTol, &p)) return TW_E_FAIL;
  const QZ_tag_t sheet = SweepPieces(p, o);
  if (!sheet) return TW_E_FAIL;
  return TWSMReplaceSideFaceBySweep(o.side, sheet, static_cast<int>(p.curves.size()), faces);
}

void TWSMOrderParamInterval(bool periodic, double period, double a, double b, double mid, double pair[2]) {
  pair[0] = std::min(a, b);
  pair[1] = std::max(a, b);
  if (periodic && (mid < pair[0] || mid > pair[1])) {
    const double lower = pair[0];
    pair[0] = pair[1];
    pair[1] = lower + period;
  }
}

int TWSMSplitFaceAtCurvePoints(int side, int layerFace, const std::vector<double> &params, int curve,
                               const double direction[3], TAG_LIST *out) {
  if (params.empty()) {
    if (out) out->add(side);
    return 0;
  }
  QZ_tag_t surf = 0;
  if (QZ_FACE_ask_surf(side, &surf) || !surf) return TW_E_FAIL;
  std::vector<QZ_VECTOR_t> points(params.size());
  for (size_t i = 0; i < params.size(); ++i)
    if (!Eval(curve, params[i], points[i].coord)) return TW_E_FAIL;
  std::vector<QZ_range_r_t> ranges(params.size());
  if (QZ_GEOM_range_vector_many(surf, static_cast<int>(points.size()), points.data(), nullptr, ranges.data()))
    return TW_E_FAIL;
  // The split lines cross the thickness: the iso direction more nearly along the sheet normal.
  const QZ_UV_t uv0{{ranges[0].end[0].parameters[0], ranges[0].end[0].parameters[1]}};
  bool constantU = true;
  if (!ConstantUAlong(surf, uv0, direction, &constantU)) return TW_E_FAIL;
  std::vector<int> parts{side};
  for (size_t i = 0; i < params.size(); ++i) {
    // The part whose layer edge holds the point inside it is the one to split.
    int target = 0;
    for (int part : parts) {
      const int e = EdgeOnLayer(part, layerFace);
      QZ_tag_t holder = 0;
      int rc = e ? QZ_EDGE_contains_vector(e, &points[i], &holder) : -1;
      if (e && rc == 0 && holder == e) target = part;
    }
    if (!target) return TW_E_FAIL;
    const double param = ranges[i].end[0].parameters[constantU ? 0 : 1];
    int nFaces = 0;
    TWKernelArray<QZ_tag_t> made;
    if (QZ_FACE_split_at_param(target, constantU ? QZ_LOGICAL_true : QZ_LOGICAL_false, param, &nFaces, made.out(),
                               nullptr, nullptr) ||
        nFaces != 1)
      return TW_E_FAIL;
    parts.push_back(made[0]);
  }
  // In order along the curve, by where each part's layer edge lies on it.
  std::vector<std::pair<double, int>> keyed;
  for (int part : parts) {
    const int e = EdgeOnLayer(part, layerFace);
    double mid[3], t = 0;
    if (!e || TWSMGetEdgeMidPoint(e, mid) != 0 || !Project(curve, mid, &t)) return TW_E_FAIL;
    keyed.push_back({t, part});
  }
  std::sort(keyed.begin(), keyed.end());
  for (const auto &[t, part] : keyed)
    if (out) out->add(part);
  return 0;
}

int TWSMImprintCurveNormalToFace(int face, int curve, const QZ_INTERVAL_t &interval, const TWPoint3 &point,
                                 TAG_LIST *faces) {
  const QZ_tag_t f = face, c = curve;
  std::vector<QZ_tag_t> made;
  {
    CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
    if (QZ_FACE_imprint_cus_normal(1, &f, 1, &c, &interval, tw::kLinearTolerance, nullptr, tracking.Out()) !=
        QZ_ERROR_no_errors)
      return TW_E_FAIL;
    for (int r = 0; r < tracking->n_track_records; ++r) {
      const QZ_TOPOL_track_record_t &record = tracking->track_records[r];
      made.insert(made.end(), record.product_topols, record.product_topols + record.n_product_topols);
    }
  }
  const QZ_VECTOR_t at = TWToKernel(point);
  for (QZ_tag_t e : made) {
    for (int beside : TWAskKernelList(QZ_EDGE_ask_faces, e)) {
      if (beside == face || (faces && faces->find(beside) >= 0)) continue;
      QZ_range_r_t range{};
      if (QZ_TOPOL_range_vector(beside, &at, nullptr, &range) == QZ_ERROR_no_errors &&
          range.result == QZ_range_result_found_c && range.distance <= tw::kLinearTolerance && faces)
        faces->add(beside);
    }
  }
  return 0;
}

int TWSMImprintIsoCurveAtParam(int face, int curve, double param, const TWVector3 &direction, TAG_LIST *faces) {
  double p[3];
  QZ_tag_t surf = 0;
  QZ_UV_t uv{};
  QZ_UVBOX_t box{};
  bool constantU = true;
  if (!Eval(curve, param, p) || QZ_FACE_ask_surf(face, &surf) || !surf) return TW_E_FAIL;
  const QZ_VECTOR_t onCurve{{p[0], p[1], p[2]}};
  if (QZ_SURF_parameterise_vector(surf, &onCurve, &uv) || QZ_FACE_find_uvbox(face, &box) ||
      !ConstantUAlong(surf, uv, TWToKernel(direction).coord, &constantU))
    return TW_E_FAIL;
  CTWScratchEntity iso;
  const QZ_error_t made = constantU ? QZ_SURF_make_curve_u_isoparam(surf, uv.param[0], iso.Out())
                                    : QZ_SURF_make_curve_v_isoparam(surf, uv.param[1], iso.Out());
  if (made != QZ_ERROR_no_errors || !iso) return TW_E_FAIL;
  // The line runs in the other parameter: across the face's box in it.
  const QZ_INTERVAL_t across = constantU ? QZ_INTERVAL_t{{box.param[1], box.param[3]}}
                                         : QZ_INTERVAL_t{{box.param[0], box.param[2]}};
  return TWSMImprintCurveNormalToFace(face, iso.Get(), across, TWPointFrom(p), faces);
}

int TWSMIsEdgeInInnerLoopOfFace(int edge, int face) {
  QZ_EDGE_type_t type{};
  if (QZ_EDGE_ask_type(edge, &type) != QZ_ERROR_no_errors || type.topology == QZ_EDGE_open_c) return 0;
  return TWSMIsEdgeOnInnerLoopOfFace(edge, face) ? 1 : 0;
}

namespace {

// The split side's strips take the surfaces swept from their pieces, all in one change: this
// kernel meets a new surface with an old neighbour only approximately, so neighbours change
// together. The strips' edges along the layers take the piece and its copy on the other layer.
// false when the replacement fails.
bool ReplaceStripSurfaces(const std::vector<int> &strips, const Pieces &p, const OutlineEdge &o, double devTol) {
  const QZ_VECTOR_t path{{-o.normal[0], -o.normal[1], -o.normal[2]}};
  const double t = o.thickness;
  const QZ_VECTOR_t across{{-t * o.normal[0], -t * o.normal[1], -t * o.normal[2]}};
  QZ_tag_t shift = 0;
  if (QZ_TRANSF_create_translation(&across, &shift)) return false;
  std::vector<QZ_tag_t> faces, surfs, edges, curves;
  std::vector<QZ_logical_t> senses;
  for (size_t i = 0; i < strips.size(); ++i) {
    const int near = EdgeOnLayer(strips[i], o.layerFace);
    int far = 0;
    for (int e : TWAskKernelList(QZ_FACE_ask_edges, strips[i])) {
      const int other = Across(e, strips[i]);
      if (e != near && other && TWSMIsSheetMetalFace(other)) far = e;
    }
    QZ_tag_t farCurve = 0, surf = 0;
    double at[3], faceNormal[3];
    if (!near || !far || QZ_GEOM_transform(p.curves[i], shift, kFitTolerance, &farCurve) ||
        !Eval(p.curves[i], p.intervals[i][0], at) || QZ_CURVE_sweep(p.curves[i], &path, &surf) ||
        TWSMGetOrientedFaceNormalAtPoint(strips[i], at, faceNormal) != 0)
      return false;
    const QZ_VECTOR_t v{{at[0], at[1], at[2]}};
    QZ_UV_t uv{};
    QZ_VECTOR_t q{}, sn{};
    if (QZ_SURF_parameterise_vector(surf, &v, &uv) ||
        QZ_SURF_eval_with_normal(surf, uv, 0, 0, QZ_LOGICAL_false, &q, &sn))
      return false;
    edges.insert(edges.end(), {static_cast<QZ_tag_t>(near), static_cast<QZ_tag_t>(far)});
    curves.insert(curves.end(), {static_cast<QZ_tag_t>(p.curves[i]), farCurve});
    faces.push_back(strips[i]);
    surfs.push_back(surf);
    senses.push_back(TWDotProductXYZ(sn.coord, faceNormal) >= 0 ? QZ_LOGICAL_true : QZ_LOGICAL_false);
  }
  QZ_FACE_replace_surfs_o_t options{};
  options.o_t_version = 6;
  options.n_edge_data = static_cast<int>(edges.size());
  options.edge_data_edges = edges.data();
  options.edge_data_curves = curves.data();
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> result;
  const QZ_error_t e = QZ_FACE_replace_surfs_3(static_cast<int>(faces.size()), faces.data(), surfs.data(),
                                               senses.data(), devTol, &options, nullptr, result.Out());
  return e == QZ_ERROR_no_errors && LocalOk(*result);
}

// Every piece ends on a vertex or an edge of the layer face.
bool PiecesEndOnLayerFace(const Pieces &p, int layerFace) {
  std::vector<QZ_VECTOR_t> ends(p.curves.size());
  for (size_t i = 0; i < p.curves.size(); ++i)
    if (!Eval(p.curves[i], p.intervals[i][1], ends[i].coord)) return false;
  QZ_FACE_contains_vectors_o_t options{2, 0};
  TWKernelArray<QZ_tag_t> holders;
  if (QZ_FACE_contains_vectors(layerFace, &options, static_cast<int>(ends.size()), ends.data(), holders.out()))
    return false;
  for (size_t i = 0; i < ends.size(); ++i) {
    QZ_class_t klass = 0;
    if (!holders[i] || QZ_ENTITY_ask_class(holders[i], &klass) ||
        (klass != QZ_CLASS_vertex && klass != QZ_CLASS_edge))
      return false;
  }
  return true;
}

// The side face replaced whole by the sheet swept from the pieces; the sheet is deleted. Only a
// single piece: the face takes one surface, and that of the first of several pieces would cut the
// part wrong while the body still checked clean.
bool ReplaceSideBySheet(const Pieces &p, const OutlineEdge &o, TAG_LIST *faces) {
  if (p.curves.size() != 1) return false;
  const CTWScratchBody sheet(SweepPieces(p, o));  // it only lends its surface
  if (!sheet) return false;
  const QZ_FACE_replace_with_sheet_o_t options{2, kFitTolerance, QZ_check_fa_fa_yes_c, 23350};
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> result;
  const QZ_tag_t side = o.side;
  const QZ_error_t e = QZ_FACE_replace_with_sheet(1, &side, sheet.Get(), &options, nullptr, result.Out());
  const bool ok = e == QZ_ERROR_no_errors && LocalOk(*result);
  if (ok && faces) faces->add(o.side);
  return ok;
}

}  // namespace

int TWSMSimplifyFlatEdgeBySurfaces(int edge, int curve, double minArcLength, double devTol, double t0, double t1,
                                   TAG_LIST *faces) {
  QZ_PARAM_sf_t form{};
  OutlineEdge o;
  if (QZ_CURVE_ask_param(curve, &form) || !AskOutlineEdge(edge, &o)) return TW_E_FAIL;
  const bool periodic = form.periodic == QZ_PARAM_periodic_yes_c;
  const double period = form.range.value[1] - form.range.value[0];
  double a[3], b[3], length = 0;
  const QZ_INTERVAL_t whole{{t0, t1}};
  if (!Eval(curve, t0, a) || !Eval(curve, t1, b) || QZ_CURVE_find_length(curve, &whole, &length)) return TW_E_FAIL;
  const double chord = std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
  Pieces p;
  if (chord + devTol <= length) {
    if (!ApproximatePieces(curve, t0, t1, minArcLength, devTol, &p)) return TW_E_FAIL;
  } else {
    int line = 0;
    double interval[2];
    if (!TWSMCreateLineBetweenPoints(a, b, &line, interval)) return TW_E_FAIL;
    p.curves.push_back(line);
    p.intervals.push_back({interval[0], interval[1]});
  }
  CTWPartitionMark mark = CTWPartitionMark::OnEntity(o.side);
  if (!mark.Valid()) return TW_E_FAIL;

  std::vector<int> strips{o.side};
  bool replaced = false;
  if (p.curves.size() >= 2) {
    // Each piece's place along the curve, and whether its far end lies on it.
    struct Placed {
      double lo, hi;
      int curve;
      std::array<double, 2> interval;
    };
    std::vector<Placed> placed;
    bool ok = true;
    for (size_t i = 0; ok && i < p.curves.size(); ++i) {
      const auto &iv = p.intervals[i];
      double s[3], m[3], e[3], ts = 0, tm = 0, te = 0;
      ok = Eval(p.curves[i], iv[0], s) && Eval(p.curves[i], (iv[0] + iv[1]) / 2, m) && Eval(p.curves[i], iv[1], e) &&
           Project(curve, s, &ts) && Project(curve, m, &tm) && Project(curve, e, &te);
      if (!ok) break;
      double pair[2];
      TWSMOrderParamInterval(periodic, period, ts, te, tm, pair);
      placed.push_back({pair[0], pair[1], p.curves[i], iv});
    }
    if (ok) {
      // From the piece that starts at an end of the edge, along the curve.
      std::sort(placed.begin(), placed.end(), [](const Placed &x, const Placed &y) { return x.lo < y.lo; });
      const auto first = std::find_if(placed.begin(), placed.end(), [&](const Placed &x) {
        return std::fabs(x.lo - t0) <= tw::kPointTolerance || std::fabs(x.lo - t1) <= tw::kPointTolerance;
      });
      if (first != placed.end()) std::rotate(placed.begin(), first, placed.end());
      std::vector<double> boundaries;
      for (size_t i = 0; i < placed.size(); ++i) {
        p.curves[i] = placed[i].curve;
        p.intervals[i] = placed[i].interval;
        if (i + 1 < placed.size()) boundaries.push_back(placed[i].hi);
      }
      // A closed outline is opened at its start first; that may add no face.
      if (chord < devTol) {
        TAG_LIST opened;
        ok = TWSMImprintIsoCurveAtParam(o.side, curve, t0, TWVectorFrom(o.normal), &opened) == 0 &&
             opened.valid_count() == 0;
      }
      TAG_LIST split;
      ok = ok && TWSMSplitFaceAtCurvePoints(o.side, o.layerFace, boundaries, curve, o.normal, &split) == 0 &&
           split.count() == static_cast<int>(p.curves.size());
      if (ok) {
        strips.clear();
        for (int i = 0; i < split.count(); ++i) strips.push_back(split[i]);
      }
    }
    replaced = ok;
  } else {
    replaced = true;
  }
  replaced = replaced && ReplaceStripSurfaces(strips, p, o, devTol) && PiecesEndOnLayerFace(p, o.layerFace);
  if (replaced) {
    for (int s : strips)
      if (s != o.side && faces) faces->add(s);
  } else if (mark.GoBack() != QZ_ERROR_no_errors || !ReplaceSideBySheet(p, o, faces)) {
    return TW_E_FAIL;  // the sheet and anything half made go back with the mark
  }
  mark.Commit();
  return 0;
}

void TWSMApproximateCurveByArcsAndLines(int curve, const double interval[2], double tolerance,
                                        std::vector<int> *curves, std::vector<std::array<double, 2>> *intervals,
                                        int *error) {
  constexpr int kNoKernelCurve = 4;
  curves->clear();
  intervals->clear();
  const TWGCurveEvaluator eval = [curve](double t, double p[3]) {
    QZ_VECTOR_t v;
    if (QZ_CURVE_eval(curve, t, 0, &v) != QZ_ERROR_no_errors) return false;
    for (int k = 0; k < 3; ++k) p[k] = v.coord[k];
    return true;
  };
  std::vector<TWGCurve> pieces;
  *error = TWGApproximateByArcsAndLines(eval, interval[0], interval[1], tolerance, &pieces);
  for (const TWGCurve &piece : pieces) {
    if (*error) break;
    int made = 0;
    double range[2] = {0, 0};
    if (piece.kind == TWG_CURVE_LINE) {
      if (!TWSMCreateLineBetweenPoints(piece.start, piece.end, &made, range)) made = 0;
    } else {
      QZ_CIRCLE_sf_t sf{};
      for (int k = 0; k < 3; ++k) {
        sf.basis_set.location.coord[k] = piece.centre[k];
        sf.basis_set.axis.coord[k] = piece.axis[k];
        sf.basis_set.ref_direction.coord[k] = (piece.start[k] - piece.centre[k]) / piece.radius;
      }
      sf.radius = piece.radius;
      if (QZ_CIRCLE_create(&sf, &made) != QZ_ERROR_no_errors) made = 0;
      range[1] = TWGArcSweep(piece);
    }
    if (!made) {
      *error = kNoKernelCurve;
      break;
    }
    curves->push_back(made);
    intervals->push_back({range[0], range[1]});
  }
  if (!*error) return;
  for (int c : *curves) TWDeleteScratch(c);  // nothing else holds them
  curves->clear();
  intervals->clear();
}

int TWSMStraightenShallowArc(int *curve, double interval[2], double minHeight) {
  QZ_class_t klass = 0;
  if (QZ_ENTITY_ask_class(*curve, &klass)) return TW_E_FAIL;
  if (klass != QZ_CLASS_circle) return 0;
  QZ_CIRCLE_sf_t circle{};
  double length = 0;
  const QZ_INTERVAL_t range{{interval[0], interval[1]}};
  if (QZ_CIRCLE_ask(*curve, &circle) || QZ_CURVE_find_length(*curve, &range, &length)) return TW_E_FAIL;
  const double r = circle.radius;
  if (length / r > tw::kPi || r * (1 - std::cos(length / (2 * r))) >= minHeight) return 0;
  QZ_VECTOR_t ends[2];
  for (int i = 0; i < 2; ++i)
    if (QZ_CURVE_eval(*curve, interval[i], 0, &ends[i])) return TW_E_FAIL;
  int line = 0;
  double lineInterval[2];
  if (!TWSMCreateLineBetweenPoints(ends[0].coord, ends[1].coord, &line, lineInterval)) return TW_E_FAIL;
  TWDeleteScratch(*curve);  // a circle still attached to an edge stays with it
  *curve = line;
  interval[0] = lineInterval[0];
  interval[1] = lineInterval[1];
  return 0;
}

int TWSMSimplifyFlatGeometry(int body, double minArcLength, double devTol, int namingOwner, int namingId,
                             unsigned version) {
  {
    int n = 0;
    TWKernelArray<QZ_tag_t> simplified;
    if (QZ_BODY_simplify_geom(body, QZ_LOGICAL_true, &n, simplified.out())) return TW_E_FAIL;
  }
  bool ok = false;
  const std::vector<int> faces = TWAskKernelList(QZ_BODY_ask_faces, body, &ok);
  if (!ok) return TW_E_FAIL;
  for (int face : faces) {
    if (!TWSMIsSheetMetalFace(face)) continue;
    int layer = 0;
    const int layerStatus = TWSMGetSMLayer(face, &layer);
    if (layerStatus < 0) return layerStatus;
    if (layer != 1) continue;
    for (int edge : TWAskKernelList(QZ_FACE_ask_edges, face, &ok)) {
      EdgeGeometry g;
      if (!AskGeometry(edge, &g)) return TW_E_FAIL;
      int side = 0;
      bool simplify = false;
      if (ShouldSimplify(face, edge, g, version, &side, &simplify) < 0) return TW_E_FAIL;
      if (!simplify) continue;
      const int status =
          SimplifyOneEdge(edge, side, g, minArcLength, devTol, version, namingOwner, namingId, body);
      if (status < 0) return status;
    }
    if (!ok) return TW_E_FAIL;
  }
  const std::vector<int> faulty = FaultEdges(body, &ok);
  if (!ok) return TW_E_FAIL;
  if (faulty.empty()) return 0;
  const QZ_EDGE_repair_o_t repair{3, 1, tw::kPointTolerance, QZ_LOGICAL_false, QZ_LOGICAL_true};
  int repaired = 0;
  // A repair that reports failure fails the step: the edges stay faulty.
  if (QZ_EDGE_repair(static_cast<int>(faulty.size()), faulty.data(), &repair, &repaired) ||
      repaired != QZ_EDGE_repair_ok_c)
    return TW_E_FAIL;
  const std::vector<int> still = FaultEdges(body, &ok);
  if (!ok) return TW_E_FAIL;
  for (int e : still) {
    int n = 0;
    TWKernelArray<QZ_tag_t> faults;
    QZ_EDGE_set_precision(e, tw::kPointTolerance, &n, faults.out());  // best effort: the check reported it
  }
  return 0;
}
