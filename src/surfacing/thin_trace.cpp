/*
 * Cuts boundary faces of the offset sheet to the caps by building closed wires and giving their
 * geometry to copies of the faces. For one face at a time, KrMBuildTracedSheets gathers three
 * groups of wires: side edges carried to their cap hits, cap intersections, and chains of the
 * remaining wall-to-wall edges. KrMBuildTraceSheet pools their edges, and KrMTraceWire chains them
 * by position into new wires until the pools are empty. Closed wires then replace the marked loops
 * of a one-face copy, which is checked before it is handed out. The hits in the records and the
 * cap wires must therefore exist beforehand. Scratch holders own unfinished bodies, and a Release
 * marks the point where ownership passes on.
 */
#include "surfacing/thin_trace.h"

#include <qz/qz.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "diagnostics/body_check.h"
#include "diagnostics/debug_body_save.h"
#include "diagnostics/kernel_call_names.h"
#include "featurecore/edge_chains.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers_local.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "loft/position_queries.h"
#include "moniker/sm_attribute_defs.h"
#include "surfacing/thin_attributes.h"
#include "surfacing/thin_body_from_faces.h"
#include "surfacing/thin_wall.h"

namespace {

// The ends follow the edge, but the interval stays in the curve's own parameter direction, so with
// sense false the interval's first value belongs to end, not start.
struct EdgePiece {
  QZ_tag_t curve;
  QZ_INTERVAL_t interval;
  TWPoint3 start, end;  // in the edge's direction
  QZ_logical_t sense;   // the edge runs with its curve
};

// The kernel's ends are taken in curve order and swapped when the edge runs against its curve:
// with sense false, ends[1] becomes start and ends[0] becomes end.
int ReadPiece(int edge, EdgePiece *piece) {
  QZ_VECTOR_t ends[2];
  QZ_class_t klass = 0;
  const int err =
      QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &piece->curve, &klass, ends, &piece->interval, &piece->sense);
  if (err) return err;
  piece->start = TWPointFrom(piece->sense ? ends[0] : ends[1]);
  piece->end = TWPointFrom(piece->sense ? ends[1] : ends[0]);
  return 0;
}

// Edges to be chained sit in different bodies and share no vertices, so joints are recognised by
// position within the point tolerance, not by tag.
bool Same(const TWPoint3 &a, const TWPoint3 &b) { return TWDistance(a, b) < tw::kPointTolerance; }

// The wires are deleted one at a time, so one failed delete does not hold back the rest. The list
// is left empty and can be filled again for the next face.
void DeleteWires(TAG_LIST *wires) {
  for (int w : wires->to_vector()) {
    QZ_tag_t dead[] = {w};
    (void)QZ_ENTITY_delete(1, dead);  // scratch wires of one boundary face
  }
  *wires = TAG_LIST();
}

// A one-edge wire of the curve over the interval; *edge its edge.
int WireOf(QZ_tag_t curve, const QZ_INTERVAL_t &interval, int *wire, int *edge) {
  // The wire is made on a copy, which keeps the caller's curve out of the scratch body.
  QZ_tag_t copy = 0;
  int err = QZ_ENTITY_copy(curve, &copy);
  if (err) return err;
  if ((err = QZ_CURVE_make_wire_body(1, &copy, &interval, wire))) return err;
  std::vector<int> edges;
  if ((err = TWAskKernelList(QZ_BODY_ask_edges, *wire, &edges))) return err;
  *edge = edges.empty() ? 0 : edges[0];
  return 0;
}

// False for vertex 0 too, which is what an edge without vertices, such as a ring, reports. Callers
// rely on this to pass over or refuse such edges.
bool At(int vertex, TWPoint3 *p) {
  double xyz[3];
  if (!vertex || TWGetVertexPointChecked(vertex, xyz)) return false;
  *p = TWPointFrom(xyz);
  return true;
}

// A wire being built starts as a point body at the position of its first edge's start.
int StartWireAt(const TWPoint3 &at, int *wire) {
  // The point is released from its holder only once the body has been made on it; after a failure
  // the holder still owns it.
  const QZ_POINT_sf_t sf{TWToKernel(at)};
  CTWScratchEntity point;
  int err = QZ_POINT_create(&sf, point.Out());
  if (!err) err = QZ_POINT_make_minimum_body(point.Get(), wire);
  if (!err) (void)point.Release();
  return err;
}

