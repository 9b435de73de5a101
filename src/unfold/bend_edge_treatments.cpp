#include "unfold/bend_edge_treatments.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "kernelaccess/face_normals.h"
#include "base/vector_values.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "math/tw_math.h"
#include "moniker/fab_accessors.h"
#include "moniker/monikers.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_curve_queries.h"
#include "sheetmetal/edge_curve_similarity.h"
#include "sheetmetal/edge_face_predicates.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/points_lines_arcs.h"
#include "sheetmetal/recognition_checks.h"
#include "sheetmetal/sm_distances.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/flange_topology_queries.h"
#include "sheetmetal/edge_comparisons.h"
#include "sheetmetal/edge_frame.h"
#include "unfold/edge_refold.h"
#include "sheetmetal/other_layer_faces.h"
#include "unfold/pair_arrays.h"

namespace {

constexpr double kSquareAngleGap = 1e-4;  // this close to a right angle is square
constexpr double kAngleSpread = 0.1;      // a neighbour turning more along the edge is not treated
constexpr double kHalfSquare = 100;       // half the side of the square that cuts the neighbour
constexpr int kDegenerateImprint = 1018;  // the kernel's answer when the cut degenerates
constexpr double kShortEdge = 1e-4;       // an edge this short may cut degenerately
constexpr double kBevelBand = 0.1;        // both angles this close to 45 degrees: a 45 degree bevel
constexpr double kCurvedBevelShrink = 0.98;
constexpr double kChordLimit = 1.001, kChordExcess = 1.00001;
constexpr double kParallelEnds = 0.01;

// The face's normal at the point; false when the face cannot give one there.
// The unit vector along v (the zero vector for one too short to have a direction).
TWVector3 Along(const TWVector3 &v) { return TWAsVector(TWUnit(v)); }

// Where the line through p0 and q0 meets the line through p1 and q1; false when they do not.
bool Meet(const TWPoint3 &p0, const TWPoint3 &q0, const TWPoint3 &p1, const TWPoint3 &q1, TWPoint3 *at) {
  int failed = 1;
  double out[3] = {0, 0, 0};
  TWSMIntersectLines2D({p0, q0, p1, q1, out, &failed});
  if (failed) return false;
  *at = TWPointFrom(out);
  return true;
}

enum class Verdict { Skip, Record, Failed };

// What the steps before the cross-section know of one edge.
struct Leaning {
  int neighbour = 0, curve = 0;
  QZ_class_t curveClass = 0, neighbourClass = 0;
  double length = 0, t0 = 0, t1 = 0, a1 = 0, a2 = 0;
  bool coneFlag = false;
};

// A cone neighbour with two loops, one of them a lone vertex, counts like a closed edge.
bool IsApexCone(int neighbour) {
  TWKernelArray<QZ_tag_t> loops;
  int n = 0;
  if (QZ_FACE_ask_loops(neighbour, &n, loops.out()) || n != 2) return false;
  for (int i = 0; i < n; ++i) {
    int type = 0;
    if (QZ_LOOP_ask_type(loops[i], &type) == QZ_ERROR_no_errors && type == QZ_LOOP_type_vertex_c) return true;
  }
  return false;
}

// Whether the edge of the face meets a neighbour that leans towards the face.
Verdict Lean(int face, int edge, int twin, Leaning *l) {
  l->neighbour = TWSMGetOtherFaceOfEdge(edge, face);
  int role = 0;
  if (!l->neighbour || TWSMHasSMLayerFaceAttribute(l->neighbour, nullptr) ||
      TWSMHasCloseCornerAttribute(l->neighbour, &role))
    return Verdict::Skip;
  int surface = 0;
  if (QZ_FACE_ask_surf(l->neighbour, &surface) || QZ_ENTITY_ask_class(surface, &l->neighbourClass))
    return Verdict::Failed;
  if (l->neighbourClass == QZ_CLASS_cyl && twin && TWSMIsFaceOfEntity(twin, l->neighbour)) return Verdict::Skip;
  if (TWSMGetEdgeLength(edge, &l->length) != 0) return Verdict::Failed;

  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval;
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &l->curve, &l->curveClass, ends, &interval, &sense))
    return Verdict::Failed;
  l->t0 = interval.value[0];
  l->t1 = interval.value[1];
  l->coneFlag = l->neighbourClass == QZ_CLASS_cone && IsApexCone(l->neighbour);
  // A closed edge without vertex points is measured at its curve's ends.
  TWPoint3 vs, ve;
  const bool vertices = TWSMGetEdgeVertexPoints(edge, &vs, &ve);
  if (!vertices) l->coneFlag = true;
  const TWPoint3 s = vertices ? vs : TWPointFrom(ends[0]);
  const TWPoint3 e = vertices ? ve : TWPointFrom(ends[1]);
  TWVector3 nS, nE, mS, mE;
  if (!TWGetFaceUnitNormal(face, s, &nS) || !TWGetFaceUnitNormal(face, e, &nE) ||
      !TWGetFaceUnitNormal(l->neighbour, s, &mS) || !TWGetFaceUnitNormal(l->neighbour, e, &mE))
    return Verdict::Failed;
  l->a1 = TWMathAngle(nS, mS);
  l->a2 = TWMathAngle(nE, mE);
  const double right = tw::kPi / 2;
  if (std::fabs(right - l->a1) < kSquareAngleGap || std::fabs(right - l->a2) < kSquareAngleGap || l->a1 > right ||
      l->a2 > right || std::fabs(l->a1 - l->a2) > kAngleSpread)
    return Verdict::Skip;
  return Verdict::Record;
}

// The neighbour made a sheet and cut by a square across the edge, with the cut's edges.
struct Section {
  CTWScratchBody sheet, square;  // scaffolding of the cut
  CTWResultRecord<QZ_imprint_r_t, QZ_imprint_r_f> cut;
};

}  // namespace

// Straight or near enough (a line, or a free-form edge a little longer than its chord); the
// ratio of chord to length when it is longer than the chord by more than a hair, else 1.
bool TWSMIsEdgeNearlyStraight(int edge, double *ratio) {
  *ratio = 1;
  int curve = 0;
  QZ_class_t klass = 0;
  if (QZ_EDGE_ask_curve(edge, &curve) || QZ_ENTITY_ask_class(curve, &klass)) return false;
  if (klass == QZ_CLASS_line) return true;
  if (klass < QZ_CLASS_bcurve || klass > QZ_CLASS_bcurve + 3) return false;
  double length = 0;
  TWPoint3 s, e;
  if (TWSMGetEdgeLength(edge, &length) != 0 || !TWSMGetEdgeVertexPoints(edge, &s, &e)) return false;
  const double chord = TWDistance(e, s);
  if (length > kChordExcess * chord) *ratio = chord / length;
  return length < kChordLimit * chord;
}

// The first other edge at each end of the edge runs parallel to that at the other end.
bool TWSMAreEndNeighbourEdgesParallel(int edge) {
  QZ_tag_t ends[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, ends) || !ends[0] || !ends[1]) return false;
  double t[2][3];
  for (int k = 0; k < 2; ++k) {
    TAG_LIST at;
    if (!query_topology(ends[k], TWEdgeClass, &at)) return false;
    int other = 0;
    for (int o : at.to_vector())
      if (o != edge) {
        other = o;
        break;
      }
    if (!other || TWSMGetEdgeTangentAwayFromVertex(other, ends[k], t[k]) != 0) return false;
  }
  return std::fabs(1 - std::fabs(TWDot(TWUnit(TWVectorFrom(t[0])), TWUnit(TWVectorFrom(t[1]))))) < kParallelEnds;
}

