/*
 * Develops the outline of a bend face into a plane sheet edge by edge, while one shared pairs
 * array follows each model edge to its present counterpart. TWSMUnfoldDRSBendBoundaryWithWalls
 * builds the frame sequence first, since the markings, the walls and the loops all read it, then
 * gives the loop developer two callbacks: one moves a loop's sheet to the neutral surface, the
 * other flattens it. Kernel operations may split or replace edges, so the model edge's tag is
 * first written on its counterpart as a temporary index attribute, from which the pairs can be
 * rebuilt. These attributes must be gone again before a sheet is handed on.
 */
#include "unfold/drs_boundary_unfold.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/query_topology.h"
#include "base/tw_vectors.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/face_normals.h"
#include "kernelaccess/kernel_wrappers.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "moniker/fab_accessors.h"
#include "moniker/sm_attribute_defs.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/temp_index_attribute.h"
#include "unfold/developed_edge_curves.h"
#include "unfold/developed_face_loops.h"
#include "unfold/developed_walls.h"
#include "unfold/drs_frame_sequence.h"
#include "unfold/edge_curve_unfold.h"
#include "unfold/frame_sequence.h"
#include "unfold/graphic_bend_unfold.h"
#include "unfold/pair_arrays.h"
#include "unfold/transform_walk.h"
#include "unfold/sheet_face_repair.h"

namespace {

// The angle whose cosine is 0.99999 is about 0.0045 rad, so chords up to roughly a quarter of a
// degree apart count as parallel.
constexpr double kParallelChords = 0.99999;     // |unit chord . unit chord| above this: parallel

// A failed query gives an empty list, so callers cannot tell it from a body without edges.
std::vector<int> BodyEdges(int body) {
  std::vector<int> edges;
  if (TWAskKernelList(QZ_BODY_ask_edges, body, &edges)) edges.clear();
  return edges;
}

// The ends follow the interval's parameter order, not the vertex order of an edge. On a failed
// evaluation neither output is written.
bool CurveEnds(int curve, const QZ_INTERVAL_t &interval, TWPoint3 *start, TWPoint3 *end) {
  QZ_VECTOR_t a, b;
  if (QZ_CURVE_eval(curve, interval.value[0], 0, &a) || QZ_CURVE_eval(curve, interval.value[1], 0, &b)) return false;
  *start = TWPointFrom(a);
  *end = TWPointFrom(b);
  return true;
}

}  // namespace

bool TWSMRetryRestore(const std::function<int()> &restore, const std::function<void()> &onRefusal) {
  for (int i = 0; i < kTWSMRestoreTries; ++i) {
    if (restore() == 0) return true;
    // This also runs after the last refusal, so with three tries it can run three times; an empty
    // function is skipped.
    if (onRefusal) onRefusal();
  }
  return false;
}

// Only the end points are compared, so a curved edge is judged by its chord; the chain walk
// therefore asks for effectively linear edges first. The absolute value makes edges running in
// opposite directions parallel too.
int TWSMAreEdgesParallel(int edgeA, int edgeB) {
  double a[6], b[6];
  if (!TWSMGetEdgeEndPoints(edgeA, a) || !TWSMGetEdgeEndPoints(edgeB, b)) return 0;
  const TWDirection3 ua = TWUnit(TWPointFrom(a + 3) - TWPointFrom(a)), ub = TWUnit(TWPointFrom(b + 3) - TWPointFrom(b));
  return std::fabs(TWDot(ua, ub)) > kParallelChords ? 1 : 0;
}

// An edge that is not effectively linear gives success with nothing added to the chain, not a
// failure.
int TWSMCollectParallelMoldEdgeChain(int face, int edge, TAG_LIST *chain) {
  if (!TWSMIsEdgeEffectivelyLinear(edge)) return TW_OK;
  chain->add(edge);
  int fin = 0;
  if (TWSMGetFinOfEdgeOnFace(edge, face, &fin)) return TW_E_FAIL;
  // The first walk goes forward round the loop from the edge's fin, the second backward from the
  // same fin, so the chain lists the forward edges before the backward ones.
  for (const auto step : {QZ_FIN_ask_next_in_loop, QZ_FIN_ask_previous_in_loop}) {
    int at = fin;
    for (;;) {
      int next = 0, nextEdge = 0;
      if (step(at, &next) || QZ_FIN_ask_edge(next, &nextEdge)) return TW_E_FAIL;
      // Each candidate is measured against the starting edge, not its neighbour, so small turns
      // cannot add up: at 0.2 degrees per edge the second one is 0.4 degrees off and ends the
      // walk. Meeting the first fin, or an edge the other walk has taken, also ends it, which
      // keeps a loop of such edges finite.
      if (next == fin || !TWSMIsMoldEdge(nextEdge) || !TWSMIsEdgeEffectivelyLinear(nextEdge) ||
          !TWSMAreEdgesParallel(edge, nextEdge) || chain->find(nextEdge) >= 0)
        break;
      chain->add(nextEdge);
      at = next;
    }
  }
  return TW_OK;
}

