/*
 * Puts constant or variable radius blends on edges through the kernel. For a variable round the
 * edges are sorted into chains, the given points are matched to each chain's edges, and vertices
 * without a radius get one interpolated by arc length along the chain. The kernel receives radii
 * and positions edge by edge once every chain is complete. KrMLocateVariableRadiusPoints resets
 * and fills the point records, so it has to run before KrMSetVariableRadiusAttributes when points
 * come from raw positions; KrMRoundFunction builds its own two points instead. A negative radius
 * in a record means not known yet, and a status of 0 means success.
 */
#include "surfacing/round_blends.h"

#include <qz/qz.h>
#include <qz/qz_boolean.h>
#include <qz/qz_range.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "base/common.h"
#include "base/kernel_array.h"
#include "diagnostics/kernel_call_names.h"
#include "diagnostics/services.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_blend.h"
#include "kernelaccess/scoped_kernel_state.h"

namespace {

// A position counts as not given when all three of its coordinates hold exactly this value; one
// differing coordinate is enough to make it a real point.
constexpr double kUnsetCoordinate = 1e30;
constexpr double kUnset = -1.0;
constexpr const char *kBlendSource = "PartBrep\\ROUND\\DEV\\SRC\\krmblends";

// A zero tag and a failed query both answer false, so callers treat an unreadable tag like one of
// another class.
bool IsOfClass(int tag, QZ_class_t wanted) {
  QZ_class_t klass = 0;
  return tag && QZ_ENTITY_ask_class(tag, &klass) == QZ_ERROR_no_errors && klass == wanted;
}

// A vertex of 0 stands for none, and two equal vertices for an edge that closes on itself. The
// status has to be looked at first, since a failed query can leave zeros that look like an edge
// without vertices.
std::array<int, 2> VerticesOf(int edge, int *status) {
  QZ_tag_t v[2] = {0, 0};
  *status = QZ_EDGE_ask_vertices(edge, v);
  return {v[0], v[1]};
}

TWPoint3 PositionOf(int vertex) {
  double xyz[3] = {0, 0, 0};
  (void)TWGetVertexPoint(vertex, xyz);  // a vertex of a live edge always has a position
  return TWPointFrom(xyz);
}

// The kernel-call label of a definition, cleared again however the call ends.
class FeatureNameScope {
 public:
  explicit FeatureNameScope(const char *name) { TWSetCurrentFeatureName(TWWideString(name)); }
  ~FeatureNameScope() { TWClearCurrentFeatureName(); }
  FeatureNameScope(const FeatureNameScope &) = delete;
  FeatureNameScope &operator=(const FeatureNameScope &) = delete;
};

void AddBlended(TWKernelArray<QZ_tag_t> &blended, int n, TAG_LIST *done) {
  for (int i = 0; done && i < n; ++i) done->add(blended[i]);
}

// ---- chains of a point-based round -----------------------------------------------------------

// The edge's curve, its interval, its length and the curve's start position.
struct EdgeCurve {
  QZ_tag_t curve = 0;
  QZ_INTERVAL_t interval{};
  TWPoint3 curveStart{};
  double length = 0;
};

// The length is measured over the edge's own interval, not the whole curve. The start position is
// kept so that FillEdge can tell whether the chain follows the curve or runs against it.
int AskEdgeCurve(int edge, EdgeCurve *out) {
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2]{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  int status = QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &out->curve, &klass, ends, &out->interval, &sense);
  if (status == QZ_ERROR_no_errors && !out->curve) {
    // An edge without a curve of its own is read through its first fin.
    QZ_tag_t fin = 0;
    status = QZ_EDGE_ask_first_fin(edge, &fin);
    if (!status) status = QZ_FIN_ask_geometry(fin, QZ_LOGICAL_true, &out->curve, &klass, ends, &out->interval, &sense);
  }
  if (status) return status;
  if (!out->curve) return kKrMRoundInternalFailure;
  out->curveStart = TWPointFrom(ends[0]);
  return QZ_CURVE_find_length(out->curve, &out->interval, &out->length);
}