namespace {

// The cross-section of a straight leaning neighbour: its far end Q, and how far and at which
// angle the face must reach to meet it.
Verdict StraightSection(int face, int edge, const Leaning &l, const TWPoint3 &P, const TWVector3 &T,
                        const TWVector3 &nF, const TWVector3 &W, const Section &cut, int k, double ratio, double *d,
                        double *theta) {
  int X = cut.cut->target_edges[0];
  if (k == 2) {
    const double d0 = TWSMGetDistanceFromPointToTopol(P, cut.cut->target_edges[0]);
    const double d1 = TWSMGetDistanceFromPointToTopol(P, cut.cut->target_edges[1]);
    if (!(d0 < d1)) X = cut.cut->target_edges[1];
  }
  TWPoint3 xs, xe;
  if (!TWSMGetEdgeVertexPoints(X, &xs, &xe)) return Verdict::Failed;
  // The cut starts on the edge at P; its other end is the far end of the bevel.
  const TWPoint3 Q = TWDistance(xs, P) > TWDistance(xe, P) ? xs : xe;
  int surface = 0;
  if (QZ_FACE_ask_surf(face, &surface)) return Verdict::Failed;
  QZ_range_o_t options{.o_t_version = 3,
                       .opt_level = QZ_range_opt_minimum_c,
                       .result_kind = 0,
                       .opt_level_2 = 0,
                       .bound_type = QZ_range_bound_none_c,
                       .bound = 0,
                       .tolerance = 0,
                       .have_tolerance = QZ_LOGICAL_false};
  QZ_range_r_t range{};
  const QZ_VECTOR_t q = TWToKernel(Q);
  if (QZ_GEOM_range_vector(surface, &q, &options, &range)) return Verdict::Failed;
  // Without the foot of Q on the face's surface there is nothing to construct the section from.
  if (range.result != QZ_range_result_found_c) return Verdict::Skip;
  const TWPoint3 R = TWPointFrom(range.end[0].vector);
  TWPoint3 B = R, I;
  bool at45 = false;
  if (Meet(P, P + W, R, Q, &I)) {
    B = I;
    const double dQ = TWDistance(Q, I), dP = TWDistance(P, I);
    at45 = std::fabs(dP - dQ) < tw::kPointTolerance * dQ;
  } else {
    const double quarter = tw::kPi / 4;
    at45 = std::fabs(quarter - l.a1) < kBevelBand && std::fabs(quarter - l.a2) < kBevelBand;
  }
  if (at45) {
    const TWPoint3 M{(xs.x + xe.x) * 0.5, (xs.y + xe.y) * 0.5, (xs.z + xe.z) * 0.5};
    const TWVector3 C = Along(TWCross(Along(Q - P), T));
    // Also a tiny edge of a bevelled face is left out here: no earlier point stands for it.
    if (!Meet(P, P + nF, M, M + C, &I)) return Verdict::Skip;
    *d = TWDistance(I, Q);
    *theta = tw::kPi / 4;
  } else {
    const TWVector3 C = Along(TWCross(Along(Q - B), T));
    if (!Meet(P, P + nF, Q, Q + C, &I)) return Verdict::Skip;
    *d = TWDistance(I, Q);
    *theta = TWMathAngle(Along(P - Q), nF);
  }
  if (ratio < 1 && at45) *d *= kCurvedBevelShrink;
  else if (!TWSMAreEndNeighbourEdgesParallel(edge)) *d = -1.0;  // kept as a record, never extended
  return Verdict::Record;
}

// Analyses one edge of the face: Record with d and theta, Skip, or Failed.
Verdict AnalyseEdge(int face, int edge, int twin, double *d, double *theta) {
  Leaning l;
  const Verdict leaning = Lean(face, edge, twin, &l);
  if (leaning != Verdict::Record) return leaning;
  QZ_VECTOR_t p, t;
  if (QZ_CURVE_eval_with_tangent(l.curve, 0.5 * (l.t0 + l.t1), 0, &p, &t)) return Verdict::Failed;
  const TWPoint3 P = TWPointFrom(p);
  const TWVector3 T = Along(TWVectorFrom(t));
  TWVector3 nF;
  if (!TWGetFaceUnitNormal(face, P, &nF)) return Verdict::Failed;
  const TWVector3 W = Along(TWCross(nF, T));
  Section cut;
  // The square of side 200 about P, square to the edge, cuts the neighbour's cross-section.
  const QZ_AXIS2_sf_t frame{TWToKernel(P), TWToKernel(T), TWToKernel(W)};
  if (QZ_BODY_create_sheet_rectangle(2 * kHalfSquare, 2 * kHalfSquare, &frame, cut.square.Out()) ||
      QZ_FACE_make_sheet_body(1, &l.neighbour, cut.sheet.Out()))
    return Verdict::Failed;
  QZ_BODY_imprint_o_t options{3, QZ_LOGICAL_false, QZ_LOGICAL_false, nullptr, {0, 0, 0, 0}};
  const QZ_error_t imprinted = QZ_BODY_imprint_body(cut.sheet.Get(), cut.square.Get(), &options, cut.cut.Out());
  if (imprinted == kDegenerateImprint) {
    if (l.length >= kShortEdge) return Verdict::Failed;
    *d = -1.0;
    *theta = tw::kPi / 4;
    return Verdict::Record;
  }
  if (imprinted != QZ_ERROR_no_errors && imprinted != QZ_ERROR_no_change) return Verdict::Failed;
  const int k = imprinted == QZ_ERROR_no_change ? 0 : cut.cut->n_target_edges;
  const bool A = (k == 2 && l.curveClass == QZ_CLASS_circle && l.t1 - l.t0 > 6.0 &&
                  l.neighbourClass == QZ_CLASS_cone) ||
                 l.coneFlag;
  double ratio = 1;
  const bool straight = k > 0 && TWSMIsEdgeNearlyStraight(cut.cut->target_edges[0], &ratio);
  bool curved = false;
  if ((A && k == 2) || (!A && k == 1)) {
    if (straight) return StraightSection(face, edge, l, P, T, nF, W, cut, k, ratio, d, theta);
    curved = k == 1;
  } else if (A && k == 1) {
    curved = !straight;
  }
  if (curved && TWSMAnalyseCurvedBendEdgeSection(face, edge, d, theta)) return Verdict::Record;
  return Verdict::Skip;
}

}  // namespace

// Every edge of a hole all of whose edges are bevelled takes the common larger value of its
// two bevelled neighbours.
int TWSMEqualiseHoleEdgeValues(int face, int count, const int *edges, double *distances, double *angles) {
  TWKernelArray<QZ_tag_t> loops;
  int n = 0;
  if (QZ_FACE_ask_loops(face, &n, loops.out())) return 0;
  auto indexOf = [&](int edge) {
    for (int i = 0; i < count; ++i)
      if (edges[i] == edge) return i;
    return -1;
  };
  for (int i = 0; i < n; ++i) {
    int type = 0;
    std::vector<int> loopEdges;
    // The loop's own edges (asked of a loop, the topology query answers the whole face's).
    if (QZ_LOOP_ask_type(loops[i], &type) || TWAskKernelList(QZ_LOOP_ask_edges, loops[i], &loopEdges)) return 0;
    if (type != QZ_LOOP_type_inner_c) continue;
    bool all = true;
    for (int e : loopEdges) all = all && indexOf(e) >= 0;
    if (!all) continue;
    for (int a : loopEdges) {
      const int ia = indexOf(a);
      TAG_LIST around;
      if (!query_topology(a, TWEdgeClass, &around)) return 0;
      int found[2], m = 0;
      for (int b : around.to_vector())
        if (m < 2 && indexOf(b) >= 0) found[m++] = indexOf(b);
      if (m < 2) continue;
      const double dd = distances[found[0]], aa = angles[found[0]];
      if (std::fabs(dd - distances[found[1]]) < tw::kLinearTolerance && std::fabs(aa - angles[found[1]]) < tw::kLinearTolerance &&
          dd > distances[ia] && aa > angles[ia]) {
        distances[ia] = dd;
        angles[ia] = aa;
      }
    }
  }
  return 1;
}