int TWSMGetCurveChainEndPoints(const std::vector<int> &edges, const std::vector<int> &curves,
                               const std::vector<QZ_INTERVAL_t> &intervals, double ends[2][3]) {
  if (edges.empty()) return 0;
  QZ_tag_t first[2] = {0, 0};
  if (QZ_EDGE_ask_vertices(edges[0], first)) return 0;
  // Two fronts leave the first edge through its two vertices and step from member to member over
  // shared vertices. When neither can move, they stand on the chain's two outer edges, provided
  // the count shows that every member was passed.
  struct Front {
    int edge, vertex;
  } fronts[2] = {{edges[0], first[0]}, {edges[0], first[1]}};
  std::size_t count = 1;
  const auto member = [&](int e) { return std::find(edges.begin(), edges.end(), e) != edges.end(); };
  for (bool moved = true; moved;) {
    moved = false;
    for (Front &f : fronts) {
      TAG_LIST at;
      if (!f.vertex || !query_topology(f.vertex, TWEdgeClass, &at)) continue;
      for (int e : at.to_vector()) {
        if (e == f.edge || !member(e)) continue;
        QZ_tag_t v[2] = {0, 0};
        if (QZ_EDGE_ask_vertices(e, v)) return 0;
        f.edge = e;
        f.vertex = v[0] == f.vertex ? v[1] : v[0];
        ++count;
        moved = true;
        break;
      }
      // In a ring the fronts never run out of neighbours. With three members the count goes 1, 2,
      // 3 and then 4, which stops the walk here.
      if (count > edges.size()) return 0;  // a closed ring of members is no chain
    }
  }
  if (edges.size() == 1) return 1;
  if (count != edges.size()) return 0;
  for (int k = 0; k < 2; ++k) {
    // The vertices belong to the edges before development, so the free end is found on the
    // developed curves. With curves from (0,0) to (5,0) and from (5,0) to (9,0), the first one's
    // start touches nothing and is free; the second one's start is a joint, so its end (9,0) is
    // taken.
    const std::size_t i = static_cast<std::size_t>(std::find(edges.begin(), edges.end(), fronts[k].edge) - edges.begin());
    TWPoint3 s, e;
    if (!CurveEnds(curves[i], intervals[i], &s, &e)) return 0;
    bool joint = false;
    for (std::size_t j = 0; j < edges.size() && !joint; ++j) {
      if (j == i) continue;
      TWPoint3 a, b;
      if (!CurveEnds(curves[j], intervals[j], &a, &b)) return 0;
      // a curve end this near another member's is a joint
      joint = TWDistance(s, a) < tw::kPointTolerance || TWDistance(s, b) < tw::kPointTolerance;
    }
    TWWrite(joint ? e : s, ends[k]);
  }
  return 1;
}

int TWSMRebuildEdgePairsFromIndexAttributes(const std::vector<int> &edges, TWTagPairArray *pairs) {
  const int def = TWGetTemporarySMIndexAttributeDef();
  std::map<int, std::vector<int>> values;  // by edge tag
  std::map<int, int> attributeCount;
  for (int edge : edges) {
    int n = 0;
    TWKernelArray<int> attributes;
    if (!def || QZ_ENTITY_ask_attribs(edge, def, &n, attributes.out())) continue;
    attributeCount[edge] = n;
    for (int i = 0; i < n; ++i) {
      int m = 0;
      TWKernelArray<int> ints;
      if (QZ_ATTRIB_ask_ints(attributes[i], 0, &m, ints.out())) return 0;
      if (m > 0) values[edge].push_back(ints[0]);
    }
  }
  // A value counts as claimed only when it is the single value of an edge with a single attribute;
  // such an edge has no other model edge to stand for.
  std::vector<int> claimed;
  for (const auto &[edge, v] : values)
    if (v.size() == 1 && attributeCount[edge] == 1) claimed.push_back(v[0]);
  const auto isClaimed = [&](int value) { return std::find(claimed.begin(), claimed.end(), value) != claimed.end(); };
  for (auto &[edge, v] : values) {
    if (v.size() < 2) continue;
    // Claimed values go from the back, and index 0 is never tested, so one value is left even if
    // all are claimed. With {7, 9} and 9 claimed elsewhere, 7 stays; with nothing claimed, the
    // next loop drops 7 and keeps 9.
    for (std::size_t i = v.size() - 1; i >= 1 && v.size() > 1; --i)
      if (isClaimed(v[i])) v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
    while (v.size() > 1) v.erase(v.begin());
  }
  // The old pairs are dropped only now, so a failed attribute read above leaves them as they were.
  pairs->RemoveAll();
  for (const auto &[edge, v] : values)
    if (!v.empty()) pairs->Add(v.front(), edge);
  return 1;
}