struct ChainEdge {
  KrMVariableEdgeRecord record;
  EdgeCurve curve;
  bool alongCurve = true;  // the chain runs along the edge's curve
};
struct Chain {
  std::vector<ChainEdge> edges;
  bool closed = false;
};

// The vertices met by exactly one of the edges, in the order the edges list them.
std::vector<int> EndVertices(const std::vector<int> &edges, int *status) {
  std::vector<int> order;
  // Runs parallel to order: count[i] belongs to order[i]. For edges A-B and B-C the counts become
  // A 1, B 2, C 1, so A and C are the ends. A vertex where three edges meet counts 3 and is no end
  // either.
  std::vector<int> count;
  for (int e : edges) {
    for (int v : VerticesOf(e, status)) {
      if (*status) return {};
      if (!v) continue;
      const auto it = std::find(order.begin(), order.end(), v);
      if (it == order.end()) {
        order.push_back(v);
        count.push_back(1);
      } else {
        ++count[static_cast<std::size_t>(it - order.begin())];
      }
    }
    // A closed edge meets its vertex twice; counted so, it ends nothing.
  }
  std::vector<int> ends;
  for (std::size_t i = 0; i < order.size(); ++i)
    if (count[i] == 1) ends.push_back(order[i]);
  return ends;
}

// The first edge of the list at the vertex.
int KrMFindListedEdgeAtVertex(const std::vector<int> &edges, int vertex, int *status) {
  // 0 comes back both when no edge matches and when a query fails, so the caller must check the
  // status to tell them apart. Where several edges meet, list order decides.
  for (int e : edges) {
    const std::array<int, 2> v = VerticesOf(e, status);
    if (*status) return 0;
    if (v[0] == vertex || v[1] == vertex) return e;
  }
  return 0;
}

// The vertices are given in the direction the chain runs, which may be opposite to the edge's own
// order. Everything stored at start and end later follows the chain's direction.
ChainEdge StartRecord(int edge, int from, int to) {
  ChainEdge c;
  c.record.edge = edge;
  TWInitVariableRadiusPoint(&c.record.start);
  TWInitVariableRadiusPoint(&c.record.end);
  c.record.start.vertex = from;
  c.record.end.vertex = to;
  return c;
}

// The vertex of a closed chain where it starts: the first edge's vertex at which a given point
// lies (its start vertex first), else the first edge's start vertex.
int ClosedChainStart(const std::vector<int> &edges, int nPoints, const KrMRoundPointInput *points, int *status) {
  for (int e : edges) {
    const std::array<int, 2> v = VerticesOf(e, status);
    if (*status) return 0;
    for (int vertex : v)
      for (int i = 0; vertex && i < nPoints; ++i)
        if (points[i].given && KrMIsPointAtVertex(points[i].edgePosition, vertex)) return vertex;
  }
  return edges.empty() ? 0 : VerticesOf(edges.front(), status)[0];
}

// Takes the next chain out of the remaining edges.
int KrMGetNextRoundChain(std::vector<int> *remaining, int nPoints, const KrMRoundPointInput *points, Chain *chain) {
  // The list must not be empty. Ends are sought over all remaining edges, so open chains are taken
  // out before closed ones; a chain is marked closed only when no vertex is met exactly once.
  int status = 0;
  const std::vector<int> ends = EndVertices(*remaining, &status);
  if (status) return status;
  int start = 0;
  if (!ends.empty()) {
    start = ends.front();
  } else {
    const int first = remaining->front();
    const std::array<int, 2> v = VerticesOf(first, &status);
    if (status) return status;
    chain->closed = true;
    // An edge without vertices, or with one vertex at both ends, cannot be walked from vertex to
    // vertex, so it becomes a chain of its own.
    const bool aloneClosed = !v[0] || v[0] == v[1];
    if (aloneClosed) {
      chain->edges.push_back(StartRecord(first, v[0], v[1]));
      remaining->erase(remaining->begin());
      return 0;
    }
    start = ClosedChainStart(*remaining, nPoints, points, &status);
    if (status) return status;
  }
  // Walks from vertex to vertex and removes each edge it uses, so the walk must end. For the list
  // B-C, A-B the ends are C and A in that order: the chain starts at C, takes B-C from C to B,
  // then A-B from B to A. At a branch the first listed edge is followed and the others stay for
  // later chains.
  for (int at = start;;) {
    const int e = KrMFindListedEdgeAtVertex(*remaining, at, &status);
    if (status) return status;
    if (!e) break;
    const std::array<int, 2> v = VerticesOf(e, &status);
    if (status) return status;
    const int other = v[0] == at ? v[1] : v[0];
    chain->edges.push_back(StartRecord(e, at, other));
    remaining->erase(std::find(remaining->begin(), remaining->end(), e));
    at = other;
  }
  // An empty chain has to be an error: nothing would have been removed from the list, and the
  // caller's loop over the remaining edges would never finish.
  return chain->edges.empty() ? kKrMRoundInternalFailure : 0;
}

