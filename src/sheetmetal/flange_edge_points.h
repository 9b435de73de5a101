// Where a flange placed on an edge of a sheet-metal part starts, and the two points along the
// edge between which it runs, pulled in where it must stop short of a neighbouring face.
//
// Codes of the caller: position type (2 and 9 have rules of their own); extent type (54, 55 and
// 142 forbid moving the end points at mold edges); offset type (44, none, selects the intersection
// rule, 1 reverses the side-face normal in the end adjustment).
#pragma once

#include "math/tw_math.h"
#include "sheetmetal/bend_numbers.h"

// The start point of the flange line for a setback and bend arc length, and the snapped unit
// direction of the edge from its first vertex to its second. The result of the thickness-face
// enquiry, or 0x80004005.
[[nodiscard]] int TWSMComputeFlangeStartPoint(int edge, double setback, double bendArcLength, double flangeAngle, double thickness,
                                int positionType, double outPoint[3], double outDirection[3]);
// The two flange edge points; the status of the start-point computation, or 0x80004005.
[[nodiscard]] int TWSMComputeFlangeEdgePoints(int edge, const TWSMBendNumbers &bend, int positionType, int extentType,
                                              int offsetType, double offset, double outA[3], double outB[3],
                                              int *startMoved, int *endMoved, int force);
// The same with the four numbers in the host's order: radius, thickness, neutral factor, angle.
[[nodiscard]] int TWSMComputeFlangeEdgePoints(int edge, double bendRadius, double thickness, double neutralFactor,
                                double bendAngle, int positionType, int extentType, int offsetType, double offset,
                                double outA[3], double outB[3], int *startMoved, int *endMoved, int force);
// Pulls A and/or B in by 2e-6 toward each other where the flange must stop short of a
// neighbouring face; 1, or 0 when a query fails.
[[nodiscard]] int TWSMAdjustFlangeEdgeEndPoints(int edge, int face, int extentType, int positionType, int offsetType, double offset,
                                  double A[3], double B[3], TWPoint3 reference, int *startMoved, int *endMoved,
                                  int force);
// Each flag 1 when the point's foot on the segment's line lies strictly between its ends.
[[nodiscard]] int TWSMClassifyProjectionsOnSegment(TWPoint3 segmentStart, TWPoint3 segmentEnd, TWPoint3 p1, TWPoint3 p2,
                                     int *inside1, int *inside2);
// The convexity of the first straight edge at the vertex that is neither a mold nor a thickness
// edge (2 when there is none); 1, or 0 when a query fails.
[[nodiscard]] int TWGetVertexNeighbourConvexity(int vertex, int *convexity);
// *flag 1 when the point lies on (or at an end of) a sheet-metal neighbour edge of the face;
// 1, or 0 when a query fails.
[[nodiscard]] int TWSMIsPointOnNeighbourEdge(int face, TWPoint3 point, int *flag);
// The edges before and after the edge in the face's loop; 0 or 0x80004005.
[[nodiscard]] int TWGetAdjacentEdgesInFaceLoop(int edge, int face, int *previous, int *next);
// The position of the vertex the two edges share; 1 found, 0 not found or failure.
[[nodiscard]] int TWGetSharedVertexPoint(int edgeA, int edgeB, double out[3]);
