// The marks by which unfold and refold recognise a closed corner's bend plug: map-curve kinds 6
// to 9 on plug edges and the temporary markers 10601 to 10614 on the plug's flat curves, edges,
// faces and vertices.
#pragma once

#include "taglist/tag_list.h"

// Temporary markers of the plug band.
enum TWSMBendPlugMarker {
  kTWSMPlugLineToFirstVertex = 10601,
  kTWSMPlugLineFromSecondVertex = 10602,
  kTWSMPlugSideEdge = 10603,
  kTWSMPlugFaceOfLineToFirstVertex = 10604,
  kTWSMPlugFaceOfLineFromSecondVertex = 10605,
  kTWSMPlugArc = 10610,
  kTWSMPlugFaceOfArc = 10611,
  kTWSMPlugConnectingLine = 10612,
  kTWSMPlugFaceOfConnectingLine = 10613,
  kTWSMPlugBandFirst = 10601,
  kTWSMPlugBandLast = 10614,
};

// True when the edge's map-curve kind can be read and is 6, 7 or 8.
[[nodiscard]] bool TWSMIsBendPlugMapCurve(int edge);
// True when the edge's map-curve kind is 9.
[[nodiscard]] bool TWSMIsBendPlugMapCurveKind9(int edge);
// Marks each face of the body outside the skip list by the first plug marker (10601, 10602, 10610,
// 10612) among its edges' markers, with 10604, 10605, 10611 or 10613; 0, or 0x80004005 when a
// topology query or a marking fails (the later groups then stay unmarked).
[[nodiscard]] int TWSMMarkFacesFromTemporaryEdgeMarkers(int body, TAG_LIST *skip);
// True when an edge or vertex of the face carries a plug map-curve kind (6 to 9) or a marker of
// the plug band.
[[nodiscard]] bool TWSMFaceHasBendPlugMarks(int face);

struct TWTagPairArray;
// 1 when the model edge is a kind-9 plug edge, or becomes one now because it carries no plug
// kind and a kind-7 model edge paired with an edge of the body shares a vertex with it; 0
// otherwise (kinds 6 to 8, no such neighbour, a failed query).
[[nodiscard]] int TWSMMarkBendPlugEdgeFromNeighbours(int body, TWTagPairArray *pairs, int *edge);
// Appends the start edge and the plug edges (kinds 6 to 9, mold edges left out) chained to it
// through shared vertices, among the model edges paired with edges of the body; 0, or 0x80004005.
[[nodiscard]] int TWSMCollectBendPlugEdges(int startEdge, int body, TWTagPairArray *pairs, TAG_LIST *edges);