// Arc length along the chain's way over the edge from its start to the curve parameter.
double ArcTo(const ChainEdge &c, double parameter) {
  // The kernel measures from the low end of the interval, so an edge run against its curve needs
  // the complement. On an edge of length 10, a point 3 from the curve's start lies at arc 3 along
  // the curve and at arc 7 against it.
  const double lo = c.curve.interval.value[0], hi = c.curve.interval.value[1];
  const double t = std::clamp(parameter, std::min(lo, hi), std::max(lo, hi));
  const QZ_INTERVAL_t part{{lo, t}};
  double fromLow = 0;
  if (t > lo && QZ_CURVE_find_length(c.curve.curve, &part, &fromLow) != QZ_ERROR_no_errors) return kUnset;
  return c.alongCurve ? fromLow : c.curve.length - fromLow;
}

// Where a given point lies on the chain's edge: at its start, at its end or inside.
enum class PointPlace { none, start, end, inside };
PointPlace KrMLocatePointOnEdge(const ChainEdge &c, const TWPoint3 &p, double *parameter) {
  const KrMVariableEdgeRecord &r = c.record;
  // The vertices are tried before the edge, so that a point within a vertex's tolerance sets that
  // vertex's radius instead of becoming an interior point right beside it. With a single vertex,
  // start and end cannot be told apart; such a point is reported as start, after the range query
  // has confirmed it.
  const bool twoVertices = r.start.vertex && r.end.vertex && r.start.vertex != r.end.vertex;
  if (twoVertices && KrMIsPointAtVertex(p, r.start.vertex)) return PointPlace::start;
  if (twoVertices && KrMIsPointAtVertex(p, r.end.vertex)) return PointPlace::end;
  const QZ_VECTOR_t at = TWToKernel(p);
  TWKernelArray<QZ_range_r_t> ranges;
  int n = 0;
  if (QZ_TOPOL_range_local_vector(r.edge, &at, nullptr, &n, ranges.out()) != QZ_ERROR_no_errors) return PointPlace::none;
  for (int i = 0; i < n; ++i) {
    // Stopping here relies on the ranges coming nearest first. Hits on another entity than the
    // edge are skipped, because the parameter read below must be one of the edge itself.
    if (ranges[i].distance > tw::kPointTolerance) break;
    if (ranges[i].end[0].entity != r.edge) continue;
    *parameter = ranges[i].end[0].parameters[0];
    if (!twoVertices && r.start.vertex && KrMIsPointAtVertex(p, r.start.vertex)) return PointPlace::start;
    return PointPlace::inside;
  }
  return PointPlace::none;
}