int TWSMAnalyseCurvedBendEdgeSection(int face, int edge, double *distance, double *angle) {
  TAG_LIST around;
  if (!query_topology(edge, TWEdgeClass, &around)) return 0;
  int mold[2], n = 0;
  for (int e : around.to_vector())
    if (n < 2 && TWSMIsMoldEdge(e)) mold[n++] = e;
  if (n < 2) return 0;
  double d[2], a[2];
  for (int j = 0; j < 2; ++j) {
    const int G = TWSMGetOtherFaceOfEdge(mold[j], face);
    if (!G || !TWSMHasSMFaceAttribute(G, nullptr)) return 0;
    int g = 0;
    for (int e : around.to_vector())
      if (e != mold[j] && TWSMIsFaceOfEntity(e, G)) {
        g = e;
        break;
      }
    const int H = g ? TWSMGetOtherFaceOfEdge(g, G) : 0;
    if (!H || g == edge) return 0;
    double mid[3];
    TWVector3 nG, nH;
    if (TWSMGetEdgeMidPoint(g, mid)) return 0;
    const TWPoint3 M = TWPointFrom(mid);
    if (!TWGetFaceUnitNormal(G, M, &nG) || !TWGetFaceUnitNormal(H, M, &nH) ||
        std::fabs(TWDot(nG, nH)) < tw::kPointTolerance)
      return 0;
    TAG_LIST hEdges;
    if (!query_topology(H, TWEdgeClass, &hEdges)) return 0;
    int b = 0;
    for (int e : hEdges.to_vector())
      if (e != g && TWSMAreEdgeCurvesSimilar(g, e, 1)) {
        b = e;
        break;
      }
    int curve = 0;
    if (!b || QZ_EDGE_ask_curve(b, &curve)) return 0;
    double c[3], y[3];
    if (TWGetClosestPointOnGeom(curve, M.x, M.y, M.z, c)) return 0;
    if (TWSMIntersectLineWithFaceSurface({{c[0], c[1], c[2]}, {nG.x, nG.y, nG.z}, G, y})) return 0;
    d[j] = TWDistance(TWPointFrom(y), M);
    a[j] = TWMathAngle(Along(M - TWPointFrom(c)), nG);
  }
  if (!(d[0] > 0) || std::fabs(a[0] - tw::kPi / 4) <= tw::kPointTolerance || std::fabs(d[0] - d[1]) >= tw::kPointTolerance ||
      std::fabs(a[0] - a[1]) >= tw::kPointTolerance)
    return 0;
  *distance = d[0];
  *angle = a[0];
  return 1;
}

int TWSMAnalyseFlatFaceBendEdges(int face, int *count, int **edges, double **distances, double **angles) {
  if (!count || !edges || !distances || !angles) return 0;
  *count = 0;
  *edges = nullptr;
  *distances = *angles = nullptr;
  int props = 0;
  if (TWSMGetSMProps(face, &props) < 0) return 1;
  TAG_LIST faceEdges;
  if (!query_topology(face, TWEdgeClass, &faceEdges)) return 0;
  const std::vector<int> listed = faceEdges.to_vector();
  const size_t n = std::max<size_t>(listed.size(), 1);
  TWKernelArray<int> held;
  TWKernelArray<double> heldDistances, heldAngles;
  if (QZ_MEMORY_alloc(n * sizeof(int), reinterpret_cast<void **>(held.out())) ||
      QZ_MEMORY_alloc(n * sizeof(double), reinterpret_cast<void **>(heldDistances.out())) ||
      QZ_MEMORY_alloc(n * sizeof(double), reinterpret_cast<void **>(heldAngles.out())))
    return 0;
  int twin = 0;
  // Without a twin no cylindrical neighbour can be the twin's: the test below simply finds none.
  if (TWSMFindCorrespondingFaceOnOtherLayer(face, &twin) < 0) twin = 0;
  int recorded = 0;
  for (int e : listed) {
    double d = 0, theta = 0;
    const Verdict v = AnalyseEdge(face, e, twin, &d, &theta);
    if (v == Verdict::Failed) return 0;
    if (v == Verdict::Skip) continue;
    held[recorded] = e;
    heldDistances[recorded] = d;
    heldAngles[recorded] = theta;
    ++recorded;
  }
  // Nothing recorded: the caller gets null arrays, the held ones are released here.
  if (recorded == 0) return 1;
  if (!TWSMEqualiseHoleEdgeValues(face, recorded, held.get(), heldDistances.get(), heldAngles.get())) return 0;
  *count = recorded;
  *edges = held.release();
  *distances = heldDistances.release();
  *angles = heldAngles.release();
  return 1;
}

namespace {

constexpr double kSameGroupValue = 5e-5;  // distances and angles this close share a group

// The analysed edges of a face, owned.
struct Analysed {
  int count = 0;
  TWKernelArray<int> edges;
  TWKernelArray<double> distances, angles;
  bool Read(int face) { return TWSMAnalyseFlatFaceBendEdges(face, &count, edges.out(), distances.out(), angles.out()); }
  // Runs step(group, distance, second distance) for each group of usable edges in the order
  // of the analysis; the first non-zero answer (0x80004005 for a failed grouping) ends it.
  template <class Step>
  int ForEachGroup(Step &&step) const {
    std::vector<int> processed;
    for (int k = 0; k < count; ++k) {
      const int e = edges[k];
      if (distances[k] < 0 || std::find(processed.begin(), processed.end(), e) != processed.end()) continue;
      std::vector<int> group;
      double distance = 0, second = 0;
      if (!TWSMGroupAnalysedEdges(e, count, edges.get(), distances.get(), angles.get(), &processed, &group, &distance,
                                  &second))
        return TW_E_FAIL;
      processed.insert(processed.end(), group.begin(), group.end());
      if (const int status = step(group, distance, second); status != TW_OK) return status;
    }
    return TW_OK;
  }
};

// The other vertex of the edge; 0 when it has none.
int OtherVertex(int edge, int vertex) {
  QZ_tag_t ends[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, ends)) return 0;
  return ends[0] == vertex ? ends[1] : ends[0];
}

// The pair whose first tag is the edge and whose second lies on the face; -1 when none.
int PairOnFace(const TWTagPairArray *pairs, int edge, int face) {
  if (!pairs) return -1;
  for (int i = 0; i < pairs->size; ++i)
    if (pairs->data[i].first == edge && pairs->data[i].second && TWSMIsFaceOfEntity(pairs->data[i].second, face))
      return i;
  return -1;
}

}  // namespace

int TWSMGroupAnalysedEdges(int edge, int count, const int *edges, const double *distances, const double *angles,
                           std::vector<int> *processed, std::vector<int> *group, double *distance,
                           double *secondDistance) {
  if (std::find(processed->begin(), processed->end(), edge) != processed->end()) return 0;
  auto indexOf = [&](int e) {
    for (int i = 0; i < count; ++i)
      if (edges[i] == e) return i;
    return -1;
  };
  const int i = indexOf(edge);
  if (i < 0) return 0;
  group->assign(1, edge);
  double sum = distances[i];
  QZ_tag_t ends[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edge, ends)) return 0;
  for (QZ_tag_t start : ends) {
    int vertex = start;
    while (vertex) {
      TAG_LIST around;
      if (!query_topology(vertex, TWEdgeClass, &around)) return 0;
      int joined = 0;
      for (int h : around.to_vector()) {
        const int j = indexOf(h);
        if (j < 0 || std::find(processed->begin(), processed->end(), h) != processed->end() ||
            std::find(group->begin(), group->end(), h) != group->end())
          continue;
        const bool alike = std::fabs(distances[j] - distances[i]) <= kSameGroupValue &&
                           std::fabs(angles[j] - angles[i]) <= kSameGroupValue;
        if (!alike && distances[j] > 0) continue;
        group->push_back(h);
        sum += distances[j] > 0 ? distances[j] : distances[i];
        joined = h;
        break;
      }
      vertex = joined ? OtherVertex(joined, vertex) : 0;
    }
  }
  *distance = sum / static_cast<double>(group->size());
  // radians: an angle this small is taken as none
  *secondDistance = std::fabs(angles[i]) > tw::kPointTolerance ? *distance / std::tan(angles[i]) : distances[i];
  return 1;
}