int TWSMOffsetLoopSheetToNeutralSurface(int bendFace, int *sheet, double thickness, double nf, TWTagPairArray *pairs) {
  int props = 0, surface = 0, copy = 0;
  if (TWSMGetSMProps(bendFace, &props) < 0 || QZ_FACE_ask_surf(bendFace, &surface) || !surface ||
      QZ_ENTITY_copy(surface, &copy) || !copy)
    return 0;
  // When the sheet will not take the copied surface, it is thrown away and a new one is made from
  // the bend face itself, which also refills the pairs' edges.
  if (!TWSMAttachSurfaceToSheetFace(TWSMAttachSurfaceArgs{*sheet, copy, pairs, nullptr})) {
    TWDeleteScratch(*sheet);
    *sheet = 0;
    if (!TWSMMakeSheetFromFaceWithEdgeMap(bendFace, sheet, pairs)) return 0;
  }
  if (!TWSMTightenSheetPrecisions(*sheet)) return 0;
  // The normals of the two faces must be compared at one common point. A vertex serves where there
  // is one; a sheet bounded by closed edges alone may have none, and then the start of its first
  // edge is used.
  double p[3];
  std::vector<int> vertices;
  if (TWAskKernelList(QZ_BODY_ask_vertices, *sheet, &vertices)) return 0;
  if (!vertices.empty()) {
    if (TWGetVertexPoint(vertices.front(), p)) return 0;
  } else {
    const std::vector<int> edges = BodyEdges(*sheet);
    int curve = 0;
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t interval;
    QZ_logical_t sense = QZ_LOGICAL_true;
    if (edges.empty() || QZ_EDGE_ask_geometry(edges.front(), QZ_LOGICAL_false, &curve, &klass, ends, &interval, &sense))
      return 0;
    TWWrite(TWPointFrom(ends[0]), p);
  }
  int face = 0;
  double nf1[3], nf2[3];
  if (QZ_BODY_ask_first_face(*sheet, &face) || !face || TWGetFaceNormalAtPoint(bendFace, p, nf1) != 1 ||
      TWGetFaceNormalAtPoint(face, p, nf2) != 1)
    return 0;
  // The offset below is a signed distance along the sheet's own normal, so a sheet facing the
  // other way would move away from the neutral surface instead of onto it.
  if (TWDot(TWVectorFrom(nf1), TWVectorFrom(nf2)) < 0 && QZ_BODY_reverse_orientation(*sheet)) return 0;
  // With thickness 2 and nf 0.4 this is 0.8 from one side and 1.2 from the other. The two add up
  // to the thickness, so either side of the bend leads to the same neutral surface.
  const double d = (props & 0x02) ? thickness * nf : thickness - thickness * nf;
  // Written before the offset, so that the pieces of a split edge can still be traced to their
  // model edge.
  for (int i = 0; i < pairs->size; ++i)
    if (TWSMPutTemporarySMIndexAttribute(pairs->data[i].second, pairs->data[i].first)) return 0;
  QZ_BODY_offset_o_t options{};
  options.o_t_version = 11;
  options.check_fa_fa = QZ_check_fa_fa_yes_c;
  options.offset_step = 22151;
  options.self_int = 22310;
  options.flag = 24140;
  options.update = 22640;
  options.allow_disjoint = 24120;
  options.tracking_style = 24280;
  options.blend_style = 24320;
  options.report = 24330;
  CTWResultRecord<QZ_TOPOL_track_r_t, QZ_TOPOL_track_r_f> tracking;
  CTWResultRecord<QZ_local_r_t, QZ_local_r_f> local;
  const int err = QZ_BODY_offset_2(*sheet, -d, tw::kPointTolerance, &options, tracking.Out(), local.Out());
  const bool offset = err == 0 && (local->status == QZ_local_status_ok_c || local->status == QZ_local_status_nocheck_c ||
                                   local->status == 0);
  if (offset) {
    const std::vector<int> edges = BodyEdges(*sheet);
    // More edges than pairs means that edges were split or added, so the pairs are read back from
    // the attributes; otherwise they are kept as they stand.
    if (static_cast<int>(edges.size()) > pairs->size && !TWSMRebuildEdgePairsFromIndexAttributes(edges, pairs))
      return 0;
  }
  // The index attributes go whatever the offset did; a sheet that cannot be cleared is refused.
  if (TWSMRemoveAllTemporarySMIndexAttributes(*sheet)) return 0;
  if (!offset) return 0;
  TW_BODY_save_to_file(*sheet, "neutbdry");
  return 1;
}

