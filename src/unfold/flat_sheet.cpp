/*
 * Develops the outline of a bend region into a sheet in the plane z = 0.
 * TWSMMakeFlatSheetFromBoundary turns the boundary's edges into curves, one by one or, for a
 * closed corner's plug, as a group, and collects them in one table. Depending on version and
 * result, curves are pulled together or shifted by a period, then joined into a wire and covered
 * with a face. The pair array comes in linking model edges to boundary edges and goes out with
 * second entries replaced by the new flat edges. On failure the sheet is deleted and the pairs are
 * restored.
 */
#include "unfold/flat_sheet.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/error_hooks.h"
#include "base/kernel_array.h"
#include "kernelaccess/scoped_kernel_state.h"
#include "unfold/bend_plug_markers.h"
#include "closecorner/pending.h"
#include "diagnostics/debug_body_save.h"
#include "kernelaccess/kernel_wrappers.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/edge_linearity.h"
#include "sheetmetal/map_curves.h"
#include "sheetmetal/marker_attributes.h"
#include "unfold/edge_curve_unfold.h"
#include "unfold/mold_edge_parameters.h"
#include "unfold/sheet_face_repair.h"

namespace {

constexpr int kUnfoldedEdge = -1;  // mark of a curve developed from an ordinary edge

// One developed curve: the boundary edge it stands for, its interval and its mark.
struct Developed {
  int edge;
  int curve;
  double interval[2];
  int mark;
};

int MapCurveKindOfPlugMark(int mark) {
  switch (mark) {
    case kTWSMPlugLineToFirstVertex: return 7;
    case kTWSMPlugLineFromSecondVertex: return 8;
    default: return 6;
  }
}

// The flat wire precision is the floor, and also the answer when the vertices cannot be read; a
// vertex whose precision cannot be read is left out.
double LargestVertexPrecision(int body) {
  double tolerance = kTWSMFlatWirePrecision;
  TWKernelArray<int> vertices;
  int n = 0;
  if (QZ_BODY_ask_vertices(body, &n, vertices.out())) return tolerance;
  for (int i = 0; i < n; ++i) {
    double p = 0;
    if (QZ_VERTEX_ask_precision(vertices[i], &p) == 0) tolerance = std::max(tolerance, p);
  }
  return tolerance;
}

// Raises every vertex of the body to at least the precision.
bool GiveVerticesPrecision(int body, double precision) {
  TWKernelArray<int> vertices;
  int n = 0;
  if (QZ_BODY_ask_vertices(body, &n, vertices.out())) return false;
  for (int i = 0; i < n; ++i) {
    double p = 0;
    if (QZ_VERTEX_ask_precision(vertices[i], &p) || (p < precision && QZ_VERTEX_set_precision(vertices[i], precision)))
      return false;
  }
  return true;
}

// The plug of a closed corner developed as its own outline; its edges are marked handled.
int DevelopPlug(int boundary, int modelEdge, int sheetSlot, unsigned version, const TWTmat &frame,
                TWTagPairArray *pairs, std::vector<Developed> *out, TAG_LIST *handled) {
  TAG_LIST plugEdges, kept;
  if (TWSMCollectBendPlugEdges(modelEdge, boundary, pairs, &plugEdges)) return TW_E_FAIL;
  // Edges of kind 9 give no curve, yet they go into handled below with the rest, or the main loop
  // would develop them singly.
  for (int e : plugEdges.to_vector())
    if (!TWSMIsBendPlugMapCurveKind9(e)) kept.add(e);
  int count = 0;
  TWKernelArray<int> curves, marks;
  TWKernelArray<double> intervals;
  if (TWSMBuildBendPlugFlatCurves(sheetSlot, &kept, pairs, static_cast<int>(version), frame, &count, curves.out(),
                                  intervals.out(), marks.out()) < 0)
    return TW_E_FAIL;
  // The interval of curve i sits at 2i and 2i + 1, so curve 3 has its bounds at 6 and 7.
  for (int i = 0; i < count; ++i)
    out->push_back(Developed{0, curves[i], {intervals[2 * i], intervals[2 * i + 1]}, marks[i]});
  for (int e : plugEdges.to_vector()) handled->add(e);
  TW_BODY_save_to_file(sheetSlot, "FlatSheet");
  return TW_OK;
}

// The sense in which the plane z = 0 goes onto a face made from a flat wire so that the face's
// loop runs anticlockwise about its normal: the sign of the area the loop bounds, read from
// points along its fins. A surface put on the wrong way round costs the kernel a second attach
// and the sheet repair a second check. True when the loop cannot be read or bounds no area.
QZ_logical_t SenseOfLoopAboutZ(int face) {
  // Points along a fin that is no line; its area then comes within a few parts in a thousand.
  constexpr int kSamples = 16;
  TWKernelArray<int> loops;
  int nLoops = 0;
  std::vector<int> fins;
  if (QZ_FACE_ask_loops(face, &nLoops, loops.out()) || nLoops != 1 || TWAskKernelList(QZ_LOOP_ask_fins, loops[0], &fins))
    return QZ_LOGICAL_true;
  double area = 0;
  for (int fin : fins) {
    QZ_tag_t edge = 0, curve = 0;
    QZ_logical_t positive = QZ_LOGICAL_true, sense = QZ_LOGICAL_true;
    QZ_class_t klass = 0;
    QZ_VECTOR_t ends[2];
    QZ_INTERVAL_t interval{};
    if (QZ_FIN_ask_edge(fin, &edge) || QZ_FIN_is_positive(fin, &positive) ||
        QZ_EDGE_ask_geometry(edge, QZ_LOGICAL_true, &curve, &klass, ends, &interval, &sense))
      return QZ_LOGICAL_true;
    std::vector<QZ_VECTOR_t> points{ends[0]};
    // A line is exact with its two end points, so the loop adds nothing for it. For other curves
    // the 15 inner points are evenly spaced in parameter: on an interval from 0 to 8, k = 4 gives
    // t = 2.
    for (int k = 1; klass != QZ_CLASS_line && k < kSamples; ++k) {
      QZ_VECTOR_t p;
      const double t = interval.value[0] + (interval.value[1] - interval.value[0]) * k / kSamples;
      if (QZ_CURVE_eval(curve, t, 0, &p)) return QZ_LOGICAL_true;
      points.push_back(p);
    }
    points.push_back(ends[1]);
    // The cross products of neighbouring points add up to twice the area: a unit square run
    // anticlockwise from the origin gives 0 + 1 + 1 + 0 = 2.
    double twice = 0;  // the fin's share in curve order
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
      twice += points[i].coord[0] * points[i + 1].coord[1] - points[i + 1].coord[0] * points[i].coord[1];
    // The sum follows the curve. It changes sign when either the fin runs against the edge or the
    // edge against the curve; two reversals cancel.
    area += (positive != 0) == (sense != 0) ? twice : -twice;
  }
  return area < -tw::kLinearTolerance * tw::kLinearTolerance ? QZ_LOGICAL_false : QZ_LOGICAL_true;
}

}  // namespace