int FillEdge(ChainEdge *c, int nPoints, const KrMRoundPointInput *points, int *located) {
  KrMVariableEdgeRecord &r = c->record;
  int status = AskEdgeCurve(r.edge, &c->curve);
  if (status) return status;
  r.length = c->curve.length;
  if (r.start.vertex) r.start.position = PositionOf(r.start.vertex);
  if (r.end.vertex) r.end.position = PositionOf(r.end.vertex);
  // The direction is found by comparing positions: if the chain's start vertex does not lie at the
  // curve's start, the chain runs against the curve. Without a vertex the curve's direction is
  // taken. This must be settled before the points are located, because ArcTo depends on it.
  c->alongCurve = !r.start.vertex || TWDistance(r.start.position, c->curve.curveStart) <= tw::kPointTolerance;
  // Arc lengths in a record count from the start of its own edge; KnownRadii adds the lengths of
  // the edges before it to get positions along the chain.
  r.start.arcLength = 0;
  r.end.arcLength = r.length;
  for (int i = 0; i < nPoints; ++i) {
    if (!points[i].given) continue;
    double parameter = kUnset;
    // A point at a vertex shared by two edges is found on both, which gives the end of one record
    // and the start of the next the same radius.
    switch (KrMLocatePointOnEdge(*c, points[i].edgePosition, &parameter)) {
      case PointPlace::none:
        continue;
      case PointPlace::start:
        r.start.radius = points[i].radius;
        break;
      case PointPlace::end:
        r.end.radius = points[i].radius;
        break;
      case PointPlace::inside: {
        const KrMEdgeRadiusPoint inner{.vertex = 0,
                                       .parameter = parameter,
                                       .position = points[i].edgePosition,
                                       .radius = points[i].radius,
                                       .arcLength = ArcTo(*c, parameter)};
        if (r.interior.Add(inner) < 0) return TW_E_OUTOFMEMORY;
        break;
      }
    }
    ++*located;
  }
  return 0;
}

// Radii known along the chain, by arc length from its start. Only vertices lack a radius, and a
// vertex ends its edges: of an edge's interior points only the two nearest its ends can be the
// nearest known radius to one.
struct Sample {
  double at;
  double radius;
};
// Positions run from 0 at the chain's start to total at its end. A shared vertex with a known
// radius yields two samples at the same position, and the stable sort keeps them in chain order.
std::vector<Sample> KnownRadii(const Chain &chain, double *total) {
  std::vector<Sample> known;
  double offset = 0;
  for (const ChainEdge &c : chain.edges) {
    const KrMVariableEdgeRecord &r = c.record;
    if (r.start.radius >= 0) known.push_back({offset, r.start.radius});
    const int first = KrMFindExtremeArcPoint(r, false), last = KrMFindExtremeArcPoint(r, true);
    if (first >= 0) known.push_back({offset + r.interior.data[first].arcLength, r.interior.data[first].radius});
    // A single interior point is both the smallest and the largest, and must not be listed twice.
    if (last >= 0 && last != first)
      known.push_back({offset + r.interior.data[last].arcLength, r.interior.data[last].radius});
    if (r.end.radius >= 0) known.push_back({offset + r.length, r.end.radius});
    offset += r.length;
  }
  *total = offset;
  std::stable_sort(known.begin(), known.end(), [](const Sample &a, const Sample &b) { return a.at < b.at; });
  return known;
}

// The radius at the arc position: on the straight line between the nearest known radii behind and
// ahead (around the chain when it is closed); at an open end the nearest known one.
double KrMInterpolateChainRadius(const std::vector<Sample> &known, double total, bool closed, double at) {
  // Take known radii 2 at 10 and 4 at 30 on a closed chain of length 40. For position 0 nothing
  // lies behind, so the last sample is moved back to -10, and the result is 4 + (2 - 4) * 10 / 20
  // = 3. On an open chain the same position simply gets 2.
  const Sample *behind = nullptr, *ahead = nullptr;
  for (const Sample &s : known) {
    if (s.at <= at) behind = &s;
    if (s.at >= at && !ahead) ahead = &s;
  }
  Sample b{}, a{};
  if (behind) b = *behind;
  if (ahead) a = *ahead;
  // Wrapping reads the first and last sample, so a closed chain needs at least one known radius.
  if (closed && !behind) b = {known.back().at - total, known.back().radius};
  if (closed && !ahead) a = {known.front().at + total, known.front().radius};
  if (!closed && !behind) return a.radius;
  if (!closed && !ahead) return b.radius;
  // Also covers a position that falls exactly on a sample, where behind and ahead coincide and the
  // division below would be by zero.
  if (a.at - b.at <= tw::kLengthTolerance) return b.radius;
  return b.radius + (a.radius - b.radius) * (at - b.at) / (a.at - b.at);
}

