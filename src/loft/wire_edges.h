// Edge sets picked as loft sections or sweep paths: copied into a wire body of their own (the
// copies keep the edges' names), optionally closed with a face, and the questions the section
// code asks of a set: one wire, open or closed, manifold, a single closed edge, how many laminar.
//
// Yes/no tests answer 0 for yes and 1 for no unless a function says otherwise.
#pragma once

#include "taglist/tag_list.h"

// What TWMakeWireFromEdges does beside copying the edges.
struct TWWireFromEdgesOptions {
  int namingOwner = 0;
  int namingId = -1;
  bool makeSheet = false;      // a closed wire gets a face
  bool fitSurface = false;     // the face gets a surface
  bool copyNaming = true;      // the copies take the edges' tokens, segment id and thicken tracks
  bool allowDisjoint = false;
  bool fillHole = false;       // the surface comes from filling the hole rather than a fit
};

inline constexpr int KrMEmptyEdgeSet = 999;

// A wire body (a minimum body for a set of one vertex) of copies of the edges; the set is
// replaced by the copies in input order. sourceEdges and newEdges (both or neither; new[] arrays
// the caller delete[]s) pair each input edge with its copy. 0, TW_E_OUTOFMEMORY or TW_E_FAIL.
[[nodiscard]] int TWMakeWireFromEdges(TAG_LIST *edges, const TWWireFromEdgesOptions &options, int *wire,
                                      int **sourceEdges = nullptr, int **newEdges = nullptr);
// A new wire body of the edges imprinted one by one on an empty body, or 0.
[[nodiscard]] int KrMMakeWireByImprintingEdges(const TAG_LIST *edges);
// 0 when the edges form one open wire.
[[nodiscard]] int KrMTestEdgeSetOpenWire(const TAG_LIST *edges);
// 0 when the edges form one wire (closed when required); keepVertexPrecision gives the copies'
// vertices the precisions of the source vertices.
[[nodiscard]] int KrMTestEdgeSetWireByImprint(bool requireClosed, const TAG_LIST *edges, bool keepVertexPrecision);
// 1 when the kernel makes one wire body of the edges (closed when required), else 0.
[[nodiscard]] int TWIsEdgeSetManifold(const TAG_LIST *edges, int requireClosed, const double *tolerance = nullptr);
// 1 when a vertex carries more than two edges of the set or a query fails.
[[nodiscard]] int KrMHasEdgeSetBranchVertex(const TAG_LIST *edges);
// 0 for a manifold wire or a single vertex, else 1.
[[nodiscard]] int KrMIsEdgeSetManifoldWire(const TAG_LIST *edges, int requireClosed);
// 0 when the body is one edge on a periodic curve, 1 when not, TW_E_FAIL on error.
[[nodiscard]] int KrMIsSinglePeriodicCurveBody(int body);
// *flag: the set is one closed edge (a circle as the only edge). 0, or TW_E_FAIL.
[[nodiscard]] int HasASinglePeriodicEdge(const TAG_LIST *edges, bool *flag);
// The set's valid count and how many have exactly one fin; 999 for an empty set.
[[nodiscard]] int KrMCountLaminarEdges(const TAG_LIST *edges, int *edgeCount, int *laminarCount);
// Whether the two edges lie in one place: the same ends and the same middle (an edge and its copy).
[[nodiscard]] bool KrMEdgesLieTogether(int a, int b);