// The piece of curve added to the wire (or point body) as one new edge running with the curve,
// joined where it meets the wire. A piece that closes a loop makes the kernel fill the loop with a
// face; the face is taken out again, so that the body stays a wire however many loops it holds.
int ImprintPieceOnWire(int body, int curve, double start, double end, int *edge) {
  *edge = 0;
  // The session's topology setting is global, so it is read first and put back right after the
  // imprint, before the imprint's own error is looked at. Returning earlier would leave general
  // topology switched on for later calls.
  QZ_logical_t general = QZ_LOGICAL_false;
  int err = QZ_SESSION_ask_general_topology(&general);
  if (err || (err = QZ_SESSION_set_general_topology(QZ_LOGICAL_true))) return err;
  int nEdges = 0, nFaces = 0;
  TWKernelArray<QZ_tag_t> edges, faces;
  err = TW_QZ_BODY_imprint_curve(body, curve, start, end, &nEdges, edges.out(), &nFaces, faces.out());
  const int restored = QZ_SESSION_set_general_topology(general);
  if (err || (err = restored)) return err;
  // Callers orient and follow a single new edge, so a piece that arrives as none or as several is
  // refused.
  if (nEdges != 1) return KrMThinfeatValueMissing;
  std::vector<int> filled;
  // Whatever faces the body now has were filled in by this imprint, since the earlier calls left
  // it a plain wire.
  if ((err = TWAskKernelList(QZ_BODY_ask_faces, body, &filled))) return err;
  if ((err = TWDeleteSheetFacesInPasses(static_cast<int>(filled.size()), filled.data()))) return err;
  *edge = edges[0];
  return 0;
}

// A definition of 0 or a failed query counts as not having the attribute.
bool HasAttribute(int entity, int def) {
  int n = 0;
  TWKernelArray<QZ_tag_t> found;
  return def && QZ_ENTITY_ask_attribs(entity, def, &n, found.out()) == QZ_ERROR_no_errors && n > 0;
}

void DeleteAttributes(int entity, int def) {
  int n = 0;
  (void)QZ_ENTITY_delete_attribs(entity, def, &n);  // a working mark; none left is the same
}

// The fins of the loop and their edges.
int LoopEdges(int loop, std::vector<int> *fins, std::vector<int> *edges) {
  int err = TWAskKernelList(QZ_LOOP_ask_fins, loop, fins);
  if (err) return err;
  edges->clear();
  for (int fin : *fins) {
    QZ_tag_t e = 0;
    if ((err = QZ_FIN_ask_edge(fin, &e))) return err;
    edges->push_back(e);
  }
  return 0;
}

// The vertex a fin leaves.
int FinStartVertex(int fin, int edge, int *vertex) {
  // A positive fin runs with its edge and so leaves v[0]; a negative one leaves v[1]. On a ring
  // edge the result is 0.
  QZ_logical_t positive = QZ_LOGICAL_true;
  QZ_tag_t v[2] = {0, 0};
  int err = QZ_FIN_is_positive(fin, &positive);
  if (!err) err = QZ_EDGE_ask_vertices(edge, v);
  *vertex = positive ? v[0] : v[1];
  return err;
}

// A loop with an edge that no other face uses runs along the sheet's open boundary.
int IsOpenLoop(int loop, bool *open) {
  *open = false;
  std::vector<int> fins;
  int err = TWAskKernelList(QZ_LOOP_ask_fins, loop, &fins);
  for (int fin : fins) {
    // Going round the edge from a lone fin leads nowhere or back to itself. One such edge is
    // enough to make the loop open.
    QZ_tag_t next = 0;
    if (err || (err = QZ_FIN_ask_next_of_edge(fin, &next))) return err;
    if (!next || next == fin) *open = true;
  }
  return err;
}

// The kernel's distance between two entities, when it finds one.
bool Range(int a, int b, double *distance) {
  // The distance is written only when one is found; a kernel error and an empty result both give
  // false.
  QZ_range_o_t options = KrMMinimumRangeOptions();
  options.o_t_version = 3;
  QZ_range_r_t range{};
  if (QZ_TOPOL_range(a, b, &options, &range) != QZ_ERROR_no_errors || range.result != QZ_range_result_found_c)
    return false;
  *distance = range.distance;
  return true;
}

}  // namespace

// Returns 0 both when the edge has no fin on the face and when the lookup fails.
int KrMGetFinOfEdgeOnFace(int edge, int face) {
  int fin = 0;
  return TWFindFinOfEdgeOnFace(edge, face, &fin) == 0 ? fin : 0;
}

int KrMCollectWireEdges(TAG_LIST *edges, TAG_LIST *wires) {
  for (int wire : wires->to_vector()) {
    std::vector<int> wireEdges;
    if (TWAskKernelList(QZ_BODY_ask_edges, wire, &wireEdges) != 0) return KrMThinfeatValueMissing;
    for (int e : wireEdges) edges->add(e);
  }
  return 0;
}

