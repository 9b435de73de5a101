// A loop of a face copied into a one-face sheet, each loop edge paired with the sheet edge that
// stands for it, so that later steps can carry attributes and names across.
#pragma once

#include "base/part_outcome.h"

struct TWTagPairArray;

// On success *sheet is the new sheet and a pair {loop edge, sheet edge} is appended to edgeMap
// (when given) for each edge copied (an edge met twice in the loop, a slit, is left out). A null loop gives
// 0x80070057, any other failure 0x80004005; on failure the sheet is deleted and *sheet is 0
// (pairs already appended stay).
[[nodiscard]] PartOutcome TWSMMakeSheetBodyFromLoop(PartOutcome *outcome, int loop, int *sheet,
                                                    TWTagPairArray *edgeMap);
// As TWSMMakeSheetBodyFromLoop, for a development that reads only the boundary's edges (their
// curves and vertices): a loop of lines and arcs on a cylinder, whose sheet face would be that
// cylinder's with vertex tolerances taken afresh below the flat wire's precision, comes back as
// the wire body of its edges, *vertexNeed the widest gap between a vertex and its edges' ends
// (what those tolerances come from); for a sheet it is kTWSMReadVertexPrecisions.
[[nodiscard]] PartOutcome TWSMMakeDevelopmentBoundaryOfLoop(PartOutcome *outcome, int loop, int *boundary,
                                                            TWTagPairArray *edgeMap, double *vertexNeed);
// As TWSMMakeSheetBodyFromLoop, for a loop whose edges may already stand for earlier edges in
// edgeMap (a face sheet paired with its source face): such a pair takes the sheet edge as its
// second member instead of a new pair being appended, so the map keeps leading from the source.
[[nodiscard]] PartOutcome TWSMMakeSheetFromLoopClosingGaps(PartOutcome *outcome, int loop, int *sheet,
                                                           TWTagPairArray *edgeMap);
