// The start marks of a bead path wire, placed by the host interface before the bead is formed.
#pragma once

// Marks the start of the wire: the free end of the start segment (the edge whose segment id is
// startSegmentId) and that edge. A one-edge wire whose edge carries both ids is marked at its
// first vertex; a ring of one edge is left unmarked. 0, or 0x80004005 when the wire has no
// edges, a query fails, the start segment is missing, one segment stands for both ends of a wire
// of several edges, or the end segment is missing while the start segment has a free end.
[[nodiscard]] int TWSMMarkBeadWireEnds(int wireBody, int startSegmentId, int endSegmentId);
// The free vertex of the edge: its second vertex when only that one ends the wire (one edge at
// it), else its first when only that one does (*freeEnd 1 in both cases), else its first vertex
// with *freeEnd 0. 0, or 0x80004005 when the edge or a vertex cannot be asked.
[[nodiscard]] int TWSMGetFreeVertexOfEdge(int edge, int *vertex, bool *freeEnd);
