#include "unfold/loop_sheet.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/tw_vectors.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/library_shortcuts.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "sheetmetal/edge_face_geometry.h"
#include "unfold/flat_sheet.h"
#include "unfold/pair_arrays.h"

namespace {

struct LoopEdges {
  std::vector<int> edges;
  int firstFin = 0;
};

// How a (loop edge, sheet edge) pair is filed: appended, or, when the loop edge already stands
// for an earlier edge in the map, put in its place so that the earlier edge follows it.
void FilePair(TWTagPairArray *edgeMap, bool follow, int source, int product) {
  if (!edgeMap) return;
  if (follow) {
    if (const int at = TWPairArrayFindBySecond(edgeMap, source); at >= 0) {
      edgeMap->ElementAt(at)->second = product;
      return;
    }
  }
  edgeMap->Add(source, product);
}

// The loop's edges in loop order, an edge met twice (both fins of a slit) dropped at both places.
bool ReadLoopEdges(int loop, LoopEdges *out) {
  std::vector<int> fins, edges;
  if (TWAskKernelList(QZ_LOOP_ask_fins, loop, &fins)) return false;
  for (int fin : fins) {
    QZ_tag_t edge = 0;
    if (QZ_FIN_ask_edge(fin, &edge)) return false;
    edges.push_back(edge);
  }
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (std::count(edges.begin(), edges.end(), edges[i]) > 1) continue;
    if (out->edges.empty()) out->firstFin = fins[i];
    out->edges.push_back(edges[i]);
  }
  return !out->edges.empty();
}

// The curve that stands for a closed free-form edge on its own: a copy for a ring edge, else
// the edge's curve rebuilt as a spline through its splinewise data (a copy when the kernel has
// none for it).
bool FlatCurveOfClosedEdge(int edge, int curve, const QZ_INTERVAL_t &interval, int *flat) {
  QZ_EDGE_type_t type{};
  if (QZ_EDGE_ask_type(edge, &type)) return false;
  if (type.topology == QZ_EDGE_ring_c) return QZ_ENTITY_copy(curve, flat) == QZ_ERROR_no_errors;
  double precision = 0;
  if (QZ_EDGE_ask_precision(edge, &precision) || precision <= 0) precision = tw::kKernelFitTolerance;
  CTWScratchBody converted;  // the conversion is only read
  QZ_logical_t exact = QZ_LOGICAL_false;
  if (QZ_CURVE_make_bcurve(curve, &interval, QZ_LOGICAL_true, QZ_LOGICAL_false, precision, converted.Out(), &exact))
    return false;
  CTWResultRecord<QZ_BCURVE_splinewise_t, QZ_BCURVE_splinewise_f> data;
  const int err = QZ_BCURVE_ask_splinewise(converted.Get(), data.Out());
  converted.Reset();
  if (err == QZ_ERROR_not_splinewise) return QZ_ENTITY_copy(curve, flat) == QZ_ERROR_no_errors;
  if (err) return false;
  const QZ_BCURVE_create_spline_o_t options{3, 1.0, QZ_BCURVE_spline_tangents_given_c, QZ_BCURVE_spline_params_given_c};
  int status = 0;
  const int made = QZ_BCURVE_create_spline(&data.Get(), &options, flat, &status);
  return made == QZ_ERROR_no_errors && status == QZ_BCURVE_spline_ok_c;
}

bool SheetOfClosedEdge(int edge, int fin, int curve, const QZ_INTERVAL_t &interval, int *sheet,
                       TWTagPairArray *edgeMap, bool follow) {
  QZ_tag_t flat = 0;
  QZ_INTERVAL_t bounds{};
  if (!FlatCurveOfClosedEdge(edge, curve, interval, &flat) || QZ_CURVE_ask_interval(flat, &bounds)) return false;
  const QZ_CURVE_make_wire_body_o_t options{1, tw::kKernelFitTolerance, QZ_LOGICAL_false};
  int n = 0;
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<int> index;
  if (QZ_CURVE_make_wire_body_2(1, &flat, &bounds, &options, sheet, &n, edges.out(), index.out()) || n != 1)
    return false;
  FilePair(edgeMap, follow, edge, edges[0]);
  QZ_logical_t sense = QZ_LOGICAL_true;
  return QZ_FIN_is_positive(fin, &sense) == QZ_ERROR_no_errors &&
         QZ_EDGE_make_faces_from_wire(1, &edges[0], &sense, nullptr, nullptr) == QZ_ERROR_no_errors;
}

