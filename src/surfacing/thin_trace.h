// Traced sheets of the thin wall: every wall face on the open boundary is cut back or lengthened
// so that it ends on the cap sheets. Its side edges carried to their cap hits, its surface's
// wires across the caps and its other wall-to-wall edges are chained into closed wires, which
// bound the face's traced sheet in place of its open loops.
//
// Results are kernel codes (0 success) unless a function says otherwise.
#pragma once

#include <vector>

#include "base/growable_array.h"
#include "surfacing/thin_cap_wires.h"
#include "surfacing/thin_side_edges.h"
#include "taglist/tag_list.h"

// No closed wire could be traced on a boundary face.
inline constexpr int KrMThinNoTrace = 87;
// An edge copied into a traced wire ends at a vertex of neither one nor two edges.
inline constexpr int KrMThinEndNotChained = 944;

// 0 with a one-edge wire from the side edge's far end to its kept hit, running like the side
// edge's fin on the face; 3 (recording 0x807b0073) when the record has no hit.
[[nodiscard]] int KrMGenerateTraceableOffsetEdge(int face, KrMThinEdgeRecord *record, int *wire);
// Appends one traced sheet per boundary face that has cap intersection wires.
[[nodiscard]] int KrMBuildTracedSheets(TAG_LIST *boundaryFaces, TAG_LIST *sideEdges, TAG_LIST *vertices, int n,
                                       KrMThinEdgeRecord *records, TWGrowableArray<KrMCapIntersectionWires> *capWires,
                                       TAG_LIST *sheets);
struct KrMTraceSheetRequest {
  int face;
  TAG_LIST *capWires;
  TAG_LIST *openWires;
  TAG_LIST *otherWires;
  int *sheet;  // out
};
[[nodiscard]] int KrMBuildTraceSheet(KrMTraceSheetRequest request);
// One wire chained from the pools (open, cap, other: the order of preference), edges taken out of
// their pools and copied into the wire one after the other; *wire 0 when the pools are empty.
// *closed says whether the chain closed.
[[nodiscard]] int KrMTraceWire(std::vector<int> *open, std::vector<int> *cap, std::vector<int> *other, int *wire,
                               bool *closed);
// The first edge of the pools, in their order, whose start vertex lies at the vertex's position
// (edges without a start vertex passed over); *edge 0 when none. 0, or 3 for a vertex without a
// position.
[[nodiscard]] int KrMNextChainEdge(int vertex, std::vector<int> *const pools[3], int *edge);
// Copies the edge, as it runs, into the wire (a wire of 0 is started at the edge's start). *freeEnd
// is the copy's end vertex while it has only the copy, 0 once the chain has closed there. 0; 3 when
// the copy fails; 944 when the end vertex has neither one nor two edges.
[[nodiscard]] int KrMImprintEdgeOnWire(int *wire, int edge, int *freeEnd);
// Copies the fin's curve over its edge into the wire as a new edge (a wire of 0 is started at the
// fin's start), running like the fin when orient is set. 0, 3 or the kernel's code.
[[nodiscard]] int KrMImprintFinOnWire(int *wire, int fin, int *edge, bool orient);
// Copies every fin of the loop into the wire, in loop order and running like the fins; *count and
// *edges (optional, kernel memory) the new edges. 0 or the failing copy's code.
[[nodiscard]] int KrMLoopToWire(int *wire, int loop, int *count, int **edges);
// The loop's edges and vertices take the geometry of the closed wire's: the loop first gets as
// many edges as the wire (edges merged at the vertices their fins leave, or split), then, walking
// the wire as the loop runs, each edge the matching wire edge's curve and each vertex the matching
// start point. The loop keeps its tags; the wire is left as it was. 0, 3 or the kernel's code.
[[nodiscard]] int KrMReplaceLoopGeometryByWire(int loop, int wire);
// One new face on the surface of the sheet's first face (on its side), bounded by copies of every
// loop of the sheet that carries a keep attribute (the first the outer one, the others holes cut
// into it), with that face's thin-feature attributes; *body its sheet. 0; 3 when no loop is kept;
// or the kernel's code.
[[nodiscard]] int KrMMakeFaceFromKeptLoops(int sheet, int *body);
// One wire per run of consecutive listed edges along a loop of the face, made of the run's fins in
// order; a run that is a whole loop makes none.
[[nodiscard]] int KrMMakeWiresFromEdgeChains(int face, TAG_LIST *edges, TAG_LIST *wires);
[[nodiscard]] int KrMCollectWireEdges(TAG_LIST *edges, TAG_LIST *wires);
int KrMGetFinOfEdgeOnFace(int edge, int face);