// The wire covers the record's trace interval on its extension curve. It is first made running
// with that curve and then turned, if need be, to run like the fin, because the later chaining
// matches edges by their start vertices.
int KrMGenerateTraceableOffsetEdge(int face, KrMThinEdgeRecord *record, int *wire) {
  *wire = 0;
  if (record->hits.GetSize() < 1) {
    KrMSetThinFeatureError(KrMThinErrorNoCapHit);
    std::printf("KrMGenerateTraceableOffsetEdge::No Intersections.\n");
    return KrMThinfeatValueMissing;
  }
  double interval[2];
  int err = KrMGetTraceInterval(record, interval);
  if (err) return err;
  int edge = 0;
  if ((err = WireOf(record->curve, QZ_INTERVAL_t{{interval[0], interval[1]}}, wire, &edge))) return err;
  EdgePiece side{}, made{};
  if ((err = ReadPiece(record->edge, &side)) || (err = ReadPiece(edge, &made))) return err;
  const int fin = KrMGetFinOfEdgeOnFace(record->edge, face);
  QZ_logical_t positive = QZ_LOGICAL_true;
  if (fin && (err = QZ_FIN_is_positive(fin, &positive))) return err;
  // The wire still shares the side edge's far end, which reveals its direction. Take a side edge
  // from A to B with a hit C beyond B: a positive fin wants A to C, so the starts agree. A
  // negative fin runs B to A and wants C to A, so the wire's end must lie at the side edge's
  // start. Without a fin the edge is treated as positive.
  const bool runs = positive ? (Same(made.start, side.start) || Same(made.end, side.end))
                             : (Same(made.end, side.start) || Same(made.start, side.end));
  if (!runs && (err = QZ_EDGE_reverse(edge))) return err;
  return 0;
}

// Takes the first edge still on the work list, finds its place in its loop and grows the run both
// ways over neighbours that are also listed. Edges are struck off as they join, so none starts a
// second run.
int KrMMakeWiresFromEdgeChains(int face, TAG_LIST *edges, TAG_LIST *wires) {
  std::vector<int> remaining = edges->to_vector();
  while (!remaining.empty()) {
    const int first = remaining.front();
    remaining.erase(remaining.begin());
    const int fin = KrMGetFinOfEdgeOnFace(first, face);
    if (!fin) continue;
    QZ_tag_t loop = 0;
    int err = QZ_FIN_ask_loop(fin, &loop);
    if (err) return err;
    std::vector<int> fins;
    if ((err = TWAskKernelList(QZ_LOOP_ask_fins, loop, &fins))) return err;
    const auto at = std::find(fins.begin(), fins.end(), fin);
    if (at == fins.end()) continue;
    const size_t n = fins.size(), start = static_cast<size_t>(at - fins.begin());
    // The index may run past the last fin and is wrapped here. An edge that cannot be read ends
    // the run like an unlisted one.
    auto listed = [&](size_t i, int *edge) {
      QZ_tag_t e = 0;
      if (QZ_FIN_ask_edge(fins[i % n], &e) != 0) return false;
      *edge = e;
      return std::find(remaining.begin(), remaining.end(), e) != remaining.end();
    };
    // The run backwards from the fin, then forwards.
    size_t back = 0, fwd = 0;
    int e = 0;
    // Adding n keeps the unsigned index from dropping below zero: with n = 5, start = 1 and back =
    // 2 it is 3, the third fin before the start. The bound on back stops the walk from lapping the
    // loop.
    while (back + 1 < n && listed(start + n - back - 1, &e)) {
      remaining.erase(std::find(remaining.begin(), remaining.end(), e));
      ++back;
    }
    // The bound counts the backward part too, so the two walks together cannot take a fin twice.
    while (back + fwd + 1 < n && listed(start + fwd + 1, &e)) {
      remaining.erase(std::find(remaining.begin(), remaining.end(), e));
      ++fwd;
    }
    // The run has taken in the whole loop. Its edges are already off the work list, so the loop is
    // not met again.
    if (back + fwd + 1 >= n) continue;
    // The run's fins, in order, make one wire running like them.
    int wire = 0;
    // Starts at the fin furthest back. With n = 5, start = 1, back = 2 and fwd = 1, the fins taken
    // are 4, 0, 1 and 2. The first imprint starts the wire and the later ones extend it.
    for (size_t k = 0; k <= back + fwd; ++k) {
      int edge = 0;
      if ((err = KrMImprintFinOnWire(&wire, fins[(start + n - back + k) % n], &edge, true))) {
        TWDeleteScratch(wire);
        return err;
      }
    }
    wires->add(wire);
  }
  return 0;
}

// Only start vertices are compared, so pool edges must already run in the chain's direction. The
// first match in pool order wins, even if a later pool holds a closer one.
int KrMNextChainEdge(int vertex, std::vector<int> *const pools[3], int *edge) {
  *edge = 0;
  TWPoint3 at;
  if (!At(vertex, &at)) return KrMThinfeatValueMissing;
  for (int p = 0; p < 3; ++p)
    for (int candidate : *pools[p]) {
      QZ_tag_t v[2] = {0, 0};
      TWPoint3 start;
      if (QZ_EDGE_ask_vertices(candidate, v) != QZ_ERROR_no_errors || !At(v[0], &start)) continue;
      if (Same(start, at)) {
        *edge = candidate;
        return 0;
      }
    }
  return 0;
}