// The wire made again from the edges' curves, when the kernel's edge wire loses track of some
// edges (it does for edges of a body that was moved as a whole); products follow the loop order.
bool WireOfEdgeCurves(const LoopEdges &loop, int *sheet, std::vector<int> *products) {
  const std::size_t n = loop.edges.size();
  std::vector<QZ_tag_t> curves(n);
  std::vector<QZ_INTERVAL_t> bounds(n);
  for (std::size_t i = 0; i < n; ++i) {
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_logical_t sense = QZ_LOGICAL_true;
    if (QZ_EDGE_ask_geometry(loop.edges[i], QZ_LOGICAL_true, &curves[i], &klass, ends, &bounds[i], &sense))
      return false;
  }
  const QZ_CURVE_make_wire_body_o_t options{1, tw::kKernelFitTolerance, QZ_LOGICAL_false};
  int made = 0;
  TWKernelArray<QZ_tag_t> edges;
  TWKernelArray<int> index;
  if (TW_QZ_CURVE_make_wire_body_2(static_cast<int>(n), curves.data(), bounds.data(), &options, sheet, &made,
                                   edges.out(), index.out()) ||
      made != static_cast<int>(n))
    return false;
  products->assign(n, 0);
  for (int i = 0; i < made; ++i) (*products)[static_cast<std::size_t>(index[i])] = edges[i];
  return std::count(products->begin(), products->end(), 0) == 0;
}

// Whether every edge of the loop is a line or a circle.
bool LinesAndCircles(const LoopEdges &loop) {
  for (int edge : loop.edges) {
    TWSMEdgeCurve c;
    if (TWSMAskEdgeCurve(edge, &c) || (c.klass != QZ_CLASS_line && c.klass != QZ_CLASS_circle)) return false;
  }
  return true;
}

// The cylinder the loop's face lies on, with the face's sense on it, when the loop is all lines
// and arcs (a bend face's); false for any other loop, or one whose face cannot be read.
bool CylinderOfLoop(const LoopEdges &loop, QZ_tag_t *surf, QZ_logical_t *orientation) {
  QZ_tag_t face = 0;
  QZ_class_t klass = 0;
  *orientation = QZ_LOGICAL_true;
  return QZ_FIN_ask_face(loop.firstFin, &face) == QZ_ERROR_no_errors &&
         QZ_FACE_ask_oriented_surf(face, surf, orientation) == QZ_ERROR_no_errors && *surf &&
         QZ_ENTITY_ask_class(*surf, &klass) == QZ_ERROR_no_errors && klass == QZ_CLASS_cyl && LinesAndCircles(loop);
}

// A loop off a plane gets only a span fitted to its edges, whose gap to them (some 1e-3 on a
// bend's cylinder) would stay in their precisions and those of all that is made from them. A
// loop of lines and arcs on a cylinder (a bend face's) lies on it exactly: the sheet's face
// moves onto that cylinder and its edges and vertices keep the precision they had. Other loops,
// and a face the kernel will not put onto its cylinder, keep the span as before.
void OntoLoopSurface(const LoopEdges &loop, QZ_tag_t sheetFace) {
  QZ_tag_t surf = 0;
  QZ_logical_t orientation = QZ_LOGICAL_true;
  if (!CylinderOfLoop(loop, &surf, &orientation)) return;
  CTWScratchEntity copy;  // the face's own once attached
  if (QZ_ENTITY_copy(surf, copy.Out()) == QZ_ERROR_no_errors) {
    const QZ_tag_t c = copy.Get();
    if (QZ_FACE_attach_surfs(1, &sheetFace, &c, &orientation) == QZ_ERROR_no_errors) copy.Release();
  }
}

