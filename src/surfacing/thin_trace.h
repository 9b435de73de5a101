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
// their pools; *wire 0 when the pools are empty. *closed says whether the chain closed.
[[nodiscard]] int KrMTraceWire(std::vector<int> *open, std::vector<int> *cap, std::vector<int> *other, int *wire,
                               bool *closed);
// One wire per run of consecutive listed edges along a loop of the face; a run that is a whole
// loop makes none.
[[nodiscard]] int KrMMakeWiresFromEdgeChains(int face, TAG_LIST *edges, TAG_LIST *wires);
[[nodiscard]] int KrMCollectWireEdges(TAG_LIST *edges, TAG_LIST *wires);
int KrMGetFinOfEdgeOnFace(int edge, int face);