// Walks from curve to curve across the shared vertices of the original edges and shifts the next
// curve so that its end meets the one before. The result replaces the entry in curves; the
// intervals stay. The walk stops when no unvisited neighbour is left, so a gap between the last
// curve and the first is not closed here.
void AdjustCurves(int start, const int *edges, int *curves, double (*intervals)[2], int count) {
  if (count <= 0) return;
  // Edges are the keys of the walk and must be unique. Two plug curves both carry 0, and such a
  // table is left as it is.
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j)
      if (edges[i] == edges[j]) return;
  const auto indexOf = [&](int edge) {
    for (int i = 0; i < count; ++i)
      if (edges[i] == edge) return i;
    return -1;
  };
  int current = start >= 0 && start < count ? start : 0;
  std::vector<bool> visited(count, false);
  for (;;) {
    visited[current] = true;
    int vertices[2] = {0, 0};
    if (QZ_EDGE_ask_vertices(edges[current], vertices)) {
      TWTraceError(0, 0, TW_E_FAIL, nullptr, __FILE__, __LINE__, "AdjustCurves");
      return;
    }
    int next = -1, shared = 0, atFirst = 1;
    for (int v = 0; v < 2 && next < 0 && vertices[v]; ++v) {
      TWKernelArray<int> around;
      int ne = 0;
      if (QZ_VERTEX_ask_oriented_edges(vertices[v], &ne, around.out(), nullptr)) {
        TWTraceError(0, 0, TW_E_FAIL, nullptr, __FILE__, __LINE__, "AdjustCurves");
        return;
      }
      for (int k = 0; k < ne && next < 0; ++k) {
        const int idx = indexOf(around[k]);
        if (idx >= 0 && !visited[idx]) {
          next = idx;
          shared = vertices[v];
          atFirst = v == 0;
        }
      }
    }
    if (next < 0) return;
    int nextVertices[2] = {0, 0};
    QZ_VECTOR_t here, there;
    // The shared vertex picks the interval end on both curves: the first vertex goes with the
    // lower bound, the second with the upper. This relies on a developed curve running the same
    // way as its edge.
    if (QZ_EDGE_ask_vertices(edges[next], nextVertices) ||
        QZ_CURVE_eval(curves[current], intervals[current][atFirst ? 0 : 1], 0, &here) ||
        QZ_CURVE_eval(curves[next], intervals[next][nextVertices[0] == shared ? 0 : 1], 0, &there)) {
      TWTraceError(0, 0, TW_E_FAIL, nullptr, __FILE__, __LINE__, "AdjustCurves");
      return;
    }
    // The shift leads from the next curve's end to the current one's: with here at (5, 0, 0) and
    // there at (4.9, 0, 0) it is (0.1, 0, 0). A translation leaves the parameters alone, so the
    // interval still fits.
    const QZ_VECTOR_t by{{here.coord[0] - there.coord[0], here.coord[1] - there.coord[1],
                          here.coord[2] - there.coord[2]}};
    int moved = 0;
    CTWScratchBody translation;
    int err = QZ_TRANSF_create_translation(&by, translation.Out());
    if (!err) err = QZ_GEOM_transform(curves[next], translation.Get(), tw::kLinearTolerance, &moved);
    translation.Reset();
    if (err) {
      TWTraceError(0, 0, err, nullptr, __FILE__, __LINE__, "AdjustCurves");
      return;
    }
    curves[next] = moved;
    current = next;
  }
}

