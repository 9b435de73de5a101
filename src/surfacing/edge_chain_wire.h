// A chain of edges (of any bodies) copied, in order, into one new wire body: each edge's curve is
// imprinted onto the wire at the end it meets, turned as the chain runs, and the copy carries
// its source's names.
#pragma once

class TAG_LIST;

// The free ends of the wire by the sense of their edges (the first end the one its edge leaves);
// both 0 for a closed wire. 0; 3 for a wire with one free end or more than two.
[[nodiscard]] int KrMWireEndsBySense(int wire, int *firstEnd, int *secondEnd);
// Imprints the edge's curve onto the wire being built: on a wire that is still a point, turned
// towards the next edge of the chain (next, 0 for a chain of one); else run on from the wire's end
// it meets. *newEdge the one edge made. 0; 3 when the edge meets no end or the imprint did not
// make one edge; the kernel's code (a wire whose ends the imprint spoilt, with a message).
[[nodiscard]] int KrMImprintEdge(int next, int wire, int edge, int *newEdge);
// A new wire of the listed edges in order, each copy named as its source; the list rewritten as
// the sources in the order of the wire's edges. The last naming result (0), or 0x80004005 for an
// empty list, an edge that does not run on from the chain, or a copy without a source (nothing is
// made then).
[[nodiscard]] int KrMImprintEdgeChain(TAG_LIST *edges, int feature, int featureId, int *wire);
