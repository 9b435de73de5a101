#include "flatpattern/flat_simplify.h"

#include <qz/qz.h>

#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "flange/flange_bind_data.h"
#include "geomlib/geomlib_arcs.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/sm_queries.h"
#include "unfold/edge_curve_unfold.h"
#include "unfold/other_layer_faces.h"

namespace {

constexpr unsigned kSurfaceMethodVersion = 13;
constexpr double kPi = 3.141592653589793;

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
  return QZ_FACE_replace_surfs(1, &face, &surface, 1e-5, QZ_LOGICAL_false, &check) ? TW_E_FAIL : 0;
}

// Whether the layer-1 edge is to be simplified, with the side face across it.
int ShouldSimplify(int face, int edge, const EdgeGeometry &g, unsigned version, int *side, bool *simplify) {
  *simplify = false;
  if (version < kSurfaceMethodVersion) {
    if (g.klass != QZ_CLASS_bcurve && g.klass != QZ_CLASS_ellipse) return 0;
  } else if (g.klass == QZ_CLASS_line || g.klass == QZ_CLASS_circle) {
    return 0;
  }
  if (TWSMFindOtherFaceAcrossEdge(face, edge, side) != 0 || !*side) return TW_E_FAIL;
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
    *simplify = std::fabs(range - twinRange) < 1e-5;
  } else {
    const double a = Length(g), b = Length(h);
    *simplify = (a >= 0 && b >= 0 && std::fabs(a - b) < 1e-5) || std::fabs(range - twinRange) < 0.01 * range;
  }
  return 0;
}

// The edge under a partition mark; a failed edge keeps its geometry and does not fail the step.
int SimplifyOneEdge(int edge, int side, const EdgeGeometry &g, double minArcLength, double devTol, unsigned version,
                    int namingOwner, int namingId, int body) {
  QZ_tag_t partition = 0, mark = 0;
  if (QZ_ENTITY_ask_partition(side, &partition) || QZ_PARTITION_make_pmark(partition, &mark)) return TW_E_FAIL;
  TAG_LIST faces;
  const double t0 = g.interval.value[0], t1 = g.interval.value[1];
  int status = TWSMSimplifyFlatEdge(edge, g.curve, minArcLength, devTol, t0, t1, &faces);
  if (status < 0 && version >= kSurfaceMethodVersion) {
    (void)QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    faces = TAG_LIST();
    status = TWSMSimplifyFlatEdgeBySurfaces(edge, g.curve, minArcLength, devTol, t0, t1, &faces);
  }
  // A half-made edge is rolled back at every version: it would leave an open body.
  if (status < 0) (void)QZ_PMARK_goto(mark, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  (void)QZ_PMARK_delete(mark);  // the edge is settled either way
  if (status < 0) return 0;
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

}  // namespace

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
  for (int c : *curves) (void)QZ_ENTITY_delete(1, &c);  // nothing else holds them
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
  if (length / r > kPi || r * (1 - std::cos(length / (2 * r))) >= minHeight) return 0;
  QZ_VECTOR_t ends[2];
  for (int i = 0; i < 2; ++i)
    if (QZ_CURVE_eval(*curve, interval[i], 0, &ends[i])) return TW_E_FAIL;
  int line = 0;
  double lineInterval[2];
  if (!TWSMCreateLineBetweenPoints(ends[0].coord, ends[1].coord, &line, lineInterval)) return TW_E_FAIL;
  QZ_tag_t old = *curve;
  (void)QZ_ENTITY_delete(1, &old);  // a circle still attached to an edge stays with it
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
  const QZ_EDGE_repair_o_t repair{3, 1, 1e-5, QZ_LOGICAL_false, QZ_LOGICAL_true};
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
    (void)QZ_EDGE_set_precision(e, 1e-5, &n, faults.out());  // best effort: the check reported it
  }
  return 0;
}