// Adds one edge to the growing chain and reports where to go on. A new body is held locally until
// the copy is made and oriented, so a failure before that leaves *wire at 0.
int KrMImprintEdgeOnWire(int *wire, int edge, int *freeEnd) {
  *freeEnd = 0;
  CTWScratchBody started;
  if (!*wire) {
    QZ_tag_t v[2] = {0, 0};
    TWPoint3 start;
    int err = QZ_EDGE_ask_vertices(edge, v);
    if (err) return err;
    // An edge without a start vertex cannot begin a wire.
    if (!At(v[0], &start)) return KrMThinfeatValueMissing;
    if ((err = StartWireAt(start, started.Out()))) return err;
  }
  const int body = *wire ? *wire : started.Get();
  EdgePiece piece{};
  int err = ReadPiece(edge, &piece);
  int made = 0;
  if (err || (err = ImprintPieceOnWire(body, piece.curve, piece.interval.value[0], piece.interval.value[1], &made)))
    return err;
  // The copy runs as the edge does.
  if (!piece.sense && (err = QZ_EDGE_reverse(made))) return err;
  // Read after the reversal, so that v[1] is the end in the direction of the chain.
  QZ_tag_t v[2] = {0, 0};
  if ((err = QZ_EDGE_ask_vertices(made, v))) return err;
  // Handed over before the end is judged: on KrMThinEndNotChained the caller already owns the wire
  // and has to delete it.
  if (!*wire) *wire = started.Release();
  // One edge at the end vertex means the chain is still open there; two mean the copy has met an
  // earlier one. For A-B, B-C, C-A the ends B and C have one edge each when reached, and the third
  // copy finds two at A.
  const size_t edgesAtEnd = TWTopologyOf(v[1], TWEdgeClass).size();
  if (edgesAtEnd == 1) {
    *freeEnd = v[1];
  } else if (edgesAtEnd != 2) {
    return KrMThinEndNotChained;
  }
  return 0;
}

// Here sense relates the fin, not the edge, to the curve. The imprint itself always runs with the
// curve, so a fin against it needs the new edge reversed, which happens only when orient is set.
int KrMImprintFinOnWire(int *wire, int fin, int *edge, bool orient) {
  *edge = 0;
  QZ_tag_t curve = 0;
  QZ_class_t klass = 0;
  QZ_VECTOR_t ends[2];
  QZ_INTERVAL_t interval{};
  QZ_logical_t sense = QZ_LOGICAL_true;
  int err = QZ_FIN_ask_geometry(fin, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense);
  if (err) return err;
  if (!curve) return KrMThinfeatValueMissing;
  CTWScratchBody started;
  // The kernel's ends are in curve order, so a fin running against the curve starts at ends[1].
  if (!*wire && (err = StartWireAt(TWPointFrom(sense ? ends[0] : ends[1]), started.Out()))) return err;
  const int body = *wire ? *wire : started.Get();
  int made = 0;
  if ((err = ImprintPieceOnWire(body, curve, interval.value[0], interval.value[1], &made))) return err;
  if (!*wire) *wire = started.Release();
  if (orient && !sense && (err = QZ_EDGE_reverse(made))) return err;
  *edge = made;
  return 0;
}

// If a fin fails midway, *wire may already hold the fins before it, while the count stays 0 and
// the array null. The caller must take charge of the wire whatever the result.
int KrMLoopToWire(int *wire, int loop, int *count, int **edges) {
  if (count) *count = 0;
  if (edges) *edges = nullptr;
  std::vector<int> fins;
  int err = TWAskKernelList(QZ_LOOP_ask_fins, loop, &fins);
  if (err) return err;
  std::vector<int> made;
  for (int fin : fins) {
    int edge = 0;
    if ((err = KrMImprintFinOnWire(wire, fin, &edge, true))) return err;
    made.push_back(edge);
  }
  if (count) *count = static_cast<int>(made.size());
  if (edges && !made.empty()) {
    void *memory = nullptr;
    // Allocated by the kernel so that the caller can hold it in a TWKernelArray.
    if ((err = QZ_MEMORY_alloc(made.size() * sizeof(int), &memory))) return err;
    std::copy(made.begin(), made.end(), static_cast<int *>(memory));
    *edges = static_cast<int *>(memory);
  }
  return 0;
}