int TWSMExtendFlatBodyAtBendEdges(int body, int face, TWTagPairArray *pairs, const std::vector<int> *keepSquare) {
  int first = 0;
  if (QZ_BODY_ask_first_face(body, &first) || !first) return TW_E_FAIL;
  Analysed a;
  if (!a.Read(face)) return TW_E_FAIL;
  return a.ForEachGroup([&](const std::vector<int> &group, double distance, double) -> int {
    std::vector<int> extend;
    for (int g : group) {
      if (keepSquare && std::find(keepSquare->begin(), keepSquare->end(), g) != keepSquare->end()) continue;
      if (const int i = PairOnFace(pairs, g, first); i >= 0) extend.push_back(pairs->data[i].second);
    }
    if (extend.empty()) return TW_OK;

    TAG_LIST before;
    if (!query_topology(body, TWEdgeClass, &before)) return TW_E_FAIL;
    QZ_BODY_extend_o_t options{.o_t_version = 8,
                               .flag = QZ_LOGICAL_true,
                               .extension_type = 22750,
                               .extension_shape = 22760,
                               .distance = distance,
                               .value = 0,
                               .tokens = {23800, 22910, 23570, 23580, 24150, 24270, 24330}};
    CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
    CTWResultRecord<QZ_local_r_t, QZ_local_r_f> local;
    const QZ_error_t err = QZ_BODY_extend(body, static_cast<int>(extend.size()), extend.data(), &options,
                                          tracking.Out(), local.Out());
    const bool done = err == QZ_ERROR_no_errors &&
                      (local->status == QZ_local_status_ok_c || local->status == QZ_local_status_nocheck_c);
    if (!done || tracking->n_track_records == 0) {
      // A refused extension leaves the flat short of the bevel: that is a failure, not a flat
      // to go on with. Only an extension made without a record is followed up here.
      if (!done || extend.size() != 1) return TW_E_FAIL;
      // One edge extended without a record: its replacement is the one new edge, if any.
      if (QZ_TOPOL_delete_redundant(body)) return TW_E_FAIL;
      QZ_logical_t alive = QZ_LOGICAL_true;
      TAG_LIST after;
      if (QZ_ENTITY_is(extend[0], &alive) || !query_topology(body, TWEdgeClass, &after)) return TW_E_FAIL;
      std::vector<int> fresh;
      for (int x : after.to_vector())
        if (before.find(x) < 0) fresh.push_back(x);
      if (!alive && fresh.size() == 1)
        for (int i = 0; i < pairs->size; ++i)
          if (pairs->data[i].second == extend[0]) pairs->data[i].second = fresh[0];
      return TW_OK;
    }
    std::vector<int> followed;
    for (int r = 0; r < tracking->n_track_records; ++r) {
      const QZ_TOPOL_track_record_t &rec = tracking->track_records[r];
      if (rec.n_original_topols != 1 || rec.n_product_topols != 1) continue;
      const int i = TWPairArrayFindBySecond(pairs, rec.original_topols[0]);
      if (i < 0) continue;
      pairs->data[i].second = rec.product_topols[0];
      followed.push_back(rec.original_topols[0]);
    }
    if (followed.size() >= extend.size()) return TW_OK;
    // An edge the kernel extended without saying what became of it: its corner is refitted.
    for (int e : extend)
      if (std::find(followed.begin(), followed.end(), e) == followed.end() && TWPairArrayFindBySecond(pairs, e) >= 0 &&
          !TWSMRefitEdgeAfterExtension(face, e, pairs))
        return TW_E_FAIL;
    return TW_OK;
  });
}

namespace {

constexpr int kBlendsNotFixed = 50;         // the library's code for blends the kernel cannot fix
constexpr int kBlendsNotFixedByKernel = 900;  // the kernel's answer to blends it cannot fix
constexpr double kNoNeighbourBound = 100000;
constexpr int kTinyEdgeProp = 0x200;   // the part allows tiny bevel edges
constexpr double kStraightOn = 0.01;   // a chain edge running straight on from the chain's end

// A common edge of the two faces, 0 when they share none.
int CommonEdge(int a, int b) {
  int edge = 0;
  return a && b && TWSMFindCommonEdgeOfFaces(a, b, &edge) == TW_OK ? edge : 0;
}

// The body edge paired with the flat-face edge; 0 when none.
int BodyEdgeOf(const TWTagPairArray *pairs, int edge) {
  const int i = pairs ? TWPairArrayFindByFirst(pairs, edge) : -1;
  return i >= 0 ? pairs->data[i].second : 0;
}

}  // namespace

int TWSMFindMatchingNeighbourFace(int edge, int face, int *out) {
  *out = 0;
  const int G = TWSMGetOtherFaceOfEdge(edge, face);
  TAG_LIST gEdges;
  if (!G || !query_topology(G, TWEdgeClass, &gEdges)) return 0;
  double mid[3];
  if (TWSMGetEdgeMidPoint(edge, mid)) return 0;
  double best = kNoNeighbourBound;
  bool candidates = false;
  for (int e : gEdges.to_vector()) {
    if (e == edge || !TWSMAreEdgeCurvesSimilar(edge, e, 1)) continue;
    const int across = TWSMGetOtherFaceOfEdge(e, G);
    if (!across || TWSMHasSMLayerFaceAttribute(across, nullptr)) continue;
    candidates = true;
    double centre[3];
    if (!TWSMGetFaceUVBoxCentrePoint(across, centre)) return 0;
    const double d = TWDistance(TWPointFrom(centre), TWPointFrom(mid));
    if (d < best) {
      best = d;
      *out = across;
    }
  }
  if (!candidates && gEdges.valid_count() == 2) {
    for (int e : gEdges.to_vector()) {
      if (e == edge || !TWSMAreEdgeCurvesSimilar(edge, e, 0)) continue;
      const int across = TWSMGetOtherFaceOfEdge(e, G);
      if (across && !TWSMHasSMLayerFaceAttribute(across, nullptr)) *out = across;
    }
  }
  return 1;
}

namespace {

constexpr double kNearestBound = 1000;  // search radius for a nearest similar edge

TWPoint3 PointOf(int vertex) {
  double p[3] = {0, 0, 0};
  (void)TWGetVertexPoint(vertex, p);  // a vertex without a point reads as the origin; callers check
  return TWPointFrom(p);
}

QZ_tag_t NewPoint(const TWPoint3 &at) {
  const QZ_POINT_sf_t sf{TWToKernel(at)};
  QZ_tag_t point = 0;
  return QZ_POINT_create(&sf, &point) ? 0 : point;
}

void DeleteEntity(int *entity) {
  TWDeleteScratch(*entity);  // scaffolding
  *entity = 0;
}

// The first mold edge among the edges sharing a vertex with the edge that lie on the face,
// after `skip`; 0 when none.
int MoldEdgeBeside(const std::vector<int> &around, int face, int skip) {
  for (int e : around)
    if (e != skip && TWSMIsFaceOfEntity(e, face) && TWSMIsMoldEdge(e)) return e;
  return 0;
}

// The edge among `of`'s edges similar to `like` (same class) and nearest to it, below the search
// radius; 0 when none.
int NearestSimilarEdge(int of, int like) {
  TAG_LIST edges;
  if (!of || !query_topology(of, TWEdgeClass, &edges)) return 0;
  int best = 0;
  double nearest = kNearestBound;
  for (int e : edges.to_vector()) {
    if (!TWSMAreEdgeCurvesSimilar(like, e, 1)) continue;
    const double d = TWGetMinimumDistance(like, e);
    if (d >= 0 && d < nearest) {
      nearest = d;
      best = e;
    }
  }
  return best;
}

QZ_class_t SurfaceClass(int face) {
  int surface = 0;
  QZ_class_t klass = 0;
  return QZ_FACE_ask_surf(face, &surface) || QZ_ENTITY_ask_class(surface, &klass) ? 0 : klass;
}

// The read-back arrays of a spline record, released with this owner.
struct SplineArrays {
  explicit SplineArrays(const QZ_BCURVE_sf_t &sf) : vertex(sf.vertex), knot(sf.knot), knotMult(sf.knot_mult) {}
  TWKernelArray<double> vertex, knot;
  TWKernelArray<int> knotMult;
};

// The new curve of an edge whose end at `from` moves to `to`: a line from the far end, or the
// spline form with each control point shifted by its share of the move. 0 when it cannot be made.
int RefitCurve(int curve, QZ_class_t klass, const TWPoint3 &from, const TWPoint3 &to, const TWPoint3 &farEnd) {
  if (klass == QZ_CLASS_line) {
    const QZ_LINE_sf_t sf{{TWToKernel(farEnd), TWToKernel(Along(to - farEnd))}};
    QZ_tag_t line = 0;
    return QZ_LINE_create(&sf, &line) ? 0 : line;
  }
  int spline = curve;
  bool made = false;
  if (klass != QZ_CLASS_bcurve) {
    QZ_INTERVAL_t interval;
    QZ_logical_t exact = QZ_LOGICAL_false;
    if (QZ_CURVE_ask_interval(curve, &interval) || QZ_CURVE_make_bcurve(curve, &interval, QZ_LOGICAL_true, QZ_LOGICAL_true, tw::kPointTolerance, &spline,
                             &exact))
      return 0;
    made = true;
  }
  QZ_BCURVE_sf_t sf{};
  const QZ_error_t asked = QZ_BCURVE_ask(spline, &sf);
  const SplineArrays arrays(sf);
  if (made) DeleteEntity(&spline);
  if (asked) return 0;
  int fresh = 0;
  const int m = sf.n_vertices, dim = sf.vertex_dim;
  if (m >= 3) {
    // Control point k (counted from the far end) takes k / (m - 1) of the move.
    const TWPoint3 first = TWPointFrom(sf.vertex);
    double move[3];
    TWWrite(to - from, move);
    const bool nearIsFirst = TWDistance(first, from) < TWDistance(first, farEnd);
    for (int i = 0; i < m; ++i) {
      const int k = nearIsFirst ? m - 1 - i : i;
      const double share = static_cast<double>(k) / (m - 1), w = dim == 4 ? sf.vertex[i * dim + 3] : 1;
      for (int c = 0; c < 3; ++c) sf.vertex[i * dim + c] += share * move[c] * w;
    }
    if (QZ_BCURVE_create(&sf, &fresh)) fresh = 0;
  }
  return fresh;
}

}  // namespace