int TWSMMergeMoldEdgeGroups(const std::map<int, std::vector<int>> &groups, std::vector<TWSMDevelopedCurve> *table,
                            TWTagPairArray *pairs) {
  for (const auto &[key, members] : groups) {
    if (members.size() < 2) continue;
    std::vector<int> X, C;
    std::vector<QZ_INTERVAL_t> I;
    for (int m : members) {
      const auto at = std::find_if(table->begin(), table->end(), [&](const TWSMDevelopedCurve &d) { return d.edge == m; });
      if (at == table->end()) break;  // a member with no developed curve: the group stays apart
      X.push_back(static_cast<int>(at - table->begin()));
      C.push_back(at->curve);
      I.push_back(at->interval);
    }
    // The loop above stopped early at a member without a curve, so the group is incomplete and
    // nothing in the table has been touched yet.
    if (X.size() != members.size()) continue;
    double ends[2][3];
    if (!TWSMGetCurveChainEndPoints(members, C, I, ends)) continue;
    // Entries are erased from the highest index down, which keeps the lower indices valid: for {1,
    // 4, 6} entry 6 goes, then 4, and 1 is kept.
    std::sort(X.begin(), X.end());
    int line = 0;
    double interval[2];
    if (!TWSMCreateLineBetweenPoints(ends[0], ends[1], &line, interval)) return TW_E_FAIL;
    for (std::size_t n = X.size() - 1; n >= 1; --n) {
      // This is a copy, not a reference, because the erase below removes the entry while its edge
      // and curve are still needed.
      const TWSMDevelopedCurve gone = (*table)[static_cast<std::size_t>(X[n])];
      const int pair = TWPairArrayFindBySecond(pairs, gone.edge);
      if (pair >= 0) (void)pairs->RemoveAt(pair);  // an index found in the array
      TWDeleteScratch(gone.curve);
      table->erase(table->begin() + X[n]);
    }
    TWSMDevelopedCurve &kept = (*table)[static_cast<std::size_t>(X[0])];
    // The table owns its curves, so the old one is deleted before the line replaces it. The pair
    // of the kept edge stays and later leads to the merged flat edge.
    TWDeleteScratch(kept.curve);
    kept.curve = line;
    kept.interval = QZ_INTERVAL_t{interval[0], interval[1]};
  }
  return TW_OK;
}

