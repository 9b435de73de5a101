// The edge of a part along which a planned flange's bend line runs: a sheet-metal edge on the
// given line that the segment P1-P2 runs along, nearest the line. The same filter and pick serve
// the bend reliefs where a side face and a layer face share several edges.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

struct TWSMFlangeEdgeQuery {
  int *body;
  TWPoint3 linePoint;
  TWDirection3 lineDirection;
  TAG_LIST *candidates;  // may be null or empty: the body's edges are searched
  TWPoint3 p1, p2;
  int *edge;             // out: the edge found, 0 when none qualifies
};
// 0 (also when no edge qualifies), 0x80004005 on a failure. The candidates are searched first;
// when they give no edge, every edge of the body is.
[[nodiscard]] int TWSMFindValidFlangeEdge(TWSMFlangeEdgeQuery query);
// The flange edge among the edges: sheet-metal edges on the line (through linePoint along the
// unit direction), kept along P1-P2, nearest the line. Non-zero on success (also with *edge 0
// when none qualifies), 0 on a failure.
[[nodiscard]] int TWSMFindFlangeEdgeAmong(const TWVector3 &lineDirection, TWPoint3 linePoint, TAG_LIST *edges, TWPoint3 p1,
                            TWPoint3 p2, int *edge);
// Appends to out the edges that the segment P1-P2 runs along; non-zero when every edge was
// examined, 0 for an empty list or a failed query.
[[nodiscard]] int TWSMFilterEdgesAlongSegment(TAG_LIST *edges, TWPoint3 p1, TWPoint3 p2, TAG_LIST *out);
// The edge whose start point lies nearest the line through P1 towards P2, the first of equals;
// 1, or 0 for an empty list or a failed query.
[[nodiscard]] int TWSMPickNearestEdgeToSegment(TAG_LIST *edges, TWPoint3 p1, TWPoint3 p2, int *edge);