// Works in three stages: equalise the number of edges, prepare all new curves and points, then
// strip the loop and attach them. Preparing first means that a failed curve or point copy leaves
// the loop's old geometry in place, though its edges may already be split or merged.
int KrMReplaceLoopGeometryByWire(int loop, int wire) {
  std::vector<int> fins, loopEdges, wireEdges;
  int err = LoopEdges(loop, &fins, &loopEdges);
  if (err || (err = TWAskKernelList(QZ_BODY_ask_edges, wire, &wireEdges))) return err;
  for (int e : loopEdges) {
    int state = 0;
    if ((err = QZ_EDGE_reset_precision(e, &state))) return err;
  }
  auto isRing = [](int edge) {
    QZ_EDGE_type_t type{};
    return QZ_EDGE_ask_type(edge, &type) == QZ_ERROR_no_errors && type.topology == QZ_EDGE_ring_c;
  };
  // As many loop edges as the wire has: merged at the vertices their fins leave, or split, walking
  // the loop from its first fin.
  if (loopEdges.size() > wireEdges.size()) {
    // One merge per surplus edge: five loop edges against three in the wire give two passes. The
    // fins are read again each time because a merge changes them.
    for (size_t k = loopEdges.size() - wireEdges.size(); k > 0; --k) {
      if ((err = LoopEdges(loop, &fins, &loopEdges))) return err;
      int vertex = 0;
      if ((err = FinStartVertex(fins[0], loopEdges[0], &vertex)) || (err = QZ_VERTEX_euler_merge_edges(vertex)))
        return err;
    }
    if ((err = LoopEdges(loop, &fins, &loopEdges))) return err;
    // The counts agree at one, but the wire's ring has no vertex while the loop's edge still has
    // one. Merging at that vertex turns the loop's edge into a ring too.
    if (wireEdges.size() == 1 && isRing(wireEdges[0]) && !isRing(loopEdges[0])) {
      int vertex = 0;
      if ((err = FinStartVertex(fins[0], loopEdges[0], &vertex)) || (err = QZ_VERTEX_euler_merge_edges(vertex)))
        return err;
    }
  } else if (loopEdges.size() < wireEdges.size()) {
    QZ_tag_t made = 0, vertex = 0;
    // A ring has no vertex to take a wire's start point, so it is split once before the counting
    // begins.
    if (loopEdges.size() == 1 && isRing(loopEdges[0]) && (err = QZ_EDGE_euler_split(loopEdges[0], &made, &vertex)))
      return err;
    // Splits move along the loop rather than halving the same edge: from two edges to four, k = 0
    // splits the first, k = 1 the second of the three, and the next count ends the loop.
    for (size_t k = 0;; ++k) {
      if ((err = LoopEdges(loop, &fins, &loopEdges))) return err;
      if (loopEdges.size() >= wireEdges.size()) break;
      if ((err = QZ_EDGE_euler_split(loopEdges[k % loopEdges.size()], &made, &vertex))) return err;
    }
  }
  if ((err = LoopEdges(loop, &fins, &loopEdges))) return err;
  // Everything below pairs fins, edges, curves and points by index, so the counts must match
  // exactly.
  if (loopEdges.size() != wireEdges.size()) return KrMThinfeatValueMissing;
  // The wire in chain order, running the way the loop runs: the loop's edge after each fin takes
  // the matching chain edge's curve and the vertex the fin leaves that edge's start.
  std::vector<int> chain;
  // along[i] tells whether chain edge i runs in the chain's direction.
  std::vector<bool> along;
  if (!TWOrderEdgesAlongChain(wireEdges, tw::kLinearTolerance, &chain, &along)) return KrMThinfeatValueMissing;
  std::vector<QZ_tag_t> curves, points, vertices;
  CTWScratchList dropCurves(&curves), dropPoints(&points);
  for (size_t i = 0; i < chain.size(); ++i) {
    EdgePiece piece{};
    if ((err = ReadPiece(chain[i], &piece))) return err;
    QZ_tag_t copy = 0;
    // Two directions combine here: curve against edge and edge against chain. When both are
    // reversed they cancel and a plain copy runs with the chain; when just one is, the curve has
    // to be reversed.
    err = (piece.sense != 0) == along[i] ? QZ_ENTITY_copy(piece.curve, &copy)
                                         : QZ_CURVE_make_curve_reversed(piece.curve, &copy);
    if (err) return err;
    curves.push_back(copy);
    // The edge's start as met along the chain, which is its end when the chain passes it
    // backwards.
    const QZ_POINT_sf_t sf{TWToKernel(along[i] ? piece.start : piece.end)};
    QZ_tag_t point = 0;
    if ((err = QZ_POINT_create(&sf, &point))) return err;
    points.push_back(point);
  }
  // The loop is stripped of its geometry.
  std::vector<int> edges;
  // Vertex i is the one fin i leaves, so it lines up with point i and curve i.
  for (size_t i = 0; i < fins.size(); ++i) {
    int vertex = 0;
    if ((err = FinStartVertex(fins[i], loopEdges[i], &vertex))) return err;
    if ((err = KrMDetachEdgeGeometry(loopEdges[i]))) return err;
    QZ_tag_t point = 0;
    if ((err = QZ_VERTEX_ask_point(vertex, &point))) return err;
    const QZ_tag_t topols[] = {vertex};
    if ((err = QZ_TOPOL_detach_geom(1, topols))) return err;
    if (point) TWDeleteScratch(point);  // a detached point still shared stays
    vertices.push_back(vertex);
    edges.push_back(loopEdges[i]);
  }
  if ((err = QZ_VERTEX_attach_points(static_cast<int>(vertices.size()), vertices.data(), points.data()))) return err;
  // The vertices hold the points now; clearing the list keeps the scratch holder from deleting
  // them on return. The curves are cleared below for the same reason.
  points.clear();
  std::vector<int> attached(curves.begin(), curves.end());
  if ((err = KrMAttachEdgeCurvesAndCheck(edges.data(), static_cast<int>(edges.size()), attached.data()))) return err;
  curves.clear();
  return 0;
}