int TWSMRefitEdgeAfterExtension(int face, int edge, TWTagPairArray *pairs) {
  const int at = pairs ? TWPairArrayFindBySecond(pairs, edge) : -1;
  if (at < 0) return 0;
  const int fe = pairs->data[at].first;
  TAG_LIST around;
  if (!query_topology(fe, TWEdgeClass, &around)) return 0;
  const std::vector<int> listed = around.to_vector();
  const int mE = MoldEdgeBeside(listed, face, 0);
  int nE = 0;
  for (int e : listed)
    if (e != mE && TWSMIsFaceOfEntity(e, face)) {
      nE = e;
      break;
    }
  if (!mE || !nE) return 1;
  TWPoint3 a, b;
  if (!TWSMGetEdgeVertexPoints(mE, &a, &b)) return 0;
  const TWPoint3 A = a;
  const TWVector3 u = Along(b - A);
  const int F2 = TWSMGetOtherFaceOfEdge(mE, face), beyond = TWSMGetOtherFaceOfEdge(nE, face);
  TWVector3 n;
  if (!F2 || !beyond || !TWGetFaceUnitNormal(F2, A, &n)) return 0;
  // The corner sought lies on the mold edge's line straight along F2's normal from a vertex of
  // the face beyond nE.
  TAG_LIST vertices;
  if (!query_topology(beyond, TWVertexClass, &vertices)) return 0;
  bool found = false;
  TWPoint3 corner{};
  for (int v : vertices.to_vector()) {
    const TWPoint3 X = PointOf(v);
    double foot[3];
    TWProjectPointOntoLine(X, A, u, foot);  // the foot is all
    const TWPoint3 F = TWPointFrom(foot);
    // a vertex straight across the mold line from its foot
    if (TWDistance(F, X) > 0 && std::fabs(1 - TWDot(Along(F - X), n)) < tw::kLinearTolerance) {
      corner = F;
      found = true;
      break;
    }
  }
  if (!found) return 1;
  int layer = 0, folding = F2;
  if (TWSMGetSMLayer(F2, &layer) < 0 || layer != 1)
    if (TWSMFindCorrespondingFaceOnOtherLayer(F2, &folding) < 0 || !folding) return 0;
  TWTmat fold;
  if (TWSMGetSMFoldMat(folding, &fold) < 0) return 0;
  const TWPoint3 target = TWMathTransformPoint(fold, corner);

  const int bn = BodyEdgeOf(pairs, nE), bm = BodyEdgeOf(pairs, mE);
  int V = 0;
  if (!bn || !bm || !TWFindVertexSharedByEdges(bn, bm, &V) || !V) return 1;
  const TWPoint3 from = PointOf(V);
  // a corner closer than this to its target stays
  if (TWDistance(target, from) < tw::kPointTolerance) return 1;
  int curve = 0;
  QZ_class_t klass = 0;
  QZ_tag_t ends[2] = {0, 0};
  if (QZ_EDGE_ask_curve(bn, &curve) || QZ_ENTITY_ask_class(curve, &klass) || QZ_EDGE_ask_vertices(bn, ends)) return 0;
  if (klass == QZ_CLASS_bcurve) {
    QZ_BCURVE_sf_t sf{};
    if (QZ_BCURVE_ask(curve, &sf)) return 0;
    const SplineArrays arrays(sf);
    if (sf.n_vertices < 3) return 1;
  }
  const TWPoint3 farEnd = PointOf(ends[0] == V ? ends[1] : ends[0]);
  QZ_tag_t fresh = RefitCurve(curve, klass, from, target, farEnd);
  QZ_tag_t point = NewPoint(target);
  const QZ_tag_t detach[2] = {bn, V};
  QZ_tag_t vertex = V, refitted = bn;
  if (!fresh || !point || QZ_TOPOL_detach_geom(2, detach) || QZ_VERTEX_attach_points(1, &vertex, &point) ||
      QZ_EDGE_attach_curves(1, &refitted, &fresh)) {
    DeleteEntity(&fresh);
    DeleteEntity(&point);
    return 0;
  }
  return 1;
}

int TWSMIsTaperedChamferConfirmed(int face, int edge, double r1, double r2, int *flag) {
  *flag = 0;
  int surface = 0, curve = 0;
  QZ_class_t faceClass = 0, curveClass = 0;
  if (QZ_FACE_ask_surf(face, &surface) || QZ_ENTITY_ask_class(surface, &faceClass) || QZ_EDGE_ask_curve(edge, &curve) ||
      QZ_ENTITY_ask_class(curve, &curveClass))
    return 0;
  if ((faceClass != QZ_CLASS_plane && faceClass != QZ_CLASS_cyl) || curveClass == QZ_CLASS_line ||
      (curveClass == QZ_CLASS_circle && faceClass == QZ_CLASS_cyl))
    return 1;
  TAG_LIST around;
  if (!query_topology(edge, TWEdgeClass, &around)) return 0;
  const std::vector<int> listed = around.to_vector();
  int mold[2] = {MoldEdgeBeside(listed, face, 0), 0};
  mold[1] = mold[0] ? MoldEdgeBeside(listed, face, mold[0]) : 0;
  if (!mold[1]) return 1;
  int square = 0;
  for (int j = 0; j < 2; ++j) {
    int v = 0;
    double t0[3], t1[3];
    if (!TWFindVertexSharedByEdges(edge, mold[j], &v) || !v ||
        TWSMGetEdgeTangentAwayFromVertex(edge, v, t0) || TWSMGetEdgeTangentAwayFromVertex(mold[j], v, t1))
      return 0;
    if (std::fabs(TWDot(TWUnit(TWVectorFrom(t0)), TWUnit(TWVectorFrom(t1)))) < tw::kPointTolerance) ++square;
  }
  if (square == 2) return 1;
  // Both neighbours across the mold edges must show the same tapered bevel next to the edge.
  for (int m : mold) {
    const int G = TWSMGetOtherFaceOfEdge(m, face);
    Analysed a;
    if (!G || !a.Read(G)) return 0;
    bool shown = false;
    for (int k = 0; k < a.count && !shown; ++k) {
      const double d = a.distances[k], theta = a.angles[k];
      shown = std::find(listed.begin(), listed.end(), a.edges[k]) != listed.end() && std::fabs(d - r1) < tw::kPointTolerance &&
              theta > tw::kPointTolerance && std::fabs(r2 * std::tan(theta) - d) < tw::kPointTolerance;
    }
    if (!shown) return 1;
  }
  *flag = 1;
  return 1;
}