// The kernel takes the vertex tolerances of a face it puts onto a cylinder afresh when every edge
// lies on that cylinder within this, at nine points along each.
constexpr double kOnCylinderReach = 1e-7;
constexpr int kOnCylinderSamples = 8;

double DistanceFromCylinder(const QZ_CYL_sf_t &cyl, const QZ_VECTOR_t &p) {
  const TWVector3 axis = TWVectorFrom(cyl.basis_set.axis.coord);
  const TWVector3 from = TWPointFrom(p.coord) - TWPointFrom(cyl.basis_set.location.coord);
  return std::fabs(TWMathLength(from - axis * TWDot(from, axis)) - cyl.radius);
}

// Whether the loop's edges lie on the cylinder as the kernel asks before it takes their vertex
// tolerances afresh, and the widest gap between a vertex and the ends of its edges' curves: what
// those fresh tolerances would be measured from. False when the loop cannot be read.
bool EdgesOnCylinder(const LoopEdges &loop, QZ_tag_t surf, bool *on, double *widestGap) {
  QZ_CYL_sf_t cyl{};
  if (QZ_CYL_ask(surf, &cyl)) return false;
  *on = true;
  *widestGap = 0;
  for (int edge : loop.edges) {
    TWSMEdgeCurve c;
    QZ_tag_t vertices[2] = {0, 0};
    if (TWSMAskEdgeCurve(edge, &c) || QZ_EDGE_ask_vertices(edge, vertices)) return false;
    QZ_VECTOR_t at[kOnCylinderSamples + 1];
    const double *range = c.interval.value;
    for (int i = 0; i <= kOnCylinderSamples; ++i) {
      if (QZ_CURVE_eval(c.curve, range[0] + (range[1] - range[0]) * i / kOnCylinderSamples, 0, &at[i])) return false;
      if (DistanceFromCylinder(cyl, at[i]) > kOnCylinderReach) *on = false;
    }
    // The edge's first vertex sits at its curve's start when it runs along the curve.
    const QZ_VECTOR_t *first = c.sense ? &at[0] : &at[kOnCylinderSamples];
    const QZ_VECTOR_t *last = c.sense ? &at[kOnCylinderSamples] : &at[0];
    for (const auto &[vertex, end] : {std::pair{vertices[0], first}, std::pair{vertices[1], last}}) {
      double gap = 0;
      if (!vertex) continue;
      if (TWGetVertexDistanceToPoint(vertex, end->coord, &gap)) return false;
      *widestGap = std::max(*widestGap, gap);
    }
  }
  return true;
}

// How far a loop's copy is built: a sheet with its face, or, for a development that reads only
// the edges, the wire alone where its face would lie on the loop's own cylinder.
enum class LoopCopy { Sheet, WireWhereFaceOnCylinder };

