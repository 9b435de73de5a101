/*
 * Finds the edge for a flange by narrowing a list in stages: edges with a sheet-metal face, then
 * those on the given line, then those the segment runs along, then the nearest. A stage that
 * leaves nothing ends the search successfully with edge 0, while a failed query is an error. The
 * last two stages return 0 for an empty list, so the search checks for emptiness before calling
 * them.
 */
#include "flange/flange_edge_pick.h"

#include <qz/qz.h>

#include <utility>

#include "base/common.h"
#include "base/tw_vectors.h"
#include "base/query_topology.h"
#include "base/vector_values.h"
#include "sheetmetal/section_solid.h"
#include "moniker/sm_finders.h"
#include "sheetmetal/axis_snapping.h"
#include "sheetmetal/edge_face_geometry.h"
#include "sheetmetal/geometric_predicates.h"
#include "sheetmetal/points_lines_arcs.h"

namespace {

constexpr double kFarAway = 2147483647.0;
// The tolerance keeps a neighbour at exactly a right angle from counting as turned away.
constexpr double kTurnsAway = tw::kPi / 2 + tw::kPointTolerance;

// The target point comes first: the result points from the second argument to the first.
TWVector3 SnappedDirection(const TWPoint3 &to, const TWPoint3 &from) {
  const TWVector3 d = TWMathPointDifference(to, from);
  TWDirection3 u{};
  TWSMGetSnappedUnitVector(&u, &d);
  return TWVector3{u.x, u.y, u.z};
}

bool StrictlyInside(const TWPoint3 &a, const TWPoint3 &b, const TWPoint3 &p) {
  return TWSMClassifyPointOnSegment(a, b, p) == TWSM_INSIDE;
}

}  // namespace

int TWSMFindValidFlangeEdge(TWSMFlangeEdgeQuery query) {
  if (!query.edge || !query.body) return TW_E_FAIL;
  *query.edge = 0;
  TWVector3 raw{query.lineDirection.x, query.lineDirection.y, query.lineDirection.z};
  TWDirection3 snapped{};
  TWSMGetSnappedUnitVector(&snapped, &raw);
  const TWVector3 dir{snapped.x, snapped.y, snapped.z};

  if (query.candidates && query.candidates->valid_count() > 0) {
    if (!TWSMFindFlangeEdgeAmong(dir, query.linePoint, query.candidates, query.p1, query.p2, query.edge))
      return TW_E_FAIL;
    // Only a hit ends the search here. Candidates that were examined without a match lead on to
    // the edges of the whole body.
    if (*query.edge) return TW_OK;
  }
  TAG_LIST all;
  if (!query_topology(*query.body, TWEdgeClass, &all)) return TW_E_FAIL;
  if (!TWSMFindFlangeEdgeAmong(dir, query.linePoint, &all, query.p1, query.p2, query.edge)) return TW_E_FAIL;
  return TW_OK;
}

int TWSMFindFlangeEdgeAmong(const TWVector3 &lineDirection, TWPoint3 linePoint, TAG_LIST *edges, TWPoint3 p1,
                            TWPoint3 p2, int *edge) {
  if (!edge) return 0;
  *edge = 0;
  if (!edges || edges->valid_count() == 0) return 1;
  TAG_LIST sheetEdges;
  edges->reset();
  for (int e = edges->next(); e; e = edges->next())
    if (TWSMFindSheetMetalFace(e)) sheetEdges.add(e);

  TAG_LIST onLine;
  if (!TWSMFindLinearEdgesOnLine(&sheetEdges, linePoint, lineDirection, &onLine)) return 0;
  if (onLine.valid_count() == 0) return 1;
  TAG_LIST along;
  const int filtered = TWSMFilterEdgesAlongSegment(&onLine, p1, p2, &along);
  if (!filtered) return 0;
  // The pick would return 0 for an empty list, which the caller reads as a failure, so "none
  // qualifies" has to leave here.
  if (along.valid_count() == 0) return filtered;
  return TWSMPickNearestEdgeToSegment(&along, p1, p2, edge);
}