PartOutcome TWSMMakeFlatSheetFromDRSBoundary(PartOutcome *outcome, int boundary, const TWFrameSequence *sequence,
                                             int, int *flatSheet, TWTagPairArray *pairs) {
  if (!flatSheet) return TWSMFinishOutcome(outcome, TW_E_INVALIDARG);
  *flatSheet = 0;
  if (!boundary || !sequence || !pairs) return TWSMFinishOutcome(outcome, TW_E_INVALIDARG);
  TW_BODY_save_to_file(boundary, "inbdry");
  // Off for the flat sheet's work; the caller's setting comes back in finish, or on the way out.
  CTWGeneralTopology general(QZ_LOGICAL_false);
  if (!general.ok()) return TWSMFinishOutcome(outcome, TW_E_FAIL);
  std::vector<TWSMDevelopedCurve> table;
  const auto clearAttributes = [&] { return *flatSheet ? TWSMRemoveAllTemporarySMIndexAttributes(*flatSheet) : TW_OK; };
  // Each exit from here on goes through this step. A failed clean-up turns even a good result into
  // a failure, because a sheet still carrying index attributes must not be handed on.
  const auto finish = [&](int result) {
    if (clearAttributes()) result = TW_E_FAIL;
    // Each refusal of the restore clears the attributes again, as a retry of the whole clean-up.
    if (!TWSMRetryRestore([&] { return general.Restore(); }, [&] { (void)clearAttributes(); })) result = TW_E_FAIL;
    if (result) {
      // Curves still in the table belong to no body yet. Once the wire holds them the table is
      // emptied, so they are not deleted twice.
      for (const TWSMDevelopedCurve &d : table) TWDeleteScratch(d.curve);
      TWDeleteScratch(*flatSheet);
      *flatSheet = 0;
    }
    return TWSMFinishOutcome(outcome, result);
  };
  // The curves are developed one at a time, so ends that met in the boundary can come out slightly
  // apart. The wire is therefore joined with ten times the boundary's own precision.
  const double tolerance = 10 * TWSMBoundaryWirePrecision(boundary);

  for (int K : BodyEdges(boundary)) {
    int nFaces = 0;
    TWKernelArray<int> faces;
    if (QZ_EDGE_ask_faces(K, &nFaces, faces.out())) return finish(TW_E_FAIL);
    // Only edges with a single face form the sheet's outline; those between two faces are inside
    // it and are not developed.
    if (nFaces != 1) continue;
    const int pair = TWPairArrayFindBySecond(pairs, K);
    const int W = pair >= 0 ? pairs->data[pair].first : 0;
    int made = 0;
    TWSMUnfoldedCurve curve{};
    if (!TWSMUnfoldEdgeCurveByFrameSequence(nullptr, K, W, sequence, &made, &curve).Success())
      return finish(TW_E_FAIL);
    // An edge for which no curve is made is left out without an error, and a merge group
    // containing it later stays apart.
    if (made) table.push_back(TWSMDevelopedCurve{K, curve.curve, QZ_INTERVAL_t{curve.interval[0], curve.interval[1]}});
  }

  // Straight mold edges split along one line of the model face become one straight flat edge.
  std::map<int, std::vector<int>> groups;  // key model edge -> boundary edges, in ascending key order
  // The chains are walked round the loops of one model face, so a face holding all paired model
  // edges is looked for among the faces of the first one. If there is none, G stays 0 and nothing
  // is merged.
  if (pairs->size > 0) {
    std::vector<int> models;
    for (int i = 0; i < pairs->size; ++i) models.push_back(pairs->data[i].first);
    int G = 0;
    TAG_LIST candidates;
    if (query_topology(models.front(), TWFaceClass, &candidates))
      for (int f : candidates.to_vector()) {
        TAG_LIST edges;
        if (!query_topology(f, TWEdgeClass, &edges)) continue;
        bool all = true;
        for (int m : models) all = all && edges.find(m) >= 0;
        if (all) {
          G = f;
          break;
        }
      }
    for (int i = 0; G && i < pairs->size; ++i) {
      const int u = pairs->data[i].first;
      if (!TWSMIsMoldEdge(u) || !TWSMIsEdgeEffectivelyLinear(u)) continue;
      TAG_LIST chain;
      if (TWSMCollectParallelMoldEdgeChain(G, u, &chain)) return finish(TW_E_FAIL);
      int key = u;
      // The first edge met of a chain becomes its key, and later ones find it again: if a and b
      // follow each other, a opens group a, then b's chain contains a and b's boundary edge joins
      // that group.
      for (int c : chain.to_vector())
        if (groups.count(c)) {
          key = c;
          break;
        }
      groups[key].push_back(pairs->data[i].second);
    }
  }
  if (TWSMMergeMoldEdgeGroups(groups, &table, pairs)) return finish(TW_E_FAIL);

  const int n = static_cast<int>(table.size());
  std::vector<QZ_tag_t> curves(static_cast<std::size_t>(n));
  std::vector<QZ_INTERVAL_t> bounds(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    curves[i] = table[i].curve;
    bounds[i] = table[i].interval;
  }
  const QZ_CURVE_make_wire_body_o_t options{2, tolerance, QZ_LOGICAL_false};
  int nNew = 0;
  TWKernelArray<int> newEdges, index;
  if (n == 0 || TW_QZ_CURVE_make_wire_body_2(n, curves.data(), bounds.data(), &options, flatSheet, &nNew,
                                             newEdges.out(), index.out()) ||
      nNew < 1)
    return finish(TW_E_FAIL);
  // The boundary edges are saved in the order of the curves, since the wire reports its new edges
  // by index into that order.
  std::vector<int> developedEdges;
  for (const TWSMDevelopedCurve &d : table) developedEdges.push_back(d.edge);
  table.clear();  // the wire's edges hold the curves now
  TW_BODY_save_to_file(*flatSheet, "ubdry");
  // If index[2] is 0, the third new edge came from the first curve, so the pair of the first
  // boundary edge now points to newEdges[2].
  for (int i = 0; i < nNew; ++i) {
    const int pair = TWPairArrayFindBySecond(pairs, developedEdges[static_cast<std::size_t>(index[i])]);
    if (pair >= 0) pairs->data[pair].second = newEdges[i];
  }
  // Placing the sheet on the plane may change the pairs; a different count afterwards means they
  // must be rebuilt from the attributes written here.
  const int c0 = pairs->size;
  for (int i = 0; i < pairs->size; ++i)
    if (TWSMPutTemporarySMIndexAttribute(pairs->data[i].second, pairs->data[i].first)) return finish(TW_E_FAIL);
  QZ_logical_t sense = QZ_LOGICAL_true;
  const int shared = -1;
  QZ_tag_t face = 0;
  // The developed curves are lines already where their kind says so; the sheet is not simplified
  // further, as the kernel's simplification fails on a sheet face just filled from a wire.
  if (QZ_EDGE_make_faces_from_wire(1, &newEdges[0], &sense, &shared, &face) || !face ||
      !TWSMPlaceFlatBoundaryOnXYPlane(*flatSheet, pairs))
    return finish(TW_E_FAIL);
  if (pairs->size != c0 && !TWSMRebuildEdgePairsFromIndexAttributes(BodyEdges(*flatSheet), pairs))
    return finish(TW_E_FAIL);
  return finish(TW_OK);
}