void FillMissingRadii(Chain *chain) {
  double total = 0;
  // Collected once before anything is filled in, so interpolated radii never serve as known ones.
  // An edge's end and the next edge's start have the same chain position and therefore get equal
  // radii.
  const std::vector<Sample> known = KnownRadii(*chain, &total);
  double offset = 0;
  for (ChainEdge &c : chain->edges) {
    KrMVariableEdgeRecord &r = c.record;
    if (r.start.radius < 0) r.start.radius = KrMInterpolateChainRadius(known, total, chain->closed, offset);
    if (r.end.radius < 0) r.end.radius = KrMInterpolateChainRadius(known, total, chain->closed, offset + r.length);
    offset += r.length;
  }
}

int ImprintVertexAt(int edge, const TWPoint3 &p) {
  const QZ_POINT_sf_t sf{TWToKernel(p)};
  QZ_tag_t point = 0;
  int status = QZ_POINT_create(&sf, &point);
  if (status) return status;
  CTWScratchEntity owner(point);
  QZ_tag_t vertex = 0, piece = 0;
  status = QZ_EDGE_imprint_point(edge, point, &vertex, &piece);
  // A vertex already present at the point is what was wanted, so that status counts as success.
  return status == QZ_ERROR_at_vertex ? 0 : status;
}

// Hands the kernel one edge's radius positions.
int PlaceEdge(ChainEdge *c, TAG_LIST *done, const RoundOptions &options) {
  KrMVariableEdgeRecord &r = c->record;
  const bool closedEdge = r.start.vertex && r.start.vertex == r.end.vertex;
  // An edge without vertices gets one at its first interior point. The record still shows none, so
  // the positions below come from the interior points alone, that first one included.
  if (!r.start.vertex && r.interior.size > 0) {
    const int status = ImprintVertexAt(r.edge, r.interior.data[0].position);
    if (status) return status;
  }
  std::vector<double> radii;
  std::vector<QZ_VECTOR_t> positions;
  if (r.start.vertex) {
    radii.push_back(r.start.radius);
    positions.push_back(TWToKernel(r.start.position));
  }
  // On a closed edge both ends are the same vertex, which must be handed over once only.
  if (r.end.vertex && !closedEdge) {
    radii.push_back(r.end.radius);
    positions.push_back(TWToKernel(r.end.position));
  }
  for (int i = 0; i < r.interior.size; ++i) {
    radii.push_back(r.interior.data[i].radius);
    positions.push_back(TWToKernel(r.interior.data[i].position));
  }
  // Two positions with both ends present means there are no interior points. If both radii are
  // practically zero there is nothing to blend: the edge is reported as done without a kernel
  // call. Radii 0 and 2 still go to the kernel.
  const bool bothEnds = r.start.vertex && r.end.vertex && !closedEdge;
  if (positions.size() == 2 && bothEnds && radii[0] <= tw::kLengthTolerance && radii[1] <= tw::kLengthTolerance) {
    if (done) done->add(r.edge);
    return 0;
  }
  // Radii, zeros and positions must have one entry per position in the same order, because a
  // single count is passed for all of them.
  const std::vector<double> zeros(radii.size(), 0.0);
  const QZ_blend_o_t record = KrMBlendOptionRecord(2, options);
  TWKernelArray<QZ_tag_t> blended;
  int n = 0;
  int status = 0;
  {
    FeatureNameScope label("_set_blend_variable");
    status = TW_QZ_EDGE_set_blend_variable(r.edge, static_cast<int>(radii.size()), radii.data(), radii.data(),
                                           zeros.data(), positions.data(), &record, &n, blended.out());
  }
  AddBlended(blended, n, done);
  return status;
}

}  // namespace

// Returns -1 without interior points. Among equal arc lengths the largest search takes the later
// point and the smallest the earlier: arcs 2, 5, 5 give index 2 and index 0.
int KrMFindExtremeArcPoint(const KrMVariableEdgeRecord &record, bool largest) {
  int best = -1;
  for (int i = 0; i < record.interior.size; ++i) {
    const double arc = record.interior.data[i].arcLength;
    const double kept = best < 0 ? 0.0 : record.interior.data[best].arcLength;
    if (best < 0 || (largest ? arc >= kept : arc < kept)) best = i;
  }
  return best;
}