int TWSMRefoldEdgeCurveIntoBend(TWSMRefoldEdgeRecord *record) {
  if (!record) return 0;
  record->curve = 0;
  const int F = record->flatFace, P = record->bendFace;
  int twin = 0;
  if (TWSMFindCorrespondingFaceOnOtherLayer(F, &twin) < 0 || !twin) return 0;
  const double T = TWGetMinimumDistance(F, twin);
  double R = 0, K = 0, angle = 0;
  int props = 0, kind = 0;
  if (!(T > 0) || !TWSMGetBendParams(F, &R, &K, &angle, &props, &kind)) return 0;
  const double rho = (props & TWSMFABPropInner) ? R + K * T : R - (1 - K) * T;
  int sheet = 0, transform = 0, inverse = 0, cylinder = 0, lift = 0, drop = 0, refolded = 0, lowered = 0;
  const auto finish = [&](int result) {
    for (int *e : {&sheet, &transform, &inverse, &cylinder, &lift, &drop, &refolded, &lowered}) DeleteEntity(e);
    return result;
  };
  if (QZ_FACE_make_sheet_body(1, &F, &sheet)) return finish(0);
  TAG_LIST sheetEdges, bendEdges;
  if (!query_topology(sheet, TWEdgeClass, &sheetEdges) || !query_topology(P, TWEdgeClass, &bendEdges)) return finish(0);
  int copy = 0, stationary = 0;
  for (int s : sheetEdges.to_vector())
    if (!copy && TWSMAreEdgesIdentical(s, record->edge)) copy = s;
  // The edge where the bend face meets the flat face: a line of the bend face on a line of the sheet.
  for (int b : bendEdges.to_vector()) {
    if (stationary || !TWVYIsLinearEdge(b)) continue;
    for (int s : sheetEdges.to_vector())
      if (TWVYIsLinearEdge(s) && TWSMAreLinearEdgesParallel(b, s) && TWGetMinimumDistance(b, s) < tw::kLinearTolerance) {
        stationary = b;
        break;
      }
  }
  if (!copy || !stationary ||
      !TWSMGetEdgeFrameTransform(P, stationary, (props & TWSMFABPropInner) ? 1 : 0, &transform, &inverse) ||
      QZ_BODY_transform(sheet, transform, tw::kPointTolerance))
    return finish(0);
  // In the edge's frame the bend axis runs along y at -R on z; the refold wants it on y.
  const QZ_CYL_sf_t form{{{{0, 0, 0}}, {{0, 1, 0}}, {{0, 0, -1}}}, R};
  const QZ_VECTOR_t down{{0, 0, -R}};
  double interval[2] = {0, 0};
  int flatType = 0, refoldedKind = 0;
  PartOutcome step;
  if (QZ_CYL_create(&form, &cylinder) || QZ_TRANSF_create_translation(&down, &drop) ||
      !TWSMRefoldEdge(&step, copy, cylinder, R, rho, angle, T, &refolded, interval, &flatType, &refoldedKind)
           .Success() ||
      QZ_GEOM_transform(refolded, drop, tw::kPointTolerance, &lowered) ||
      QZ_GEOM_transform(lowered, inverse, tw::kPointTolerance, &record->curve))
    return finish(0);
  record->interval[0] = interval[0];
  record->interval[1] = interval[1];
  return finish(1);
}

int TWSMCutTaperedChamfer(int face, int edge, double secondRange, int target, int namingValue1, int namingValue2,
                          TWTagPairArray *pairs) {
  int c = BodyEdgeOf(pairs, edge);
  if (!c) {
    int twin = 0;
    if (TWSMFindCorrespondingFaceOnOtherLayer(face, &twin) < 0) return 0;
    c = BodyEdgeOf(pairs, NearestSimilarEdge(twin, edge));
  }
  if (c && !TWSMIsFaceOfEntity(c, target)) c = NearestSimilarEdge(target, c);
  if (!c || SurfaceClass(face) != QZ_CLASS_plane || SurfaceClass(target) != QZ_CLASS_cyl) return 0;
  int BF = 0, BP = 0;
  if (QZ_FACE_ask_body(face, &BF) || QZ_FACE_ask_body(target, &BP)) return 0;
  TWSMRefoldEdgeRecord refold{face, edge, target, 0, {0, 0}};
  int offset = 0, beside = 0, wires[2] = {0, 0}, loft = 0;
  CTWResultRecord<QZ_imprint_r_t, QZ_imprint_r_f> imprint;
  const auto finish = [&](int result) {
    for (int *e : {&refold.curve, &offset, &beside, &wires[0], &wires[1], &loft}) DeleteEntity(e);
    return result;
  };
  if (!TWSMRefoldEdgeCurveIntoBend(&refold)) return finish(0);
  const int side = TWSMGetOtherFaceOfEdge(c, target);
  if (!side || QZ_FACE_make_sheet_body(1, &target, &offset) ||
      QZ_BODY_offset(offset, -secondRange, tw::kLinearTolerance, QZ_LOGICAL_false) ||
      QZ_FACE_make_sheet_body(1, &side, &beside))
    return finish(0);
  QZ_BODY_imprint_o_t options{3, QZ_LOGICAL_false, QZ_LOGICAL_false, nullptr, {0, 0, 0, 0}};
  if (QZ_BODY_imprint_body(beside, offset, &options, imprint.Out()) || imprint->n_target_edges != 1) return finish(0);
  int offsetCurve = 0;
  QZ_INTERVAL_t offsetInterval;
  QZ_VECTOR_t ends[2];
  QZ_class_t klass = 0;
  QZ_logical_t sense = QZ_LOGICAL_true;
  if (QZ_EDGE_ask_geometry(imprint->target_edges[0], QZ_LOGICAL_true, &offsetCurve, &klass, ends, &offsetInterval,
                           &sense))
    return finish(0);
  const QZ_INTERVAL_t refoldInterval{refold.interval[0], refold.interval[1]};
  if (QZ_CURVE_make_wire_body(1, &refold.curve, &refoldInterval, &wires[0]) ||
      QZ_CURVE_make_wire_body(1, &offsetCurve, &offsetInterval, &wires[1]))
    return finish(0);
  // Each wire starts at the end of the second that lies nearer the first wire's start.
  QZ_VECTOR_t start[1];
  TAG_LIST firstEnds, secondEnds;
  if (QZ_CURVE_eval(refold.curve, refold.interval[0], 0, start) ||
      !query_topology(wires[0], TWVertexClass, &firstEnds) || !query_topology(wires[1], TWVertexClass, &secondEnds) ||
      firstEnds.valid_count() != 2 || secondEnds.valid_count() != 2)
    return finish(0);
  const TWPoint3 S = TWPointFrom(start[0]);
  QZ_tag_t starts[2] = {firstEnds[0], secondEnds[0]};
  if (TWDistance(PointOf(firstEnds[1]), S) < TWDistance(PointOf(firstEnds[0]), S)) starts[0] = firstEnds[1];
  if (TWDistance(PointOf(secondEnds[1]), S) < TWDistance(PointOf(secondEnds[0]), S)) starts[1] = secondEnds[1];
  QZ_BODY_make_lofted_body_o_t loftOptions{};
  loftOptions.o_t_version = 15;
  loftOptions.periodic = QZ_PARAM_periodic_no_c;
  loftOptions.start_derivative = loftOptions.end_derivative = 21531;
  loftOptions.start_clamp = loftOptions.end_clamp = 21540;
  loftOptions.topology_form = 21831;
  loftOptions.update = 22520;
  loftOptions.version_token = 22770;
  loftOptions.token = 23020;
  loftOptions.tolerance = tw::kLinearTolerance;
  QZ_error_t made = QZ_ERROR_no_errors;
  {
    CTWResultRecord<QZ_BODY_lofted_r_t, QZ_BODY_lofted_r_f> lofted;  // the body is ours once read
    made = QZ_BODY_make_lofted_body(2, wires, starts, &loftOptions, lofted.Out());
    loft = lofted->body;
  }
  if (made || !loft) return finish(0);
  int loftFace = 0;
  double mid[3];
  TWVector3 nLoft, nP;
  if (QZ_BODY_ask_first_face(loft, &loftFace) || !loftFace || TWSMGetEdgeMidPoint(c, mid) ||
      !TWGetFaceUnitNormal(loftFace, TWPointFrom(mid), &nLoft) || !TWGetFaceUnitNormal(target, TWPointFrom(mid), &nP))
    return finish(0);
  if (TWDot(nLoft, nP) < 0 && QZ_BODY_reverse_orientation(loft)) return finish(0);
  const int old = TWSMGetOtherFaceOfEdge(edge, face);
  if (!old || KrMRelateFaceMonikers(namingValue2, loftFace, old, namingValue1, 0, BF)) return finish(0);
  QZ_BODY_section_o_t section{.o_t_version = 4,
                              .fence = QZ_section_keep_back_c,
                              .prune_front = QZ_LOGICAL_false,
                              .prune_back = QZ_LOGICAL_false,
                              .merge_imprinted = QZ_LOGICAL_true,
                              .check_fa = 0,
                              .tolerance = 0,
                              .max_tol = 0,
                              .tracking = QZ_LOGICAL_false,
                              .reserved = QZ_LOGICAL_false};
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_section_r_t, QZ_section_r_f> cut;
  const QZ_error_t sectioned = QZ_BODY_section_with_sheet_2(BP, loft, &section, tracking.Out(), cut.Out());
  return finish(sectioned == QZ_ERROR_no_errors && cut->status == QZ_section_result_success_c ? 1 : 0);
}

