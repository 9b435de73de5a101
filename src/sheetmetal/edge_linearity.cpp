/*
 * Reduces each edge to a snapped line, two ends and a direction, and compares those lines instead
 * of the curves. ReadLine is the gate: an edge that is not effectively linear fails there, before
 * a distance is measured. The chain walk differs, using the loop's fins and
 * TWSMAreLinearEdgesCollinear.
 */
#include "sheetmetal/edge_linearity.h"

#include <qz/qz.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "base/common.h"
#include "base/kernel_array.h"
#include "base/vector_values.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/face_edge_relations.h"
#include "sheetmetal/geometric_predicates.h"

namespace {

constexpr double kNearlyParallel = 100 * tw::kParallelTolerance;
constexpr double kNearlyOnLine = 100 * tw::kLinearTolerance;
constexpr double kSeparationParallel = 5e-6;  // a misalignment of unit directions, which has no length unit

struct EdgeLine {
  TWPoint3 start, end;
  TWVector3 direction;
};

bool ReadLine(int edge, EdgeLine *line) {
  return TWSMIsEdgeEffectivelyLinear(edge) && TWSMGetEdgeSnappedLine(edge, &line->start, &line->end, &line->direction);
}

// Needs unit directions. The absolute value makes edges running opposite ways count as parallel,
// with a misalignment of 0.
double Misalignment(const EdgeLine &a, const EdgeLine &b) { return 1.0 - std::fabs(TWDot(a.direction, b.direction)); }

double OffLine(const TWPoint3 &p, const TWPoint3 &origin, const TWVector3 &direction) {
  double foot[3];
  return TWProjectPointOntoLine(p, origin, direction, foot);
}

// The edge of the fin; false when the query fails.
bool EdgeOfFin(int fin, int *edge) { return QZ_FIN_ask_edge(fin, edge) == QZ_ERROR_no_errors; }

}  // namespace

namespace {

bool NearlyCollinear(const EdgeLine &a, int edgeB) {
  EdgeLine b;
  if (!ReadLine(edgeB, &b) || !(Misalignment(a, b) < kNearlyParallel)) return false;
  return OffLine(a.start, b.start, a.direction) <= kNearlyOnLine;
}

}  // namespace

int TWSMAreNearlyLinearEdgesCollinear(int edgeA, int edgeB) {
  EdgeLine a;
  return ReadLine(edgeA, &a) && NearlyCollinear(a, edgeB) ? 1 : 0;
}

int TWSMFindCollinearCoveringEdge(int edge, int body, const TAG_LIST &bodies, int *found) {
  EdgeLine e;
  if (!ReadLine(edge, &e)) return TW_E_FAIL;
  // The edge itself is not skipped, so if it belongs to a searched body it can be the one found.
  std::vector<int> searched{body};
  for (int b : bodies.to_vector()) searched.push_back(b);
  const TWPoint3 &p0 = e.start, &p1 = e.end;
  for (int b : searched) {
    int n = 0;
    TWKernelArray<QZ_tag_t> edges;
    if (QZ_BODY_ask_edges(b, &n, edges.out())) return TW_E_FAIL;
    // The distances are to the edge, not its line, so the match must reach both ends: an edge from
    // 0 to 10 is covered by one from 0 to 20, but not by one from 0 to 8.
    for (int i = 0; i < n; ++i) {
      *found = edges[i];
      // The edge's own line is read once, not once per edge of the bodies.
      if (NearlyCollinear(e, edges[i]) &&
          TWSMGetDistanceFromPointToTopol(p0, edges[i]) < tw::kPointTolerance &&
          TWSMGetDistanceFromPointToTopol(p1, edges[i]) < tw::kPointTolerance)
        return TW_OK;
    }
  }
  return TW_E_FAIL;
}

int TWSMCollectCollinearEdgeChain(int face, int edge, TAG_LIST *chain) {
  if (!TWSMIsEdgeEffectivelyLinear(edge)) return TW_OK;
  chain->add(edge);
  int start = 0;
  if (TWSMGetFinOfEdgeOnFace(edge, face, &start)) return TW_E_FAIL;
  for (auto step : {QZ_FIN_ask_next_in_loop, QZ_FIN_ask_previous_in_loop}) {
    int fin = start;
    // A loop whose fins do not lead back to the start (a model broken elsewhere) fails here
    // instead of walking for ever.
    std::set<int> walked{start};
    for (;;) {
      int e = 0;
      if (step(fin, &fin) || !EdgeOfFin(fin, &e)) return TW_E_FAIL;
      // Compares with the original edge, not the previous link, so small deviations cannot add up
      // along the chain. Coming back to the start is a normal end and must be tested before the
      // repeat check, which treats it as a failure.
      if (fin == start || !TWSMAreLinearEdgesCollinear(edge, e)) break;
      if (!walked.insert(fin).second) return TW_E_FAIL;
      chain->add(e);
    }
  }
  return TW_OK;
}

int TWSMGetMaxSeparationOfParallelEdges(int edgeA, int edgeB, double *separation) {
  EdgeLine a, b;
  if (!ReadLine(edgeA, &a) || !ReadLine(edgeB, &b)) return TW_E_FAIL;
  // Within this tolerance the lines may still diverge, so both ends of both edges are measured:
  // offsets of 3 and 3.01 give 3.01.
  if (Misalignment(a, b) > kSeparationParallel) return TW_E_FAIL;
  *separation = std::max({OffLine(b.start, a.start, a.direction), OffLine(b.end, a.end, a.direction),
                          OffLine(a.start, b.start, b.direction), OffLine(a.end, b.end, b.direction)});
  return TW_OK;
}