bool KrMIsPointAtVertex(const TWPoint3 &point, int vertex) {
  if (!vertex) return false;
  const TWPoint3 v = PositionOf(vertex);
  double precision = 0;
  // A vertex with a precision of its own accepts points within that distance. Otherwise, or when
  // the query fails, each coordinate is compared on its own against the coincidence tolerance.
  if (QZ_VERTEX_ask_precision(vertex, &precision) == QZ_ERROR_no_errors && precision != 0)
    return TWDistance(point, v) <= precision;
  return std::fabs(point.x - v.x) <= tw::kCoincidenceTolerance && std::fabs(point.y - v.y) <= tw::kCoincidenceTolerance &&
         std::fabs(point.z - v.z) <= tw::kCoincidenceTolerance;
}

// The return value tells whether the list mixes edges and vertices; 0 is no failure. Entities of
// other classes are ignored, and either output list may be null without changing the answer.
int KrMSplitEdgesAndVertices(TAG_LIST *edges, TAG_LIST *list, TAG_LIST *vertices) {
  bool anyEdge = false, anyVertex = false;
  for (int i = 0; list && i < list->count(); ++i) {
    const int t = (*list)[i];
    if (IsOfClass(t, QZ_CLASS_edge)) {
      anyEdge = true;
      if (edges) edges->add(t);
    } else if (IsOfClass(t, QZ_CLASS_vertex)) {
      anyVertex = true;
      if (vertices) vertices->add(t);
    }
  }
  return anyEdge && anyVertex ? 1 : 0;
}

// The edges should form one open chain. A closed one has no ends and fails, and with several
// chains the first two ends found need not belong together. On failure the ends are left
// unwritten.
int KrMGetStartEndOfChain(TAG_LIST *edges, int ends[2]) {
  if (!edges || edges->count() == 0 || !ends) return TW_E_FAIL;
  int status = 0;
  const std::vector<int> found = EndVertices(edges->to_vector(), &status);
  if (status || found.size() < 2) {
    TWPrintMessage("KrMGetStartEndOfChain failed");
    return TW_E_FAIL;
  }
  ends[0] = found[0];
  ends[1] = found[1];
  return 0;
}

// An edge whose vertices cannot be read is left out and does not stop the search; vertex 0 matches
// nothing.
std::vector<int> KrMListedEdgesAtVertex(const std::vector<int> &edges, int vertex) {
  std::vector<int> out;
  int status = 0;
  for (int e : edges) {
    const std::array<int, 2> v = VerticesOf(e, &status);
    if (!status && vertex && (v[0] == vertex || v[1] == vertex)) out.push_back(e);
  }
  return out;
}

int KrMSetConstantRadiusAttributes(TWWideString, TAG_LIST *edges, double radius, TAG_LIST *done,
                                   const RoundOptions *options) {
  if (!edges || !options) return kKrMRoundInternalFailure;
  std::vector<QZ_tag_t> list;
  for (int i = 0; i < edges->count(); ++i) {
    if (!(*edges)[i]) continue;
    // Entities that are not edges are reported and left out here, while the variable round refuses
    // the whole call for one of them.
    if (IsOfClass((*edges)[i], QZ_CLASS_edge))
      list.push_back((*edges)[i]);
    else
      TWPrintMessage("Error: non-EDGE pointer in constant round Proxy (%s: %d)\n", kBlendSource, __LINE__);
  }
  const QZ_blend_o_t record = KrMBlendOptionRecord(1, *options);
  TWKernelArray<QZ_tag_t> blended;
  int n = 0;
  int status = 0;
  {
    FeatureNameScope label("_set_blend_constant");
    status = TW_QZ_EDGE_set_blend_constant(static_cast<int>(list.size()), list.data(), radius, &record, &n,
                                           blended.out());
  }
  if (status) TWPrintMessage("Error: attribute placement failed in %s: %d\n", kBlendSource, __LINE__);
  AddBlended(blended, n, done);
  return status;
}