bool SheetOfEdges(const LoopEdges &loop, int *sheet, TWTagPairArray *edgeMap, bool follow, LoopCopy copy,
                  double *vertexNeed) {
  const QZ_EDGE_make_wire_body_o_t options{1, QZ_LOGICAL_false, 0.0};
  const int n = static_cast<int>(loop.edges.size());
  int made = 0;
  std::vector<int> products;
  {
    TWKernelArray<QZ_tag_t> wireEdges;
    if (TW_QZ_EDGE_make_wire_body(n, loop.edges.data(), &options, sheet, &made, wireEdges.out())) return false;
    for (int i = 0; i < made; ++i) products.push_back(wireEdges[static_cast<std::size_t>(i)]);
  }
  if (made != n) {
    TWDeleteScratch(*sheet);  // its edges cannot be paired with the loop's
    *sheet = 0;
    if (!WireOfEdgeCurves(loop, sheet, &products)) return false;
  }
  for (int i = 0; i < n; ++i)
    FilePair(edgeMap, follow, loop.edges[static_cast<std::size_t>(i)], products[static_cast<std::size_t>(i)]);
  if (copy == LoopCopy::WireWhereFaceOnCylinder && TWLibraryShortcutsOn()) {
    QZ_tag_t surf = 0;
    QZ_logical_t orientation = QZ_LOGICAL_true;
    bool on = false;
    double gap = 0;
    // The face would be the cylinder's and its vertices would take tolerances below the flat
    // wire's own precision: the development reads nothing else of it.
    if (CylinderOfLoop(loop, &surf, &orientation) && EdgesOnCylinder(loop, surf, &on, &gap) && on &&
        gap <= kTWSMLooseVertexShare * kTWSMFlatWirePrecision) {
      TWNoteLibraryShortcutTaken(TWLibraryShortcut::BendLoopDevelopedAsWire);
      *vertexNeed = gap;
      return true;
    }
  }
  QZ_logical_t sense = QZ_LOGICAL_true;
  QZ_tag_t face = 0;
  if (QZ_FIN_is_positive(loop.firstFin, &sense) != QZ_ERROR_no_errors ||
      QZ_EDGE_make_faces_from_wire(1, &products[0], &sense, nullptr, &face) != QZ_ERROR_no_errors)
    return false;
  OntoLoopSurface(loop, face);
  return true;
}

PartOutcome MakeLoopSheet(PartOutcome *outcome, int loop, int *sheet, TWTagPairArray *edgeMap, bool follow,
                          LoopCopy copy = LoopCopy::Sheet, double *vertexNeed = nullptr) {
  if (!sheet) {
    if (outcome) KrMSetOutcome(outcome, TW_E_INVALIDARG);
    return KrMSetOutcome(TW_E_INVALIDARG);
  }
  *sheet = 0;
  const auto finish = [&](int status) {
    if (status && *sheet) {
      TWDeleteScratch(*sheet);  // a half-made sheet that nobody holds
      *sheet = 0;
    }
    if (!status) TW_BODY_save_to_file(*sheet, "shb");
    if (outcome) KrMSetOutcome(outcome, status);
    return KrMSetOutcome(status);
  };
  if (!loop) return finish(TW_E_INVALIDARG);
  const QZ_LOOP_close_gaps_o_t gaps{4, QZ_LOOP_close_gaps_join_c, QZ_LOOP_close_gaps_geometry_c, tw::kKernelFitTolerance,
                                    QZ_LOOP_close_gaps_keep_tags_c};
  LoopEdges edges;
  if (QZ_LOOP_close_gaps(loop, &gaps, nullptr) || !ReadLoopEdges(loop, &edges)) return finish(TW_E_FAIL);
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_geometry(edges.edges.front(), QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense))
    return finish(TW_E_FAIL);
  const bool built = edges.edges.size() == 1 && klass == QZ_CLASS_fcurve
                         ? SheetOfClosedEdge(edges.edges.front(), edges.firstFin, curve, interval, sheet, edgeMap,
                                             follow)
                         : SheetOfEdges(edges, sheet, edgeMap, follow, copy, vertexNeed);
  return finish(built ? TW_OK : TW_E_FAIL);
}

}  // namespace

PartOutcome TWSMMakeSheetBodyFromLoop(PartOutcome *outcome, int loop, int *sheet, TWTagPairArray *edgeMap) {
  return MakeLoopSheet(outcome, loop, sheet, edgeMap, false);
}

PartOutcome TWSMMakeDevelopmentBoundaryOfLoop(PartOutcome *outcome, int loop, int *boundary, TWTagPairArray *edgeMap,
                                              double *vertexNeed) {
  *vertexNeed = kTWSMReadVertexPrecisions;
  return MakeLoopSheet(outcome, loop, boundary, edgeMap, false, LoopCopy::WireWhereFaceOnCylinder, vertexNeed);
}

PartOutcome TWSMMakeSheetFromLoopClosingGaps(PartOutcome *outcome, int loop, int *sheet, TWTagPairArray *edgeMap) {
  return MakeLoopSheet(outcome, loop, sheet, edgeMap, true);
}