// A kept loop exists only on some face, so faces[0] is valid once the kept list is known not to be
// empty.
int KrMMakeFaceFromKeptLoops(int sheet, int *body) {
  *body = 0;
  const int keep = TW_get_keep_attribute_definition();
  std::vector<int> faces, kept;
  int err = TWAskKernelList(QZ_BODY_ask_faces, sheet, &faces);
  if (err) return err;
  for (int face : faces) {
    std::vector<int> loops;
    if ((err = TWAskKernelList(QZ_FACE_ask_loops, face, &loops))) return err;
    for (int loop : loops)
      if (HasAttribute(loop, keep)) kept.push_back(loop);
  }
  if (kept.empty()) return KrMThinfeatValueMissing;
  // The first kept loop, copied into a wire, bounds the new face on the first face's surface.
  int wire = 0;
  TWKernelArray<int> copied;
  err = KrMLoopToWire(&wire, kept[0], copied.count_out(), copied.out());
  // Takes the wire before the error is tested, so a partly copied loop is deleted as well.
  CTWScratchBody owner(wire);
  const QZ_tag_t outer = copied.count() > 0 ? copied[0] : 0;
  if (err) return err;
  if (!outer) return KrMThinfeatValueMissing;
  const QZ_logical_t sense = QZ_LOGICAL_true;
  const int shared = -1;
  QZ_tag_t face = 0;
  // The wire's edges run like the fins of the kept loop, so the face is made on the side where its
  // loop runs with the outer edge.
  if ((err = QZ_EDGE_make_faces_from_wire(1, &outer, &sense, &shared, &face))) return err;
  QZ_tag_t surf = 0;
  QZ_logical_t orientation = QZ_LOGICAL_true;
  if ((err = QZ_FACE_ask_oriented_surf(faces[0], &surf, &orientation))) return err;
  if ((err = QZ_FACE_attach_surfs(1, &face, &surf, &orientation))) return err;
  if ((err = KrMCopyThinfeatAttributes(face, faces[0]))) return err;
  // Every further kept loop, copied likewise, is cut into the face and the piece inside it taken
  // out (a second loop copied into the same wire would be filled by the kernel as a face of a
  // general body, which no call can empty again).
  for (size_t k = 1; k < kept.size(); ++k) {
    // Serves only as a source of curves; it goes at the end of each pass, while the cuts stay in
    // the new face.
    CTWScratchBody hole;
    if ((err = KrMLoopToWire(hole.InPlace(), kept[k], nullptr, nullptr))) return err;
    std::vector<int> edges;
    if ((err = TWAskKernelList(QZ_BODY_ask_edges, hole.Get(), &edges))) return err;
    for (int e : edges) {
      EdgePiece piece{};
      int nEdges = 0, nFaces = 0;
      TWKernelArray<QZ_tag_t> newEdges, newFaces;
      if ((err = ReadPiece(e, &piece)) ||
          (err = TW_QZ_BODY_imprint_curve(owner.Get(), piece.curve, piece.interval.value[0], piece.interval.value[1],
                                          &nEdges, newEdges.out(), &nFaces, newFaces.out())))
        return err;
    }
  }
  std::vector<int> pieces, onOuter;
  // The face next to the outer edge is the one to keep; the other faces are the pieces cut out for
  // holes. Two faces on that edge would leave the choice open, hence the test for exactly one.
  if ((err = TWAskKernelList(QZ_BODY_ask_faces, owner.Get(), &pieces)) ||
      (err = TWAskKernelList(QZ_EDGE_ask_faces, outer, &onOuter)))
    return err;
  if (onOuter.size() != 1) return KrMThinfeatValueMissing;
  for (int piece : pieces)
    if (piece != onOuter[0] && (err = QZ_FACE_delete_from_sheet_body(piece))) return err;
  *body = owner.Release();
  return 0;
}

// Starts with the front edge of the first pool that is not empty and follows free ends until the
// chain closes or no edge starts there. A dead end is not an error: the wire is returned with
// *closed false.
int KrMTraceWire(std::vector<int> *open, std::vector<int> *cap, std::vector<int> *other, int *wire, bool *closed) {
  *wire = 0;
  *closed = false;
  std::vector<int> *const pools[3] = {open, cap, other};
  int first = 0;
  for (std::vector<int> *pool : pools)
    if (!pool->empty()) {
      first = pool->front();
      pool->erase(pool->begin());
      break;
    }
  if (!first) return 0;
  int freeEnd = 0;
  int err = KrMImprintEdgeOnWire(wire, first, &freeEnd);
  // Owns whatever the first copy produced, including after an error, so the error paths have only
  // to clear *wire.
  CTWScratchBody owner(*wire);
  if (err) {
    *wire = 0;
    return err;
  }
  while (freeEnd) {
    int next = 0;
    if ((err = KrMNextChainEdge(freeEnd, pools, &next))) break;
    if (!next) break;
    // Removed before it is copied, so an edge is used once and the walk must end.
    for (std::vector<int> *pool : pools) pool->erase(std::remove(pool->begin(), pool->end(), next), pool->end());
    if ((err = KrMImprintEdgeOnWire(wire, next, &freeEnd))) break;
  }
  if (err) {
    *wire = 0;
    return err;
  }
  *closed = freeEnd == 0;
  *wire = owner.Release();
  return 0;
}

