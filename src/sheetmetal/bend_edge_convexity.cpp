/*
 * Compares the convexity of the two edges next to an edge in a face's loop; two unknown
 * convexities do not count as equal.
 */
#include "sheetmetal/bend_edge_convexity.h"

#include "kernelaccess/model_checks.h"
#include "sheetmetal/flange_edge_points.h"

int TWSMIsBendEdgeConvexAtBothEnds(int edge, int bendFace) {
  int previous = 0, next = 0, before = TWConvexityUnknown, after = TWConvexityUnknown;
  if (TWGetAdjacentEdgesInFaceLoop(edge, bendFace, &previous, &next) || !previous || !next ||
      TWFindEdgeConvexity(previous, &before) || TWFindEdgeConvexity(next, &after))
    return 0;
  return before == after && before != TWConvexityUnknown ? 1 : 0;
}
