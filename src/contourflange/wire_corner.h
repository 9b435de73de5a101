// Rounding one corner of a planar wire: the two edges are trimmed back to the
// points where an arc of the radius touches both, and the arc joins them.
#pragma once

// Rounds the vertex (two straight edges meeting at a corner) with an arc of the
// radius; *arc is the new arc edge. The trimmed edges keep their tags and
// attributes; the vertex keeps its tag at the arc's end on the leg running
// out. 0; 0x80070057 for a
// vertex that is not a corner of two lines; 0x80004005, the wire unchanged,
// when the arc does not fit on the edges or the kernel fails before the change.
[[nodiscard]] int TWSMRoundWireCorner(int vertex, double radius, int *arc);