// Returns 0 when a curve cannot be evaluated or a line cannot be made. 1 also covers the cases
// where nothing was changed: another count, no parallel pair of lines, or no gap.
int TWSMCloseFourCurveBoundary(int count, int *curves, double (*intervals)[2]) {
  if (count != 4) return 1;
  QZ_VECTOR_t ends[4][2];
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 2; ++k)
      if (QZ_CURVE_eval(curves[i], intervals[i][k], 0, &ends[i][k])) return 0;
  // A curve with coinciding ends gives the zero vector, whose dot product of 0 keeps it from
  // matching as parallel.
  const auto unit = [&](int i) {
    const TWVector3 d = TWMathMakeVector(ends[i][1].coord[0] - ends[i][0].coord[0],
                                         ends[i][1].coord[1] - ends[i][0].coord[1],
                                         ends[i][1].coord[2] - ends[i][0].coord[2]);
    const double l = TWMathLength(d);
    return l > 0 ? TWMathMakeVector(d.x / l, d.y / l, d.z / l) : d;
  };
  int li = -1, lj = -1;
  for (int i = 0; i < 4 && lj < 0; ++i) {
    if (!TWSMIsCurveEffectivelyLinear(curves[i])) continue;
    // The absolute value lets lines that run in opposite directions match, as they do when the
    // curves follow the outline round.
    for (int j = i + 1; j < 4 && lj < 0; ++j)
      if (TWSMIsCurveEffectivelyLinear(curves[j]) &&
          std::fabs(1 - std::fabs(TWDot(unit(i), unit(j)))) < tw::kPointTolerance) {
        li = i;
        lj = j;
      }
  }
  if (lj < 0) return 1;
  const auto near = [](const QZ_VECTOR_t &a, const QZ_VECTOR_t &b) {
    return std::hypot(std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1]), a.coord[2] - b.coord[2]) <=
           tw::kLinearTolerance;
  };
  const auto onLines = [&](const QZ_VECTOR_t &p) {
    return near(p, ends[li][0]) || near(p, ends[li][1]) || near(p, ends[lj][0]) || near(p, ends[lj][1]);
  };
  std::vector<int> gaps;
  // The conditional in the loop yields something to assign to: good when both ends of side k lie
  // on line ends, otherwise a fresh entry in gaps.
  int good = -1;
  for (int k = 0; k < 4; ++k) {
    if (k == li || k == lj) continue;
    (onLines(ends[k][0]) && onLines(ends[k][1]) ? good : gaps.emplace_back(k)) = k;
  }
  const auto line = [&](const QZ_VECTOR_t &a, const QZ_VECTOR_t &b, int slot) {
    int made = 0;
    double interval[2];
    if (!TWSMCreateLineBetweenPoints(a.coord, b.coord, &made, interval)) return false;
    TWDeleteScratch(curves[slot]);  // the side that missed the bend lines
    curves[slot] = made;
    intervals[slot][0] = interval[0];
    intervals[slot][1] = interval[1];
    return true;
  };
  const auto nearerEndOfJ = [&](const QZ_VECTOR_t &p) {
    const auto d = [&](const QZ_VECTOR_t &q) {
      return std::hypot(std::hypot(p.coord[0] - q.coord[0], p.coord[1] - q.coord[1]), p.coord[2] - q.coord[2]);
    };
    return d(ends[lj][0]) <= d(ends[lj][1]) ? ends[lj][0] : ends[lj][1];
  };
  // Both sides are rebuilt. Lines from (0, 0) to (10, 0) and from (10, 5) to (0, 5) get the sides
  // (0, 0) to (0, 5) and (10, 0) to (10, 5); taking the nearer end keeps these from crossing.
  if (gaps.size() == 2) {
    return line(ends[li][0], nearerEndOfJ(ends[li][0]), gaps[0]) &&
                   line(ends[li][1], nearerEndOfJ(ends[li][1]), gaps[1])
               ? 1
               : 0;
  }
  // The good side tells which line ends are taken, and the new line joins the other two. If it
  // runs from (0, 0) to (0, 5) between those lines, the new one goes from (10, 0) to (10, 5).
  if (gaps.size() == 1 && good >= 0) {
    const auto touched = [&](const QZ_VECTOR_t &p) { return near(p, ends[good][0]) || near(p, ends[good][1]); };
    const QZ_VECTOR_t &from = touched(ends[li][0]) ? ends[li][1] : ends[li][0];
    const QZ_VECTOR_t &to = touched(ends[lj][0]) ? ends[lj][1] : ends[lj][0];
    return line(from, to, gaps[0]) ? 1 : 0;
  }
  return 1;
}

