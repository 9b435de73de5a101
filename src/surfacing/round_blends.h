// Blend definitions on edges, the first half of a round: a constant radius on a list of edges, a
// radius varying linearly along a chain from a start vertex, and a radius through any number of
// points placed on the edges. The kernel makes the blend faces later, from the definitions.
#pragma once

#include <vector>

#include "base/growable_array.h"
#include "base/tw_vectors.h"
#include "base/wide_string.h"
#include "featurecore/curve_surface_geometry.h"
#include "surfacing/round_options.h"
#include "taglist/tag_list.h"

// Codes of the definitions besides the kernel's.
inline constexpr int kKrMRoundInternalFailure = 9999;
inline constexpr int kKrMRoundWarningTooFewPoints = 577;
// A point-based round given a tag that is not an edge.
inline constexpr int kKrMRoundNotAnEdge = -1;

using KrMEdgeRadiusPointArray = TWGrowableArray<KrMEdgeRadiusPoint>;

// One edge of a point-based round, in chain order; start and end are the chain's way along it.
struct KrMVariableEdgeRecord {
  int edge = 0;
  double length = -1.0;
  KrMEdgeRadiusPoint start{}, end{};
  KrMEdgeRadiusPointArray interior;
};

// The interior point of the edge's record that lies farthest along the chain's way (largest) or
// nearest its start; among equal arc lengths the last (largest) or the first. -1 when the record
// has no interior point.
[[nodiscard]] int KrMFindExtremeArcPoint(const KrMVariableEdgeRecord &record, bool largest);

// Gives the edges a constant blend; tags that are not edges are left out with a message. The
// edges the kernel reports join *done (also when it refuses some). The kernel's status.
[[nodiscard]] int KrMSetConstantRadiusAttributes(TWWideString name, TAG_LIST *edges, double radius, TAG_LIST *done,
                                                 const RoundOptions *options);
// A radius varying linearly from startRadius at the listed vertex to endRadius at the chain's
// other end (or edge by edge when the vertex does not end one chain). 0, 9999, or the status of
// the point-based round.
[[nodiscard]] int KrMRoundFunction(TWWideString name, TAG_LIST *edges, TAG_LIST *vertices, double startRadius,
                                   double endRadius, TAG_LIST *done, const RoundOptions *options, int *warning);
// A radius through the located points, interpolated along each chain of the edges. 0, -1 when a
// tag is not an edge, 9999 (warning 577 when a chain has fewer than two points), or the kernel's
// status. projection (may be null) lets a vertex off its curve be projected onto it.
[[nodiscard]] int KrMSetVariableRadiusAttributes(TWWideString name, TAG_LIST *edges, int nPoints,
                                                 KrMRoundPointInput *points, TAG_LIST *done,
                                                 const RoundOptions *options, int *warning, const int *projection);
// Fills one record per point with its nearest edge; with imprint, a vertex is imprinted where a
// point on an edge needs one (an edge without two vertices, or a zero radius inside an edge) and
// the new edge joins the list. 0, 9999 for a missing argument, or the kernel's status.
[[nodiscard]] int KrMLocateVariableRadiusPoints(TAG_LIST *edges, int nPoints, const TWPoint3 *positions,
                                                const double *radii, KrMRoundPointInput *points, bool imprint);

// Splits the list into its edges and vertices; 1 when it held both.
int KrMSplitEdgesAndVertices(TAG_LIST *edges, TAG_LIST *list, TAG_LIST *vertices);
// The two vertices that end the open chain of the edges (the first met first); 0, or
// 0x80004005 for an empty list or a chain without two ends.
[[nodiscard]] int KrMGetStartEndOfChain(TAG_LIST *edges, int ends[2]);
// The listed edges that meet at the vertex.
std::vector<int> KrMListedEdgesAtVertex(const std::vector<int> &edges, int vertex);
// Whether the point is the vertex: within the vertex's precision, or every coordinate within 1e-8.
bool KrMIsPointAtVertex(const TWPoint3 &point, int vertex);