int KrMLocateVariableRadiusPoints(TAG_LIST *edges, int nPoints, const TWPoint3 *positions, const double *radii,
                                  KrMRoundPointInput *points, bool imprint) {
  if (!edges || nPoints < 0 || (nPoints > 0 && (!positions || !radii || !points))) return kKrMRoundInternalFailure;
  for (int i = 0; i < nPoints; ++i) {
    TWInitRoundChainRecord(&points[i]);
    points[i].position = points[i].edgePosition = positions[i];
    points[i].radius = radii[i];
    points[i].given = positions[i].x != kUnsetCoordinate || positions[i].y != kUnsetCoordinate ||
                      positions[i].z != kUnsetCoordinate;
  }
  for (int e = 0; e < edges->count(); ++e) {
    const int edge = (*edges)[e];
    if (!IsOfClass(edge, QZ_CLASS_edge)) continue;
    // Each point ends up on its nearest edge. Distances are measured from the position as given,
    // not from an earlier foot point, and an equal distance does not replace the edge found first:
    // 0.5, 0.2, 0.2 selects the second edge.
    for (int i = 0; i < nPoints; ++i) {
      if (!points[i].given) continue;
      const QZ_VECTOR_t at = TWToKernel(points[i].position);
      QZ_range_r_t range{};
      const int status = QZ_TOPOL_range_vector(edge, &at, nullptr, &range);
      if (status) return status;
      if (range.result != QZ_range_result_found_c) continue;
      if (points[i].edge && range.distance >= points[i].distance) continue;
      points[i].edge = edge;
      points[i].edgePosition = TWPointFrom(range.end[0].vector);
      points[i].distance = range.distance;
    }
  }
  for (int i = 0; imprint && i < nPoints; ++i) {
    KrMRoundPointInput &p = points[i];
    if (!p.given || !p.edge || p.distance < 0 || p.distance >= tw::kPointTolerance) continue;
    int status = 0;
    const std::array<int, 2> v = VerticesOf(p.edge, &status);
    if (status) return status;
    const bool twoVertices = v[0] && v[1] && v[0] != v[1];
    const bool inside = !KrMIsPointAtVertex(p.edgePosition, v[0]) && !KrMIsPointAtVertex(p.edgePosition, v[1]);
    // An edge with two different vertices is split only where a practically zero radius falls
    // strictly between them; other radii inside it stay interior points. An edge with one vertex
    // or none gets a vertex at any point lying on it.
    if (twoVertices && !(p.radius < tw::kLengthTolerance && inside)) continue;
    const QZ_POINT_sf_t sf{TWToKernel(p.edgePosition)};
    QZ_tag_t point = 0;
    status = QZ_POINT_create(&sf, &point);
    if (status) return status;
    CTWScratchEntity owner(point);
    QZ_tag_t vertex = 0, piece = 0;
    status = QZ_EDGE_imprint_point(p.edge, point, &vertex, &piece);
    if (status && status != QZ_ERROR_at_vertex) return status;
    // The split-off piece joins the list, so that the rounding which follows covers both parts of
    // the former edge.
    if (piece) edges->add(piece);
  }
  return 0;
}

int KrMSetVariableRadiusAttributes(TWWideString, TAG_LIST *edges, int nPoints, KrMRoundPointInput *points,
                                   TAG_LIST *done, const RoundOptions *options, int *warning, const int *) {
  if (!edges || !points || nPoints <= 0 || !options) return kKrMRoundInternalFailure;
  std::vector<int> remaining;
  for (int i = 0; i < edges->count(); ++i) {
    if (!(*edges)[i]) continue;
    if (!IsOfClass((*edges)[i], QZ_CLASS_edge)) return kKrMRoundNotAnEdge;
    // A repeated edge would count each of its vertices twice, and an open edge A-B listed twice
    // would look like a closed chain.
    if (std::find(remaining.begin(), remaining.end(), (*edges)[i]) == remaining.end()) remaining.push_back((*edges)[i]);
  }
  // The chains are all completed before the first edge is placed, so too few points on a later
  // chain stops the call before any edge has been changed. A kernel failure while placing can
  // still leave earlier edges with their blends.
  std::vector<Chain> chains;
  while (!remaining.empty()) {
    Chain chain;
    int status = KrMGetNextRoundChain(&remaining, nPoints, points, &chain);
    if (status) {
      TWPrintMessage("KrMGetStartEndOfChain failed");
      return kKrMRoundInternalFailure;
    }
    int located = 0;
    for (ChainEdge &c : chain.edges) {
      status = FillEdge(&c, nPoints, points, &located);
      if (status) return status;
    }
    // Fewer than two located points give no course of radii along the chain. This is also where
    // the warning is set.
    if (located < 2) {
      if (warning) *warning = kKrMRoundWarningTooFewPoints;
      return kKrMRoundInternalFailure;
    }
    FillMissingRadii(&chain);
    chains.push_back(std::move(chain));
  }
  for (Chain &chain : chains)
    for (ChainEdge &c : chain.edges) {
      const int status = PlaceEdge(&c, done, *options);
      if (status) return status;
    }
  return 0;
}