PartOutcome TWSMUnfoldDRSBendBoundaryWithWalls(PartOutcome *outcome, int bendFace, TWTmat *placement, double nf,
                                               double thickness, int namingFeatureId, unsigned computeVersion,
                                               int *flatSheet, TWTagPairArray *pairs,
                                               std::vector<TWSMLeaningWall> *walls) {
  if (!bendFace || !placement || !flatSheet || !pairs) return TWSMFinishOutcome(outcome, TW_E_INVALIDARG);
  *flatSheet = 0;
  // The matrix itself is not used; the query is made for its status, which goes back to the caller
  // when negative.
  if (computeVersion == 0) {
    TWTmat tmat;
    if (const int status = TWSMGetSMTmat(bendFace, &tmat); status < 0) return TWSMFinishOutcome(outcome, status);
  }
  TWFrameSequence sequence;
  double point1[3], point2[3];
  // This may replace *placement, so the steps after it must read the placement only once it has
  // returned.
  if (!TWSMBuildBendDRSFrameSequence(bendFace, placement, &sequence, point1, point2, nf, thickness, 1, nullptr,
                                     computeVersion))
    return TWSMFinishOutcome(outcome, TW_E_FAIL);
  if (!TWSMDevelopBendFaceMarkings(bendFace, nf, thickness, 0.0, 0.0, nullptr, nullptr, 0.0, *placement, &sequence))
    return TWSMFinishOutcome(outcome, TW_E_FAIL);
  if (walls && !TWSMDevelopLeaningWalls(bendFace, *placement, sequence, nf, thickness, walls))
    return TWSMFinishOutcome(outcome, TW_E_FAIL);
  // Both callbacks hold references to locals of this call and change the same pairs, so they are
  // valid only while TWSMDevelopBendFaceLoops runs.
  const TWSMLoopSheetStep toNeutral = [&](int *sheet) {
    return TWSMOffsetLoopSheetToNeutralSurface(bendFace, sheet, thickness, nf, pairs) != 0;
  };
  const TWSMLoopSheetDeveloper develop = [&](int boundary, int *flat) {
    return TWSMMakeFlatSheetFromDRSBoundary(nullptr, boundary, &sequence, namingFeatureId, flat, pairs).Success();
  };
  if (!TWSMDevelopBendFaceLoops(bendFace, *placement, pairs, toNeutral, develop, flatSheet).Success())
    return TWSMFinishOutcome(outcome, TW_E_FAIL);
  return TWSMFinishOutcome(outcome, TW_OK);
}