int KrMBuildTraceSheet(KrMTraceSheetRequest r) {
  *r.sheet = 0;
  TAG_LIST openEdges, capEdges, otherEdges;
  int err = KrMCollectWireEdges(&openEdges, r.openWires);
  if (err || (err = KrMCollectWireEdges(&capEdges, r.capWires)) || (err = KrMCollectWireEdges(&otherEdges, r.otherWires)))
    return err;
  (void)TW_TAG_LIST_save_to_file(r.capWires, "CapFaceIntWires");  // debug output only
  (void)TW_TAG_LIST_save_to_file(r.openWires, "OpenOffsetWires");
  (void)TW_TAG_LIST_save_to_file(r.otherWires, "OtherOffsetWires");
  // KrMTraceWire uses these lists up from call to call.
  std::vector<int> open = openEdges.to_vector(), cap = capEdges.to_vector(), other = otherEdges.to_vector();
  // The face's loops along the open boundary are marked, on the face and on its copy (the copy
  // lists its loops in the face's order; the kernel's copy does not carry loop attributes).
  const int mark = TW_get_mark_attribute_definition(), keep = TW_get_keep_attribute_definition();
  std::vector<int> loops;
  if ((err = TWAskKernelList(QZ_FACE_ask_loops, r.face, &loops))) return err;
  std::vector<bool> isOpen(loops.size(), false);
  for (size_t i = 0; i < loops.size(); ++i) {
    bool open = false;
    // Asked on the original face, because in the one-face copy no edge has a neighbour and every
    // loop would look open.
    if ((err = IsOpenLoop(loops[i], &open))) return err;
    isOpen[i] = open;
  }
  CTWScratchBody copy;
  if ((err = KrMMakeThinSheet({r.face}, copy.Out()))) return err;
  std::vector<int> copyFaces, copyLoops;
  if ((err = TWAskKernelList(QZ_BODY_ask_faces, copy.Get(), &copyFaces))) return err;
  if (copyFaces.size() != 1 || (err = TWAskKernelList(QZ_FACE_ask_loops, copyFaces[0], &copyLoops))) return err;
  // The marks are carried over by loop index, which needs equal counts.
  if (copyLoops.size() != loops.size()) return KrMThinfeatValueMissing;
  for (size_t i = 0; i < loops.size(); ++i) {
    QZ_tag_t attribute = 0;
    if (isOpen[i] && (err = QZ_ATTRIB_create_empty(copyLoops[i], mark, &attribute))) return err;
  }
  // Closed wires in the order they were traced.
  std::vector<QZ_tag_t> kept;
  // Holds the closed wires to the end of the function, whether a loop takes them or not, since
  // their geometry is copied rather than moved.
  CTWScratchList dropKept(&kept);
  // Ends because each trace takes at least one edge out of the pools.
  for (;;) {
    int wire = 0;
    bool closed = false;
    if ((err = KrMTraceWire(&open, &cap, &other, &wire, &closed))) return err;
    if (!wire) break;
    if (closed) {
      kept.push_back(wire);
    } else {
      TWDeleteScratch(wire);  // a chain that did not close
    }
  }
  if (kept.empty()) {
    KrMSetThinFeatureError(KrMThinErrorTrace);
    return KrMThinNoTrace;
  }
  // Each marked loop of the copy takes a wire: the nearest one when there are more wires than
  // loops, else the wires in the order they were traced.
  std::vector<int> markedLoops;
  for (int loop : copyLoops)
    if (HasAttribute(loop, mark)) markedLoops.push_back(loop);
  // A working list to pick from; kept still owns the wires.
  std::vector<QZ_tag_t> unused = kept;
  std::vector<std::pair<int, int>> assigned;  // loop, wire
  for (size_t k = 0; k < markedLoops.size() && !unused.empty(); ++k) {
    size_t pick = 0;
    // With one marked loop and wires at distances 5, 0.2 and 3, the second is picked. Loops choose
    // in turn, so an earlier one may take a wire that a later one is nearer to. If no distance is
    // found, the first unused wire is taken.
    if (markedLoops.size() < kept.size()) {
      std::vector<int> fins, edges;
      if ((err = LoopEdges(markedLoops[k], &fins, &edges))) return err;
      double best = 0.0;
      bool found = false;
      for (size_t w = 0; w < unused.size(); ++w)
        for (int e : edges) {
          double d = 0.0;
          if (Range(unused[w], e, &d) && (!found || d < best)) {
            best = d;
            pick = w;
            found = true;
          }
        }
    }
    assigned.emplace_back(markedLoops[k], unused[pick]);
    unused.erase(unused.begin() + static_cast<long>(pick));
  }
  for (const auto &[loop, wire] : assigned) {
    TW_BODY_save_to_file(wire, "tracedwire");
    if ((err = KrMReplaceLoopGeometryByWire(loop, wire))) return err;
    TW_BODY_save_to_file(copy.Get(), "postreplace");
    // Swapping mark for keep records that this loop has its wire; the rebuild below looks for
    // keep.
    DeleteAttributes(loop, mark);
    QZ_tag_t attribute = 0;
    if ((err = QZ_ATTRIB_create_empty(loop, keep, &attribute))) return err;
  }
  // Marked loops left without a wire are dropped: one face of the kept loops stands for the copy.
  int sheet = copy.Get();
  CTWScratchBody rebuilt;
  // For example, three marked loops but two closed wires leave one loop without new geometry, and
  // the face is rebuilt from the two kept ones.
  if (assigned.size() < markedLoops.size()) {
    if ((err = KrMMakeFaceFromKeptLoops(copy.Get(), rebuilt.Out()))) return err;
    sheet = rebuilt.Get();
  }
  std::vector<int> faces;
  if ((err = TWAskKernelList(QZ_BODY_ask_faces, sheet, &faces))) return err;
  for (int f : faces) {
    std::vector<int> own;
    if ((err = TWAskKernelList(QZ_FACE_ask_loops, f, &own))) return err;
    // The working attribute must not travel on with the finished sheet.
    for (int loop : own) DeleteAttributes(loop, keep);
  }
  int faults = 0;
  TWKernelArray<QZ_check_fault_t> faultList;
  err = TWCheckBody(sheet, nullptr, &faults, faultList.out(), 1);
  if (err == TW_BODY_CHECK_FAULTS || faults > 0) {
    KrMSetThinFeatureError(TW_E_FAIL);
    return KrMThinBodyRejected;
  }
  if (err) return err;
  TW_BODY_save_to_file(sheet, "tracesheet");
  *r.sheet = sheet == copy.Get() ? copy.Release() : rebuilt.Release();
  return 0;
}