namespace {

// A face across one of the edges of `of` (no layer face) that also borders `to` along an edge
// similar to `like`; 0 when none.
int NeighbourBordering(int of, int to, int like, int sameClass) {
  TAG_LIST around;
  if (!of || !query_topology(of, TWFaceClass, &around)) return 0;
  for (int h : around.to_vector()) {
    if (TWSMHasSMLayerFaceAttribute(h, nullptr)) continue;
    const int common = CommonEdge(h, to);
    if (common && TWSMAreEdgeCurvesSimilar(common, like, sameClass)) return h;
  }
  return 0;
}

// The body edge on Q standing for the edge g of the other layer's face O; 0 when none is found.
int OtherLayerBodyEdge(int g, int O, int F, int P, int Q, int sameClass, const TWTagPairArray *pairs) {
  int V = 0;
  if (!TWSMFindMatchingNeighbourFace(g, O, &V) || !V) V = TWSMGetOtherFaceOfEdge(g, O);
  if (!V) return 0;
  if (const int common = CommonEdge(F, V)) {
    const int b = BodyEdgeOf(pairs, common);
    const int X = b ? TWSMGetOtherFaceOfEdge(b, P) : 0;
    if (!X) return 0;
    if (const int direct = CommonEdge(X, Q)) return direct;
    return CommonEdge(NeighbourBordering(X, Q, b, sameClass), Q);
  }
  const int H = NeighbourBordering(V, F, g, sameClass);
  const int b = H ? BodyEdgeOf(pairs, CommonEdge(H, F)) : 0;
  const int X = b ? TWSMGetOtherFaceOfEdge(b, P) : 0;
  return X ? CommonEdge(NeighbourBordering(X, Q, b, 0), Q) : 0;
}

// The blends the kernel made on the body: {blend face, the edge it replaced}. 0, 50 when the
// kernel cannot make them, or 0x80004005.
int FixBlends(int body, std::vector<std::pair<int, int>> *made) {
  int n = 0, fault = 0;
  QZ_tag_t faultEdge = 0, faultTopol = 0;
  TWKernelArray<QZ_tag_t> blends, topols;
  QZ_FACE_array_t *unders = nullptr;
  const QZ_error_t err =
      QZ_BODY_fix_blends(body, nullptr, &n, blends.out(), &unders, topols.out(), &fault, &faultEdge, &faultTopol);
  TWDropFaceArrays(n, unders);
  if (err == kBlendsNotFixedByKernel || (err == QZ_ERROR_no_errors && fault != QZ_blend_fault_no_fault_c))
    return kBlendsNotFixed;
  if (err) return TW_E_FAIL;
  for (int b = 0; b < n; ++b) made->emplace_back(blends[b], topols[b]);
  return TW_OK;
}

// Chamfers the edges with r1 on the reference face (when the ranges differ) and r2 on the other.
int SetChamfers(const std::vector<int> &edges, double r1, double r2, int reference, bool *blendsSet) {
  if (edges.empty()) return TW_OK;
  const std::vector<int> on(edges.size(), reference);
  QZ_blend_o_t options{};
  options.o_t_version = 1;
  options.tolerance = tw::kPointTolerance;
  int n = 0;
  TWKernelArray<QZ_tag_t> blended;
  if (QZ_EDGE_set_blend_chamfer(static_cast<int>(edges.size()), edges.data(), r1, r2,
                                std::fabs(r1 - r2) > tw::kPointTolerance ? on.data() : nullptr, &options, &n, blended.out()))
    return TW_E_FAIL;
  *blendsSet = *blendsSet || n > 0;
  return TW_OK;
}

// Fixes the blends set on the body and names each blend face after the face across the other
// layer's edge it stands for (local: {edge of O, body edge}). FixBlends' status, or 0x80004005.
int FixAndNameOtherLayerBlends(int body, int O, const TWTagPairArray &local, int namingValue1, int namingValue2,
                               int namingBody) {
  std::vector<std::pair<int, int>> made;
  if (const int status = FixBlends(body, &made); status != TW_OK) return status;
  for (const auto &[blend, under] : made)
    for (int i = 0; i < local.size; ++i) {
      if (local.data[i].second != under) continue;
      const int old = TWSMGetOtherFaceOfEdge(local.data[i].first, O);
      if (old && KrMRelateFaceMonikers(namingValue2, blend, old, namingValue1, 0, namingBody)) return TW_E_FAIL;
    }
  return TW_OK;
}

}  // namespace

void TWSMExtendChamferChain(int Q, const std::vector<int> &group, std::vector<int> *chamfer, TWTagPairArray *local) {
  if (chamfer->empty() || group.empty()) return;
  const int ends[2] = {chamfer->front(), chamfer->back()};
  const int groupEnds[2] = {group.front(), group.back()};
  for (int k = 0; k < 2; ++k) {
    TAG_LIST around;
    QZ_tag_t vertices[2] = {0, 0};
    if (!query_topology(ends[k], TWEdgeClass, &around) || QZ_EDGE_ask_vertices(ends[k], vertices)) continue;
    for (int h : around.to_vector()) {
      if (std::find(chamfer->begin(), chamfer->end(), h) != chamfer->end() || !TWSMIsFaceOfEntity(h, Q)) continue;
      int shared = 0;
      if (!TWFindVertexSharedByEdges(ends[k], h, &shared) || !shared) continue;
      double t1[3], t2[3];
      if (TWSMGetEdgeTangentAwayFromVertex(ends[k], shared, t1) || TWSMGetEdgeTangentAwayFromVertex(h, shared, t2))
        continue;
      // Running straight on from the chain's end: the tangents away from the vertex are opposite.
      if (std::fabs(TWDot(TWUnit(TWVectorFrom(t1)), TWUnit(TWVectorFrom(t2))) + 1) >= kStraightOn) continue;
      chamfer->push_back(h);
      if (local) local->Add(groupEnds[k], h);
      break;
    }
  }
}