PartOutcome TWSMMakeFlatSheetFromBoundary(int boundary, double R, double rho, const TWTmat *framePtr,
                                          const TWTmat *, int classification, unsigned computeVersion,
                                          int seamCorrection, int *sheet, TWTagPairArray *pairs, double vertexNeed) {
  if (!boundary || !sheet || !pairs) return KrMSetOutcome(TW_E_INVALIDARG);
  const TWTmat frame = framePtr ? *framePtr : TWMathIdentityTmat();
  const CTWGeneralTopology general(QZ_LOGICAL_true);
  // The pairs as they came: a failure after they were updated hands them back unchanged.
  const TWTagPairArray before = *pairs;
  const auto fail = [&](int status) {
    TWDeleteScratch(*sheet);  // a half-made sheet of ours
    *sheet = 0;
    *pairs = before;
    return KrMSetOutcome(status);
  };
  *sheet = 0;
  QZ_POINT_sf_t origin{{{0, 0, 0}}};
  int point = 0;
  if (QZ_POINT_create(&origin, &point) || QZ_POINT_make_minimum_body(point, sheet)) return fail(TW_E_FAIL);
  const double tolerance =
      vertexNeed == kTWSMReadVertexPrecisions ? LargestVertexPrecision(boundary)
                                              : std::max(kTWSMFlatWirePrecision, vertexNeed);

  TWKernelArray<int> edges;
  int n = 0;
  if (QZ_BODY_ask_edges(boundary, &n, edges.out())) return fail(TW_E_FAIL);
  std::vector<Developed> table;
  TAG_LIST handled;
  int firstRotated = 0;
  for (int i = 0; i < n; ++i) {
    const int k = edges[i];
    const int pair = TWPairArrayFindBySecond(pairs, k);
    if (pair < 0) return fail(TW_E_FAIL);
    int w = pairs->data[pair].first;
    // Developing a plug takes several edges at once, so its remaining edges are skipped when the
    // loop gets to them.
    if (handled.find(w) >= 0) continue;
    if (TWSMMarkBendPlugEdgeFromNeighbours(boundary, pairs, &w) || TWSMIsBendPlugMapCurve(w)) {
      if (DevelopPlug(boundary, w, *sheet, computeVersion, frame, pairs, &table, &handled)) return fail(TW_E_FAIL);
      continue;
    }
    int rotated = 0, made = 0;
    TWSMUnfoldedCurve curve{};
    TWSMUnfoldEdgeCurveArgs args{.outcome = nullptr,
                                 .edge = k,
                                 .mapEdge = w,
                                 .R = R,
                                 .rho = rho,
                                 .spare1 = 0,
                                 .spare2 = 0,
                                 .allowUnclassified = classification,
                                 .version = computeVersion,
                                 .seamCorrection = seamCorrection,
                                 .rotated = &rotated,
                                 .made = &made,
                                 .result = &curve};
    if (!TWSMUnfoldEdgeCurve(args).Success()) return fail(TW_E_FAIL);
    if (rotated && !firstRotated) firstRotated = k;
    if (made) table.push_back(Developed{k, curve.curve, {curve.interval[0], curve.interval[1]}, kUnfoldedEdge});
  }

  const int count = static_cast<int>(table.size());
  std::vector<int> keys(count), curves(count);
  std::vector<double> bounds(2 * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    keys[i] = table[i].edge;
    curves[i] = table[i].curve;
    bounds[2 * i] = table[i].interval[0];
    bounds[2 * i + 1] = table[i].interval[1];
  }
  // This is the same storage seen as pairs, so bounds that TWSMCloseFourCurveBoundary changes are
  // what the second makeWire reads.
  double (*intervals)[2] = reinterpret_cast<double (*)[2]>(bounds.data());
  if (computeVersion >= 4) AdjustCurves(0, keys.data(), curves.data(), intervals, count);
  if (firstRotated &&
      TWSMShiftLoopCurvesByPeriod(count, curves.data(), bounds.data(), keys.data(), firstRotated, rho) < 0)
    return fail(TW_E_FAIL);

  TWDeleteScratch(*sheet);  // the minimal body served the plug outlines only
  *sheet = 0;
  // The reach is ten times the tolerance: 1e-4 gives 1e-3, and the vertices of a loose boundary
  // are later raised to half of that, 5e-4.
  QZ_CURVE_make_wire_body_o_t options{2, 10 * tolerance, QZ_LOGICAL_false};
  int nNew = 0;
  TWKernelArray<int> newEdges, index;
  const auto makeWire = [&] {
    return TW_QZ_CURVE_make_wire_body_2(count, curves.data(), reinterpret_cast<const QZ_INTERVAL_t *>(bounds.data()),
                                        &options, sheet, &nNew, newEdges.out(), index.out());
  };
  // The wire is first tried with the curves as they are. The repair and one more try come after a
  // failure, and just for four curves.
  if (makeWire()) {
    if (count != 4 || !TWSMCloseFourCurveBoundary(count, curves.data(), intervals) || makeWire())
      return fail(TW_E_FAIL);
  }
  // A boundary with vertices looser than the wire precision (a pocket's leaning wall carried
  // over onto the bend, say) develops into a piece that is later united with that loose
  // geometry, a few 1e-4 off where the development puts it: its vertices take half the reach,
  // so that the union meets them. An exact boundary keeps the vertices its joins need.
  if (tolerance > kTWSMFlatWirePrecision && !GiveVerticesPrecision(*sheet, 0.5 * options.tolerance))
    return fail(TW_E_FAIL);
  TW_BODY_save_to_file(*sheet, "ubdry");

  // index leads from a new edge back to the row of its curve; the mark there decides whether the
  // pair array or attributes record the edge.
  for (int i = 0; i < nNew; ++i) {
    const Developed &d = table[index[i]];
    if (d.mark == kUnfoldedEdge) {
      const int pair = TWPairArrayFindBySecond(pairs, d.edge);
      if (pair >= 0) pairs->data[pair].second = newEdges[i];
      continue;
    }
    // Plug edges have no boundary edge to look up, so their mark and map curve kind go onto the
    // new edge itself.
    if (const int status = KrMSMPutAttribute(newEdges[i], d.mark)) return fail(status);
    if (TWSMPutMapCurveAttribute(newEdges[i], MapCurveKindOfPlugMark(d.mark))) return fail(TW_E_FAIL);
  }
  int face = 0, plane = 0;
  QZ_PLANE_sf_t flat{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}};
  // One edge is enough to name the wire, so the first new one is passed. The sense is read from
  // the new face before the plane is attached to it.
  if (nNew < 1 || QZ_EDGE_make_faces_from_wire(1, newEdges.get(), nullptr, nullptr, &face) ||
      QZ_PLANE_create(&flat, &plane) ||
      !TWSMAttachSurfaceToSheetFace(TWSMAttachSurfaceArgs{*sheet, plane, pairs, nullptr, SenseOfLoopAboutZ(face)}))
    return fail(TW_E_FAIL);
  return KrMSetOutcome(TW_OK);
}