int TWSMFilterEdgesAlongSegment(TAG_LIST *edges, TWPoint3 p1, TWPoint3 p2, TAG_LIST *out) {
  if (!edges || !out || edges->valid_count() == 0) return 0;
  edges->reset();
  for (int e = edges->next(); e; e = edges->next()) {
    TWPoint3 s{}, t{};
    if (!TWSMGetEdgeVertexPoints(e, &s, &t)) return 0;
    const TWVector3 u = SnappedDirection(t, s);
    double f1[3], f2[3];
    TWProjectPointOntoLine(p1, s, u, f1);
    TWProjectPointOntoLine(p2, s, u, f2);
    const TWPoint3 F1{f1[0], f1[1], f1[2]}, F2{f2[0], f2[1], f2[2]};
    // After this s is the end on P1's side and t the end on P2's. For an edge from 0 to 10 with P1
    // at 8 and P2 at 2, s becomes 10 and t becomes 0.
    if (TWDot(SnappedDirection(F2, F1), u) < 0) std::swap(s, t);

    // One matching end is enough, whatever the position of the other, so a segment that starts
    // where the edge starts is kept even if it is longer or shorter.
    bool keep = TWSMArePointsCoincident(s, F1) || TWSMArePointsCoincident(t, F2);
    if (!keep) {
      const int a = TWSMClassifyPointOnSegment(s, t, F1);
      const int b = TWSMClassifyPointOnSegment(s, t, F2);
      // On an edge from 0 to 10, a segment from 3 to 20 is kept because it starts inside, and one
      // from -5 to 4 because it ends inside.
      if (a == TWSM_INSIDE || (a == TWSM_AT_END && b != TWSM_OUTSIDE) || (a == TWSM_OUTSIDE && b == TWSM_INSIDE)) {
        keep = true;
      } else if (a == TWSM_OUTSIDE || b == TWSM_OUTSIDE) {
        // The segment covers the edge at an outside end: the edge counts only where its
        // neighbours turn away from it there.
        double atStart = tw::kPi / 2, atEnd = tw::kPi / 2;
        if (!TWSMGetEdgeEndAngles(e, &atStart, &atEnd)) return 0;
        const bool startAway = atStart > kTurnsAway && StrictlyInside(F1, F2, s);
        const bool endAway = atEnd > kTurnsAway && StrictlyInside(F1, F2, t);
        // A segment from -5 to 15 over an edge from 0 to 10 has both ends outside, so both
        // neighbours must turn away. One from 12 to 20 is dropped, as neither end of the edge lies
        // within it.
        if (a == TWSM_OUTSIDE && b == TWSM_OUTSIDE)
          keep = startAway && endAway;
        else if (a == TWSM_OUTSIDE)
          keep = startAway;
        else
          keep = endAway;
      }
    }
    if (keep) out->add(e);
  }
  return 1;
}

int TWSMPickNearestEdgeToSegment(TAG_LIST *edges, TWPoint3 p1, TWPoint3 p2, int *edge) {
  if (!edges || !edge || edges->valid_count() == 0) return 0;
  const TWVector3 d = SnappedDirection(p2, p1);
  double best = kFarAway;
  edges->reset();
  for (int e = edges->next(); e; e = edges->next()) {
    TWPoint3 s{}, t{};
    if (!TWSMGetEdgeVertexPoints(e, &s, &t)) return 0;
    double foot[3];
    // The distance is to the endless line, so the position along it does not count, and only the
    // edge's start point is measured. Distances of 0.2, 0.1 and 0.1 pick the second edge.
    const double distance = TWProjectPointOntoLine(s, p1, d, foot);
    if (distance < best) {
      best = distance;
      *edge = e;
    }
  }
  return 1;
}