// Splits each face's wall-to-wall edges into those with a record, which are extended to their
// hits, and the rest, which are chained as they are. Records are not used up, so a side edge
// serves both faces it lies between. On an error the sheets already added stay in the list.
int KrMBuildTracedSheets(TAG_LIST *boundaryFaces, TAG_LIST *, TAG_LIST *, int n, KrMThinEdgeRecord *records,
                         TWGrowableArray<KrMCapIntersectionWires> *capWires, TAG_LIST *sheets) {
  TAG_LIST openWires, otherWires;
  int err = 0;
  for (int face : boundaryFaces->to_vector()) {
    std::vector<int> edges;
    if ((err = TWAskKernelList(QZ_FACE_ask_edges, face, &edges))) break;
    std::vector<int> between;
    for (int e : edges)
      if (KrMIsEdgeBetweenOffsetFaces(e)) between.push_back(e);
    std::vector<KrMThinEdgeRecord *> own;
    for (int i = 0; i < n; ++i) {
      auto at = std::find(between.begin(), between.end(), records[i].edge);
      if (at == between.end()) continue;
      own.push_back(&records[i]);
      // What is left in between after this loop has no record and goes to the other wires.
      between.erase(at);
    }
    TAG_LIST caps;
    for (int i = 0; i < capWires->GetSize(); ++i) {
      const KrMCapIntersectionWires w = capWires->GetAt(i);
      if (w.boundaryFace == face) caps.add(w.wires, w.wireCount);
    }
    // Clears the previous face's wires, including those of a face skipped for want of caps. The
    // calls after the loop do this for the last face and for an early break.
    DeleteWires(&openWires);
    DeleteWires(&otherWires);
    for (KrMThinEdgeRecord *r : own) {
      int wire = 0;
      // A side edge that cannot be extended is left out without stopping the face; whether a
      // closed chain still results is decided by the trace.
      if (KrMGenerateTraceableOffsetEdge(face, r, &wire) == 0) openWires.add(wire);
    }
    TAG_LIST others;
    others.add(between.data(), static_cast<int>(between.size()));
    if ((err = KrMMakeWiresFromEdgeChains(face, &others, &otherWires))) break;
    if (caps.valid_count() == 0) continue;
    int sheet = 0;
    if ((err = KrMBuildTraceSheet({.face = face, .capWires = &caps, .openWires = &openWires, .otherWires = &otherWires,
                                   .sheet = &sheet})))
      break;
    sheets->add(sheet);
  }
  DeleteWires(&openWires);
  DeleteWires(&otherWires);
  return err;
}
