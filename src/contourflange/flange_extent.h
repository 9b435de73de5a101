// The run of a contour flange: where it starts and ends along its connect edge
// (or, without one, along the run direction), with the profile moved for a
// symmetric run or one that follows a curved edge, and the ends pulled back
// where the edge ends at a corner relief.
#pragma once

#include "math/tw_math.h"
#include "base/part_outcome.h"
#include "taglist/tag_list.h"

// Extent types and sides of the host.
enum TWSMContourFlangeExtentType {
  TWSMExtentFinite = 13,
  TWSMExtentToEdgeEnd = 14,
  TWSMExtentFromFirstEnd = 64,
  TWSMExtentFromSecondEnd = 65,
};
enum TWSMContourFlangeExtentSide { TWSMExtentBackward = 1, TWSMExtentForward = 2, TWSMExtentSymmetric = 3 };

struct TWSMContourFlangeExtentRequest {
  int connectEdge;   // 0 for a flange started from a profile alone
  int endCondition;  // 29 turns types 64 and 65 round
  int extentType;
  int extentSide;
  double distance;  // on a circular connect edge an angle in radians
  int flangeType;
  int reliefMode;                // non-zero: the flange-edge rule at every corner
  int wholeEdge;                 // type 14: run to the far vertex of the edge
  const TAG_LIST *connectEdges;  // the other connect edges of a chain, or null
};

struct TWSMContourFlangeRun {
  TWPoint3 startCopy, endCopy;  // before the ends were pulled back at reliefs
  TWPoint3 start, end;
  int startMoved = 0, endMoved = 0;
};

// Fills the run from the profile point (where the profile meets the edge);
// *direction may turn with the profile on a circular edge and
// *straightConnectEdge is cleared where a chain runs on smoothly. Status 0,
// 0x80070057 (types 14, 64 and 65 without an edge) or 0x80004005.
PartOutcome TWSMComputeContourFlangeExtent(PartOutcome *outcome, int profile,
                                           const TWSMContourFlangeExtentRequest &request, const TWPoint3 &profilePoint,
                                           TWVector3 *direction, int *straightConnectEdge, TWSMContourFlangeRun *run);
// The per-edge builder's name for it.
inline PartOutcome TWSMAdjustContourFlangeProfile(PartOutcome *outcome, int profile,
                                                  const TWSMContourFlangeExtentRequest &request,
                                                  const TWPoint3 &profilePoint, TWVector3 *direction,
                                                  int *straightConnectEdge, TWSMContourFlangeRun *run) {
  return TWSMComputeContourFlangeExtent(outcome, profile, request, profilePoint, direction, straightConnectEdge, run);
}
// The point of the curve at the arc length from P towards its end (or start),
// by bisection to the tolerance (at most 50 halvings); 0 or the kernel's code.
[[nodiscard]] int TWSMFindPointAtArcLength(int curve, const TWPoint3 &p, double length, double tolerance,
                                           bool towardsEnd, TWPoint3 *out);
// True when the point lies within 1e-7 of the curve's span [t0, t1].
[[nodiscard]] bool TWSMIsPointOnCurveSpan(int curve, double t0, double t1, const TWPoint3 &point);