int TWSMChamferFlatFaceBendEdges(int face, int namingValue1, int namingValue2, int *sheetSideFace,
                                 int *offsetSideFace, TWTagPairArray *pairs) {
  int props = 0;
  if (TWSMGetSMProps(face, &props) < 0) return TW_E_FAIL;
  const int P = sheetSideFace ? *sheetSideFace : 0, Q = offsetSideFace ? *offsetSideFace : 0;
  int BF = 0, BP = 0;
  if (face && QZ_FACE_ask_body(face, &BF)) return TW_E_FAIL;
  Analysed a;
  if (!a.Read(face)) return TW_E_FAIL;
  if (a.count > 0 && (!P || QZ_FACE_ask_body(P, &BP))) return TW_E_FAIL;
  if (a.count > 0 && pairs && pairs->size > 0 && Q && pairs->data[0].second &&
      TWSMIsFaceOfEntity(pairs->data[0].second, Q)) {
    for (int i = 0; i < pairs->size; ++i) {
      int &edge = pairs->data[i].second;
      const int U = edge ? TWSMGetOtherFaceOfEdge(edge, Q) : 0;
      if (!U) {
        edge = 0;
        continue;
      }
      if (TWSMFindCommonEdgeOfFaces(U, P, &edge) != TW_OK) return TW_E_FAIL;
    }
  }
  std::vector<int> across(pairs ? pairs->size : 0);
  for (size_t i = 0; i < across.size(); ++i)
    across[i] = pairs->data[i].second && P ? TWSMGetOtherFaceOfEdge(pairs->data[i].second, P) : 0;

  // A lone edge whose two ranges differ may be cut by a tapered sheet in place of the chamfer.
  const auto tapered = [&](int layerFace, int edge, double r1, double r2, int target) {
    int confirmed = 0;
    return TWSMIsTaperedChamferConfirmed(layerFace, edge, r1, r2, &confirmed) && confirmed &&
           TWSMCutTaperedChamfer(layerFace, edge, r2, target, namingValue1, namingValue2, pairs);
  };

  bool blendsSet = false;
  const int grouped = a.ForEachGroup([&](const std::vector<int> &group, double r1, double r2) -> int {
    if (group.size() == 1 && std::fabs(r1 - r2) > tw::kPointTolerance && tapered(face, group[0], r1, r2, P)) return TW_OK;
    std::vector<int> chamfer;
    for (int g : group) {
      const int H = BodyEdgeOf(pairs, g);
      if (!H) continue;
      chamfer.push_back(H);
      // A paired edge with no face across it from P is not an edge of the swept body's side: the
      // chamfers cannot be set as the flat face asks.
      const int I = TWSMGetOtherFaceOfEdge(H, P);
      if (!I) return TW_E_FAIL;
      int V = 0;
      if (!TWSMFindMatchingNeighbourFace(g, face, &V)) return TW_E_FAIL;
      if (V && KrMHasMoniker(V) && KrMRelateFaceMonikers(namingValue2, I, V, namingValue1, 0, BF))
        return TW_E_FAIL;
    }
    return SetChamfers(chamfer, r1, r2, P, &blendsSet);
  });
  if (grouped != TW_OK) return grouped;
  if (blendsSet) {
    std::vector<std::pair<int, int>> made;
    if (const int status = FixBlends(BP, &made); status != TW_OK) return status;
    for (const auto &[blend, under] : made)
      for (int i = 0; pairs && i < pairs->size; ++i)
        if (pairs->data[i].second == under) pairs->data[i].second = CommonEdge(P, blend);
    for (int i = 0; pairs && i < pairs->size; ++i) {
      int &edge = pairs->data[i].second;
      QZ_logical_t alive = QZ_LOGICAL_false;
      // The blends replaced some edges: those are gone, not merely off the face.
      if (edge && QZ_ENTITY_is(edge, &alive) == QZ_ERROR_no_errors && alive && TWSMIsFaceOfEntity(edge, P)) continue;
      if (across[i] && TWSMIsFaceOfEntity(across[i], P)) edge = CommonEdge(P, across[i]);
    }
  }

  // The other layer: its bevels are found on Q through the faces the first layer's pairs reach.
  int O = 0;
  if (const int status = TWSMFindCorrespondingFaceOnOtherLayer(face, &O); status < 0) return status;
  if (!O) return TW_OK;
  Analysed b;
  if (!b.Read(O)) return TW_E_FAIL;
  if (b.count == 0) return TW_OK;
  if (!P || !Q || (!BP && QZ_FACE_ask_body(P, &BP))) return TW_E_FAIL;
  const int sameClass = (props & kTinyEdgeProp) ? 0 : 1;
  TWTagPairArray local;
  blendsSet = false;
  const int otherGrouped = b.ForEachGroup([&](const std::vector<int> &group, double r1, double r2) -> int {
    if (group.size() == 1 && std::fabs(r1 - r2) > tw::kPointTolerance && tapered(O, group[0], r1, r2, Q)) return TW_OK;
    std::vector<int> chamfer;
    for (int g : group) {
      const int H = OtherLayerBodyEdge(g, O, face, P, Q, sameClass, pairs);
      if (!H || !TWSMIsFaceOfEntity(H, Q)) continue;
      chamfer.push_back(H);
      local.Add(g, H);
    }
    if (chamfer.size() < group.size() && group.size() > 3 && chamfer.size() > 2)
      TWSMExtendChamferChain(Q, group, &chamfer, &local);
    return SetChamfers(chamfer, r1, r2, Q, &blendsSet);
  });
  if (otherGrouped != TW_OK) return otherGrouped;
  if (!blendsSet) return TW_OK;
  return FixAndNameOtherLayerBlends(BP, O, local, namingValue1, namingValue2, BF);
}

int TWSMChamferCutRimEdges(int O, const TWTagPairArray *rims, const TWVector3 &flatNormal, int namingValue1,
                           int namingValue2) {
  if (!rims || rims->size == 0) return TW_OK;
  Analysed a;
  if (!a.Read(O)) return TW_E_FAIL;
  if (a.count == 0) return TW_OK;
  int BF = 0, BP = 0;
  if (QZ_FACE_ask_body(O, &BF)) return TW_E_FAIL;
  const TWDirection3 n = TWUnit(flatNormal);
  TWTagPairArray local;
  bool blendsSet = false;
  const int grouped = a.ForEachGroup([&](const std::vector<int> &group, double r1, double r2) -> int {
    for (int g : group) {
      const int i = TWPairArrayFindByFirst(rims, g);
      if (i < 0) continue;
      // A rim the cut left no edge for would leave its wall square: the flat would be wrong.
      const int H = rims->data[i].second;
      if (!H) return TW_E_FAIL;
      TAG_LIST faces;
      double mid[3];
      if (!query_topology(H, TWFaceClass, &faces) || TWSMGetEdgeMidPoint(H, mid)) return TW_E_FAIL;
      // The range along the face goes on the face lying in the flat's cap, the other down the wall.
      int reference = 0;
      for (int f : faces.to_vector()) {
        TWVector3 m{};
        if (!TWGetFaceUnitNormal(f, TWPointFrom(mid), &m)) return TW_E_FAIL;
        if (std::fabs(std::fabs(TWDot(TWUnit(m), n)) - 1) < tw::kPointTolerance) reference = f;
      }
      if (!reference || (!BP && QZ_FACE_ask_body(reference, &BP))) return TW_E_FAIL;
      local.Add(g, H);
      if (SetChamfers({H}, r1, r2, reference, &blendsSet) != TW_OK) return TW_E_FAIL;
    }
    return TW_OK;
  });
  if (grouped != TW_OK) return grouped;
  if (!blendsSet) return TW_OK;
  return FixAndNameOtherLayerBlends(BP, O, local, namingValue1, namingValue2, BF) == TW_OK ? TW_OK : TW_E_FAIL;
}

bool TWSMGetEdgesSharedWithOtherLayer(int edge, TAG_LIST *edges) {
  if (!edge || !edges) return false;
  edges->purge();
  TAG_LIST faces;
  if (!query_topology(edge, TWFaceClass, &faces) || faces.valid_count() != 2) return false;
  const int a = faces[0], b = faces[1];
  const bool aSheet = TWSMHasSMFaceAttribute(a, nullptr) != 0;
  const bool bSheet = TWSMHasSMFaceAttribute(b, nullptr) != 0;
  if (aSheet == bSheet) return false;
  const int sheet = aSheet ? a : b, other = aSheet ? b : a;
  int twin = 0;
  if (TWSMFindCorrespondingFaceOnOtherLayer(sheet, &twin) != 0 || !twin) return false;
  return TWSMFindCommonEdgesBetweenEntities(other, twin, edges) == 0;
}

namespace {

bool AngleBetweenNormalsAt(int face, int neighbour, const TWPoint3 &at, double *angle) {
  const double p[3] = {at.x, at.y, at.z};
  double n[3], m[3];
  if (TWGetFaceNormalAtPosition(face, p, n) || TWGetFaceNormalAtPosition(neighbour, p, m)) return false;
  *angle = TWMathAngle(TWVectorFrom(n), TWVectorFrom(m));
  return true;
}

}  // namespace

int TWSMAnalyseSingleBendEdge(int face, int edge, double *angle, double *distance, double *length,
                              double *projectedLength) {
  if (!angle || !distance || !length || !projectedLength) return 0;
  const int neighbour = TWSMGetOtherFaceOfEdge(edge, face);
  TWPoint3 start, end;
  double mid[3];
  if (!neighbour || !TWSMGetEdgeVertexPoints(edge, &start, &end) || TWSMGetEdgeMidPoint(edge, mid)) return 0;
  const TWPoint3 middle = TWPointFrom(mid);
  double a[3];
  const TWPoint3 at[3] = {start, end, middle};
  for (int i = 0; i < 3; ++i)
    if (!AngleBetweenNormalsAt(face, neighbour, at[i], &a[i])) return 0;
  if (std::fabs(a[0] - a[1]) > tw::kMeasuredDirectionTolerance || std::fabs(a[0] - a[2]) > tw::kMeasuredDirectionTolerance) return 0;
  if (std::fabs(a[2] - tw::kPi / 2) < tw::kMeasuredDirectionTolerance) return 0;
  TAG_LIST neighbourEdges;
  if (!query_topology(neighbour, TWEdgeClass, &neighbourEdges)) return 0;
  for (int e : neighbourEdges.to_vector()) {
    if (!e || e == edge || !TWSMAreEdgeCurvesSimilar(edge, e, 1)) continue;
    int curve = 0;
    double nearest[3];
    if (QZ_EDGE_ask_curve(e, &curve) || !curve || TWGetClosestPointOnGeom(curve, mid[0], mid[1], mid[2], nearest))
      continue;
    const double d = TWDistance(TWPointFrom(nearest), middle);
    *angle = a[2];
    *distance = d;
    *length = 2 * d;
    *projectedLength = 2 * d * std::cos(a[2]);
    return 1;
  }
  return 0;
}