int KrMRoundFunction(TWWideString name, TAG_LIST *edges, TAG_LIST *vertices, double startRadius, double endRadius,
                     TAG_LIST *done, const RoundOptions *options, int *warning) {
  if (!edges || !vertices || edges->count() == 0 || vertices->count() == 0) {
    TWPrintMessage("KrMRoundFunction: No edges to round.\n");
    return kKrMRoundInternalFailure;
  }
  // The point is put right on the vertex with distance 0, so it needs no search for the nearest
  // edge, and FillEdge finds it at that vertex.
  const auto endPoint = [](int vertex, double radius) {
    KrMRoundPointInput p{};
    TWInitRoundChainRecord(&p);
    p.given = 1;
    p.position = p.edgePosition = PositionOf(vertex);
    p.radius = radius;
    p.distance = 0.0;
    return p;
  };
  const std::vector<int> all = edges->to_vector();
  const int startVertex = (*vertices)[0];
  // A single vertex with at most one edge at it is taken as the start of one chain, and the radius
  // runs from there to the far end. With edges of length 10 and 30 and radii 1 and 5, the middle
  // vertex gets 1 + 4 * 10 / 40 = 2.
  if (vertices->count() == 1 && KrMListedEdgesAtVertex(all, startVertex).size() <= 1) {
    int ends[2] = {0, 0};
    if (KrMGetStartEndOfChain(edges, ends) != 0 || (ends[0] != startVertex && ends[1] != startVertex))
      return kKrMRoundInternalFailure;
    const int otherEnd = ends[0] == startVertex ? ends[1] : ends[0];
    KrMRoundPointInput points[2] = {endPoint(startVertex, startRadius), endPoint(otherEnd, endRadius)};
    // Both vertices were found as ends of these edges, so an edge is listed at each of them.
    points[0].edge = KrMListedEdgesAtVertex(all, startVertex).front();
    points[1].edge = KrMListedEdgesAtVertex(all, otherEnd).front();
    return KrMSetVariableRadiusAttributes(name, edges, 2, points, done, options, warning, nullptr);
  }
  // In the other cases each edge is a round of its own, going from the start radius at its listed
  // vertex to the end radius at the other. If both its vertices are listed, the one earlier in the
  // vertex list is the start.
  for (int edge : all) {
    int status = 0;
    const std::array<int, 2> v = VerticesOf(edge, &status);
    int start = 0;
    for (int i = 0; !status && i < vertices->count() && !start; ++i)
      if ((*vertices)[i] && ((*vertices)[i] == v[0] || (*vertices)[i] == v[1])) start = (*vertices)[i];
    if (!start) {
      TWPrintMessage("KrMRoundFunction: Could not find start vertex for edge.\n");
      return kKrMRoundInternalFailure;
    }
    KrMRoundPointInput points[2] = {endPoint(start, startRadius), endPoint(start == v[0] ? v[1] : v[0], endRadius)};
    points[0].edge = points[1].edge = edge;
    TAG_LIST one;
    one.add(edge);
    status = KrMSetVariableRadiusAttributes(name, &one, 2, points, done, options, warning, nullptr);
    // The first error ends the loop; edges before it have already been handed to the kernel.
    if (status) return status;
  }
  return 0;
}
